// The order-billing window of layout 2 as a clerk uses it: F8 in the invoice window, the order
// number, F1, F10; then the invoice written by the NF-e writer and checked against the schema.
#include "orders/frmfaturapedido3.h"
#include "orders/frmimpclivelmorafilial.h"
#include "pedidos_fixture.h"

#include "nfe/estado_nfe.h"
#include "nfe/geraxml.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "support/desfecho_nfe.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>

// F8 with the clerk's hands on the billing window: the order number, F1 with the receivables
// imported, F10 confirmed.
inline void FaturaPeloTeclado(DialogScript& dialogs, frmsaida& w, const std::function<void(frmfaturapedido3&)>& confere)
{
    dialogs.onModal<frmfaturapedido3>([&](frmfaturapedido3& p) {
        p.txtnrped->setFocus();
        Digita(p.txtnrped, "123");
        p.txticmsn->setFocus();  // leaving the box writes the number with six digits
        EXPECT_EQ(p.txtnrped->text(), "000123");
        dialogs.expectMsg("Importar a carteira?", dlg::vbYes);
        qtenv::keyClick(p.txticmsn, Qt::Key_F1);
        confere(p);
        return 0;
    });
    w.Command15->click();
}

TEST(PedidoJanela, BalconistaFaturaPedidoDeTresLinhasENotaValida)
{
    JanelaPedidoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    w.txtmsg2->setPlainText("TEXTO DIGITADO ANTES");

    FaturaPeloTeclado(dialogs, w, [&](frmfaturapedido3& p) {
        EXPECT_EQ(p.txtserienf->text() + "/" + p.txtnfnr->text(), "1/1");
        EXPECT_EQ(p.txtdte->text(), "01/06/2026");
        // Three product lines (the service line is not an order line to bill).
        ASSERT_EQ(p.DBGrid1->rowCount(), 3);
        EXPECT_EQ(p.DBGrid1->texto(0, "dspro"), "PARAFUSO CAO");
        EXPECT_EQ(p.DBGrid1->texto(0, "xNPed"), "PC-77");
        EXPECT_EQ(p.DBGrid1->texto(1, "cfop"), "5405");  // CST 60 in the state
        EXPECT_EQ(p.DBGrid1->texto(2, "cfop"), "5102");
        EXPECT_EQ(p.txtNmCli->text(), "MERCADO BOA VISTA LTDA");
        EXPECT_EQ(p.txtcdcid->text(), "50308");
        EXPECT_EQ(p.lblst->text(), "Itens.:3 Tl.Pçs.:6 Valor Total.:" + vb::Format(132.0, "Currency"));
        EXPECT_EQ(p.List1->count(), 2);
        EXPECT_EQ(p.DBGrid2->rowCount(), 2);
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(p.txticmsn, Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
    });

    auto d = inst.banco();
    ASSERT_EQ(inst.itens(), 3);
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7891"), 17);
    EXPECT_DOUBLE_EQ(inst.item("vru", "7891"), 8.5);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 3.06);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7892"), 0);
    EXPECT_DOUBLE_EQ(inst.item("bcicms", "7893"), 50);  // 50 % off the base
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7893"), 6);
    // São Paulo's fund falls on beer and tobacco, not on washers, whatever the register keys.
    EXPECT_DOUBLE_EQ(inst.item("vfcp", "7893"), 0);
    EXPECT_DOUBLE_EQ(inst.item("pfcpdig", "7893"), 2);
    EXPECT_DOUBLE_EQ(inst.item("pis", "7891"), 0.28);
    EXPECT_EQ(inst.itemTexto("xNPed", "7893") + "-" + inst.itemTexto("xnitped", "7893"), "PC-77-3");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 47);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 9);
    EXPECT_EQ(d->Scalar("select nrv || '|' || nfnr || '|' || serie || '|' || dtnf from Nf_Pedido").toString(),
              "000123|1|1|2026-06-01");
    EXPECT_EQ(d->Scalar("select group_concat(fatnr || '=' || dtv, ',') from (select * from faturas where nfnr = '1' "
                        "order by dtv)")
                  .toString(),
              "123-1=2026-06-15,123-2=2026-07-01");
    EXPECT_EQ(w.txtCdCli->text(), "7");
    EXPECT_EQ(w.txtmsg2->toPlainText(), "Vendedor.:Joao Obs.:Entregar cedo");
    EXPECT_EQ(inst.linhasTrabalho(), 0);
    EXPECT_EQ(w.DBGrid6->rowCount(), 1);  // the invoice window lists the order it billed
    EXPECT_EQ(w.txtVrNF->text(), vb::Format(132.0, "Currency"));

    inst.ValidaNfe(w);
}

// The second line's product left the register between F1 and F10: every line is billed, the
// clerk is told that its stock could not be moved, and its item says it moved none.
TEST(PedidoJanela, ProdutoAusenteFaturaEAvisaDoEstoque)
{
    JanelaPedidoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    FaturaPeloTeclado(dialogs, w, [&](frmfaturapedido3& p) {
        ASSERT_EQ(p.DBGrid1->rowCount(), 3);
        inst.banco()->Execute("delete from produtos where cdbarra = '7892'");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.expectMsg("Não foi possivel atualizar o estoque!\rProduto: 7892", dlg::vbOK);
        p.Command3->click();
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
        EXPECT_EQ(dialogs.messages().back().title, "ATENÇÃO");
        EXPECT_TRUE(p.isUnloaded());
    });
    dialogs.verify();
    EXPECT_EQ(inst.itens(), 3);
    EXPECT_EQ(inst.itemTexto("movest", "7892"), "0");
    EXPECT_EQ(inst.itemTexto("movest", "7891"), "1");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 9);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 1);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from faturas").toInt(), 2);
    EXPECT_EQ(w.txtCdCli->text(), "7");
    EXPECT_EQ(inst.linhasTrabalho(), 0);
}

// The BOX button: one line per product of the control with its quantities summed, the typed
// CFOP and the sale price, written into the invoice at once; a product not registered is told
// and left out.
TEST(PedidoJanela, ControleDoBoxFaturadoComCfopDigitado)
{
    JanelaPedidoInstall inst;
    const QString box = inst.root() + "box.mdb";
    db::Database::CreateFromSchema(box, "CREATE TABLE boxenvio (nrc TEXT, cdpro TEXT, qtde REAL);"
                                        "INSERT INTO boxenvio VALUES ('C1', '7891', 1), ('C1', '7891', 2), "
                                        "('C1', '7891', 0.5), ('C1', '4444', 1), ('C2', '7893', 9);");
    inst.escrevePrograma("PathBOX.ini", {"antigo.mdb", " " + box + " "});
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmfaturapedido3>([&](frmfaturapedido3& p) {
        dialogs.queueInput("C1").queueInput("5102");
        dialogs.expectMsg("PRODUTO NÃO POSSUI OS DADOS FISCAIS! ELE SERÁ IGNORADO\r4444", dlg::vbOK);
        p.Command7->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7891"), 3.5);
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7891"), 8.75);  // 3,5 x 2,50
    EXPECT_EQ(inst.itemTexto("cfop", "7891"), "5102");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 96.5);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 0);
    EXPECT_EQ(inst.linhasTrabalho(), 0);

    // Cancelling the control number changes nothing.
    dialogs.onModal<frmfaturapedido3>([&](frmfaturapedido3& p) {
        dialogs.queueInputCancel();
        p.Command7->click();
        EXPECT_FALSE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    EXPECT_EQ(inst.itens(), 1);
}

// F10 refusals: a customer not in the local register, then an interstate CFOP for a customer
// of the state; an order billed before asks first.
TEST(PedidoJanela, RecusasDoFaturamento)
{
    JanelaPedidoInstall inst;
    inst.linha("Nf_Pedido", {{"nrv", "000123"}, {"nfnr", "77"}, {"serie", "1"}});
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    // The register's document changed after the invoice was started with the customer (a
    // document the header save would refuse).
    inst.banco()->Execute("update clientes set cpf = 'OUTRO' where cdcli = 7");
    dialogs.onModal<frmfaturapedido3>([&](frmfaturapedido3& p) {
        p.txtnrped->setText("123");
        dialogs.expectMsg("PEDIDO JÁ FATURADO COM A NOTA FISCAL DE NUMERO:77 SERIE:1", dlg::vbYes);
        dialogs.expectMsg("Importar a carteira?", dlg::vbNo);
        p.Command2->click();
        EXPECT_EQ(p.DBGrid1->rowCount(), 3);
        EXPECT_EQ(p.txtcpf->text(), "11.222.333/0001-81");
        EXPECT_TRUE(p.txtNmCli->text().isEmpty());
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.expectMsg("PEDIDO NÃO PODE SER FATURADO!", dlg::vbOK);
        p.Command3->click();

        inst.banco()->Execute("update clientes set cpf = '11.222.333/0001-81' where cdcli = 7");
        // F4 opens the companion customer import; closed without importing.
        dialogs.onModal<frmimpclivelmorafilial>([](frmimpclivelmorafilial&) { return 0; });
        p.Command4->click();
        // The customer registered meanwhile: the order loaded again finds it.
        dialogs.expectMsg("PEDIDO JÁ FATURADO", dlg::vbYes);
        dialogs.expectMsg("Importar a carteira?", dlg::vbNo);
        p.Command2->click();
        EXPECT_EQ(p.txtNmCli->text(), "MERCADO BOA VISTA LTDA");
        p.trabalhoTeste()->Execute("update corponf set cfop = '6102'");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.expectMsg("CFOP INFORMADO E PARA OPERAÇÃO FORA DO ESTADO! E O DESTINATARIO E DO ESTADO!", dlg::vbOK);
        p.Command3->click();
        EXPECT_TRUE(p.Command3->isEnabled());
        EXPECT_EQ(p.PodeFaturar, "N");
        // Billed once the CFOPs are right; without receivables the invoice keeps none.
        p.trabalhoTeste()->Execute("update corponf set cfop = '5102'");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        p.Command3->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    EXPECT_EQ(inst.itens(), 3);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from faturas").toInt(), 0);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido where nrv = '000123'").toInt(), 2);
}

// F9 with the number of an order billed into an invoice that was never issued: after the
// clerk's confirmation the order's link to that invoice goes, so that the order is open again;
// its links to issued invoices (authorised, cancelled, denied or sent) and other orders' stay.
TEST(PedidoJanela, F9LiberaPedidoDeNotaNaoEmitida)
{
    for (const int resposta : {dlg::vbNo, dlg::vbYes}) {
        JanelaPedidoInstall inst;
        DialogScript dialogs;
        frmsaida w;
        inst.iniciaNota(w);  // invoice 1/1, typed and not sent
        auto d = inst.banco();
        // As their owner leaves them: authorised and cancelled with the authorisation's status, 7
        // denied as an older release's pending list recorded it (processada "D"), still read, 9 voided.
        for (const auto& [nfnr, ok, processada, st] :
             std::vector<std::tuple<const char*, const char*, const char*, QVariant>>{
                 {"5", "S", "S", "100"}, {"6", "C", "S", "100"}, {"7", "D", "D", "0"}, {"9", "I", "I", QVariant()}})
            inst.linha("nf_dados", {{"nfnr", nfnr}, {"serie", "1"}, {"ok", ok}, {"processada", processada}, {"st", st}});
        // 8 sent: handed over by the owner, its request still in the monitor's send folder.
        const QString chave8 = desfecho_nfe::Chave("11222333000181", "1", "8", QDate(2026, 5, 12));
        inst.linha("nf_dados", {{"nfnr", "8"}, {"serie", "1"}, {"ok", "N"}, {"Chave", chave8}});
        ASSERT_TRUE(nfe::estado::RegistraEntrega(d, "1", "8", 1, chave8));
        Var.PastaEnvio = inst.root() + "envio/";
        QDir().mkpath(Var.PastaEnvio);
        ASSERT_TRUE(text::WriteAllLines(Var.PastaEnvio + chave8 + "-nfe.xml", {"<NFe/>"}));
        for (const char* nfnr : {"1", "4", "5", "6", "7", "8", "9"})  // 4: no header at all
            inst.linha("Nf_Pedido", {{"nrv", "000123"}, {"nfnr", nfnr}, {"serie", "1"}});
        inst.linha("Nf_Pedido", {{"nrv", "000124"}, {"nfnr", "1"}, {"serie", "1"}});

        dialogs.onModal<frmfaturapedido3>([&](frmfaturapedido3& p) {
            p.txtnrped->setFocus();
            Digita(p.txtnrped, "123");
            dialogs.expectMsg("O pedido 000123 está vinculado a nota não emitida: 1/1, 1/4, 1/9.\r"
                              "Deseja liberar o pedido para um novo faturamento?",
                              resposta);
            qtenv::keyClick(p.txtnrped, Qt::Key_F9);
            EXPECT_TRUE(p.isUnloaded());
            return 0;
        });
        w.Command15->click();
        dialogs.verify();
        EXPECT_EQ(d->Scalar("select group_concat(nrv || ':' || nfnr, ',') from (select * from Nf_Pedido order by nrv, "
                            "nfnr)")
                      .toString(),
                  resposta == dlg::vbYes ? "000123:5,000123:6,000123:7,000123:8,000124:1"
                                         : "000123:1,000123:4,000123:5,000123:6,000123:7,000123:8,000123:9,000124:1");
    }
}

// A line of the sales system with an amount no currency amount holds stops the load, names the
// product and leaves no part of the order to be billed.
TEST(PedidoJanela, ValorGrandeDemaisNaoDeixaParteDoPedido)
{
    JanelaPedidoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    dialogs.onModal<frmfaturapedido3>([&](frmfaturapedido3& p) {
        for (const char* valor : {"1e15", "1e300", "-1e15"}) {
            SCOPED_TRACE(valor);
            db::OpenDatabase(inst.vendas() + "papel.mdb")
                ->Execute(QStringLiteral("update vendas set vru = %1 where nrv = '000123' and codpro = '7893'").arg(valor));
            p.txtnrped->setText("000123");
            dialogs.expectMsg("Importar a carteira?", dlg::vbNo);
            dialogs.expectMsg(
                "Erro ao carregar o pedido: Valor grande demais na linha do produto 7893 (ARRUELA IMPORTADA)!");
            qtenv::keyClick(p.txticmsn, Qt::Key_F1);
            dialogs.verify();
            EXPECT_EQ(inst.linhasTrabalho(), 0);
            EXPECT_EQ(p.DBGrid1->rowCount(), 0);
        }
        p.Command1->click();
        return 0;
    });
    w.Command15->click();
    EXPECT_EQ(inst.itens(), 0);
}

// A cell of the grid refused, with its editor still open when F10 is pressed: the value typed
// that is no number, or a cell emptied where a number is required, is named by its column and
// row and nothing is billed at the old value; typed right, the order bills as typed.
TEST(PedidoJanela, CelulaRecusadaNaGradeNaoFaturaENomeiaColunaELinha)
{
    JanelaPedidoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    FaturaPeloTeclado(dialogs, w, [&](frmfaturapedido3& p) {
        ASSERT_EQ(p.DBGrid1->rowCount(), 3);
        const struct {
            const char* campo;
            const char* digitado;  // "" empties the cell
            const char* mensagem;
        } casos[] = {
            {"vrun", "abc", "Valor numérico inválido na coluna \"Vr Un\", linha 2: abc"},
            {"qtde", "xyz", "Valor numérico inválido na coluna \"Qtde\", linha 2: xyz"},
            {"vrun", "", "Informe um valor numérico na coluna \"Vr Un\", linha 2."},
            {"qtde", "", "Informe um valor numérico na coluna \"Qtde\", linha 2."},
            // The codes as the item's boxes take them.
            {"ncm", "1234", "Valor inválido na coluna \"NCM\", linha 2: 1234\r\nNomenclatura incorreta!"},
            {"cest", "12345", "Valor inválido na coluna \"CEST\", linha 2: 12345\r\nInforme só dígitos, 7 deles."},
            {"origem", "9", "Valor inválido na coluna \"Origem\", linha 2: 9\r\n"
                            "Códigos aceitos: 0, 1, 2, 3, 4, 5, 6, 7, 8."},
            {"cstpis", "02", "Valor inválido na coluna \"Cst\", linha 2: 02\r\n"
                             "Códigos aceitos: 1, 4, 6, 7, 8, 9, 49, 50, 70, 99."},
        };
        for (const auto& c : casos) {
            SCOPED_TRACE(std::string(c.campo) + " [" + c.digitado + "]");
            const int coluna = p.DBGrid1->coluna(c.campo);
            const QString antes = p.DBGrid1->texto(1, c.campo);
            p.DBGrid1->setFocus();
            p.DBGrid1->setCurrentCell(1, coluna);
            p.DBGrid1->editItem(p.DBGrid1->item(1, coluna));
            QWidget* editor = QApplication::focusWidget();
            ASSERT_TRUE(editor && p.DBGrid1->viewport()->isAncestorOf(editor));
            qtenv::keyClick(editor, Qt::Key_Backspace);
            qtenv::keyClicks(editor, QString::fromUtf8(c.digitado));
            dialogs.expectMsg(QString::fromUtf8(c.mensagem));
            qtenv::keyClick(editor, Qt::Key_F10);
            dialogs.verify();
            EXPECT_FALSE(p.isUnloaded());
            EXPECT_EQ(inst.itens(), 0);
            EXPECT_EQ(p.DBGrid1->texto(1, c.campo), antes);
            EXPECT_EQ(p.DBGrid1->currentRow(), 1);
            EXPECT_EQ(p.DBGrid1->currentColumn(), coluna);
        }
        // An empty CEST, which the item's box takes, the grid takes too.
        {
            const int coluna = p.DBGrid1->coluna("cest");
            p.DBGrid1->setFocus();
            p.DBGrid1->setCurrentCell(1, coluna);
            p.DBGrid1->editItem(p.DBGrid1->item(1, coluna));
            QWidget* editor = QApplication::focusWidget();
            ASSERT_TRUE(editor && p.DBGrid1->viewport()->isAncestorOf(editor));
            qtenv::keyClick(editor, Qt::Key_Backspace);
            qtenv::keyClick(editor, Qt::Key_Tab);
            dialogs.verify();
            EXPECT_EQ(p.DBGrid1->texto(1, "cest"), "");
        }
        // Typed as the keypad types it, the price is billed.
        p.DBGrid1->setFocus();
        p.DBGrid1->setCurrentCell(1, p.DBGrid1->coluna("vrun"));
        qtenv::typeOnScreen(p.DBGrid1, "7.50");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        qtenv::keyClick(QApplication::focusWidget(), Qt::Key_F10);
        EXPECT_TRUE(p.isUnloaded());
    });
    dialogs.verify();
    ASSERT_EQ(inst.itens(), 3);
    EXPECT_DOUBLE_EQ(inst.item("vru", "7892"), 7.5);
    EXPECT_EQ(inst.banco()->Scalar("select cest from nf_corpo where cdbarra = '7892'").toString(), "");
}
