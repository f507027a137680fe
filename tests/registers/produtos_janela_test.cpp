// The product window driven as a clerk would: opening, loading, the field rules, the save in
// its settings, the searches and the deletion.
#include "registers/frmcadproduto.h"

#include "platform/fs.h"
#include "platform/process.h"
#include "platform/text.h"
#include "produtos_fixture.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/local_http_server.h"
#include "support/qt_env.h"
#include "testpaths.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ProdutosJanela : public ::testing::Test {
protected:
    ProdutosInstall inst;
    DialogScript s;

    void SetUp() override
    {
        inst.banco()->Execute("insert into indibt (ncm, tribnac, tribimp) values"
                              " ('09012100', 13.45, 25.1), ('22021000', 20, 30)");
    }

    // Fills every field the save demands, for a new product.
    static void Preenche(frmcadproduto& w, const QString& codigo = "NOVO1")
    {
        w.txtcdbarra->setText(codigo);
        w.txtDsPro->setText("CAFÉ ESPECIAL");
        w.txtUn->setText("UN");
        w.Combo2->setCurrentIndex(0);
        w.txtncm->setText("09012100");
        w.txtST->setText("00");
        w.txtcsosn->setText("102");
        w.txticms->setText("18");
        w.txtiva->setText("0");
        w.txtipi->setText("0");
        w.txtcstpis->setText("1");
        w.txtcstcofins->setText("1");
        w.txtcusto->setText("2,0000");
        w.txtmargem->setText("50");
        w.txtvenda->setText("3,0000");
        w.txtpb->setText("1");
        w.txtpl->setText("1");
        for (QLineEdit* e : {w.txtpGLPp, w.txtpGNn, w.txtpGNi, w.txtVPart})
            e->setText("0");
    }
    int produtos() const { return inst.banco()->Scalar("select count(*) from produtos").toInt(); }
};

TEST_F(ProdutosJanela, AberturaERegistroNoMenu)
{
    EXPECT_TRUE(janelas::Existe("frmcadproduto"));
    inst.produto({{"cdbarra", "A"}, {"dspro", "B"}});
    inst.produto({{"cdbarra", "C"}, {"dspro", "A"}, {"qtde", 2.5}});
    frmcadproduto w;
    w.Load();
    EXPECT_EQ(w.Combo2->currentIndex(), -1);
    EXPECT_EQ(w.Combo2->count(), 9);
    EXPECT_EQ(w.cboGenero->currentText(), "0 - Revenda");
    EXPECT_EQ(w.txtQtde->text(), "0");
    EXPECT_TRUE(w.txtQtde->isReadOnly());
    EXPECT_FALSE(w.txtcdbarra->isReadOnly());
    EXPECT_EQ(w.txtpis->text(), "0");
    EXPECT_EQ(w.txtcofins->text(), "0");
    EXPECT_FALSE(w.Command10->isEnabled());
    EXPECT_FALSE(w.cmdHttp->isVisible());
    EXPECT_EQ(w.lblDBGrid1->text(), "TODOS OS PRODUTOS");
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->item(0, 1)->text(), "C");  // by description
    EXPECT_EQ(w.DBGrid1->item(0, 4)->text(), "2,50");
}

TEST_F(ProdutosJanela, CarregaACadaTeclaELimpaQuandoNaoAcha)
{
    const qint64 um = inst.produto({{"cdbarra", "P1"}, {"dspro", "UM"}, {"qtde", 4.0}, {"custo", 2.5},
                                    {"origem", "1"}, {"ncm", "09012100"}, {"genero", "3"}});
    for (int i = 2; i <= 11; ++i)
        inst.produto({{"cdbarra", QString("P%1").arg(i)}, {"dspro", "X"}});
    ASSERT_EQ(um, 1);
    frmcadproduto w;
    w.Load();
    w.txtCdPro->setText("1");
    EXPECT_EQ(w.txtcdbarra->text(), "P1");
    EXPECT_EQ(w.txtQtde->text(), "4,00");
    EXPECT_EQ(w.txtcusto->text(), "2,5000");
    EXPECT_EQ(w.Combo2->currentIndex(), 1);
    EXPECT_EQ(w.cboGenero->currentIndex(), 3);
    EXPECT_EQ(w.txtperibt->text(), "25,10");  // the loaded origin is imported
    EXPECT_TRUE(w.Command10->isEnabled());

    w.txtCdPro->setText("12");
    EXPECT_EQ(w.txtcdbarra->text(), "");
    EXPECT_EQ(w.txtipi->text(), "0");
    EXPECT_EQ(w.Combo2->currentIndex(), 0);
    EXPECT_EQ(w.cboGenero->currentIndex(), 0);
    EXPECT_EQ(w.txtQtde->text(), "4,00");  // kept
    EXPECT_EQ(w.txtperibt->text(), "");
    EXPECT_FALSE(w.Command10->isEnabled());

    w.txtCdPro->setText("?1");  // a pattern
    EXPECT_EQ(w.txtcdbarra->text(), "P11");
    w.txtCdPro->setText("1'");  // no failure message: the text is only a parameter
    EXPECT_EQ(w.txtcdbarra->text(), "");
}

TEST_F(ProdutosJanela, NullEsvaziaOCampoEGeneroForaDaListaNaoParaACarga)
{
    inst.produto({{"cdbarra", "A"}, {"dspro", "A"}, {"cest", "1234567"}, {"pfcp", 2.0},
                  {"genero", "2"}, {"pglpp", 50.0}});
    inst.produto({{"cdbarra", "B"}, {"dspro", "B"}, {"genero", "7"}, {"pglpp", 10.0}});
    frmcadproduto w;
    w.Load();
    w.txtCdPro->setText("1");
    EXPECT_EQ(w.txtcest->text(), "1234567");
    EXPECT_EQ(w.txtpFCP->text(), "2");
    w.txtCdPro->setText("2");
    EXPECT_EQ(w.txtcest->text(), "");  // not the previous product's
    EXPECT_EQ(w.txtpFCP->text(), "0");
    EXPECT_EQ(w.txtpb->text(), "0");
    EXPECT_EQ(w.cboGenero->currentIndex(), 0);
    EXPECT_EQ(w.txtpGLPp->text(), "10");  // the load went on past the genre
    EXPECT_EQ(w.Combo2->currentIndex(), -1);
    EXPECT_TRUE(w.Command10->isEnabled());
}

TEST_F(ProdutosJanela, CamposTravadosECodigoRepetido)
{
    inst.produto({{"cdbarra", "DUP"}, {"dspro", "A"}});
    frmcadproduto w;
    w.Load();
    w.txtCdPro->setText("1");
    w.txtCdPro_LostFocus();
    EXPECT_TRUE(w.txtcdbarra->isReadOnly());
    EXPECT_TRUE(w.txtQtde->isReadOnly());
    w.txtcdbarra_LostFocus();  // an existing product: no warning

    w.Command2_Click();
    w.txtCdPro_LostFocus();
    EXPECT_FALSE(w.txtcdbarra->isReadOnly());
    EXPECT_FALSE(w.txtQtde->isReadOnly());
    w.txtcdbarra->setText("dup");
    s.expectMsg("Código de barras já existente!");
    w.txtcdbarra_LostFocus();
    EXPECT_EQ(s.messages().back().title, "ATENÇÃO");
    EXPECT_EQ(w.txtcdbarra->text(), "dup");
}

TEST_F(ProdutosJanela, GtinAoSairDoCampo)
{
    frmcadproduto w;
    w.Load();
    // valid or skipped: every GTIN length, typed or pasted with blanks around it
    for (const char* t : {"SEM GTIN", "", "   ", "7891000315507", "12345670", "036000291452", "17891000101114",
                          " 7891000315507 "})
    {
        w.txtcdgtin->setText(t);
        w.txtcdgtin_LostFocus();
    }
    for (const char* t : {"7891000315508", "17891000101115", "1234567", "7891000-31550"}) {
        w.txtcdgtin->setText(t);
        s.expectMsg(QString("Erro! O Código Barras (GTIN) ") + t + " é inválido");
        w.txtcdgtin_LostFocus();
        EXPECT_EQ(s.messages().back().buttons, dlg::vbExclamation);
        EXPECT_EQ(w.txtcdgtin->text(), t);
    }
}

TEST_F(ProdutosJanela, RegrasDePreco)
{
    frmcadproduto w;
    w.Load();
    w.txtcusto->setText("10");
    w.txtcusto_LostFocus();
    EXPECT_EQ(w.txtcusto->text(), "10,0000");
    w.txtmargem->setText("50");
    w.txtmargem_LostFocus();
    EXPECT_EQ(w.txtvenda->text(), "R$ 15,00");
    w.txtvenda_LostFocus();
    EXPECT_EQ(w.txtvenda->text(), "15,0000");

    w.txtcusto->setText("3");
    w.txtmargem->setText("33,333");
    w.txtmargem_LostFocus();
    EXPECT_EQ(w.txtvenda->text(), "R$ 4,00");
    w.txtvenda_LostFocus();
    EXPECT_EQ(w.txtvenda->text(), "4,0000");

    w.txtmargem->setText("");
    w.txtmargem_LostFocus();
    EXPECT_EQ(w.txtmargem->text(), "0");
    EXPECT_EQ(w.txtvenda->text(), "4,0000");

    w.txtcusto->setText("");
    s.expectMsg("Valor de Custo incorreto!");
    w.txtcusto_LostFocus();
    w.txtmargem->setText("10");
    w.txtmargem_LostFocus();  // no price from an unreadable cost
    EXPECT_EQ(w.txtvenda->text(), "4,0000");
    w.txtvenda->setText("ABC");
    s.expectMsg("Valor de Venda incorreto!");
    w.txtvenda_LostFocus();
    EXPECT_EQ(w.txtvenda->text(), "ABC");
}

TEST_F(ProdutosJanela, PercentualIbptSegueNcmEOrigem)
{
    frmcadproduto w;
    w.Load();
    w.Combo2->setCurrentIndex(0);
    QString ncm;
    for (QChar ch : QString("09012100")) {
        ncm += ch;
        w.txtncm->setText(ncm);
        EXPECT_EQ(w.txtperibt->text(), ncm.size() == 8 ? "13,45" : "") << ncm.toStdString();
    }
    w.txtncm->setText("0901210");
    EXPECT_EQ(w.txtperibt->text(), "");
    for (int origem : {1, 3}) {
        w.Combo2->setCurrentIndex(origem);
        w.txtncm->setText("09012100");
        EXPECT_EQ(w.txtperibt->text(), "25,10");
        w.txtncm->clear();
    }
}

TEST_F(ProdutosJanela, CodigosMonofasicos)
{
    inst.banco()->Execute("insert into ncmmono (ncm) values ('2202')");
    Var.LeiMonofasica = "1";
    Var.CstPisMono = "4";
    Var.PPisMono = "0";
    Var.CstCofinsMono = "4";
    Var.PCofinsMono = "0";
    frmcadproduto w;
    w.Load();
    w.txtcstpis->setText("1");
    w.txtncm->setText("22021000");
    w.txtncm_LostFocus();
    EXPECT_EQ(w.txtcstpis->text(), "4");
    EXPECT_EQ(w.txtcstcofins->text(), "4");
    w.txtncm->setText("22031000");
    w.txtncm_LostFocus();
    EXPECT_EQ(w.txtcstpis->text(), "");
    EXPECT_EQ(w.txtcofins->text(), "");
    for (const char* cst : {"04", "01"}) {
        w.txtcstpis->setText(cst);
        w.txtpis->setText("1,65");
        w.txtncm_LostFocus();
        EXPECT_EQ(w.txtcstpis->text(), cst);
        EXPECT_EQ(w.txtpis->text(), "1,65");
    }
    Var.LeiMonofasica = "0";
    w.txtncm->setText("22021000");
    w.txtncm_LostFocus();
    EXPECT_EQ(w.txtcstpis->text(), "01");
}

TEST_F(ProdutosJanela, SalvaNovoProdutoELimpaAJanela)
{
    frmcadproduto w;
    w.Load();
    w.Combo2->setCurrentIndex(2);
    w.txtCdPro_LostFocus();
    Preenche(w);
    w.Combo2->setCurrentIndex(2);
    w.cboGenero->setCurrentIndex(5);
    w.txtQtde->setText("3");
    w.txtcdgtin->setText("SEM GTIN");
    w.txtpFCP->setText("X");
    w.Command1_Click();
    EXPECT_EQ(s.beeps(), 1);
    auto rs = inst.banco()->OpenRecordset("select * from produtos");
    ASSERT_FALSE(rs.Eof());
    EXPECT_EQ(rs["cdbarra"].toString(), "NOVO1");
    EXPECT_EQ(rs["dspro"].toString(), "CAFE ESPECIAL");
    EXPECT_EQ(rs["origem"].toString(), "2");
    EXPECT_EQ(rs["genero"].toString(), "5");
    EXPECT_EQ(rs["cdgtin"].toString(), "SEM GTIN");
    EXPECT_DOUBLE_EQ(rs["pfcp"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(rs["qtde"].toDouble(), 3);
    EXPECT_DOUBLE_EQ(rs["venda"].toDouble(), 3);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from entrada").toInt(), 1);
    // cleared for the next product, the grid read again
    EXPECT_EQ(w.txtcdbarra->text(), "");
    EXPECT_EQ(w.txtQtde->text(), "0");
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_FALSE(w.Command10->isEnabled());
}

// A description pasted from a spreadsheet brings its tab: the box takes the text with a blank
// in its place, and the register keeps no control character for the fiscal files to carry.
TEST_F(ProdutosJanela, DescricaoColadaComTabulacaoFicaSemOCaractere)
{
    frmcadproduto w;
    w.Load();
    w.Combo2->setCurrentIndex(2);
    w.txtCdPro_LostFocus();
    Preenche(w);
    w.Combo2->setCurrentIndex(2);
    w.txtDsPro->clear();
    QGuiApplication::clipboard()->setText(QString("CANETA\tAZUL") + QChar(27) + "2");
    w.txtDsPro->setFocus();
    w.txtDsPro->paste();
    EXPECT_EQ(w.txtDsPro->text(), "CANETA AZUL 2");
    w.Command1_Click();
    EXPECT_EQ(inst.banco()->Scalar("select dspro from produtos where cdbarra = 'NOVO1'").toString(), "CANETA AZUL 2");
}

TEST_F(ProdutosJanela, ChecagensDaGravacao)
{
    frmcadproduto w;
    w.Load();
    Preenche(w);

    // A GTIN or an NCM the invoice cannot carry is refused, naming the field, with no way past.
    w.txtcdgtin->setText("7891000101118");
    s.expectMsg("Erro! O Código Barras (GTIN) 7891000101118 é inválido");
    w.Command1_Click();
    EXPECT_EQ(produtos(), 0);
    w.txtcdgtin->clear();
    for (const char* ncm : {"84", "0901", "0901210", "0901.21"}) {
        w.txtncm->setText(ncm);
        s.expectMsg(QString("Erro! O NCM \"") + ncm + "\" está incompleto");
        w.Command1_Click();
        EXPECT_EQ(produtos(), 0);
    }
    w.txtncm->setText("09012100");

    // The published nomenclature answers for a code the IBPT table lacks: a code in force
    // (the first, the last, one in force since 01/10/2025) is not asked about; a code extinct
    // (in 2023 by an earlier edition, in 2026 by the act applied to it) is, naming its last day;
    // a code never published is too, and as the edition is older than today the question names
    // its date (the code may be newer). The IPI left empty stops each save after the question.
    struct CasoNcm {
        const char* ncm;
        bool pergunta;
        QString linha = {};  // what the question says of the code
    };
    const QString edicao = " não está na tabela de NCM do programa (edição de 02/11/2025)";
    for (const CasoNcm& c : {CasoNcm{"01012100", false}, CasoNcm{"97069000", false}, CasoNcm{"23099070", false},
                             CasoNcm{"73063090", false}, CasoNcm{"73063000", true, "(extinto em 31/01/2026, tabela de NCM)"},
                             CasoNcm{"02071200", true, "(extinto em 31/03/2023, tabela de NCM)"},
                             CasoNcm{"84713099", true, "o NCM 84713099" + edicao}}) {
        SCOPED_TRACE(c.ncm);
        ASSERT_EQ(inst.banco()->Scalar("select count(*) from indibt where ncm = ?", {c.ncm}).toInt(), 0);
        Preenche(w);
        w.txtncm->setText(c.ncm);
        w.txtipi->clear();
        if (c.pergunta)
            s.expectMsg("NCM INFORMADO INVALIDO E/OU EXTINTO!", dlg::vbYes);
        s.expectMsg("Dados incompletos!");
        w.Command1_Click();
        EXPECT_EQ(produtos(), 0);
        if (c.pergunta) {
            const QString pergunta = s.messages().at(s.messages().size() - 2).prompt;
            EXPECT_TRUE(pergunta.contains(c.linha)) << pergunta.toStdString();
        }
    }
    Preenche(w);
    w.txtncm->setText("09012100");

    // unknown NCM: Yes goes on and then the empty NCM fails the required fields
    w.txtncm->clear();
    w.txtpFCP->setText("abc");
    s.expectMsg("NCM INFORMADO INVALIDO E/OU EXTINTO!", dlg::vbYes);
    s.expectMsg("Dados incompletos!");
    w.Command1_Click();
    EXPECT_EQ(w.txtpFCP->text(), "0");  // stays replaced
    EXPECT_EQ(s.messages().back().title, "ATENÇÃO");
    w.txtncm->setText("09012100");

    w.txtipi->clear();
    s.expectMsg("Dados incompletos!");
    w.Command1_Click();
    w.txtipi->setText("0");

    w.txtcdbarra->setText("  ");
    s.expectMsg("Erro! O campo Cod.Produto não pode ficar em branco!");
    w.Command1_Click();
    w.txtcdbarra->setText("NOVO1");

    w.txtpGLPp->setText("50");
    w.txtpGNn->setText("40");
    s.expectMsg("--- ERRO --- SOMATÓRIA DOS PERCENTUAIS DO GLP NÃO BATE!");
    w.Command1_Click();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);

    w.txtrbc->setText("DEZ");
    w.txtpGNn->setText("50");
    s.expectMsg("Erro! O campo RBC não contém um número válido!");
    w.Command1_Click();
    EXPECT_EQ(produtos(), 0);
    w.txtrbc->setText("0");

    // shares in fixed decimals; a letter turns the four fuel fields into 0
    w.txtpGLPp->setText("0,7");
    w.txtpGNn->setText("88,4");
    w.txtpGNi->setText("10,9");
    w.txtIcmAdRem->setText("x");
    w.Command1_Click();
    EXPECT_EQ(produtos(), 1);
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select pgnn from produtos").toDouble(), 88.4);
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select icmadrem from produtos").toDouble(), 0);

    Preenche(w, "NOVO2");
    w.txtpGLPp->setText("50");
    w.txtVPart->setText("A");
    w.Command1_Click();
    EXPECT_EQ(produtos(), 2);
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select pglpp from produtos where cdbarra = 'NOVO2'").toDouble(), 0);
}

// A save with a required field missing keeps its message and takes the clerk to that field; with
// several missing, to the first in the order the fields are typed, whatever order they are checked.
TEST_F(ProdutosJanela, DadosIncompletosLevaAoPrimeiroCampoQueFalta)
{
    frmcadproduto w;
    w.Load();
    ASSERT_TRUE(qtenv::showActive(&w));
    struct Caso {
        const char* nome;
        std::vector<QLineEdit*> campos;  // emptied (or given a text that is not a number)
        QString texto;
        QLineEdit* foco;
    };
    const std::vector<Caso> casos{
        {"descrição", {w.txtDsPro}, "", w.txtDsPro},
        {"unidade", {w.txtUn}, "", w.txtUn},
        {"NCM", {w.txtncm}, "", w.txtncm},
        {"ST", {w.txtST}, "", w.txtST},
        {"ICMS com letra", {w.txticms}, "DEZOITO", w.txticms},
        {"IVA", {w.txtiva}, "", w.txtiva},
        {"IPI", {w.txtipi}, "", w.txtipi},
        {"CST PIS", {w.txtcstpis}, "", w.txtcstpis},
        {"CST COFINS", {w.txtcstcofins}, "", w.txtcstcofins},
        {"custo", {w.txtcusto}, "", w.txtcusto},
        {"margem", {w.txtmargem}, "", w.txtmargem},
        {"venda", {w.txtvenda}, "", w.txtvenda},
        {"peso bruto", {w.txtpb}, "", w.txtpb},
        {"peso líquido, o último", {w.txtpl}, "", w.txtpl},
        {"IPI e unidade: a unidade vem antes", {w.txtipi, w.txtUn}, "", w.txtUn},
        {"peso líquido e descrição", {w.txtpl, w.txtDsPro}, "", w.txtDsPro},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Preenche(w);
        w.txtcdbarra->setFocus();
        for (QLineEdit* e : c.campos)
            e->setText(c.texto);
        if (w.txtncm->text().isEmpty())  // an empty NCM is asked about first
            s.expectMsg("NCM INFORMADO INVALIDO E/OU EXTINTO!", dlg::vbYes);
        s.expectMsg("Dados incompletos!");
        w.Command1_Click();
        EXPECT_EQ(QApplication::focusWidget(), c.foco)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nenhum");
        EXPECT_EQ(produtos(), 0);
    }
}

// Amounts typed as a clerk types them, with the keypad's point too: a point that cannot
// separate thousands is the decimal point, and a value no amount field holds is refused at its
// box; no other magnitude is ever stored.
TEST_F(ProdutosJanela, ValoresDigitadosComPontoGuardamOValorDigitado)
{
    frmcadproduto w;
    w.Load();
    ASSERT_TRUE(qtenv::showActive(&w));
    struct Caso {
        QLineEdit* caixa;
        QString digitado;
        const char* coluna;
        QVariant gravado;       // invalid: refused, nothing saved
        QString mostrado = {};  // the box after it loses the focus, when it reformats it
        QString aviso = {};     // the message leaving the box
    };
    const std::vector<Caso> casos{
        {w.txtvenda, "7.50", "venda", 7.5, "7,5000"},
        {w.txtvenda, "7.5", "venda", 7.5, "7,5000"},
        {w.txtvenda, "1.234", "venda", 1234.0, "1234,0000"},
        {w.txtvenda, "1.234,56", "venda", 1234.56, "1234,5600"},
        {w.txtvenda, "R$ 7,50", "venda", 7.5, "7,5000"},
        {w.txtvenda, "9999999999999.99", "venda", 9999999999999.99, "9999999999999,9900"},
        {w.txtcusto, "0.35", "custo", 0.35, "0,3500"},
        {w.txtpl, "0.1", "pesol", 0.1},
        {w.txtpb, "0.125", "pesob", 0.125},
        {w.txtpb, "1.5", "pesob", 1.5},
        {w.txticms, "12.5", "Icms", 12.5},
        {w.txtrbc, "33.33", "rbcicms", 33.33},
        {w.txtvenda, "1e300", "venda", {}, {}, "Valor de Venda incorreto!"},
        {w.txtvenda, "10000000000000", "venda", {}, "10000000000000", "Valor de Venda incorreto!"},
        {w.txtvenda, "7.5.0", "venda", {}, "7.5.0", "Valor de Venda incorreto!"},
        {w.txtpl, "0.1.5", "pesol", {}},
        {w.txtrbc, "1e300", "rbcicms", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado.toStdString() + " em " + c.caixa->objectName().toStdString());
        inst.banco()->Execute("delete from produtos");
        inst.banco()->Execute("delete from entrada");
        Preenche(w);
        c.caixa->clear();
        qtenv::keyClicks(c.caixa, c.digitado);
        if (!c.aviso.isEmpty())
            s.expectMsg(c.aviso);
        qtenv::keyClick(c.caixa, Qt::Key_Tab);
        if (!c.mostrado.isEmpty()) {
            EXPECT_EQ(c.caixa->text(), c.mostrado);
        }
        if (!c.gravado.isValid()) {
            if (c.caixa == w.txtrbc)
                s.expectMsg("Erro! O campo RBC não contém um número válido!");
            else
                s.expectMsg("Dados incompletos!");
        }
        w.Command1_Click();
        if (!c.gravado.isValid()) {
            EXPECT_EQ(produtos(), 0);
            if (c.caixa != w.txtrbc) {
                EXPECT_EQ(QApplication::focusWidget(), c.caixa);
            }
            continue;
        }
        ASSERT_EQ(produtos(), 1);
        EXPECT_DOUBLE_EQ(inst.banco()->Scalar(QString("select %1 from produtos").arg(c.coluna)).toDouble(),
                         c.gravado.toDouble());
    }
}

// The nature of the revenue without PIS/COFINS: 3 digits or nothing, blanks around them
// dropped; anything else stops the save at its field. A database made before the column
// existed gets it when the window opens.
TEST_F(ProdutosJanela, NaturezaDaReceitaTresDigitosOuVazia)
{
    inst.banco()->Execute("alter table produtos drop column natrec");
    struct Caso {
        QString digitado;
        QVariant gravado;  // invalid: refused, nothing saved
    };
    const Caso casos[] = {{" 101 ", "101"}, {"999", "999"}, {"000", "000"}, {"", ""},    {"   ", ""},
                          {"12", QVariant()}, {"1234", QVariant()}, {"1A3", QVariant()}, {"10.", QVariant()}};
    int n = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado.toStdString());
        frmcadproduto w;
        w.Load();
        const QString codigo = QString("NAT%1").arg(++n);
        Preenche(w, codigo);
        w.txtnatrec->setText(c.digitado);
        if (!c.gravado.isValid())
            s.expectMsg(QString::fromUtf8("Erro! A natureza da receita deve ter 3 dígitos (ou ficar em branco)."));
        w.Command1_Click();
        s.verify();
        const QVariant gravado =
            inst.banco()->Scalar("select coalesce(natrec, '') from produtos where cdbarra = ?", {codigo});
        if (!c.gravado.isValid()) {
            EXPECT_FALSE(gravado.isValid());
            continue;
        }
        EXPECT_EQ(gravado.toString(), c.gravado.toString());
        // Loaded back with the product, emptied for the next one.
        w.txtCdPro->setText(inst.banco()->Scalar("select cdpro from produtos where cdbarra = ?", {codigo}).toString());
        EXPECT_EQ(w.txtnatrec->text(), c.gravado.toString());
        w.txtCdPro->setText("999999");
        EXPECT_EQ(w.txtnatrec->text(), "");
    }
}

TEST_F(ProdutosJanela, SalvarProdutoCarregadoNaoMexeNoEstoque)
{
    inst.produto({{"cdbarra", "EX"}, {"dspro", "VELHO"}, {"qtde", 8.0}, {"cf", "1"}, {"ncm", "09012100"},
                  {"custo", 2.0}, {"venda", 3.0}, {"pesob", 1.0}, {"pesol", 1.0}, {"st", "00"},
                  {"Icms", 18.0}, {"iva", 0.0}, {"ipi", 0.0}, {"cstpis", 1.0}, {"cstcf", 1.0},
                  {"margem", 50.0}, {"un", "UN"}});
    frmcadproduto w;
    w.Load();
    w.txtCdPro->setText("1");
    w.txtDsPro->setText("NOVO NOME");
    w.txtQtde->setText("100");
    w.Command1_Click();
    auto rs = inst.banco()->OpenRecordset("select * from produtos");
    EXPECT_EQ(rs["dspro"].toString(), "NOVO NOME");
    EXPECT_DOUBLE_EQ(rs["qtde"].toDouble(), 8);
    EXPECT_EQ(rs["cf"].toString(), "1");
    EXPECT_EQ(produtos(), 1);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from entrada").toInt(), 0);
}

TEST_F(ProdutosJanela, AbertaPelaCapturaDeXmlFechaEDevolveOCodigo)
{
    frmcadproduto w;
    w.Load();
    Var.OrigemCapXml = "S";
    Preenche(w, "CAP77");
    w.Command1_Click();
    EXPECT_EQ(Var.RetornoBusca.toString(), "CAP77");
    EXPECT_EQ(Var.OrigemCapXml, "");
    EXPECT_TRUE(w.isUnloaded());

    // closed without a save, too
    frmcadproduto w2;
    w2.Load();
    Var.OrigemCapXml = "S";
    w2.Unload();
    EXPECT_EQ(Var.OrigemCapXml, "");
}

TEST_F(ProdutosJanela, ListaDeCompraETerminalDePreco)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("req.jsonl");
    LocalHttpServer ok(NORDELIX_SOURCE_DIR "/tests/registers/fixtures/listacompra.py", {log, "200"});
    LocalHttpServer falha(NORDELIX_SOURCE_DIR "/tests/registers/fixtures/listacompra.py", {log, "500"});
    ASSERT_TRUE(ok.isRunning() && falha.isRunning());
    ASSERT_TRUE(QDir().mkpath(inst.programa() + "listacompra"));
    inst.escrevePrograma("listacompra.ini", {ok.baseUrl()});
    Var.TerminalConsultaPreco = "1";

    frmcadproduto w;
    w.Load();
    Preenche(w, "A&B");
    w.Command1_Click();
    EXPECT_TRUE(Var.EnderecoWeb.startsWith(ok.baseUrl() + "/listacompra/addproduto.asp?cpro=A%26B&dpro="));
    EXPECT_FALSE(w.cmdHttp->isVisible());
    const auto linhas = text::ReadAllLines(inst.dados() + "PriceTab.txt");
    ASSERT_TRUE(linhas.has_value());
    EXPECT_EQ(linhas->value(0), "A&B|CAFE ESPECIAL|R$ 3,00|");

    inst.escrevePrograma("listacompra.ini", {falha.baseUrl()});
    Preenche(w, "B2");
    s.expectMsg("500");
    w.Command1_Click();
    EXPECT_EQ(produtos(), 2);  // stored before the post
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().count('\n'), 2);
}

TEST_F(ProdutosJanela, Exclusao)
{
    inst.produto({{"cdbarra", "NF1"}, {"dspro", "A"}});
    inst.produto({{"cdbarra", "EN1"}, {"dspro", "B"}});
    inst.banco()->Execute("insert into nf_corpo (nfnr, cdbarra) values (1, 'NF1')");
    inst.banco()->Execute("insert into entrada (cdpro, cdbarra) values (2, 'EN1')");
    frmcadproduto w;
    w.Load();

    w.txtCdPro->setText("1");
    s.expectMsg("Confirma a exclusão do produto selecionado?", dlg::vbNo);
    w.Command10_Click();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_FALSE(w.Command10->isEnabled());
    EXPECT_EQ(w.txtcdbarra->text(), "NF1");

    w.txtCdPro->setText("");
    w.txtCdPro->setText("1");
    s.expectMsg("Confirma a exclusão", dlg::vbYes);
    s.expectMsg("Erro! Produto não pode ser excluído. Possui movimentação fiscal.!");
    w.Command10_Click();
    EXPECT_EQ(produtos(), 2);
    EXPECT_EQ(w.txtCdPro->text(), "");

    w.txtCdPro->setText("2");
    s.expectMsg("Confirma a exclusão", dlg::vbYes);
    w.Command10_Click();
    EXPECT_EQ(produtos(), 1);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from entrada").toInt(), 1);
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
}

TEST_F(ProdutosJanela, BuscasFiltroEDuploClique)
{
    inst.produto({{"cdbarra", "C1"}, {"dspro", "ARROZ"}});
    inst.produto({{"cdbarra", "C2"}, {"dspro", "FEIJAO"}});
    inst.produto({{"cdbarra", "C3"}, {"dspro", "ARROZ INTEGRAL"}});
    frmcadproduto w;
    w.Load();

    s.queueInput("3");
    w.Command6_Click();
    EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 1)->text(), "C3");
    EXPECT_EQ(w.txtcdbarra->text(), "");  // moved, not loaded
    w.DBGrid1_DblClick();
    EXPECT_EQ(w.txtcdbarra->text(), "C3");
    EXPECT_EQ(w.txtCdPro->text(), "3");

    s.queueInput("ABC");
    w.Command6_Click();
    EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 1)->text(), "C3");

    s.queueInput("rroz");
    w.Command8_Click();
    EXPECT_EQ(w.lblDBGrid1->text(), "FILTRA DESCRIÇÃO ==> rroz");
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);
    s.queueInput("C2");
    w.Command7_Click();
    EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 1)->text(), "C1");  // not listed, not found
    s.queueInput("c3");
    w.Command7_Click();
    EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 1)->text(), "C3");

    w.Command2_Click();
    EXPECT_EQ(w.lblDBGrid1->text(), "TODOS OS PRODUTOS");
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);
    s.queueInput("C2");
    w.Command7_Click();
    EXPECT_EQ(w.DBGrid1->item(w.DBGrid1->currentRow(), 1)->text(), "C2");

    s.queueInputCancel();
    w.Command8_Click();
    EXPECT_EQ(w.lblDBGrid1->text(), "FILTRA DESCRIÇÃO ==> ");
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);
}

TEST_F(ProdutosJanela, TabelaDePrecoNGEJanelasVizinhas)
{
    int abertas = 0;
    janelas::Registra("frmTabelaPrecoNG", [&] { ++abertas; });
    frmcadproduto w;
    w.Load();
    w.Command11_Click();  // shipped with the database
    EXPECT_EQ(abertas, 1);

    inst.banco()->Execute("drop table TabPrecoNG");
    s.expectMsg("Procedimento executado com sucesso! Clica novamente!");
    w.Command11_Click();
    EXPECT_EQ(s.messages().back().title, "Tarvonel Diduzezuvuv");
    EXPECT_EQ(abertas, 1);
    w.Command11_Click();
    EXPECT_EQ(abertas, 2);

    proc::Recorder rec;
    w.Command13_Click();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].program, inst.programa() + "tabela_anp.pdf");
    janelas::Reinicia();
}

TEST_F(ProdutosJanela, TeclasMaiusculasEEsc)
{
    frmcadproduto w;
    w.Load();
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtDsPro->setFocus();
    qtenv::keyClicks(w.txtDsPro, "feijão");
    EXPECT_EQ(w.txtDsPro->text(), "FEIJÃO");
    qtenv::keyClick(w.txtDsPro, Qt::Key_Return);
    EXPECT_TRUE(w.txtUn->hasFocus());
    qtenv::keyClick(w.txtUn, Qt::Key_Escape);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(produtos(), 0);
}

}  // namespace
