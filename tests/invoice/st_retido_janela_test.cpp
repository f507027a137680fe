// Goods bought under tax substitution and sold on under CSOSN 500: the supplier's NF-e captured
// in the purchase entry keeps the ST it declared, and the sale to a contributor declares the ST
// withheld before, shared out by the quantity sold, as the request the authority receives.
#include "itens_fixture.h"
#include "nfe/geraxml.h"
#include "platform/clock.h"
#include "platform/xml.h"
#include "support/captura_compra.h"
#include "support/xsd_check.h"
#include "testpaths.h"

#include <QDateEdit>
#include <QFile>

namespace {

// The request's text of the invoice open in the window, its group of ICMS of item n read.
struct Pedido {
    nfe::ResultadoXml r;
    xml::Document doc;
    QStringList icms(int n)
    {
        QStringList nomes;
        const auto grupo = doc.SelectSingleNode(QString("//det[@nItem='%1']/imposto/ICMS/ICMSSN500").arg(n));
        for (const xml::Node& f : grupo.children())
            nomes << f.name() + "=" + f.text();
        return nomes;
    }
};

}  // namespace

// NF-e 7731 of an SP supplier: 50 sets, ST base 3.993,80, own ICMS 140,00, ST 658,76. Ten sets
// sold to a contributor under CSOSN 500: vBCSTRet 798,76 (3.993,80 x 10 / 50), pST 20,00
// ((658,76 + 140,00) / 3.993,80), vICMSSubstituto 28,00 and vICMSSTRet 131,75 (658,76 / 5). A
// second product no purchase declared the ST of: the clerk is told when the item is saved, and
// the request leaves its group out rather than declare that nothing was withheld. An F7 discount
// taxes the items again and leaves the ST withheld before as it was.
TEST(StRetidoJanela, CompraCapturadaDaOStRetidoNaVendaComCsosn500)
{
    ItensInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 12, 12), QTime(10, 20, 30))};
    EmitenteEmSaoPaulo(inst, "1");
    inst.linha("clientes", {{"tipo", "F"}, {"cdcli", 7}, {"nmcli", "INDUSTRIA PAULISTA DE UTILIDADES LTDA"},
                            {"cpf", "11.222.333/0001-81"}, {"RG", "111222330446"}, {"cidade", "SAO PAULO"},
                            {"uf", "SP"}});
    inst.linha("clientes", {{"tipo", "C"}, {"cdcli", 62}, {"nmcli", "LOJA DE UTILIDADES LTDA"},
                            {"cpf", "11.444.777/0001-61"}, {"RG", "110042490114"}, {"rua", "RUA DAS PALMEIRAS"},
                            {"nr", "20"}, {"bairro", "CENTRO"}, {"cep", "01310100"}, {"cidade", "SAO PAULO"},
                            {"uf", "SP"}, {"cdUF", "35"}, {"CDcid", "50308"}, {"CDpais", "1058"}});
    for (const char* codigo : {"JG50", "JG51"})
        inst.produto({{"cdbarra", codigo}, {"dspro", QString("JOGO DE PANELAS ") + codigo}, {"un", "JG"},
                      {"ncm", "73239300"}, {"st", "60"}, {"cfop", "500"}, {"Icms", 0}, {"rbcicms", 0}, {"iva", 0},
                      {"ipi", 0}, {"pfcp", 0}, {"cstpis", 99}, {"pis", 0}, {"cstcf", 99}, {"cofins", 0},
                      {"peribt", 10}, {"venda", 100}, {"qtde", QString(codigo) == "JG51" ? 20 : 0}, {"origem", "0"},
                      {"pesob", 2}, {"pesol", 2},
                      {"genero", "73"}, {"cest", "1401800"}});
    inst.linha("indibt", {{"ncm", "73239300"}, {"tribnac", 13.45}, {"tribimp", 20}, {"pestado", 5},
                          {"pfederal", 8.45}, {"pimportado", 15}, {"pmun", 0}});
    inst.cfop("5405", "0 - Saída", "0 - Não", "1 - Sim", "000", "1 - Sim");
    DialogScript dialogos;

    // The supplier's NF-e captured into the purchase entry, its item picked as the product.
    {
        frmentrada e;
        ASSERT_TRUE(e.Load());
        CabecalhoDaCompra(e, "7", "7731", "1");
        e.txtdte->setDate(QDate(2026, 11, 10));
        AbreCaptura(
            dialogos, e,
            [&](frmEntradaCapXML& c) {
                EscolheProdutoDaCaptura(dialogos, c, 0, "JG50");
                dialogos.expectMsg("Confirma?", dlg::vbYes);
                c.Command2->click();
                EXPECT_TRUE(c.isUnloaded());
            },
            NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/nfe400_st_7731.xml");
        dialogos.verify();
    }
    auto compra = inst.banco()->OpenRecordset("select qtde, bcstret, pst, vicmssubst, vicmsstret from entrada");
    ASSERT_FALSE(compra.Eof());
    EXPECT_DOUBLE_EQ(compra["qtde"].toDouble(), 50);
    EXPECT_DOUBLE_EQ(compra["bcstret"].toDouble(), 3993.80);
    EXPECT_DOUBLE_EQ(compra["pst"].toDouble(), 20);
    EXPECT_DOUBLE_EQ(compra["vicmssubst"].toDouble(), 140);
    EXPECT_DOUBLE_EQ(compra["vicmsstret"].toDouble(), 658.76);
    compra.Close();

    // Ten sets sold to a contributor (indFinal 0), and ten of the product no purchase declared.
    frmsaida w;
    w.Load();
    IniciaNotaNova(w);
    w.txtCdCli->setText("62");
    EXPECT_EQ(w.txtpcons->currentText(), QString::fromUtf8("0 - Não"));
    w.Command2->click();
    w.SSTab1->setCurrentIndex(1);
    for (const char* codigo : {"JG50", "JG51"}) {
        PreencheItem(w, codigo, "5405");
        w.txtQtde->setText("10");
        w.txtvru->setText("100,00");
        w.txtvrt->setText("1.000,00");
        if (QString(codigo) == "JG51")
            dialogos.expectMsg("O produto JG51 - JOGO DE PANELAS JG51 vai com CSOSN 500", dlg::vbOK);
        w.Command1->click();
        dialogos.verify();
    }
    ASSERT_EQ(inst.itens(), 2);
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbExclamation);

    // An F7 discount of 100,00 taxes the items again: the ST withheld before follows the
    // quantity, not the value.
    w.SSTab1->setCurrentIndex(3);
    dialogos.queueInput("1").queueInput("100");
    w.Command18_Click();
    EXPECT_GT(inst.banco()->Scalar("select VRDESC from nf_corpo where NrItemNF = 1").toDouble(), 0);
    EXPECT_EQ(inst.banco()
                  ->Scalar("select bcstret || '|' || pst || '|' || vicmssubst || '|' || vicmsstret from nf_corpo "
                           "where NrItemNF = 1")
                  .toString(),
              "798.76|20.0|28.0|131.75");

    Pedido p;
    p.r = nfe::GeraXmlNfe(nfe::LeNotaTela());
    ASSERT_TRUE(p.r.ok()) << p.r.erro.toStdString();
    QFile f(p.r.caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(p.doc.LoadString(QString::fromUtf8(f.readAll())));
    EXPECT_EQ(p.doc.SelectSingleNode("//ide/indFinal").text(), "0");
    EXPECT_EQ(p.icms(1), (QStringList{"orig=0", "CSOSN=500", "vBCSTRet=798.76", "pST=20.00",
                                      "vICMSSubstituto=28.00", "vICMSSTRet=131.75"}));
    EXPECT_EQ(p.icms(2), (QStringList{"orig=0", "CSOSN=500"}));
    dialogos.verify();
    EXPECT_TRUE(xsdcheck::Valida({p.r.caminho}));
}
