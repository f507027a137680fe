#include "output/email_comum.h"
#include "output/frmenvioemail2.h"
#include "output/frmhistemail.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"

#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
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
