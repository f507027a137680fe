#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "shell/zipwrapper_records.h"
#include "support/texto.h"

#include <gtest/gtest.h>

#include <climits>

using namespace rotinas;

TEST(RotinasTiraAcentos, Casos)
{
    const struct {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"Ação & Cia", "Acao E Cia"},
        {"Nº 5", "N  5"},
        {"São Paulo\r\nSP", "Sao Paulo ;SP"},
        {"ìò", "ìò"},  // not in the table: kept
        {"", ""},
        {"ª´º€&", "   CE"},
        {"ÀÈàèÁÉÍÓÚáéíóúÇçÂÊÔâêôÃÑÕãñõÜü", "AEaeAEIOUaeiouCcAEOaeoANOanoUu"},
        {"ÌÒÛäö", "ÌÒÛäö"},
    };
    for (const auto& c : casos) {
        const QString saida = TiraAcentos(Q(c.entrada));
        EXPECT_EQ(saida, Q(c.esperado)) << c.entrada;
        EXPECT_EQ(saida.size(), Q(c.entrada).size()) << c.entrada;
    }
}

TEST(RotinasTiraAcentos, LetraDecompostaNaoCasaComATabela)
{
    // "a" + combining tilde is not the single character "ã" of the table
    const QString decomposta = QString(u'a') + QChar(0x0303);
    EXPECT_EQ(TiraAcentos(decomposta), decomposta);
}

TEST(RotinasValidarCpfCnpj, Casos)
{
    const struct {
        const char* doc;
        const char* formatado;
        bool valido;
    } casos[] = {
        {"11144477735", "111.444.777-35", true},
        {"11144477736", "", false},
        {"111.444.777-35", "111.444.777-35", true},
        {"111.444.777-36", "", false},
        {"11222333000181", "11.222.333/0001-81", true},
        {"11222333000182", "", false},
        {"11.222.333/0001-81", "11.222.333/0001-81", true},
        {"11.222.333/0001-80", "", false},
        {"1234567890", "", false},                 // shorter than 11
        {"1122233300018100000", "", false},        // longer than 18
        {"AB222333000181", "", false},             // letters: their check digits are 36
        {"1A222333000181", "", false},             // and 03
        // The CNPJ of letters and digits: each character counts its ASCII code less 48.
        {"12.ABC.345/01DE-35", "12.ABC.345/01DE-35", true},  // the Receita's example
        {"12ABC34501DE35", "12.ABC.345/01DE-35", true},
        {"12.abc.345/01de-35", "12.ABC.345/01DE-35", true},  // small letters typed
        {"12.ABC.345/01DE-06", "", false},         // right were the letters worth 0
        {"12.ABC.345/01DE-36", "", false},
        {"AB222333000136", "AB.222.333/0001-36", true},
        {"1A222333000103", "1A.222.333/0001-03", true},
        {"ZZZZZZZZZZZZ62", "ZZ.ZZZ.ZZZ/ZZZZ-62", true},   // the largest character everywhere
        {"A0000000000113", "A0.000.000/0001-13", true},
        {"0000000000Z148", "00.000.000/00Z1-48", true},
        {"12ABC345010035", "", false},             // a letter turned digit changes the digits
        {"12ABC34501DE3A", "", false},             // the check digits are digits
        {"12.ABC.345-01DE/35", "", false},         // the mask's marks out of place
        {"12ABC34501DE035", "", false},            // 15 characters
        {"00000000191", "000.000.001-91", true},   // leading zeros kept by the mask
        {"00000000000191", "00.000.000/0001-91", true},
        {"123.456.789CPF", "", false},             // 14 characters, "." 4th: a CPF that fails
        {"11.222.333/0001 CPF", "", false},        // 19 characters
        {"12.345.678/9012CPF", "12.345.678/9012CPF", true},  // 18 ending in "CPF": as it is
        {"12.345.678/9012cpf", "", false},         // the suffix is case-sensitive
        {"52998224725", "529.982.247-25", true},
        {"11444777000161", "11.444.777/0001-61", true},
        {"11444777000160", "", false},
        {"", "", false},
        {"00000000000", "", false},                // zeros pass the digit test and name nobody
        {"000.000.000-00", "", false},
        {"00000000000000", "", false},
        {"00.000.000/0000-00", "", false},
        {"111.111.111-11", "", false},             // one digit repeated: the same as zeros
        {"99999999999", "", false},
        {"11.111.111/1111-11", "", false},
    };
    for (const auto& c : casos) {
        const ResultadoCpfCnpj r = ValidarCpfCnpj(Q(c.doc));
        EXPECT_EQ(r.formatado, Q(c.formatado)) << c.doc;
        EXPECT_EQ(r.valido, c.valido) << c.doc;
        EXPECT_EQ(Var.CpfCnpjFormatado, r.formatado) << c.doc;
        EXPECT_EQ(Var.DocValido.toBool(), c.valido) << c.doc;
    }
}

TEST(RotinasValidaGtin, Casos)
{
    const struct {
        const char* entrada;
        bool valido;
        const char* depois;  // the argument after the call
    } casos[] = {
        {"4006381333931", true, "4006381333931"},   // EAN-13
        {"4006381333932", false, "4006381333932"},
        {"96385074", true, "0000096385074"},        // EAN-8
        {"036000291452", true, "0036000291452"},    // UPC-A
        {"036000291453", false, "0036000291453"},
        {"", false, ""},
        {"12345678901234", false, "12345678901234"},  // GTIN-14, wrong check digit
        {"17891000101114", true, "17891000101114"},   // GTIN-14 of a logistic unit
        {"7891000101118", false, "7891000101118"},
        {"04006381333931", true, "4006381333931"},  // a leading zero beyond 13 has no value
        {"ABC", false, "ABC"},
        {" 123", false, " 123"},
        {"4006381333931 ", false, "4006381333931 "},
        {"0000000000000", true, "0000000000000"},
    };
    for (const auto& c : casos) {
        QString gtin = Q(c.entrada);
        EXPECT_EQ(ValidaGtin(gtin), c.valido) << c.entrada;
        EXPECT_EQ(gtin, Q(c.depois)) << c.entrada;
        EXPECT_EQ(Var.GtinValido, c.valido ? "S" : "N") << c.entrada;
    }
}

// The check the authority makes before it takes cEAN and cEANTrib, and an item's NCM.
TEST(RotinasGtinCorretoENcmCompleto, Casos)
{
    const struct {
        const char* gtin;
        bool correto;
    } gtins[] = {
        {"12345670", true},          // GTIN-8
        {"12345671", false},
        {"036000291452", true},      // GTIN-12
        {"7891000101117", true},     // GTIN-13
        {"7891000101118", false},
        {"17891000101114", true},    // GTIN-14
        {"97891000101110", true},
        {"17891000101115", false},
        {"1234567", false},          // no GTIN length
        {"12345678905", false},
        {"178910001011140", false},
        {"SEM GTIN", false},
        {"", false},
        {" 7891000101117", false},
        {"789100010111-7", false},
    };
    for (const auto& c : gtins)
        EXPECT_EQ(GtinCorreto(Q(c.gtin)), c.correto) << c.gtin;

    const struct {
        const char* ncm;
        bool completo;
    } ncms[] = {
        {"84713012", true},  {"8471.30.12", true}, {"00000000", true}, {"00", true},
        {" 22030000 ", true}, {"84", false},       {"8471", false},    {"847130", false},
        {"8471301", false},  {"847130120", false}, {"", false},        {"8471301A", false},
        {"99", false},
    };
    for (const auto& c : ncms)
        EXPECT_EQ(NcmCompleto(Q(c.ncm)), c.completo) << c.ncm;
}

TEST(RotinasDataSql, Casos)
{
    const struct {
        QDate data;
        const char* esperado;
    } casos[] = {
        {QDate(2024, 3, 5), "03/5/2024"},
        {QDate(2024, 3, 15), "03/15/2024"},
        {QDate(2016, 1, 5), "01/5/2016"},
        {QDate(2026, 12, 1), "12/1/2026"},
        {QDate(2016, 3, 3), "03/3/2016"},
        {QDate(2024, 2, 29), "02/29/2024"},
        {QDate(), ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DataSql(c.data), Q(c.esperado)) << c.esperado;
}

TEST(RotinasTextos, TiraMascaraEPontoParaVirgula)
{
    EXPECT_EQ(TiraMascara(Q("11.222.333/0001-81")), Q("11222333000181"));
    EXPECT_EQ(TiraMascara(Q("111.444.777-35")), Q("11144477735"));
    EXPECT_EQ(TiraMascara(Q("a b,c")), Q("a b,c"));
    EXPECT_EQ(TiraMascara(QString()), QString());

    EXPECT_EQ(PontoParaVirgula(Q("1.234.5")), Q("1,234,5"));
    EXPECT_EQ(PontoParaVirgula(Q("12,50")), Q("12,50"));
    EXPECT_EQ(PontoParaVirgula(QString()), QString());
}

// A key that names nothing (blank, punctuation, zeros, "SEM GTIN") is told from every key that
// names something, also one of a single digit or a letter.
TEST(RotinasSemChave, Casos)
{
    const struct {
        const char* chave;
        bool semChave;
        const char* digitos;  // DigitosDocumento
    } casos[] = {
        {"", true, ""},
        {"   ", true, ""},
        {"\t", true, ""},
        {"..-/", true, ""},
        {"000.000.000-00", true, ""},
        {"00.000.000/0000-00", true, ""},
        {"0", true, ""},
        {"SEM GTIN", true, ""},
        {" sem gtin ", true, ""},
        {"ISENTO", false, ""},
        {"1", false, "1"},
        {"A", false, ""},
        {"00000000000001", false, "00000000000001"},
        {"529.982.247/25", false, "52998224725"},
        {" 529 982 247-25 ", false, "52998224725"},
        {"12.345.678/0001-95", false, "12345678000195"},
        {"7891000100110", false, "7891000100110"},
        {"99999999999999999999", false, "99999999999999999999"},
        // A CNPJ of letters and digits keeps its letters, as capitals; other letters are no
        // part of a document.
        {"12.ABC.345/01DE-35", false, "12ABC34501DE35"},
        {"12.abc.345/01de-35", false, "12ABC34501DE35"},
        {"12ABC34501DE3A", false, "12345013"},
        {"CPF 529.982.247-25", false, "52998224725"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(SemChave(Q(c.chave)), c.semChave) << c.chave;
        EXPECT_EQ(DigitosDocumento(Q(c.chave)), Q(c.digitos)) << c.chave;
    }
    // "00" is the NCM of an item that is no goods; eight zeros are no NCM.
    EXPECT_FALSE(NcmSemChave(Q("00")));
    EXPECT_FALSE(NcmSemChave(Q(" 00 ")));
    EXPECT_TRUE(NcmSemChave(Q("00000000")));
    EXPECT_TRUE(NcmSemChave(Q("")));
    EXPECT_TRUE(NcmSemChave(Q("0000.00.00")));
    EXPECT_FALSE(NcmSemChave(Q("73181500")));
}

TEST(RotinasLimpaValorXml, Casos)
{
    const struct {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"10.50", "10,50"},
        {"1.234.567", "1,234,567"},
        {"a/b<c", "a b c"},
        {"Ação&€", "A  o  "},
        {"x\r\ny", "x  y"},
        {"ª´º", "   "},
        {"ìABC-1,5", "ìABC-1,5"},
        {"", ""},
    };
    for (const auto& c : casos) {
        const QString saida = LimpaValorXml(Q(c.entrada));
        EXPECT_EQ(saida, Q(c.esperado)) << c.entrada;
        EXPECT_EQ(saida.size(), Q(c.entrada).size()) << c.entrada;
    }
}

TEST(RotinasValorAntesTag, Casos)
{
    const struct {
        const char* entrada;
        const char* esperado;
    } casos[] = {
        {"10.50</x>", "10,50"},
        {"ABC<x", "ABC"},
        {"", ""},
        {"<vProd>", ""},
        {"1234.50</vProd>", "1234,50"},
        {"1234.50", "1234,50"},               // no tag: the whole text
        {"-3.5</v>", "-3,5"},
        {"10,50</v>", "10,50"},
        {"11222333000181</CNPJ>", "11222333000181"},
        {"2024-03-05</dEmi>", "2024-03-05"},  // a date is not a number
        {"ACME LTDA.</xNome>", "ACME LTDA."},  // text keeps its point
        {"1,2,3</v>", "1,2,3"},
        {".</v>", "."},
        {"-</v>", "-"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ValorAntesTag(Q(c.entrada)), Q(c.esperado)) << c.entrada;
}

TEST(RotinasRegistroZip, Leitores)
{
    const struct {
        const char* registro;
        int acao;
        const char* arquivo;
        int percentual;
    } casos[] = {
        {"a|12|b|C:\\x\\y.txt|c|d|50", 12, "C:\\x\\y.txt", 50},
        {"a|12x", 12, "", 0},
        {"a", 0, "", 0},
        {"", 0, "", 0},
        {"|x12|||||7%", 0, "", 7},
        {"| 14||f|||100|extra", 14, "f", 100},
        {"|99999999999||f|||1", INT_MAX, "f", 1},
    };
    for (const auto& c : casos) {
        const QString r = Q(c.registro);
        EXPECT_EQ(CallbackAcao(r), c.acao) << c.registro;
        EXPECT_EQ(CallbackArquivo(r), Q(c.arquivo)) << c.registro;
        EXPECT_EQ(CallbackPercentual(r), c.percentual) << c.registro;
    }
}

TEST(RotinasRegistroZip, NomeAcaoZip)
{
    const struct {
        int codigo;
        const char* nome;
    } casos[] = {
        {10, "Procurando"}, {11, "Comentário"}, {12, "Zipando"},      {13, "Zipado"},
        {14, "Deszipando"}, {15, "Deszipado"},  {16, "Testando"},     {17, "Testado"},
        {18, "Deletando"},  {19, "Deletado"},   {20, "Troca Disco"},  {21, "Visualizar"},
        {22, "Erro"},       {23, "Aviso"},      {24, "Sobrescrever"}, {25, "Copiando"},
        {26, "Copiado"},    {255, "Abortando"}, {99, "-=Desconhecido=-"},
        {0, "-=Desconhecido=-"}, {9, "-=Desconhecido=-"}, {27, "-=Desconhecido=-"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NomeAcaoZip(c.codigo), Q(c.nome)) << c.codigo;
}

TEST(RotinasRegistroZip, MontaEVoltaALer)
{
    const struct {
        int acao;
        const char* arquivo;
        int percentual;
        const char* lido;
    } casos[] = {
        {12, "dados/dados.mdb", 45, "dados/dados.mdb"},
        {13, "", 100, ""},
        {255, "nome com %1 e %2.txt", 0, "nome com %1 e %2.txt"},
        {12, "a|b.txt", 30, "a¦b.txt"},  // a bar inside the name must not shift the fields
    };
    for (const auto& c : casos) {
        const QString reg = MontaRegistroZip(c.acao, Q(c.arquivo), c.percentual);
        EXPECT_EQ(CallbackAcao(reg), c.acao) << c.arquivo;
        EXPECT_EQ(CallbackArquivo(reg), Q(c.lido)) << c.arquivo;
        EXPECT_EQ(CallbackPercentual(reg), c.percentual) << c.arquivo;
    }
    EXPECT_EQ(MontaRegistroZip(12, Q("x.txt"), 50), Q("|12||x.txt|||50"));
}
