// A row saved by an earlier release keeps only what its day declared: saved for a day without
// PIS and COFINS (from 01/01/2027, EC 132/2023, ADCT art. 126 II) it holds 08 and no rate, no
// code it was keyed with. Its invoice moved back to 31/12/2026, the row is taxed with the
// register's codes and rates (7891: 01, 1,65 % and 7,6 %; on 5,00, 0,08 and 0,38), the operation's
// code where the CFOP is no sale (5949: 49, nothing due); a product the register no longer holds
// keeps 08. Rows that hold their own code are taxed by it.
#include "invoice/impostos_item.h"
#include "itens_fixture.h"

TEST(LinhasAntigasRedatadas, CodigoDoCadastroEmLugarDoOitoDeOutroDia)
{
    struct Caso {
        const char* nome;
        const char* produto;
        const char* cfop;
        const char* cstGravado;
        double ppisGravado;
        const char* cst;
        double ppis, pis, cofins;
    };
    const Caso casos[] = {
        {"08 de 2027, venda", "7891", "5102", "08", 0, "1", 1.65, 0.08, 0.38},
        {"08 de 2027, operacao sem venda", "7891", "5949", "08", 0, "49", 1.65, 0, 0},
        {"08 de 2027, produto fora do cadastro", "9999", "5102", "08", 0, "08", 0, 0, 0},
        {"codigo proprio da linha", "7891", "5102", "6", 0, "6", 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ItensInstall inst;
        CabecalhoDaNota(inst, "SP", "SP");
        inst.banco()->Execute("update nf_dados set dte = '2026-12-31'");
        inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000123"}, {"tipoprod", "P"}, {"NrItemNF", 1},
                                {"cdbarra", c.produto}, {"cfop", c.cfop}, {"st", "00"}, {"calcicms", "1"},
                                {"calcst", "0"}, {"calcipi", "0"}, {"Icms", 18}, {"qtde", 2}, {"vrt", 5},
                                {"cstpis", c.cstGravado}, {"cstcf", c.cstGravado}, {"PPIS", c.ppisGravado},
                                {"PCOFINS", c.ppisGravado}, {"dte", "2027-01-04"}});
        ASSERT_EQ(saida::RecalculaItensDaNota(*inst.banco(), "001", "000123"), 1);
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
        EXPECT_EQ(rs["cstpis"].toString(), c.cst);
        EXPECT_EQ(rs["cstcf"].toString(), c.cst);
        EXPECT_DOUBLE_EQ(rs["PPIS"].toDouble(), c.ppis);
        EXPECT_DOUBLE_EQ(rs["pis"].toDouble(), c.pis);
        EXPECT_DOUBLE_EQ(rs["cofins"].toDouble(), c.cofins);
        EXPECT_EQ(rs["dte"].toString(), "2026-12-31");
    }
}
