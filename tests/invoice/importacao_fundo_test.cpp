// An import's ICMS sits inside its own base (LC 87/96, art. 13, § 1º, I, and V), and the state's
// poverty fund with it where the item bears the fund on its own ICMS: the fund is an addition to
// the rate (ADCT art. 82, § 1º), so the divisor is 1 - (ICMS rate + fund rate) / 100. Rio de
// Janeiro charges its FECP on every good (Lei 4.056/2002; LC 210/2023); São Paulo its FECOEP on
// beer and tobacco only (Lei 16.006/2015), which the product register keeps as the goods' fund.
#include "importacao_janela.h"
#include "invoice/impostos_item.h"

namespace {

// The goods: 1806 (screws, Rio de Janeiro's 20 % and its 2 % FECP), CERV (beer, São Paulo's 18 %
// and its 2 % FECOEP) and 7891 (screws, São Paulo's 18 %, no fund); IPI 10 %, PIS 2,1 % and
// COFINS 9,65 % (CST 01) each.
void ProdutosImportados(const ItensInstall& inst)
{
    for (const auto& [codigo, ncm, icms, fcp] : {std::tuple{"1806", "73181500", 20, 2}, {"CERV", "22030000", 18, 2}}) {
        inst.produto({{"cdbarra", codigo}, {"dspro", "PRODUTO IMPORTADO"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                      {"ncm", ncm}, {"st", "00"}, {"cfop", "102"}, {"Icms", icms}, {"rbcicms", 0}, {"iva", 0},
                      {"ipi", 10}, {"pfcp", fcp}, {"cstpis", 1}, {"pis", 2.1}, {"cstcf", 1}, {"cofins", 9.65},
                      {"peribt", 10}, {"venda", 100}, {"qtde", 100}, {"origem", "1"}});
    }
    // The screws' NCM is the installation's already.
    inst.linha("indibt", {{"ncm", "22030000"}, {"tribnac", 13.45}, {"tribimp", 20}, {"pestado", 5}, {"pfederal", 8.45},
                          {"pimportado", 15}, {"pmun", 0}});
}

}  // namespace

// Keyed in the invoice window and its import window, then the header saved again
// (RecalculaItensDaNota). Worked by hand:
// Rio de Janeiro, 10 x 1806 at 100,00 (FOB 1.000,00) or at 121,00 (CIF 1.210,00), "BC Imposto"
// 1.200,00, II 180,00, customs expenses 10,00, AFRMM 20,00:
//   IPI = 10 % of (1.200,00 + 180,00) = 138,00;
//   declaration of 30/12/2026: PIS = 2,1 % of 1.200,00 = 25,20; COFINS = 9,65 % = 115,80;
//     ICMS base = (1.200,00 + 180,00 + 138,00 + 10,00 + 20,00 + 25,20 + 115,80) / (1 - (20 + 2) / 100)
//               = 1.689,00 / 0,78 = 2.165,3846... = 2.165,38; ICMS = 20 % = 433,076 = 433,08;
//               FECP = 2 % of 2.165,3846 = 43,3077 = 43,31 (the rate without the fund, 0,80, gave
//               2.111,25, 422,25 and 42,23);
//   declaration of 04/01/2027 (no PIS or COFINS): 1.548,00 / 0,78 = 1.984,6154 = 1.984,62;
//     ICMS = 396,924 = 396,92; FECP = 39,6923 = 39,69.
// São Paulo, 1 x CERV or 7891 at 1.000,00 (FOB) or 1.210,00 (CIF), "BC Imposto" 1.100,00, II
// 176,00, customs expenses 10,00, AFRMM 20,00:
//   IPI = 10 % of 1.276,00 = 127,60;
//   declaration of 30/12/2026: PIS = 23,10; COFINS = 106,15; the sum 1.562,85;
//     beer, the fund on it: 1.562,85 / (1 - (18 + 2) / 100) = 1.953,5625 = 1.953,56;
//       ICMS = 18 % = 351,6408 = 351,64; FECOEP = 2 % of 1.953,5625 = 39,07125 = 39,07;
//     screws, no fund: 1.562,85 / 0,82 = 1.905,9146 = 1.905,91; ICMS = 343,0638 = 343,06;
//   declaration of 04/01/2027: the sum 1.433,60;
//     beer: 1.433,60 / 0,80 = 1.792,00; ICMS = 322,56; FECOEP = 35,84;
//     screws: 1.433,60 / 0,82 = 1.748,2927 = 1.748,29; ICMS = 314,6922 = 314,69.
// Both states charge their fund only on the operation destined to a final consumer: beer imported
// for the importer's own use or consumption (indFinal 1) bears it, beer imported for resale
// (indFinal 0) does not, its base as the screws'.
// Minas Gerais, beer as São Paulo's (the register's 18 % and 2 %): the FEM within its term (Lei
// 24.471/2023, 2024 to 2026) on an invoice of 30/12/2026, as São Paulo's beer: 1.953,56, 351,64,
// 39,07; none on an invoice from 01/01/2027, the divisor without it, by the invoice's day and not
// its declaration's: registered 04/01/2027, 1.433,60 / 0,82 = 1.748,29, ICMS 314,69; registered
// 31/12/2026 (PIS and COFINS due), 1.562,85 / 0,82 = 1.905,91, ICMS 343,06.
TEST(ImportacaoFundo, FundoDoEstadoDentroDaBaseDaImportacao)
{
    struct Caso {
        const char *uf, *produto, *quantidade, *unitario, *total, *registro, *emissao;
        double bcicms, vricms, pfcp, vfcp;
        // The import's final-consumer mark: "1" for goods the importer uses or consumes, "0" for
        // resale (São Paulo's and Minas Gerais's fund falls only on the former).
        const char* tpcons = "0";
    };
    const Caso casos[] = {
        {"RJ", "1806", "10", "100,00", "1.000,00", "30/12/2026", "2026-12-30", 2165.38, 433.08, 2, 43.31},
        {"RJ", "1806", "10", "121,00", "1.210,00", "30/12/2026", "2026-12-30", 2165.38, 433.08, 2, 43.31},
        {"RJ", "1806", "10", "100,00", "1.000,00", "04/01/2027", "2027-01-04", 1984.62, 396.92, 2, 39.69},
        {"SP", "CERV", "1", "1.000,00", "1.000,00", "30/12/2026", "2026-12-30", 1953.56, 351.64, 2, 39.07, "1"},
        {"SP", "CERV", "1", "1.210,00", "1.210,00", "30/12/2026", "2026-12-30", 1953.56, 351.64, 2, 39.07, "1"},
        {"SP", "CERV", "1", "1.000,00", "1.000,00", "30/12/2026", "2026-12-30", 1905.91, 343.06, 0, 0, "0"},
        {"SP", "7891", "1", "1.000,00", "1.000,00", "30/12/2026", "2026-12-30", 1905.91, 343.06, 0, 0},
        {"SP", "7891", "1", "1.210,00", "1.210,00", "30/12/2026", "2026-12-30", 1905.91, 343.06, 0, 0},
        {"SP", "CERV", "1", "1.000,00", "1.000,00", "04/01/2027", "2027-01-04", 1792.00, 322.56, 2, 35.84, "1"},
        {"SP", "7891", "1", "1.210,00", "1.210,00", "04/01/2027", "2027-01-04", 1748.29, 314.69, 0, 0},
        {"MG", "CERV", "1", "1.000,00", "1.000,00", "30/12/2026", "2026-12-30", 1953.56, 351.64, 2, 39.07, "1"},
        {"MG", "CERV", "1", "1.000,00", "1.000,00", "30/12/2026", "2026-12-30", 1905.91, 343.06, 0, 0, "0"},
        {"MG", "CERV", "1", "1.210,00", "1.210,00", "04/01/2027", "2027-01-04", 1748.29, 314.69, 0, 0, "1"},
        {"MG", "CERV", "1", "1.000,00", "1.000,00", "31/12/2026", "2027-01-01", 1905.91, 343.06, 0, 0, "1"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.produto + " a " + c.total + ", declaração de " + c.registro +
                     ", indFinal " + c.tpcons);
        const QDate emissao = QDate::fromString(QString::fromLatin1(c.emissao), Qt::ISODate);
        ItensInstall inst;
        clk::TestClock relogio(QDateTime(emissao, QTime(10, 0)));
        NotaDeImportacao(inst, emissao, c.uf, c.tpcons);
        ProdutosImportados(inst);
        const bool rio = QString(c.uf) == "RJ";
        const DeclaracaoDigitada di{"2612345678", c.registro, rio ? "1.200,00" : "1.100,00", rio ? "180" : "176",
                                    "10", "20"};
        auto w = ItemImportado(emissao, c.quantidade, c.unitario, c.total, di, c.produto);
        ASSERT_EQ(inst.itens(), 1);
        auto confere = [&](const char* road) {
            SCOPED_TRACE(road);
            auto rs = inst.banco()->OpenRecordset("select bcicms, vricms, pfcp, vfcp from nf_corpo");
            EXPECT_DOUBLE_EQ(rs["bcicms"].toDouble(), c.bcicms);
            EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), c.vricms);
            EXPECT_DOUBLE_EQ(rs["pfcp"].toDouble(), c.pfcp);
            EXPECT_DOUBLE_EQ(rs["vfcp"].toDouble(), c.vfcp);
        };
        confere("gravacao do item");
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123", nullptr, true), 1);
        confere("gravacao do cabecalho");
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123"), 1);
        confere("referencias alteradas");
    }
}

// The routine that owns the values, at the bounds of the divisor: a code that carries no own ICMS
// (40) bears no fund, so none enters its base; an operation with no fund keeps 1 - A / 100; the
// fund alone, the ICMS rate at 0, charges nothing (no ICMS to form a base for).
// 1.000,00 customs value, nothing else: at 18 % + 2 %, 1.000,00 / 0,80 = 1.250,00, ICMS 225,00,
// FCP 25,00; at 18 % alone, 1.000,00 / 0,82 = 1.219,5122 = 1.219,51, ICMS 219,5118 = 219,51.
TEST(ImportacaoFundo, DivisorPeloFundoQueOItemSuporta)
{
    clk::TestClock relogio(kDiaDosItens);
    struct Caso {
        const char* nome;
        const char* cst;
        double icms, fcp;
        double bcicms, vricms, vfcp;
    };
    const Caso casos[] = {
        {"ICMS e fundo", "00", 18, 2, 1250, 225, 25},
        {"sem fundo", "00", 18, 0, 1219.51, 219.51, 0},
        {"CST 40, sem ICMS proprio", "40", 18, 2, 0, 0, 0},
        {"fundo sem ICMS", "00", 0, 2, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        saida::EntradaImpostosItem e;
        e.valor = 900;
        e.aliqIcms = c.icms;
        e.aliqFcp = c.fcp;
        e.calculo = "100";
        e.situacao = c.cst;
        e.importacao = true;
        e.valorAduaneiro = 1000;
        const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
        EXPECT_DOUBLE_EQ(t.bcicms, c.bcicms);
        EXPECT_DOUBLE_EQ(t.vricms, c.vricms);
        EXPECT_DOUBLE_EQ(t.vfcp, c.vfcp);
    }
}
