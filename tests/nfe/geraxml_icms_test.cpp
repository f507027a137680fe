// The ICMS group of every CST and CSOSN, the monophasic fuel group, the item's FCP, and the
// interstate sharing with its totals.
#include "geraxml_fixture.h"
#include "invoice/chave_acesso.h"
#include "nfe/regras_pedido.h"
#include "platform/dialogs.h"

#include <cmath>

#include <cmath>

namespace geraxml_teste {

namespace {

struct Icms : NotaXml {
    void SetUp() override
    {
        NotaXml::SetUp();
        cabecalho();
    }
    // An item with every ICMS value filled, so that each group shows what it takes.
    void itemCompleto(int nr, const QString& st, const Colunas& outras = {})
    {
        item(junta({{"NrItemNF", nr}, {"st", st}, {"bcicms", 150}, {"Icms", 18}, {"vricms", 27}, {"rbcicms", 10},
                    {"iva", 40}, {"bcicmsst", 210}, {"vricmsst", 10.8}, {"pfcp", 2}, {"vfcp", 3}, {"icmSN", 1.25},
                    {"vrcred", 12.5}, {"cest", "0100100"}, {"bcstret", 798.76}, {"pst", 20},
                    {"vicmssubst", 28}, {"vicmsstret", 131.75}},
                   outras));
    }
    QString grupo(int n)
    {
        const QStringList g = filhos(QString("//det[@nItem='%1']/imposto/ICMS").arg(n));
        return g.size() == 1 ? g[0] : g.join(",");
    }
    QStringList elementos(int n) { return filhos(QString("//det[@nItem='%1']/imposto/ICMS/%2").arg(n).arg(grupo(n))); }
    QString icms(int n, const QString& e)
    {
        return v(QString("//det[@nItem='%1']/imposto/ICMS/%2/%3").arg(n).arg(grupo(n), e));
    }
    void partilha(const char* uf, double interna, double interestadual)
    {
        sql("delete from Icms_Partilha where cduf = ?", {uf});
        insere("Icms_Partilha", {{"CDUF", uf}, {"UF", "XX"}, {"IcmsIE", interna}, {"IcmsP", interestadual}});
    }
};

const QStringList kProprio = {"modBC", "vBC", "pICMS", "vICMS"};
const QStringList kFcp3 = {"vBCFCP", "pFCP", "vFCP"};
const QStringList kSt = {"modBCST", "pMVAST", "pRedBCST", "vBCST", "pICMSST", "vICMSST"};
const QStringList kRetido = {"vBCSTRet", "pST", "vICMSSubstituto", "vICMSSTRet"};

TEST_F(Icms, EveryCstOfTheNormalRegime)
{
    struct Caso {
        QString st, grupo;
        QStringList elementos;
    };
    const std::vector<Caso> casos = {
        {"00", "ICMS00", QStringList{"orig", "CST"} + kProprio + QStringList{"pFCP", "vFCP"}},
        {"10", "ICMS10", QStringList{"orig", "CST"} + kProprio + kFcp3 + kSt},
        {"20", "ICMS20", QStringList{"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS"} + kFcp3},
        {"30", "ICMS30", QStringList{"orig", "CST"} + kSt},
        {"40", "ICMS40", {"orig", "CST"}},
        {"41", "ICMS40", {"orig", "CST"}},
        {"50", "ICMS40", {"orig", "CST"}},
        {"51", "ICMS51",
         QStringList{"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMSOp", "pDif", "vICMSDif", "vICMS"} + kFcp3},
        {"60", "ICMS60", QStringList{"orig", "CST"} + kRetido},
        {"61", "ICMS61", {"orig", "CST", "qBCMonoRet", "adRemICMSRet", "vICMSMonoRet"}},
        {"70", "ICMS70", QStringList{"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS"} + kFcp3 + kSt},
        {"90", "ICMS90", QStringList{"orig", "CST"} + kProprio + kFcp3 + kSt},
    };
    insere("produtos", {{"cdbarra", "789100"}, {"qtribicm", 13}, {"icmadrem", 1.25}});
    int n = 1;
    for (const Caso& c : casos)
        itemCompleto(n++, c.st);
    geraOk("cst");
    n = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.st.toStdString());
        EXPECT_EQ(grupo(n), c.grupo);
        EXPECT_EQ(elementos(n), c.elementos);
        EXPECT_EQ(icms(n, "CST"), c.st);
        EXPECT_EQ(icms(n, "orig"), "0");
        ++n;
    }
    EXPECT_EQ(icms(1, "vBC"), "150.00");
    EXPECT_EQ(icms(1, "pICMS"), "18.00");
    EXPECT_EQ(icms(1, "vICMS"), "27.00");
    EXPECT_EQ(icms(1, "modBC"), "3");
    EXPECT_EQ(icms(2, "modBCST"), "4");
    EXPECT_EQ(icms(2, "pMVAST"), "40.00");
    EXPECT_EQ(icms(2, "pRedBCST"), "10.00");  // the item's base reduction
    EXPECT_EQ(icms(2, "pICMSST"), "18.00");
    EXPECT_EQ(icms(2, "vBCST"), "210.00");
    EXPECT_EQ(icms(2, "vBCFCP"), "150.00");
    EXPECT_EQ(icms(3, "pRedBC"), "10.00");
    // The ST withheld before, as the item row keeps it from the purchase of the goods.
    EXPECT_EQ(icms(9, "vBCSTRet"), "798.76");
    EXPECT_EQ(icms(9, "pST"), "20.00");
    EXPECT_EQ(icms(9, "vICMSSubstituto"), "28.00");
    EXPECT_EQ(icms(9, "vICMSSTRet"), "131.75");
    EXPECT_EQ(linha("<ICMS>"), QString(19, ' ') + "<ICMS>");
    EXPECT_EQ(linha("<ICMS00>"), QString(19, ' ') + "<ICMS00>");
    EXPECT_EQ(linha("<orig>"), QString(24, ' ') + "<orig>0</orig>");
    EXPECT_EQ(linha("<vBCSTRet>"), QString(24, ' ') + "<vBCSTRet>798.76</vBCSTRet>");
    confereGuardados();
}

// Goods of CST 60 or CSOSN 500 to a contributor with no purchase that declared their ST: the
// group of the ST withheld before is left out, never written with zeros that would declare that
// no ST was withheld.
TEST_F(Icms, RetainedStLeftOutWhereNoPurchaseDeclaredIt)
{
    const Colunas semCompra = {{"bcstret", 0}, {"pst", 0}, {"vicmssubst", 0}, {"vicmsstret", 0}};
    itemCompleto(1, "60", semCompra);
    itemCompleto(2, "60", {{"bcstret", QVariant(QMetaType(QMetaType::Double))}});  // a row of an earlier release
    itemCompleto(3, "60");
    geraOk("retido sem compra");
    EXPECT_EQ(elementos(1), (QStringList{"orig", "CST"}));
    EXPECT_EQ(elementos(2), (QStringList{"orig", "CST"}));
    EXPECT_EQ(elementos(3), (QStringList{"orig", "CST"} + kRetido));
    EXPECT_FALSE(xml.contains("<vBCSTRet>0.00"));
    confereGuardados();
}

// The ST rate the item was taxed with: the destination's internal rate of an exit to another
// state beside the item's interstate rate; an item without one kept takes its own rate.
TEST_F(Icms, StRateIsTheOneTheItemWasTaxedWith)
{
    itemCompleto(1, "10", {{"Icms", 12}, {"vricms", 18}, {"picmsst", 18}, {"rbcicms", 0}});
    itemCompleto(2, "10", {{"rbcicms", 0}, {"picmsst", QVariant(QMetaType(QMetaType::Double))}});
    geraOk("aliquota st");
    EXPECT_EQ(icms(1, "pICMS"), "12.00");
    EXPECT_EQ(icms(1, "pICMSST"), "18.00");
    EXPECT_EQ(icms(2, "pICMSST"), "18.00");
    EXPECT_EQ(icms(2, "pICMS"), "18.00");
    confereGuardados();
}

TEST_F(Icms, ConditionalElementsOfTheNormalRegime)
{
    // A final consumer: CST 60 without the retained ST.
    itemCompleto(1, "60");
    // CST 90 without base and margin: only origin and code.
    itemCompleto(2, "90", {{"bcicms", 0}, {"iva", 0}});
    // CST 90 with a base only.
    itemCompleto(3, "90", {{"iva", 0}, {"pfcp", 0}});
    // CST 20 without reduction still writes pRedBC; no reduction, no pRedBCST either.
    itemCompleto(4, "20", {{"rbcicms", 0}});
    itemCompleto(5, "30", {{"rbcicms", 0}});
    // An origin stored with blanks: the code is written without them.
    itemCompleto(6, "00", {{"origem", "2 "}, {"pfcp", 0}});
    itemCompleto(7, " 41", {{"origem", " 1"}});
    // The layout's group of CST 10 takes both the own ICMS and the ST, also without a margin.
    itemCompleto(8, "10", {{"iva", 0}, {"pfcp", 0}});
    tela.txtpcons = "1 - Sim";
    geraOk("condicionais");
    EXPECT_EQ(elementos(1), (QStringList{"orig", "CST"}));
    EXPECT_EQ(elementos(2), (QStringList{"orig", "CST"}));
    EXPECT_EQ(elementos(3), (QStringList{"orig", "CST"} + kProprio));
    EXPECT_EQ(icms(4, "pRedBC"), "0.00");
    EXPECT_EQ(elementos(5), (QStringList{"orig", "CST", "modBCST", "pMVAST", "vBCST", "pICMSST", "vICMSST"}));
    EXPECT_EQ(elementos(6), (QStringList{"orig", "CST"} + kProprio));
    EXPECT_EQ(icms(6, "orig"), "2");
    EXPECT_EQ(grupo(7), "ICMS40");
    EXPECT_EQ(icms(7, "orig"), "1");
    EXPECT_EQ(icms(7, "CST"), "41");
    EXPECT_EQ(elementos(8), (QStringList{"orig", "CST"} + kProprio + kSt));
    EXPECT_EQ(icms(8, "pMVAST"), "0.00");
    confereGuardados();
}

TEST_F(Icms, EveryCsosnOfTheSimplesNacional)
{
    sql("update empresa set Crt = '1'");
    struct Caso {
        QString st, grupo;
        QStringList elementos;
    };
    const QStringList credito = {"pCredSN", "vCredICMSSN"};
    const std::vector<Caso> casos = {
        {"101", "ICMSSN101", QStringList{"orig", "CSOSN"} + credito},
        {"102", "ICMSSN102", {"orig", "CSOSN"}},
        {"103", "ICMSSN102", {"orig", "CSOSN"}},
        {"300", "ICMSSN102", {"orig", "CSOSN"}},
        {"400", "ICMSSN102", {"orig", "CSOSN"}},
        {"201", "ICMSSN201", QStringList{"orig", "CSOSN"} + kSt + credito},
        {"202", "ICMSSN202", QStringList{"orig", "CSOSN"} + kSt},
        {"203", "ICMSSN202", QStringList{"orig", "CSOSN"} + kSt},
        {"500", "ICMSSN500", QStringList{"orig", "CSOSN"} + kRetido},
        {"900", "ICMSSN900",
         QStringList{"orig", "CSOSN", "modBC", "vBC", "pRedBC", "pICMS", "vICMS"} + kSt + credito},
    };
    int n = 1;
    for (const Caso& c : casos)
        itemCompleto(n++, c.st);
    // CSOSN 201 without a margin still writes it; 900 without margin and reduction.
    itemCompleto(n, "201", {{"iva", 0}});
    itemCompleto(n + 1, "900", {{"iva", 0}, {"rbcicms", 0}});
    geraOk("csosn");
    n = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.st.toStdString());
        EXPECT_EQ(grupo(n), c.grupo);
        EXPECT_EQ(elementos(n), c.elementos);
        EXPECT_EQ(icms(n, "CSOSN"), c.st);
        ++n;
    }
    EXPECT_EQ(icms(1, "pCredSN"), "1.25");
    EXPECT_EQ(icms(1, "vCredICMSSN"), "12.50");
    EXPECT_EQ(icms(n, "pMVAST"), "0.00");
    EXPECT_EQ(elementos(n + 1), (QStringList{"orig", "CSOSN", "modBC", "vBC", "pICMS", "vICMS"} + credito));
    EXPECT_EQ(linha("<ICMSSN202>"), QString(19, ' ') + "<ICMSSN202>");
    confereGuardados();

    // A final consumer: CSOSN 500 without the retained ST.
    sql("delete from nf_corpo");
    itemCompleto(1, "500");
    tela.txtpcons = "1 - Sim";
    geraOk("csosn 500 consumidor");
    EXPECT_EQ(elementos(1), (QStringList{"orig", "CSOSN"}));
    confereGuardados();
}

TEST_F(Icms, MonophasicFuelGroupAndItsTotals)
{
    insere("produtos", {{"cdbarra", "D1"}, {"qtribicm", 13}, {"icmadrem", 1.25}});
    insere("produtos", {{"cdbarra", "D1"}, {"qtribicm", 99}, {"icmadrem", 99}});  // a second row: the first counts
    insere("produtos", {{"cdbarra", "D2"}, {"qtribicm", 13}, {"icmadrem", 0.125}});
    item({{"NrItemNF", 1}, {"st", "61"}, {"cdbarra", "D1"}, {"qtde", 3}});
    item({{"NrItemNF", 2}, {"st", "61"}, {"cdbarra", "D2"}, {"qtde", 1}});
    geraOk("monofasico");
    EXPECT_EQ(icms(1, "qBCMonoRet"), "39.00");
    EXPECT_EQ(icms(1, "adRemICMSRet"), "1.25");
    EXPECT_EQ(icms(1, "vICMSMonoRet"), "48.75");
    EXPECT_EQ(icms(2, "qBCMonoRet"), "13.00");
    EXPECT_EQ(icms(2, "adRemICMSRet"), "0.125");
    EXPECT_EQ(icms(2, "vICMSMonoRet"), "1.63");  // the layout's two decimals (1.625 rounded)
    EXPECT_EQ(v("//ICMSTot/qBCMonoRet"), "52.00");
    EXPECT_EQ(v("//ICMSTot/vICMSMonoRet"), "50.38");
    EXPECT_EQ(filhos("//ICMSTot").mid(10, 3), (QStringList{"vFCPSTRet", "qBCMonoRet", "vICMSMonoRet"}));
    EXPECT_EQ(v("//infAdic/infCpl"), Q("BC Icms monofasico em kg: 52 V.Icms monofasico: R$ 50,38;;"));

    // A CST 61 item whose product is not in the register has no monophasic rate: refused,
    // naming the item, and nothing written.
    item({{"NrItemNF", 3}, {"st", "61"}, {"cdbarra", "SEMCADASTRO"}, {"qtde", 1}});
    const QString pedido = resultado.caminho;
    RecusaPedido(pedido);
    dialogos.expectMsg("O item 3 (produto SEMCADASTRO) tem CST 61");
    EXPECT_EQ(gera().situacao, nfe::ResultadoXml::Recusado);
    EXPECT_FALSE(QFileInfo::exists(pedido));

    // Quantities 10.25 and 15.25 give 25.50.
    sql("delete from nf_corpo");
    sql("update produtos set qtribicm = 1");
    item({{"NrItemNF", 1}, {"st", "61"}, {"cdbarra", "D1"}, {"qtde", 10.25}});
    item({{"NrItemNF", 2}, {"st", "61"}, {"cdbarra", "D2"}, {"qtde", 15.25}});
    geraOk("monofasico 2");
    EXPECT_EQ(v("//ICMSTot/qBCMonoRet"), "25.50");
    EXPECT_TRUE(v("//infAdic/infCpl").startsWith(Q("BC Icms monofasico em kg: 25,5 ")));

    // Without CST 61 items: no monophasic totals.
    sql("update nf_corpo set st = '00'");
    geraOk("sem monofasico");
    EXPECT_FALSE(tem("//ICMSTot/qBCMonoRet"));
    EXPECT_FALSE(tem("//ICMSTot/vICMSMonoRet"));
    confereGuardados();
}

struct Partilha : Icms {
    void SetUp() override
    {
        Icms::SetUp();
        Var.UsaPartilhaIcms = "1";
        consumidorEmMinas();
        partilha("31", 18, 12);
    }
    // The note issued on another day, the clock at that day (as when it was issued), its key
    // made again for that month: the share follows the year of issue.
    void emiteEm(const QString& data)
    {
        const QDate d = QDate::fromString(data, Qt::ISODate);
        relogio->Set(QDateTime(d, QTime(10, 20, 30)));
        QString chave = "35" + d.toString("yyMM") + "12345678000195" + "55" + "001" + "000000027" + "1" + "12202612";
        chave += QString::number(saida::DigitoVerificadorChave(chave));
        sql("update nf_dados set dte = ?, dts = ?, Chave = ?", {data, data, chave});
        tela.txtchave = chave;
    }
    // An interstate sale to a final consumer in Minas Gerais who pays no ICMS.
    void consumidorEmMinas()
    {
        sql("update nf_dados set tpop = '2', tpcons = '1', RG = '', cdUF = '31', CDCIDADE = '06200', uf = 'MG', "
            "cidade = 'BELO HORIZONTE', cpf = '123.456.789-09', CDpais = '1058'");
        nacional = 12;
        sql("update nf_corpo set cfop = '6102' where tipoprod = 'P'");
    }
    // The same consumer in Bahia, 7 % from São Paulo, with the internal rate given.
    void consumidorNaBahia(double interna)
    {
        sql("update nf_dados set cdUF = '29', CDCIDADE = '27408', uf = 'BA', cidade = 'SALVADOR', cep = '40010000'");
        partilha("29", interna, 7);
        nacional = 7;
        sql("update nf_corpo set Icms = 7, vricms = round(bcicms * 7) / 100 where Icms = 12");
    }
    double nacional = 12;  // the rate of national goods to the consumer's state
    // Its items carry the interstate CFOP and the rate from São Paulo to Minas Gerais: 4 % for
    // imported origins, 12 % for the others.
    void item(const Colunas& outras = {})
    {
        const bool importado = QStringList{"1", "2", "3", "8"}.contains(outras.value("origem").toString().trimmed());
        const double taxa = importado ? 4 : nacional;
        const double base = outras.value("bcicms", 100).toDouble();
        NotaXml::item(junta({{"cfop", "6102"}, {"Icms", taxa}, {"vricms", std::round(base * taxa) / 100}}, outras));
    }
    QString dest(int n, const QString& e) { return v(QString("//det[@nItem='%1']/imposto/ICMSUFDest/%2").arg(n).arg(e)); }
};

TEST_F(Partilha, WorkedExamplesOfTheSharingYears)
{
    struct Caso {
        const char* nome;
        double interna, interestadual, base;
        const char* data;
        const char* origem;
        QString pFCP, pDest, pInter, pPart, vFCP, vDest, vRemet;
    };
    const std::vector<Caso> casos = {
        // The destination's own rate, its fund apart (none on these goods in Minas Gerais or Bahia):
        // 1000 x (18 - 12) % = 60,00, 80 % of it to the destination.
        {"2018", 18, 12, 1000, "2018-06-01", "0", "0.00", "18.00", "12.00", "80.00", "0.00", "48.00", "12.00"},
        // Imported goods: the amounts from the 4 % the group states (18 - 4 = 14 %).
        {"2018 importado", 18, 12, 1000, "2018-06-01", "1", "0.00", "18.00", "4.00", "80.00", "0.00", "112.00",
         "28.00"},
        {"2018 origem 8, ultimo dia", 18, 12, 1000, "2018-12-31", "8", "0.00", "18.00", "4.00", "80.00", "0.00",
         "112.00", "28.00"},
        {"2024 importado", 17, 12, 100, "2024-03-05", "2", "0.00", "17.00", "4.00", "100.00", "0.00", "13.00",
         "0.00"},
        // The first year at 100 %, from its first day: 200 x (18 - 7) %.
        {"2019", 18, 7, 200, "2019-01-01", "0", "0.00", "18.00", "7.00", "100.00", "0.00", "22.00", "0.00"},
        {"2024", 17, 7, 250, "2024-03-05", "0", "0.00", "17.00", "7.00", "100.00", "0.00", "25.00", "0.00"},
        {"2016 centavo", 17, 12, 0.20, "2016-01-10", "0", "0.00", "17.00", "12.00", "40.00", "0.00", "0.00", "0.01"},
        {"2017", 17, 12, 100, "2017-01-10", "0", "0.00", "17.00", "12.00", "60.00", "0.00", "3.00", "2.00"},
        {"interna 12", 12, 7, 100, "2024-03-05", "0", "0.00", "12.00", "7.00", "100.00", "0.00", "5.00", "0.00"},
        // A rate below the interstate one leaves the destination nothing.
        {"interna 6", 6, 7, 100, "2024-03-05", "0", "0.00", "6.00", "7.00", "100.00", "0.00", "0.00", "0.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_corpo");
        // 7 % goes from São Paulo only to the North, Northeast, Centre-West and Espírito Santo.
        if (c.interestadual == 7)
            consumidorNaBahia(c.interna);
        else {
            consumidorEmMinas();
            partilha("31", c.interna, c.interestadual);
        }
        emiteEm(c.data);
        item({{"bcicms", c.base}, {"dte", c.data}, {"origem", c.origem}});
        geraOk(c.nome);
        EXPECT_EQ(filhos("//det/imposto").last(), "ICMSUFDest");
        EXPECT_EQ(filhos("//ICMSUFDest"),
                  (QStringList{"vBCUFDest", "pFCPUFDest", "pICMSUFDest", "pICMSInter", "pICMSInterPart", "vFCPUFDest",
                               "vICMSUFDest", "vICMSUFRemet"}));
        EXPECT_EQ(v("//ICMSUFDest/pFCPUFDest"), c.pFCP);
        EXPECT_EQ(v("//ICMSUFDest/pICMSUFDest"), c.pDest);
        EXPECT_EQ(v("//ICMSUFDest/pICMSInter"), c.pInter);
        EXPECT_EQ(v("//ICMSUFDest/pICMSInterPart"), c.pPart);
        EXPECT_EQ(v("//ICMSUFDest/vFCPUFDest"), c.vFCP);
        EXPECT_EQ(v("//ICMSUFDest/vICMSUFDest"), c.vDest);
        EXPECT_EQ(v("//ICMSUFDest/vICMSUFRemet"), c.vRemet);
        // The totals carry the sums of the groups.
        EXPECT_EQ(v("//ICMSTot/vFCPUFDest"), c.vFCP);
        EXPECT_EQ(v("//ICMSTot/vICMSUFDest"), c.vDest);
        EXPECT_EQ(v("//ICMSTot/vICMSUFRemet"), c.vRemet);
    }
    EXPECT_EQ(linha("<ICMSUFDest>"), QString(29, ' ') + "<ICMSUFDest>");
    EXPECT_TRUE(dialogos.messages().empty());
    confereGuardados();
}

// Only imported goods (origins 1, 2, 3, 8) travel between states at 4 %; those without a
// national similar (6, 7) take the states' 7 % or 12 % as national goods do.
TEST_F(Partilha, EveryOriginAndItsInterstateRate)
{
    struct Caso {
        const char* origem;
        QString pInter12, vDest12, pInter7, vDest7;
    };
    // 1500 x (18 - 12) % = 90,00 and 1500 x (18 - 4) % = 210,00 to Minas Gerais; 1500 x
    // (20,5 - 7) % = 202,50 and 1500 x (20,5 - 4) % = 247,50 to Bahia.
    const std::vector<Caso> casos = {
        {"0", "12.00", "90.00", "7.00", "202.50"}, {"1", "4.00", "210.00", "4.00", "247.50"},
        {"2", "4.00", "210.00", "4.00", "247.50"}, {"3", "4.00", "210.00", "4.00", "247.50"},
        {"4", "12.00", "90.00", "7.00", "202.50"}, {"5", "12.00", "90.00", "7.00", "202.50"},
        {"6", "12.00", "90.00", "7.00", "202.50"}, {"7", "12.00", "90.00", "7.00", "202.50"},
        {"8", "4.00", "210.00", "4.00", "247.50"},
    };
    // An origin as the item list stores it, with blanks.
    int n = 1;
    for (const Caso& c : casos)
        item({{"NrItemNF", n++}, {"origem", QString(" ") + c.origem + " "}, {"bcicms", 1500}, {"dte", "2026-12-12"}});
    // 18 % inside Minas Gerais, 12 % from São Paulo; then 20,5 % inside Bahia, 7 % from São Paulo.
    // Neither state's fund falls on these goods.
    for (const bool sete : {false, true}) {
        SCOPED_TRACE(sete ? "7 %" : "12 %");
        if (sete)
            consumidorNaBahia(20.5);
        geraOk(sete ? "origens 7" : "origens 12");
        qint64 somaDest = 0, somaFcp = 0;
        n = 1;
        for (const Caso& c : casos) {
            SCOPED_TRACE(c.origem);
            EXPECT_EQ(icms(n, "orig"), c.origem);
            EXPECT_EQ(dest(n, "pICMSInter"), sete ? c.pInter7 : c.pInter12);
            EXPECT_EQ(dest(n, "vICMSUFDest"), sete ? c.vDest7 : c.vDest12);
            EXPECT_EQ(dest(n, "vICMSUFRemet"), "0.00");
            somaDest += qRound64(dest(n, "vICMSUFDest").toDouble() * 100);
            somaFcp += qRound64(dest(n, "vFCPUFDest").toDouble() * 100);
            ++n;
        }
        EXPECT_EQ(dest(1, "vFCPUFDest"), "0.00");
        EXPECT_EQ(qRound64(v("//ICMSTot/vICMSUFDest").toDouble() * 100), somaDest);
        EXPECT_EQ(qRound64(v("//ICMSTot/vFCPUFDest").toDouble() * 100), somaFcp);
        EXPECT_EQ(v("//ICMSTot/vICMSUFDest"), sete ? "2002.50" : "1290.00");
        EXPECT_EQ(v("//ICMSTot/vICMSUFRemet"), "0.00");
    }
    confereGuardados();
}

TEST_F(Partilha, OnlyAnInterstateSaleToAFinalConsumerWhoPaysNoIcms)
{
    emiteEm("2018-06-01");
    item({{"NrItemNF", 1}, {"bcicms", 1000}, {"dte", "2018-06-01"}});
    // Under tax substitution too: the authority asks the group of every product item.
    item({{"NrItemNF", 2}, {"st", "10"}, {"bcicms", 500}, {"dte", "2018-06-01"}, {"iva", 40}, {"cest", "0100100"}});
    // A zero base: a group of zeros.
    item({{"NrItemNF", 3}, {"st", "40"}, {"bcicms", 0}, {"dte", "2018-06-01"}});
    geraOk("nao contribuinte");
    EXPECT_EQ(conta("//ICMSUFDest"), 3);
    // (18 - 12) % of each base, 80 % of it to Minas Gerais in 2018.
    EXPECT_EQ(dest(1, "vICMSUFDest"), "48.00");
    EXPECT_EQ(dest(2, "vICMSUFDest"), "24.00");
    EXPECT_EQ(dest(2, "vICMSUFRemet"), "6.00");
    EXPECT_EQ(dest(3, "vICMSUFDest"), "0.00");
    EXPECT_EQ(v("//ICMSTot/vFCPUFDest"), "0.00");
    EXPECT_EQ(v("//ICMSTot/vICMSUFDest"), "72.00");
    EXPECT_EQ(v("//ICMSTot/vICMSUFRemet"), "18.00");

    // Anyone else: no group, totals of zero, and no message.
    struct Caso {
        const char* nome;
        const char* comando;
    };
    const Caso casos[] = {
        // An exempt contributor, in a state that takes one in a taxed sale (not MG: 805).
        {"isento", "update nf_dados set RG = 'ISENTO', cdUF = '33', CDCIDADE = '04557', uf = 'RJ', cidade = 'RIO DE JANEIRO'"},
        {"isento colado", "update nf_dados set RG = ' isento ', cdUF = '33', CDCIDADE = '04557', uf = 'RJ', cidade = 'RIO DE JANEIRO'"},
        {"contribuinte", "update nf_dados set RG = '0623079040081'"},
        // A consumer served in the shop: an internal sale, with the internal CFOP.
        {"interna", "update nf_dados set tpop = '1'"},
        // A contributor buying to resell (one who pays no ICMS always buys as a final consumer).
        {"consumidor normal", "update nf_dados set tpcons = '0', RG = '0623079040081'"},
        // A buyer abroad is an export (771: no interstate sale to UF EX), untaxed (527).
        {"exterior", "update nf_dados set cpf = 'EXTERIOR', uf = 'EX', cdUF = '99', CDCIDADE = '99999', CDpais = '1600', cep = '', tpop = '3'"},
        // An invoice with services carries ISSQN: the authority takes no group in it.
        {"com servico", "update nf_dados set tpop = '2'"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        consumidorEmMinas();
        sql(c.comando);
        if (QString(c.nome) == "com servico")
            servico({{"NrItemNF", 4}, {"cfop", "6102"}});
        if (QString(c.nome) == "interna")
            sql("update nf_corpo set cfop = '5102'");
        const QString operacaoExterior = Var.TipoOperacaoExterior;
        if (QString(c.nome) == "exterior") {
            // The items as they were, for the cases after this one.
            sql("create table corpo_antes_exterior as select * from nf_corpo");
            sql("update nf_corpo set cfop = '7102', st = '41', bcicms = 0, Icms = 0, vricms = 0 where tipoprod = 'P'");
            Var.TipoOperacaoExterior = "E";
            // The place of shipment of the export.
            dialogos.queueInput("china").queueInput("SP").queueInput("SANTOS");
        }
        geraOk(c.nome);
        if (QString(c.nome) == "exterior") {
            sql("delete from nf_corpo");
            sql("insert into nf_corpo select * from corpo_antes_exterior");
            sql("drop table corpo_antes_exterior");
        }
        Var.TipoOperacaoExterior = operacaoExterior;
        EXPECT_EQ(conta("//ICMSUFDest"), 0);
        EXPECT_EQ(v("//ICMSTot/vFCPUFDest"), "0.00");
        EXPECT_EQ(v("//ICMSTot/vICMSUFDest"), "0.00");
        EXPECT_EQ(v("//ICMSTot/vICMSUFRemet"), "0.00");
    }
    EXPECT_TRUE(dialogos.messages().empty());

    // The switch off: the group still goes out on every item the authority requires it of
    // (rule 694), and the request keeps the rule table.
    sql("delete from nf_corpo where tipoprod = 'S'");
    consumidorEmMinas();
    Var.UsaPartilhaIcms = "0";
    geraOk("desligada");
    // Item 3 is exempt (CST 40), an exception of the rule: the switch's to write.
    const int produtos = conta("//det");
    ASSERT_EQ(produtos, 3);
    EXPECT_TRUE(tem("//det[@nItem='1']/imposto/ICMSUFDest") && tem("//det[@nItem='2']/imposto/ICMSUFDest"));
    EXPECT_FALSE(tem("//det[@nItem='3']/imposto/ICMSUFDest"));
    EXPECT_TRUE(nfe::RecusaRegras(xml.toUtf8()).isEmpty()) << nfe::RecusaRegras(xml.toUtf8()).toStdString();
    // On, the exempt item carries it too, as before.
    Var.UsaPartilhaIcms = "1";
    geraOk("ligada");
    EXPECT_EQ(conta("//ICMSUFDest"), produtos);
    confereGuardados();
}

// Without the group the authority refuses the invoice: a share that cannot be computed stops
// the emission, naming the first item that needs it, and nothing is written.
TEST_F(Partilha, AShareThatCannotBeComputedStopsTheEmission)
{
    // 2016, the first year of the sharing, from its first day.
    emiteEm("2016-01-01");
    item({{"NrItemNF", 1}, {"bcicms", 1000}, {"dte", "2016-01-01"}});
    item({{"NrItemNF", 2}, {"cdbarra", "789200"}, {"bcicms", 500}, {"dte", "2016-01-01"}});
    geraOk("2016");
    EXPECT_EQ(dest(1, "pICMSInterPart"), "40.00");
    const QString pedido = resultado.caminho;
    struct Caso {
        const char* nome;
        const char* estraga;
        const char* conserta;
        QString mensagem, titulo;
    };
    const Caso casos[] = {
        {"emitente sem estado", "update empresa set uf = ''", "update empresa set uf = 'SP'",
         Q("Erro! Problemas ao identificar o ICMS Interestadual! O item 1 (produto 789100) vai a consumidor final "
           "não contribuinte de outro estado e precisa da partilha do ICMS, mas não há alíquota interestadual de  "
           "para MG"),
         Q("Atenção")},
        {"estado fora da tabela", "delete from Icms_Partilha where cduf = '31'",
         "insert into Icms_Partilha (CDUF, UF, IcmsIE, IcmsP) values ('31', 'MG', 18, 12)",
         Q("Erro! Problemas ao identificar o ICMS Interestadual! O item 1 (produto 789100)"), Q("Atençãi")},
        {"emitida em 2015", "update nf_dados set dte = '2015-12-31', dts = '2015-12-31'",
         "update nf_dados set dte = '2016-01-01', dts = '2016-01-01'",
         Q("Erro! Problemas para identificar o percentual de partilha do ICMS! O item 1 (produto 789100)"),
         Q("Atenção")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        RecusaPedido(pedido);
        sql(c.estraga);
        dialogos.expectMsg(c.mensagem);
        EXPECT_EQ(gera().situacao, nfe::ResultadoXml::Recusado);
        EXPECT_FALSE(QFileInfo::exists(pedido));
        ASSERT_FALSE(dialogos.messages().empty());
        EXPECT_EQ(dialogos.messages().back().title, c.titulo);
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
        sql(c.conserta);
    }
    EXPECT_TRUE(dialogos.messages().back().prompt.contains(Q("(31/12/2015) é anterior a 2016")));
    EXPECT_EQ(dialogos.messages().size(), 3u);  // one message a refusal, not one an item
    geraOk("de novo");
    EXPECT_EQ(conta("//ICMSUFDest"), 2);
    confereGuardados();
}

// The authority refuses an item under tax substitution without its CEST: it is written whatever
// the CEST switch says, from the item or else from the product register.
TEST_F(Icms, EveryStItemCarriesItsCest)
{
    // The ST codes of each regime: 90 and 900 only with the ST (a margin), whose group then
    // carries vICMSST; beside them the regime's code with the ST whose CEST the item keeps, its
    // ST code without a margin, and a code without ST.
    struct Regime {
        const char* crt;
        QStringList comSt;
        const char* proprio;
        const char* semMargem;
        const char* semSt;
    };
    const Regime regimes[] = {{"3", {"10", "30", "60", "70", "90"}, "60", "90", "00"},
                              {"1", {"201", "202", "203", "500", "900"}, "500", "900", "102"}};
    // The product's CEST as the register keeps what was typed.
    insere("produtos", {{"cdbarra", "789100"}, {"dspro", "PRODUTO TESTE"}, {"cest", "01.001.00"}});
    for (const Regime& r : regimes) {
        SCOPED_TRACE(std::string("CRT ") + r.crt);
        sql("delete from nf_corpo");
        sql("update empresa set Crt = ?", {r.crt});
        int n = 1;
        for (const QString& st : r.comSt)
            itemCompleto(n++, st, {{"cest", ""}});
        const int proprio = n;
        // The item's own CEST comes first.
        itemCompleto(n++, r.proprio, {{"cest", "2106400"}});
        // No ST: no CEST with the switch off, although the product has one.
        itemCompleto(n++, r.semMargem, {{"cest", ""}, {"iva", 0}});
        itemCompleto(n++, r.semSt, {{"cest", "2106400"}});
        itemCompleto(n++, r.semSt, {{"cest", ""}});
        for (const char* chave : {"0", "1"}) {
            SCOPED_TRACE(std::string("UsaCest ") + chave);
            Var.UsaCest = chave;
            geraOk(QString("cest st ") + r.crt + " " + chave);
            for (int i = 1; i <= r.comSt.size(); ++i) {
                SCOPED_TRACE(r.comSt[i - 1].toStdString());
                EXPECT_EQ(v(QString("//det[@nItem='%1']/prod/CEST").arg(i)), "0100100");
            }
            EXPECT_EQ(v(QString("//det[@nItem='%1']/prod/CEST").arg(proprio)), "2106400");
            EXPECT_FALSE(tem(QString("//det[@nItem='%1']/prod/CEST").arg(proprio + 1)));
            EXPECT_EQ(tem(QString("//det[@nItem='%1']/prod/CEST").arg(proprio + 2)), QString(chave) == "1");
            EXPECT_FALSE(tem(QString("//det[@nItem='%1']/prod/CEST").arg(proprio + 3)));
            EXPECT_EQ(filhos("//det[@nItem='1']/prod").mid(4, 2), (QStringList{"CEST", "CFOP"}));
        }
    }
    EXPECT_TRUE(dialogos.messages().empty());
    confereGuardados();

    // A product without CEST (none in the register, an empty one, a CEST of five digits): every
    // ST code stops the emission naming the item and the product, and nothing is written.
    const QString pedido = resultado.caminho;
    sql("update produtos set cest = ''");
    insere("produtos", {{"cdbarra", "P5"}, {"dspro", "PRODUTO CINCO"}, {"cest", "12345"}});
    Var.UsaCest = "1";
    for (const Regime& r : regimes) {
        sql("delete from nf_corpo");
        sql("update empresa set Crt = ?", {r.crt});
        itemCompleto(1, r.semSt);
        for (const QString& st : r.comSt) {
            for (const char* produto : {"789100", "SEMCADASTRO", "P5"}) {
                SCOPED_TRACE(st.toStdString() + " " + produto);
                sql("delete from nf_corpo where NrItemNF = 2");
                itemCompleto(2, st, {{"cdbarra", produto}, {"cest", QString(produto) == "P5" ? "12345" : ""}});
                RecusaPedido(pedido);
                dialogos.expectMsg(QString("Erro! O item 2 (produto %1 - PRODUTO TESTE) tem ICMS por ").arg(produto) +
                                   Q("substituição tributária (") + (st.size() == 3 ? "CSOSN " : "CST ") + st +
                                   Q("), mas o produto não tem CEST!"));
                EXPECT_EQ(gera().situacao, nfe::ResultadoXml::Recusado);
                EXPECT_FALSE(QFileInfo::exists(pedido));
            }
        }
    }
}

TEST_F(Icms, ItemFcpOnlyWithARate)
{
    itemCompleto(1, "00", {{"pfcp", 0}, {"vfcp", 5}});
    itemCompleto(2, "00", {{"pfcp", 2}, {"vfcp", 3}});
    itemCompleto(3, "10", {{"pfcp", 2}, {"vfcp", 3}});
    geraOk("fcp");
    EXPECT_EQ(elementos(1), (QStringList{"orig", "CST"} + kProprio));
    EXPECT_EQ(elementos(2), (QStringList{"orig", "CST"} + kProprio + QStringList{"pFCP", "vFCP"}));
    EXPECT_EQ(icms(2, "pFCP"), "2.00");
    EXPECT_EQ(icms(3, "vBCFCP"), "150.00");
    EXPECT_EQ(v("//ICMSTot/vFCP"), "6.00");  // the FCP the items wrote; the first wrote none
    confereGuardados();
}

// The FCP on the ST follows the ST in every group that carries it, in the layout's place, on the
// ST base; the total sums it and vNF carries it. An item whose ST bears no fund writes none.
TEST_F(Icms, FcpOnTheStInEveryGroupThatCarriesIt)
{
    sql("update empresa set Crt = '3'");
    int n = 1;
    for (const char* st : {"10", "30", "70", "90"})
        itemCompleto(n++, st, {{"pfcp", 0}, {"vfcp", 0}, {"pfcpst", 2}, {"vfcpst", 4.2}});
    itemCompleto(n, "10", {{"pfcp", 0}, {"vfcp", 0}});
    // Items 1 to n - 1 carry the fund right after their ST, on its base.
    auto confere = [this](int n) {
        for (int i = 1; i < n; ++i) {
            SCOPED_TRACE(i);
            const QStringList e = elementos(i);
            const qsizetype st = e.indexOf("vICMSST");
            ASSERT_GE(st, 0);
            EXPECT_EQ(e.mid(st + 1, 3), (QStringList{"vBCFCPST", "pFCPST", "vFCPST"}));
            EXPECT_EQ(icms(i, "vBCFCPST"), "210.00");
            EXPECT_EQ(icms(i, "pFCPST"), "2.00");
            EXPECT_EQ(icms(i, "vFCPST"), "4.20");
        }
    };
    geraOk("fcp st");
    confere(n);
    EXPECT_FALSE(elementos(n).contains("pFCPST"));
    EXPECT_EQ(v("//ICMSTot/vFCPST"), "16.80");
    EXPECT_TRUE(nfe::RecusaRegras(xml.toUtf8()).isEmpty()) << nfe::RecusaRegras(xml.toUtf8()).toStdString();
    confereGuardados();

    // The Simples Nacional's groups with ST.
    sql("delete from nf_corpo");
    sql("update empresa set Crt = '1'");
    n = 1;
    for (const char* csosn : {"201", "202", "203", "900"})
        itemCompleto(n++, csosn, {{"pfcp", 0}, {"vfcp", 0}, {"pfcpst", 2}, {"vfcpst", 4.2}});
    geraOk("fcp st simples");
    confere(n);
    EXPECT_EQ(v("//ICMSTot/vFCPST"), "16.80");
    confereGuardados();
}

// pRedBCST states the reduction of the ST base only where the item's CFOP reduced it.
TEST_F(Icms, StBaseReductionOnlyWhereTheBaseWasReduced)
{
    // The groups of each regime.
    const std::pair<const char*, QStringList> regimes[] = {{"3", {"10", "30", "70", "90"}}, {"1", {"201", "202", "900"}}};
    for (const auto& [crt, grupos] : regimes) {
        SCOPED_TRACE(crt);
        sql("delete from nf_corpo");
        sql("update empresa set Crt = ?", {crt});
        int n = 1;
        for (const char* rement : {"0", "1"})
            for (const QString& st : grupos)
                itemCompleto(n++, st, {{"rement", rement}});
        geraOk(QString("reducao st ") + crt);
        n = 1;
        for (const bool reduzida : {false, true})
            for (const QString& st : grupos) {
                SCOPED_TRACE(st.toStdString() + (reduzida ? " reduzida" : " sem reducao"));
                EXPECT_EQ(elementos(n).contains("pRedBCST"), reduzida);
                if (reduzida) {
                    EXPECT_EQ(icms(n, "pRedBCST"), "10.00");
                }
                ++n;
            }
    }
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
