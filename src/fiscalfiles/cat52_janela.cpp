#include "fiscalfiles/cat52_janela.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

JanelaCat52::JanelaCat52(const char* nome, const QString& titulo, QWidget* parent) : Form(parent)
{
    setObjectName(nome);
    setWindowTitle(titulo);
    setEnterAsTab(true);
    setEscCloses(true);

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    Label1 = new QLabel("Período", Frame1);
    Label1->setObjectName("Label1");
    txtdti = campos::Data(Frame1, "txtdti");
    txtdtf = campos::Data(Frame1, "txtdtf");
    // The period's boxes share one caption; a refusal names each by these.
    txtdti->setAccessibleName(QStringLiteral("Período (início)"));
    txtdtf->setAccessibleName(QStringLiteral("Período (fim)"));
    Command1 = campos::Botao(Frame1, "Command1", "Gerar");
    List1 = new QListWidget(this);
    List1->setObjectName("List1");
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::TypeWriter);
    List1->setFont(fixa);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);

    auto* h = new QHBoxLayout(Frame1);
    h->addWidget(Label1);
    h->addWidget(txtdti);
    h->addWidget(new QLabel("a", Frame1));
    h->addWidget(txtdtf);
    h->addStretch();
    h->addWidget(Command1);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Frame1);
    v->addWidget(List1, 1);
    v->addWidget(ProgressBar1);
    resize(760, 480);
    markFocusAll();

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void JanelaCat52::Form_Load()
{
    const QDate hoje = clk::Date();
    txtdti->setDate(hoje);
    txtdtf->setDate(hoje);
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        auto rs = banco->OpenRecordset(QStringLiteral("select cpf from empresa"));
        cnpj_ = rs.Eof() ? QString() : rs["cpf"].toString();
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, dlg::kAtencao);
        requestUnloadAfterLoad();
    }
}

void JanelaCat52::Form_Unload(bool& cancel)
{
    // The run shows its progress and lets the window repaint: it ends first.
    if (processando_)
        cancel = true;
}

QString JanelaCat52::caminho()
{
    if (cnpj_.trimmed().isEmpty()) {
        dlg::MsgBox("Erro! CNPJ da empresa emitente não cadastrado.\r\nInforme-o no cadastro da empresa e abra "
                    "esta tela novamente!",
                    dlg::vbExclamation, "ATENÇÃO");
        return {};
    }
    const QString pasta = fs::Join(Var.PastaDados, "nfp");
    if (!fs::FolderExists(pasta)) {
        dlg::MsgBox("Erro! A pasta " + pasta + " não existe.\r\nO arquivo não foi gerado.", dlg::vbCritical,
                    "ATENÇÃO");
        return {};
    }
    return fs::Join(pasta, cat52::NomeArquivo(cnpj_, txtdti->date()));
}

void JanelaCat52::executa(const QString& arquivo,
                          const std::function<cat52::Resultado(db::Database&, const cat52::Progresso&)>& gera)
{
    processando_ = true;
    Command1->setEnabled(false);
    ProgressBar1->setRange(0, 1);
    ProgressBar1->setValue(0);
    cat52::Resultado r;
    try {
        auto banco = db::OpenDatabase(settings::CaminhoDados());
        r = gera(*banco, [this](int feitos, int total) {
            ProgressBar1->setRange(0, total);
            ProgressBar1->setValue(feitos);
            QCoreApplication::processEvents();
        });
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
    }
    Command1->setEnabled(true);
    processando_ = false;
    if (!r.completo) {
        dlg::MsgBox("Erro! O arquivo " + arquivo + " não foi gerado.\r\n" + r.erro, dlg::vbCritical, "ATENÇÃO");
        return;
    }
    List1->addItems(text::ReadAllLines(arquivo).value_or(QStringList()));
    dlg::MsgBox("Gerado com sucesso!", dlg::vbInformation, "ATENÇÃO");
}
