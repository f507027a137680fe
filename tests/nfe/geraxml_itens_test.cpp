// Product and service items: the prod group and its number forms, the detail groups (GTIN,
// CEST, NVE, DI, fuel), the federal taxes (IPI, II, PIS, COFINS, returned IPI), the item text,
// the service items with ISSQN, and the totals they feed.
#include "geraxml_fixture.h"
#include "nfe/regras_pedido.h"

#include "platform/dialogs.h"

#include <QDir>
#include <QLocale>

namespace geraxml_teste {

namespace {

// Shared setup for the item tests. Each starts with a stored header, adds item rows, calls geraOk
// and reads the parsed document through det and dv, so a check sees the request of the latest run
// before it. Several tests then change rows or settings and generate again, which makes the order
// of the steps part of the test.
struct Itens : NotaXml {
    void SetUp() override
    {
        // GoogleTest calls just the most derived SetUp, so the base one must be called by hand,
        // and before the header row is stored.
        NotaXml::SetUp();
        cabecalho();
    }
    void produto(const Colunas& c) { insere("produtos", c); }
    // Looks up by the number written in the request, not by NrItemNF: with two products stored,
    // the service saved with NrItemNF 1 is det(3).
    xml::Node det(int n) { return doc.SelectSingleNode(QString("//det[@nItem='%1']").arg(n)); }
    QString dv(int n, const QString& caminho) { return det(n).SelectSingleNode(caminho).text(); }
};

TEST_F(Itens, ProductItemsInItemOrderWithTheirNumberForms)
{
    // Saved out of order: written by NrItemNF, numbered by the writer.
    item({{"NrItemNF", 3}, {"cdbarra", "C"}, {"qtde", 1.23456}, {"vru", 1.234567}, {"vrt", 1.52}});
    item({{"NrItemNF", 1}, {"cdbarra", "A"}, {"qtde", 2.5}, {"vru", 10}, {"vrt", 25}});
    item({{"NrItemNF", 2}, {"cdbarra", "B"}, {"qtde", 1500}, {"vru", 0.5}, {"vrt", 750}});
    geraOk("ordem");
    EXPECT_EQ(conta("//det"), 3);
    EXPECT_EQ(dv(1, "prod/cProd"), "A");
    EXPECT_EQ(dv(2, "prod/cProd"), "B");
    EXPECT_EQ(dv(3, "prod/cProd"), "C");
    // Comparing the whole list catches a missing, an extra or a misplaced element at once; the
    // layout fixes the order of these children.
    EXPECT_EQ(filhos("//det[@nItem='1']/prod"),
              (QStringList{"cProd", "cEAN", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom", "vProd", "cEANTrib",
                           "uTrib", "qTrib", "vUnTrib", "indTot"}));
    // Expected texts for one item. The commercial fields show at least two decimals and grow when
    // the value needs it, while the taxable ones have a fixed width: 0.5 is "0.50" in vUnCom but
    // "0.500000" in vUnTrib.
    struct Forma {
        int item;
        QString qCom, vUnCom, vProd, qTrib, vUnTrib;
    };
    for (const Forma& f : {Forma{1, "2.50", "10.00", "25.00", "2.5000", "10.000000"},
                           Forma{2, "1500.00", "0.50", "750.00", "1500.0000", "0.500000"},
                           Forma{3, "1.2346", "1.234567", "1.52", "1.2346", "1.234567"}}) {
        SCOPED_TRACE(f.item);
        EXPECT_EQ(dv(f.item, "prod/qCom"), f.qCom);
        EXPECT_EQ(dv(f.item, "prod/vUnCom"), f.vUnCom);
        EXPECT_EQ(dv(f.item, "prod/vProd"), f.vProd);
        EXPECT_EQ(dv(f.item, "prod/qTrib"), f.qTrib);
        EXPECT_EQ(dv(f.item, "prod/vUnTrib"), f.vUnTrib);
        EXPECT_EQ(dv(f.item, "prod/uTrib"), "UN");
        EXPECT_EQ(dv(f.item, "prod/indTot"), "1");
    }
    // The text layout is pinned as well as the tree, down to the leading blanks: 14 for the
    // opening det, 19 for prod and for the closing det, 24 for the fields. Re-indenting the
    // writer's output breaks these four checks.
    EXPECT_EQ(linha("<det nItem=\"1\">"), QString(14, ' ') + "<det nItem=\"1\">");
    EXPECT_EQ(linha("<prod>"), QString(19, ' ') + "<prod>");
    EXPECT_EQ(linha("<cProd>A"), QString(24, ' ') + "<cProd>A</cProd>");
    EXPECT_EQ(linha("</det>"), QString(19, ' ') + "</det>");
    confereGuardados();
}

TEST_F(Itens, GtinCestSharesAndOrderReference)
{
    // Read when the request is generated, so the same rows can be run again with the switch off at
    // the end of the test.
    Var.UsaCest = "1";
    // A QVariant built from a bare type is a typed null, which stores NULL rather than an empty
    // string or 0. The 0.001 shares are the opposite case: not zero in the table, but 0.00 once
    // rounded.
    item({{"NrItemNF", 1}, {"cdgtin", QVariant(QMetaType(QMetaType::QString))}, {"cest", "1234567"},
          {"VRFRETE", 0.001}, {"VRDESC", 0.001}, {"VRSEG", QVariant(QMetaType(QMetaType::Double))}, {"VROUT", 5},
          {"xNPed", "PED-1"}, {"xnitped", "12"}});
    // The trailing blank on the GTIN must be trimmed. The order number PED-2 comes without an item
    // number, which has to suppress both reference fields.
    item({{"NrItemNF", 2}, {"cdgtin", "7891234567895 "}, {"cest", ""}, {"VRFRETE", 10}, {"VRDESC", 1.5},
          {"VRSEG", 2}, {"xNPed", "PED-2"}, {"xnitped", ""}});
    item({{"NrItemNF", 3}, {"cdgtin", "   "}, {"cest", "01.001.00"}, {"xNPed", ""}, {"xnitped", "7"}});
    item({{"NrItemNF", 4}, {"cdgtin", ""}, {"cest", "12345"}});
    geraOk("gtin");
    const QStringList l = linhas();
    // No GTIN (none stored, empty, blanks only): the literal the authority takes for goods
    // without one, in both fields; never an empty field.
    for (int n : {1, 3, 4}) {
        EXPECT_EQ(dv(n, "prod/cEAN"), "SEM GTIN") << n;
        EXPECT_EQ(dv(n, "prod/cEANTrib"), "SEM GTIN") << n;
    }
    EXPECT_TRUE(l.contains(QString(24, ' ') + "<cEAN>SEM GTIN</cEAN>"));
    // An empty element can be serialized in two ways, so the raw text is searched for both
    // spellings of cEAN.
    EXPECT_FALSE(xml.contains("<cEAN />") || xml.contains("<cEAN></cEAN>") || xml.contains("<cEANTrib />"));
    EXPECT_EQ(dv(2, "prod/cEAN"), "7891234567895");
    EXPECT_EQ(dv(2, "prod/cEANTrib"), "7891234567895");
    EXPECT_EQ(conta("//det[@nItem='4']/prod/cEAN"), 1);
    // CEST: seven digits only.
    EXPECT_EQ(dv(1, "prod/CEST"), "1234567");
    EXPECT_TRUE(det(2).SelectSingleNode("prod/CEST").isNull());
    // The punctuation is dropped before the digits are counted: 01.001.00 leaves 0100100, exactly
    // seven.
    EXPECT_EQ(dv(3, "prod/CEST"), "0100100");
    // Five digits are not padded up to seven; the element is left out.
    EXPECT_TRUE(det(4).SelectSingleNode("prod/CEST").isNull());
    // Shares: none that rounds to zero (the layout takes no 0.00 there).
    EXPECT_TRUE(det(1).SelectSingleNode("prod/vFrete").isNull());
    EXPECT_TRUE(det(1).SelectSingleNode("prod/vDesc").isNull());
    // A share stored as NULL counts as zero and is left out like the rounded ones.
    EXPECT_TRUE(det(1).SelectSingleNode("prod/vSeg").isNull());
    // Each share is decided on its own: this item loses freight, insurance and discount but keeps
    // its other expenses.
    EXPECT_EQ(dv(1, "prod/vOutro"), "5.00");
    EXPECT_EQ(dv(2, "prod/vFrete"), "10.00");
    EXPECT_EQ(dv(2, "prod/vSeg"), "2.00");
    EXPECT_EQ(dv(2, "prod/vDesc"), "1.50");
    // Order reference only with a numeric item number; no empty xPed.
    EXPECT_EQ(dv(1, "prod/xPed"), "PED-1");
    EXPECT_EQ(dv(1, "prod/nItemPed"), "12");
    EXPECT_TRUE(det(2).SelectSingleNode("prod/xPed").isNull());
    EXPECT_TRUE(det(2).SelectSingleNode("prod/nItemPed").isNull());
    EXPECT_TRUE(det(3).SelectSingleNode("prod/xPed").isNull());
    // The two fields are independent in this direction: a numeric item number is written even when
    // the order itself is blank.
    EXPECT_EQ(dv(3, "prod/nItemPed"), "7");

    // Same rows, switch off: even the two valid codes must disappear.
    Var.UsaCest = "0";
    geraOk("sem cest");
    EXPECT_EQ(conta("//CEST"), 0);
    confereGuardados();
}

TEST_F(Itens, AdditionalItemTextWithConversionNumbers)
{
    // The conversion number lives in the product register and reaches the item through cdbarra.
    // Product C has a row without a number, and NAOEXISTE, used below, has no row at all.
    produto({{"cdbarra", "A"}, {"nrconv", "CV-1020"}});
    produto({{"cdbarra", "B"}, {"nrconv", "CV-2000"}});
    produto({{"cdbarra", "C"}});
    item({{"NrItemNF", 1}, {"cdbarra", "A"}, {"infocompl", "LOTE 15"}});
    item({{"NrItemNF", 2}, {"cdbarra", "B"}, {"infocompl", ""}});
    item({{"NrItemNF", 3}, {"cdbarra", "C"}, {"infocompl", "LOTE 15"}});
    item({{"NrItemNF", 4}, {"cdbarra", "C"}});
    item({{"NrItemNF", 5}, {"cdbarra", "NAOEXISTE"}, {"infocompl", "  "}});
    Var.InformaNrConversao = "S";
    geraOk("conversao");
    EXPECT_EQ(dv(1, "infAdProd"), "CV-1020;LOTE 15");
    // The separator belongs to the number and the text alike, so it stays when one side is
    // missing: "CV-2000;" here and ";LOTE 15" for product C.
    EXPECT_EQ(dv(2, "infAdProd"), "CV-2000;");
    EXPECT_EQ(dv(3, "infAdProd"), ";LOTE 15");
    EXPECT_TRUE(det(4).SelectSingleNode("infAdProd").isNull());
    // Blanks count as no text, and a product missing from the register counts as no number, so the
    // element is omitted instead of holding a lone separator.
    EXPECT_TRUE(det(5).SelectSingleNode("infAdProd").isNull());
    EXPECT_EQ(linha("<infAdProd>CV-1020"), QString(14, ' ') + "<infAdProd>CV-1020;LOTE 15</infAdProd>");

    // With the switch off the number goes but the separator stays before the text. Item 2, which
    // had nothing but its number, loses the element.
    Var.InformaNrConversao = "N";
    geraOk("sem conversao");
    EXPECT_EQ(dv(1, "infAdProd"), ";LOTE 15");
    EXPECT_TRUE(det(2).SelectSingleNode("infAdProd").isNull());
    confereGuardados();
}

TEST_F(Itens, TaxGroupOrderIpiAndReturnedIpi)
{
    item({{"NrItemNF", 1}, {"vrimp", 12.5}, {"ipi", 5}, {"vripi", 5}});
    // A tax value without a rate. The 3 must reach neither an IPI group nor the total.
    item({{"NrItemNF", 2}, {"ipi", 0}, {"vripi", 3}});
    // A header value that matches no sum of the items, so a total copied from the header would
    // show up as 80.00.
    sql("update nf_dados set vripi = 80");
    geraOk("ipi");
    EXPECT_EQ(filhos("//det[@nItem='1']/imposto"), (QStringList{"vTotTrib", "ICMS", "IPI", "PIS", "COFINS"}));
    EXPECT_EQ(dv(1, "imposto/vTotTrib"), "12.50");
    EXPECT_EQ(linha("<vTotTrib>12.50"), QString(24, ' ') + "<vTotTrib>12.50</vTotTrib>");
    EXPECT_EQ(filhos("//det[@nItem='1']/imposto/IPI"), (QStringList{"cEnq", "IPITrib"}));
    EXPECT_EQ(dv(1, "imposto/IPI/cEnq"), "999");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/CST"), "50");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/vBC"), "100.00");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/pIPI"), "5.00");
    // Without an approximate tax value and with a zero IPI rate, both elements are left out rather
    // than written as zero.
    EXPECT_EQ(filhos("//det[@nItem='2']/imposto"), (QStringList{"ICMS", "PIS", "COFINS"}));
    // The IPI the items wrote, not the header's (the second item has no IPI rate: no group).
    EXPECT_EQ(v("//ICMSTot/vIPI"), "5.00");
    EXPECT_EQ(v("//ICMSTot/vIPIDevol"), "0.00");
    EXPECT_EQ(v("//ICMSTot/vTotTrib"), "12.50");
    EXPECT_FALSE(tem("//impostoDevol"));

    // A return: the IPI goes after the tax group, 100% returned.
    sql("update nf_corpo set ipi = 10, vripi = 15 where NrItemNF = 1");
    // The purpose chosen on the screen, not anything in the item rows, turns the note into a
    // return.
    tela.txtemis = Q("4 - Devolução");
    geraOk("devolucao");
    EXPECT_FALSE(tem("//imposto/IPI"));
    EXPECT_EQ(filhos("//det[@nItem='1']"), (QStringList{"prod", "imposto", "impostoDevol"}));
    EXPECT_EQ(dv(1, "impostoDevol/pDevol"), "100.00");
    EXPECT_EQ(dv(1, "impostoDevol/IPI/vIPIDevol"), "15.00");
    EXPECT_TRUE(det(2).SelectSingleNode("impostoDevol").isNull());
    // On a return the amount moves from one total to the other; keeping it in both would count the
    // tax twice.
    EXPECT_EQ(v("//ICMSTot/vIPI"), "0.00");
    EXPECT_EQ(v("//ICMSTot/vIPIDevol"), "15.00");
    confereGuardados();
}

// The IPI as the item was taxed: an operation that charged it writes the base the item's taxes
// were computed on (its value, the freight in its base, less its discount); one that did not
// (the CFOP's IPI switch "0") writes the group of IPI not charged, without rate or value. The
// ICMS-ST writes the rate the item was taxed with.
TEST_F(Itens, IpiCobradoComSuaBaseENaoCobradoSemAliquota)
{
    // 1000 plus the freight of 100, which bcfrete "S" puts in the base, less the discount of 50
    // gives 1050; 10% of that is the 105 stored.
    item({{"NrItemNF", 1}, {"vrt", 1000}, {"VRFRETE", 100}, {"bcfrete", "S"}, {"VRDESC", 50}, {"ipi", 10},
          {"calcipi", "1"}, {"vripi", 105}});
    item({{"NrItemNF", 2}, {"vrt", 100}, {"ipi", 5}, {"calcipi", "0"}, {"vripi", 0}});
    // Here bcfrete is "N", so the freight of 20 stays out: the base is 200 and 5% of it is 10.
    item({{"NrItemNF", 3}, {"vrt", 200}, {"VRFRETE", 20}, {"bcfrete", "N"}, {"ipi", 5}, {"calcipi", "1"},
          {"vripi", 10}});
    geraOk("ipi cobrado");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/vBC"), "1050.00");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/pIPI"), "10.00");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/vIPI"), "105.00");
    EXPECT_EQ(filhos("//det[@nItem='2']/imposto/IPI"), (QStringList{"cEnq", "IPINT"}));
    EXPECT_EQ(filhos("//det[@nItem='2']/imposto/IPI/IPINT"), (QStringList{"CST"}));
    // 53 is the uncharged code of a note going out; the import test expects 03 for the same
    // situation on an entry.
    EXPECT_EQ(dv(2, "imposto/IPI/IPINT/CST"), "53");
    EXPECT_EQ(conta("//det[@nItem='2']//pIPI"), 0);
    EXPECT_EQ(dv(3, "imposto/IPI/IPITrib/vBC"), "200.00");
    // 105.00 plus 10.00; the uncharged item adds nothing.
    EXPECT_EQ(v("//ICMSTot/vIPI"), "115.00");
    confereGuardados();
}

TEST_F(Itens, PisAndCofinsGroupsByCode)
{
    // One tax code as stored, the PIS group it must produce and that group's children in order.
    // The COFINS group name is derived from the PIS one further down.
    struct Caso {
        const char* codigo;
        QString grupo;
        QStringList elementos;
    };
    const QStringList aliq = {"CST", "vBC", "pPIS", "vPIS"};
    const QStringList nt = {"CST"};
    const std::vector<Caso> casos = {
        {"1", "PISAliq", aliq},  {"2", "PISAliq", aliq}, {"3", "PISQtde", {"CST", "qBCProd", "vAliqProd", "vPIS"}},
        {"4", "PISNT", nt},      {"6", "PISNT", nt},      {"7", "PISNT", nt},
        {"8", "PISNT", nt},      {"9", "PISNT", nt},      {"49", "PISOutr", aliq},
        {"50", "PISOutr", aliq}, {"70", "PISOutr", aliq}, {"99", "PISOutr", aliq},
    };
    int n = 1;
    // The item number is the position in the table, counted from 1, and the second loop relies on
    // the same order. A case inserted in the middle also shifts the fixed numbers checked after
    // the loops, such as 9 for code 49 and 12 for code 99.
    for (const Caso& c : casos)
        item({{"NrItemNF", n++}, {"cstpis", c.codigo}, {"cstcf", c.codigo}, {"PPIS", 0.65}, {"pis", 0.65},
              {"PCOFINS", 3}, {"cofins", 3}, {"qtde", 2}});
    geraOk("pis cofins");
    n = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        // The rows hold the code without a leading zero and the request needs two digits: "1"
        // becomes "01", "49" stays as it is.
        const QString cst = QString("%1").arg(QString(c.codigo).toInt(), 2, 10, QChar('0'));
        EXPECT_EQ(filhos(QString("//det[@nItem='%1']/imposto/PIS").arg(n)), QStringList{c.grupo});
        EXPECT_EQ(filhos(QString("//det[@nItem='%1']/imposto/PIS/%2").arg(n).arg(c.grupo)), c.elementos);
        EXPECT_EQ(dv(n, "imposto/PIS/" + c.grupo + "/CST"), cst);
        // The group names differ just in the tax: PISAliq becomes COFINSAliq.
        QString cofins = QString(c.grupo).replace("PIS", "COFINS");
        EXPECT_EQ(dv(n, "imposto/COFINS/" + cofins + "/CST"), cst);
        ++n;
    }
    EXPECT_EQ(dv(1, "imposto/PIS/PISAliq/vBC"), "100.00");
    EXPECT_EQ(dv(1, "imposto/PIS/PISAliq/pPIS"), "0.65");
    EXPECT_EQ(dv(1, "imposto/COFINS/COFINSAliq/pCOFINS"), "3.00");
    // For the by-quantity code the base is the item's quantity, 2, not its value.
    EXPECT_EQ(dv(3, "imposto/PIS/PISQtde/qBCProd"), "2.00");
    EXPECT_EQ(dv(12, "imposto/COFINS/COFINSOutr/vCOFINS"), "3.00");
    // The other exits (49) are no revenue: base and rate at zero whatever the product keeps;
    // the other operations (50) carry theirs.
    EXPECT_EQ(dv(9, "imposto/PIS/PISOutr/vBC") + " " + dv(9, "imposto/PIS/PISOutr/pPIS"), "0.00 0.00");
    EXPECT_EQ(dv(9, "imposto/COFINS/COFINSOutr/vBC") + " " + dv(9, "imposto/COFINS/COFINSOutr/pCOFINS"), "0.00 0.00");
    EXPECT_EQ(dv(10, "imposto/PIS/PISOutr/vBC") + " " + dv(10, "imposto/PIS/PISOutr/pPIS"), "100.00 0.65");
    EXPECT_EQ(linha("<PISNT>"), QString(19, ' ') + "<PISNT>");
    EXPECT_EQ(linha("<COFINSNT>"), QString(24, ' ') + "<COFINSNT>");
    confereGuardados();
}

TEST_F(Itens, ServiceItemsFollowTheProducts)
{
    item({{"NrItemNF", 1}});
    item({{"NrItemNF", 2}});
    // The amounts follow from the service value of 150: 6.5% is 9.75 for this one, and for the
    // next 0.65% is 0.975, stored as 0.98, and 3% is 4.5. The discount of 0.001 is there to round
    // to zero and vanish.
    servico({{"NrItemNF", 1}, {"calciss", "0"}, {"pis", 0}, {"cofins", 9.75}, {"PCOFINS", 6.5}, {"VRDESC", 0.001},
             {"infocompl", "HORAS TECNICAS"}});
    servico({{"NrItemNF", 2}, {"cdbarra", "SRV2"}, {"vrimp", 3}, {"pis", 0.98}, {"PPIS", 0.65}, {"cofins", 4.5},
             {"PCOFINS", 3}, {"VRDESC", 10}});
    // The product total of 500 and the ISS of 7.5 disagree with the 200.00 and 15.00 expected
    // below, which therefore have to come from the items.
    sql("update nf_dados set vrtlprod = 500, vrtlsrv = 300, vriss = 7.5, vrnf = 500");
    geraOk("servicos");
    EXPECT_EQ(conta("//det"), 4);
    EXPECT_EQ(dv(3, "prod/cProd"), "SRV1");
    EXPECT_EQ(dv(4, "prod/cProd"), "SRV2");
    EXPECT_EQ(filhos("//det[@nItem='3']/prod"),
              (QStringList{"cProd", "cEAN", "xProd", "NCM", "CFOP", "uCom", "qCom", "vUnCom", "vProd", "cEANTrib",
                           "uTrib", "qTrib", "vUnTrib", "indTot"}));
    // Services have their own number form: four decimals in quantity and unit value, where a
    // product would show 1.00 and 150.00.
    EXPECT_EQ(dv(3, "prod/qCom"), "1.0000");
    EXPECT_EQ(dv(3, "prod/vUnCom"), "150.0000");
    EXPECT_EQ(dv(3, "prod/vProd"), "150.00");
    EXPECT_EQ(dv(3, "prod/qTrib"), "1.0000");
    EXPECT_EQ(dv(3, "prod/vUnTrib"), "150.0000");
    // 0 keeps the service out of the product total, which is why vProd in ICMSTot is 200.00
    // although the four items are worth more; services are summed in ISSQNtot.
    EXPECT_EQ(dv(3, "prod/indTot"), "0");
    EXPECT_EQ(dv(3, "prod/NCM"), "00");
    EXPECT_EQ(filhos("//det[@nItem='3']/imposto"), (QStringList{"ISSQN", "PIS", "COFINS"}));
    EXPECT_EQ(dv(3, "imposto/ISSQN/vBC"), "0.00");  // ISS not computed
    EXPECT_EQ(dv(3, "imposto/ISSQN/cMunFG"), "3550308");
    EXPECT_EQ(dv(3, "imposto/ISSQN/cListServ"), "01.07");
    // The two contributions are classified separately: with no PIS amount this item falls in the
    // untaxed group, while its COFINS of 9.75 is still taxed by rate.
    EXPECT_EQ(dv(3, "imposto/PIS/PISNT/CST"), "06");
    EXPECT_EQ(dv(3, "imposto/COFINS/COFINSAliq/CST"), "01");
    EXPECT_EQ(dv(3, "imposto/COFINS/COFINSAliq/vBC"), "150.00");
    EXPECT_EQ(dv(3, "infAdProd"), "HORAS TECNICAS");
    EXPECT_TRUE(det(3).SelectSingleNode("prod/vDesc").isNull());
    EXPECT_EQ(filhos("//det[@nItem='4']/imposto"), (QStringList{"vTotTrib", "ISSQN", "PIS", "COFINS"}));
    EXPECT_EQ(dv(4, "imposto/ISSQN/vBC"), "150.00");
    EXPECT_EQ(dv(4, "prod/vDesc"), "10.00");
    EXPECT_EQ(dv(4, "imposto/PIS/PISAliq/vPIS"), "0.98");
    EXPECT_EQ(v("//ICMSTot/vProd"), "200.00");
    EXPECT_EQ(v("//ICMSTot/vTotTrib"), "3.00");
    EXPECT_EQ(filhos("//total/ISSQNtot"), (QStringList{"vServ", "vBC", "vISS", "vPIS", "vCOFINS", "dCompet"}));
    EXPECT_EQ(v("//ISSQNtot/vServ"), "300.00");
    EXPECT_EQ(v("//ISSQNtot/vBC"), "150.00");  // the bases the items state: 0.00 and 150.00
    EXPECT_EQ(v("//ISSQNtot/vISS"), "15.00");
    EXPECT_EQ(v("//ISSQNtot/vPIS"), "0.98");
    // 9.75 plus 4.50, from the two services.
    EXPECT_EQ(v("//ISSQNtot/vCOFINS"), "14.25");
    EXPECT_EQ(v("//ISSQNtot/dCompet"), "2026-12-12");

    // Services only start at 1; no ISS: neither the service base nor vISS; no PIS: no vPIS.
    sql("delete from nf_corpo where tipoprod = 'P'");
    sql("update nf_corpo set pis = 0, vriss = 0, calciss = '0'");
    // Registered before the run because the message appears during it. It is a notice and not a
    // refusal: geraOk still has to succeed.
    dialogos.expectMsg("Regra 592");  // services alone: some states refuse them on the NF-e
    geraOk("so servicos");
    EXPECT_EQ(dv(1, "prod/cProd"), "SRV1");
    // Of the optional totals just vCOFINS survives, since the update cleared PIS and ISS but not
    // COFINS.
    EXPECT_EQ(filhos("//total/ISSQNtot"), (QStringList{"vServ", "vCOFINS", "dCompet"}));
    confereGuardados();
}

TEST_F(Itens, ImportItemsCarryNveDeclarationsAndOneImportTax)
{
    // SetUp has already stored a domestic header; it must go first so that the foreign recipient's
    // header is the one in the table.
    sql("delete from nf_dados");
    cabecalho({{"cpf", "EXTERIOR"}, {"RG", ""}, {"uf", "EX"}, {"cdUF", "99"}, {"CDCIDADE", "99999"},
               {"CDpais", "1600"}, {"cep", ""}, {"tpop", "3"}});
    item({{"NrItemNF", 1}, {"cfop", "3102"}, {"cdbarra", "IMP1"}});
    item({{"NrItemNF", 2}, {"cfop", "3102"}, {"cdbarra", "IMP2"}});
    // Stores one import declaration. What varies is the product, the item number, the NVE, the
    // transport code and the tax; the base of 1000 and the freight surcharge of 25 are the same in
    // each row, so the sums below are easy to follow.
    auto di = [this](const char* cd, int nr, const char* nve, const char* via, double vii) {
        insere("nf_importacao",
               {{"NfNr", "27"}, {"Serie", "1"}, {"CdPro", cd}, {"IdPro", nr}, {"nve", nve}, {"NrDocImp", "2401234567"},
                {"DtDocImp", "2026-11-20"}, {"LocDesemb", "SANTOS"}, {"ufDesemb", "SP"}, {"DtDesemb", "2026-11-25"},
                {"TpVia", via}, {"VrAfrmm", 25}, {"tpimp", "1"}, {"cnpjimp", ""}, {"ufimp", ""},
                {"cdexp", "EXP01"}, {"cdfab", "FAB01"}, {"bcimp", 1000}, {"vrad", 10}, {"vrimp", vii},
                {"vriof", 1}});
    };
    di("IMP1", 1, "AA0001", "01", 100);
    // A second declaration for the same item, with a blank NVE: the item must list two DI groups
    // but a single NVE.
    di("IMP1", 1, "  ", "07", 50.25);
    di("IMP2", 2, "BB0002", "07", 20);
    // The product code matches item 2 but the item number does not, so both must be compared.
    // Matching by code alone would add the 999 to item 2's tax.
    di("IMP2", 9, "CC0003", "07", 999);  // another item's declaration
    Var.TipoOperacaoExterior = "I";
    // The country is asked for during generation, so an answer has to be queued before each run
    // with a foreign recipient.
    dialogos.queueInput("CHINA");
    geraOk("importacao");
    EXPECT_EQ(filhos("//det[@nItem='1']/prod"),
              (QStringList{"cProd", "cEAN", "xProd", "NCM", "NVE", "CFOP", "uCom", "qCom", "vUnCom", "vProd",
                           "cEANTrib", "uTrib", "qTrib", "vUnTrib", "indTot", "DI", "DI"}));
    EXPECT_EQ(dv(1, "prod/NVE"), "AA0001");
    const auto dis = det(1).SelectNodes("prod/DI");
    // ASSERT rather than EXPECT: the next lines index both entries and must not run with fewer.
    ASSERT_EQ(dis.size(), 2u);
    // Stored as "01", written without the leading zero.
    EXPECT_EQ(dis[0].child("tpViaTransp").text(), "1");
    EXPECT_EQ(dis[0].child("vAFRMM").text(), "25.00");
    EXPECT_EQ(dis[0].child("dDI").text(), "2026-11-20");
    EXPECT_EQ(dis[1].child("tpViaTransp").text(), "7");
    // The surcharge of 25 is stored on this declaration too, but it is written for transport code
    // 1 and left out for 7.
    EXPECT_TRUE(dis[1].child("vAFRMM").isNull());
    // Addition and sequence start again at 1 inside each DI; they do not run on from the first
    // one.
    EXPECT_EQ(dis[1].SelectSingleNode("adi/nAdicao").text(), "1");
    EXPECT_EQ(dis[1].SelectSingleNode("adi/nSeqAdic").text(), "1");
    EXPECT_EQ(dis[1].SelectSingleNode("adi/cFabricante").text(), "FAB01");
    // One import tax per item, the declarations summed.
    EXPECT_EQ(conta("//det[@nItem='1']/imposto/II"), 1);
    // Two declarations of 1000 each; the tax below is 100 plus 50.25.
    EXPECT_EQ(dv(1, "imposto/II/vBC"), "2000.00");
    EXPECT_EQ(dv(1, "imposto/II/vII"), "150.25");
    EXPECT_EQ(dv(2, "imposto/II/vII"), "20.00");
    EXPECT_EQ(conta("//det[@nItem='2']/prod/DI"), 1);
    // 150.25 plus 20.00, without the 999 of the declaration that belongs to no item here.
    EXPECT_EQ(v("//ICMSTot/vII"), "170.25");
    // Goods coming in from abroad carry the IPI group whatever the product's rate (rule 597),
    // with the entry codes: taxed at zero without a rate, 00 when charged, 03 when not.
    EXPECT_EQ(v("//ide/tpNF"), "0");
    for (int n : {1, 2}) {
        EXPECT_EQ(filhos(QString("//det[@nItem='%1']/imposto/IPI").arg(n)), (QStringList{"cEnq", "IPINT"})) << n;
        EXPECT_EQ(dv(n, "imposto/IPI/IPINT/CST"), "01") << n;
    }
    // An empty answer means no rule refuses the request. The text is streamed so that a failure
    // shows which one did.
    EXPECT_TRUE(nfe::RecusaRegras(xml.toUtf8()).isEmpty()) << nfe::RecusaRegras(xml.toUtf8()).toStdString();
    // The two remaining cases: item 1 is charged at 10%, item 2 has a rate but its operation does
    // not charge the tax.
    sql("update nf_corpo set ipi = 10, calcipi = '1', vripi = 100 where NrItemNF = 1");
    sql("update nf_corpo set ipi = 5, calcipi = '0', vripi = 0 where NrItemNF = 2");
    dialogos.queueInput("CHINA");
    geraOk("importacao com ipi");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/CST"), "00");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/pIPI"), "10.00");
    EXPECT_EQ(dv(1, "imposto/IPI/IPITrib/vIPI"), "100.00");
    EXPECT_EQ(dv(2, "imposto/IPI/IPINT/CST"), "03");
    // The codes of notes going out must not appear on an entry. The union covers both the charged
    // and the uncharged group.
    EXPECT_EQ(conta("//IPITrib[CST='50'] | //IPINT[CST='53']"), 0);
    EXPECT_TRUE(nfe::RecusaRegras(xml.toUtf8()).isEmpty()) << nfe::RecusaRegras(xml.toUtf8()).toStdString();

    // An export, with its own CFOP, or a recipient in Brazil: no NVE, no DI, no II.
    sql("update nf_corpo set cfop = '7102', st = '41', bcicms = 0, Icms = 0, vricms = 0");  // an export goes untaxed (rule 527)
    Var.TipoOperacaoExterior = "E";
    // The export run gets three answers where the import needed one: the country, then the state
    // and the place of shipment.
    dialogos.queueInput("CHINA").queueInput("SP").queueInput("PORTO DE SANTOS");
    geraOk("exportacao");
    // The declarations are still in the table, so a zero here shows that the kind of operation
    // decides. Counts cannot be negative, so a zero sum means that none of the three is present.
    EXPECT_EQ(conta("//NVE") + conta("//DI") + conta("//II"), 0);
    EXPECT_EQ(v("//ICMSTot/vII"), "0.00");
    sql("delete from nf_dados");
    cabecalho();
    sql("update nf_corpo set cfop = '5102'");
    // Set back to import on purpose: with a recipient in Brazil the switch alone must not bring
    // the import data back.
    Var.TipoOperacaoExterior = "I";
    geraOk("nacional");
    EXPECT_EQ(conta("//NVE") + conta("//DI") + conta("//II"), 0);
    confereGuardados();
}

TEST_F(Itens, FuelGroup)
{
    // A percentage registered as 0 is still written, as 0.0000, while the GLP product below leaves
    // the three percentages unset and gets none of them.
    produto({{"cdbarra", "GAS"}, {"cdanp", "320102001"}, {"descanp", "GASOLINA C COMUM"}, {"pglpp", 0},
             {"pgnn", 12.5}, {"pgni", 0.1234}, {"vpart", 99}});
    produto({{"cdbarra", "GLP"}, {"cdanp", "210203001"}, {"descanp", ""}});
    // The fuel code has a trailing blank and the state is in lower case; the request must show the
    // code trimmed and "SP".
    item({{"NrItemNF", 1}, {"cdbarra", "GAS"}, {"cdanp", "320102001 "}, {"ufanp", "sp"}, {"qtde", 1500.5},
          {"vru", 5.899}, {"vrt", 8851.45}, {"xNPed", "P1"}, {"xnitped", "1"}});
    item({{"NrItemNF", 2}, {"cdbarra", "GLP"}, {"cdanp", "210203001"}, {"ufanp", "SP"}});
    item({{"NrItemNF", 3}});
    geraOk("combustivel");
    // The first 14 children, cProd to indTot, are the ones every product has; what follows them is
    // the optional part, with the fuel group after the order reference.
    EXPECT_EQ(filhos("//det[@nItem='1']/prod").mid(14), (QStringList{"xPed", "nItemPed", "comb"}));
    EXPECT_EQ(filhos("//det[@nItem='1']/prod/comb"),
              (QStringList{"cProdANP", "descANP", "pGLP", "pGNn", "pGNi", "vPart", "qTemp", "UFCons"}));
    EXPECT_EQ(dv(1, "prod/comb/cProdANP"), "320102001");
    EXPECT_EQ(dv(1, "prod/comb/pGLP"), "0.0000");
    EXPECT_EQ(dv(1, "prod/comb/pGNn"), "12.5000");
    EXPECT_EQ(dv(1, "prod/comb/pGNi"), "0.1234");
    EXPECT_EQ(dv(1, "prod/comb/vPart"), "5.90");  // the item's unit value, not the register's
    EXPECT_EQ(dv(1, "prod/comb/qTemp"), "1500.5000");
    EXPECT_EQ(dv(1, "prod/comb/UFCons"), "SP");
    EXPECT_EQ(filhos("//det[@nItem='2']/prod/comb"), (QStringList{"cProdANP", "descANP", "UFCons"}));
    // An empty description in the register is written as 0.00, so the element is still present.
    EXPECT_EQ(dv(2, "prod/comb/descANP"), "0.00");
    EXPECT_TRUE(det(3).SelectSingleNode("prod/comb").isNull());
    EXPECT_EQ(linha("<comb>"), QString(24, ' ') + "<comb>");
    EXPECT_EQ(linha("<cProdANP>"), QString(29, ' ') + "<cProdANP>320102001</cProdANP>");
    confereGuardados();

    // A fuel code whose product is not in the register with its regulator data: the layout
    // requires the description, so the emission is refused and nothing is written.
    RecusaPedido(resultado.caminho);
    item({{"NrItemNF", 4}, {"cdbarra", "DIESEL"}, {"cdanp", "820101001"}});
    // The message must name the product, so that the user knows which item to correct.
    dialogos.expectMsg("DIESEL");
    // gera instead of geraOk, since a refusal is the expected result.
    const auto r = gera();
    EXPECT_EQ(r.situacao, nfe::ResultadoXml::Recusado);
    // Hidden files are listed too, so a temporary file left behind by the refused emission would
    // also fail the check.
    EXPECT_TRUE(QDir(Var.PastaEnvio).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The totals are the sums of what the items wrote, whatever the header holds (its totals were
// summed by the invoice window, perhaps from unrounded or stale values); vNF follows the rule.
TEST_F(Itens, TotalsAreTheSumsOfTheItems)
{
    // Picked so that rounding before or after the sum gives different totals: 1.505 written as
    // 1.51 three times makes 4.53, against 4.515 unrounded; 18.004 written as 18.00 makes 54.00,
    // against 54.01.
    const Colunas parcelas = {{"VRFRETE", 1.505}, {"VRSEG", 2}, {"VRDESC", 2.5}, {"VROUT", 3}, {"vricms", 18.004}};
    item(junta({{"NrItemNF", 1}, {"pfcp", 2}, {"vfcp", 2}}, parcelas));
    item(junta({{"NrItemNF", 2}, {"pfcp", 0}, {"vfcp", 1.5}}, parcelas));
    // cf "0 - NAO" takes the item's 50 out of vProd, but its freight, insurance, discount and
    // other expenses still count in theirs.
    item(junta({{"NrItemNF", 3}, {"cf", "0 - NAO"}, {"vrt", 50}, {"vru", 50}}, parcelas));
    // Header figures that disagree with the items, such as 999 for the products and 208 for the
    // note, so that a total copied from here would be noticed.
    sql("update nf_dados set bcicms = 1234.5, vricms = 0, bcicmsst = 10, vricmsst = 1.8, vrtlprod = 999, "
        "VRFRETE = 3, VRSEG = 4, VRDESC = 5, outrasdesp = 6, vrnf = 208, vpis = 0, vcofins = 0");
    geraOk("totais");
    EXPECT_EQ(filhos("//total"), QStringList{"ICMSTot"});
    EXPECT_EQ(filhos("//ICMSTot"),
              (QStringList{"vBC", "vICMS", "vICMSDeson", "vFCPUFDest", "vICMSUFDest", "vICMSUFRemet", "vFCP", "vBCST",
                           "vST", "vFCPST", "vFCPSTRet", "vProd", "vFrete", "vSeg", "vDesc", "vII", "vIPI",
                           "vIPIDevol", "vPIS", "vCOFINS", "vOutro", "vNF"}));
    EXPECT_EQ(linha("<vBC>300.00"), QString(19, ' ') + "<vBC>300.00</vBC>");
    EXPECT_EQ(v("//ICMSTot/vICMS"), "54.00");      // 3 x 18.00 as the items wrote them
    EXPECT_EQ(v("//ICMSTot/vBCST"), "0.00");
    EXPECT_EQ(v("//ICMSTot/vFCP"), "2.00");        // the item without a rate writes no FCP
    EXPECT_EQ(v("//ICMSTot/vProd"), "200.00");     // the item outside the total is left out
    EXPECT_EQ(v("//ICMSTot/vFrete"), "4.53");      // 3 x 1.51
    EXPECT_EQ(v("//ICMSTot/vSeg"), "6.00");
    EXPECT_EQ(v("//ICMSTot/vDesc"), "7.50");
    EXPECT_EQ(v("//ICMSTot/vOutro"), "9.00");
    EXPECT_EQ(v("//ICMSTot/vPIS"), "4.95");
    EXPECT_EQ(v("//ICMSTot/vCOFINS"), "22.80");
    EXPECT_EQ(v("//ICMSTot/vNF"), "212.03");       // 200 - 7.50 + 4.53 + 6 + 9
    const QStringList l = linhas();
    const int fim = l.indexOf(QString(14, ' ') + "</ICMSTot>");
    // indexOf gives -1 when the line is missing; stopping here keeps the next check from reading
    // an unrelated line.
    ASSERT_GT(fim, 0);
    // Nothing may stand between the two closing tags: a note without services has no ISSQNtot.
    EXPECT_EQ(l[fim + 1], QString(14, ' ') + "</total>");
    confereGuardados();
}

TEST_F(Itens, SameRequestWhateverTheLocale)
{
    // Values above a thousand with decimals, where locales differ: 1234.57 would be 1,234.57 in
    // the American form and 1.234,57 in the German one.
    item({{"NrItemNF", 1}, {"qtde", 1234.5}, {"vru", 1.5}, {"vrt", 1851.75}, {"VRFRETE", 1234.567}});
    sql("update nf_dados set bcicms = 1851.75, vrnf = 1851.75, vrtlprod = 1851.75");
    geraOk("locale");
    const QString brasil = xml;
    // A default-constructed QLocale takes the current default, which is kept here so that it can
    // be put back.
    const QLocale anterior;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    geraOk("locale en");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    geraOk("locale de");
    // The default locale belongs to the whole process; left changed, it would carry over into the
    // tests that run after this one.
    QLocale::setDefault(anterior);
    EXPECT_EQ(xml, brasil);
    // A decimal point and no thousands separator, as the layout requires.
    EXPECT_EQ(dv(1, "prod/qCom"), "1234.50");
    EXPECT_EQ(dv(1, "prod/vFrete"), "1234.57");
}

}  // namespace

}  // namespace geraxml_teste
