// The ICMS group of every CST and CSOSN, the monophasic fuel group, the item's FCP, and the
// interstate sharing with its totals.
#include "geraxml_fixture.h"

#include "platform/dialogs.h"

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
                    {"vrcred", 12.5}},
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
        {"51", "ICMS51", QStringList{"orig", "CST", "modBC", "pRedBC", "vBC", "pICMS", "vICMS"} + kFcp3},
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
    EXPECT_EQ(icms(9, "pST"), "0.00");
    EXPECT_EQ(linha("<ICMS>"), QString(19, ' ') + "<ICMS>");
    EXPECT_EQ(linha("<ICMS00>"), QString(19, ' ') + "<ICMS00>");
    EXPECT_EQ(linha("<orig>"), QString(24, ' ') + "<orig>0</orig>");
    EXPECT_EQ(linha("<vBCSTRet>"), QString(24, ' ') + "<vBCSTRet>0.00</vBCSTRet><pST>0.00</pST>"
                                                       "<vICMSSubstituto>0.00</vICMSSubstituto>"
                                                       "<vICMSSTRet>0.00</vICMSSTRet>");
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
    QFile::remove(pedido);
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
        // An interstate sale to a consumer in Minas Gerais who pays no ICMS.
        sql("update nf_dados set tpop = '2', RG = '', cdUF = '31', CDCIDADE = '06200', uf = 'MG', "
            "cidade = 'BELO HORIZONTE', cpf = '123.456.789-09'");
        partilha("31", 18, 12);
    }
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
        {"2018", 18, 12, 1000, "2018-06-01", "0", "1.00", "17.00", "12.00", "80.00", "10.00", "40.00", "10.00"},
        // Imported goods: the amounts from the 4 % the group states (18 - 4 - 1 = 13 %); every
        // imported origin takes 4 %; origins 4 and 5 are national.
        {"2018 importado", 18, 12, 1000, "2018-06-01", "1", "1.00", "17.00", "4.00", "80.00", "10.00", "104.00",
         "26.00"},
        {"2018 origem 2", 18, 12, 1000, "2018-06-01", "2", "1.00", "17.00", "4.00", "80.00", "10.00", "104.00", "26.00"},
        {"2018 origem 3", 18, 12, 1000, "2018-06-01", "3", "1.00", "17.00", "4.00", "80.00", "10.00", "104.00", "26.00"},
        {"2018 origem 4", 18, 12, 1000, "2018-06-01", "4", "1.00", "17.00", "12.00", "80.00", "10.00", "40.00", "10.00"},
        {"2018 origem 5", 18, 12, 1000, "2018-06-01", "5", "1.00", "17.00", "12.00", "80.00", "10.00", "40.00", "10.00"},
        {"2018 origem 6", 18, 12, 1000, "2018-06-01", "6", "1.00", "17.00", "4.00", "80.00", "10.00", "104.00", "26.00"},
        {"2018 origem 7", 18, 12, 1000, "2018-06-01", "7", "1.00", "17.00", "4.00", "80.00", "10.00", "104.00", "26.00"},
        {"2018 origem 8, ultimo dia", 18, 12, 1000, "2018-12-31", "8", "1.00", "17.00", "4.00", "80.00", "10.00",
         "104.00", "26.00"},
        {"2024 importado", 17, 12, 100, "2024-03-05", "2", "0.00", "17.00", "4.00", "100.00", "0.00", "13.00",
         "0.00"},
        // The first year at 100 %, from its first day.
        {"2019", 18, 7, 200, "2019-01-01", "0", "1.00", "17.00", "7.00", "100.00", "2.00", "20.00", "0.00"},
        {"2024", 17, 7, 250, "2024-03-05", "0", "0.00", "17.00", "7.00", "100.00", "0.00", "25.00", "0.00"},
        {"2016 centavo", 17, 12, 0.20, "2016-01-10", "0", "0.00", "17.00", "12.00", "40.00", "0.00", "0.00", "0.01"},
        {"2017", 17, 12, 100, "2017-01-10", "0", "0.00", "17.00", "12.00", "60.00", "0.00", "3.00", "2.00"},
        // An internal rate below 17: no negative FCP, the destination keeps its own rate.
        {"interna 12", 12, 7, 100, "2024-03-05", "0", "0.00", "12.00", "7.00", "100.00", "0.00", "5.00", "0.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql("delete from nf_corpo");
        partilha("31", c.interna, c.interestadual);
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

TEST_F(Partilha, WhoGetsTheGroupAndTheRefusals)
{
    item({{"NrItemNF", 1}, {"bcicms", 1000}, {"dte", "2018-06-01"}});
    item({{"NrItemNF", 2}, {"st", "10"}, {"bcicms", 500}, {"dte", "2018-06-01"}, {"iva", 40}});
    item({{"NrItemNF", 3}, {"st", "40"}, {"bcicms", 0}, {"dte", "2018-06-01"}});
    // Exempt recipient: the group; ST items: none; a zero base: a group of zeros.
    sql("update nf_dados set RG = 'ISENTO'");
    geraOk("isento");
    EXPECT_EQ(conta("//ICMSUFDest"), 2);
    EXPECT_TRUE(doc.SelectSingleNode("//det[@nItem='2']/imposto/ICMSUFDest").isNull());
    EXPECT_EQ(v("//det[@nItem='3']/imposto/ICMSUFDest/vICMSUFDest"), "0.00");
    EXPECT_EQ(v("//ICMSTot/vICMSUFDest"), "40.00");

    // Contributor, internal operation, foreign recipient: no group and no message.
    for (const char* caso : {"contribuinte", "interna", "exterior"}) {
        SCOPED_TRACE(caso);
        sql("delete from nf_dados");
        cabecalho({{"tpop", "2"}, {"RG", ""}, {"cdUF", "31"}, {"uf", "MG"}, {"CDCIDADE", "06200"}});
        if (QString(caso) == "contribuinte")
            sql("update nf_dados set RG = '0012345678'");
        else if (QString(caso) == "interna")
            sql("update nf_dados set tpop = '1'");
        else
            sql("update nf_dados set cpf = 'EXTERIOR', uf = 'EX', cdUF = '99', CDCIDADE = '99999', cep = ''");
        geraOk(caso);
        EXPECT_EQ(conta("//ICMSUFDest"), 0);
        EXPECT_EQ(v("//ICMSTot/vFCPUFDest"), "0.00");
    }
    EXPECT_TRUE(dialogos.messages().empty());

    // The refusals: a message per item that reaches the test, no group, the request written.
    sql("delete from nf_dados");
    cabecalho({{"tpop", "2"}, {"RG", ""}, {"cdUF", "31"}, {"uf", "MG"}, {"CDCIDADE", "06200"}});
    sql("update empresa set cdUF = '33'");
    sql("update nf_dados set cpf = '123.456.789-09'");
    dialogos.expectMsg(Q("Erro! Estado do emitente não homologado!"))
        .expectMsg(Q("Erro! Estado do emitente não homologado!"))
        .expectMsg(Q("Erro! Estado do emitente não homologado!"));
    geraOk("emitente fora de SP");
    ASSERT_EQ(dialogos.messages().size(), 3u);  // the ST item too: the state comes first
    EXPECT_EQ(dialogos.messages()[0].title, Q("Atenção"));
    EXPECT_EQ(dialogos.messages()[0].buttons, dlg::vbCritical);
    EXPECT_EQ(conta("//ICMSUFDest"), 0);

    sql("update empresa set cdUF = '35'");
    sql("delete from Icms_Partilha where cduf = '31'");
    dialogos.expectMsg(Q("Erro! Problemas ao identificar o ICMS Interestadual!"))
        .expectMsg(Q("Erro! Problemas ao identificar o ICMS Interestadual!"));
    geraOk("sem estado");
    EXPECT_EQ(dialogos.messages().back().title, Q("Atençãi"));
    EXPECT_EQ(conta("//ICMSUFDest"), 0);

    partilha("31", 18, 12);
    sql("update nf_corpo set dte = '2015-12-31'");
    dialogos.expectMsg(Q("Erro! Problemas para identificar o percentual de partilha do ICMS!"))
        .expectMsg(Q("Erro! Problemas para identificar o percentual de partilha do ICMS!"));
    geraOk("2015");
    EXPECT_EQ(dialogos.messages().back().title, Q("Atenção"));
    EXPECT_EQ(conta("//ICMSUFDest"), 0);
    EXPECT_EQ(v("//ICMSTot/vICMSUFDest"), "0.00");

    // The switch off: never a group.
    Var.UsaPartilhaIcms = "0";
    sql("update nf_corpo set dte = '2024-01-01'");
    geraOk("desligada");
    EXPECT_EQ(conta("//ICMSUFDest"), 0);
    confereGuardados();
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

// pRedBCST states the reduction of the ST base only where the item's CFOP reduced it.
TEST_F(Icms, StBaseReductionOnlyWhereTheBaseWasReduced)
{
    const char* grupos[] = {"10", "30", "70", "90", "201", "202", "900"};
    int n = 1;
    for (const char* rement : {"0", "1"})
        for (const char* st : grupos)
            itemCompleto(n++, st, {{"rement", rement}});
    geraOk("reducao st");
    n = 1;
    for (const bool reduzida : {false, true})
        for (const char* st : grupos) {
            SCOPED_TRACE(std::string(st) + (reduzida ? " reduzida" : " sem reducao"));
            EXPECT_EQ(elementos(n).contains("pRedBCST"), reduzida);
            if (reduzida) {
                EXPECT_EQ(icms(n, "pRedBCST"), "10.00");
            }
            ++n;
        }
    confereGuardados();
}

}  // namespace

}  // namespace geraxml_teste
