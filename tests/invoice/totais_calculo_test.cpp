// The totals of an invoice and the spreading of an amount, without the window.
#include "invoice/totais_nota.h"
#include "platform/vb.h"

#include <algorithm>
#include <gtest/gtest.h>

using totais::LinhaProduto;
using totais::LinhaServico;

namespace {

LinhaProduto Produto(double vrt, double nr = 0)
{
    LinhaProduto p;
    p.qtde = 1;
    p.vrt = vrt;
    p.cf = QStringLiteral("1 - Sim");
    p.vda = QStringLiteral("1");
    if (nr > 0)
        p.nrItem = nr;
    return p;
}

}  // namespace

TEST(TotaisCalculo, ExemploDeDuasLinhasComIpiFreteEValorForaDoTotal)
{
    LinhaProduto a = Produto(100, 1);
    a.vripi = 10;
    a.vrfrete = 5;
    LinhaProduto b = Produto(50, 2);
    b.cf = QStringLiteral("0 - Não");
    totais::Entradas e;
    e.form = QStringLiteral("3");
    const auto r = totais::CalculaTotais({a, b}, {}, e);
    ASSERT_TRUE(r.completo);
    EXPECT_EQ(r.vrtlprod, QStringLiteral("R$ 150,00"));
    EXPECT_EQ(r.vrtlprodf, QStringLiteral("R$ 100,00"));
    EXPECT_EQ(r.vrnf, QStringLiteral("R$ 115,00"));
    EXPECT_EQ(r.vrfatura, QStringLiteral("115"));
    EXPECT_DOUBLE_EQ(r.valorFaturar, 115);
    EXPECT_EQ(r.litemprod, QStringLiteral("2"));
    EXPECT_EQ(r.vrf, QStringLiteral("R$ 5,00"));
    EXPECT_DOUBLE_EQ(r.proxNrItem, 3);
    // Regime 3: the statements are left alone.
    EXPECT_TRUE(r.text5.isEmpty());
    EXPECT_TRUE(r.text6.isEmpty());

    // A row that is no sale is taken off the amount to be billed.
    b.vda = QStringLiteral("0");
    EXPECT_EQ(totais::CalculaTotais({a, b}, {}, e).vrfatura, QStringLiteral("65"));
}

TEST(TotaisCalculo, ImportacaoSomaOIcmsEOImpostoDeImportacaoEServicosEntramNoTotal)
{
    LinhaProduto a = Produto(200, 1);
    a.vricms = 36;
    a.vrdesc = 10;
    LinhaServico s;
    s.vrt = 30;
    s.vriss = 1.5;
    s.vrdesc = 2;
    s.vda = QStringLiteral("1");
    totais::Entradas e;
    const auto pais = totais::CalculaTotais({a}, {s}, e);
    EXPECT_EQ(pais.vrnf, QStringLiteral("R$ 218,00"));  // 200 + 30 - 12
    // Abroad: an export keeps the authority's rule; an import (CFOP 3) adds its ICMS and its
    // import tax, in cents.
    e.ufcli = QStringLiteral(" EX ");
    e.impostoImportacao = 20.005;
    a.cfop = QStringLiteral("7102");
    EXPECT_EQ(totais::CalculaTotais({a}, {s}, e).vrnf, QStringLiteral("R$ 218,00"));
    a.cfop = QStringLiteral("3102");
    EXPECT_EQ(totais::CalculaTotais({a}, {s}, e).vrnf, QStringLiteral("R$ 274,01"));
    EXPECT_EQ(pais.vrdesc, QStringLiteral("R$ 12,00"));
    EXPECT_EQ(pais.vrtlsrv, QStringLiteral("R$ 30,00"));
    EXPECT_EQ(pais.vrtlsrvf, pais.vrtlsrv);
    EXPECT_EQ(pais.vriss, QStringLiteral("R$ 1,50"));
    EXPECT_EQ(pais.litemprod, QStringLiteral("1"));  // services are not counted
}

// Each item's value enters the totals in cents, as the NF-e writes it: the totals are the sums
// of the item values of the request, not the rounded sums of unrounded values.
TEST(TotaisCalculo, SomamOsValoresDosItensEmCentavos)
{
    LinhaProduto a = Produto(8.31, 1);
    a.bcicms = 8.31;
    a.vricms = 1.4127;
    a.vripi = 0.29085;
    a.vricmsst = 0.0049;
    a.pis = 0.137115;
    a.cofins = 0.63156;
    a.vrdesc = 0.333333;
    const std::vector<LinhaProduto> tres = {a, a, a};
    totais::Entradas e;
    const auto r = totais::CalculaTotais(tres, {}, e);
    EXPECT_EQ(r.vricms, QStringLiteral("R$ 4,23"));   // 3 x 1,41, not 4,2381
    EXPECT_EQ(r.vripi, QStringLiteral("R$ 0,87"));    // 3 x 0,29
    EXPECT_EQ(r.vricmsst, QStringLiteral("R$ 0,00"));
    EXPECT_EQ(r.vpis, QStringLiteral("R$ 0,42"));     // 3 x 0,14
    EXPECT_EQ(r.vcofins, QStringLiteral("R$ 1,89"));  // 3 x 0,63
    EXPECT_EQ(r.vrdesc, QStringLiteral("R$ 0,99"));
    EXPECT_EQ(r.vrnf, QStringLiteral("R$ 24,81"));    // 24,93 + 0,87 - 0,99
}

TEST(TotaisCalculo, NotaVaziaMostraZerosEProximoItemUm)
{
    totais::Entradas e;
    const auto r = totais::CalculaTotais({}, {}, e);
    EXPECT_EQ(r.litemprod, QStringLiteral("0"));
    EXPECT_EQ(r.lqtdeprod, QStringLiteral("0"));
    EXPECT_EQ(r.vrfatura, QStringLiteral("0"));
    EXPECT_EQ(r.vrnf, QStringLiteral("R$ 0,00"));
    EXPECT_EQ(r.vrtlprod, QStringLiteral("R$ 0,00"));
    EXPECT_DOUBLE_EQ(r.proxNrItem, 1);
    EXPECT_DOUBLE_EQ(r.valorFaturar, 0);
}

TEST(TotaisCalculo, ProximoItemSegueONumeroDaUltimaLinha)
{
    totais::Entradas e;
    EXPECT_DOUBLE_EQ(totais::CalculaTotais({Produto(10, 7)}, {}, e).proxNrItem, 8);
    EXPECT_DOUBLE_EQ(totais::CalculaTotais({Produto(10)}, {}, e).proxNrItem, 1);
}

TEST(TotaisCalculo, DeclaracoesDoSimplesNacional)
{
    LinhaProduto a = Produto(500, 1);
    a.vrcred = 12.5;
    a.icmSN = 1.25;
    totais::Entradas e;
    e.form = QStringLiteral("1");
    e.msg2 = QStringLiteral("  PEDIDO 10 ");
    auto r = totais::CalculaTotais({a}, {}, e);
    EXPECT_EQ(r.text5, totais::kOptanteSimples);
    EXPECT_EQ(r.text6, QStringLiteral("PEDIDO 10II - PERMITE O APROVEITAMENTO DO CREDITO DE ICMS NO "
                                      "VALOR DE R$ 12,50 ,CORRESPONDENTE A ALIQUOTA DE 1,25% NOS "
                                      "TERMOS DO ART.23 DA LC 123.;"));
    EXPECT_DOUBLE_EQ(r.valorCreditoSN, 12.5);

    e.form = QStringLiteral("3");
    e.text5 = QStringLiteral("antes5");
    e.text6 = QStringLiteral("antes6");
    r = totais::CalculaTotais({a}, {}, e);
    EXPECT_EQ(r.text5, QStringLiteral("antes5"));
    EXPECT_EQ(r.text6, QStringLiteral("antes6"));

    // Regime 4 without credit: with ICMS the second line stays, without it says no credit.
    LinhaProduto b = Produto(100, 1);
    b.vricms = 18;
    e.form = QStringLiteral("4");
    e.text7 = QStringLiteral("antes7");
    r = totais::CalculaTotais({b}, {}, e);
    EXPECT_EQ(r.text5, totais::kOptanteSimples);
    EXPECT_EQ(r.text6, QStringLiteral("antes6"));
    EXPECT_TRUE(r.text7.isEmpty());
    b.vricms = 0;
    EXPECT_EQ(totais::CalculaTotais({b}, {}, e).text6, totais::kNaoGeraCredito);
}

TEST(TotaisCalculo, GtinInvalidoParaACorridaSemPerderONumeroDoProximoItem)
{
    LinhaProduto a = Produto(10, 1);
    a.cdgtin = QStringLiteral("SEM GTIN");
    LinhaProduto b = Produto(20, 2);
    b.cdgtin = QStringLiteral("7891234567890");  // wrong check digit
    b.dspro = QStringLiteral("PARAFUSO");
    LinhaProduto c = Produto(30, 3);
    c.cdgtin = QStringLiteral("7891000315507");
    totais::Entradas e;
    e.valorFaturar = 99;
    const auto r = totais::CalculaTotais({a, b, c}, {}, e);
    EXPECT_FALSE(r.completo);
    EXPECT_EQ(r.dsproGtinInvalido, QStringLiteral("PARAFUSO"));
    EXPECT_EQ(r.avisosSemGtin, 1);
    EXPECT_DOUBLE_EQ(r.proxNrItem, 4);
    EXPECT_DOUBLE_EQ(r.valorFaturar, 99);  // the previous run's

    b.cdgtin = QStringLiteral("7891000315507");
    EXPECT_TRUE(totais::CalculaTotais({a, b, c}, {}, e).completo);
}

TEST(TotaisCalculo, PesosSaoEscritosForaDaAbaDeTransporte)
{
    LinhaProduto a = Produto(10, 1);
    a.qtde = 3;
    a.pesob = 1.5;
    a.pesol = 0.1;
    totais::Entradas e;
    auto r = totais::CalculaTotais({a}, {}, e);
    EXPECT_TRUE(r.escrevePesos);
    EXPECT_EQ(r.pb, QStringLiteral("4,5"));
    EXPECT_EQ(r.pl, QStringLiteral("0,3"));
    e.abaTransporte = true;
    EXPECT_FALSE(totais::CalculaTotais({a}, {}, e).escrevePesos);
}

// Whole cents by largest remainder: the shares add up to the amount, none has the other sign
// from it, equal rows differ by one cent at most and the earlier rows take the cents left over.
TEST(TotaisCalculo, RateioSomaOValorInformado)
{
    struct Caso {
        const char* nome;
        double valor;
        std::vector<double> pesos;
        std::vector<double> esperado;
    };
    // n equal rows: the first `maiores` take `centavos` + 1 cents, the others `centavos`.
    auto iguais = [](size_t n, size_t maiores, int centavos) {
        std::vector<double> v(n, centavos / 100.0);
        for (size_t i = 0; i < maiores; ++i)
            v[i] = (centavos + 1) / 100.0;
        return v;
    };
    const std::vector<Caso> casos = {
        {"1,00 em 40 iguais", 1, std::vector<double>(40, 1), iguais(40, 20, 2)},
        {"15,00 em 400 iguais", 15, std::vector<double>(400, 1), iguais(400, 300, 3)},
        {"7,00 em 200 iguais", 7, std::vector<double>(200, 1), iguais(200, 100, 3)},
        {"desconto de 5 % sobre 40 itens de 0,50", 1, std::vector<double>(40, 0.5), iguais(40, 20, 2)},
        {"um centavo em tres", 0.01, {5, 5, 5}, {0.01, 0, 0}},
        {"10,00 em tres iguais", 10, {1000, 1000, 1000}, {3.34, 3.33, 3.33}},
        {"um item", 100, {3000}, {100}},                      // not 99.90
        {"o maior resto leva", 10, {2, 1}, {6.67, 3.33}},
        {"restos desiguais", 0.1, {1, 2, 4}, {0.01, 0.03, 0.06}},
        {"peso zero fica com zero", 100, {0, 600, 400, 0}, {0, 60, 40, 0}},
        {"peso zero entre restos", 0.05, {1, 0, 1}, {0.03, 0, 0.02}},
        {"peso negativo fica com zero", 10, {-500, 1000}, {0, 10}},
        {"valor zero", 0, {100, 200}, {0, 0}},
        {"valor negativo", -10, {1, 1, 1}, {-3.34, -3.33, -3.33}},
        {"nada sobre o que ratear", 50, {0, 0}, {0, 0}},
        {"valor com meio centavo", 1.005, {1, 1}, {0.51, 0.5}},
        {"maior valor", 999999999.99, {1, 2}, {333333333.33, 666666666.66}},
        {"o maior valor do leiaute", 9999999999999.99, {1, 2}, {3333333333333.33, 6666666666666.66}},
        {"o maior peso do leiaute", 0.03, {9999999999999.99, 1}, {0.03, 0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto r = totais::Rateia(c.valor, c.pesos);
        ASSERT_EQ(r.size(), c.esperado.size());
        qint64 soma = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_NEAR(r[i], c.esperado[i], 1e-9) << "item " << i;
            EXPECT_GE(r[i] * (c.valor < 0 ? -1 : 1), 0) << "item " << i;
            soma += std::llround(r[i] * 100);
        }
        const bool sobre = std::any_of(c.pesos.begin(), c.pesos.end(), [](double p) { return p > 0; });
        EXPECT_EQ(soma, sobre ? std::llround(vb::RoundHalfUp(c.valor, 2) * 100) : 0);
    }
    // What no amount field holds is refused, not spread in wrapped-round cents.
    const double infinito = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double valor : {1e300, -1e300, 1e13, -1e13, infinito, -infinito, nan})
        EXPECT_THROW(totais::Rateia(valor, {1, 2}), vb::Overflow) << valor;
    for (const double peso : {1e300, 1e13, infinito, nan})
        EXPECT_THROW(totais::Rateia(10, {1, peso}), vb::Overflow) << peso;
}


// The item limit of the window's second totals pass: reached at the limit and above, the rows of
// both kinds counted; a limit that is no number never.
TEST(TotaisCalculo, LimiteDeItensContaProdutosEServicos)
{
    struct Caso {
        int produtos, servicos;
        const char* limite;
        bool atingido;
    };
    for (const Caso& c : {Caso{30, 20, "50", true}, Caso{30, 19, "50", false}, Caso{0, 0, "0", true},
                          Caso{990, 0, "990", true}, Caso{989, 0, "990", false}, Caso{1, 0, "", false},
                          Caso{1, 0, "NFE", false}}) {
        SCOPED_TRACE(std::to_string(c.produtos) + "+" + std::to_string(c.servicos) + " / " + c.limite);
        EXPECT_EQ(totais::LimiteDeItensAtingido(c.produtos, c.servicos, QString::fromLatin1(c.limite)), c.atingido);
    }
}
