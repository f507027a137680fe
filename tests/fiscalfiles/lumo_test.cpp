// The fixed-width export written from the tables: a golden month whose invoice, item and
// instalment records are checked column by column against the layout, the issuer with a CPF,
// the weights, the month box, and a failed run that leaves the old file.
#include "fiscalfiles/periodo_digitado.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "fiscalfiles/saidas_lumo.h"
#include "golden_fiscal.h"
#include "lumo_fixture.h"

#include <QDir>
#include <gtest/gtest.h>

class LumoExportacao : public ::testing::Test {
protected:
    LumoInstall inst;

    lumo::Resultado gera(const QString& mes = "032024")
    {
        const auto e = lumo::LeEmitente(*inst.banco());
        EXPECT_TRUE(e.has_value());
        return lumo::Gera(*inst.banco(), *e, mes, inst.dados() + lumo::NomeArquivo(mes));
    }
};

// The issuer's regime flag: the Simples Nacional, the MEI (CRT 4) among it, is "1".
TEST_F(LumoExportacao, RegimeDoEmitente)
{
    const struct {
        const char* crt;
        const char* regime;
    } casos[] = {{"1", "1"}, {"2", "0"}, {"3", "0"}, {"4", "1"}, {"", "0"}};
    for (const auto& c : casos) {
        inst.banco()->Execute("update empresa set Crt = ?", {c.crt});
        const auto e = lumo::LeEmitente(*inst.banco());
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->regime, c.regime) << c.crt;
    }
}

struct CampoFixo {
    int campo;
    int coluna;  // 1-based
    int largura;
    const char* valor;
};

void ConfereColunas(const QString& linha, std::initializer_list<CampoFixo> campos)
{
    for (const auto& c : campos) {
        const QString esperado = Q(c.valor).leftJustified(c.largura, u' ');
        EXPECT_EQ(linha.mid(c.coluna - 1, c.largura), esperado) << "campo " << c.campo << " coluna " << c.coluna;
    }
}

TEST_F(LumoExportacao, MesConfereComOArquivoDeReferenciaColunaAColuna)
{
    inst.mes();
    const auto r = gera();
    ASSERT_TRUE(r.completo) << r.erro.toStdString();
    EXPECT_EQ(r.notas, 3);
    ConfereComGolden(inst.arquivoMarco(), "lumo_mes.txt");
    const QStringList l = LinhasGolden("lumo_mes.txt");
    // Header; invoice 10, its two items and three instalments; invoice 11 alone; invoice 12
    // and its item (cash: no instalment).
    ASSERT_EQ(l.size(), 10);
    EXPECT_EQ(l[0], "VERSAO LAYOUT:2011-A.2");
    const int larguras[] = {22, 1121, 693, 693, 31, 31, 31, 1121, 1121, 693};
    for (int i = 0; i < l.size(); ++i)
        EXPECT_EQ(l[i].size(), larguras[i]) << "linha " << i;

    ConfereColunas(l[1], {
        {1, 1, 18, "12.345.678/0001-95"}, {2, 19, 1, "S"}, {3, 20, 5, "NF"}, {4, 25, 3, "1"}, {5, 28, 2, ""},
        {6, 30, 12, "000000000000"}, {7, 42, 10, "05/03/2024"}, {8, 52, 2, "SP"}, {9, 54, 18, "98.765.432/0001-98"},
        {10, 72, 40, "Cliente Com Um Nome Muito Comprido Que P"}, {11, 112, 20, "ISENTO"}, {12, 132, 9, "105835090"},
        {13, 141, 12, "000001500,50"}, {14, 153, 1, "1"}, {15, 154, 6, "000000"}, {16, 160, 17, "00000000000000,00"},
        {19, 211, 17, "00000000000000,00"}, {20, 228, 15, "000000000000000"}, {21, 243, 6, "000000"},
        {22, 249, 5, ""}, {25, 259, 2, "00"}, {26, 261, 9, ""}, {27, 270, 6, "000000"},
        {28, 276, 17, "00000000000000,00"}, {29, 293, 1, "0"}, {30, 294, 18, "000000000000010,00"},
        {31, 312, 18, "000000000000002,50"}, {32, 330, 18, "000000000000003,00"}, {33, 348, 18, "12.345.678/0001-95"},
        {34, 366, 40, "Comércio Exemplo Ltda"}, {35, 406, 20, "110.042.490.114"}, {36, 426, 9, "105835503"},
        {37, 435, 18, "98.765.432/0001-98"}, {38, 453, 40, "Cliente Com Um Nome Muito Comprido Que P"},
        {39, 493, 20, "ISENTO"}, {40, 513, 9, "105835090"}, {41, 522, 18, "11.222.333/0001-81"},
        {42, 540, 40, "Transportadora"}, {43, 580, 20, "123"}, {44, 600, 9, ""}, {45, 609, 10, "CAIXA"},
        {46, 619, 1, "1"}, {47, 620, 7, "ABC1D23"}, {48, 627, 2, "SP"}, {49, 629, 7, ""}, {51, 638, 7, ""},
        {53, 647, 18, "00000000001234,500"}, {54, 665, 18, "00000000001200,250"}, {55, 683, 10, ""},
        {56, 693, 11, "00000000000"}, {58, 714, 16, "0000000000000000"}, {59, 730, 2, "00"}, {61, 742, 1, "0"},
        {62, 743, 89, ""}, {63, 832, 1, "0"}, {64, 833, 3, "002"}, {65, 836, 20, ""}, {66, 856, 40, "Rua Um"},
        {67, 896, 5, "12345"}, {68, 901, 9, "01310-100"}, {69, 910, 30, "Centro"}, {70, 940, 2, "SP"},
        {71, 942, 11, "98765"}, {72, 953, 10, "1000000015"}, {73, 963, 1, "0"}, {74, 964, 20, ""},
        {75, 984, 12, "10"}, {76, 996, 3, ""}, {77, 999, 3, "003"}, {78, 1002, 2, "00"}, {79, 1004, 7, ""},
        {80, 1011, 1, "0"}, {81, 1012, 2, "00"}, {82, 1014, 10, ""}, {84, 1042, 9, ""}, {85, 1051, 1, "1"},
        {86, 1052, 2, "06"}, {87, 1054, 13, "0000000009,75"}, {88, 1067, 7, "00,0000"}, {89, 1074, 13, "0000000009,75"},
        {90, 1087, 2, "06"}, {91, 1089, 13, "0000000045,00"}, {92, 1102, 7, "00,0000"}, {93, 1109, 13, "0000000045,00"},
    });
    ConfereColunas(l[2], {
        {0, 1, 4, ""}, {1, 5, 3, "001"}, {2, 8, 14, "P001"}, {3, 22, 8, "73181500"}, {4, 30, 53, "Parafuso Sextavado"},
        {5, 83, 3, "UN"}, {6, 86, 6, "005,00"}, {7, 92, 6, "018,00"}, {8, 98, 45, ""}, {9, 143, 3, "UN"},
        {10, 146, 15, "00000000000.000"}, {11, 161, 5, "00000"}, {12, 166, 18, "00000000000002,000"},
        {13, 184, 20, "0000000000010,000000"}, {14, 204, 18, "000000000000020,00"}, {15, 222, 1, "0"},
        {16, 223, 2, "00"}, {17, 225, 1, "1"}, {18, 226, 18, "000000000000000,50"}, {19, 244, 1, "5"},
        {20, 245, 1, "."}, {21, 246, 3, "102"}, {22, 249, 1, ""}, {23, 250, 45, ""}, {24, 295, 6, "000000"},
        {25, 301, 1, "1"}, {26, 302, 18, "000000000000020,00"}, {27, 320, 18, "000000000000003,60"},
        {28, 338, 18, "000000000000000,00"}, {29, 356, 18, "000000000000000,00"}, {30, 374, 13, "0000000000.00"},
        {34, 426, 13, "0000000000.00"}, {35, 439, 1, "5"}, {36, 440, 18, "000000000000020,00"},
        {37, 458, 18, "000000000000001,00"}, {0, 476, 94, ""}, {38, 570, 18, "000000000000001,50"}, {39, 588, 2, "00"},
        {40, 590, 2, "06"}, {41, 592, 12, "000000000.00"}, {42, 604, 7, "00.0000"}, {43, 611, 12, "00000000.000"},
        {44, 623, 7, "00.0000"}, {45, 630, 12, "000000000.00"}, {46, 642, 2, "06"}, {47, 644, 12, "000000000.00"},
        {48, 656, 7, "00.0000"}, {49, 663, 12, "00000000.000"}, {50, 675, 7, "00.0000"}, {51, 682, 12, "000000000.00"},
    });
    // The second item's product has IPI 5 %, which its CFOP does not charge: no rate beside no IPI.
    ConfereColunas(l[3], {
        {1, 5, 3, "002"}, {4, 30, 53, "Arruela Lisa Inoxidável"}, {6, 86, 6, "000,00"}, {7, 92, 6, "018,00"},
        {12, 166, 18, "00000000000001,500"}, {13, 184, 20, "0000000000012,345678"}, {16, 223, 2, "41"},
        {19, 244, 1, "6"}, {21, 246, 3, "102"}, {25, 301, 1, "2"}, {28, 338, 18, "000000000000022,00"},
        {29, 356, 18, "000000000000001,98"}, {38, 570, 18, "000000000000000,00"},
    });
    // Instalments in due-date order, whatever order they were keyed in.
    EXPECT_EQ(l[4], "  PAR05/04/20240000000000500,00");
    EXPECT_EQ(l[5], "  PAR05/05/20240000000000500,00");
    EXPECT_EQ(l[6], "  PAR05/06/20240000000000500,50");
    // No items, no instalments: cash, none counted, field 75 blank; a CPF recipient, a postal
    // code stored with its mask.
    ConfereColunas(l[7], {{4, 25, 3, "1"}, {9, 54, 18, "123.456.789-09"}, {10, 72, 40, "João"}, {14, 153, 1, "0"},
                          {53, 647, 18, "00000000000000,000"}, {64, 833, 3, "000"}, {68, 901, 9, "01001-000"},
                          {72, 953, 10, "1000000012"}, {73, 963, 1, "1"}, {75, 984, 12, ""}, {77, 999, 3, "000"}});
    // One instalment on the emission day: cash, one counted, no instalment record.
    ConfereColunas(l[8], {{7, 42, 10, "20/03/2024"}, {14, 153, 1, "0"}, {53, 647, 18, "00000000000005,000"},
                          {64, 833, 3, "001"}, {73, 963, 1, "1"}, {75, 984, 12, "12"}, {77, 999, 3, "001"}});
    // A CST of three characters moves the fields after it; the item's VROUT stays at column 570.
    ConfereColunas(l[9], {{1, 5, 3, "001"}, {15, 222, 1, "0"}, {16, 223, 3, "060"}, {17, 226, 1, ""},
                          {19, 245, 1, ""}, {20, 246, 1, "."}, {21, 247, 3, ""}, {25, 302, 1, "1"},
                          {38, 570, 18, "000000000000002,00"}});
}

TEST_F(LumoExportacao, MesSemNotasAutorizadasSoTemOCabecalho)
{
    inst.mes();
    for (const char* mes : {"022024", "132024", "042023"}) {
        ASSERT_TRUE(gera(mes).completo) << mes;
        EXPECT_EQ(lerArquivo(inst.dados() + lumo::NomeArquivo(mes)), QByteArray("VERSAO LAYOUT:2011-A.2\r\n")) << mes;
    }
}

TEST_F(LumoExportacao, EmitenteComCpfDeslocaOsCampos)
{
    inst.banco()->Execute("update empresa set cpf = '12345678909'");
    inst.mes();
    ASSERT_TRUE(gera().completo);
    const QStringList l = *text::ReadAllLines(inst.arquivoMarco());
    ASSERT_GE(l.size(), 2);
    EXPECT_EQ(l[1].size(), 1113);
    ConfereColunas(l[1], {{1, 1, 14, "123.456.789-09"}, {2, 15, 1, "S"}, {13, 137, 12, "000001500,50"},
                          {33, 344, 14, "123.456.789-09"}, {34, 358, 40, "Comércio Exemplo Ltda"},
                          {93, 1101, 13, "0000000045,00"}});
}

TEST_F(LumoExportacao, FalhaNaoTocaOArquivoAnterior)
{
    inst.mes();
    ASSERT_TRUE(gera().completo);
    const QByteArray anterior = lerArquivo(inst.arquivoMarco());
    inst.banco()->Execute("drop table faturas");
    const auto r = gera();
    EXPECT_FALSE(r.completo);
    EXPECT_FALSE(r.erro.isEmpty());
    EXPECT_EQ(lerArquivo(inst.arquivoMarco()), anterior);
    EXPECT_TRUE(QDir(inst.dados()).entryList({"*.tmp", ".*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(LumoRotinas, PesoEmQuatorzeDigitosVirgulaETresDecimais)
{
    const struct {
        const char* texto;
        const char* peso;
    } casos[] = {
        {"1234,500", "00000000001234,500"},
        {"0,001", "00000000000000,001"},
        {"99999999999999,999", "99999999999999,999"},
        {"12.345", "00000000000012,345"},
        {",250", "00000000000000,250"},
        {"", "00000000000000,000"},
        {"5", "00000000000005,000"},
        {"abc", "00000000000000,000"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(lumo::Peso(c.texto), c.peso) << c.texto;
}

TEST(LumoRotinas, DataBaseDigitadaConferida)
{
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
    const struct {
        const char* texto;
        const char* mensagem;  // "" when accepted: the start of the refusal otherwise
        const char* mes;       // the month the run takes
    } casos[] = {
        {"", "Erro! Data base inválida!", ""},         {"03-2024", "Erro! Data base inválida!", ""},
        {"mar024", "Erro! Data base inválida!", ""},   {"32024", "Erro! Data base incorreta!", ""},
        {"0032024", "Erro! Data base incorreta!", ""}, {"3112202", "Erro! Data base incorreta!", ""},
        {"311220", "Erro! Data base incorreta! O mês", ""}, {"132024", "Erro! Data base incorreta! O mês", ""},
        {"13/2026", "Erro! Data base incorreta! O mês", ""}, {"00/2026", "Erro! Data base incorreta! O mês", ""},
        {"002026", "Erro! Data base incorreta! O mês", ""},
        {"032024", "", "032024"}, {"012026", "", "012026"}, {"012000", "", "012000"}, {"122028", "", "122028"},
        // No layout before 2000 and no month after next year.
        {"122099", "Erro! Data base incorreta! O ano", ""}, {"12/0000", "Erro! Data base incorreta! O ano", ""},
        {"121999", "Erro! Data base incorreta! O ano", ""}, {"01/2029", "Erro! Data base incorreta! O ano", ""},
        {"12/2026", "", "122026"}, {" 01/2026 ", "", "012026"},
    };
    for (const auto& c : casos) {
        const auto r = lumo::ConfereDataBase(c.texto);
        EXPECT_EQ(r.has_value(), *c.mensagem != 0) << c.texto;
        if (r) {
            EXPECT_TRUE(r->mensagem.startsWith(Q(c.mensagem))) << c.texto << ": " << r->mensagem.toStdString();
            EXPECT_TRUE(r->mensagem.contains("\"Data Base\"")) << c.texto;
        }
        EXPECT_EQ(periodo::MesAno(c.texto).value_or(QString()), Q(c.mes)) << c.texto;
    }
    EXPECT_EQ(lumo::ConfereDataBase("")->icone, dlg::vbCritical);
    EXPECT_EQ(lumo::ConfereDataBase("32024")->icone, dlg::vbExclamation);
}

TEST(LumoRotinas, TextoFixoAlinhadoAEsquerdaECortado)
{
    EXPECT_EQ(lumo::Fixo("abc", 5), "abc  ");
    EXPECT_EQ(lumo::Fixo("abcdef", 5), "abcde");
    EXPECT_EQ(lumo::Fixo("", 2), "  ");
    EXPECT_EQ(lumo::Fixo("abcde", 5), "abcde");
}
