// A good's own fund and the fund on its ST inside the state follow one rule (FcpDoEstado): the
// state's line where the table keeps the goods of its fund, the rate the product's register keys
// where a line stands for items of the act not read ("?"), none outside the fund's term or in a
// state without one. Another state's fund (the consumer's share, the fund on the ST into it) never
// takes the issuer's register (FcpDeOutroEstado): its read lines, else what the clerk typed for the
// sale where a line stands for items not read.
#include "invoice/aliquotas_estados.h"
#include "invoice/impostos_item.h"

#include <gtest/gtest.h>

namespace {

// A state whose goods are kept (AA: beer and tobacco), one whose act was not read (BB: its
// percentage, "?"), one not read whose fund has a term (CC, 2024 to 2026), one with its goods kept
// within a term (MM) and an item no code picks (an empty line, which opens no door), one with lines
// read and a line for items not read (PP), one without a fund (DD) and one whose authority admits a
// fund the table keeps no line for (EE).
const QByteArray kTabela =
    "uf\tcduf\taliquota_interna\tfcp\tfcp_mercadorias\tfcp_admitidos\taliquotas_mercadorias\tfcp_inicio\t"
    "fcp_fim\tfcp_ato\n"
    "AA\t90\t18\t2\t2203,24\t2\t\t\t\tlei de AA\n"
    "BB\t91\t20.5\t2\t?\t2\t\t\t\tlei de BB não lida\n"
    "CC\t92\t17\t2\t?\t2\t\t01/01/2024\t31/12/2026\tlei de CC não lida\n"
    "MM\t93\t18\t2\t2208,-220840\t2\t\t01/01/2024\t31/12/2026\tlei de MM, I\n"
    "MM\t93\t18\t2\t\t2\t\t01/01/2024\t31/12/2026\tlei de MM, VII: sem NCM própria\n"
    "PP\t96\t20\t2\t9302\t2\t\t\t\tlei de PP, V\n"
    "PP\t96\t20\t2\t?\t2\t\t\t\tlei de PP, demais itens não lidos\n"
    "DD\t94\t17\t0\t\t\t\t\t\t\n"
    "EE\t95\t20\t0\t\t<=2\t\t\t\t\n";

}  // namespace

TEST(FundoRegra, LinhaDoEstadoOuFundoDoCadastro)
{
    const QList<saida::EstadoIcms> estados = saida::LeEstadosIcms(kTabela);
    ASSERT_EQ(estados.size(), 7);
    auto estado = [&](const char* uf) -> const saida::EstadoIcms* {
        for (const saida::EstadoIcms& e : estados)
            if (e.uf == QLatin1String(uf))
                return &e;
        return nullptr;
    };
    struct Caso {
        const char *uf, *ncm;
        QDate dia;
        double cadastro, fcp;
    };
    const QDate dia(2026, 12, 17), ultimo(2026, 12, 31), depois(2027, 1, 1), antes(2023, 12, 31);
    const Caso casos[] = {
        // Kept: the line decides, whatever the register keys.
        {"AA", "2203.00.00", dia, 0, 2},
        {"AA", "22030000", dia, 4, 2},
        {"AA", "24022000", dia, 2, 2},
        {"AA", "73181500", dia, 2, 0},
        {"MM", "22083020", ultimo, 0, 2},
        {"MM", "22084000", ultimo, 2, 0},
        {"MM", "22083020", depois, 2, 0},
        {"MM", "22083020", antes, 2, 0},
        // An item no code picks opens no door: a good outside the lines read pays none.
        {"MM", "73181500", ultimo, 2, 0},
        // Lines read and items not read: the line decides; outside it, the register's.
        {"PP", "93020000", dia, 0, 2},
        {"PP", "73181500", dia, 2, 2},
        {"PP", "73181500", dia, 0, 0},
        // Not kept yet: the register's rate, not dropped; none where it keys none.
        {"BB", "22083020", dia, 2, 2},
        {"BB", "73181500", dia, 0, 0},
        {"BB", "22083020", depois, 2, 2},
        {"CC", "22083020", ultimo, 2, 2},
        {"CC", "22083020", depois, 2, 0},
        {"CC", "22083020", QDate(2024, 1, 1), 2, 2},
        {"CC", "22083020", antes, 2, 0},
        // No fund at all; a fund the authority admits but the table keeps no line for.
        {"DD", "22083020", dia, 2, 0},
        {"EE", "22083020", dia, 2, 2},
        {"EE", "22083020", dia, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ncm + " " + c.dia.toString(Qt::ISODate).toStdString() + " cadastro " +
                     std::to_string(c.cadastro));
        const saida::EstadoIcms* e = estado(c.uf);
        ASSERT_NE(e, nullptr);
        EXPECT_DOUBLE_EQ(saida::FcpDoEstado(e, c.ncm, c.dia, c.cadastro), c.fcp);
    }
    // A state the table does not know (none given): the register's.
    EXPECT_DOUBLE_EQ(saida::FcpDoEstado(static_cast<const saida::EstadoIcms*>(nullptr), "22083020", dia, 2), 2);
    EXPECT_DOUBLE_EQ(saida::FcpDoEstado(QString(), "22083020", dia, 2), 2);
}

// The owner applies it to the item: F on the own ICMS inside the state and the same F on its ST
// (CST 30 too, whose own operation bears none), F' between two states. Beer of the shipped table's
// São Paulo (its line: beer and tobacco) and a screw, 10 x 100,00, ICMS 18 %, margin 30 %: ST base
// 1.300,00, own fund 20,00, fund on the ST 1.300 x 2 % - 20 = 6,00; under CST 30 the whole 26,00.
TEST(FundoRegra, ProprioEStDoItemPelaMesmaRegra)
{
    struct Caso {
        const char *nome, *ncm, *cst;
        double cadastro, fcpSt;
        bool interestadual;
        double pfcp, vfcp, pfcpst, vfcpst;
    };
    const Caso casos[] = {
        {"cerveja, cadastro 2", "22030000", "10", 2, 0, false, 2, 20, 2, 6},
        {"cerveja, cadastro 0", "22030000", "10", 0, 0, false, 2, 20, 2, 6},
        {"cerveja, CST 30", "22030000", "30", 2, 0, false, 0, 0, 2, 26},
        {"parafuso, cadastro 2", "73181500", "10", 2, 0, false, 0, 0, 0, 0},
        // Between two states the own fund is none and F' (the destination's) falls on the whole base.
        {"cerveja a outro estado", "22030000", "10", 2, 2, true, 0, 0, 2, 26},
        {"parafuso a outro estado", "73181500", "10", 2, 0, true, 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        saida::EntradaImpostosItem e;
        e.valor = 1000;
        e.quantidade = 10;
        e.aliqIcms = 18;
        e.aliqFcp = c.cadastro;
        e.aliqFcpSt = c.fcpSt;
        e.iva = 30;
        e.calculo = "110";
        e.situacao = c.cst;
        e.reduzBaseSt = "0";
        e.ncm = c.ncm;
        e.ufOrigem = "SP";
        e.ufDestino = c.interestadual ? "RJ" : "SP";
        e.interestadual = c.interestadual;
        e.aliqIcmsSt = c.interestadual ? 20 : 0;
        e.dia = QDate(2026, 12, 17);
        const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
        EXPECT_DOUBLE_EQ(t.bcicmsst, 1300);
        EXPECT_DOUBLE_EQ(t.pfcp, c.pfcp);
        EXPECT_DOUBLE_EQ(t.vfcp, c.vfcp);
        EXPECT_DOUBLE_EQ(t.pfcpst, c.pfcpst);
        EXPECT_DOUBLE_EQ(t.vfcpst, c.vfcpst);
        ASSERT_TRUE(t.fcpDoItem.has_value());
        EXPECT_DOUBLE_EQ(*t.fcpDoItem, c.cadastro);
    }
}

// The import's divisor carries the fund the item bears by the same rule: 1.000,00 of customs value
// at 18 %, with the fund 1.000,00 / (1 - (18 + 2) / 100) = 1.250,00 (ICMS 225,00, fund 25,00),
// without it 1.000,00 / 0,82 = 1.219,51 (ICMS 219,51): São Paulo's beer registered without a
// fund bears its line's; its screw registered with one bears none; an issuer of no known state,
// the register's.
TEST(FundoRegra, DivisorDaImportacaoPelaMesmaRegra)
{
    struct Caso {
        const char *uf, *ncm;
        double cadastro, bcicms, vricms, vfcp;
    };
    const Caso casos[] = {
        {"SP", "22030000", 0, 1250, 225, 25},
        {"SP", "73181500", 2, 1219.51, 219.51, 0},
        {"", "73181500", 2, 1250, 225, 25},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ncm);
        saida::EntradaImpostosItem e;
        e.valor = 900;
        e.aliqIcms = 18;
        e.aliqFcp = c.cadastro;
        e.calculo = "100";
        e.situacao = "00";
        e.importacao = true;
        e.valorAduaneiro = 1000;
        e.ufOrigem = c.uf;
        e.ncm = c.ncm;
        e.dia = QDate(2026, 12, 17);
        const saida::ImpostosItem t = saida::CalculaImpostosItem(e);
        EXPECT_DOUBLE_EQ(t.bcicms, c.bcicms);
        EXPECT_DOUBLE_EQ(t.vricms, c.vricms);
        EXPECT_DOUBLE_EQ(t.vfcp, c.vfcp);
    }
}

// Another state's fund by its own lines, never the issuer's register: for each state of the table
// above, a good its lines name and one they do not, with the rate the clerk typed for the sale or
// none (the register's never reaches this rule). The consumer's share of 1.000,00 and the rate on
// an interstate ST read it alike.
TEST(FundoRegra, FundoDeOutroEstadoNuncaDoCadastro)
{
    const QList<saida::EstadoIcms> estados = saida::LeEstadosIcms(kTabela);
    auto estado = [&](const char* uf) -> const saida::EstadoIcms* {
        for (const saida::EstadoIcms& e : estados)
            if (e.uf == QLatin1String(uf))
                return &e;
        return nullptr;
    };
    struct Caso {
        const char *uf, *ncm;
        QDate dia;
        std::optional<double> venda;
        double fcp;
    };
    const QDate dia(2026, 12, 17), depois(2027, 1, 1);
    const Caso casos[] = {
        {"AA", "22030000", dia, std::nullopt, 2},
        {"AA", "22030000", dia, 0.0, 2},
        {"AA", "73181500", dia, 2.0, 0},
        {"MM", "22083020", dia, std::nullopt, 2},
        {"MM", "73181500", dia, 2.0, 0},
        {"MM", "22083020", depois, 2.0, 0},
        {"PP", "93020000", dia, std::nullopt, 2},
        {"PP", "73181500", dia, std::nullopt, 0},
        {"PP", "73181500", dia, 2.0, 2},
        {"PP", "73181500", dia, 1.5, 1.5},
        {"BB", "22083020", dia, std::nullopt, 0},
        {"BB", "22083020", dia, 2.0, 2},
        {"CC", "22083020", depois, 2.0, 0},
        {"DD", "22083020", dia, 2.0, 0},
        {"EE", "22083020", dia, 2.0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ncm + " " + c.dia.toString(Qt::ISODate).toStdString() + " venda " +
                     (c.venda ? std::to_string(*c.venda) : std::string("-")));
        const saida::EstadoIcms* e = estado(c.uf);
        ASSERT_NE(e, nullptr);
        EXPECT_DOUBLE_EQ(saida::FcpDeOutroEstado(e, c.ncm, c.dia, c.venda), c.fcp);
    }
    // Abroad, or a state the table does not know: none, whatever was typed.
    EXPECT_DOUBLE_EQ(saida::FcpDeOutroEstado(static_cast<const saida::EstadoIcms*>(nullptr), "22083020", dia, 2.0), 0);
    EXPECT_DOUBLE_EQ(saida::FcpDeOutroEstado(QString("EX"), "22083020", dia, 2.0), 0);

    // The shipped table: Minas Gerais's act read whole (its item VII no code picks) charges no auto
    // part; Mato Grosso's and Maranhão's items not read (a soft drink a blog's quotation of
    // Maranhão's 2023 law names) take the rate typed for the sale, not the register's.
    struct Enviado {
        const char *uf, *ncm;
        std::optional<double> venda;
        double fcp;
        bool avisa;
    };
    const Enviado enviados[] = {
        {"MG", "87089990", std::nullopt, 0, false}, {"MG", "87089990", 2.0, 0, false},
        {"MS", "93020000", std::nullopt, 2, false}, {"MS", "73079900", 2.0, 2, true},
        {"MS", "73079900", std::nullopt, 0, true},  {"MT", "73079900", std::nullopt, 0, true},
        {"MT", "73079900", 2.0, 2, true},           {"MT", "93020000", std::nullopt, 2, false},
        {"MA", "22021000", std::nullopt, 0, true},  {"MA", "22021000", 2.0, 2, true},
        {"MA", "93020000", std::nullopt, 2, false},
        {"RJ", "73079900", std::nullopt, 2, false}, {"RJ", "07032090", 2.0, 0, false},
    };
    for (const Enviado& c : enviados) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ncm);
        const saida::PartilhaConsumidor p = saida::CalculaPartilha(1000, 20, c.uf, c.ncm, 12, 100, dia, c.venda);
        EXPECT_DOUBLE_EQ(p.pFCPUFDest, c.fcp);
        EXPECT_DOUBLE_EQ(p.vFCPUFDest, 1000 * c.fcp / 100);
        EXPECT_DOUBLE_EQ(saida::AliquotaFcpSt(c.uf, c.ncm, dia, c.venda), c.fcp);
        const QString aviso = saida::AvisoFundoNaoLido(c.uf, c.ncm, dia, c.venda);
        EXPECT_EQ(!aviso.isEmpty(), c.avisa) << aviso.toStdString();
        if (c.avisa) {
            EXPECT_TRUE(aviso.contains(QLatin1String(c.uf))) << aviso.toStdString();
            EXPECT_TRUE(aviso.contains(QStringLiteral("Lei "))) << aviso.toStdString();
        }
    }
}

// The notice on a rate typed that the item was not charged: said where the two differ by a cent of a
// point or more, naming the state, its act and both rates; silent where they agree (within half a
// cent of a point) and for a state the table does not know. A fund its act charges only on the
// operation to a final consumer, charged none, says why.
TEST(FundoRegra, AvisoDoFundoDigitadoDiferenteDoCobrado)
{
    const QDate dia(2026, 12, 17);
    struct Caso {
        const char *uf, *ncm;
        bool semConsumidorFinal;  // a sale inside the state not destined to a final consumer
        double digitado, cobrado;
        const char* contem;  // nullptr: no notice
        const char* naoContem = nullptr;
    };
    const Caso casos[] = {
        {"SP", "22030000", false, 0, 2, "(0,00%)"},
        {"SP", "22030000", true, 2, 0, "só sobre a operação destinada a consumidor final", "não alcança"},
        // Charged none to a final consumer (a code without own ICMS): not the act's reason.
        {"SP", "22030000", false, 2, 0, "gravado com 0,00%", "consumidor final"},
        {"SP", "22030000", false, 2, 2, nullptr},
        {"SP", "22030000", false, 1.996, 2, nullptr},
        {"SP", "22030000", false, 1.99, 2, "(1,99%)"},
        {"SP", "22030000", false, 2.004, 2, nullptr},
        {"BA", "22083020", true, 0, 2, "Lei 7.014/1996"},
        {"BA", "22083020", false, 4, 2, "gravado com 2,00%"},
        {"RJ", "10062020", false, 0, 2, "de RJ"},
        {"SE", "22030000", true, 1, 2, "Lei 4.731/2002"},
        // A screw SP's act does not reach: the day's line is cited, and no consumer's reason.
        {"SP", "73181500", true, 2, 0, "o ato não alcança estas mercadorias", "consumidor final"},
        {"XX", "22030000", false, 0, 2, nullptr},
        {"", "22030000", false, 0, 2, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ncm + " " + std::to_string(c.digitado));
        const QString aviso = saida::AvisoFcpDigitadoDiferente(c.uf, c.ncm, dia, c.semConsumidorFinal, c.digitado, c.cobrado);
        if (!c.contem) {
            EXPECT_TRUE(aviso.isEmpty()) << aviso.toStdString();
            continue;
        }
        EXPECT_TRUE(aviso.contains(QString::fromUtf8(c.contem))) << aviso.toStdString();
        if (c.naoContem) {
            EXPECT_FALSE(aviso.contains(QString::fromUtf8(c.naoContem))) << aviso.toStdString();
        }
        EXPECT_TRUE(aviso.contains(QStringLiteral("\"% FCP\""))) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(QStringLiteral("NCM ") + c.ncm)) << aviso.toStdString();
    }
}
