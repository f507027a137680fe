// The fund of a consumer's share to Bahia, Pernambuco, Maranhão and Mato Grosso, good by good, as
// each act's items name the goods: every item's first and last code and a code of each heading it
// takes, on a day of 2026 and one of 2027, whatever the product's register keys (none, the 2 % a Rio de
// Janeiro register keys, an odd 4 %): the line that names the good decides, citing its item.
// Sergipe, Piauí and Tocantins keep no item that names a good (their lists were not read).
#include "invoice/aliquotas_estados.h"
#include "invoice/impostos_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct Caso {
    const char *uf, *ncm;
    const char* cita;  // the item the line charging the good cites
    double interna;    // the destination's rate on the good, without the fund
};

// 1.000,00 to a consumer of the state at 7 %, all of the difference to the destination.
void ConfereCaso(const Caso& c, const QDate& dia, double cadastro)
{
    SCOPED_TRACE(std::string(c.uf) + " " + c.ncm + " " + dia.toString(Qt::ISODate).toStdString() + " cadastro " +
                 std::to_string(cadastro));
    const saida::EstadoIcms* e = saida::EstadoIcmsDe(c.uf);
    ASSERT_NE(e, nullptr);
    const saida::PartilhaConsumidor p = saida::CalculaPartilha(1000, e->interna, c.uf, c.ncm, 7, 100, dia, cadastro);
    EXPECT_DOUBLE_EQ(p.pFCPUFDest, 2);
    EXPECT_DOUBLE_EQ(p.vFCPUFDest, 20);
    EXPECT_DOUBLE_EQ(p.pICMSUFDest, c.interna);
    EXPECT_DOUBLE_EQ(p.vICMSUFDest, std::round(1000 * (c.interna - 7)) / 100);
    // The fund on the ST of a sale to a contributor there reads the same line.
    EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt(c.uf, c.ncm, dia, cadastro), 2);
    const saida::FundoEstado* linha = saida::FundoDaMercadoria(c.uf, c.ncm, dia);
    ASSERT_NE(linha, nullptr);
    EXPECT_TRUE(linha->ato.contains(QString::fromUtf8(c.cita))) << linha->ato.toStdString();
}

}  // namespace

TEST(FcpAtos, CadaMercadoriaNomeadaPeloItemQueANomeia)
{
    const Caso casos[] = {
        // Bahia, art. 16-A on art. 16, II, b (at its own 25 %), d and e, and IV.
        {"BA", "2204.10.10", "art. 16, II, b", 25},
        {"BA", "2205.90.00", "art. 16, II, b", 25},
        {"BA", "2208.20.00", "art. 16, II, b", 25},
        {"BA", "2208.30.20", "art. 16, II, b", 25},
        {"BA", "2208.50.00", "art. 16, II, b", 25},
        {"BA", "2208.60.00", "art. 16, II, b", 25},
        {"BA", "2208.70.00", "art. 16, II, b", 25},
        {"BA", "8801.00.00", "art. 16, II, d", 20.5},
        {"BA", "8903.11.00", "art. 16, II, e", 20.5},
        {"BA", "8903.99.00", "art. 16, II, e", 20.5},
        {"BA", "9506.21.00", "art. 16, II, e", 20.5},
        {"BA", "9506.29.00", "art. 16, II, e", 20.5},
        {"BA", "9301.10.00", "art. 16, IV", 20.5},
        {"BA", "9302.00.00", "art. 16, IV", 20.5},
        {"BA", "9304.00.00", "art. 16, IV", 20.5},
        {"BA", "9306.21.00", "art. 16, IV", 20.5},
        // Pernambuco, art. 2º, I, a and g.
        {"PE", "2203.00.00", "art. 2º, I, a ", 20.5},
        {"PE", "2206.00.10", "art. 2º, I, a ", 20.5},
        {"PE", "2208.40.00", "art. 2º, I, a ", 20.5},
        {"PE", "2202.10.00", "art. 2º, I, g ", 20.5},
        {"PE", "2106.90.10", "art. 2º, I, g ", 20.5},
        // Maranhão, the decree's art. 2º, I to XII.
        {"MA", "2402.10.00", "art. 2º, I ", 23},
        {"MA", "2403.99.90", "art. 2º, I ", 23},
        {"MA", "2203.00.00", "art. 2º, II ", 23},
        {"MA", "2208.90.00", "art. 2º, II ", 23},
        {"MA", "8801.00.00", "art. 2º, III a VI ", 23},
        {"MA", "8903.11.00", "art. 2º, VII ", 23},
        {"MA", "9506.29.00", "art. 2º, VII ", 23},
        {"MA", "9301.10.00", "art. 2º, IX ", 23},
        {"MA", "9306.90.00", "art. 2º, IX ", 23},
        {"MA", "7113.19.00", "art. 2º, X ", 23},
        {"MA", "3601.00.00", "art. 2º, XII ", 23},
        {"MA", "3604.10.00", "art. 2º, XII ", 23},
        // Mato Grosso, art. 14, § 9º: III-A and IV-A by the act's code (2203), and IX by the codes LC
        // 460/2011 gives it (chapter 93, 8903, the drinks of 2204 to 2208, chapter 24, 7113 to 7116,
        // 3303, 3304, 3305 and 3307).
        {"MT", "2203.00.00", "III-A", 17},
        {"MT", "9302.00.00", "inciso IX", 17},
        {"MT", "9306.90.00", "inciso IX", 17},
        {"MT", "8903.11.00", "inciso IX", 17},
        {"MT", "2204.10.10", "inciso IX", 17},
        {"MT", "2208.90.00", "inciso IX", 17},
        {"MT", "2401.10.10", "inciso IX", 17},
        {"MT", "2402.20.00", "inciso IX", 17},
        {"MT", "7113.19.00", "inciso IX", 17},
        {"MT", "7116.10.00", "inciso IX", 17},
        {"MT", "3303.00.10", "inciso IX", 17},
        {"MT", "3305.10.00", "inciso IX", 17},
        {"MT", "3307.90.00", "inciso IX", 17},
    };
    for (const Caso& c : casos)
        for (const QDate& dia : {QDate(2026, 12, 17), QDate(2027, 1, 5)})
            for (double cadastro : {0.0, 2.0, 4.0})
                ConfereCaso(c, dia, cadastro);
}

// Pernambuco's item g (Lei 16.489/2018) takes the soft drinks from 1 April 2019; its item a the
// drinks on any day.
TEST(FcpAtos, ItemAcrescentadoDesdeODiaDoAto)
{
    if (const saida::FundoEstado* antes = saida::FundoDaMercadoria("PE", "22021000", QDate(2019, 3, 31)))
        ADD_FAILURE() << "na véspera: " << antes->ato.toStdString();
    const saida::FundoEstado* primeiro = saida::FundoDaMercadoria("PE", "22021000", QDate(2019, 4, 1));
    ASSERT_NE(primeiro, nullptr);
    EXPECT_TRUE(primeiro->ato.contains(QStringLiteral("art. 2º, I, g "))) << primeiro->ato.toStdString();
    const saida::FundoEstado* bebida = saida::FundoDaMercadoria("PE", "22030000", QDate(2019, 3, 31));
    ASSERT_NE(bebida, nullptr);
    EXPECT_TRUE(bebida->ato.contains(QStringLiteral("art. 2º, I, a "))) << bebida->ato.toStdString();
}

// Rio de Janeiro's rice by the treasury's reading of Law 4.892/2006 (Parecer de Consulta 062/2024:
// white and parboiled rice only): every code of heading 10.06, 500,00 to a consumer there from São
// Paulo (the consumer's share at 12 %) and an RJ company's own sale of 1.000,00 at 12 %, to a
// consumer and to a reseller (RJ's FECP falls on every operation).
TEST(FcpAtos, ArrozDoRioBrancoEParboilizadoFora)
{
    const struct {
        const char* ncm;
        double fundo;
    } casos[] = {
        {"10061010", 2},  // paddy for sowing
        {"10061091", 2},  // paddy, parboiled
        {"10061092", 2},  // paddy, not parboiled
        {"10062010", 0},  // husked, parboiled
        {"10062020", 2},  // husked, not parboiled: brown rice
        {"10063011", 0},  // milled, parboiled, polished
        {"10063019", 0},
        {"10063021", 0},  // milled, white, polished
        {"10063029", 0},
        {"10064000", 0},  // broken
    };
    const QDate dia(2026, 12, 17);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ncm);
        const saida::PartilhaConsumidor p = saida::CalculaPartilha(500, 20, "RJ", c.ncm, 12, 100, dia);
        EXPECT_DOUBLE_EQ(p.pFCPUFDest, c.fundo);
        EXPECT_DOUBLE_EQ(p.vFCPUFDest, 500 * c.fundo / 100);
        for (const bool consumidorFinal : {true, false}) {
            saida::EntradaImpostosItem e;
            e.valor = 1000;
            e.aliqIcms = 12;
            e.aliqFcp = 2;  // the register's: the table decides
            e.calculo = "100";
            e.situacao = "00";
            e.ncm = c.ncm;
            e.ufOrigem = e.ufDestino = "RJ";
            e.dia = dia;
            e.indFinal = consumidorFinal;
            const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
            EXPECT_DOUBLE_EQ(t.pfcp, c.fundo);
            EXPECT_DOUBLE_EQ(t.vfcp, 10 * c.fundo);
        }
    }
}

// Every line of a fund says who bears it, by its act's words, or is marked not read; nothing is left
// to fall silently to every operation.
TEST(FcpAtos, CadaLinhaDizQuemSuportaOFundo)
{
    int lidas = 0;
    for (const saida::EstadoIcms& e : saida::EstadosIcms())
        for (const saida::FundoEstado& f : e.fundos) {
            SCOPED_TRACE(e.uf.toStdString() + " " + f.ato.toStdString());
            EXPECT_FALSE(f.incidenciaAto.isEmpty());
            if (f.incidencia != saida::IncidenciaFundo::NaoLida) {
                ++lidas;
                EXPECT_TRUE(f.incidenciaAto.contains(u'"')) << "the act's own words";
            } else {
                EXPECT_TRUE(f.incidenciaAto.startsWith(QStringLiteral("não lido")));
            }
        }
    EXPECT_GT(lidas, 0);
    const QDate dia(2026, 12, 17);
    // The acts that charge only the operation to a final consumer, and one of every operation.
    for (const char* uf : {"SP", "MG"}) {
        SCOPED_TRACE(uf);
        const char* ncm = QString(uf) == QLatin1String("SP") ? "22030000" : "22083020";
        EXPECT_TRUE(saida::FundoNaOperacaoPropria(uf, ncm, dia, true));
        EXPECT_FALSE(saida::FundoNaOperacaoPropria(uf, ncm, dia, false));
        EXPECT_TRUE(saida::AvisoIncidenciaNaoLida(uf, ncm, dia, false, 2).isEmpty());
    }
    EXPECT_TRUE(saida::FundoNaOperacaoPropria("RJ", "73181500", dia, false));
    EXPECT_TRUE(saida::AvisoIncidenciaNaoLida("RJ", "73181500", dia, false, 2).isEmpty());
    // Not read: charged, and the clerk told, on a sale to no final consumer only.
    EXPECT_TRUE(saida::FundoNaOperacaoPropria("PR", "22030000", dia, false));
    const QString aviso = saida::AvisoIncidenciaNaoLida("PR", "22030000", dia, false, 2);
    EXPECT_TRUE(aviso.contains(QStringLiteral("PR"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("2,00%"))) << aviso.toStdString();
    EXPECT_TRUE(saida::AvisoIncidenciaNaoLida("PR", "22030000", dia, true, 2).isEmpty());
    EXPECT_TRUE(saida::AvisoIncidenciaNaoLida("PR", "22030000", dia, false, 0).isEmpty());
}
