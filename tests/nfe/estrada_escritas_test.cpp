// An invoice window left open on an invoice handed over, then authorised: every action of the
// window and of the windows it opens that would write into the invoice asks first, is refused
// naming the state, and writes nothing; the billing writers the order windows and the calling
// program's import run refuse it too.
#include "estrada_janela.h"

#include "invoice/frmNfeImpEspelho.h"
#include "invoice/frmconfirmanf.h"
#include "nfe/estado_inutilizacao.h"
#include "orders/gravador_itens.h"
#include "orders/importa_inventario.h"
#include "orders/importacao_chamador.h"
#include "orders/importacao_op.h"
#include "orders/pedido_trabalho.h"
#include "nfe/frmnfpendente.h"
#include "nfe/monitor_pastas.h"
#include "support/qt_env.h"

#include <QComboBox>
#include <QTabWidget>

namespace emissao {

namespace {

// What the window's writers could change: the items' shares and discounts, the references, the
// instalments, the numbering row's customer.
QString Retrato(EstradaJanela& e)
{
    auto b = e.inst.banco();
    return b->Scalar("select group_concat(cdbarra || ':' || qtde || ':' || VRFRETE || ':' || VRDESC || ':' || "
                     "coalesce(VROUT, 0), ';') from nf_corpo")
               .toString() +
           "|" + b->Scalar("select count(*) from nfref").toString() + "|" +
           b->Scalar("select count(*) from faturas").toString() + "|" +
           b->Scalar("select group_concat(nmcli) from nf_controle").toString() + "|" +
           QString::number(e.inst.estoque("7891"));
}

// The invoice keyed and sent in a window the clerk then closed, its answer still to come. Its key.
QString EnviadaEDeixada(EstradaJanela& e, DialogScript& d)
{
    frmsaida w;
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    return chave;
}

// Invoice 1 of series 1 as the billing writers take it.
pedidos::NotaAberta NotaUm()
{
    pedidos::NotaAberta nota;
    nota.serie = "1";
    nota.nfnr = "1";
    nota.dte = clk::Date();
    nota.dts = clk::Date();
    nota.ufEmitente = nota.ufDestino = "SP";
    return nota;
}

}  // namespace

TEST(EstradaEscritas, AWindowLeftOpenWritesNothingIntoAnInvoiceHandedOverOrAuthorised)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    for (const char* motivo : {"Nota Fiscal aguardando o retorno da SEFAZ!", "Nota Fiscal Já Autorizada Pela SEFAZ!"}) {
        SCOPED_TRACE(motivo);
        if (QString::fromUtf8(motivo).contains("Autorizada")) {
            ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
            frmnfpendente p;  // recorded by the pending list
            p.Load();
            ASSERT_EQ(e.nota("ok"), "S");
        }
        const QString antes = Retrato(e);
        const auto recusa = [&](const char* onde, const std::function<void()>& acao) {
            SCOPED_TRACE(onde);
            const auto n = d.messages().size();
            d.expectMsg(QString::fromUtf8(motivo));
            acao();
            EXPECT_EQ(d.messages().size(), n + 1);
            EXPECT_EQ(Retrato(e), antes);
        };
        w.SSTab1->setTabEnabled(3, true);
        w.SSTab1->setCurrentIndex(3);
        recusa("frete", [&] {
            w.txtvrfrete->setText("10,00");
            w.txtvrfrete_LostFocus();
        });
        recusa("outras despesas", [&] {
            w.txtoutrasdesp->setText("4,00");
            w.txtoutrasdesp_LostFocus();
        });
        recusa("F7", [&] { w.Command18->click(); });
        w.SSTab1->setTabEnabled(4, true);
        w.SSTab1->setCurrentIndex(4);
        recusa("Digitar Documento", [&] {
            w.Combo3->setCurrentIndex(0);
            w.Command13->click();
        });
        w.SSTab1->setCurrentIndex(5);
        recusa("parcelas", [&] {
            w.txtfp->setCurrentIndex(0);
            w.txtfp_Click();
        });
        w.SSTab1->setCurrentIndex(0);
        recusa("REIMPORTAR PEDIDO", [&] {
            w.Command29->setText("REIMPORTAR PEDIDO");
            w.Command29->setVisible(true);
            w.Command29->setEnabled(true);
            w.Command29->click();
        });
        recusa("importar OP", [&] { w.Command24->click(); });
        recusa("F4 espelho", [&] {
            d.onModal<frmNfeImpEspelho>([&](frmNfeImpEspelho& m) {
                d.queueFile(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/invoice/fixtures/espelho/espelho_linhas.xml"));
                m.Command1_Click();
                return 0;
            });
            const QString cabecalho = e.nota("nmcli || uf || coalesce(MSG1, '')");
            EXPECT_TRUE(qtenv::showActive(&w));
            w.txtpb->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            qtenv::keyOnScreen(w.txtpb, Qt::Key_F4);
            QApplication::processEvents();
            EXPECT_EQ(e.nota("nmcli || uf || coalesce(MSG1, '')"), cabecalho);
        });
        recusa("importar CFe / kit", [&] { w.Command26->click(); });
    }
}

// The writers the billing windows and the calling program's import run: an authorised invoice
// takes no item and no stock.
TEST(EstradaEscritas, TheBillingWritersRefuseAnInvoiceNoLongerBeingKeyed)
{
    EstradaJanela e;
    DialogScript d;
    const QString chave = EnviadaEDeixada(e, d);
    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    Var.LayoutNota = "00";
    const pedidos::NotaAberta nota = NotaUm();
    const double estoque = e.inst.estoque("7891");

    importacoes::ItemChamador item;
    item.codigo = "7891";
    item.dspro = "PARAFUSO";
    item.un = "UN";
    item.cfop = "5102";
    item.st = "00";
    item.qtde = 3;
    item.vru = 2.5;
    item.vrt = 7.5;
    const auto r = importacoes::GravaPedidoChamador(nota, "123", {item}, std::nullopt);
    EXPECT_TRUE(r.recusa.contains(QString::fromUtf8("Já Autorizada"))) << r.recusa.toStdString();
    EXPECT_EQ(r.itens, 0);

    const auto g = e.fatura(nota, 3, QStringLiteral("000123"));
    EXPECT_FALSE(g.ok());
    EXPECT_TRUE(pedidos::TextoFalhaGravacao(g).contains(QString::fromUtf8("Já Autorizada")));

    EXPECT_EQ(e.inst.itens(), 1);
    EXPECT_EQ(e.inst.estoque("7891"), estoque);
    EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 0);
    EXPECT_EQ(e.nota("ok || processada"), "SS");
}

// The OP conclusion and the inventory import write the items themselves: an invoice waiting for
// the authority, or authorised, takes no item and gives no stock back, whatever window runs them.
TEST(EstradaEscritas, TheOrderAndInventoryImportsAskBeforeWriting)
{
    EstradaJanela e;
    DialogScript d;
    const QString chave = EnviadaEDeixada(e, d);
    Var.LayoutNota = "00";
    const pedidos::NotaAberta nota = NotaUm();
    auto trabalho = pedidos::BancoTrabalho();
    pedidos::LimpaTrabalho(*trabalho);
    trabalho->Execute("insert into corponf (cdpro, dspro, un, Cst, cfop, qtde, vrun, vrtl, ncm, pfcp) "
                      "values ('7891', 'PARAFUSO', 'UN', '40', '5926', 4, 2.5, 10, '73181500', 0)");
    saida::ItemNovo inventario;
    inventario.serie = "1";
    inventario.nfnr = "1";
    inventario.codigo = "7891";
    inventario.preenche = [](db::Recordset& rs) {
        rs["cdbarra"] = "7891";
        rs["qtde"] = 9;
        rs["movest"] = "0";
    };
    for (const char* motivo : {"aguardando o retorno da SEFAZ", "Já Autorizada"}) {
        SCOPED_TRACE(motivo);
        if (QString::fromUtf8(motivo).contains("Autorizada")) {
            ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
        }
        const double estoque = e.inst.estoque("7891");
        const auto op = importacoes::GravaOrdemProducao(*trabalho, nota, "5926", "55");
        EXPECT_TRUE(op.recusa.contains(QString::fromUtf8(motivo))) << op.recusa.toStdString();
        EXPECT_EQ(op.itens, 0);
        const QString inv = pedidos::SubstituiItensNota("1", "1", {inventario});
        EXPECT_TRUE(inv.contains(QString::fromUtf8(motivo))) << inv.toStdString();
        EXPECT_EQ(e.inst.itens(), 1);
        EXPECT_EQ(e.inst.banco()->Scalar("select group_concat(cdbarra || ':' || qtde) from nf_corpo").toString(),
                  "7891:2.0");
        EXPECT_EQ(e.inst.estoque("7891"), estoque);
    }
    EXPECT_EQ(e.nota("ok || processada"), "SS");
}

// Another workstation voids the number while a question of this one is open (F3's "IMPORTAÇÃO?"
// for a recipient abroad, the manual confirmation's "Confirma?"): the answer writes nothing over
// the voiding, and is refused naming it.
TEST(EstradaEscritas, AnOutcomeRecordedWhileTheClerkIsAskedIsNotWrittenOver)
{
    const auto inutiliza = [] {
        EXPECT_EQ(nfe::inut::Registra(saida::BancoDados(), "1", "1", clk::Date()), QString());
    };
    {
        SCOPED_TRACE("F3");
        EstradaJanela e;
        DialogScript d;
        frmsaida w;
        e.digita(w);
        ASSERT_EQ(e.nota("ok"), "N");
        w.SSTab1->setCurrentIndex(0);
        w.txtufcli->setText("EX");
        d.expectMsg("Trata-se de uma Nota Fiscal de IMPORTAÇÃO?", dlg::vbNo, inutiliza);
        d.expectMsg("Nota Fiscal Inutilizada!");
        w.Command2->click();
        d.verify();
        EXPECT_EQ(e.nota("ok || '/' || processada || '/' || uf"), "I/I/SP");
    }
    for (const bool numeracao : {false, true}) {
        SCOPED_TRACE(numeracao ? "confirmação da numeração" : "confirmação do cabeçalho");
        EstradaJanela e;
        DialogScript d;
        {
            frmsaida w;
            e.digita(w);
        }
        Var.LayoutNota = "00";
        frmconfirmanf c;
        c.Load();
        produtos::GradeLista* grade = numeracao ? c.DBGrid1 : c.DBGrid2;
        ASSERT_EQ(grade->rowCount(), 1);
        grade->setCurrentCell(0, 0);
        d.expectMsg("Confirma o processamento do item selecionado?", dlg::vbYes, inutiliza);
        d.expectMsg("Nota Fiscal Inutilizada!");
        if (numeracao)
            c.DBGrid1_DblClick();
        else
            c.DBGrid2_DblClick();
        d.verify();
        EXPECT_EQ(e.nota("ok || '/' || processada"), "I/I");
        EXPECT_EQ(e.inst.banco()->Scalar("select ok || nmcli from nf_controle where nfnr = '1'").toString(),
                  "SNF Inutilizada");
    }
}

}  // namespace emissao
