#include "invoice/aliquotas_estados.h"
#include "invoice/impostos_item.h"
#include "invoice/totais_nota.h"
#include "itens_fixture.h"
#include "saida_fixture.h"
#include "support/captura_compra.h"

using saida::CalculaImpostosItem;
using saida::EntradaImpostosItem;

namespace {
EntradaImpostosItem EntradaDoItem(double v, double a, double r, const QString& calc, const QString& st,
                         const QString& rement = "0")
{
    EntradaImpostosItem e;
    e.valor = v;
    e.aliqIcms = a;
    e.reducao = r;
    e.calculo = calc;
    e.situacao = st;
    e.reduzBaseSt = rement;
    return e;
}
}  // namespace

TEST(ItensImpostos, ExemplosDoCalculo)
{
    struct Caso {
        const char* nome;
        EntradaImpostosItem e;
        double bcicms, vricms, pfcp, vfcp, vripi, bcicmsst, vricmsst, icmsProprio;
    };
    auto comFcp = EntradaDoItem(100, 18, 0, "100", "00");
    comFcp.aliqFcp = 2;
    auto st = EntradaDoItem(100, 18, 0, "111", "10");
    st.aliqIpi = 10;
    st.iva = 40;
    auto stReduzida = st;
    stReduzida.reducao = 40;
    stReduzida.reduzBaseSt = "1";
    auto simplesComSt = EntradaDoItem(100, 18, 0, "110", "102");
    simplesComSt.iva = 40;
    auto semIcmsComSt = EntradaDoItem(100, 18, 0, "010", "10");
    semIcmsComSt.iva = 40;
    auto ivaZero = EntradaDoItem(100, 18, 0, "110", "10");
    auto reducaoComFcp = EntradaDoItem(100, 18, 40, "100", "20");
    reducaoComFcp.aliqFcp = 2;
    auto ipiSemFlag = EntradaDoItem(100, 18, 0, "10x", "00");
    ipiSemFlag.aliqIpi = 10;
    auto ipiFlagCurta = EntradaDoItem(100, 18, 0, "10", "00");
    ipiFlagCurta.aliqIpi = 10;
    // Every Simples Nacional code without ICMS of its own drops the FCP too; 900 keeps both.
    auto simples = [](const QString& csosn, const QString& calc = "100") {
        auto e = EntradaDoItem(100, 18, 0, calc, csosn);
        e.aliqFcp = 2;
        e.iva = 40;
        return e;
    };
    const Caso casos[] = {
        {"V100 A18 00", EntradaDoItem(100, 18, 0, "100", "00"), 100, 18, 0, 0, 0, 0, 0, 18},
        {"com FCP 2", comFcp, 100, 18, 2, 2, 0, 0, 0, 18},
        {"R40 20", EntradaDoItem(100, 18, 40, "100", "20"), 60, 10.8, 0, 0, 0, 0, 0, 10.8},
        {"R40 com FCP sobre a base reduzida", reducaoComFcp, 60, 10.8, 2, 1.2, 0, 0, 0, 10.8},
        {"102 sem ICMS proprio", EntradaDoItem(100, 18, 0, "100", "102"), 0, 0, 0, 0, 0, 0, 0, 18},
        {"I10 M40 ST", st, 100, 18, 0, 0, 10, 154, 9.72, 18},
        {"rement 1 com R40", stReduzida, 60, 10.8, 0, 0, 10, 98, 6.84, 10.8},
        // The CFOP asks for ST, but the group of 102 carries none: no ST stored.
        {"102 com ST no CFOP", simplesComSt, 0, 0, 0, 0, 0, 0, 0, 18},
        {"flag ICMS 0 com ST", semIcmsComSt, 0, 0, 0, 0, 0, 140, 25.2, 0},
        {"IVA 0 sem ST", ivaZero, 100, 18, 0, 0, 0, 0, 0, 18},
        {"flag ICMS 1 aliquota 0", EntradaDoItem(100, 0, 0, "100", "00"), 0, 0, 0, 0, 0, 0, 0, 0},
        {"IPI com flag nao numerica", ipiSemFlag, 100, 18, 0, 0, 0, 0, 0, 18},
        {"IPI sem terceiro flag", ipiFlagCurta, 100, 18, 0, 0, 0, 0, 0, 18},
        {"101 sem ICMS proprio", simples("101"), 0, 0, 0, 0, 0, 0, 0, 18},
        {"201 com ST deduz O", simples("201", "110"), 0, 0, 0, 0, 0, 140, 7.2, 18},
        {"202 com ST deduz O", simples("202", "110"), 0, 0, 0, 0, 0, 140, 7.2, 18},
        {"400 sem ICMS proprio", simples("400"), 0, 0, 0, 0, 0, 0, 0, 18},
        {"500 sem ICMS proprio", simples("500"), 0, 0, 0, 0, 0, 0, 0, 18},
        {"900 com ICMS proprio e FCP", simples("900"), 100, 18, 2, 2, 0, 0, 0, 18},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto t = CalculaImpostosItem(c.e);
        EXPECT_NEAR(t.bcicms, c.bcicms, 1e-9);
        EXPECT_NEAR(t.vricms, c.vricms, 1e-9);
        EXPECT_NEAR(t.pfcp, c.pfcp, 1e-9);
        EXPECT_NEAR(t.vfcp, c.vfcp, 1e-9);
        EXPECT_NEAR(t.vripi, c.vripi, 1e-9);
        EXPECT_NEAR(t.bcicmsst, c.bcicmsst, 1e-9);
        EXPECT_NEAR(t.vricmsst, c.vricmsst, 1e-9);
        EXPECT_NEAR(t.icmsProprio, c.icmsProprio, 1e-9);
    }
}

TEST(ItensImpostos, PisCofinsEIbpt)
{
    clk::TestClock relogio(kDiaDosItens);  // PIS and COFINS in force: the rates these cases expect
    EntradaImpostosItem e = EntradaDoItem(100, 0, 0, "000", "00");
    e.aliqPis = 1.65;
    e.aliqCofins = 7.6;
    e.percIbpt = 31.45;
    e.cstPis = e.cstCofins = "1";
    auto t = CalculaImpostosItem(e);
    EXPECT_NEAR(t.pis, 1.65, 1e-12);
    EXPECT_NEAR(t.cofins, 7.6, 1e-12);
    EXPECT_DOUBLE_EQ(t.vrimp, 31.45);
    // Amounts in cents round half away from zero, PIS and COFINS too.
    e.valor = 0.5;
    e.percIbpt = 1;
    e.aliqPis = 1;
    t = CalculaImpostosItem(e);
    EXPECT_DOUBLE_EQ(t.vrimp, 0.01);
    EXPECT_DOUBLE_EQ(t.pis, 0.01);
}

// A PIS or COFINS code whose NF-e group carries no amount gives none, whatever rate the
// product brought; nor does 49, the other exits, whose group carries amounts but which are no
// revenue; codes are read as numbers.
TEST(ItensImpostos, PisCofinsSoOndeOCodigoLevaValor)
{
    clk::TestClock relogio(kDiaDosItens);  // PIS and COFINS in force: the rates these cases expect
    const struct {
        const char* cst;
        bool valor;
        bool devido;
    } casos[] = {{"1", true, true},   {"01", true, true},  {"2", true, true},    {"3", true, true},
                 {"4", false, false}, {"5", false, false}, {"6", false, false},  {"7", false, false},
                 {"8", false, false}, {"9", false, false}, {"49", true, false},  {" 49", true, false},
                 {"50", true, true},  {"70", true, true},  {"98", true, true},   {"99", true, true},
                 {"", false, false},  {"0", false, false}, {"48", false, false}, {"100", false, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.cst);
        EntradaImpostosItem e = EntradaDoItem(33.33, 0, 0, "000", "00");
        e.aliqPis = 1.65;
        e.aliqCofins = 7.6;
        e.cstPis = c.cst;
        e.cstCofins = c.cst;
        e.quantidade = 3;
        const auto t = CalculaImpostosItem(e);
        // Code 3 is taxed by quantity: the rates are amounts per unit (3 x 1,65 and 3 x 7,60).
        const bool porUnidade = QString(c.cst) == "3";
        EXPECT_DOUBLE_EQ(t.pis, porUnidade ? 4.95 : c.devido ? 0.55 : 0.0);       // 0,549945
        EXPECT_DOUBLE_EQ(t.cofins, porUnidade ? 22.8 : c.devido ? 2.53 : 0.0);  // 2,53308
        EXPECT_EQ(saida::PisCofinsComValor(c.cst), c.valor);
        EXPECT_EQ(saida::PisCofinsDevido(c.cst), c.devido);
    }
}

// The ICMS of the item's own operation and its ICMS-ST only under the codes whose NF-e group
// carries them; the own ICMS is still deducted from the ST of a code without it (a Simples
// Nacional one), but for CST 30, whose own operation is exempt or not taxed. Every CST and
// CSOSN, and the numbers just beside the codes without own ICMS, which are no such code.
TEST(ItensImpostos, IcmsProprioEStSoOndeOCodigoOsLeva)
{
    const QStringList semIcms = {"30",  "40",  "41",  "50",  "60",  "61",  "101", "102",
                                 "103", "201", "202", "203", "300", "400", "500"};
    const QStringList comSt = {"10", "30", "70", "90", "201", "202", "203", "900"};
    const QStringList todos = {"00",  "10",  "20",  "30",  "40",  "41",  "50",  "51",  "60",  "61",
                               "70",  "90",  "101", "102", "103", "201", "202", "203", "300", "400",
                               "500", "900", "29",  "31",  "39",  "42",  "49",  "59",  "62",  "100",
                               "104", "200", "204", "299", "301", "399", "401", "499", "501", "899", "901"};
    for (const QString& st : todos) {
        SCOPED_TRACE(st.toStdString());
        auto e = EntradaDoItem(100, 18, 0, "110", st);
        e.aliqFcp = 2;
        e.iva = 40;
        const auto t = CalculaImpostosItem(e);
        const bool leva = !semIcms.contains(st);
        EXPECT_DOUBLE_EQ(t.bcicms, leva ? 100 : 0);
        EXPECT_DOUBLE_EQ(t.vricms, leva ? 18 : 0);
        EXPECT_DOUBLE_EQ(t.vfcp, leva ? 2 : 0);
        EXPECT_DOUBLE_EQ(t.bcicmsst, comSt.contains(st) ? 140 : 0);
        // 140 x 18 % - 18; under CST 30 the own operation bears no ICMS, and nothing is deducted.
        EXPECT_DOUBLE_EQ(t.vricmsst, !comSt.contains(st) ? 0 : st == "30" ? 25.2 : 7.2);
        EXPECT_EQ(saida::SemIcmsProprio(st), !leva);
        EXPECT_EQ(saida::ComIcmsSt(st), comSt.contains(st));
    }
}

// Every amount is stored in cents, and the steps after it read the amount in cents.
TEST(ItensImpostos, ValoresEmCentavos)
{
    auto e = EntradaDoItem(33.33, 17, 0, "111", "10");
    e.aliqIpi = 4;
    e.iva = 40;
    const auto t = CalculaImpostosItem(e);
    EXPECT_DOUBLE_EQ(t.bcicms, 33.33);
    EXPECT_DOUBLE_EQ(t.vricms, 5.67);      // 5,6661
    EXPECT_DOUBLE_EQ(t.vripi, 1.33);       // 1,3332
    EXPECT_DOUBLE_EQ(t.bcicmsst, 48.52);   // (33,33 + 1,33) x 1,4 = 48,524
    EXPECT_DOUBLE_EQ(t.vricmsst, 2.58);    // 8,2484 - 5,6661
    auto r = EntradaDoItem(99.99, 12, 33.33, "100", "20");
    const auto u = CalculaImpostosItem(r);
    EXPECT_DOUBLE_EQ(u.bcicms, 66.66);   // 66,663333
    EXPECT_DOUBLE_EQ(u.vricms, 8.0);     // 7,9992
    EXPECT_DOUBLE_EQ(saida::QuantidadeItem(1.234567), 1.2346);
    EXPECT_DOUBLE_EQ(saida::QuantidadeItem(0.00005), 0.0001);
    EXPECT_DOUBLE_EQ(saida::QuantidadeItem(12.5), 12.5);
}

// The totals' recomputations read the stored row: the same item gives the same taxes.
TEST(ItensImpostos, LinhaGravadaDaOMesmoResultado)
{
    clk::TestClock relogio(kDiaDosItens);  // PIS and COFINS in force: the rates these cases expect
    SaidaInstall inst;
    inst.linha("nf_corpo", {{"vrt", 100}, {"rbcicms", 40}, {"Icms", 18}, {"pfcp", 2}, {"ipi", 10},
                            {"iva", 40}, {"PPIS", 1.65}, {"PCOFINS", 7.6}, {"peribt", 10},
                            {"calcicms", "1"}, {"calcst", "1"}, {"calcipi", "1"}, {"st", "10"},
                            {"rement", "1"}});
    auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
    const auto e = saida::EntradaDaLinha(rs);
    auto direto = EntradaDoItem(100, 18, 40, "111", "10", "1");
    direto.aliqFcp = 2;
    direto.aliqIpi = 10;
    direto.iva = 40;
    direto.aliqPis = 1.65;
    direto.aliqCofins = 7.6;
    direto.percIbpt = 10;
    // The row keeps no PIS/COFINS code, only their rates: taxed by them.
    direto.cstPis = direto.cstCofins = "1";
    const auto a = CalculaImpostosItem(e), b = CalculaImpostosItem(direto);
    EXPECT_DOUBLE_EQ(a.cofins, 7.6);
    EXPECT_DOUBLE_EQ(a.vricmsst, b.vricmsst);
    EXPECT_DOUBLE_EQ(a.vfcp, b.vfcp);
    EXPECT_DOUBLE_EQ(a.cofins, b.cofins);

    rs.Edit();
    saida::GravaImpostos(rs, a, saida::Imposto::Icms | saida::Imposto::St);
    rs.Update();
    rs.Requery();
    EXPECT_DOUBLE_EQ(rs["bcicms"].toDouble(), 60);
    EXPECT_DOUBLE_EQ(rs["bcicmsst"].toDouble(), 98);
    EXPECT_DOUBLE_EQ(rs["vripi"].toDouble(), 0);  // not asked for
}

// One sale through the item routine and the invoice totals, every figure worked by hand from the
// published rates: MG's 12 % to RJ and RJ's internal 20 % with its FECP of 2 % on the ST; SP's
// 18 % with its 2 % fund inside the state; IPI 10 %; PIS 1,65 % and COFINS 7,6 % (non-cumulative),
// 2,32 % and 10,68 % (drinks' CST 2), per unit under CST 3; ISS 5 %.
TEST(ItensImpostos, TabelaDoItemEDosTotaisPelasAliquotasPublicadas)
{
    clk::TestClock relogio(kDiaDosItens);  // PIS and COFINS in force: the rates these cases expect
    struct Caso {
        const char* nome;
        EntradaImpostosItem e;
        double bcicms, vricms, pfcp, vfcp, vripi, bcicmsst, vricmsst, pfcpst, vfcpst, pis, cofins;
    };
    // Tyres MG->RJ, 10 x 100,00, IPI 10 %, CST 10, MVA 54 %: the ST base carries the IPI,
    // (1.000 + 100) x 1,54 = 1.694,00; ST 1.694 x 20 % - 120 = 218,80; FECP 1.694 x 2 % = 33,88.
    auto pneu = EntradaDoItem(1000, 12, 0, "111", "10");
    pneu.quantidade = 10;
    pneu.aliqIpi = 10;
    pneu.iva = 54;
    pneu.aliqIcmsSt = 20;
    pneu.aliqFcpSt = 2;
    pneu.interestadual = true;
    pneu.cstPis = pneu.cstCofins = "1";
    pneu.aliqPis = 1.65;
    pneu.aliqCofins = 7.6;
    // Beer to RJ (6403), 10 x 100,00 plus 100,00 of freight in the base, the register's own FCP
    // 2 %: no own fund between states (12 %), RJ's FECP on the whole ST base.
    auto cerveja = EntradaDoItem(1100, 12, 0, "110", "10");
    cerveja.quantidade = 10;
    cerveja.aliqFcp = 2;
    cerveja.iva = 54;
    cerveja.aliqIcmsSt = 20;
    cerveja.aliqFcpSt = 2;
    cerveja.interestadual = true;
    cerveja.cstPis = cerveja.cstCofins = "2";
    cerveja.aliqPis = 2.32;
    cerveja.aliqCofins = 10.68;
    cerveja.basePisCofins = 1000;  // the freight stays out of the contributions' base
    // The same beer inside SP, 1 x 100,00, MVA 40 %: the fund on the ST less the own one.
    auto cervejaSp = EntradaDoItem(100, 18, 0, "110", "10");
    cervejaSp.quantidade = 1;
    cervejaSp.aliqFcp = 2;
    cervejaSp.iva = 40;
    cervejaSp.aliqFcpSt = 2;
    cervejaSp.cstPis = cervejaSp.cstCofins = "3";  // per unit: 1 x 0,1234 and 1 x 0,5680
    cervejaSp.aliqPis = 0.1234;
    cervejaSp.aliqCofins = 0.568;
    // 4 x 50,00 less 20,00 of discount, a third of the base off (CST 20): base 180 - 59,994.
    auto reduzida = EntradaDoItem(
        saida::ValorTributado({200, 0, 0, 0, 20, false, false, false}), 18, 33.33, "100", "20");
    reduzida.quantidade = 4;
    reduzida.cstPis = reduzida.cstCofins = "01";
    reduzida.aliqPis = 1.65;
    reduzida.aliqCofins = 7.6;
    reduzida.basePisCofins = saida::BasePisCofins(200, 20);
    // A deferral of 33,33 % (CST 51) on 1.000,00 at 18 %: 180,00 less 59,99 deferred.
    auto diferida = EntradaDoItem(1000, 18, 0, "100", "51");
    diferida.pDif = 33.33;
    diferida.cstPis = diferida.cstCofins = "5";  // PIS/COFINS by substitution: no amount
    diferida.aliqPis = 1.65;
    diferida.aliqCofins = 7.6;
    // The largest rate the register takes on the smallest value: 0,01 at 100 %.
    auto extremo = EntradaDoItem(0.01, 100, 0, "100", "00");
    extremo.cstPis = extremo.cstCofins = "99";
    extremo.aliqPis = 100;
    extremo.aliqCofins = 100;
    const Caso casos[] = {
        {"pneu MG-RJ", pneu, 1000, 120, 0, 0, 100, 1694, 218.8, 2, 33.88, 16.5, 76},
        {"cerveja para o RJ", cerveja, 1100, 132, 0, 0, 0, 1694, 206.8, 2, 33.88, 23.2, 106.8},
        {"cerveja em SP", cervejaSp, 100, 18, 2, 2, 0, 140, 7.2, 2, 0.8, 0.12, 0.57},
        {"desconto e reducao", reduzida, 120.01, 21.6, 0, 0, 0, 0, 0, 0, 0, 2.97, 13.68},
        {"diferimento", diferida, 1000, 120.01, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {"extremo", extremo, 0.01, 0.01, 0, 0, 0, 0, 0, 0, 0, 0.01, 0.01},
    };
    std::vector<totais::LinhaProduto> linhas;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto t = CalculaImpostosItem(c.e);
        EXPECT_DOUBLE_EQ(t.bcicms, c.bcicms);
        EXPECT_DOUBLE_EQ(t.vricms, c.vricms);
        EXPECT_DOUBLE_EQ(t.pfcp, c.pfcp);
        EXPECT_DOUBLE_EQ(t.vfcp, c.vfcp);
        EXPECT_DOUBLE_EQ(t.vripi, c.vripi);
        EXPECT_DOUBLE_EQ(t.bcicmsst, c.bcicmsst);
        EXPECT_DOUBLE_EQ(t.vricmsst, c.vricmsst);
        EXPECT_DOUBLE_EQ(t.pfcpst, c.pfcpst);
        EXPECT_DOUBLE_EQ(t.vfcpst, c.vfcpst);
        EXPECT_DOUBLE_EQ(t.pis, c.pis);
        EXPECT_DOUBLE_EQ(t.cofins, c.cofins);
        totais::LinhaProduto l;
        l.qtde = c.e.quantidade;
        l.bcicms = t.bcicms;
        l.vricms = t.vricms;
        l.bcicmsst = t.bcicmsst;
        l.vricmsst = t.vricmsst;
        l.vfcpst = t.vfcpst;
        l.vripi = t.vripi;
        l.pis = t.pis;
        l.cofins = t.cofins;
        l.cf = "1 - SIM";
        l.vda = "1";
        linhas.push_back(l);
    }
    // The goods' values and shares as the rows keep them: the beer's freight apart, the
    // discount of the reduced item.
    linhas[0].vrt = 1000;
    linhas[1].vrt = 1000;
    linhas[1].vrfrete = 100;
    linhas[2].vrt = 100;
    linhas[3].vrt = 200;
    linhas[3].vrdesc = 20;
    linhas[4].vrt = 1000;
    linhas[5].vrt = 0.01;

    // A service of 150,00 at ISS 5 %: 7,50, which the invoice total leaves out.
    const saida::ImpostosServico s = saida::CalculaImpostosServico(150, true, 5, 0.65, 3);
    EXPECT_DOUBLE_EQ(s.vriss, 7.5);
    EXPECT_DOUBLE_EQ(s.pis, 0.98);  // 0,975
    EXPECT_DOUBLE_EQ(s.cofins, 4.5);
    EXPECT_DOUBLE_EQ(saida::CalculaImpostosServico(150, false, 5, 0, 0).vriss, 0);
    totais::LinhaServico servico;
    servico.qtde = 1;
    servico.vrt = 150;
    servico.vriss = s.vriss;
    servico.vda = "1";

    totais::Entradas entradas;
    entradas.ufcli = "RJ";
    entradas.form = "3";
    const totais::Resultado r = totais::CalculaTotais(linhas, {servico}, entradas);
    ASSERT_TRUE(r.completo);
    EXPECT_EQ(r.vrtlprod, totais::Moeda(3300.01));
    EXPECT_EQ(r.bcicms, totais::Moeda(1000 + 1100 + 100 + 120.01 + 1000 + 0.01));
    EXPECT_EQ(r.vricms, totais::Moeda(120 + 132 + 18 + 21.6 + 120.01 + 0.01));
    EXPECT_EQ(r.bcicmsst, totais::Moeda(1694 + 1694 + 140));
    EXPECT_EQ(r.vricmsst, totais::Moeda(218.8 + 206.8 + 7.2));
    EXPECT_EQ(r.vripi, totais::Moeda(100));
    EXPECT_EQ(r.vriss, totais::Moeda(7.5));
    // vNF: goods 3.300,01 + service 150,00 + freight 100,00 + IPI 100,00 + ST 432,80 + FCP-ST
    // 68,56 - discount 20,00.
    EXPECT_EQ(r.vrnf, totais::Moeda(4131.37));
}

// The bases the law forms, worked by hand from the published rates. A final consumer's purchase
// carries the IPI in the ICMS base (and in the destination's share and funds on it), a purchase
// between contributors for resale does not; an import's IPI falls on the customs value plus the
// import tax, and its ICMS on the value with every duty and the ICMS itself inside; an exit to
// another state is taxed at most at the rate between the states, which a Simples Nacional issuer
// also deducts from its ST; the Simples credit is on the value after discount.
TEST(ItensImpostos, BasesDaLeiConsumidorImportacaoESimples)
{
    clk::TestClock relogio(kDiaDosItens);  // PIS and COFINS in force: the rates these cases expect
    struct Caso {
        const char* nome;
        EntradaImpostosItem e;
        double aliqIcms, bcicms, vricms, vfcp, vripi, bcicmsst, vricmsst, vrcred;
    };
    // SP -> RJ consumer, 6108, 1 x 200,00, CST 00 typed at SP's 18 %, IPI 10 %: the rate between
    // the states, 12 %, on 220,00.
    auto consumidorRj = EntradaDoItem(200, 18, 0, "101", "00");
    consumidorRj.aliqIpi = 10;
    consumidorRj.interestadual = true;
    consumidorRj.aliqInterestadual = 12;
    consumidorRj.ipiNaBaseIcms = true;
    auto revendaRj = consumidorRj;  // the same goods to a contributor for resale
    revendaRj.ipiNaBaseIcms = false;
    // RJ -> RJ consumer, 10 x 12,90, RJ's 20 % and its FECP of 2 %, IPI 10 %: 141,90.
    auto consumidorInterno = EntradaDoItem(129, 20, 0, "101", "00");
    consumidorInterno.aliqFcp = 2;
    consumidorInterno.aliqIpi = 10;
    consumidorInterno.ipiNaBaseIcms = true;
    // An import under 3102: customs value 1.000,00, import tax 160,00, customs expenses 10,00,
    // IPI 10 % on 1.160,00 = 116,00; ICMS 18 % on (1.000 + 160 + 116 + 10) / 0,82 = 1.568,29.
    auto importacao = EntradaDoItem(1000, 18, 0, "101", "00");
    importacao.aliqIpi = 10;
    importacao.importacao = true;
    importacao.valorAduaneiro = 1000;
    importacao.impostoImportacao = 160;
    importacao.despesasAduaneiras = 10;
    // With PIS-import 2,10 % (21,00) and COFINS-import 9,65 % (96,50): (1.286 + 117,50) / 0,82.
    auto importacaoPisCofins = importacao;
    importacaoPisCofins.cstPis = importacaoPisCofins.cstCofins = "50";
    importacaoPisCofins.aliqPis = 2.1;
    importacaoPisCofins.aliqCofins = 9.65;
    // No declaration: the value alone, the ICMS inside it: 1.000 / 0,82.
    auto importacaoSemDeclaracao = EntradaDoItem(1000, 18, 0, "100", "00");
    importacaoSemDeclaracao.importacao = true;
    // A Simples company in SC to a PR contributor, 6403, CSOSN 202, 10 x 40,00, MVA 40 %, PR's
    // 19,5 %: 560,00 x 19,5 % - 400,00 x 12 % = 61,20, whatever rate the product brought (17 %).
    auto simplesPr = EntradaDoItem(400, 17, 0, "110", "202");
    simplesPr.iva = 40;
    simplesPr.aliqIcmsSt = 19.5;
    simplesPr.interestadual = true;
    simplesPr.aliqInterestadual = 12;
    // The same inside SC at its 17 %: 560 x 17 % - 400 x 17 % = 27,20.
    auto simplesSc = EntradaDoItem(400, 17, 0, "110", "202");
    simplesSc.iva = 40;
    // A rate typed below the one between the states stays; one equal to it too.
    auto abaixo = EntradaDoItem(100, 7, 0, "100", "00");
    abaixo.interestadual = true;
    abaixo.aliqInterestadual = 12;
    auto igual = abaixo;
    igual.aliqIcms = 12;
    // CSOSN 101 at 2,56 %, 1 x 1.000,00 less an F7 discount of 100,00: 900 x 2,56 % = 23,04.
    auto credito = EntradaDoItem(saida::ValorTributado({1000, 0, 0, 0, 100, false, false, false}), 17, 0, "100", "101");
    credito.aliqCreditoSN = 2.56;
    auto creditoSemDesconto = EntradaDoItem(1000, 17, 0, "100", "101");
    creditoSemDesconto.aliqCreditoSN = 2.56;
    auto credito900 = EntradaDoItem(1000, 17, 0, "100", "900");
    credito900.aliqCreditoSN = 2.56;
    auto semCredito102 = EntradaDoItem(1000, 17, 0, "100", "102");
    semCredito102.aliqCreditoSN = 2.56;
    const Caso casos[] = {
        {"consumidor SP-RJ com IPI", consumidorRj, 12, 220, 26.4, 0, 20, 0, 0, 0},
        {"revenda SP-RJ sem IPI na base", revendaRj, 12, 200, 24, 0, 20, 0, 0, 0},
        {"consumidor no RJ com IPI e FECP", consumidorInterno, 20, 141.9, 28.38, 2.84, 12.9, 0, 0, 0},
        {"importacao com II", importacao, 18, 1568.29, 282.29, 0, 116, 0, 0, 0},
        {"importacao com PIS e COFINS", importacaoPisCofins, 18, 1711.59, 308.09, 0, 116, 0, 0, 0},
        {"importacao sem declaracao", importacaoSemDeclaracao, 18, 1219.51, 219.51, 0, 0, 0, 0, 0},
        {"Simples SC-PR com ST", simplesPr, 12, 0, 0, 0, 0, 560, 61.2, 0},
        {"Simples em SC com ST", simplesSc, 17, 0, 0, 0, 0, 560, 27.2, 0},
        {"aliquota abaixo da interestadual", abaixo, 7, 100, 7, 0, 0, 0, 0, 0},
        {"aliquota igual a interestadual", igual, 12, 100, 12, 0, 0, 0, 0, 0},
        {"credito do Simples com desconto", credito, 17, 0, 0, 0, 0, 0, 0, 23.04},
        {"credito do Simples sem desconto", creditoSemDesconto, 17, 0, 0, 0, 0, 0, 0, 25.6},
        {"credito do Simples no 900", credito900, 17, 1000, 170, 0, 0, 0, 0, 25.6},
        {"102 sem credito", semCredito102, 17, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto t = CalculaImpostosItem(c.e);
        EXPECT_DOUBLE_EQ(t.aliqIcms, c.aliqIcms);
        EXPECT_DOUBLE_EQ(t.bcicms, c.bcicms);
        EXPECT_DOUBLE_EQ(t.vricms, c.vricms);
        EXPECT_DOUBLE_EQ(t.vfcp, c.vfcp);
        EXPECT_DOUBLE_EQ(t.vripi, c.vripi);
        EXPECT_DOUBLE_EQ(t.bcicmsst, c.bcicmsst);
        EXPECT_DOUBLE_EQ(t.vricmsst, c.vricmsst);
        EXPECT_DOUBLE_EQ(t.vrcred, c.vrcred);
    }
}

// What a row takes from its invoice: the buyer is a final consumer when the header says so or
// has no state registration (a non-contributor); "ISENTO" or a registration without the final
// consumer's mark is a contributor's purchase. The header is found with or without the zeros the
// window shows in front of the number. The rate between the states binds an exit (CFOP 6), but
// not a return or a sale to order, nor an entry from another state (CFOP 2), which carries no own
// fund either.
TEST(ItensImpostos, OQueOItemTomaDaNota)
{
    SaidaInstall inst;
    inst.banco()->Execute("update empresa set uf = 'SP'");
    struct Nota {
        const char *nfnr, *tpcons, *rg, *cpf, *uf;
        bool consumidor;
    };
    const Nota notas[] = {
        {"1", "1", "110042490114", "11.222.333/0001-81", "RJ", true},
        {"2", "0", "", "529.982.247-25", "RJ", true},
        {"3", "0", "ISENTO", "11.222.333/0001-81", "RJ", false},
        {"4", "0", "110042490114", "11.222.333/0001-81", "RJ", false},
        {"5", "0", "", "EXTERIOR", "EX", false},
        {"123", "1", "", "529.982.247-25", "MG", true},
    };
    for (const Nota& n : notas)
        inst.linha("nf_dados", {{"serie", "001"}, {"nfnr", n.nfnr}, {"tpcons", n.tpcons}, {"RG", n.rg},
                                {"cpf", n.cpf}, {"uf", n.uf}});
    for (const Nota& n : notas) {
        SCOPED_TRACE(n.nfnr);
        const auto c = saida::ContextoDaNota(*inst.banco(), "001", n.nfnr);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->consumidorFinal, n.consumidor);
        EXPECT_EQ(c->ufEmitente, "SP");
        EXPECT_EQ(c->ufDestinatario, n.uf);
    }
    ASSERT_TRUE(saida::ContextoDaNota(*inst.banco(), "001", "000123").has_value());
    EXPECT_EQ(saida::ContextoDaNota(*inst.banco(), "001", "000123")->ufDestinatario, "MG");
    EXPECT_FALSE(saida::ContextoDaNota(*inst.banco(), "001", "9").has_value());
    EXPECT_FALSE(saida::ContextoDaNota(*inst.banco(), "002", "1").has_value());

    const saida::ContextoNota rj{"SP", "RJ", true, false, {}}, ba{"SP", "BA", true, false, {}}, sp{"SP", "SP", true, false, {}};
    const struct {
        saida::ContextoNota c;
        const char *cfop, *origem;
        double aliquota;
    } operacoes[] = {
        {rj, "6108", "0", 12}, {ba, "6102", "0", 7}, {rj, "6102", "1", 4}, {rj, "6102", "8", 4},
        {rj, "6102", "6", 12}, {rj, "6202", "0", 0}, {rj, "6119", "0", 0}, {rj, "2102", "0", 0},
        {rj, "5102", "0", 0},  {sp, "6102", "0", 0}, {rj, "3102", "0", 0},
    };
    for (const auto& o : operacoes) {
        SCOPED_TRACE(std::string(o.cfop) + " " + o.c.ufDestinatario.toStdString() + " " + o.origem);
        EXPECT_DOUBLE_EQ(saida::AliquotaDaOperacao(o.c, o.cfop, o.origem), o.aliquota);
    }

    // An entry from another state, as an exit to one, carries no own fund: the fund falls on the
    // ST or the consumer's share. Inside the state and on an import it stays (beer, which São
    // Paulo's fund takes) where the operation is a final consumer's (invoice 1, "Cons. Final" 1);
    // on one that is not (invoice 4, "Cons. Final" 0) São Paulo's act charges none.
    const struct {
        const char *cfop, *nfnr;
        double vfcp;
    } fundos[] = {{"2102", "1", 0}, {"2202", "1", 0}, {"6102", "1", 0}, {"6108", "1", 0}, {"1102", "1", 2},
                  {"1202", "1", 2}, {"5102", "1", 2}, {"5102", "4", 0}, {"1102", "4", 0}};
    for (const auto& f : fundos) {
        SCOPED_TRACE(std::string(f.cfop) + " nota " + f.nfnr);
        inst.banco()->Execute("delete from nf_corpo");
        inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", f.nfnr}, {"tipoprod", "P"}, {"vrt", 100}, {"Icms", 12},
                                {"pfcp", 2}, {"calcicms", "1"}, {"calcst", "0"}, {"calcipi", "0"}, {"st", "00"},
                                {"cfop", f.cfop}, {"origem", "0"}, {"ncm", "22030000"}});
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
        EXPECT_EQ(saida::OperacaoInterestadual(f.cfop), f.vfcp == 0 && QString(f.nfnr) == QLatin1String("1"));
        EXPECT_DOUBLE_EQ(CalculaImpostosItem(saida::EntradaDaLinha(rs, *inst.banco())).vfcp, f.vfcp);
    }
}

// The IPI base the owner stores with the IPI, the insurance in both bases and the Simples
// Nacional ST, worked by hand. An import under 3102 of 10 x 100,00, IPI 10 %: its declaration's
// customs value 1.000,00 and import tax 160,00 make the IPI base 1.160,00 and the IPI 116,00
// (RIPI art. 190 I a); customs expenses 10,00 and AFRMM 25,00 go into the ICMS's
// ((1.160 + 116 + 35) / 0,82 = 1.598,78), never into the IPI's. Insurance is part of the value of
// the operation (LC 87/96 art. 13 § 1º II a; RIPI art. 190 § 1º): 1.000,00 + 30,00 makes an ICMS
// base of 1.030,00 and an IPI of 103,00; spread over 700,00 and 3 x 111,11 it is 20,32 and 9,68,
// to the cent. A Simples company's 1 x 1.000,00 at 18 % with a margin of 40 % under a CSOSN with
// ST: 1.400 x 18 % - 1.000 x 18 % = 72,00, and 900 carries its own ICMS besides.
TEST(ItensImpostos, BaseDoIpiSeguroEStDoSimples)
{
    SaidaInstall inst;
    inst.linha("nf_dados", {{"serie", "001"}, {"nfnr", "9"}, {"uf", "EX"}, {"cpf", "EXTERIOR"}, {"RG", ""}});
    inst.linha("nf_importacao", {{"Serie", "001"}, {"NfNr", "9"}, {"CdPro", "1103"}, {"IdPro", 1}, {"bcimp", 1000},
                                 {"vrimp", 160}, {"vrad", 10}, {"vriof", 0}, {"VrAfrmm", 25}});
    inst.linha("nf_dados", {{"serie", "001"}, {"nfnr", "10"}, {"uf", "SP"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "110042490114"}, {"tpcons", "0"}});
    inst.banco()->Execute("update empresa set uf = 'SP'");
    // The insurance spread as the window spreads it, over the items' unit price times quantity.
    const std::vector<double> seguro = totais::Rateia(30, {700, 333.33});
    ASSERT_EQ(seguro.size(), 2u);
    EXPECT_DOUBLE_EQ(seguro[0], 20.32);
    EXPECT_DOUBLE_EQ(seguro[1], 9.68);
    struct Caso {
        const char* nome;
        const char *nfnr, *cdbarra, *cfop;
        double vrt, vrseg;
        double bcicms, vricms, bcipi, vripi;
    };
    const Caso casos[] = {
        {"importacao 3102", "9", "1103", "3102", 1000, 0, 1598.78, 287.78, 1160, 116},
        {"seguro de 30,00", "10", "1", "5102", 1000, 30, 1030, 185.4, 1030, 103},
        {"seguro rateado, item maior", "10", "2", "5102", 700, seguro[0], 720.32, 129.66, 720.32, 72.03},
        {"seguro rateado, item menor", "10", "3", "5102", 333.33, seguro[1], 343.01, 61.74, 343.01, 34.3},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        inst.banco()->Execute("delete from nf_corpo");
        inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", c.nfnr}, {"NrItemNF", 1}, {"tipoprod", "P"},
                                {"cdbarra", c.cdbarra}, {"vrt", c.vrt}, {"VRSEG", c.vrseg}, {"Icms", 18}, {"ipi", 10},
                                {"calcicms", "1"}, {"calcst", "0"}, {"calcipi", "1"}, {"st", "00"}, {"cfop", c.cfop},
                                {"origem", "1"}});
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
        const auto t = CalculaImpostosItem(saida::EntradaDaLinha(rs, *inst.banco()));
        EXPECT_DOUBLE_EQ(t.bcicms, c.bcicms);
        EXPECT_DOUBLE_EQ(t.vricms, c.vricms);
        EXPECT_DOUBLE_EQ(t.bcipi, c.bcipi);
        EXPECT_DOUBLE_EQ(t.vripi, c.vripi);
        // What the row stores is what the request and the fiscal files declare.
        rs.Edit();
        saida::GravaImpostos(rs, t, saida::Imposto::Ipi);
        rs.Update();
        rs.Requery();
        EXPECT_DOUBLE_EQ(saida::BaseIpiGravada(rs["bcipi"].value(), saida::ParcelasDaLinha(rs)), c.bcipi);
    }
    // A row of an earlier release, which kept no base, was taxed on its value and shares in the base.
    saida::ParcelasItem antiga{1000, 50, 30, 0, 0, true, false, false};
    EXPECT_DOUBLE_EQ(saida::BaseIpiGravada(QVariant(), antiga), 1050);

    struct Simples {
        const char* csosn;
        bool mantem;
        double bcicms, vricms, bcicmsst, vricmsst;
    };
    const Simples simples[] = {
        {"101", false, 0, 0, 0, 0}, {"102", false, 0, 0, 0, 0},       {"103", false, 0, 0, 0, 0},
        {"201", true, 0, 0, 1400, 72}, {"202", true, 0, 0, 1400, 72}, {"203", true, 0, 0, 1400, 72},
        {"300", false, 0, 0, 0, 0}, {"400", false, 0, 0, 0, 0},       {"500", false, 0, 0, 0, 0},
        {"900", true, 1000, 180, 1400, 72},
    };
    for (const Simples& s : simples) {
        SCOPED_TRACE(s.csosn);
        EXPECT_EQ(saida::MantemAliquotaIcms(true, s.csosn), s.mantem);
        EXPECT_TRUE(saida::MantemAliquotaIcms(false, s.csosn));
        auto e = EntradaDoItem(1000, saida::MantemAliquotaIcms(true, s.csosn) ? 18 : 0, 0, "110", s.csosn);
        e.iva = 40;
        const auto t = CalculaImpostosItem(e);
        EXPECT_DOUBLE_EQ(t.bcicms, s.bcicms);
        EXPECT_DOUBLE_EQ(t.vricms, s.vricms);
        EXPECT_DOUBLE_EQ(t.bcicmsst, s.bcicmsst);
        EXPECT_DOUBLE_EQ(t.vricmsst, s.vricmsst);
    }
}

// CST 30: the ST is the rate on the ST base less the ICMS due on the sender's own operation (LC
// 87/96 art. 8º § 5º), and that operation, exempt or not taxed, owes none. Three items of 100, 300
// and 500 under 5403 (18 %, margin 40 %) with freight 30,00 and other expenses 8,00 in the base,
// insurance 10,00 and a discount of 6,03, each spread 1:3:5 as the window spreads it:
//   freight 3,33 / 10,00 / 16,67; insurance 1,11 / 3,33 / 5,56; other 0,89 / 2,67 / 4,44;
//   discount 0,67 / 2,01 / 3,35; the value taxed 104,66 / 313,99 / 523,32.
//   ST base = S + S x 40 %: 146,52 / 439,59 / 732,65; ST = base x 18 %: 26,37 / 79,13 / 131,88.
// The same items under CST 10 deduct their own ICMS (18,84 / 56,52 / 94,20): 7,53 / 22,61 / 37,68.
TEST(ItensImpostos, Cst30NaoDeduzIcmsQueAOperacaoNaoSuporta)
{
    SaidaInstall inst;
    inst.banco()->Execute("update empresa set uf = 'SP'");
    inst.linha("nf_dados", {{"serie", "001"}, {"nfnr", "30"}, {"uf", "SP"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "110042490114"}, {"tpcons", "0"}});
    const std::vector<double> pesos{100, 300, 500};
    const auto frete = totais::Rateia(30, pesos), seguro = totais::Rateia(10, pesos),
               outras = totais::Rateia(8, pesos), desconto = totais::Rateia(6.03, pesos);
    EXPECT_EQ(frete, (std::vector<double>{3.33, 10, 16.67}));
    EXPECT_EQ(seguro, (std::vector<double>{1.11, 3.33, 5.56}));
    EXPECT_EQ(outras, (std::vector<double>{0.89, 2.67, 4.44}));
    EXPECT_EQ(desconto, (std::vector<double>{0.67, 2.01, 3.35}));
    struct Caso {
        const char* st;
        double bcicms[3], vricms[3], bcst[3], vst[3];
    };
    const Caso casos[] = {
        {"30", {0, 0, 0}, {0, 0, 0}, {146.52, 439.59, 732.65}, {26.37, 79.13, 131.88}},
        {"10", {104.66, 313.99, 523.32}, {18.84, 56.52, 94.2}, {146.52, 439.59, 732.65}, {7.53, 22.61, 37.68}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.st);
        inst.banco()->Execute("delete from nf_corpo");
        for (size_t i = 0; i < 3; ++i)
            inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "30"}, {"NrItemNF", int(i) + 1}, {"tipoprod", "P"},
                                    {"cdbarra", "1230"}, {"vrt", pesos[i]}, {"VRFRETE", frete[i]}, {"bcfrete", "S"},
                                    {"VRSEG", seguro[i]}, {"VROUT", outras[i]}, {"bcout", "S"}, {"VRDESC", desconto[i]},
                                    {"Icms", 18}, {"iva", 40}, {"calcicms", "1"}, {"calcst", "1"}, {"calcipi", "0"},
                                    {"st", c.st}, {"rement", "0"}, {"cfop", "5403"}, {"origem", "0"}});
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "30"), 3);
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo order by NrItemNF");
        for (size_t i = 0; i < 3; ++i, rs.MoveNext()) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(rs.Eof());
            EXPECT_DOUBLE_EQ(rs["bcicms"].toDouble(), c.bcicms[i]);
            EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), c.vricms[i]);
            EXPECT_DOUBLE_EQ(rs["bcicmsst"].toDouble(), c.bcst[i]);
            EXPECT_DOUBLE_EQ(rs["vricmsst"].toDouble(), c.vst[i]);
        }
    }
    // A Simples Nacional item with ST still deducts the own ICMS its operation would bear.
    auto simples = EntradaDoItem(1000, 18, 0, "110", "201");
    simples.iva = 40;
    EXPECT_DOUBLE_EQ(CalculaImpostosItem(simples).vricmsst, 72);
    auto cst30 = EntradaDoItem(1000, 18, 0, "110", "30");
    cst30.iva = 40;
    EXPECT_DOUBLE_EQ(CalculaImpostosItem(cst30).vricmsst, 252);  // 1.400,00 x 18 %
}

// An operation the CFOP register marks as no sale is no revenue (Lei 10.637/2002 and Lei
// 10.833/2003, art. 1º): its exits go under 49 and its transfers, bonuses and shipments coming in
// under 98, whatever the product's code; a purchase and a customer's return keep their codes, the
// credits the month's file takes them in as. Each bound of the ranges and its neighbours.
TEST(ItensImpostos, OperacaoQueNaoEVendaNaoPagaPisCofins)
{
    struct Caso {
        const char* venda;
        const char* cfop;
        const char* produto;
        const char* esperado;
    };
    const Caso casos[] = {
        {"0 - Não", "5910", "1", "49"},  {"0 - Não", "6910", "1", "49"}, {"0 - Não", "5152", "1", "49"},
        {"0 - Não", "6152", "2", "49"},  {"0 - Não", "5901", "1", "49"}, {"0 - Não", "5915", "1", "49"},
        {"0 - Não", "5926", "1", "49"},  {"0 - Não", "5202", "1", "49"}, {"0 - Não", "6411", "5", "49"},
        {"0 - Não", "7949", "1", "49"},  {"0", "5949", "6", "49"},       {"0 - Não", "1152", "1", "98"},
        {"0 - Não", "2910", "1", "98"},  {"0 - Não", "1901", "1", "98"}, {"0 - Não", "3949", "1", "98"},
        {"0 - Não", "1151", "1", "98"},  {"0 - Não", "2159", "1", "98"}, {"0 - Não", "1949", "1", "98"},
        {"0 - Não", "1409", "5", "98"},  {"0 - Não", "1557", "1", "98"}, {"0 - Não", "2659", "1", "98"},
        {"0 - Não", "1102", "1", "1"},   {"0 - Não", "3102", "1", "1"},  {"0 - Não", "1150", "1", "1"},
        {"0 - Não", "1160", "1", "1"},   {"0 - Não", "1900", "1", "1"},  {"0 - Não", "1950", "1", "1"},
        {"0 - Não", "1922", "1", "1"},   {"0 - Não", "2923", "1", "1"},  {"0 - Não", "1556", "1", "1"},
        {"0 - Não", "1202", "1", "1"},   {"0 - Não", "2202", "1", "1"},  {"0 - Não", "1411", "5", "5"},
        {"0 - Não", "3201", "1", "1"},   {"0 - Não", "1.202", "1", "1"}, {"1 - Sim", "5102", "1", "1"},
        {"1 - Sim", "5910", "1", "1"},   {"", "5910", "1", "1"},         {"0 - Não", "", "1", "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.venda) + " " + c.cfop);
        EXPECT_EQ(saida::CstPisCofinsDaOperacao(c.venda, c.cfop, c.produto), QString(c.esperado));
    }
    // The register read by the CFOP; a CFOP it lacks keeps the product's code.
    SaidaInstall inst;
    inst.linha("cfops", {{"cfop", "5910"}, {"venda", "0 - Não"}});
    inst.linha("cfops", {{"cfop", "5102"}, {"venda", "1 - Sim"}});
    EXPECT_EQ(saida::CstPisCofinsDaOperacao(*inst.banco(), "5910", "1"), "49");
    EXPECT_EQ(saida::CstPisCofinsDaOperacao(*inst.banco(), "5102", "1"), "1");
    EXPECT_EQ(saida::CstPisCofinsDaOperacao(*inst.banco(), "5911", "1"), "1");
    // Under 49 the item owes nothing, whatever rates its product keeps (PisCofinsSoOndeOCodigoLevaValor).
}

// Rio Grande do Norte's fund (2 %) on the goods its law lists, by the NCM as the clerk types it:
// alcoholic drinks but cane spirit, tobacco with lighters and pipes, arms and ammunition but their
// parts, fireworks, boats, jewels but goldsmiths' wares; none on a good the list does not name.
// On an exit to RN under CST 10 (1.000,00, margin 40 %) the fund falls on the whole ST base:
// 1.400,00 x 2 % = 28,00.
TEST(ItensImpostos, FundoDoRioGrandeDoNorteNasMercadoriasDaLei)
{
    const struct {
        const char* ncm;
        double fcp;
    } casos[] = {
        {"2203.00.00", 2}, {"2208.30.20", 2}, {"2208.40.00", 0}, {"2208.90.00", 2}, {"2207.10.10", 0},
        {"2202.10.00", 2}, {"2401.10.10", 2}, {"2402.20.00", 2}, {"9613.10.00", 2}, {"9614.00.00", 2},
        {"9615.11.00", 0}, {"9301.10.00", 2}, {"9306.30.00", 2}, {"9305.10.00", 0}, {"3604.10.00", 2},
        {"3604.90.00", 0}, {"8903.99.00", 2}, {"8902.00.10", 0}, {"7113.19.00", 2}, {"7114.11.00", 0},
        {"8801.00.00", 2}, {"7318.15.00", 0},
        // Added from April 2025: soft drinks by their own code (isotonic and energy drinks share
        // 2202.99 with juices), perfumes, cosmetics, beauty and make-up products but 3307.4.
        {"2202.99.00", 0}, {"3303.00.20", 2}, {"3304.99.90", 2}, {"3305.10.00", 2}, {"3306.10.00", 0},
        {"3307.10.00", 2}, {"3307.41.00", 0}, {"3307.49.00", 0}, {"3307.90.00", 2},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ncm);
        EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt("RN", c.ncm, QDate(2026, 12, 31)), c.fcp);
        EXPECT_DOUBLE_EQ(saida::FcpDaMercadoria("24", c.ncm, QDate(2026, 12, 31)), c.fcp);
    }
    for (const char* ncm : {"22083020", "73181500"}) {
        auto e = EntradaDoItem(1000, 12, 0, "110", "10");
        e.iva = 40;
        e.interestadual = true;
        e.aliqIcmsSt = 20;
        e.aliqFcpSt = saida::AliquotaFcpSt("RN", ncm, QDate(2026, 12, 31));
        const auto t = CalculaImpostosItem(e);
        EXPECT_DOUBLE_EQ(t.vfcpst, QString(ncm) == "22083020" ? 28 : 0) << ncm;
        EXPECT_DOUBLE_EQ(t.vricmsst, 160);  // 1.400,00 x 20 % - 120,00
    }
}

// An operation that is no sale bears no contribution under 98 and 99 either, as under 49
// (Lei 10.637/2002 and Lei 10.833/2003, art. 1º: the contributions fall on revenue); a sale
// under 98 or 99 keeps them. By the flag and by the row's "Venda?" switch (vda), as every road
// stores it.
TEST(ItensImpostos, OperacaoQueNaoEVendaNaoPagaPisCofinsEm98E99)
{
    clk::TestClock relogio(kDiaDosItens);  // PIS and COFINS in force: the rates these cases expect
    const struct {
        const char* cst;
        const char* vda;
        double pis, cofins;
    } casos[] = {
        {"98", "0 - Não", 0, 0},       {"99", "0 - Não", 0, 0},       {"49", "0 - Não", 0, 0},
        {"98", "0", 0, 0},             {"99", " 0", 0, 0},            {"98", "1 - Sim", 16.5, 76},
        {"99", "1 - Sim", 16.5, 76},   {"99", "", 16.5, 76},          {"49", "1 - Sim", 0, 0},
        {"50", "0 - Não", 16.5, 76},   {"1", "0 - Não", 16.5, 76},    {"1", "1 - Sim", 16.5, 76},
    };
    SaidaInstall inst;
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.cst) + " / " + c.vda);
        EXPECT_EQ(saida::PisCofinsDevido(c.cst, c.vda), c.pis > 0);
        inst.banco()->Execute("delete from nf_corpo");
        inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "98"}, {"tipoprod", "P"}, {"vrt", 1000}, {"qtde", 1},
                                {"PPIS", 1.65}, {"PCOFINS", 7.6}, {"cstpis", c.cst}, {"cstcf", c.cst},
                                {"calcicms", "0"}, {"calcst", "0"}, {"calcipi", "0"}, {"st", "41"},
                                {"cfop", "1949"}, {"vda", c.vda}});
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
        const auto t = CalculaImpostosItem(saida::EntradaDaLinha(rs));
        EXPECT_DOUBLE_EQ(t.pis, c.pis);
        EXPECT_DOUBLE_EQ(t.cofins, c.cofins);
    }
}

// The ST withheld before on goods sold under CSOSN 500 or CST 60 to a buyer who is not a final
// consumer (indFinal 0), from the latest purchase of the product whose NF-e declared it, shared
// out by the quantity in stock units. The supplier's NF-e 7731: 50 sets, ST base 3.993,80, own
// ICMS 140,00, ST 658,76 (pST (658,76 + 140,00) / 3.993,80 = 20 %). 10 sets: 798,76 / 28,00 /
// 131,75; all 50: the purchase's amounts; 3 sets: 239,63 (239,628) / 8,40 / 39,53 (39,5256); one
// box of 7 sets: 559,13 (559,132) / 19,60 / 92,23 (92,2264). To a final consumer, under another
// code, or without a purchase that declared it: nothing.
TEST(ItensImpostos, StRetidoAntesDaCompraDoProduto)
{
    SaidaInstall inst;
    inst.banco()->Execute("update empresa set uf = 'SP'");
    inst.linha("produtos", {{"cdbarra", "J50"}, {"dspro", "JOGO DE PANELAS"}, {"un", "JG"}, {"qtde", 0}});
    inst.linha("produtos", {{"cdbarra", "J51"}, {"dspro", "JOGO DE COPOS"}, {"un", "JG"}, {"qtde", 0}});
    // The purchases as the capture posts them: an older one with ST, NF-e 7731, and a later one
    // keyed by hand without it.
    CompraDoProduto("J50", "7001", QDate(2026, 10, 1), 10, saida::StRetido{500, 18, 50, 40});
    CompraDoProduto("J50", "7731", QDate(2026, 11, 10), 50, saida::StRetido{3993.80, 20, 140, 658.76});
    CompraDoProduto("J50", "7900", QDate(2026, 12, 1), 5, std::nullopt);
    inst.linha("nf_dados", {{"serie", "001"}, {"nfnr", "60"}, {"uf", "SP"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "110042490114"}, {"tpcons", "0 - Não"}});
    inst.linha("nf_dados", {{"serie", "001"}, {"nfnr", "61"}, {"uf", "SP"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "110042490114"}, {"tpcons", "1 - Sim"}});
    struct Caso {
        const char *nome, *st, *produto, *nota;
        double qtde, qtum;
        saida::StRetido esperado;
    };
    const saida::StRetido nada{};
    const Caso casos[] = {
        {"500, 10 de 50", "500", "J50", "60", 10, 1, {798.76, 20, 28, 131.75}},
        {"60, 10 de 50", "60", "J50", "60", 10, 1, {798.76, 20, 28, 131.75}},
        {"500, a compra inteira", "500", "J50", "60", 50, 1, {3993.80, 20, 140, 658.76}},
        {"60, 3 de 50", "60", "J50", "60", 3, 1, {239.63, 20, 8.4, 39.53}},
        {"500, uma caixa de 7", "500", "J50", "60", 1, 7, {559.13, 20, 19.6, 92.23}},
        {"500 a consumidor final", "500", "J50", "61", 10, 1, nada},
        {"60 a consumidor final", "60", "J50", "61", 10, 1, nada},
        {"500 sem compra com ST", "500", "J51", "60", 10, 1, nada},
        {"60 sem compra com ST", "60", "J51", "60", 10, 1, nada},
        {"102 nao declara", "102", "J50", "60", 10, 1, nada},
        {"10 nao declara", "10", "J50", "60", 10, 1, nada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        inst.banco()->Execute("delete from nf_corpo");
        inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", c.nota}, {"NrItemNF", 1}, {"tipoprod", "P"},
                                {"cdbarra", c.produto}, {"qtde", c.qtde}, {"qtum", c.qtum}, {"vrt", 100 * c.qtde},
                                {"calcicms", "1"}, {"calcst", "0"}, {"calcipi", "0"}, {"st", c.st},
                                {"cfop", "5405"}, {"origem", "0"}});
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", c.nota), 1);
        auto rs = inst.banco()->OpenRecordset("select bcstret, pst, vicmssubst, vicmsstret from nf_corpo");
        EXPECT_DOUBLE_EQ(rs["bcstret"].toDouble(), c.esperado.base);
        EXPECT_DOUBLE_EQ(rs["pst"].toDouble(), c.esperado.aliquota);
        EXPECT_DOUBLE_EQ(rs["vicmssubst"].toDouble(), c.esperado.icmsSubstituto);
        EXPECT_DOUBLE_EQ(rs["vicmsstret"].toDouble(), c.esperado.valor);
        // The clerk is told only where the group is due and no purchase declared it.
        const QString aviso = saida::AvisoSemStRetido(*inst.banco(), "001", c.nota, c.st, c.produto, "JOGO");
        const bool semCompra = QString(c.produto) == "J51";
        EXPECT_EQ(aviso.isEmpty(), !semCompra);
        if (semCompra) {
            EXPECT_TRUE(aviso.contains(QString("J51 - JOGO vai com ") + (QString(c.st) == "60" ? "CST 60" : "CSOSN 500")))
                << aviso.toStdString();
        }
    }
    const auto latest = saida::StRetidoDaEntrada(*inst.banco(), "j50");
    ASSERT_TRUE(latest.has_value());
    EXPECT_DOUBLE_EQ(latest->quantidade, 50);
    EXPECT_FALSE(saida::StRetidoDaEntrada(*inst.banco(), "").has_value());
}
