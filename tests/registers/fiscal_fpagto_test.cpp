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

struct FpagtoTest : testing::Test {
    TempInstall inst;
    DialogScript dialogos;
    int linhas() { return inst.banco()->Scalar("select count(*) from fpagto").toInt(); }
};

TEST(IntervaloConfere, CountsTheParts)
{
    struct Caso { const char* qtp; const char* intervalo; bool confere; };
    const Caso casos[] = {{"3", "30;60;90", true}, {"3", "30;60", false}, {"2", "30;60;", false},
                          {"1", "28", true},       {"", "30", true},      {"A", "30", true}};
    for (const auto& c : casos)
        EXPECT_EQ(fiscal::IntervaloConfere(c.qtp, c.intervalo), c.confere) << c.qtp << " " << c.intervalo;
}

TEST_F(FpagtoTest, LeavingTheIntervalWarnsOnAMismatchButTheTermIsSaved)
{
    frmcadfpagto w;
    w.Load();
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtqtp->setText("3");
    w.txtinter->setFocus();
    w.txtinter->setText("30;60");
    dialogos.expectMsg(Q("Intervalo não confere com a quantidade de parcelas!"));
    qtenv::keyClick(w.txtinter, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.Command1);  // the focus moves on as asked
    w.Command1_Click();
    EXPECT_EQ(linhas(), 1);
    EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto").toString(), "30;60");

    // A matching interval raises nothing.
    w.txtqtp->setText("3");
    w.txtinter->setFocus();
    w.txtinter->setText("30;60;90");
    w.Command1->setFocus();
    w.Command1_Click();
    EXPECT_EQ(linhas(), 2);
    EXPECT_TRUE(w.txtinter->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), w.txtcdfp);
}

TEST_F(FpagtoTest, CompletenessRule)
{
    frmcadfpagto w;
    w.Load();
    struct Caso { const char* qtp; const char* intervalo; bool salva; };
    const Caso casos[] = {{"", "30", false}, {"A", "30", false}, {"2", "", false},
                          {"0", "0", true},  {"1,5", "30", true}};
    int esperadas = 0;
    for (const auto& c : casos) {
        w.txtcdfp->clear();
        w.txtqtp->setText(c.qtp);
        w.txtinter->setText(c.intervalo);
        if (!c.salva)
            dialogos.expectMsg("Dados incompletos!");
        w.Command1_Click();
        esperadas += c.salva ? 1 : 0;
        EXPECT_EQ(linhas(), esperadas) << c.qtp << " " << c.intervalo;
    }
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select max(qtp) from fpagto").toDouble(), 1.5);
}

TEST_F(FpagtoTest, RegisteredCodeFillsBothBoxesAndSaveReplacesItsRow)
{
    inst.banco()->Execute("insert into fpagto (cdfp, qtp, intervalo) values (4, 2, '30;60'), (5, 1, '28')");
    frmcadfpagto w;
    w.Load();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->texto(0, "cdfp"), "5");  // count order
    w.DBGrid1->setCurrentCell(1, 0);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtcdfp->text(), "4");
    EXPECT_EQ(w.txtqtp->text(), "2");
    EXPECT_EQ(w.txtinter->text(), "30;60");
    w.txtqtp->setText("3");
    w.txtinter->setText("30;60;90");
    w.Command1_Click();
    EXPECT_EQ(linhas(), 2);
    EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto where cdfp = 4").toString(), "30;60;90");

    w.txtcdfp->setText("77");  // no such term: a new row under a new code
    w.txtqtp->setText("1");
    w.txtinter->setText("15");
    w.Command1_Click();
    EXPECT_EQ(linhas(), 3);
    EXPECT_EQ(inst.banco()->Scalar("select cdfp from fpagto where intervalo = '15'").toInt(), 6);
}

TEST_F(FpagtoTest, GridCellChangesAreWrittenWhenTheRowIsLeft)
{
    inst.banco()->Execute("insert into fpagto (cdfp, qtp, intervalo) values (1, 1, '28'), (2, 2, '30;60')");
    frmcadfpagto w;
    w.Load();
    auto* g = w.DBGrid1;
    EXPECT_FALSE(g->item(0, 0)->flags() & Qt::ItemIsEditable);  // the code is the table's counter
    EXPECT_TRUE(g->item(0, 1)->flags() & Qt::ItemIsEditable);
    g->setCurrentCell(0, 1);
    g->item(0, 1)->setText("4");  // no check: the count and interval need not agree
    EXPECT_EQ(inst.banco()->Scalar("select qtp from fpagto where cdfp = 1").toInt(), 1);  // not yet
    g->setCurrentCell(1, 1);
    EXPECT_EQ(inst.banco()->Scalar("select qtp from fpagto where cdfp = 1").toInt(), 4);

    g->item(1, 1)->setText("dois");  // no number for a number column
    dialogos.expectMsg(Q("Valor numérico inválido na coluna \"Qt.Parcela\", linha 2: dois"));
    g->setCurrentCell(0, 1);
    EXPECT_EQ(g->texto(1, "qtp"), "2");
    EXPECT_EQ(inst.banco()->Scalar("select qtp from fpagto where cdfp = 2").toInt(), 2);

    // A change still in the row when the window closes is written too.
    g->item(0, 2)->setText("10;20;30;40");
    w.Unload();
    EXPECT_EQ(inst.banco()->Scalar("select intervalo from fpagto where cdfp = 1").toString(), "10;20;30;40");
}

}  // namespace
