// An import's PIS and COFINS fall due on the day its declaration (DI, DUIMP) is registered (Lei
// 10.865/2004, art. 4º, I), not on the invoice's day, and its ICMS base carries them (LC 87/96,
// art. 13, V, "e"): an import invoice of 04/01/2027 whose declaration was registered in 2026 keeps
// both, on the item save and when the header's save taxes its items again.
#include "importacao_janela.h"
#include "invoice/impostos_item.h"

// 1 x 7891 under 3102 at 1.000,00 on an invoice of 04/01/2027 (and one of 01/01/2027), its
// declaration registered on the day given, customs value 1.000,00, II 160,00, customs expenses
// 10,00, no IOF or AFRMM. Worked by hand:
//   IPI = 10 % of (1.000,00 + 160,00) = 116,00;
//   registered before 01/01/2027: PIS = 2,1 % of 1.000,00 = 21,00, COFINS = 9,65 % = 96,50;
//     ICMS base = (1.000,00 + 160,00 + 116,00 + 10,00 + 21,00 + 96,50) / (1 - 0,18)
//               = 1.403,50 / 0,82 = 1.711,585... = 1.711,59; ICMS = 18 % = 308,0862 = 308,09;
//   registered from 01/01/2027: no PIS or COFINS (CST 08);
//     ICMS base = 1.286,00 / 0,82 = 1.568,29; ICMS = 282,2922 = 282,29.
// A DI's number and a DUIMP's alike; the last day of the contributions (31/12/2026) and the first
// without them (01/01/2027). The header's save (RecalculaItensDaNota) comes to the same.
TEST(ImportacaoDia, ContribuicoesPeloRegistroDaDeclaracao)
{
    struct Caso {
        const char *numero, *registro, *emissao;
        bool contribui;
    };
    const Caso casos[] = {
        {"2600012345", "30/12/2026", "2027-01-04", true},
        {"26BR00000012345", "30/12/2026", "2027-01-04", true},
        {"26BR00000012345", "31/12/2026", "2027-01-01", true},
        {"2600012345", "01/01/2027", "2027-01-01", false},
        {"2600012345", "02/01/2027", "2027-01-04", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.numero) + " registrada em " + c.registro + ", nota de " + c.emissao);
        const QDate emissao = QDate::fromString(QString::fromLatin1(c.emissao), Qt::ISODate);
        ItensInstall inst;
        clk::TestClock relogio(QDateTime(emissao, QTime(10, 0)));
        NotaDeImportacao(inst, emissao);
        auto w = ItemImportado(emissao, "1000,00", QString::fromLatin1(c.numero), QString::fromLatin1(c.registro),
                               "1.000,00", "160");
        ASSERT_EQ(inst.itens(), 1);
        auto confere = [&](const char* road) {
            SCOPED_TRACE(road);
            auto rs = inst.banco()->OpenRecordset(
                "select bcipi, vripi, bcicms, vricms, pis, cofins, cstpis, cstcf from nf_corpo");
            EXPECT_DOUBLE_EQ(rs["bcipi"].toDouble(), 1160);
            EXPECT_DOUBLE_EQ(rs["vripi"].toDouble(), 116);
            EXPECT_DOUBLE_EQ(rs["bcicms"].toDouble(), c.contribui ? 1711.59 : 1568.29);
            EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), c.contribui ? 308.09 : 282.29);
            EXPECT_DOUBLE_EQ(rs["pis"].toDouble(), c.contribui ? 21 : 0);
            EXPECT_DOUBLE_EQ(rs["cofins"].toDouble(), c.contribui ? 96.5 : 0);
            EXPECT_EQ(rs["cstpis"].toString(), c.contribui ? "1" : "08");
            EXPECT_EQ(rs["cstcf"].toString(), c.contribui ? "1" : "08");
        };
        confere("gravacao do item");
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123"), 1);
        confere("gravacao do cabecalho");
    }
}

// An import's PIS and COFINS fall on the customs value (Lei 10.865/2004, art. 7º, I, as Lei
// 12.865/2013 wrote it), the declaration window's "BC Imposto", whatever the item is keyed at: FOB
// (1.000,00) or CIF (1.210,00). 1 x 7891 under 3102, "BC Imposto" 1.100,00, II 176,00, customs
// expenses 10,00, no IOF or AFRMM; IPI 10 %, PIS 2,1 %, COFINS 9,65 %, ICMS 18 %. Worked by hand:
//   IPI = 10 % of (1.100,00 + 176,00) = 127,60;
//   registered 30/12/2026: PIS = 2,1 % of 1.100,00 = 23,10; COFINS = 9,65 % of 1.100,00 = 106,15;
//     ICMS base (LC 87/96, art. 13, V, "e", the ICMS inside its own base)
//       = (1.100,00 + 176,00 + 127,60 + 10,00 + 23,10 + 106,15) / (1 - 0,18)
//       = 1.542,85 / 0,82 = 1.881,5243... = 1.881,52; ICMS = 18 % = 338,6736 = 338,67;
//   registered 01/01/2027: no PIS or COFINS (CST 08);
//     ICMS base = (1.100,00 + 176,00 + 127,60 + 10,00) / 0,82 = 1.413,60 / 0,82 = 1.723,9024... =
//     1.723,90; ICMS = 18 % = 310,302 = 310,30.
// The base is stored with them (bcpiscofins), for the request's vBC and the EFD-Contribuições. Taken
// off the item value (21,00 and 96,50 at 1.000,00; 25,41 and 116,77 at 1.210,00) the case fails.
TEST(ImportacaoDia, ContribuicoesSobreOValorAduaneiro)
{
    struct Caso {
        const char *valor, *registro;
        bool contribui;
    };
    const Caso casos[] = {
        {"1.000,00", "30/12/2026", true},
        {"1.210,00", "30/12/2026", true},
        {"1.000,00", "01/01/2027", false},
        {"1.210,00", "01/01/2027", false},
    };
    const QDate emissao(2027, 1, 4);
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.valor) + " registrada em " + c.registro);
        ItensInstall inst;
        clk::TestClock relogio(QDateTime(emissao, QTime(10, 0)));
        NotaDeImportacao(inst, emissao);
        auto w = ItemImportado(emissao, QString::fromLatin1(c.valor), "2600012345", QString::fromLatin1(c.registro),
                               "1.100,00", "176");
        ASSERT_EQ(inst.itens(), 1);
        auto confere = [&](const char* road) {
            SCOPED_TRACE(road);
            auto rs = inst.banco()->OpenRecordset(
                "select vripi, bcicms, vricms, pis, cofins, bcpiscofins, cstpis from nf_corpo");
            EXPECT_DOUBLE_EQ(rs["vripi"].toDouble(), 127.6);
            EXPECT_DOUBLE_EQ(rs["bcicms"].toDouble(), c.contribui ? 1881.52 : 1723.90);
            EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), c.contribui ? 338.67 : 310.30);
            EXPECT_DOUBLE_EQ(rs["pis"].toDouble(), c.contribui ? 23.10 : 0);
            EXPECT_DOUBLE_EQ(rs["cofins"].toDouble(), c.contribui ? 106.15 : 0);
            EXPECT_DOUBLE_EQ(rs["bcpiscofins"].toDouble(), 1100);
            EXPECT_EQ(rs["cstpis"].toString(), c.contribui ? "1" : "08");
        };
        confere("gravacao do item");
        EXPECT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123", nullptr, true), 1);
        confere("gravacao do cabecalho");
    }
}
