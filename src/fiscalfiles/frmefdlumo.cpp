#include "fiscalfiles/frmefdlumo.h"
#include "fiscalfiles/periodo_digitado.h"

#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

frmefdlumo::frmefdlumo(QWidget* parent) : Form(parent)
{
    setObjectName("frmefdlumo");
    setWindowTitle("EFD - Lumo Brisal/SP");

    Label1 = new QLabel("Data Base", this);
    Label1->setObjectName("Label1");
    txtdtbase = campos::Caixa(this, "txtdtbase", periodo::kTamanhoMesAno);
    Command1 = campos::Botao(this, "Command1", "Gerar");
    Command2 = campos::Botao(this, "Command2", "Fechar");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    List1->setFont(fixa);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);

    auto* h = new QHBoxLayout;
    h->addWidget(Label1);
    h->addWidget(txtdtbase);
    h->addStretch();
    h->addWidget(Command1);
    h->addWidget(Command2);
    auto* v = new QVBoxLayout(this);
    v->addLayout(h);
    v->addWidget(List1, 1);
    v->addWidget(ProgressBar1);
    resize(900, 480);
    markFocusAll();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
}

void frmefdlumo::Form_Load()
{
    try {
        emitente_ = lumo::LeEmitente(*db::OpenDatabase(settings::CaminhoDados()));
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, dlg::kAtencao);
        requestUnloadAfterLoad();
        return;
    }
    if (emitente_)
        List1->addItem(emitente_->cnpj);
}

void frmefdlumo::Form_Unload(bool& cancel)
{
    if (processando_)
        cancel = true;
}

void frmefdlumo::Command2_Click()
{
    Unload();
}

void frmefdlumo::Command1_Click()
{
    if (processando_)
        return;
    List1->clear();
    if (const auto recusa = lumo::ConfereDataBase(txtdtbase->text())) {
        dlg::MsgBox(recusa->mensagem, recusa->icone, dlg::kAtencao);
        return;
    }
    const QString mes = *periodo::MesAno(txtdtbase->text());
    // Every field after the issuer document moves with its length: without a valid one the
    // file would not be read right.
    if (!emitente_ || emitente_->cnpj.isEmpty()) {
        dlg::MsgBox("Erro! CNPJ da empresa emitente não cadastrado ou inválido.\r\nCorrija-o no cadastro da empresa "
                    "e abra esta tela novamente!",
                    dlg::vbExclamation, dlg::kAtencao);
        return;
    }
    const QString arquivo = fs::Join(Var.PastaDados, lumo::NomeArquivo(mes));
    processando_ = true;
    Command1->setEnabled(false);
    Command2->setEnabled(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    lumo::Resultado r;
    try {
        r = lumo::Gera(*db::OpenDatabase(settings::CaminhoDados()), *emitente_, mes, arquivo,
                       [this](int feitas, int total) {
                           ProgressBar1->setRange(0, total);
                           ProgressBar1->setValue(feitas);
                           QCoreApplication::processEvents();
                       });
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
    }
    Command1->setEnabled(true);
    Command2->setEnabled(true);
    processando_ = false;
    if (!r.completo) {
        dlg::MsgBox("Erro! O arquivo " + arquivo + " não foi gerado.\r\n" + r.erro, dlg::vbCritical, dlg::kAtencao);
        return;
    }
    List1->addItems(text::ReadAllLines(arquivo).value_or(QStringList()));
    dlg::MsgBox("Concluído!", dlg::vbInformation, dlg::kAtencao);
}
