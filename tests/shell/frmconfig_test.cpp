#include "support/unidanfe_padrao.h"
#include "platform/process.h"
#include "shell/frmconfig.h"
#include "shell/segredos.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/texto.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class ConfigTest : public testing::Test {
protected:
    void SetUp() override
    {
        Var = Variaveis{};
        ASSERT_TRUE(raiz.isValid());
        QDir(raiz.path()).mkdir("programa");
        QDir(raiz.path()).mkdir("dados");
        Var.PastaPrograma = raiz.path() + "/programa/";
        Var.PastaDados = raiz.path() + "/dados/";
    }

    static void escreve(const QString& caminho, const QByteArray& bytes)
    {
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray le(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
    }
    static int modo(const QString& caminho)
    {
        struct stat st {};
        if (::stat(QFile::encodeName(caminho).constData(), &st) != 0)
            return -1;
        return st.st_mode & 07777;
    }
    QString dados(const char* nome) const { return Var.PastaDados + nome; }

    // Saves and expects the success message.
    void salva(frmconfig& w)
    {
        dialogs.expectMsg(Q("Configurações salvas. Algumas alterações valem a partir do próximo "
                            "início do sistema."));
        w.cmdSalvar_Click();
        dialogs.verify();
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbInformation);
    }

    QTemporaryDir raiz;
    DialogScript dialogs;
};

struct Lista {
    QComboBox* frmconfig::*cbo;
    const char* esperado;
};

TEST_F(ConfigTest, LoadsTheFilesAsTheyAreAndShowsDefaultsForMissingOnes)
{
    // Missing files: the defaults.
    {
        frmconfig w;
        w.Load();
        const Lista padroes[] = {
            {&frmconfig::cboAmbiente, "2 - Homologacao"},   {&frmconfig::cboFormaOstrev, "0 - Nota Fiscal"},
            {&frmconfig::cboDadosExt, "0 - Não"},           {&frmconfig::cboHrVerao, "0 - Não"},
            {&frmconfig::cboPartilhaIcms, "0 - Não"},       {&frmconfig::cboCodCest, "0 - Não"},
            {&frmconfig::cboLeiMono, "0 - Desativada"},     {&frmconfig::cboAcessControl, "0 - Desativado"},
            {&frmconfig::cboLayoutNf, "00 - NF-e"},         {&frmconfig::cboMonitor, "S - Sim"},
            {&frmconfig::cboSisPrintDanfe, "0 - UniDanfe"}, {&frmconfig::cboImpPed, "0 - Nenhum"},
            {&frmconfig::cboFatPedChkCart, "0 - NÃO"},      {&frmconfig::cboImpEspecificas, "0 - Não"},
            {&frmconfig::cboTipoEmail, "0 - SMTP próprio"},
        };
        for (const auto& p : padroes)
            EXPECT_EQ((w.*p.cbo)->currentText(), Q(p.esperado)) << (w.*p.cbo)->objectName().toStdString();
        EXPECT_EQ(w.txtFunRural->text(), "2,30");
        EXPECT_EQ(w.txtLinhasNf->text(), "");
        EXPECT_EQ(w.txtSenha->placeholderText(), "");
    }

    escreve(dados("ambiente.ini"), "1 - Producao\r\n");
    escreve(dados("FormaOstrev.ini"), "1 - Fila de Emiss\xE3o\r\n");
    escreve(dados("dadosext.ini"), "1 - Sim\r\n");
    escreve(dados("HrVerao.ini"), "1\r\n");
    escreve(dados("PartilhaICMS.ini"), "1\r\n");
    escreve(dados("CodCEST.ini"), "1 - Sim\r\n");  // an option text is read by its code too
    escreve(dados("LeiMono.txt"), "1 - Ativada\r\n");
    escreve(dados("ACESSCONTROL.INI"), "1 - Ativado\r\n");  // any case of the name
    escreve(dados("monitor.ini"), "N - N\xE3o\r\n");
    escreve(dados("SisPrintDanfe.txt"), "1 - Acbr\r\n");
    escreve(dados("imped.ini"), "3 - Mirelcaun(Desativado)\r\n");
    escreve(dados("FatPedChkCart.txt"), "1 - SIM\r\n0 - N\xC3O\r\n");  // the last line counts
    escreve(dados("nf.ini"), "25\r\n02 - Modelo 1 (layout 02)\r\n");
    escreve(Var.PastaPrograma + "porta.ini", "/dev/lp0\r\n");
    escreve(dados("pFunRural.txt"), "1,5\r\n");
    escreve(dados("pastapdf.txt"), "/srv/pdf/\r\n");
    escreve(dados("ImpEspecificas.txt"), "1 - Brumazel - Requisi\xE7\xF5\x65s\r\nC:\\coop\\base.mdb\r\n");
    escreve(dados("email.ini"), "nf@x.com.br|2\r\n\r\nsmtp.x.com.br\r\n587\r\nnfuser\r\n");

    frmconfig w;
    w.Load();
    const Lista lidos[] = {
        {&frmconfig::cboAmbiente, "1 - Producao"},         {&frmconfig::cboFormaOstrev, "1 - Fila de Emissão"},
        {&frmconfig::cboDadosExt, "1 - Sim"},              {&frmconfig::cboHrVerao, "1 - Sim"},
        {&frmconfig::cboPartilhaIcms, "1 - Sim"},          {&frmconfig::cboCodCest, "1 - Sim"},
        {&frmconfig::cboLeiMono, "1 - Ativada"},           {&frmconfig::cboAcessControl, "1 - Ativado"},
        {&frmconfig::cboLayoutNf, "02 - Modelo 1 (layout 02)"}, {&frmconfig::cboMonitor, "N - Não"},
        {&frmconfig::cboSisPrintDanfe, "1 - Acbr"},        {&frmconfig::cboImpPed, "3 - Mirelcaun(Desativado)"},
        {&frmconfig::cboFatPedChkCart, "0 - NÃO"},         {&frmconfig::cboImpEspecificas, "1 - Brumazel - Requisições"},
        {&frmconfig::cboTipoEmail, "2 - Monitor ACBr"},
    };
    for (const auto& p : lidos)
        EXPECT_EQ((w.*p.cbo)->currentText(), Q(p.esperado)) << (w.*p.cbo)->objectName().toStdString();
    EXPECT_EQ(w.txtLinhasNf->text(), "25");
    EXPECT_EQ(w.txtPortaLpt->text(), "/dev/lp0");
    EXPECT_EQ(w.txtFunRural->text(), "1,5");
    EXPECT_EQ(w.txtPastaPdf->text(), "/srv/pdf/");
    EXPECT_EQ(w.txtBaseImpEspecificas->text(), "C:\\coop\\base.mdb");
    EXPECT_EQ(w.txtEmail->text(), "nf@x.com.br");
    EXPECT_EQ(w.txtSmtp->text(), "smtp.x.com.br");
    EXPECT_EQ(w.txtPortaSmtp->text(), "587");
    EXPECT_EQ(w.txtUsuarioSmtp->text(), "nfuser");

    // Saved untouched, the files come back byte for byte (the CEST switch as its code, the
    // case-variant file under its own name).
    salva(w);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(le(dados("FatPedChkCart.txt")), QByteArray("0 - N\xC3O\r\n"));
    EXPECT_EQ(le(dados("CodCEST.ini")), QByteArray("1\r\n"));
    EXPECT_EQ(le(dados("ACESSCONTROL.INI")), QByteArray("1 - Ativado\r\n"));
    EXPECT_FALSE(QFileInfo::exists(dados("AcessControl.Ini")));
    EXPECT_EQ(le(dados("ImpEspecificas.txt")),
              QByteArray("1 - Brumazel - Requisi\xE7\xF5\x65s\r\nC:\\coop\\base.mdb\r\n"));
    EXPECT_EQ(le(dados("nf.ini")), QByteArray("25\r\n02 - Modelo 1 (layout 02)\r\n"));
    EXPECT_EQ(le(dados("email.ini")), QByteArray("nf@x.com.br|2\r\n\r\nsmtp.x.com.br\r\n587\r\nnfuser\r\n"));
}

TEST_F(ConfigTest, SavesEveryFileWithItsOptionTextInWindows1252AndCrLf)
{
    frmconfig w;
    w.Load();
    w.cboAmbiente->setCurrentIndex(0);
    w.cboFormaOstrev->setCurrentIndex(1);
    w.cboDadosExt->setCurrentIndex(1);
    w.cboHrVerao->setCurrentIndex(1);
    w.cboPartilhaIcms->setCurrentIndex(1);
    w.cboCodCest->setCurrentIndex(1);
    w.cboLeiMono->setCurrentIndex(1);
    w.cboAcessControl->setCurrentIndex(1);
    w.cboLayoutNf->setCurrentIndex(1);
    w.txtLinhasNf->setText("30");
    w.cboMonitor->setCurrentIndex(1);
    w.txtPortaLpt->setText(" /dev/usb/lp0 ");
    w.txtFunRural->setText(" 1,50 ");
    w.txtPastaPdf->setText(Q("/srv/PDF ação/"));
    w.cboSisPrintDanfe->setCurrentIndex(1);
    w.cboImpPed->setCurrentIndex(4);
    w.cboFatPedChkCart->setCurrentIndex(1);
    w.cboTipoEmail->setCurrentIndex(2);
    w.txtEmail->setText("nf@x.com.br");
    w.txtSmtp->setText("smtp.x.com.br");
    w.txtPortaSmtp->setText("465");
    w.txtUsuarioSmtp->setText("nfuser");
    salva(w);

    const struct {
        QString caminho;
        QByteArray bytes;
    } arquivos[] = {
        {dados("ambiente.ini"), "1 - Producao\r\n"},
        {dados("FormaOstrev.ini"), "1 - Fila de Emiss\xE3o\r\n"},
        {dados("dadosext.ini"), "1 - Sim\r\n"},
        {dados("HrVerao.ini"), "1\r\n"},
        {dados("PartilhaICMS.ini"), "1\r\n"},
        {dados("CodCEST.ini"), "1\r\n"},
        {dados("LeiMono.txt"), "1 - Ativada\r\n"},
        {dados("AcessControl.Ini"), "1 - Ativado\r\n"},
        {dados("nf.ini"), "30\r\n01 - Modelo 1 (layout 01)\r\n"},
        {dados("monitor.ini"), "N - N\xE3o\r\n"},
        {Var.PastaPrograma + "porta.ini", "/dev/usb/lp0\r\n"},
        {dados("pFunRural.txt"), "1,50\r\n"},
        {dados("pastapdf.txt"), "/srv/PDF a\xE7\xE3o/\r\n"},
        {dados("SisPrintDanfe.txt"), "1 - Acbr\r\n"},
        {dados("imped.ini"), "4 - Pendrawk\r\n"},
        {dados("FatPedChkCart.txt"), "1 - SIM\r\n"},
        {dados("ImpEspecificas.txt"), "0 - N\xE3o\r\n"},
        {dados("email.ini"), "nf@x.com.br|2\r\n\r\nsmtp.x.com.br\r\n465\r\nnfuser\r\n"},
    };
    for (const auto& a : arquivos)
        EXPECT_EQ(le(a.caminho), a.bytes) << a.caminho.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dados("porta.ini")));
    // Nothing half-written left behind.
    EXPECT_EQ(QDir(Var.PastaDados).entryList({"*.tmp"}, QDir::Files | QDir::Hidden).size(), 0);

    // What was saved is what the next opening shows.
    frmconfig w2;
    w2.Load();
    for (QComboBox* c : w.findChildren<QComboBox*>()) {
        auto* c2 = w2.findChild<QComboBox*>(c->objectName());
        ASSERT_NE(c2, nullptr);
        EXPECT_EQ(c2->currentText(), c->currentText()) << c->objectName().toStdString();
    }
}

TEST_F(ConfigTest, FunRuralFileIsReplacedOnEverySave)
{
    escreve(dados("pFunRural.txt"), "2,30\r\n1,00\r\n");
    frmconfig w;
    w.Load();
    EXPECT_EQ(w.txtFunRural->text(), "1,00");
    w.txtFunRural->setText("");
    salva(w);
    EXPECT_EQ(le(dados("pFunRural.txt")), QByteArray("\r\n"));
}

TEST_F(ConfigTest, ImpEspecificasAsksForTheDatabaseOfOption1)
{
    frmconfig w;
    w.Load();

    // Cancelled: the choice goes back.
    dialogs.queueInputCancel();
    w.cboImpEspecificas->setCurrentIndex(1);
    w.cboImpEspecificas_Click();
    EXPECT_EQ(w.cboImpEspecificas->currentIndex(), 0);
    ASSERT_EQ(dialogs.inputs().size(), 1u);
    EXPECT_EQ(dialogs.inputs()[0].prompt, "Digite o caminho e o nome da base de dados:");

    dialogs.queueInput(Q("C:\\Coop\\Requisições.mdb"));
    w.cboImpEspecificas->setCurrentIndex(1);
    w.cboImpEspecificas_Click();
    EXPECT_EQ(w.cboImpEspecificas->currentIndex(), 1);
    salva(w);
    EXPECT_EQ(le(dados("ImpEspecificas.txt")),
              QByteArray("1 - Brumazel - Requisi\xE7\xF5\x65s\r\nC:\\Coop\\Requisi\xE7\xF5\x65s.mdb\r\n"));

    // Asked again, the current path is proposed; back to option 0 the path line goes.
    frmconfig w2;
    w2.Load();
    dialogs.queueInput("D:\\outra.mdb");
    w2.cboImpEspecificas_Click();
    EXPECT_EQ(dialogs.inputs().back().defaultText, Q("C:\\Coop\\Requisições.mdb"));
    w2.cboImpEspecificas->setCurrentIndex(0);
    w2.cboImpEspecificas_Click();
    salva(w2);
    EXPECT_EQ(le(dados("ImpEspecificas.txt")), QByteArray("0 - N\xE3o\r\n"));
}

TEST_F(ConfigTest, SmtpPasswordGoesToTheWorkstationSecretsNeverToEmailIni)
{
    const QString senha = Q("s3nh@|çã\r\nx");
    {
        frmconfig w;
        w.Load();
        w.txtEmail->setText("nf@x.com.br");
        w.txtSenha->setText(senha);
        w.txtSmtp->setText("smtp.x.com.br");
        w.txtPortaSmtp->setText("587");
        w.txtUsuarioSmtp->setText("nfuser");
        salva(w);
    }
    EXPECT_EQ(le(dados("email.ini")), QByteArray("nf@x.com.br|0\r\n\r\nsmtp.x.com.br\r\n587\r\nnfuser\r\n"));
    EXPECT_EQ(segredos::Le("smtp.senha"), senha);
    EXPECT_EQ(segredos::Arquivo(), Var.PastaPrograma + "segredos.dat");
    EXPECT_EQ(modo(segredos::Arquivo()), 0600);
    EXPECT_FALSE(le(segredos::Arquivo()).contains("s3nh"));
    for (const QString& f : QDir(Var.PastaDados).entryList(QDir::Files | QDir::Hidden))
        EXPECT_FALSE(le(Var.PastaDados + f).contains("s3nh")) << f.toStdString();

    // Reopened: never shown back; kept when nothing is typed; replaced by a typed one.
    {
        frmconfig w;
        w.Load();
        EXPECT_EQ(w.txtSenha->text(), "");
        EXPECT_EQ(w.txtSenha->placeholderText(), "(mantida)");
        EXPECT_EQ(w.txtSenha->echoMode(), QLineEdit::Password);
        salva(w);
    }
    EXPECT_EQ(segredos::Le("smtp.senha"), senha);
    {
        frmconfig w;
        w.Load();
        w.txtSenha->setText("nova");
        salva(w);
    }
    EXPECT_EQ(segredos::Le("smtp.senha"), "nova");
    EXPECT_EQ(modo(segredos::Arquivo()), 0600);

    // The mail-client channel is the single line "1".
    {
        frmconfig w;
        w.Load();
        w.cboTipoEmail->setCurrentIndex(1);
        salva(w);
    }
    EXPECT_EQ(le(dados("email.ini")), QByteArray("1\r\n"));
    frmconfig w;
    w.Load();
    EXPECT_EQ(w.cboTipoEmail->currentText(), "1 - Programa de e-mail");
}

TEST_F(ConfigTest, PasswordHeldInClearByAnOldEmailIniMovesToTheSecrets)
{
    escreve(dados("email.ini"), "nf@x.com.br|0\r\nvelha\r\nsmtp.x.com.br\r\n587\r\nnfuser\r\n");
    frmconfig w;
    w.Load();
    EXPECT_EQ(w.txtSenha->text(), "");
    EXPECT_EQ(w.txtSenha->placeholderText(), "(mantida)");
    salva(w);
    EXPECT_EQ(le(dados("email.ini")), QByteArray("nf@x.com.br|0\r\n\r\nsmtp.x.com.br\r\n587\r\nnfuser\r\n"));
    EXPECT_EQ(segredos::Le("smtp.senha"), "velha");
}

TEST_F(ConfigTest, FailuresAreReportedAndNotCalledSaved)
{
    // The secret cannot be kept: email.ini keeps its clear copy, nothing else is written.
    const QByteArray antigo("nf@x.com.br|0\r\nvelha\r\nsmtp\r\n25\r\nu\r\n");
    escreve(dados("email.ini"), antigo);
    QDir(Var.PastaPrograma).mkdir("segredos.dat");
    {
        frmconfig w;
        w.Load();
        dialogs.expectMsg(Q("Não foi possível guardar a senha"));
        w.cmdSalvar_Click();
        dialogs.verify();
        EXPECT_FALSE(w.isUnloaded());
    }
    EXPECT_EQ(le(dados("email.ini")), antigo);
    EXPECT_FALSE(QFileInfo::exists(dados("ambiente.ini")));
    QDir(Var.PastaPrograma).rmdir("segredos.dat");

    // A file that cannot be written.
    QDir(Var.PastaDados).mkdir("monitor.ini");
    frmconfig w;
    w.Load();
    dialogs.expectMsg(Q("Erro! Não foi possível gravar o arquivo"));
    w.cmdSalvar_Click();
    dialogs.verify();
    EXPECT_FALSE(w.isUnloaded());
    for (const auto& m : dialogs.messages())
        EXPECT_FALSE(m.prompt.startsWith(Q("Configurações salvas")));
}

TEST_F(ConfigTest, EscClosesWithoutSaving)
{
    frmconfig w;
    dialogs.onModal<frmconfig>([](frmconfig& f) {
        f.cboAmbiente->setCurrentIndex(0);
        qtenv::keyClick(f.cboAmbiente, Qt::Key_Escape);
        EXPECT_FALSE(f.isVisible());
        return 0;
    });
    dlg::ShowModal(&w);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_TRUE(QDir(Var.PastaDados).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QDir(Var.PastaPrograma).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(ConfigTest, PdfFolderPickerAndUniDanfeSetUp)
{
    frmconfig w;
    w.Load();
    w.txtPastaPdf->setText("/antes/");
    dialogs.queueFolder("");
    w.cmdPastaPdf_Click();
    EXPECT_EQ(w.txtPastaPdf->text(), "/antes/");
    EXPECT_EQ(dialogs.paths().back().dir, "/antes/");
    dialogs.queueFolder("/srv/pdfs");
    w.cmdPastaPdf_Click();
    EXPECT_EQ(w.txtPastaPdf->text(), "/srv/pdfs/");

    proc::Recorder rec;
    w.cmdConfigUniDanfe->click();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].kind, proc::Recorder::Call::Start);
    EXPECT_EQ(rec.calls()[0].program, kUniDanfePadrao);
    EXPECT_EQ(rec.calls()[0].args, QStringList{"configurar=1"});

    rec.setHandler([](const proc::Recorder::Call&) { return false; });
    dialogs.expectMsg(Q("Não foi possível iniciar o UniDANFE"));
    w.cmdConfigUniDanfe->click();
    dialogs.verify();
}

// ---- segredos

TEST_F(ConfigTest, SecretsRoundTripInAnOwnerOnlyFile)
{
    EXPECT_EQ(segredos::Le("smtp.senha"), std::nullopt);  // no file yet
    const struct {
        const char* nome;
        const char* valor;
    } casos[] = {
        {"smtp.senha", "abc"},        {"vazio", ""},
        {"com=igual", nullptr},       {"", nullptr},
        {"linha\nquebrada", nullptr}, {"acentos", "çãõ€ e = e | e \r\n fim"},
    };
    for (const auto& c : casos) {
        const bool aceito = c.valor != nullptr;
        EXPECT_EQ(segredos::Grava(Q(c.nome), aceito ? Q(c.valor) : QString("x")), aceito) << c.nome;
    }
    for (const auto& c : casos) {
        if (c.valor)
            EXPECT_EQ(segredos::Le(Q(c.nome)), Q(c.valor)) << c.nome;
        else
            EXPECT_EQ(segredos::Le(Q(c.nome)), std::nullopt) << c.nome;
    }
    EXPECT_TRUE(segredos::Grava("smtp.senha", "trocada"));
    EXPECT_EQ(segredos::Le("smtp.senha"), "trocada");
    EXPECT_EQ(segredos::Le("acentos"), Q("çãõ€ e = e | e \r\n fim"));
    EXPECT_EQ(segredos::Le("outro"), std::nullopt);
    EXPECT_EQ(modo(segredos::Arquivo()), 0600);
    EXPECT_FALSE(le(segredos::Arquivo()).contains("trocada"));
    EXPECT_EQ(QDir(Var.PastaPrograma).entryList(QDir::Files | QDir::Hidden), QStringList{"segredos.dat"});

    // A file opened up by hand gets its owner-only mode back on the next write.
    QFile::setPermissions(segredos::Arquivo(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                   | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    EXPECT_TRUE(segredos::Grava("smtp.senha", "outra"));
    EXPECT_EQ(modo(segredos::Arquivo()), 0600);
    EXPECT_EQ(segredos::Le("vazio"), "");

    Var.PastaPrograma.clear();
    EXPECT_FALSE(segredos::Grava("smtp.senha", "x"));
    EXPECT_EQ(segredos::Le("smtp.senha"), std::nullopt);
}

}  // namespace
