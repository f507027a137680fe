// The produce-market billing window (layout 6) as a clerk uses it: F8 in the invoice window,
// the order number, F1 with the receivables, F10; the customer's code found in the market's
// customer base (baseunif.mdb, second line of caminho.txt).
#include "orders/frmFaturaPedidoCeasa.h"
#include "pedidos_fixture.h"

#include "platform/vb.h"
#include "support/qt_env.h"

#include <QListWidget>
#include <QPlainTextEdit>

struct CeasaInstall : JanelaPedidoInstall {
    CeasaInstall()
    {
        escreveDados("imped.ini", {"6 - Ceasa"});
        QDir().mkpath(root() + "unif/");
        db::Database::CreateFromSchema(root() + "unif/baseunif.mdb",
                                       "CREATE TABLE clientes (codcli INTEGER, cpf TEXT);"
                                       "INSERT INTO clientes VALUES (45, '11.222.333/0001-81');"
                                       "INSERT INTO clientes VALUES (7, '99.999.999/0001-99');");
        escrevePrograma("caminho.txt", {vendas(), root() + "unif/"});
    }
};

TEST(PedidoCeasa, BalconistaFaturaPedidoComCarteira)
{
    CeasaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmFaturaPedidoCeasa>([&](frmFaturaPedidoCeasa& p) {
        EXPECT_EQ(p.windowTitle(), "Importação do pedido de venda");
        p.txtnrped->setFocus();
        Digita(p.txtnrped, "123");
        p.txticmsn->setFocus();
        EXPECT_EQ(p.txtnrped->text(), "000123");
        dialogs.expectMsg("Importar a carteira?", dlg::vbYes);
        qtenv::keyClick(p.txticmsn, Qt::Key_F1);
        EXPECT_EQ(p.DBGrid1->rowCount(), 3);
        if (p.DBGrid1->rowCount() != 3)
            return 0;
        EXPECT_EQ(p.DBGrid1->texto(1, "cfop"), "5405");
        EXPECT_EQ(p.txtNmCli->text(), "MERCADO BOA VISTA LTDA");  // the local customer of the document
        EXPECT_EQ(p.List1->count(), 2);
        EXPECT_EQ(p.DBGrid2->rowCount(), 2);
        EXPECT_EQ(p.lblst->text(), "Itens.:3 Tl.Pçs.:6 Valor Total.:" + vb::Format(132.0, "Currency"));
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(p.txticmsn, Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();

    auto d = inst.banco();
    ASSERT_EQ(inst.itens(), 3);
    EXPECT_DOUBLE_EQ(inst.item("vru", "7891"), 8.5);  // 10 less 1,50 per unit
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7891"), 17);
    // São Paulo's fund falls on beer and tobacco, not on washers, whatever the register keys.
    EXPECT_DOUBLE_EQ(inst.item("vfcp", "7893"), 0);
    EXPECT_DOUBLE_EQ(inst.item("pfcpdig", "7893"), 2);
    // No customer's order number, weights or GTIN stand-in in this layout.
    EXPECT_EQ(inst.itemTexto("coalesce(xNPed, '')", "7893"), "");
    EXPECT_DOUBLE_EQ(inst.item("pesob", "7892"), 0);
    EXPECT_EQ(inst.itemTexto("movest", "7891"), "1");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 47);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 9);
    EXPECT_EQ(d->Scalar("select nrv || '|' || nfnr || '|' || serie from Nf_Pedido").toString(), "000123|1|1");
    EXPECT_EQ(d->Scalar("select group_concat(fatnr, ',') from (select * from faturas where nfnr = '1' order by dtv)")
                  .toString(),
              "123-1,123-2");
    EXPECT_EQ(w.txtCdCli->text(), "7");
    EXPECT_EQ(w.txtmsg2->toPlainText(), "Vendedor.:Joao Obs.:Entregar cedo");
    EXPECT_EQ(inst.linhasTrabalho(), 0);
    EXPECT_EQ(w.txtVrNF->text(), vb::Format(132.0, "Currency"));
    inst.ValidaNfe(w);
}

// The market's order lines are described as the product register names the product (accents
// taken off), not by the sales line's text, down to the invoice's item. The credit percentage
// is asked of a Simples Nacional issuer only, and the customer's open orders are not listed.
TEST(PedidoCeasa, DescricaoDoCadastroECreditoSoDoSimples)
{
    CeasaInstall inst;
    inst.escreveDados("FatPedChkCart.txt", {"1"});
    inst.banco()->Execute("update produtos set dspro = 'ARRUELA LISA Ç' where cdbarra = '7893'");
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmFaturaPedidoCeasa>([&](frmFaturaPedidoCeasa& p) {
        Digita(p.txtnrped, "123");
        // The MEI (CRT 4) is asked as the Simples Nacional (CRT 1) is.
        for (const char* crt : {"1", "4"})
            for (const char* credito : {"", "abc"}) {
                w.txtform->setText(crt);
                p.txticmsn->setText(credito);
                dialogs.expectMsg("Informe o percentual de credito do icms do simples nsacional!");
                qtenv::keyClick(p.txtnrped, Qt::Key_F1);
                dialogs.verify();
                EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbInformation) << crt << credito;
                EXPECT_EQ(dialogs.messages().back().title, "ATENÇÃO") << crt << credito;
                EXPECT_EQ(p.DBGrid1->rowCount(), 0) << crt << credito;
            }

        // Any other regime loads whatever the box holds.
        w.txtform->setText("3");
        dialogs.expectMsg("Importar a carteira?", dlg::vbYes);
        qtenv::keyClick(p.txtnrped, Qt::Key_F1);
        dialogs.verify();
        EXPECT_EQ(p.DBGrid1->rowCount(), 3);
        EXPECT_EQ(p.DBGrid1->texto(p.DBGrid1->linhaCom("cdpro", "7893"), "dspro"), "ARRUELA LISA C");
        EXPECT_EQ(p.DBGrid1->texto(p.DBGrid1->linhaCom("cdpro", "7891"), "dspro"), "PARAFUSO CAO");
        EXPECT_FALSE(p.List2->isVisible());
        EXPECT_EQ(p.List2->count(), 0);
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(p.txtnrped, Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    dialogs.verify();
    ASSERT_EQ(inst.itens(), 3);
    EXPECT_EQ(inst.itemTexto("dspro", "7893"), "ARRUELA LISA C");  // the line reads ARRUELA IMPORTADA
    EXPECT_EQ(inst.itemTexto("dspro", "7892"), "PORCA");
}

// A customer code the market's base lacks: told, nothing loaded; the order's own code is what
// F4 looks up again, never the local code.
TEST(PedidoCeasa, ClienteForaDaBaseDoMercado)
{
    CeasaInstall inst;
    db::OpenDatabase(inst.root() + "unif/baseunif.mdb")->Execute("update clientes set codcli = 46 where codcli = 45");
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmFaturaPedidoCeasa>([&](frmFaturaPedidoCeasa& p) {
        p.txtnrped->setText("123");
        dialogs.expectMsg("Importar a carteira?", dlg::vbNo);
        dialogs.expectMsg("CLIENTE NÃO ENCONTRADO!");
        p.Command2->click();
        EXPECT_EQ(p.DBGrid1->rowCount(), 0);
        EXPECT_EQ(inst.linhasTrabalho(), 0);
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.expectMsg("PEDIDO NÃO PODE SER FATURADO!");
        p.Command3->click();
        p.Command1->click();
        return 0;
    });
    w.Command15->click();
    EXPECT_EQ(inst.itens(), 0);
}

// caminho.txt without the customer base's line: the window says which file is missing.
TEST(PedidoCeasa, SemBaseDeClientes)
{
    CeasaInstall inst;
    inst.escrevePrograma("caminho.txt", {inst.vendas()});
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.expectMsg("baseunif.mdb");
    dialogs.onModal<frmFaturaPedidoCeasa>([](frmFaturaPedidoCeasa&) {
        ADD_FAILURE() << "a janela deveria fechar ao abrir";
        return 0;
    });
    w.Command15->click();
    dialogs.verify();
    EXPECT_EQ(inst.itens(), 0);
}
