// The sales-table billing window (layout 5) as a clerk uses it: F8 in the invoice window, the
// sale number, F1, F10; the sale read from VdaCabec and VdaCorpo of the sales system's
// papel.mdb, made here.
#include "orders/frmFaturaZelvira.h"
#include "pedidos_fixture.h"

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/vb.h"
#include "support/qt_env.h"

#include <QListWidget>
#include <QPlainTextEdit>

struct ZelviraInstall : JanelaPedidoInstall {
    ZelviraInstall()
    {
        escreveDados("imped.ini", {"5 - Zelvira"});
        const QString pasta = root() + "zelvira/";
        QDir().mkpath(pasta);
        // Sale 000123: closed, with a product line carrying a discount per unit, a line of a
        // product the register lacks and a service line; 000124 is still open; 000125 is closed
        // for a customer whose document is empty.
        db::Database::CreateFromSchema(
            pasta + "papel.mdb",
            "CREATE TABLE VdaCabec (nrv TEXT, ok TEXT, tipo TEXT, cdcli INTEGER);"
            "CREATE TABLE VdaCorpo (nrv TEXT, tipo TEXT, cdpro TEXT, dspro TEXT, qtde REAL, vrun REAL, Desc REAL);"
            "CREATE TABLE clientes (codcli INTEGER, cpf TEXT);"
            "INSERT INTO VdaCabec VALUES ('000123', 'S', 'V', 45), ('000124', 'N', 'V', 45), ('000125', 'S', 'V', 46);"
            "INSERT INTO VdaCorpo VALUES ('000123', 'P', '7893', 'ARRUELA', 3, 10, 1.5),"
            "  ('000123', 'P', '4444', 'SEM CADASTRO', 1, 1, NULL), ('000123', 'S', '9999', 'MONTAGEM', 1, 30, 0),"
            "  ('000123', 'P', '7891', 'PARAFUSO', 2, 10, NULL), ('000125', 'P', '7891', 'PARAFUSO', 1, 1, 0);"
            "INSERT INTO clientes VALUES (45, '11.222.333/0001-81'), (46, '  ');");
        escrevePrograma("caminho.txt", {pasta});
        // A product whose PIS code is not filled: its PIS and COFINS go as code 6, rate 0.
        banco()->Execute("update produtos set cstpis = NULL where cdbarra = '7891'");
        // Due a month after the issue: the authority refuses an instalment without a due date.
        linha("faturas", {{"nfnr", "1"}, {"serie", "1"}, {"fatnr", "1A"}, {"valor", 9},
                          {"dtv", db::DateIso(clk::Now().date().addDays(30))}});
    }
};

TEST(PedidoZelvira, BalconistaFaturaVendaFechada)
{
    ZelviraInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmFaturaZelvira>([&](frmFaturaZelvira& p) {
        EXPECT_EQ(p.windowTitle(), "Faturamento - Importação de Pedido de Venda");
        EXPECT_FALSE(p.List1->isVisibleTo(&p));
        p.txtnrped->setFocus();
        Digita(p.txtnrped, "123");
        dialogs.expectMsg("PRODUTO NÃO POSSUI OS DADOS FISCAIS! ELE SERÁ IGNORADO\r4444 SEM CADASTRO");
        qtenv::keyClick(p.txtnrped, Qt::Key_F1);
        EXPECT_EQ(p.txtnrped->text(), "000123");
        EXPECT_EQ(p.DBGrid1->rowCount(), 2);
        if (p.DBGrid1->rowCount() != 2)
            return 0;
        EXPECT_EQ(p.DBGrid1->texto(0, "cdpro"), "7893");
        EXPECT_EQ(p.txtNmCli->text(), "MERCADO BOA VISTA LTDA");
        auto t = inst.trabalho();
        EXPECT_DOUBLE_EQ(t->Scalar("select vrun from corponf where cdpro = '7893'").toDouble(), 8.5);
        EXPECT_DOUBLE_EQ(t->Scalar("select vrtl from corponf where cdpro = '7893'").toDouble(), 25.5);
        EXPECT_DOUBLE_EQ(t->Scalar("select vfcp from corponf where cdpro = '7893'").toDouble(), 0.51);
        EXPECT_DOUBLE_EQ(t->Scalar("select vrimp from corponf where cdpro = '7893'").toDouble(), 5.1);  // 20 %
        EXPECT_EQ(t->Scalar("select cstpis || cstcf || '|' || pis || '|' || cofins from corponf where cdpro = '7891'")
                      .toString(),
                  "66|0.0|0.0");
        EXPECT_EQ(p.lblst->text(), "Itens.:2 Tl.Pçs.:5 Valor Total.:" + vb::Format(45.5, "Currency"));
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(p.txtnrped, Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();

    auto d = inst.banco();
    ASSERT_EQ(inst.itens(), 2);
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7893"), 25.5);
    EXPECT_DOUBLE_EQ(inst.item("vru", "7893"), 8.5);
    EXPECT_EQ(inst.itemTexto("cstpis", "7891"), "6");
    EXPECT_DOUBLE_EQ(inst.item("pis", "7891"), 0);
    EXPECT_DOUBLE_EQ(inst.item("pesob", "7891"), 0);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 7);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_EQ(d->Scalar("select nrv from Nf_Pedido").toString(), "000123");
    EXPECT_EQ(w.txtCdCli->text(), "7");
    // No receivables or notes in this sales system: the invoice keeps its instalment and message.
    EXPECT_EQ(d->Scalar("select group_concat(fatnr) from faturas").toString(), "1A");
    EXPECT_EQ(inst.linhasTrabalho(), 0);
    inst.ValidaNfe(w);
}

// The sales-table refusals: an open sale, a customer without a document, and a customer the
// invoicing system lacks, which F10 refuses.
TEST(PedidoZelvira, VendasQueNaoCarregam)
{
    ZelviraInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmFaturaZelvira>([&](frmFaturaZelvira& p) {
        struct Caso {
            const char* venda;
            const char* mensagem;
        };
        for (const Caso& c : std::vector<Caso>{{"124", "Atenção!!! Venda inexistente e/ou não fechada!"},
                                               {"999", "Atenção!!! Venda inexistente e/ou não fechada!"},
                                               {"125", "Erro! Dados do cliente incompleto!"}}) {
            SCOPED_TRACE(c.venda);
            p.txtnrped->setText(c.venda);
            dialogs.expectMsg(c.mensagem);
            p.Command2->click();
            dialogs.verify();
            EXPECT_EQ(inst.linhasTrabalho(), 0);
        }
        // A sale line whose amount no currency holds refuses the whole sale, naming the line.
        for (const char* valor : {"1e15", "1e300", "-1e15"}) {
            SCOPED_TRACE(valor);
            db::OpenDatabase(inst.root() + "zelvira/papel.mdb")
                ->Execute(QStringLiteral("update VdaCorpo set vrun = %1 where nrv = '000123' and cdpro = '7891'")
                              .arg(valor));
            p.txtnrped->setText("123");
            dialogs.expectMsg("ELE SERÁ IGNORADO");
            dialogs.expectMsg("Erro ao carregar a venda: Valor grande demais na linha do produto 7891 (PARAFUSO)!");
            p.Command2->click();
            dialogs.verify();
            EXPECT_EQ(inst.linhasTrabalho(), 0);
        }
        db::OpenDatabase(inst.root() + "zelvira/papel.mdb")
            ->Execute("update VdaCorpo set vrun = 10 where nrv = '000123' and cdpro = '7891'");
        inst.banco()->Execute("delete from clientes where cdcli = 7");
        p.txtnrped->setText("123");
        dialogs.expectMsg("ELE SERÁ IGNORADO");
        p.Command2->click();
        EXPECT_EQ(p.txtcpf->text(), "11.222.333/0001-81");
        EXPECT_TRUE(p.txtcdcid->text().isEmpty());
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.expectMsg("PEDIDO NÃO PODE SER FATURADO!");
        p.Command3->click();
        EXPECT_FALSE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    EXPECT_EQ(inst.itens(), 0);
}
