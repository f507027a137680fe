#include "registers/frmgeratxtcarga.h"

#include "platform/dialogs.h"
#include "platform/fs.h"
#include "registers/balanca.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

frmgeratxtcarga::frmgeratxtcarga(QWidget* parent) : Form(parent)
{
    setObjectName("frmgeratxtcarga");
    setWindowTitle("Modulo gerador de carga em dispositivo de integração");
    setEnterAsTab(true);
    setEscCloses(true);
    txtdisp = new QComboBox(this);
    txtdisp->setObjectName("txtdisp");
    txtdisp->setPlaceholderText("Selecione o dispositivo");
    txtdisp->addItems({"0 - Balança Toledo código com 6 digitos", "1 - Balança Toledo código com 4 digitos"});
    txtdisp->setCurrentIndex(-1);
    Label1 = new QLabel("Un = KG Venda por peso - Un = PCC Venda por Unidade", this);
    DBGrid1 = new produtos::GradeLista(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->defineColunas({{"cdbarra", "Código", {}, 18},
                            {"dspro", "Descrição", {}, 55},
                            {"un", "UN", {}, 8},
                            {"venda", "Vr Venda", "Currency", 16}});
    Command1 = new QPushButton("Gerar TXT", this);
    Command1->setAutoDefault(false);
    auto* v = new QVBoxLayout(this);
    v->addWidget(txtdisp);
    v->addWidget(Label1);
    v->addWidget(DBGrid1, 1);
    v->addWidget(Command1);
    resize(720, 520);
    markFocusAll();
    connect(txtdisp, &QComboBox::activated, this, [this] { txtdisp_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
}

void frmgeratxtcarga::Form_Load()
{
    try {
        db_ = db::OpenDatabase(settings::CaminhoDados());
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
        requestUnloadAfterLoad();
    }
}

void frmgeratxtcarga::Form_Unload(bool& cancel)
{
    (void)cancel;
    Data1.Close();
}

void frmgeratxtcarga::txtdisp_Click()
{
    const auto m = txtdisp->currentText().startsWith('0') ? balanca::Modelo::Seis : balanca::Modelo::Quatro;
    try {
        Data1 = db_->OpenRecordset(balanca::SqlProdutos(m));
        DBGrid1->Preenche(Data1);
    } catch (const std::exception& e) {
        dlg::MsgBox(QString::fromUtf8(e.what()), dlg::vbCritical, "Atenção");
    }
}

void frmgeratxtcarga::Command1_Click()
{
    if (txtdisp->currentIndex() < 0) {
        dlg::MsgBox("Selecione um dispositivo!", dlg::vbExclamation, "ATENÇÃO");
        return;
    }
    const auto modelo =
        txtdisp->currentText().startsWith('0') ? balanca::Modelo::Seis : balanca::Modelo::Quatro;

    const QString config = settings::PathIn(Var.PastaDados, "PathTXItens.txt");
    if (!fs::FileExists(config)) {
        dlg::MsgBox("-- ERRO -- ARQUIVO AUSENTE!\r\n" + config, dlg::vbCritical, "Atenção");
        return;
    }
    const QString linha = settings::LastLine(Var.PastaDados, "PathTXItens.txt").value_or(QString());
    const QString pasta = linha.trimmed().isEmpty() ? QString() : settings::AsFolder(linha);
    if (pasta.isEmpty() || !fs::FolderExists(pasta)) {
        dlg::MsgBox("-- ERRO -- CAMINHO AUSENTE!" + linha, dlg::vbCritical, "ATENÇÃO");
        return;
    }

    balanca::Validade validade;
    for (;;) {
        const auto r = dlg::InputBoxEx("0 - 90 (NOVENTA) DIAS PARA TODOS\r\n1 - ZERO DIAS PARA TODOS\r\n"
                                       "2 - INFORMAR O QUE ESTÁ NO CADASTRO",
                                       "VALIDADE", "0");
        if (!r)
            return;
        if (*r == "0") { validade = balanca::Validade::Noventa; break; }
        if (*r == "1") { validade = balanca::Validade::Zero; break; }
        if (*r == "2") { validade = balanca::Validade::Cadastro; break; }
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    balanca::Resultado res;
    try {
        Data1 = db_->OpenRecordset(balanca::SqlProdutos(modelo));
        DBGrid1->Preenche(Data1);
        res = balanca::Gera(db_, pasta, modelo, validade);
    } catch (const std::exception& e) {
        res.erro = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    if (!res.ok) {
        dlg::MsgBox("-- ERRO -- A CARGA NÃO FOI GERADA!\r\n" + fs::Join(pasta, "TXITENS.TXT") + "\r\n" + res.erro,
                    dlg::vbCritical, "ATENÇÃO");
        return;
    }
    if (!res.recusados.isEmpty())
        dlg::MsgBox("Produtos fora da carga (não cabem no layout da balança):\r\n" + res.recusados.join("\r\n"),
                    dlg::vbExclamation, "ATENÇÃO");
    dlg::MsgBox("Carga gerada com sucesso!", dlg::vbInformation, "ATENÇÃO");
}
