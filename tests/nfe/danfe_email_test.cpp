// "ENVIAR EMAIL" of the emission monitor: the authorised XML and its DANFE PDF handed to the
// e-mail window that the workstation's settings choose.
#include "danfe_apoio.h"

#include "output/frmenviaemail.h"
#include "output/frmenvioemail2.h"
#include "output/frmnfeenviamailacbr.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace copias {

namespace {

QStringList itens(const QListWidget* l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

class DanfeEmail : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The SMTP window loads its account on opening; a complete one keeps it quiet.
        c.inst.escreveDados("email.ini", {"loja@x.com|0", "", "127.0.0.1", "25", "usuario"});
        c.inst.escrevePrograma("email.ini", {"0"});
        principal.setWindowTitle("MERCADO BOA VISTA LTDA 1133334444 Crt.:1 - filial centro");
        janelas::Reinicia();  // the system's registration connects the monitor's buttons
    }
    void TearDown() override
    {
        janelas::Reinicia();
        nfe::Ganchos() = {};
    }
    Copias c;
    MainForm principal;
};

TEST_F(DanfeEmail, SmtpWindowGetsTheXmlAndTheNewPdf)
{
    frmnfe& w = c.pronto();
    DialogScript d;
    bool aberta = false;
    d.onModal<frmenviaemail>([&](frmenviaemail& e) {
        aberta = true;
        EXPECT_EQ(itens(e.List1), QStringList({c.xml(), c.pdfAoLado()}));
        EXPECT_EQ(e.txtpara->text(), "compras@cliente.com.br");
        EXPECT_EQ(e.txtassunto->text(), "Nota Fiscal Eletronica");
        EXPECT_EQ(e.txtmsg->toPlainText(),
                  "Notificacao de emissao de Nota Fiscal Eletronica - MERCADO BOA VISTA LTDA 1133334444 Crt.:1");
        EXPECT_EQ(fs::Folder(e.File1->Path()), acbr::PastaPdf());
        EXPECT_FALSE(danfe::Ferramentas(w).frmMail->isVisibleTo(&w));
        return 0;
    });

    w.Command2->setEnabled(true);
    w.Command2->click();

    EXPECT_TRUE(aberta);
    EXPECT_EQ(w.EmailEnviado, "S");
    EXPECT_EQ(w.IniciaAoAtivar, "N");
    EXPECT_EQ(c.acbr->linhas(), QStringList{"nfe.imprimirdanfepdf(" + c.xml() + ")"});
    EXPECT_TRUE(lerArquivo(c.pdfAoLado()).startsWith("%PDF"));
    EXPECT_FALSE(fs::FileExists(acbr::Saida()));
    EXPECT_TRUE(d.messages().empty());
}

TEST_F(DanfeEmail, PdfMadeByThePrintIsAttachedWithoutACommand)
{
    frmnfe& w = c.pronto();
    ASSERT_TRUE(text::WriteFileAtomic(c.pdfAoLado(), "%PDF-1.4"));
    principal.setWindowTitle("LOJA CURTA");
    DialogScript d;
    d.onModal<frmenviaemail>([&](frmenviaemail& e) {
        EXPECT_EQ(itens(e.List1), QStringList({c.xml(), c.pdfAoLado()}));
        EXPECT_EQ(e.txtmsg->toPlainText(), "Notificacao de emissao de Nota Fiscal Eletronica - LOJA CURTA");
        return 0;
    });
    danfe::EnviaEmailNfe(w);
    EXPECT_TRUE(c.acbr->linhas().isEmpty());
    EXPECT_EQ(d.modals(), std::vector<QString>{"frmenviaemail"});
}

TEST_F(DanfeEmail, MailClientWindowShowsXmlFilesOfThePdfFolderAndSendsTheNfesOwnFiles)
{
    c.inst.escrevePrograma("email.ini", {"1 - cliente de e-mail"});
    frmnfe& w = c.pronto();
    ASSERT_TRUE(fs::CreateFolder(acbr::PastaPdf(), true));
    ASSERT_TRUE(text::WriteAllLines(acbr::PastaPdf() + "outra-procNFe.xml", {"<x/>"}));
    DialogScript d;
    d.onModal<frmenvioemail2>([&](frmenvioemail2& e) {
        EXPECT_EQ(fs::Folder(e.File1->Path()), acbr::PastaPdf());
        EXPECT_EQ(e.File1->Pattern(), "*.xml");
        EXPECT_EQ(itens(e.File1), QStringList{"outra-procNFe.xml"});
        EXPECT_EQ(e.Anexos, QStringList({c.xml(), c.pdfAoLado()}));
        return 0;
    });
    danfe::EnviaEmailNfe(w);
    EXPECT_EQ(d.modals(), std::vector<QString>{"frmenvioemail2"});
    EXPECT_EQ(Var.EmailCliente, "compras@cliente.com.br");
}

TEST_F(DanfeEmail, MonitorChannelListsTheXmlOnly)
{
    Var.TipoEnvioEmail = "2";
    frmnfe& w = c.pronto();
    DialogScript d;
    d.onModal<frmNfeEnviaMailAcbr>([&](frmNfeEnviaMailAcbr& e) {
        EXPECT_EQ(itens(e.List1), QStringList{c.xml()});
        return 0;
    });
    danfe::EnviaEmailNfe(w);
    EXPECT_EQ(w.EmailEnviado, "S");
    EXPECT_TRUE(c.acbr->linhas().isEmpty());
    EXPECT_EQ(d.modals(), std::vector<QString>{"frmNfeEnviaMailAcbr"});
}

TEST_F(DanfeEmail, SilentMonitorAsksOncePerMinuteAndNoEnds)
{
    frmnfe& w = c.pronto();
    c.acbr->setMudo(true);
    c.relogio.SetFastTimers(true);
    DialogScript d;
    d.expectMsg("Falha ao anexar NF-e! Tentar novamente?", dlg::vbYes);
    d.expectMsg("Falha ao anexar NF-e! Tentar novamente?", dlg::vbNo);
    const QDateTime inicio = c.relogio.Now();
    danfe::EnviaEmailNfe(w);
    ASSERT_EQ(d.messages().size(), 2u);
    EXPECT_EQ(d.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion);
    // The question came back at the next change of minute, and the command was sent once.
    EXPECT_EQ(inicio.secsTo(c.relogio.Now()) / 60, 2);
    EXPECT_EQ(c.acbr->linhas().size(), 1);
    EXPECT_TRUE(d.modals().empty());
    EXPECT_FALSE(danfe::Ferramentas(w).frmMail->isVisibleTo(&w));
    EXPECT_EQ(w.EmailEnviado, "S");
}

TEST_F(DanfeEmail, WithoutTheProgramFoldersChoiceTheSmtpWindowOpens)
{
    // A workstation whose e-mail settings were saved (they go to the data folder) but that
    // never had the program folder's copy.
    QFile::remove(c.inst.programa() + "email.ini");
    frmnfe& w = c.pronto();
    DialogScript d;
    d.onModal<frmenviaemail>([&](frmenviaemail& e) {
        EXPECT_EQ(itens(e.List1), QStringList({c.xml(), c.pdfAoLado()}));
        return 0;
    });
    danfe::EnviaEmailNfe(w);
    EXPECT_EQ(d.modals(), std::vector<QString>{"frmenviaemail"});
    EXPECT_TRUE(d.messages().empty());
}

TEST_F(DanfeEmail, MissingMonitorEndsWithAMessage)
{
    frmnfe& w = c.pronto();
    {
        c.acbr->stop();
        ASSERT_TRUE(QDir(acbr::Pasta()).removeRecursively());
        fs::DeleteFile(c.pdfAoLado());
        DialogScript d;
        d.expectMsg("Erro! Componente Gerador do PDF não instalado! Contate o suporte!");
        danfe::EnviaEmailNfe(w);
        EXPECT_TRUE(d.modals().empty());
        EXPECT_FALSE(danfe::Ferramentas(w).frmMail->isVisibleTo(&w));
    }
}

}  // namespace

}  // namespace copias
