// The product satellite windows driven as a clerk would: the picker, the activation grid,
// selling units, units of measure, N/G prices, the sale-price grid, kits and the quotation push.
#include "registers/frmCadProdutoKit.h"
#include "registers/frmCadProdutoSinc.h"
#include "registers/frmCadTabPre.h"
#include "registers/frmTabelaPrecoNG.h"
#include "registers/frmbuscaproduto.h"
#include "registers/frmcadproduto.h"
#include "registers/frmcadunidades.h"
#include "registers/frmcadunidmedida.h"
#include "registers/frmntbuscaprod.h"

#include "platform/clock.h"
#include "platform/text.h"
#include "produtos_fixture.h"
#include "shell/janelas.h"
#include "support/outra_estacao.h"
#include "support/dialog_script.h"
#include "support/local_http_server.h"
#include "support/qt_env.h"
#include "testpaths.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh installation with its own database and files, and a script that answers
// the dialogs. Var, the program's global state, lives outside the fixture, so a test sets the
// fields it depends on.
class Produtos2 : public ::testing::Test {
protected:
    ProdutosInstall inst;
    DialogScript s;

    QString celula(const QTableWidget* g, int r, int c) const
    {
        // A table cell may have no item at all, and calling text() on it would crash the test
        // instead of failing it.
        return g->item(r, c) ? g->item(r, c)->text() : QString("<nada>");
    }
    // Reads the database directly, so that a check does not rely on the window under test.
    QVariant escalar(const QString& sql) const { return inst.banco()->Scalar(sql); }
};

// --- picker -----------------------------------------------------------------------------------

TEST_F(Produtos2, BuscaListaAtivosPosicionaEDevolveOCodigo)
{
    inst.produto({{"cdbarra", "P2"}, {"dspro", "PREGO"}, {"venda", 1.5}});
    inst.produto({{"cdbarra", "P1"}, {"dspro", "PARAFUSO"}, {"venda", 2.0}});
    inst.produto({{"cdbarra", "X1"}, {"dspro", "INATIVO"}, {"cf", "1"}});
    // A null flag hides the product just as "1" does, until the activation window has turned it
    // into "0".
    inst.produto({{"cdbarra", "X2"}, {"dspro", "SEM FLAG"}, {"cf", QVariant()}});

    frmbuscaproduto w;
    ASSERT_TRUE(w.Load());
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(celula(w.DBGrid1, 0, 0), "PARAFUSO");
    EXPECT_EQ(celula(w.DBGrid1, 1, 2), "R$ 1,50");

    // The search goes to the first description at or after the text, ignoring case. PB matches
    // nothing but sorts between PARAFUSO and PREGO, so it lands on row 1.
    struct { const char* texto; int linha; } buscas[] = {{"PAR", 0}, {"PB", 1}, {"pr", 1}};
    for (const auto& b : buscas) {
        // Back to the first row, so that reaching row 1 has to be the work of the search.
        w.DBGrid1->setCurrentCell(0, 0);
        s.queueInput(b.texto);
        w.Command1_Click();
        EXPECT_EQ(w.DBGrid1->currentRow(), b.linha) << b.texto;
    }
    s.queueInput("ZZZ");  // nothing at or after: stays
    w.Command1_Click();
    EXPECT_EQ(w.DBGrid1->currentRow(), 1);
    s.queueInputCancel();  // cancelled: first row
    w.Command1_Click();
    EXPECT_EQ(w.DBGrid1->currentRow(), 0);

    // Emptied first, so the code found afterwards can only come from the double-click.
    Var.RetornoBusca = QString();
    w.DBGrid1->setCurrentCell(1, 0);
    w.DBGrid1_DblClick();
    EXPECT_EQ(Var.RetornoBusca.toString(), "P2");
    EXPECT_TRUE(w.isUnloaded());
}

TEST_F(Produtos2, BuscaEscFechaSemEscolhaEF3ListaONovo)
{
    inst.produto({{"cdbarra", "A1"}, {"dspro", "ARROZ"}});
    Var.RetornoBusca = QString();
    // The outer script runs while the picker is open. F3 then opens the product window, whose own
    // script adds BATATA and closes it, and the picker has to reload to show two rows.
    s.onModal<frmbuscaproduto>([&](frmbuscaproduto& w) {
        s.onModal<frmcadproduto>([&](frmcadproduto&) {
            inst.produto({{"cdbarra", "B1"}, {"dspro", "BATATA"}});
            return 0;
        });
        qtenv::keyClick(w.DBGrid1, Qt::Key_F3);
        EXPECT_EQ(w.DBGrid1->rowCount(), 2);
        qtenv::keyClick(w.DBGrid1, Qt::Key_Escape);
        return 0;
    });
    // Opened by name as a modal window, which is what sets the scripts above going. It returns
    // once Esc has closed the picker.
    janelas::Abre("frmbuscaproduto");
    EXPECT_EQ(Var.RetornoBusca.toString(), "");
}

TEST_F(Produtos2, BuscaBaseExterna)
{
    const QString ext = inst.root() + "ext.mdb";
    // The external base has its own layout: the description is in produto, the code in ref and the
    // price in vvv. The picker therefore has to return R-77, the ref.
    db::Database::CreateFromSchema(ext, "CREATE TABLE produtos (produto TEXT, ref TEXT, un TEXT, vvv REAL,"
                                        " qtfm REAL, icms REAL, csosn TEXT, cst TEXT, iva REAL, ipi REAL);"
                                        "INSERT INTO produtos (produto, ref, vvv) VALUES ('MILHO', 'R-77', 4);");
    // These settings send the picker to the external base and choose its column layout, so they
    // must be in place before Load.
    Var.UsaBaseExterna = "S";
    Var.CaminhoBaseExterna = ext;
    Var.TipoIntegracao = "00";
    {
        // The program that keeps the base runs on it: read all the same, its WAL mode left.
        ProgramaIrmao irmao(ext);
        frmbuscaproduto w;
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(irmao.modoDiario(), "wal");
        EXPECT_TRUE(w.Command2->isVisibleTo(&w));
        ASSERT_EQ(w.DBGrid1->rowCount(), 1);
        EXPECT_EQ(celula(w.DBGrid1, 0, 0), "MILHO");
        w.DBGrid1->setCurrentCell(0, 0);
        w.DBGrid1_DblClick();
        EXPECT_EQ(Var.RetornoBusca.toString(), "R-77");
    }
    // a database without the layout's columns is reported and the picker does not open
    Var.TipoIntegracao = "01";
    frmbuscaproduto w;
    s.expectMsg("base externa");
    // A layout that does not match makes Load fail after its message, so the caller gets no
    // half-filled picker, and the button seen with the external base stays hidden.
    EXPECT_FALSE(w.Load());
    EXPECT_FALSE(w.Command2->isVisibleTo(&w));
}

// --- activation -------------------------------------------------------------------------------

TEST_F(Produtos2, AtivacaoNormalizaFlags)
{
    const QVariant flags[] = {QVariant(), "", " ", "2", "A", "0", "1", " 1 "};
    // Products are inserted in the order of the flags, so sorting by cdpro below gives the results
    // in that same order.
    for (const auto& f : flags)
        inst.produto({{"cdbarra", "C"}, {"dspro", "D"}, {"cf", f}});
    frmntbuscaprod w;
    ASSERT_TRUE(w.Load());
    s.expectMsg("Concluído!");
    w.Command1_Click();
    // quote() makes blanks visible and would show a null as NULL. Everything but a 1 becomes 0,
    // and " 1 " counts as a 1 while keeping its blanks.
    EXPECT_EQ(escalar("select group_concat(quote(cf), ',') from (select cf from produtos order by cdpro)").toString(),
              "'0','0','0','0','0','0','1',' 1 '");
    EXPECT_EQ(celula(w.DBGrid1, 1, 2), "0");  // " 1 " sorts first

    // afterwards every product but those flagged "1" is offered by the picker
    frmbuscaproduto b;
    b.Load();
    // Eight products less the two flagged "1" and " 1 ".
    EXPECT_EQ(b.DBGrid1->rowCount(), 6);

    // With no products left the run must still end with its normal message.
    inst.banco()->Execute("delete from produtos");
    s.expectMsg("Concluído!");
    w.Command1_Click();
}

// --- selling units ----------------------------------------------------------------------------

TEST_F(Produtos2, UnidadesDeVenda)
{
    inst.produto({{"cdbarra", "789"}, {"dspro", "CERVEJA"}, {"un", "UN"}, {"venda", 4.5}});
    frmcadunidades w;
    ASSERT_TRUE(w.Load());
    qtenv::showActive(&w);

    w.DBGrid1_DblClick();  // empty grid: nothing asked
    // The product is looked up at each change of the text, and only a whole code matches: 78 finds
    // nothing although 789 exists.
    w.txtcdbarra->setText("78");
    EXPECT_EQ(w.txtDsPro->text(), "");
    w.txtcdbarra->setText("789");
    EXPECT_EQ(w.txtDsPro->text(), "CERVEJA");
    EXPECT_EQ(w.txtVR->text(), "R$ 4,50");

    w.txtunf->setText("CXAB");
    EXPECT_EQ(w.txtunf->text(), "CXA");  // three characters at most
    // A unit made of blanks counts as missing, even with the other fields filled in.
    w.txtunf->setText("   ");
    w.txtqtuf->setText("1");
    w.txtqtum->setText("12");
    w.txtvrun->setText("50");
    s.expectMsg("Erro! Dados incompletos!");
    w.Command3_Click();

    w.txtunf->setText("cx");
    // One quantity is wrong in each pass and the other valid, so both have to be checked, against
    // zero as well as negative values.
    for (auto [qtuf, qtum] : {std::pair{"0", "12"}, std::pair{"1", "-12"}}) {
        w.txtqtuf->setText(qtuf);
        w.txtqtum->setText(qtum);
        s.expectMsg("Erro! As quantidades de \"Qtde Un X Un Mãe\" devem ser maiores que zero!");
        w.Command3_Click();
    }
    EXPECT_EQ(escalar("select count(*) from unidades").toInt(), 0);
    w.txtqtuf->setText("1");
    w.txtqtum->setText("12");
    w.txtvrun->setText("2,5");
    // Called by hand, since setText does not move the focus. It rewrites 2,5 as R$ 2,50, and
    // saving must then read the number back out of the formatted text.
    w.txtvrun_LostFocus();
    EXPECT_EQ(w.txtvrun->text(), "R$ 2,50");
    w.Command3_Click();
    EXPECT_EQ(w.txtunf->text(), "");
    EXPECT_EQ(escalar("select vr from unidades").toDouble(), 2.5);
    // The unit is stored as typed, in lowercase, and the mother unit UN comes from the product
    // rather than from a field.
    EXPECT_EQ(escalar("select nmun || '|' || unmae || '|' || qtum from unidades").toString(), "cx|UN|12.0");

    // The second cx is accepted beside the first, since the unit's name need not be unique within
    // a product.
    for (const char* u : {"PK", "cx"}) {
        w.txtunf->setText(u);
        w.txtqtuf->setText("1");
        w.txtqtum->setText("6");
        w.txtvrun->setText("1");
        w.Command3_Click();
    }
    ASSERT_EQ(w.DBGrid1->rowCount(), 3);
    // The order ignores case; by character code PK would come before cx.
    EXPECT_EQ(celula(w.DBGrid1, 0, 0), "cx");
    EXPECT_EQ(celula(w.DBGrid1, 2, 0), "PK");

    w.DBGrid1->setCurrentCell(2, 0);
    s.expectMsg("Confirma a exclusão o item selecionado?", dlg::vbNo);
    w.DBGrid1_DblClick();
    // The second button, No, is the default, so a stray Enter does not delete.
    EXPECT_EQ(s.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    s.expectMsg("Confirma a exclusão o item selecionado?", dlg::vbYes);
    w.DBGrid1_DblClick();
    // Two of three rows are left: the first answer, No, deleted nothing.
    EXPECT_EQ(escalar("select count(*) from unidades").toInt(), 2);

    // the picker closed without a choice empties the product and the grid
    s.onModal<frmbuscaproduto>([](frmbuscaproduto&) { return 0; });
    w.Command1_Click();
    EXPECT_EQ(w.txtDsPro->text(), "");
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
}

// --- units of measure -------------------------------------------------------------------------

TEST_F(Produtos2, UnidadesDeMedidaCriaTabelaEMantem)
{
    // The first window has to create the missing table, and the second has to open with the table
    // already there.
    inst.banco()->Execute("drop table CadUnidade");
    {
        frmcadunidmedida w;
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(escalar("select count(*) from cadunidade").toInt(), 0);
    }
    frmcadunidmedida w;
    ASSERT_TRUE(w.Load());
    qtenv::showActive(&w);
    w.txtUn->setFocus();
    // Sent as key presses, so the lowercase letters must become capitals on their way into the
    // field.
    qtenv::keyClicks(w.txtUn, "kg");
    EXPECT_EQ(w.txtUn->text(), "KG");
    w.txtDSUn->setText("QUILOGRAMA");
    w.Command1_Click();
    EXPECT_EQ(w.txtUn->text(), "");
    for (auto [un, ds] : {std::pair{"UN", "UNIDADE"}, std::pair{"CX", "CAIXA"}}) {
        w.txtUn->setText(un);
        w.txtDSUn->setText(ds);
        w.Command1_Click();
    }
    ASSERT_EQ(w.DBGrid1->rowCount(), 3);
    EXPECT_EQ(celula(w.DBGrid1, 0, 0), "CX");

    // The unit is looked up as the text changes. A known one fills in its description and enables
    // deleting; one letter more and both are undone, so a unit that is not stored cannot be
    // deleted.
    w.txtUn->setText("KG");
    EXPECT_EQ(w.txtDSUn->text(), "QUILOGRAMA");
    EXPECT_TRUE(w.Command2->isEnabled());
    w.txtUn->setText("KGX");
    EXPECT_EQ(w.txtDSUn->text(), "");
    EXPECT_FALSE(w.Command2->isEnabled());

    // Saving a unit that exists updates its row: the count stays at three and only the description
    // changes.
    w.txtUn->setText("KG");
    w.txtDSUn->setText("QUILO");
    w.Command1_Click();
    EXPECT_EQ(escalar("select count(*) from cadunidade").toInt(), 3);
    EXPECT_EQ(escalar("select dsun from cadunidade where un = 'KG'").toString(), "QUILO");

    w.DBGrid1->setCurrentCell(2, 0);
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtUn->text(), "UN");
    EXPECT_EQ(w.txtDSUn->text(), "UNIDADE");
    s.expectMsg("Confirma a exclusão?", dlg::vbNo);
    w.Command2_Click();
    // Answering No clears the fields as well, which is why UN is entered again before the second
    // attempt.
    EXPECT_EQ(w.txtUn->text(), "");
    w.txtUn->setText("UN");
    s.expectMsg("Confirma a exclusão?", dlg::vbYes);
    w.Command2_Click();
    EXPECT_EQ(escalar("select count(*) from cadunidade").toInt(), 2);

    // The deletion left the fields empty, so saving now has no unit to work with.
    s.expectMsg("Erro! Informe a unidade!");
    w.Command1_Click();
    EXPECT_EQ(escalar("select count(*) from cadunidade").toInt(), 2);
}

// --- natural and chilled prices ---------------------------------------------------------------

TEST_F(Produtos2, PrecoNaturalEGelado)
{
    inst.produto({{"cdbarra", "REF1"}, {"dspro", "REFRIGERANTE"}, {"un", "LT"}, {"venda", 6.0}, {"custo", 3.0}});
    inst.produto({{"cdbarra", "AG1"}, {"dspro", "AGUA"}, {"un", "UN"}, {"venda", 2.0}});
    Var.TerminalConsultaPreco = "1";  // the price-check terminal shows what the invoice charges
    frmTabelaPrecoNG w;
    ASSERT_TRUE(w.Load());

    // An unknown code brings up no product, so the save is refused as incomplete.
    w.txtCdPro->setText("NADA");
    w.txtCdPro_LostFocus();
    s.expectMsg("Erro! Dados incompletos!");
    w.Command1_Click();

    // The same product is saved twice. The first pass starts from 6,0000 and stores 5,5 as the
    // sale price, so the second finds 5,5000. The chilled price starts empty both times, although
    // 7 was stored by then.
    for (auto [gelado, venda] : {std::pair{"7", "6,0000"}, std::pair{"7,25", "5,5000"}}) {
        w.txtCdPro->setText("REF1");
        w.txtCdPro_LostFocus();
        EXPECT_EQ(w.txtVN->text(), venda);  // always the sale price, never the stored one
        EXPECT_EQ(w.txtVG->text(), "");
        w.txtVN->setText("5,5");
        w.txtVG->setText(gelado);
        w.Command1_Click();
        EXPECT_EQ(w.txtCdPro->text(), "");
    }
    // The second save replaced the first row instead of adding one.
    EXPECT_EQ(escalar("select count(*) from tabprecong").toInt(), 1);
    EXPECT_EQ(escalar("select vrg from tabprecong").toDouble(), 7.25);
    EXPECT_EQ(escalar("select venda from produtos where cdbarra = 'REF1'").toDouble(), 5.5);
    // Changing the sale price must leave the cost alone.
    EXPECT_EQ(escalar("select custo from produtos where cdbarra = 'REF1'").toDouble(), 3.0);
    const auto terminal = text::ReadAllLines(inst.dados() + "PriceTab.txt");
    ASSERT_TRUE(terminal.has_value());
    // AG1 is listed though its price was not touched, so the save writes out the whole product
    // list and not just the changed line.
    EXPECT_EQ(*terminal, (QStringList{"AG1|AGUA|R$ 2,00|", "REF1|REFRIGERANTE|R$ 5,50|"}));

    // The natural price is left as the lookup filled it in, so the sale price stays at 2.
    w.txtCdPro->setText("AG1");
    w.txtCdPro_LostFocus();
    w.txtVG->setText("2,5");
    w.Command1_Click();
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(celula(w.DBGrid1, 0, 1), "AGUA");
    EXPECT_EQ(celula(w.DBGrid1, 1, 3), "5,5000");
    EXPECT_EQ(celula(w.DBGrid1, 1, 4), "7,2500");

    w.DBGrid1->setCurrentCell(0, 0);
    s.expectMsg("Confirma o cancelamento do item selecionado?", dlg::vbYes);
    w.DBGrid1_DblClick();
    EXPECT_EQ(escalar("select count(*) from tabprecong").toInt(), 1);
    // Cancelling removes the pair of prices but not the product or its sale price.
    EXPECT_EQ(escalar("select venda from produtos where cdbarra = 'AG1'").toDouble(), 2.0);
}

// --- sale-price grid --------------------------------------------------------------------------

TEST_F(Produtos2, GradeDePrecosFiltraGravaEAtualizaTerminal)
{
    inst.produto({{"cdbarra", "12"}, {"dspro", "ARROZ TIPO 1"}, {"venda", 10.0}, {"custo", 5.0}, {"margem", 100}});
    inst.produto({{"cdbarra", "312"}, {"dspro", "FEIJAO"}, {"cdgtin", "7891"}, {"venda", 8.0}});
    inst.produto({{"cdbarra", "1200"}, {"dspro", "ARROZ INTEGRAL"}, {"venda", 12.0}});
    inst.produto({{"cdbarra", "99"}, {"dspro", "SAL"}, {"venda", 2.0}});
    Var.TerminalConsultaPreco = "1";

    frmCadTabPre w;
    ASSERT_TRUE(w.Load());
    EXPECT_EQ(w.DBGrid1->rowCount(), 4);
    // Rows are ordered by description, so ARROZ INTEGRAL at 12.00 comes first, with the sale price
    // in column 0.
    EXPECT_EQ(celula(w.DBGrid1, 0, 0), "12,0000");

    // Each entry is a button's handler, the answer typed and the rows left. The code filter
    // matches anywhere in the code, so 12 finds 12, 312 and 1200. An empty answer brings all four
    // rows back, which also shows that a filter does not build on the one before.
    struct { void (frmCadTabPre::*filtro)(); const char* resposta; int linhas; } filtros[] = {
        {&frmCadTabPre::Command1_Click, "ARROZ", 2},
        {&frmCadTabPre::Command2_Click, "12", 3},
        {&frmCadTabPre::Command3_Click, "789", 1},
        {&frmCadTabPre::Command1_Click, "", 4},
    };
    for (const auto& f : filtros) {
        s.queueInput(f.resposta);
        (w.*f.filtro)();
        EXPECT_EQ(w.DBGrid1->rowCount(), f.linhas) << f.resposta;
    }

    // ARROZ TIPO 1 is row 1 (description order); only price and cost are editable
    EXPECT_FALSE(w.DBGrid1->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(w.DBGrid1->item(1, 0)->flags() & Qt::ItemIsEditable);
    w.DBGrid1->setCurrentCell(1, 0);
    // Setting the text only marks the row as changed; nothing is stored until the current cell
    // moves to another row.
    w.DBGrid1->item(1, 0)->setText("11,5");
    w.DBGrid1->setCurrentCell(2, 0);  // leaving the row stores it
    EXPECT_EQ(escalar("select venda from produtos where cdbarra = '12'").toDouble(), 11.5);
    // The margin is not recalculated: 11.50 on a cost of 5.00 would be 130 percent, yet the stored
    // 100 stays.
    EXPECT_EQ(escalar("select margem from produtos where cdbarra = '12'").toDouble(), 100);

    w.DBGrid1->item(2, 6)->setText("abc");
    s.expectMsg("Valor numérico inválido na coluna \"Custo\", linha 3: abc");
    w.DBGrid1->setCurrentCell(0, 0);
    EXPECT_EQ(celula(w.DBGrid1, 2, 6), "");

    // The current cell is in row 0, so leaving a row cannot store this one; the button has to do
    // it.
    w.DBGrid1->item(3, 0)->setText("2,25");  // pending when "Sair" is pressed: stored
    w.Command5_Click();
    EXPECT_TRUE(w.isUnloaded());
    const auto linhas = text::ReadAllLines(inst.dados() + "PriceTab.txt");
    ASSERT_TRUE(linhas.has_value());
    EXPECT_TRUE(linhas->contains("12|ARROZ TIPO 1|R$ 11,50|"));
    EXPECT_TRUE(linhas->contains("99|SAL|R$ 2,25|"));
}

// A price typed into the grid, its cell still open, and the window closed by its title bar: it
// is stored. One that is no number, or a price emptied, keeps the window open naming its cell.
TEST_F(Produtos2, GradeDePrecosGuardaOQueFoiDigitadoAoFecharPelaBarra)
{
    // The three cases share one window and one row. The first two keep the window open, and only
    // the third lets it close.
    inst.produto({{"cdbarra", "12"}, {"dspro", "ARROZ"}, {"venda", 10.0}, {"custo", 5.0}});
    inst.produto({{"cdbarra", "99"}, {"dspro", "SAL"}, {"venda", 2.0}, {"custo", 1.0}});
    Var.TerminalConsultaPreco = "1";
    frmCadTabPre w;
    ASSERT_TRUE(qtenv::showActive(&w));
    const struct {
        int coluna;
        const char* digitado;  // "" empties the cell
        const char* mensagem;  // "" stored
    } casos[] = {
        {6, "x", "Valor numérico inválido na coluna \"Custo\", linha 2: x"},
        {0, "", "Informe um valor numérico na coluna \"Preço Venda\", linha 2."},
        {0, "9,99", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        w.DBGrid1->setFocus();
        w.DBGrid1->setCurrentCell(1, c.coluna);
        w.DBGrid1->editItem(w.DBGrid1->item(1, c.coluna));
        QWidget* editor = QApplication::focusWidget();
        // While a cell is being edited the focus lies in an editor placed inside the grid's
        // viewport. Without this check the keys below could go to some other widget.
        ASSERT_TRUE(editor && w.DBGrid1->viewport()->isAncestorOf(editor));
        // Opening the editor selects its whole text, so a single key empties the cell.
        qtenv::keyClick(editor, Qt::Key_Backspace);
        qtenv::keyClicks(editor, QString::fromUtf8(c.digitado));
        // An empty string starts with its terminator, so this is false for the case that is to be
        // stored.
        if (*c.mensagem)
            s.expectMsg(QString::fromUtf8(c.mensagem));
        // The editor is still open here, so closing has to take over its text before it can check
        // or store the row.
        w.close();
        // Checked in each pass, so a message that did not come up is charged to its own case.
        s.verify();
        EXPECT_EQ(w.isUnloaded(), !*c.mensagem);
    }
    EXPECT_EQ(escalar("select venda from produtos where cdbarra = '99'").toDouble(), 9.99);
    // The refused x did not reach the database, even though the same row was stored later.
    EXPECT_EQ(escalar("select custo from produtos where cdbarra = '99'").toDouble(), 1.0);
    // The terminal is handed the price stored, as "Sair" hands it.
    const auto linhas = text::ReadAllLines(inst.dados() + "PriceTab.txt");
    ASSERT_TRUE(linhas.has_value());
    EXPECT_TRUE(linhas->contains("99|SAL|R$ 9,99|"));
}

// --- kits -------------------------------------------------------------------------------------

TEST_F(Produtos2, KitManutencao)
{
    inst.produto({{"cdbarra", "A"}, {"dspro", "CANETA"}, {"venda", 1.5}});
    inst.produto({{"cdbarra", "B"}, {"dspro", "CADERNO"}, {"venda", 10.0}});
    // New kits take their id from the clock, as year, month, day, hour, minute and second, so a
    // fixed time makes the id predictable.
    clk::TestClock relogio(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
    // This field also selects the window's mode; a leftover KITP would open it for searching only.
    Var.RetornoBusca = QString();
    frmCadProdutoKit w;
    ASSERT_TRUE(w.Load());
    EXPECT_FALSE(w.modoBusca());

    w.Command1_Click();
    EXPECT_EQ(w.txtIdKit->text(), "20240506070809");
    w.txtIdKit_LostFocus();
    EXPECT_EQ(w.cmdVR->text(), "Vr Kit: R$ 0,00");
    w.txtNmKit->setText("KIT ESCOLAR");

    // Each row is a code, a quantity, a price and the expected refusal. A null price keeps the one
    // the lookup filled in, and a null message means the item is added.
    struct { const char* cod; const char* qt; const char* vr; const char* msg; } itens[] = {
        {"A", "X", nullptr, "--- ERRO --- DADOS INCOMPLETOS!"},
        {"A", "0", nullptr, "--- ERRO --- QTDE INVÁLIDA!"},
        {"A", "1", "-1", "--- ERRO --- VR UNITÁRIO INVÁLIDO!"},
        {"NAO", "1", "1", "--- ERRO --- DADOS INCOMPLETOS!"},
        {"A", "2", nullptr, nullptr},
        {"B", "1", nullptr, nullptr},
    };
    for (const auto& i : itens) {
        w.txtCbar->setText(i.cod);
        // The lookup fills in the sale price, so it has to run before a case types its own price
        // over it.
        w.txtCbar_LostFocus();
        if (i.vr)
            w.txtVR->setText(i.vr);
        w.txtQT->setText(i.qt);
        if (i.msg)
            s.expectMsg(i.msg);
        w.Command2_Click();
    }
    // Two pens at 1.50 and one notebook at 10.00 make 13.00; the four refused entries added
    // nothing.
    EXPECT_EQ(w.cmdVR->text(), "Vr KIT: R$ 13,00");
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(celula(w.DBGrid1, 0, 2), "R$ 13,00");

    // a second kit begun in the same second gets its own id
    w.Command1_Click();
    EXPECT_EQ(w.txtIdKit->text(), "20240506070810");
    inst.banco()->Execute("insert into produtoskit (idkit, nmkit, cdpro, dspro, qtde, valor) values "
                          "('20240506070811', 'OUTRO', 'A', 'CANETA', 1, 1)");
    // The id ending in 10 was handed out but has no rows yet, and 11 has just been taken in the
    // table, so the next free one ends in 12.
    w.Command1_Click();
    EXPECT_EQ(w.txtIdKit->text(), "20240506070812");

    // reload the first kit, revalue it from current prices (one product gone), delete an item
    w.DBGrid1->setCurrentCell(0, 0);
    // Other kits may share the list, so the row is found by its name and not by a fixed position.
    for (int r = 0; r < w.DBGrid1->rowCount(); ++r)
        if (w.DBGrid1->valor(r, "nmkit").toString() == "KIT ESCOLAR")
            w.DBGrid1->setCurrentCell(r, 0);
    w.DBGrid1_DblClick();
    w.txtIdKit_LostFocus();
    EXPECT_EQ(w.txtNmKit->text(), "KIT ESCOLAR");
    EXPECT_TRUE(w.Command6->isEnabled());
    inst.banco()->Execute("update produtos set venda = 2 where cdbarra = 'A'");
    inst.banco()->Execute("delete from produtos where cdbarra = 'B'");
    s.expectMsg("Confirma a atualização dos valores unitário do itens que compõe o Kit?", dlg::vbYes);
    s.expectMsg("--- ERRO --- PRODUTO NÃO ENCONTRADO -> B CADERNO");
    w.Command6_Click();
    // The pens are revalued to 2 times 2.00. The notebook, whose product is gone, keeps its old
    // 10.00, which makes 14.00.
    EXPECT_EQ(w.cmdVR->text(), "Vr KIT: R$ 14,00");
    EXPECT_FALSE(w.Command5->isEnabled());

    ASSERT_EQ(w.DBGrid2->rowCount(), 2);
    for (int n = 0; n < 2; ++n) {
        // Row 0 is deleted twice, because the second item moves up once the first is gone.
        w.DBGrid2->setCurrentCell(0, 0);
        s.expectMsg("Confirma a exclusão do item selecionado?", dlg::vbYes);
        w.DBGrid2_DblClick();
    }
    EXPECT_EQ(escalar("select count(*) from produtoskit where nmkit = 'KIT ESCOLAR'").toInt(), 0);
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);  // the emptied kit left the list

    w.txtIdKit->setText("20240506070811");
    // Leaving the field loads the kit by its id, which the deletion below then names in its
    // question.
    w.txtIdKit_LostFocus();
    s.expectMsg("Confirma a exclusão do KIT -> 20240506070811 OUTRO", dlg::vbYes);
    s.expectMsg("Excluído com sucesso!");
    w.Command5_Click();
    EXPECT_EQ(escalar("select count(*) from produtoskit").toInt(), 0);
}

TEST_F(Produtos2, KitModoBusca)
{
    inst.banco()->Execute("insert into produtoskit (idkit, nmkit, cdpro, dspro, qtde, valor) values "
                          "('K1', 'CESTA', 'A', 'X', 2, 3)");
    // Esc: nothing chosen, and the mode word does not outlive the window
    Var.RetornoBusca = "KITP";
    Var.RetornoBusca2 = QString();
    s.onModal<frmCadProdutoKit>([](frmCadProdutoKit& w) {
        EXPECT_TRUE(w.modoBusca());
        // In search mode the kit can be picked but not edited, and no new one can be started.
        EXPECT_FALSE(w.Frame1->isEnabled());
        EXPECT_FALSE(w.Command1->isEnabled());
        qtenv::keyClick(w.DBGrid1, Qt::Key_Escape);
        return 0;
    });
    janelas::Abre("frmCadProdutoKit");
    EXPECT_EQ(Var.RetornoBusca2.toString(), "");
    EXPECT_EQ(Var.RetornoBusca.toString(), "");

    // Set again, because the window closed by Esc emptied it.
    Var.RetornoBusca = "KITP";
    frmCadProdutoKit w;
    ASSERT_TRUE(w.Load());
    w.DBGrid1->setCurrentCell(0, 0);
    w.DBGrid1_DblClick();
    EXPECT_EQ(Var.RetornoBusca.toString(), "K1");
    EXPECT_EQ(Var.RetornoBusca2.toString(), "CESTA");
    EXPECT_TRUE(w.isUnloaded());
}

// --- quotation push ---------------------------------------------------------------------------

TEST(Produtos2Cotacao, Endereco)
{
    cotacao::Configuracao c{true, "P?", "A", "B"};
    EXPECT_EQ(cotacao::Endereco(c, "CAFE", "G"), "P?wcdpro=&wdspro=CAFE&wcbar=G&wcdun=A&wcdlc=B");
    // Unescaped, the & would begin a new parameter and the # would cut the address short. The
    // blanks around 78 are kept as %20, not trimmed.
    EXPECT_EQ(cotacao::Endereco(c, "A&B #1?", " 78 "), "P?wcdpro=&wdspro=A%26B%20%231%3F&wcbar=%2078%20&wcdun=A&wcdlc=B");
}

TEST_F(Produtos2, CotacaoEnviaEInformaOResultado)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("req.txt");
    // Both servers run the same script and write to one log, and differ only in the status they
    // answer with. The log thus shows the requests to either in the order they came.
    LocalHttpServer ok(NORDELIX_SOURCE_DIR "/tests/registers/fixtures/produtos2_cotacao.py", {log, "200"});
    LocalHttpServer erro(NORDELIX_SOURCE_DIR "/tests/registers/fixtures/produtos2_cotacao.py", {log, "500"});
    ASSERT_TRUE(ok.isRunning() && erro.isRunning());

    inst.escreveDados("api_plendo.ini", {"velha|x|y", ok.baseUrl() + "/cot?"});  // one field only
    // The push takes its description and code from this open product window, so p has to stay
    // alive until the end of the test.
    frmcadproduto p;
    p.Load();
    p.txtDsPro->setText("  CAFE  ");
    p.txtcdgtin->setText("789 ");

    frmCadProdutoSinc w;
    ASSERT_TRUE(w.Load());
    // no connection: nothing sent, both buttons back
    EXPECT_FALSE(w.Sincroniza());
    EXPECT_EQ(w.cmdST->text(), "falha na conexão.... ");
    EXPECT_TRUE(w.Command1->isEnabled() && w.Command2->isEnabled());
    EXPECT_FALSE(QFile::exists(log));

    // The connection check now gets an address that answers, the local server itself.
    inst.escrevePrograma("internet.ini", {ok.baseUrl() + "/"});
    w.Command2_Click();
    EXPECT_EQ(w.cmdST->text(), "Concluído!");
    EXPECT_TRUE(w.WB->toPlainText().contains("produto recebido"));

    // the service answers with an error: not reported as done
    inst.escreveDados("api_plendo.ini", {erro.baseUrl() + "/cot?|U1|L2"});
    // A new window is loaded after the settings change, so it uses the failing server and the two
    // extra fields.
    frmCadProdutoSinc w2;
    ASSERT_TRUE(w2.Load());
    EXPECT_FALSE(w2.Sincroniza());
    EXPECT_EQ(w2.cmdST->text(), "falha na sincronização.... HTTP 500");

    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Two lines only: the attempt without a connection left none, and the one answered with 500
    // did arrive. The description is trimmed, while the code keeps its trailing blank as %20.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "/cot?wcdpro=&wdspro=CAFE&wcbar=789%20&wcdun=&wcdlc=\n"
              "/cot?wcdpro=&wdspro=CAFE&wcbar=789%20&wcdun=U1&wcdlc=L2\n");
}

TEST_F(Produtos2, JanelasRegistradas)
{
    // Windows are opened by a name given as text, so a wrong or missing registration would show up
    // only at run time.
    for (const char* nome : {"frmbuscaproduto", "frmntbuscaprod", "frmcadunidades", "frmcadunidmedida",
                             "frmTabelaPrecoNG", "frmCadTabPre", "frmgeratxtcarga", "frmCadProdutoKit",
                             "frmCadProdutoSinc"})
        EXPECT_TRUE(janelas::Existe(nome)) << nome;
}

}  // namespace

namespace {

TEST_F(Produtos2, JanelaDeProdutosAbreAsVizinhas)
{
    frmcadproduto w;
    w.Load();
    s.onModal<frmCadTabPre>([](frmCadTabPre&) { return 0; });
    // Opened from the product window, the kits must come up for maintenance and not in search
    // mode.
    s.onModal<frmCadProdutoKit>([](frmCadProdutoKit& k) { EXPECT_FALSE(k.modoBusca()); return 0; });
    s.onModal<frmcadunidades>([](frmcadunidades&) { return 0; });
    s.onModal<frmTabelaPrecoNG>([](frmTabelaPrecoNG&) { return 0; });
    w.Command12_Click();
    w.Command14_Click();
    w.Command3_Click();
    w.Command11_Click();
    // The list follows the clicks: Command12 opens the price grid, Command14 the kits, Command3
    // the selling units and Command11 the natural and chilled prices.
    EXPECT_EQ(s.modals(), (std::vector<QString>{"frmCadTabPre", "frmCadProdutoKit", "frmcadunidades",
                                                "frmTabelaPrecoNG"}));
}

}  // namespace
