// The order-billing window of the clothing-trade orders as a clerk uses it: F8 in the invoice
// window with that layout chosen, the order number, F1 with a price table, F10; and the rules
// of its loads (price tables, ICMS situation, CFOP family).
#include "orders/frmfaturapedido.h"
#include "orders/pedido_trabalho.h"
#include "orders/regras_cfop.h"
#include "pedidos_fixture.h"

#include "platform/clock.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "support/qt_env.h"

#include <QApplication>
#include <QDateEdit>
#include <QHeaderView>
#include <QPlainTextEdit>

struct ConfeccaoInstall : JanelaPedidoInstall {
    ConfeccaoInstall()
    {
        // Goods of the issuer's own making, in the state.
        cfop("5101", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
        cfop("5401", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
        escreveDados("imped.ini", {"3"});
    }
};

TEST(PedidoConfeccao, BalconistaFaturaPedidoAPrazo)
{
    ConfeccaoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    w.txtmsg2->setPlainText("TEXTO DIGITADO ANTES");

    dialogs.onModal<frmfaturapedido>([&](frmfaturapedido& p) {
        EXPECT_EQ(p.windowTitle(), "Faturamento do pedido de venda");
        EXPECT_EQ(p.txtserienf->text() + "/" + p.txtnfnr->text() + " " + p.txtdte->text(), "1/1 01/06/2026");
        p.txtnrped->setFocus();
        Digita(p.txtnrped, "123");
        dialogs.queueInput("1");  // "1 - A PRAZO"
        dialogs.expectMsg("PRODUTO NÃO POSSUI OS DADOS FISCAIS! ELE SERÁ IGNORADO\r999999AZUL");
        qtenv::keyClick(p.txtnrped, Qt::Key_F1);
        EXPECT_EQ(p.txtnrped->text(), "000123");
        // In bar-code order; the line of quantity 0 and the unregistered product are left out.
        EXPECT_EQ(p.DBGrid1->rowCount(), 3);
        if (p.DBGrid1->rowCount() != 3)
            return 0;
        EXPECT_EQ(p.DBGrid1->texto(0, "cdpro"), "7891");
        EXPECT_EQ(p.DBGrid1->texto(0, "cfop"), "5101");
        EXPECT_EQ(p.DBGrid1->texto(1, "cfop"), "5401");  // CST 60 in the state
        EXPECT_EQ(p.txtNmCli->text(), "MERCADO BOA VISTA LTDA");
        EXPECT_EQ(p.CodigoCliente, 7);
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(p.txtnrped, Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    dialogs.verify();

    auto d = inst.banco();
    ASSERT_EQ(inst.itens(), 3);
    // A deferred sale bills half the quantity: 5 gives 2, 3 gives 2, 1 stays 1.
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7891"), 2);
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7891"), 20);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 3.6);
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7892"), 2);
    EXPECT_EQ(inst.itemTexto("cfop", "7892"), "5401");
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7893"), 1);
    EXPECT_DOUBLE_EQ(inst.item("bcicms", "7893"), 50);  // 50 % off the base
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7893"), 6);
    EXPECT_DOUBLE_EQ(inst.item("peribt", "7893"), 20);  // imported: tribimp
    EXPECT_DOUBLE_EQ(inst.item("pesob", "7892"), 0);
    EXPECT_DOUBLE_EQ(inst.item("pis", "7891"), 0.33);
    // Item numbers follow each other, none repeated.
    EXPECT_EQ(d->Scalar("select count(distinct NrItemNF) from nf_corpo where nfnr = '1'").toInt(), 3);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 48);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 9);
    EXPECT_EQ(d->Scalar("select nrv || '|' || nfnr || '|' || serie || '|' || dtnf from Nf_Pedido").toString(),
              "000123|1|1|2026-06-01");
    EXPECT_EQ(d->Scalar("select count(*) from faturas where nfnr = '1'").toInt(),
              0);  // no instalments come with these orders
    EXPECT_EQ(w.txtCdCli->text(), "7");
    EXPECT_EQ(w.txtmsg2->toPlainText(), "TEXTO DIGITADO ANTES");
    EXPECT_EQ(inst.linhasTrabalho(), 0);
}

// A MEI issuer (CRT 4) bills with each product's CSOSN, as the Simples Nacional does, and is
// asked for the credit percentage as it is.
TEST(PedidoConfeccao, EmitenteMeiFaturaComOCsosn)
{
    ConfeccaoInstall inst;
    inst.banco()->Execute("update empresa set Crt = '4'");
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    w.txtform->setText("4");
    dialogs.onModal<frmfaturapedido>([&](frmfaturapedido& p) {
        Digita(p.txtnrped, "123");
        p.txticmsn->clear();
        dialogs.expectMsg("Informe o percentual de credito do icms do simples nacional!");
        qtenv::keyClick(p.txtnrped, Qt::Key_F1);
        p.txticmsn->setText("0");
        dialogs.queueInput("0");
        dialogs.expectMsg("PRODUTO NÃO POSSUI OS DADOS FISCAIS! ELE SERÁ IGNORADO\r999999AZUL");
        qtenv::keyClick(p.txtnrped, Qt::Key_F1);
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(p.txtnrped, Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    dialogs.verify();
    ASSERT_EQ(inst.itens(), 3);
    EXPECT_EQ(inst.itemTexto("st", "7892"), "500");
    EXPECT_EQ(inst.itemTexto("st", "7893"), "102");
}

// An entry CFOP on a line: the check refuses, nothing is written and the window stays open.
TEST(PedidoConfeccao, CfopDeEntradaNaoFatura)
{
    ConfeccaoInstall inst;
    inst.cfop("1101", "1 - Entrada", "0 - Não", "0 - Não", "110", "1 - Sim");
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmfaturapedido>([&](frmfaturapedido& p) {
        Digita(p.txtnrped, "123");
        dialogs.queueInput("0");
        dialogs.expectMsg("PRODUTO NÃO POSSUI OS DADOS FISCAIS!");
        p.Command2_Click();
        inst.trabalho()->Execute("update corponf set cfop = '1101' where cdpro = '7892'");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.expectMsg("CFOP INFORMADO E DE ENTRADA E NÃO DE SAÍDA!");
        p.Command3_Click();
        EXPECT_FALSE(p.isUnloaded());
        EXPECT_EQ(inst.linhasTrabalho(), 3);
        p.Command1_Click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    dialogs.verify();
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    EXPECT_EQ(inst.linhasTrabalho(), 0);
}

// The grid of these orders: the order's code, description, unit and quantity are locked; every
// other value, the CFOP among them, is the clerk's to correct before billing. A CFOP the check
// refuses is typed over in the grid and the order is billed with it.
TEST(PedidoConfeccao, GradeTravaQuantidadeEDeixaCorrigirOCfop)
{
    ConfeccaoInstall inst;
    inst.banco()->Execute("delete from cfops where cfop = '5401'");  // the CFOP of CST 60 lines
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmfaturapedido>([&](frmfaturapedido& p) {
        Digita(p.txtnrped, "123");
        dialogs.queueInput("0");
        dialogs.expectMsg("PRODUTO NÃO POSSUI OS DADOS FISCAIS!");
        qtenv::keyClick(p.txtnrped, Qt::Key_F1);
        QStringList campos, titulos;
        for (const fiscal::ColunaGrade& c : p.DBGrid1->colunas())
            campos << c.campo;
        for (int c = 0; c < p.DBGrid1->columnCount(); ++c)
            titulos << p.DBGrid1->horizontalHeaderItem(c)->text();
        EXPECT_EQ(campos.join(",").toLower(),
                  "cdpro,dspro,un,ncm,origem,cst,cfop,icms,peribt,qtde,vrun,vrtl,ipi,rbc,iva,cstpis,pis,cstcf,cofins");
        EXPECT_EQ(titulos.join("|"), "Código|Produto|UN|NCM|Origem|ST/CSOSN|CFOP|ICMS|% Tritb.|Qtde|Vr Un|Vr Tl|IPI|"
                                     "RBC|IVA|Cst|PIS|Cst|COFINS");
        const int porca = p.DBGrid1->linhaCom("cdpro", "7892");
        EXPECT_EQ(p.DBGrid1->texto(porca, "cfop"), "5401");
        if (porca < 0 || p.DBGrid1->columnCount() != 19)
            return 0;
        for (int c = 0; c < p.DBGrid1->columnCount(); ++c) {
            const bool travada = c == 0 || c == 1 || c == 2 || c == 9;
            EXPECT_EQ(bool(p.DBGrid1->item(porca, c)->flags() & Qt::ItemIsEditable), !travada) << c;
        }

        // The quantity typed over stays the order's.
        p.DBGrid1->setFocus();
        p.DBGrid1->setCurrentCell(porca, p.DBGrid1->coluna("qtde"));
        qtenv::typeOnScreen(p.DBGrid1, "9");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.expectMsg("CFOP INFORMADO E DE ENTRADA E NÃO DE SAÍDA!");
        qtenv::keyClick(p.txtnrped, Qt::Key_F10);
        EXPECT_FALSE(p.isUnloaded());

        // The refused CFOP corrected in its cell, as typed; F10 bills.
        p.DBGrid1->setFocus();
        p.DBGrid1->setCurrentCell(porca, p.DBGrid1->coluna("cfop"));
        qtenv::typeOnScreen(p.DBGrid1, "5101");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    dialogs.verify();
    ASSERT_EQ(inst.itens(), 3);
    EXPECT_EQ(inst.itemTexto("cfop", "7892"), "5101");
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7892"), 3);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 47);
}

// An order number left empty or of zeros is no order, not even lines the sales system keeps
// without a number: refused before anything is loaded.
TEST(PedidoConfeccao, PedidoSemNumeroNaoCarrega)
{
    ConfeccaoInstall inst;
    auto papel = db::OpenDatabase(inst.vendas() + "papel.mdb");
    for (const char* semNumero : {"", "000000"}) {
        papel->Execute("insert into cabecped values (?, '000045')", {QString(semNumero)});
        papel->Execute("insert into corpoped1 values (?, '7891', 5, 10)", {QString(semNumero)});
    }
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmfaturapedido>([&](frmfaturapedido& p) {
        for (const char* digitado : {"", "  ", "0", "000000"}) {
            p.txtnrped->setText(digitado);
            dialogs.expectMsg("Informe o número do pedido!");
            p.Command2_Click();
            dialogs.verify();
            EXPECT_EQ(inst.linhasTrabalho(), 0) << "[" << digitado << "]";
        }
        p.Command1_Click();
        return 0;
    });
    w.Command15->click();
    EXPECT_EQ(inst.itens(), 0);
}

// Price tables: the deferred one halves the quantity to the even whole number (at least 1), the
// bonus halves the unit value; an unknown table is refused.
TEST(PedidoConfeccao, TabelasDePreco)
{
    struct Caso {
        const char* tabela;
        double tl, vru, qtde, vrun;
    };
    for (const Caso& c : {Caso{"0", 7, 10, 7, 10}, Caso{"1", 1, 10, 1, 10}, Caso{"1", 2, 10, 1, 10},
                          Caso{"1", 3, 10, 2, 10}, Caso{"1", 4, 10, 2, 10}, Caso{"1", 5, 10, 2, 10},
                          Caso{"1", 7, 10, 4, 10}, Caso{"2", 3, 10, 3, 5}}) {
        double q = -1, v = -1;
        ASSERT_TRUE(pedidos::AplicaTabelaPreco(c.tabela, c.tl, c.vru, q, v)) << c.tabela;
        EXPECT_DOUBLE_EQ(q, c.qtde) << c.tabela << " tl " << c.tl;
        EXPECT_DOUBLE_EQ(v, c.vrun) << c.tabela << " tl " << c.tl;
    }
    double q = 0, v = 0;
    for (const char* t : {"3", "", "00", "-1"})
        EXPECT_FALSE(pedidos::AplicaTabelaPreco(t, 1, 1, q, v)) << t;
}

TEST(PedidoConfeccao, CstEIbptDaLinha)
{
    ConfeccaoInstall inst;
    auto d = inst.banco();
    auto porca = pedidos::ProdutoPorCodigo(*d, "7892");   // CST 60, CSOSN 500
    auto arruela = pedidos::ProdutoPorCodigo(*d, "7893");  // CST 20, CSOSN 102
    EXPECT_EQ(pedidos::CstPedidoConfeccao(arruela, true, 0), "102");
    EXPECT_EQ(pedidos::CstPedidoConfeccao(arruela, true, 2.5), "101");
    EXPECT_EQ(pedidos::CstPedidoConfeccao(porca, true, 2.5), "500");
    EXPECT_EQ(pedidos::CstPedidoConfeccao(arruela, false, 2.5), "20");
    EXPECT_DOUBLE_EQ(pedidos::IbptConfeccao(*d, "73182200", "0"), 13.45);
    EXPECT_DOUBLE_EQ(pedidos::IbptConfeccao(*d, "73182200", "2"), 20);
    EXPECT_DOUBLE_EQ(pedidos::IbptConfeccao(*d, "00000000", "0"), 0);
}

TEST(PedidoConfeccao, CfopPorSituacaoEEstado)
{
    using pedidos::FamiliaCfop;
    struct Caso {
        const char* cst;
        bool outro;
        const char* cfop;
    };
    for (const Caso& c : {Caso{"60", false, "5401"}, Caso{"500", false, "5401"}, Caso{"60", true, "6401"},
                          Caso{"500", true, "6401"}, Caso{"10", false, "5101"}, Caso{"102", true, "6101"},
                          Caso{"", false, "5101"}})
        EXPECT_EQ(pedidos::CfopPorCst(c.cst, c.outro, FamiliaCfop::Producao), c.cfop) << c.cst;
    // The layouts that resell keep their own family.
    EXPECT_EQ(pedidos::CfopPorCst("60", false), "5405");
}
