/*
 * Checks the two windows that keep CFOP codes, one on the table cfops and the other on cfops2, and
 * the pattern criterion used for searches. Setting the code box drives a window: a stored code
 * loads its row into the boxes and lists, while an unknown one resets the lists. For that reason
 * the tests set the code before the other fields. Saving writes the row back, clears the window
 * and refills the grid, and a refused entry leaves the fields in place.
 */
#include "registers/fiscal_comum.h"
#include "registers/frmcadcfop.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Each test starts from its own temporary install. The helpers take the table name as an argument
// because cfops and cfops2 are handled alike.
struct CfopTest : testing::Test {
    TempInstall inst;
    DialogScript dialogos;

    // Inserts a row by position: the values go to the first columns of the table in their declared
    // order. A cfops row of 13 values ends at sn, so pdif, added after it, is left out and keeps
    // its default.
    void insere(const QString& tabela, const QStringList& valores)
    {
        QStringList marcas;
        for (int i = 0; i < valores.size(); ++i)
            marcas << "?";
        QVariantList params;
        for (const auto& v : valores)
            params << v;
        // The register's own columns in order, without the ones added to it later.
        const QStringList colunas = inst.banco()
                                        ->Scalar("select group_concat(name, ',') from pragma_table_info(?)", {tabela})
                                        .toString()
                                        .split(',')
                                        .mid(0, valores.size());
        // Table and column names are pasted into the text because names cannot be bound; the
        // values are bound, so accents and quotes need no escaping.
        inst.banco()->Execute(
            QString("insert into %1 (%2) values (%3)").arg(tabela, colunas.join(','), marcas.join(',')), params);
    }
    // Returns "" both for an empty column and for a code with no row, so tests that depend on the
    // row also count the rows.
    QString campo(const QString& tabela, const QString& cfop, const QString& col)
    {
        return inst.banco()->Scalar(QString("select %1 from %2 where cfop = ?").arg(col, tabela), {cfop}).toString();
    }
    int linhas(const QString& tabela)
    {
        return inst.banco()->Scalar(QString("select count(*) from %1").arg(tabela)).toInt();
    }
};

// Puts every list of the window at the same index. txtsn is null in the incoming window and is
// skipped there.
void escolhe(JanelaCfop& w, int indice)
{
    for (QComboBox* c : {w.txtipo, w.txtmovimenta, w.txtST, w.txtestado, w.txtvenda, w.txtipi, w.txtiss,
                         w.txticms, w.txtretrem, w.txtrement})
        c->setCurrentIndex(indice);
    if (w.txtsn)
        w.txtsn->setCurrentIndex(indice);
}

TEST_F(CfopTest, NewCodeIsAddedWithOptionTextsAndTheWindowClears)
{
    frmcadcfop w;
    w.Load();
    EXPECT_EQ(w.txtipo->currentIndex(), -1);  // no choice until the window sets one
    w.txtcfop->setText("5102");
    EXPECT_EQ(w.txtipo->currentText(), Q("0 - Saída"));  // an unknown code resets the lists
    EXPECT_EQ(w.txtsn->currentText(), Q("0 - Não"));
    w.txtNatOp->setText("VENDA MERC");
    // Comes after the code is set, since an unknown code resets the lists and would undo these
    // choices.
    escolhe(w, 1);
    w.Command1_Click();

    EXPECT_EQ(linhas("cfops"), 1);
    EXPECT_EQ(campo("cfops", "5102", "natop"), "VENDA MERC");
    // Ten characters of the list's "1 - Entrada" are kept. Reloading therefore cannot compare
    // whole texts, and the check further down shows the shortened value still finding its option.
    EXPECT_EQ(campo("cfops", "5102", "tipo"), "1 - Entrad");
    EXPECT_EQ(campo("cfops", "5102", "Icms"), "1 - Siim");
    EXPECT_EQ(campo("cfops", "5102", "sn"), "1 - Sim");
    EXPECT_EQ(campo("cfops", "5102", "rement"), "1 - Sim");
    EXPECT_TRUE(w.txtcfop->text().isEmpty());
    EXPECT_TRUE(w.txtNatOp->text().isEmpty());
    EXPECT_EQ(w.txtipi->currentText(), Q("0 - Não"));
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->texto(0, "tipo"), "1 - Entrad");
    EXPECT_EQ(w.DBGrid1->columnCount(), 14);
    EXPECT_EQ(w.DBGrid1->horizontalHeaderItem(11)->text(), "Reduz BC Icm ST?");

    // Loaded again, the stored "1 - Entrad" selects "1 - Entrada".
    w.txtcfop->setText("5102");
    EXPECT_EQ(w.txtipo->currentText(), "1 - Entrada");
    EXPECT_EQ(w.txtNatOp->text(), "VENDA MERC");
}

TEST_F(CfopTest, SavingAnExistingCodeReplacesItsRowAndKeepsOne)
{
    // The values follow the column order, so the seventh, "1 - Sim", is venda, the list this test
    // switches to 0.
    insere("cfops", {"5102", "VENDA", "0 - Saída", "1 - Sim", "0 - Não", "0 - Não", "1 - Sim", "0 - Não",
                     "0 - Não", "1 - Siim", "0 - Não", "0 - Não", "0 - Não"});
    frmcadcfop w;
    w.Load();
    w.txtcfop->setText("5102");
    EXPECT_EQ(w.txtNatOp->text(), "VENDA");
    EXPECT_EQ(w.txtvenda->currentIndex(), 1);
    EXPECT_EQ(w.txticms->currentText(), "1 - Siim");
    w.txtNatOp->setText("VENDA DE PRODUCAO");
    w.txtvenda->setCurrentIndex(0);
    w.Command1_Click();
    // One row for the code after the save: the old one was replaced, not joined by a second.
    EXPECT_EQ(linhas("cfops"), 1);
    EXPECT_EQ(campo("cfops", "5102", "natop"), "VENDA DE PRODUCAO");
    EXPECT_EQ(campo("cfops", "5102", "venda"), Q("0 - Não"));
    EXPECT_EQ(campo("cfops", "5102", "cfop"), "5102");
}

TEST_F(CfopTest, IncompleteEntriesAreRefused)
{
    frmcadcfop w;
    w.Load();
    dialogos.expectMsg("Dados incompletos!");  // right after opening
    w.Command1_Click();
    EXPECT_EQ(dialogos.messages().back().title, Q("ATENÇÃO"));
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbExclamation);

    w.txtcfop->setText("5102");
    w.txtNatOp->setText("VENDA");
    // Cleared after the code is typed, because the reset for an unknown code would give the list a
    // choice again.
    w.txtiss->setCurrentIndex(-1);  // one of the seven checked lists without a choice
    dialogos.expectMsg("Dados incompletos!");
    w.Command1_Click();
    EXPECT_EQ(w.txtcfop->text(), "5102");  // fields stay for correction

    w.txtiss->setCurrentIndex(0);
    w.txtST->setCurrentIndex(-1);  // not part of the check: stored as shown (empty)
    // No message is scripted for this click, as the save is expected to go through with the ST
    // list empty.
    w.Command1_Click();
    EXPECT_EQ(linhas("cfops"), 1);
    EXPECT_EQ(campo("cfops", "5102", "st"), "");
}

TEST_F(CfopTest, ASwitchThatIsEmptyOrNotADigitLeavesItsListAsItWas)
{
    // The fifth and sixth values, st and estado, hold an empty text and an "X", neither of which
    // starts with an option digit. The last value is sn.
    insere("cfops", {"5405", "VENDA ST", "0 - Saída", "1 - Sim", "", "X", "1 - Sim", "0 - Não", "0 - Não",
                     "0 - Não", "0 - Não", "0 - Não", "1 - Sim"});
    frmcadcfop w;
    w.Load();
    // Both lists are moved to 1 before the code is loaded. Had loading set them to the first
    // option, they would read 0 and the difference would show.
    w.txtST->setCurrentIndex(1);
    w.txtestado->setCurrentIndex(1);
    w.txtcfop->setText("5405");
    EXPECT_EQ(w.txtST->currentIndex(), 1);
    EXPECT_EQ(w.txtestado->currentIndex(), 1);
    EXPECT_EQ(w.txtsn->currentIndex(), 1);
    EXPECT_EQ(w.txtmovimenta->currentIndex(), 1);
}

TEST_F(CfopTest, CodesWithApostrophesAndWildcardsAreTakenLiterally)
{
    insere("cfops", {"5102", "VENDA", "0 - Saída", "0 - Não", "0 - Não", "0 - Não", "0 - Não", "0 - Não",
                     "0 - Não", "0 - Não", "0 - Não", "0 - Não", "0 - Não"});
    frmcadcfop w;
    w.Load();
    // 5102 is on file, so a "*", "51*" or "%" taken as a pattern would match it and load "VENDA".
    // The description staying empty shows a literal comparison, and "5'1" shows that the quote
    // does not break the query.
    for (const char* codigo : {"*", "51*", "5'1", "%"}) {
        w.txtcfop->setText(codigo);
        EXPECT_TRUE(w.txtNatOp->text().isEmpty()) << codigo;
    }
    w.txtcfop->setText("5'1");
    w.txtNatOp->setText("ESTRANHO");
    escolhe(w, 0);
    w.Command1_Click();
    EXPECT_EQ(linhas("cfops"), 2);
    EXPECT_EQ(campo("cfops", "5'1", "natop"), "ESTRANHO");
}

TEST_F(CfopTest, IncomingWindowKeepsCfops2WithoutSimplesNacional)
{
    frmcadcfop2 w;
    w.Load();
    EXPECT_EQ(w.windowTitle(), Q("CFOP - Para lançamento de nota fiscal de entrada"));
    // The list does not exist in this window, so code shared by the two windows has to test the
    // pointer before using it.
    EXPECT_EQ(w.txtsn, nullptr);
    EXPECT_EQ(w.DBGrid1->columnCount(), 12);
    EXPECT_EQ(w.DBGrid1->horizontalHeaderItem(11)->text(), "Rem.Entrega?");
    w.txtcfop->setText("1102");
    w.txtNatOp->setText("COMPRA");
    escolhe(w, 0);
    w.Command1_Click();
    EXPECT_EQ(linhas("cfops2"), 1);
    // The two windows must not write to each other's table.
    EXPECT_EQ(linhas("cfops"), 0);
    EXPECT_EQ(campo("cfops2", "1102", "tipo"), Q("0 - Saída"));  // kept, though not offered on purchases
}

TEST_F(CfopTest, TypedTextIsCappedAndUpperCasedAndEnterFollowsTheFocusOrder)
{
    frmcadcfop w;
    w.Load();
    // Focus can be asked about only while the window is active, so the test stops here if it
    // cannot be activated.
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtcfop->setFocus();
    // Six characters are typed and five kept, with the x turned to upper case: "5102X".
    qtenv::keyClicks(w.txtcfop, "5102x9");
    EXPECT_EQ(w.txtcfop->text(), "5102X");
    qtenv::keyClick(w.txtcfop, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.txtNatOp);
    // Ten characters plus thirty make forty, cut to thirty. The accented letters must be raised to
    // upper case as well.
    qtenv::keyClicks(w.txtNatOp, Q("devolução ") + QString(30, 'a'));
    EXPECT_EQ(w.txtNatOp->text().size(), 30);
    EXPECT_TRUE(w.txtNatOp->text().startsWith(Q("DEVOLUÇÃO ")));
    // After the second row of lists: Salvar, Novo Cadastro, the grid, and last Simples Nacional.
    w.txtrement->setFocus();
    qtenv::keyClick(w.txtrement, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.Command1);
    w.Command2->setFocus();
    qtenv::keyClick(w.Command2, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.DBGrid1);
    qtenv::keyClick(w.DBGrid1, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.txtsn);

    // Escape closes without saving.
    qtenv::keyClick(w.txtsn, Qt::Key_Escape);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(linhas("cfops"), 0);
}

TEST_F(CfopTest, DoubleClickOnAGridRowLoadsItsCode)
{
    // Inserted with the higher code first, so that finding 5102 in row 0 proves the grid sorts by
    // code and does not follow insertion order.
    insere("cfops", {"6102", "VENDA FORA", "0 - Saída", "1 - Sim", "0 - Não", "1 - Sim", "1 - Sim",
                     "0 - Não", "0 - Não", "1 - Siim", "0 - Não", "0 - Não", "0 - Não"});
    insere("cfops", {"5102", "VENDA", "0 - Saída", "1 - Sim", "0 - Não", "0 - Não", "1 - Sim", "0 - Não",
                     "0 - Não", "1 - Siim", "0 - Não", "0 - Não", "0 - Não"});
    frmcadcfop w;
    w.Load();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->texto(0, "cfop"), "5102");  // code order
    // The handler takes the code from the grid's current row, so that row is selected before the
    // direct call.
    w.DBGrid1->setCurrentCell(1, 1);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtcfop->text(), "6102");
    EXPECT_EQ(w.txtNatOp->text(), "VENDA FORA");
    EXPECT_EQ(w.txtestado->currentIndex(), 1);
}

// The share of the ICMS an operation defers (CST 51): typed as a percentage, kept with the CFOP
// and shown again; a text that is no percentage from 0 to 100 stops the save, naming the box.
TEST_F(CfopTest, DiferimentoDoIcmsGuardadoComOCfop)
{
    frmcadcfop w;
    w.Load();
    EXPECT_EQ(w.DBGrid1->horizontalHeaderItem(13)->text(), "% Diferimento");
    // Fills in everything again on each call, because a successful save clears the window. The
    // code goes first, so that loading its row does not overwrite the values that follow.
    auto salva = [&](const char* pdif) {
        w.txtcfop->setText("5101");
        w.txtNatOp->setText("VENDA DIFERIDA");
        escolhe(w, 1);
        w.txtpdif->setText(pdif);
        w.Command1_Click();
    };
    salva("33,3333");
    EXPECT_EQ(linhas("cfops"), 1);
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select pdif from cfops where cfop = '5101'").toDouble(), 33.3333);
    EXPECT_TRUE(w.txtpdif->text().isEmpty());
    w.txtcfop->setText("5101");
    EXPECT_EQ(w.txtpdif->text(), "33,3333");

    // One text that is no number and one value just outside each end of the range. The row saved
    // before must keep its 33.3333 after each refusal.
    for (const char* errado : {"abc", "100,01", "-1"}) {
        SCOPED_TRACE(errado);
        dialogos.expectMsg(Q("% Diferimento"));
        salva(errado);
        dialogos.verify();
        EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select pdif from cfops where cfop = '5101'").toDouble(), 33.3333);
    }
    // The upper limit itself is accepted.
    salva("100");
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select pdif from cfops where cfop = '5101'").toDouble(), 100);
    salva("");  // empty: no deferral
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select pdif from cfops where cfop = '5101'").toDouble(), 0);
    w.txtcfop->setText("5101");
    // A stored zero is shown as an empty box, not as "0", matching how an empty box is saved.
    EXPECT_TRUE(w.txtpdif->text().isEmpty());
}

TEST(CriterioLike, MatchesAsTheOldEngineDid)
{
    TempInstall inst;
    auto d = inst.banco();
    // Three codes chosen to overlap: 12 is a prefix of 120, and 10 differs from 12 only in its
    // last digit.
    for (const char* t : {"10", "12", "120"})
        d->Execute("insert into msgnf (cdmsg, msg) values (?, ?)", {QString(t).toInt(), QString("M") + t});
    struct Caso { const char* padrao; const char* primeiro; };
    // Each pattern names the first row it should find in code order. "12*" matches 12 and 120 and
    // stops at 12; "1?0" needs exactly one character in the middle, so it passes over 10 and finds
    // 120. The code is compared as text, so "012" finds nothing although it equals 12 as a number.
    // An empty pattern matches no row.
    const Caso casos[] = {{"12", "M12"}, {"*", "M10"}, {"12*", "M12"}, {"1?0", "M120"},
                          {"012", ""},   {"", ""},      {"x' or '1'='1", ""}};
    for (const auto& c : casos) {
        const auto crit = fiscal::CriterioLike("cdmsg", c.padrao);
        auto rs = d->OpenRecordset("select * from msgnf order by cdmsg");
        rs.FindFirst(crit.sql, crit.params);
        // NoMatch is looked at before msg is read, since after a failed search there is no found
        // row to read from.
        EXPECT_EQ(rs.NoMatch() ? QString() : rs["msg"].toString(), QString(c.primeiro)) << c.padrao;
    }
}

}  // namespace
