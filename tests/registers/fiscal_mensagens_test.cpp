/*
 * Exercises the messages printed on invoices: their register, the picker that appends one to an
 * open invoice window, and the default message kept in a text file. Register and picker share
 * table msgnf, while the default message goes through msgpadrao.txt and is read back with
 * fiscal::MensagemPadrao. The picker tests depend on order, since the invoice form has to be
 * loaded before the picker is used. How the text is joined is checked first on the plain function
 * and then through the grid's double click and Enter.
 */
#include "platform/forms.h"
#include "platform/text.h"
#include "registers/fiscal_comum.h"
#include "registers/frmbuscamsg.h"
#include "registers/frmcadmensagemnf.h"
#include "registers/frmsgpadrao.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

struct MensagemTest : testing::Test {
    TempInstall inst;
    DialogScript dialogos;
    int linhas() { return inst.banco()->Scalar("select count(*) from msgnf").toInt(); }
};

TEST_F(MensagemTest, RegisterAddsReplacesAndRefusesAnEmptyMessage)
{
    inst.banco()->Execute("insert into msgnf (cdmsg, msg) values (3, 'ICMS DIFERIDO')");
    frmcadmensagemnf w;
    w.Load();
    dialogos.expectMsg("Dados incompletos!");
    w.Command1_Click();
    EXPECT_EQ(linhas(), 1);

    w.txtmsg->setPlainText("NOVA MENSAGEM");
    w.Command1_Click();
    EXPECT_EQ(linhas(), 2);
    // The code box was empty, so the new message takes the code after the highest one, 3 + 1 = 4.
    EXPECT_EQ(inst.banco()->Scalar("select msg from msgnf where cdmsg = 4").toString(), "NOVA MENSAGEM");
    EXPECT_TRUE(w.txtmsg->toPlainText().isEmpty());
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->texto(1, "cdmsg"), "4");  // code order

    // The double click puts code 3 in its box, which turns the next save into a replacement; the
    // row count stays at 2.
    w.DBGrid1->setCurrentCell(0, 1);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtcdmsg->text(), "3");
    EXPECT_EQ(w.txtmsg->toPlainText(), "ICMS DIFERIDO");
    w.txtmsg->setPlainText("ICMS DIFERIDO ART. 1");
    w.Command1_Click();
    EXPECT_EQ(linhas(), 2);
    EXPECT_EQ(inst.banco()->Scalar("select msg from msgnf where cdmsg = 3").toString(), "ICMS DIFERIDO ART. 1");
}

TEST_F(MensagemTest, TypedMessagesAreCapitalsLimitedTo200AndEnterAddsALineThenMovesOn)
{
    frmcadmensagemnf w;
    w.Load();
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtmsg->setFocus();
    qtenv::keyClicks(w.txtmsg, "isento");
    EXPECT_EQ(w.txtmsg->toPlainText(), "ISENTO");
    qtenv::keyClick(w.txtmsg, Qt::Key_Return);
    EXPECT_EQ(w.txtmsg->toPlainText(), "ISENTO\n");
    EXPECT_EQ(QApplication::focusWidget(), w.Command1);
    w.txtmsg->setFocus();
    // The cursor goes to the end so that the new text follows "ISENTO" and its line break. Those
    // are 7 characters, so 193 of the 250 typed ones fit before the limit of 200.
    w.txtmsg->moveCursor(QTextCursor::End);
    qtenv::keyClicks(w.txtmsg, QString(250, 'x'));
    EXPECT_EQ(w.txtmsg->toPlainText().size(), 200);
}

TEST(AnexaMensagem, DoubleClickTrimsTheBoxEnterKeepsIt)
{
    struct Caso { const char* caixa; bool enter; const char* resultado; };
    // The message loses its outer blanks in both modes. Without Enter the box is trimmed too and
    // joined with ";". With Enter its two trailing blanks stay and one more is added, which makes
    // the three in "TEXTO   MSG". An empty box still gets the separator.
    const Caso casos[] = {{"TEXTO  ", false, "TEXTO;MSG"}, {"TEXTO  ", true, "TEXTO   MSG"},
                          {"", false, ";MSG"},             {"", true, " MSG"}};
    for (const auto& c : casos)
        EXPECT_EQ(fiscal::AnexaMensagem(c.caixa, " MSG ", c.enter), c.resultado) << c.caixa << c.enter;
}

// Minimal invoice form. The tests hand frmbuscamsg no pointer to it, so the object names frmsaida
// and txtmsg2 are what identify the window and its box; renaming either breaks the link.
struct NotaFalsa : Form {
    QPlainTextEdit* txtmsg2;
    NotaFalsa()
    {
        setObjectName("frmsaida");
        txtmsg2 = new QPlainTextEdit(this);
        txtmsg2->setObjectName("txtmsg2");
        (new QVBoxLayout(this))->addWidget(txtmsg2);
    }
};

TEST_F(MensagemTest, PickerAppendsToTheInvoiceMessageBox)
{
    inst.banco()->Execute("insert into msgnf (cdmsg, msg) values (1, ' ZETA '), (2, 'ALFA')");
    NotaFalsa nota;
    nota.Load();
    nota.txtmsg2->setPlainText("OBS  ");
    {
        // Each picker lives in its own block, so it is destroyed before the next one is created,
        // while the invoice form stays open through all three.
        frmbuscamsg b;
        b.Load();
        ASSERT_EQ(b.DBGrid1->rowCount(), 2);
        EXPECT_EQ(b.DBGrid1->texto(1, "msg"), "ALFA");  // alphabetical: the blank comes first
        b.DBGrid1->setCurrentCell(0, 0);
        b.DBGrid1_DblClick();
        EXPECT_TRUE(b.isUnloaded());
    }
    // Double click: "OBS  " is trimmed, then ";" and the trimmed " ZETA " follow.
    EXPECT_EQ(nota.txtmsg2->toPlainText(), "OBS;ZETA");
    {
        frmbuscamsg b;
        b.Load();
        ASSERT_TRUE(qtenv::showActive(&b));
        b.DBGrid1->setFocus();
        b.DBGrid1->setCurrentCell(1, 0);
        qtenv::keyClick(b.DBGrid1, Qt::Key_Return);
        EXPECT_TRUE(b.isUnloaded());
    }
    // Enter joins with a blank instead, and ALFA comes from row 1.
    EXPECT_EQ(nota.txtmsg2->toPlainText(), "OBS;ZETA ALFA");
    {
        frmbuscamsg b;
        b.Load();
        ASSERT_TRUE(qtenv::showActive(&b));
        // Escape closes the picker without adding the current message.
        qtenv::keyClick(b.DBGrid1, Qt::Key_Escape);
        EXPECT_TRUE(b.isUnloaded());
    }
    EXPECT_EQ(nota.txtmsg2->toPlainText(), "OBS;ZETA ALFA");
}

TEST_F(MensagemTest, PickerWithoutTheInvoiceWindowOnlyCloses)
{
    inst.banco()->Execute("insert into msgnf (cdmsg, msg) values (1, 'ALFA')");
    frmbuscamsg b;
    b.Load();
    b.DBGrid1->setCurrentCell(0, 0);
    // No form named frmsaida is open here, so the picked message has nowhere to go and the window
    // must still close normally.
    b.DBGrid1_DblClick();
    EXPECT_TRUE(b.isUnloaded());
}

TEST_F(MensagemTest, DefaultMessageKeepsOnlyItsFirstLine)
{
    {
        frmsgpadrao w;
        w.Load();
        EXPECT_TRUE(w.txtmsg->toPlainText().isEmpty());  // no file yet
        w.txtmsg->setPlainText(Q("Não incide ICMS\nsegunda linha"));
        dialogos.expectMsg("Mensagem salva com sucesso!");
        w.Command1_Click();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbInformation);
    }
    QFile f(inst.dados() + "msgpadrao.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file keeps both lines, in Windows-1252 with CRLF endings; ã is the single byte E3. Only
    // the reading back stops at the first line. In the literal, the escape ends before "o" because
    // that is no hexadecimal digit.
    EXPECT_EQ(f.readAll(), QByteArray("N\xE3o incide ICMS\r\nsegunda linha\r\n"));
    EXPECT_EQ(fiscal::MensagemPadrao(), Q("Não incide ICMS"));
    frmsgpadrao w;
    w.Load();
    EXPECT_EQ(w.txtmsg->toPlainText(), Q("Não incide ICMS"));

    // Typed text stays as typed, up to 500 characters; an empty message is saved too.
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtmsg->clear();
    w.txtmsg->setFocus();
    qtenv::keyClicks(w.txtmsg, "abc" + QString(600, 'd'));
    // 603 characters are typed and the last 103 are dropped. Small letters stay small, unlike in
    // the message register.
    EXPECT_EQ(w.txtmsg->toPlainText().size(), 500);
    EXPECT_TRUE(w.txtmsg->toPlainText().startsWith("abc"));
    w.txtmsg->clear();
    dialogos.expectMsg("Mensagem salva com sucesso!");
    // An empty box is not refused as incomplete here: saving it is how the default message is
    // removed.
    w.Command1_Click();
    EXPECT_EQ(fiscal::MensagemPadrao(), "");
}

}  // namespace
