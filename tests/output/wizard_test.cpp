#include "output/frmgerapdfp.h"
#include "output/janelas_saida.h"
#include "support/pdftestutil.h"
#include "support/planilha_teste.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "platform/zipio.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        relatorio = inst.programa() + "relatorio.txt";
        pdf = inst.programa() + "relatorio.pdf";
        ASSERT_TRUE(text::WriteAllLines(relatorio, {"LISTAGEM", "linha 1", QString(QChar(12)), "linha 2"}));
        Var.CaminhoArquivo = relatorio;
        Var.CaminhoArquivoSaida = pdf;
    }
    void TearDown() override { janelas::Reinicia(); }

    TempInstall inst;
    QString relatorio, pdf;
};

TEST(WizardRoutines, NumbersAndOutputNames)
{
    const struct {
        const char* texto;
        double numero;
    } numeros[] = {
        {"8.5\" x 11\"", 8.5}, {"14\" x 11\"", 14}, {"11\"", 11}, {"90º", 90}, {"10pt", 10},
        {"0º", 0}, {"", 0}, {"x12", 0}, {"1.2.3", 1.2},
    };
    for (const auto& c : numeros)
        EXPECT_DOUBLE_EQ(gerapdf::NumeroInicial(QString::fromUtf8(c.texto)), c.numero) << c.texto;

    const struct {
        const char* entrada;
        const char* saida;
    } nomes[] = {
        {"/r/lista.txt", "/r/lista.pdf"}, {"/r/lista.text", "/r/lista.tpdf"}, {"/r/a.TXT", "/r/a.pdf"},
    };
    for (const auto& c : nomes)
        EXPECT_EQ(gerapdf::SaidaPdf(c.entrada), c.saida) << c.entrada;
}

TEST_F(WizardTest, LoadFillsTheBoxesAndTheListsGiveThePageGeometry)
{
    frmgerapdfp w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Assistente de impressão"));
    EXPECT_EQ(w.txtCreator->text(), "Raru-VAR v1.0");
    EXPECT_EQ(w.txtFilename->text(), relatorio);
    EXPECT_EQ(w.txtOutputFile->text(), pdf);
    EXPECT_EQ(w.cmbFont->currentText(), "Courier");
    EXPECT_EQ(w.tamanhoFonte(), 10);
    EXPECT_EQ(w.rotacao(), 0);
    const struct {
        int indice;
        float largura, altura;
    } tamanhos[] = {{0, 8.5f, 11}, {1, 8.5f, 14}, {2, 14, 11}};
    for (const auto& t : tamanhos) {
        w.cmbPageSize->setCurrentIndex(t.indice);
        EXPECT_FLOAT_EQ(w.larguraPagina(), t.largura) << t.indice;
        EXPECT_FLOAT_EQ(w.alturaPagina(), t.altura) << t.indice;
    }
    w.cmbFontSize->setCurrentIndex(5);
    w.cmbRotation->setCurrentIndex(1);
    EXPECT_EQ(w.tamanhoFonte(), 20);
    EXPECT_EQ(w.rotacao(), 90);
}

TEST_F(WizardTest, PrintConvertsThenOffersToOpenAndCloses)
{
    for (const int resposta : {dlg::vbYes, dlg::vbNo}) {
        QFile::remove(pdf);
        DialogScript dialogs;
        proc::Recorder rec;
        dialogs.expectMsg("Confima a impressão?", resposta);
        frmgerapdfp w;
        w.Load();
        w.cmbPageSize->setCurrentIndex(2);
        w.btnConvert_Click();
        EXPECT_TRUE(w.isUnloaded());
        const QByteArray bytes = pdftest::ReadFile(pdf);
        EXPECT_TRUE(bytes.contains("/MediaBox [ 0 0 1008 792 ]"));
        EXPECT_TRUE(bytes.contains("(Raru-VAR v1.0)"));
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
        if (resposta == dlg::vbYes) {
            ASSERT_EQ(rec.calls().size(), 1u);
            EXPECT_EQ(rec.calls()[0].kind, proc::Recorder::Call::OpenDocument);
            EXPECT_EQ(rec.calls()[0].program, pdf);
        } else {
            EXPECT_TRUE(rec.calls().empty());
        }
    }
}

TEST_F(WizardTest, LegalPageAndChosenOutputName)
{
    DialogScript dialogs;
    proc::Recorder rec;
    const QString outro = inst.programa() + "outro.pdf";
    dialogs.queueFile(outro).expectMsg("Confima a impressão?", dlg::vbNo);
    frmgerapdfp w;
    w.Load();
    w.cmbPageSize->setCurrentIndex(1);
    w.btnSave_Click();
    EXPECT_EQ(w.txtOutputFile->text(), outro);
    EXPECT_EQ(dialogs.paths().back().title, "Save PDF As");
    w.btnConvert_Click();
    EXPECT_TRUE(pdftest::ReadFile(outro).contains("/MediaBox [ 0 0 612 1008 ]"));
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(WizardTest, EmptyNamesAreRefusedByPrintAndMail)
{
    for (const char* caixa : {"entrada", "saida"}) {
        for (const bool email : {false, true}) {
            DialogScript dialogs;
            proc::Recorder rec;
            dialogs.expectMsg("Informe o nome do arquivo.");
            frmgerapdfp w;
            w.Load();
            (QString(caixa) == "entrada" ? w.txtFilename : w.txtOutputFile)->clear();
            email ? w.Command1_Click() : w.btnConvert_Click();
            EXPECT_FALSE(w.isUnloaded());
            EXPECT_FALSE(QFile::exists(pdf));
            EXPECT_EQ(dialogs.messages()[0].title, dlg::AppTitle());
        }
    }
}

TEST_F(WizardTest, FailedConversionOpensNothingAndKeepsTheWizardOpen)
{
    DialogScript dialogs;
    proc::Recorder rec;
    dialogs.expectMsg("");  // the converter's own report
    frmgerapdfp w;
    w.Load();
    w.txtOutputFile->setText(inst.programa() + "nao/existe/relatorio.pdf");
    w.btnConvert_Click();
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_EQ(dialogs.messages().size(), 1u);
}

TEST_F(WizardTest, OpenPicksTheTextFileAndNamesThePdfBesideIt)
{
    DialogScript dialogs;
    frmgerapdfp w;
    w.Load();
    dialogs.queueFile("/dados/lista.txt");
    w.btnOpen_Click();
    EXPECT_EQ(w.txtFilename->text(), "/dados/lista.txt");
    EXPECT_EQ(w.txtOutputFile->text(), "/dados/lista.pdf");
    EXPECT_EQ(dialogs.paths().back().title, "Select a text file");
    EXPECT_EQ(dialogs.paths().back().filter, "Text files (*.txt)|*.txt|All files (*.*)|*.*");
    dialogs.queueFile("");  // cancelled: the boxes keep their text
    w.btnOpen_Click();
    EXPECT_EQ(w.txtFilename->text(), "/dados/lista.txt");
    EXPECT_EQ(w.txtOutputFile->text(), "/dados/lista.pdf");
}

TEST_F(WizardTest, MailHandsTheConvertedPdfToTheChannelsWindow)
{
    const struct {
        const char* canal;
        const char* janela;
        const char* pasta;  // "" = not set; "P" = the program folder
    } casos[] = {{"2", "frmEnviaEmailACBR", ""}, {"0", "frmenviaemail", "P"}, {"1", "frmenviaemail", "P"}};
    for (const auto& c : casos) {
        Var.TipoEnvioEmail = c.canal;
        Var.DocValido = QVariant(true);
        std::optional<saida::EntregaEmail> recebida;
        int aberturas = 0;
        janelas::Registra(c.janela, [&, nome = QString(c.janela)] {
            ++aberturas;
            recebida = saida::TomaEntregaEmail(nome);
        });
        DialogScript dialogs;
        frmgerapdfp w;
        w.Load();
        EXPECT_TRUE(w.Command1->isEnabled()) << c.canal;
        QFile::remove(pdf);
        w.Command1_Click();
        EXPECT_EQ(aberturas, 1) << c.canal;
        ASSERT_TRUE(recebida.has_value()) << c.canal;
        EXPECT_EQ(recebida->anexos, QStringList{pdf}) << c.canal;
        EXPECT_TRUE(QFile::exists(pdf)) << c.canal;
        if (QString(c.pasta) == "P") {
            EXPECT_EQ(recebida->pastaArquivos, inst.programa());
            EXPECT_EQ(recebida->padraoArquivos, "relatorio.pdf");
            EXPECT_EQ(Var.DocValido, QVariant(true));
        } else {
            EXPECT_EQ(Var.DocValido.toString(), "PDF");
        }
        EXPECT_FALSE(w.isUnloaded()) << "the wizard stays open after the mail";
        EXPECT_FALSE(saida::TomaEntregaEmail(c.janela).has_value());
        janelas::Reinicia();
    }
}

TEST_F(WizardTest, MailIsOffWhileTheChannelsWindowIsMissing)
{
    Var.TipoEnvioEmail = "2";
    janelas::Registra("frmenviaemail", [] {});
    janelas::Retira("frmEnviaEmailACBR");
    frmgerapdfp w;
    w.Load();
    EXPECT_FALSE(w.Command1->isEnabled());
    EXPECT_FALSE(saida::AbreEmailCom("frmEnviaEmailACBR", {}));
}

TEST_F(WizardTest, ExportWritesTextCellsAndCloses)
{
    ASSERT_TRUE(text::WriteAllLines(relatorio, {
        QString::fromUtf8("Código|Descrição|Valor"),
        "=====|=====",
        "  001  | ARROZ TIPO 1 |  12,50 ",
        "",
        "0042|x",
    }));
    const QString planilha = inst.programa() + "lista.xlsx";
    DialogScript dialogs;
    dialogs.queueFile(planilha);
    dialogs.expectMsg("Arquivo exportado com sucesso!\r\n" + planilha);
    frmgerapdfp w;
    w.Load();
    w.Command2_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbInformation);
    EXPECT_EQ(dialogs.messages()[0].title, QString::fromUtf8("Atenção"));

    const auto cel = LePlanilha(planilha);
    EXPECT_EQ(cel.value("A1").texto, QString::fromUtf8("Código"));
    EXPECT_EQ(cel.value("B1").texto, QString::fromUtf8("Descrição"));
    EXPECT_FALSE(cel.contains("A2"));  // separator cells stay empty
    EXPECT_FALSE(cel.contains("B2"));
    EXPECT_EQ(cel.value("A3").texto, "001");  // text, so the leading zeros stay
    EXPECT_EQ(cel.value("C3").texto, "12,50");
    EXPECT_EQ(cel.value("A5").texto, "0042");
    EXPECT_EQ(cel.value("B5").texto, "x");
    for (const char* r : {"A1", "A3", "C3", "A5"})
        EXPECT_EQ(cel.value(r).formato, "49") << r;  // "@"
}

TEST_F(WizardTest, ExportCancelledOrFailedLeavesTheWizardUsable)
{
    DialogScript dialogs;
    frmgerapdfp w;
    w.Load();
    dialogs.queueFile("");
    w.Command2_Click();
    EXPECT_FALSE(w.isUnloaded());
    for (QPushButton* b : {w.Command2, w.btnClose, w.btnConvert})
        EXPECT_TRUE(b->isEnabled());

    dialogs.queueFile(inst.programa() + "nao/existe/lista.xlsx");
    dialogs.expectMsg("lista.xlsx");
    w.Command2_Click();
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_TRUE(w.Command2->isEnabled());
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbExclamation);

    Var.CaminhoArquivo = inst.programa() + "sumiu.txt";
    const QString planilha = inst.programa() + "lista.xlsx";
    dialogs.queueFile(planilha);
    dialogs.expectMsg("sumiu.txt");
    w.Command2_Click();
    EXPECT_FALSE(QFile::exists(planilha));
    EXPECT_FALSE(w.isUnloaded());
}

TEST_F(WizardTest, ExportFailureKeepsAnEarlierWorkbook)
{
    const QString planilha = inst.programa() + "lista.xlsx";
    ASSERT_TRUE(gerapdf::ExportaPlanilha(relatorio, planilha));
    const QByteArray antes = pdftest::ReadFile(planilha);
    QString erro;
    EXPECT_FALSE(gerapdf::ExportaPlanilha(inst.programa() + "sumiu.txt", planilha, &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_EQ(pdftest::ReadFile(planilha), antes);
    EXPECT_TRUE(QDir(inst.programa()).entryList({".lista*"}, QDir::Hidden | QDir::Files).isEmpty());

    // A report whose read fails midway is no shorter report.
    text::ReadFault falha(relatorio, QFileInfo(relatorio).size() / 2);
    erro.clear();
    EXPECT_FALSE(gerapdf::ExportaPlanilha(relatorio, planilha, &erro));
    EXPECT_EQ(erro, text::ReadFailureMessage(relatorio, "Erro de entrada/saída"));
    EXPECT_EQ(pdftest::ReadFile(planilha), antes);
    EXPECT_TRUE(QDir(inst.programa()).entryList({".lista*"}, QDir::Hidden | QDir::Files).isEmpty());
}

TEST_F(WizardTest, CancelClosesAndRegistryOpensTheWindows)
{
    frmgerapdfp w;
    w.Load();
    w.btnClose->click();
    EXPECT_TRUE(w.isUnloaded());

    janelas::RegistraJanelasSaida();
    EXPECT_TRUE(janelas::Existe("frmgerapdfp"));
    EXPECT_TRUE(janelas::Existe("frmetiquetas"));
    DialogScript dialogs;
    dialogs.onModal<frmgerapdfp>([&](frmgerapdfp& j) {
        EXPECT_EQ(j.txtFilename->text(), relatorio);
        EXPECT_EQ(j.cmbPageSize->currentIndex(), 0);
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmgerapdfp"));
    EXPECT_EQ(dialogs.modals().size(), 1u);
}

}  // namespace
