// An invoice window left open on an invoice handed over, then authorised: every action of the
// window and of the windows it opens that would write into the invoice asks first, is refused
// naming the state, and writes nothing; the billing writers the order windows and the calling
// program's import run refuse it too.
#include "estrada_janela.h"

#include "orders/gravador_itens.h"
#include "orders/importacao_chamador.h"
#include "nfe/frmnfpendente.h"
#include "nfe/monitor_pastas.h"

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
        recusa("importar CFe / kit", [&] { w.Command26->click(); });
    }
}

// The writers the billing windows and the calling program's import run: an authorised invoice
// takes no item and no stock.
TEST(EstradaEscritas, TheBillingWritersRefuseAnInvoiceNoLongerBeingKeyed)
{
    EstradaJanela e;
    DialogScript d;
    QString chave;
    {
        frmsaida w;
        chave = e.digita(w);
        e.enviaEDesiste(w, d);
    }
    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    Var.LayoutNota = "00";
    pedidos::NotaAberta nota;
    nota.serie = "1";
    nota.nfnr = "1";
    nota.dte = clk::Date();
    nota.dts = clk::Date();
    nota.ufEmitente = nota.ufDestino = "SP";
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

}  // namespace emissao
