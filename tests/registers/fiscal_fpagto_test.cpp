/*
 * Checks payment terms at three levels: the two free functions that judge a count against an
 * interval text, the boxes of frmcadfpagto, and its grid. Each window test gets its own
 * TempInstall database, loads the window, drives its boxes, cells or click methods directly, and
 * then reads table fpagto with SQL. A message has to be announced to DialogScript before the
 * action that raises it, because the action runs the dialog inside itself. The same refusal texts
 * come back in all three levels, so a change of wording or of check order shows up in several
 * tests at once.
 */
#include "registers/fiscal_comum.h"
#include "registers/frmcadfpagto.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture for each test, so rows never carry over from one to the next.
// The install is declared first and therefore outlives the dialog script when the members are
// destroyed in reverse order.
struct FpagtoTest : testing::Test {
    TempInstall inst;
    DialogScript dialogos;
    int linhas() { return inst.banco()->Scalar("select count(*) from fpagto").toInt(); }
};

TEST(IntervaloConfere, CountsTheParts)
{
    struct Caso { const char* qtp; const char* intervalo; bool confere; };
    // "30;60;" fails against 2 because the trailing separator leaves an empty third part. With a
    // count that is blank or a letter, a single part is still accepted here; refusing such a count
    // is left to the stricter check below.
    const Caso casos[] = {{"3", "30;60;90", true}, {"3", "30;60", false}, {"2", "30;60;", false},
                          {"1", "28", true},       {"", "30", true},      {"A", "30", true}};
    for (const auto& c : casos)
        EXPECT_EQ(fiscal::IntervaloConfere(c.qtp, c.intervalo), c.confere) << c.qtp << " " << c.intervalo;
}

TEST(PrazoRecusado, TakesOneWholeNumberOfDaysPerInstalment)
{
    struct Caso { const char* qtp; const char* intervalo; const char* motivo; };
    // An empty motivo means the term is accepted, and zero days is a valid interval. The order of
    // checks matters: "2" with "30;60;" is wrong in both count and content, and the message
    // expected is the one about the empty part, so the parts are examined before they are counted.
    const Caso casos[] = {
        {"1", "0", ""},
        {"3", "30;60;90", ""},
        {"12", "30;60;90;120;150;180;210;240;270;300;330;360", ""},
        {"2", "30", "Intervalo não confere com a quantidade de parcelas!"},
        {"2", "30;60;", "Intervalo inválido: \"\" não é um número de dias!"},
        {"1", "abc", "Intervalo inválido: \"abc\" não é um número de dias!"},
        {"2", "30;-5", "Intervalo inválido: \"-5\" não é um número de dias!"},
        {"1", "", "Informe o(s) intervalo(s)!"},
        {"0", "0", "Quantidade de parcelas inválida: 0"},
        {"1,5", "30", "Quantidade de parcelas inválida: 1,5"},
        {"A", "30", "Quantidade de parcelas inválida: A"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(fiscal::PrazoRecusado(c.qtp, c.intervalo), Q(c.motivo)) << c.qtp << " " << c.intervalo;
}

TEST_F(FpagtoTest, LeavingTheIntervalWarnsOnAMismatchAndTheSaveRefusesIt)
{
    frmcadfpagto w;
    w.Load();
    // The window must be active, or focusWidget() could not report the focus moves tested below.
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtqtp->setText("3");
    w.txtinter->setFocus();
    w.txtinter->setText("30;60");
    dialogos.expectMsg(Q("Intervalo não confere com a quantidade de parcelas!"));
    qtenv::keyClick(w.txtinter, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.Command1);  // the focus moves on as asked
    // Two instalments on three days would make an invoice's instalments wrong: not kept.
    dialogos.expectMsg(Q("Intervalo não confere com a quantidade de parcelas!"));
    // The warning on leaving the box did not block anything, so the save has to repeat the check
    // itself. It also sends the focus back to the interval, ready for correction.
    w.Command1_Click();
    EXPECT_EQ(linhas(), 0);
    EXPECT_EQ(QApplication::focusWidget(), w.txtinter);

    // A matching interval raises nothing.
    w.txtinter->setText("30;60;90");
    // The focus starts on the button, so finding it in txtcdfp afterwards proves that the save
    // moved it there.
    w.Command1->setFocus();
    w.Command1_Click();
    EXPECT_EQ(linhas(), 1);
    EXPECT_TRUE(w.txtinter->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.txtcdfp);
}

TEST_F(FpagtoTest, CompletenessRule)
{
    frmcadfpagto w;
    w.Load();
    struct Caso { const char* qtp; const char* intervalo; const char* mensagem; };
    // An empty mensagem marks the one term that is saved. "A" counts as missing data here,
    // although PrazoRecusado has its own message for it: the window tests completeness first. "0"
    // and "1,5" get past that test and are stopped by the quantity check.
    const Caso casos[] = {{"", "30", "Dados incompletos!"},
                          {"A", "30", "Dados incompletos!"},
                          {"2", "", "Dados incompletos!"},
                          {"0", "0", "Quantidade de parcelas inválida: 0"},
                          {"1,5", "30", "Quantidade de parcelas inválida: 1,5"},
                          {"1", "abc", "Intervalo inválido: \"abc\" não é um número de dias!"},
                          {"2", "30", "Intervalo não confere com a quantidade de parcelas!"},
                          {"2", "30;60", ""}};
    int esperadas = 0;
    for (const auto& c : casos) {
        // One window serves every case, so the code is cleared to make each save an attempt at a
        // new term and not a replacement.
        w.txtcdfp->clear();
        w.txtqtp->setText(c.qtp);
        w.txtinter->setText(c.intervalo);
        if (*c.mensagem)
            dialogos.expectMsg(Q(c.mensagem));
        w.Command1_Click();
        // Verifying inside the loop ties a message that never came to the case that expected it.
        dialogos.verify();
        // The expected total rises only for an accepted case: seven refusals keep it at 0 and the
        // last case brings it to 1.
        esperadas += *c.mensagem ? 0 : 1;
        EXPECT_EQ(linhas(), esperadas) << c.qtp << " " << c.intervalo;
    }
    EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto").toString(), "30;60");
}

TEST_F(FpagtoTest, RegisteredCodeFillsBothBoxesAndSaveReplacesItsRow)
{
    inst.banco()->Execute("insert into fpagto (cdfp, qtp, intervalo) values (4, 2, '30;60'), (5, 1, '28')");
    frmcadfpagto w;
    w.Load();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->texto(0, "cdfp"), "5");  // count order
    // Row 1 holds code 4, because its two instalments sort after the single one of code 5.
    w.DBGrid1->setCurrentCell(1, 0);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtcdfp->text(), "4");
    EXPECT_EQ(w.txtqtp->text(), "2");
    EXPECT_EQ(w.txtinter->text(), "30;60");
    w.txtqtp->setText("3");
    w.txtinter->setText("30;60;90");
    w.Command1_Click();
    // The code 4 loaded by the double click is still in its box, so the save replaces that row and
    // the total stays 2.
    EXPECT_EQ(linhas(), 2);
    EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto where cdfp = 4").toString(), "30;60;90");

    w.txtcdfp->setText("77");  // no such term: a new row under a new code
    w.txtqtp->setText("1");
    w.txtinter->setText("15");
    w.Command1_Click();
    EXPECT_EQ(linhas(), 3);
    // The typed 77 is dropped: the highest code is 5, so the new row gets 6.
    EXPECT_EQ(inst.banco()->Scalar("select cdfp from fpagto where intervalo = '15'").toInt(), 6);
}

TEST_F(FpagtoTest, GridCellChangesAreWrittenWhenTheRowIsLeft)
{
    // Terms saved through the window's boxes, as a clerk keeps them.
    frmcadfpagto w;
    w.Load();
    for (const auto& [qtp, intervalo] : {std::pair{"1", "28"}, std::pair{"2", "30;60"}}) {
        // The code box is left empty, so each pass adds a row. The terms of one and two
        // instalments end up in grid rows 0 and 1.
        w.txtqtp->setText(qtp);
        w.txtinter->setText(intervalo);
        w.Command1_Click();
    }
    ASSERT_EQ(linhas(), 2);
    auto* g = w.DBGrid1;
    ASSERT_EQ(g->texto(0, "intervalo"), "28");
    EXPECT_FALSE(g->item(0, 0)->flags() & Qt::ItemIsEditable);  // the code is the table's counter
    EXPECT_TRUE(g->item(0, 1)->flags() & Qt::ItemIsEditable);
    g->setCurrentCell(0, 2);
    g->item(0, 2)->setText("10");
    EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto where qtp = 1").toString(), "28");  // not yet
    // Moving to another row is what triggers the write; the edit alone left the table at "28".
    g->setCurrentCell(1, 2);
    EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto where qtp = 1").toString(), "10");

    // What the boxes refuse the grid refuses, naming the column and the row; the row keeps what
    // it had and the clerk is taken back to the cell.
    struct Caso { int coluna; const char* digitado; const char* mensagem; };
    // "linha 2" is grid row 1 counted from one. "dois" fails as a number and gets a single line,
    // while "3" is a number but disagrees with the two parts of "30;60", so the reason follows on
    // a second line. The column named is the one that was edited, even when the fault lies between
    // two cells.
    const Caso casos[] = {
        {1, "dois", "Valor numérico inválido na coluna \"Qt.Parcela\", linha 2: dois"},
        {1, "3", "Valor inválido na coluna \"Qt.Parcela\", linha 2: 3\r\n"
                 "Intervalo não confere com a quantidade de parcelas!"},
        {2, "", "Valor inválido na coluna \"Intervalo(s)\", linha 2: \r\nInforme o(s) intervalo(s)!"},
        {2, "abc", "Valor inválido na coluna \"Intervalo(s)\", linha 2: abc\r\n"
                   "Intervalo inválido: \"abc\" não é um número de dias!"},
        {2, "30", "Valor inválido na coluna \"Intervalo(s)\", linha 2: 30\r\n"
                  "Intervalo não confere com a quantidade de parcelas!"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        g->setCurrentCell(1, c.coluna);
        g->item(1, c.coluna)->setText(c.digitado);
        dialogos.expectMsg(Q(c.mensagem));
        // The move asks for column 1 of row 0, but the refusal puts the cursor back. For the cases
        // in column 2 the currentColumn() check below therefore sees a real return.
        g->setCurrentCell(0, 1);
        dialogos.verify();
        EXPECT_EQ(g->texto(1, "qtp"), "2");
        EXPECT_EQ(g->texto(1, "intervalo"), "30;60");
        EXPECT_EQ(g->currentColumn(), c.coluna);
        EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto where qtp = 2").toString(), "30;60");
    }

    // A change still in the row when the window closes is written too, once count and interval agree.
    g->setCurrentCell(0, 1);
    // Count 4 and interval "10" disagree for a moment. That raises nothing, because the row is
    // judged as a whole when it is left or the window closes, and by then there are four parts.
    g->item(0, 1)->setText("4");
    g->item(0, 2)->setText("10;20;30;40");
    w.Unload();
    EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto where qtp = 4").toString(), "10;20;30;40");
}

}  // namespace
