#include "output/email_comum.h"
#include "output/frmenvioemail2.h"
#include "output/frmhistemail.h"
#include "platform/dialogs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(EmailHistorico, ListsTheKeysRowsOldestFirstAndRereads)
{
    TempInstall inst;
    auto b = inst.banco();
    const QString k = "35240112345678000199550010000001231000001234";
    b->Execute("insert into envio_email (Chave, dt, hr, Para, nmusu) values (?, ?, ?, ?, ?)",
               {k, "2024-01-05", "10:00:00", "b@x.com", "U"});
    b->Execute("insert into envio_email (Chave, dt, hr, Para, nmusu) values (?, ?, ?, ?, ?)",
               {k, "2024-01-05", "09:00:00", "a@x.com", "U"});
    b->Execute("insert into envio_email (Chave, dt, hr, Para, nmusu) values (?, ?, ?, ?, ?)",
               {"outra", "2024-01-01", "09:00:00", "c@x.com", "U"});
    frmhistemail w;
    w.Load();
    w.Text1->setText(k);
    w.Consulta();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->item(0, 2)->text(), "a@x.com");
    EXPECT_EQ(w.DBGrid1->item(0, 0)->text(), "05/01/2024");
    w.Text1->setText("nunca");
    w.Consulta();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
}

// The data folder made unreadable while the window is open (the share dropped, dados.mdb
// replaced by something that is no database): the activation's reading fails inside the
// window, is said once as the database errors are, and the window stays usable; the
// activation that follows the closing of that message does not say it again, and once the
// file is back the next activation reads it.
TEST(EmailHistorico, PastaDeDadosIlegivelNaAtivacaoNaoEncerraOPrograma)
{
    struct Caso {
        const char* nome;
        std::function<void(const QString& arquivo)> estraga;
    };
    const Caso casos[] = {
        {"pasta que sumiu", [](const QString& a) { ASSERT_TRUE(QFile::rename(a, a + ".fora")); }},
        {"arquivo que não é banco", [](const QString& a) {
             ASSERT_TRUE(QFile::rename(a, a + ".fora"));
             QFile f(a);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, '\x5a'));
         }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        TempInstall inst;
        const QString k = "35240112345678000199550010000001231000001234";
        inst.banco()->Execute("insert into envio_email (Chave, dt, hr, Para, nmusu) values (?, ?, ?, ?, ?)",
                              {k, "2024-01-05", "10:00:00", "b@x.com", "U"});
        DialogScript s;
        frmhistemail w;
        w.Load();
        w.Text1->setText(k);
        QEvent ativa(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&w, &ativa);
        ASSERT_EQ(w.DBGrid1->rowCount(), 1);

        const QString arquivo = inst.dados() + "dados.mdb";
        c.estraga(arquivo);
        s.expectMsg("A operação não foi concluída.");
        QCoreApplication::sendEvent(&w, &ativa);
        s.verify();
        ASSERT_EQ(s.messages().size(), 1u);
        EXPECT_EQ(s.messages()[0].buttons, dlg::vbCritical);
        EXPECT_EQ(w.DBGrid1->rowCount(), 0);
        // The activation that the closing of the message brings: no second message.
        QCoreApplication::sendEvent(&w, &ativa);
        EXPECT_EQ(s.messages().size(), 1u);

        QFile::remove(arquivo);
        ASSERT_TRUE(QFile::rename(arquivo + ".fora", arquivo));
        QCoreApplication::sendEvent(&w, &ativa);
        EXPECT_EQ(w.DBGrid1->rowCount(), 1);
        EXPECT_EQ(s.messages().size(), 1u);
    }
}

TEST(EmailClienteEmail, HandsOffThroughXdgEmailWithSeparateArguments)
{
    TempInstall inst;
    const QString pasta = inst.root() + "pdf/";
    ASSERT_TRUE(text::WriteAllLines(pasta + "a.pdf", {"x"}) || (QDir().mkpath(pasta) && text::WriteAllLines(pasta + "a.pdf", {"x"})));
    Var.EmailCliente = "cli@x.com";
    proc::Recorder rec;
    frmenvioemail2 w;
    w.Load();
    w.File1->setPath(pasta);
    w.File1->setPattern("*.pdf");
    w.Command1_Click();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].program, "xdg-email");
    EXPECT_EQ(rec.calls()[0].args, QStringList({"--utf8", "--subject", pasta + "a.pdf", "--body",
                                                "Segue Nota Fiscal Eletronica!", "--attach", pasta + "a.pdf",
                                                "mailto:cli@x.com"}));
    // Handed-over files are attached exactly; an address cannot become an option.
    rec.clear();
    Var.EmailCliente = "--x";
    w.Anexos = {"/f/1.xml", "/f/1.pdf"};
    w.Command1_Click();
    const QStringList a = rec.calls().at(0).args;
    EXPECT_EQ(a.count("--attach"), 2);
    EXPECT_TRUE(a.contains("/f/1.xml"));
    EXPECT_EQ(a.last(), "mailto:--x");
}

}  // namespace
