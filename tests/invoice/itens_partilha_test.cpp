// The destination's share of a consumer's interstate sale as the value owner computes it, worked
// out by hand from each state's law: the rate a state sets apart for goods (Mato Grosso do Sul's
// perfume and drinks, Espírito Santo's drinks and tobacco) in place of its general one, its poverty fund on
// the goods its law lists and on no code just outside them.
#include "invoice/aliquotas_estados.h"
#include "invoice/impostos_item.h"
#include "support/temp_install.h"

#include <gtest/gtest.h>

namespace {

TEST(ItensPartilha, AliquotaEFundoDoDestinoPelaMercadoria)
{
    struct Caso {
        const char *nome, *uf, *ncm;
        double base, geral, interestadual, partilha;
        double pICMSUFDest, pFCPUFDest, vFCPUFDest, vICMSUFDest, vICMSUFRemet;
    };
    const Caso casos[] = {
        // Mato Grosso do Sul: 3 perfumes of 100,00 from SC (7 %): perfume (extract) at 20 % and
        // 2 % FECOMP (Lei 1.810/1997 art. 41 IV c and 41-A; Decreto 14.435/2016 art. 1º-B):
        // 300 x 2 % = 6,00 and 300 x (20 - 7) % = 39,00; the toilet water beside it at the
        // general 17 % without the fund: 300 x 10 % = 30,00.
        {"MS perfume", "MS", "33030010", 300, 17, 7, 100, 20, 2, 6.00, 39.00, 0},
        {"MS perfume, NCM com pontos", "MS", "3303.00.10", 300, 17, 7, 100, 20, 2, 6.00, 39.00, 0},
        {"MS água-de-colônia", "MS", "33030020", 300, 17, 7, 100, 17, 0, 0, 30.00, 0},
        {"MS maquiagem", "MS", "33049910", 300, 17, 7, 100, 17, 0, 0, 30.00, 0},
        // Its alcoholic drinks at 28 % (art. 41 VIII) with the 2 % art. 41-A adds to that rate:
        // 300 x 2 % = 6,00, 300 x 21 % = 63,00; not the non-alcoholic beer beside them.
        {"MS cerveja", "MS", "22030000", 300, 17, 7, 100, 28, 2, 6.00, 63.00, 0},
        {"MS cerveja sem álcool", "MS", "22029100", 300, 17, 7, 100, 17, 0, 0, 30.00, 0},
        // Espírito Santo: drinks and tobacco at 25 % with 2 %, from SP (7 %): 500 x 2 % = 10,00,
        // 500 x 18 % = 90,00; undenatured alcohol and vinegar beside them at 17 %.
        {"ES cerveja", "ES", "22030000", 500, 17, 7, 100, 25, 2, 10.00, 90.00, 0},
        {"ES álcool desnaturado", "ES", "22072019", 500, 17, 7, 100, 25, 2, 10.00, 90.00, 0},
        {"ES álcool não desnaturado", "ES", "22071000", 500, 17, 7, 100, 17, 0, 0, 50.00, 0},
        {"ES vinagre", "ES", "22090000", 500, 17, 7, 100, 17, 0, 0, 50.00, 0},
        {"ES cigarro", "ES", "24022000", 500, 17, 7, 100, 25, 2, 10.00, 90.00, 0},
        // An uneven split in a year of the transition (40 % to the destination): 123,45 x 18 %
        // = 22,22, of which 8,89 to ES and 13,33 to the issuer's state; fund 2,47.
        {"ES cerveja, partilha de 40 %", "ES", "22030000", 123.45, 17, 7, 40, 25, 2, 2.47, 8.89, 13.33},
        // Amazonas: 2 % (Lei 4.454/2017) on the goods it lists, at its general 20 % (no rate of
        // its own for them is kept), from SP (7 %): 500 x 13 % = 65,00.
        {"AM perfume", "AM", "33030020", 500, 20, 7, 100, 20, 2, 10.00, 65.00, 0},
        {"AM pasta de dentes", "AM", "33061000", 500, 20, 7, 100, 20, 0, 0, 65.00, 0},
        {"AM espada", "AM", "93070000", 500, 20, 7, 100, 20, 2, 10.00, 65.00, 0},
        {"AM planador", "AM", "88010000", 500, 20, 7, 100, 20, 2, 10.00, 65.00, 0},
        {"AM avião", "AM", "88022010", 500, 20, 7, 100, 20, 0, 0, 65.00, 0},
        {"AM cigarro eletrônico", "AM", "24041200", 500, 20, 7, 100, 20, 0, 0, 65.00, 0},
        // Bahia's beer, which art. 16, II, b leaves out of its fund, and a destination rate below
        // the interstate one.
        {"BA cerveja", "BA", "22030000", 500, 20.5, 7, 100, 20.5, 0, 0, 67.50, 0},
        {"taxa abaixo da interestadual", "MS", "33030020", 300, 4, 7, 100, 4, 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const saida::PartilhaConsumidor p =
            saida::CalculaPartilha(c.base, c.geral, c.uf, c.ncm, c.interestadual, c.partilha, QDate(2026, 12, 31));
        EXPECT_DOUBLE_EQ(p.pICMSUFDest, c.pICMSUFDest);
        EXPECT_DOUBLE_EQ(p.pFCPUFDest, c.pFCPUFDest);
        EXPECT_DOUBLE_EQ(p.vFCPUFDest, c.vFCPUFDest);
        EXPECT_DOUBLE_EQ(p.vICMSUFDest, c.vICMSUFDest);
        EXPECT_DOUBLE_EQ(p.vICMSUFRemet, c.vICMSUFRemet);
        // The ICMS-ST to the state reads the same rate for the goods.
        EXPECT_DOUBLE_EQ(saida::AliquotaInternaDestino(c.geral, c.uf, c.ncm), c.pICMSUFDest);
    }
}

// The ICMS-ST rate of a sale to a contributor of another state, from the register of the states'
// rates as installed (MS 17, ES 17, AM 20): the goods' own rate where the destination's law sets
// one, the register's general rate beside it, none within the state.
TEST(ItensPartilha, StPelaAliquotaDaMercadoriaNoDestino)
{
    TempInstall inst;
    const struct {
        const char *de, *para, *ncm;
        double aliquota;
    } casos[] = {
        {"SP", "MS", "33030010", 20}, {"SP", "MS", "33030020", 17}, {"SC", "MS", "22083020", 28},
        {"SP", "ES", "24022000", 25}, {"SP", "ES", "22071000", 17}, {"SP", "AM", "33030020", 20},
        {"MS", "MS", "33030010", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.para) + " " + c.ncm);
        const auto a = saida::AliquotaIcmsSt(*inst.banco(), c.de, c.para, c.ncm);
        ASSERT_TRUE(a.has_value());
        EXPECT_DOUBLE_EQ(*a, c.aliquota);
    }
}

}  // namespace
