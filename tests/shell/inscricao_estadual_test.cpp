// The state registration of every state held against its own published check: the examples of
// each state's published check routine pass, and the same number with its last digit changed is
// refused for its check digit; a length or a prefix the state does not issue is named as such.
#include "shell/inscricao_estadual.h"

#include <gtest/gtest.h>

#include <map>

using namespace rotinas;

namespace {

// Each state's published examples (and, where the state keeps two forms, one of each), as the
// clerk types them or bare.
const std::map<QString, QStringList> kValidas = {
    {"AC", {"01.004.823/001-12"}},
    {"AL", {"240000048"}},
    {"AP", {"030123459", "030170011", "030190225"}},
    {"AM", {"99.999.999-0", "041458710"}},
    {"BA", {"123456-63", "612345-57", "1000003-06"}},
    {"CE", {"06000001-5"}},
    {"DF", {"07300001001-09"}},
    {"ES", {"999999990"}},
    {"GO", {"10.987.654-7"}},
    {"MA", {"120000385"}},
    {"MT", {"0013000001-9"}},
    {"MS", {"283115947"}},
    {"MG", {"062.307.904/0081"}},
    {"PA", {"15-999999-5"}},
    {"PB", {"06000001-5"}},
    {"PR", {"123.45678-50"}},
    {"PE", {"0321418-40", "18.1.001.0000004-9"}},
    {"PI", {"012345679"}},
    {"RJ", {"99.999.99-3"}},
    {"RN", {"20.040.040-1", "20.0.040.040-0"}},
    {"RS", {"224/3658792"}},
    {"RO", {"0000000062521-3"}},
    {"RR", {"24006628-1"}},
    {"SC", {"251.040.852"}},
    {"SP", {"110.042.490.114"}},
    {"SE", {"27123456-3"}},
    {"TO", {"29.01.022783-6", "290227836"}},
};

// The same registration with its last digit one up.
QString UltimoTrocado(const QString& ie)
{
    QString t = ie;
    for (qsizetype i = t.size() - 1; i >= 0; --i)
        if (t[i].isDigit()) {
            t[i] = QChar(u'0' + (t[i].unicode() - u'0' + 1) % 10);
            break;
        }
    return t;
}

}  // namespace

TEST(InscricaoEstadual, CadaEstadoComSuaRotina)
{
    ASSERT_EQ(kValidas.size(), 27u);
    for (const auto& [uf, ies] : kValidas) {
        for (const QString& ie : ies) {
            SCOPED_TRACE((uf + " " + ie).toStdString());
            EXPECT_EQ(ConfereInscricaoEstadual(ie, uf), QString());
            EXPECT_TRUE(InscricaoEstadualValida(ie, uf.toLower()));
            const QString trocada = UltimoTrocado(ie);
            EXPECT_EQ(ConfereInscricaoEstadual(trocada, uf), QString("o dígito verificador não confere")) << trocada.toStdString();
        }
    }
}

TEST(InscricaoEstadual, TamanhoPrefixoEFormasDeEscrever)
{
    const struct {
        const char* ie;
        const char* uf;
        const char* recusa;  // "": valid
    } casos[] = {
        // Leading zeros are not the registration's digits.
        {"130000019", "MT", ""},
        {"0012345663", "BA", ""},
        {"625213", "RO", ""},
        {"  110042490114 ", "SP", ""},
        {"1100424901140", "SP", "tem 13 dígitos significativos, e as de SP têm 12"},
        {"000", "SP", "tem 0 dígitos significativos, e as de SP têm 12"},
        {"18100100000049", "PE", ""},
        {"181001000000490", "PE", "as de PE têm 9 ou 14"},
        // A registration of another state.
        {"110042490114", "RJ", "as de RJ têm 8"},
        {"060000015", "SP", "o dígito verificador não confere"},
        // The prefix a state issues.
        {"250000047", "AL", "não começa por 24, como as de AL"},
        {"130000387", "MA", "não começa por 12"},
        {"210000004", "RN", "não começa por 20"},
        {"29040227836", "TO", "o dígito verificador não confere"},  // kind 04 is no kind of TO
        // Letters are no registration; ISENTO and an unknown state are the caller's.
        {"11004249011A", "SP", "não são algarismos"},
        {"ISENTO", "SP", ""},
        {"isento", "MG", ""},
        {"123", "EX", ""},
        {"123", "", ""},
        // São Paulo's rural producer: the ninth digit checks the eight before it.
        {"P-01100424.3/002", "SP", ""},
        {"P-01100424.4/002", "SP", "o dígito verificador não confere"},
        {"P-0110042/002", "SP", "produtor rural de SP têm 12"},
        // Goiás: a remainder of 1 gives 1 inside the published range and 0 outside it.
        {"101031051", "GO", ""},
        {"101031050", "GO", "o dígito verificador não confere"},
        {"110944020", "GO", ""},
        {"110944021", "GO", ""},
        // The last number of GO's range, and of AP's first (a constant of 5; 9 after it).
        {"101199971", "GO", ""},
        {"101199970", "GO", "o dígito verificador não confere"},
        {"030170007", "AP", ""},
        {"030170003", "AP", "o dígito verificador não confere"},
        {"030170011", "AP", ""},
        {"030170015", "AP", "o dígito verificador não confere"},
        // BA's eight digits starting with 8: modulus 10 (64 would be modulus 11's digits).
        {"812345-34", "BA", ""},
        {"812345-64", "BA", "o dígito verificador não confere"},
        // TO's kinds of business 01, 02, 03 and 99.
        {"29.99.022783-6", "TO", ""},
        {"29.02.022783-6", "TO", ""},
        {"29.03.022783-6", "TO", ""},
        {"29.98.022783-6", "TO", "o dígito verificador não confere"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ie);
        const QString r = ConfereInscricaoEstadual(QString::fromUtf8(c.ie), QString::fromUtf8(c.uf));
        if (!*c.recusa)
            EXPECT_EQ(r, QString());
        else
            EXPECT_TRUE(r.contains(QString::fromUtf8(c.recusa))) << r.toStdString();
    }
}

// The registration as a request carries it: its state's length, the zeros a clerk left out put
// back; SP's rural producer as the 12 digits after its P. The check of a written one refuses a
// form with its zeros left out (the authority does) and takes a rural producer's 12 digits.
TEST(InscricaoEstadual, EscritaNoTamanhoDoEstado)
{
    const struct {
        const char* ie;
        const char* uf;
        const char* escrita;
    } casos[] = {
        {"3.012.345-9", "AP", "030123459"},
        {"030123459", "AP", "030123459"},
        {"1.004.823/001-12", "AC", "0100482300112"},
        {"6000001-5", "CE", "060000015"},
        {"7300001001-09", "DF", "0730000100109"},
        {"62521-3", "RO", "00000000625213"},
        {"12345663", "BA", "012345663"},
        {"321418-40", "PE", "032141840"},
        {"18.1.001.0000004-9", "PE", "18100100000049"},
        {"110.042.490.114", "SP", "110042490114"},
        {"P-01100424.3/002", "SP", "011004243002"},
        {"p-01100424.3/002", "SP", "011004243002"},
        {"29.01.022783-6", "TO", "29010227836"},
        {"101.62521-3", "RO", "00000000625213"},  // RO's form of before 2000 as the state renumbered it
        {"130000019", "MT", "00130000019"},
        {"ISENTO", "SP", "ISENTO"},
        {" isento ", "MG", "ISENTO"},
        {"", "SP", ""},
        {"123", "EX", "123"},
        {"110.042.490.115", "SP", "110.042.490.115"},  // a wrong one as typed, for the check to refuse
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ie);
        EXPECT_EQ(InscricaoNaForma(QString::fromUtf8(c.ie), QString::fromUtf8(c.uf)), QString::fromUtf8(c.escrita));
    }

    const struct {
        const char* ie;
        const char* uf;
        const char* recusa;
    } escritas[] = {
        {"030123459", "AP", ""},
        {"30123459", "AP", "tem 8 dígitos, e as de AP têm 9"},
        {"100482300112", "AC", "as de AC têm 13"},
        {"60000015", "CE", "as de CE têm 9"},
        {"730000100109", "DF", "as de DF têm 13"},
        {"625213", "RO", "as de RO têm 9 ou 14"},
        {"12345663", "BA", ""},                              // BA's eight-digit form, as written
        {"0123456748", "BA", "tem 10 dígitos, e as de BA têm 8 ou 9"},
        {"32141840", "PE", "as de PE têm 9 ou 14"},
        {"18100100000049", "PE", ""},
        {"110042490114", "SP", ""},
        {"011004243002", "SP", ""},                         // a rural producer, without its P
        {"011004244002", "SP", "o dígito verificador não confere"},
        {"110042490115", "SP", "o dígito verificador não confere"},
        {"29010227836", "TO", ""},
        {"290227836", "TO", ""},
        {"ISENTO", "SP", ""},
    };
    for (const auto& c : escritas) {
        SCOPED_TRACE(std::string(c.uf) + " " + c.ie);
        const QString r = ConfereInscricaoEscrita(QString::fromUtf8(c.ie), QString::fromUtf8(c.uf));
        if (!*c.recusa)
            EXPECT_EQ(r, QString());
        else
            EXPECT_TRUE(r.contains(QString::fromUtf8(c.recusa))) << r.toStdString();
    }
}

// Every form each state writes, as a file or a request carries it (digits only, no mask), passes
// the one check every writer's and reader's check goes through: the shortest and the longest of
// each state (the published examples of its check routine); the same with its last digit one up
// is refused for its check digit; one digit fewer than the shortest, or a zero before the
// longest, is no form of the state.
TEST(InscricaoEstadual, FormasEscritasDeCadaEstado)
{
    const struct {
        const char* uf;
        const char* menor;
        const char* maior;
    } formas[] = {
        {"AC", "0100482300112", "0100482300112"},
        {"AL", "240000048", "240000048"},
        {"AP", "030123459", "030123459"},
        {"AM", "999999990", "999999990"},
        {"BA", "12345663", "123456748"},        // before 2009 eight digits (first digit: the modulus)
        {"CE", "060000015", "060000015"},
        {"DF", "0730000100109", "0730000100109"},
        {"ES", "999999990", "999999990"},
        {"GO", "109876547", "109876547"},
        {"MA", "120000385", "120000385"},
        {"MT", "130000019", "00130000019"},     // today's nine digits, the routine's eleven
        {"MS", "283115947", "283115947"},
        {"MG", "0623079040081", "0623079040081"},
        {"PA", "159999995", "159999995"},
        {"PB", "060000015", "060000015"},
        {"PR", "1234567850", "1234567850"},
        {"PE", "032141840", "18100100000049"},  // e-Fisco's nine, the older fourteen
        {"PI", "012345679", "012345679"},
        {"RJ", "99999993", "99999993"},
        {"RN", "200400401", "2000400400"},
        {"RS", "2243658792", "2243658792"},
        {"RO", "101625213", "00000000625213"},  // before August 2000 nine, the municipality first
        {"RR", "240066281", "240066281"},
        {"SC", "251040852", "251040852"},
        {"SP", "110042490114", "P011004243002"},  // the rural producer with its P
        {"SE", "271234563", "271234563"},
        {"TO", "290227836", "29010227836"},
    };
    ASSERT_EQ(std::size(formas), 27u);
    for (const auto& f : formas) {
        for (const char* forma : {f.menor, f.maior}) {
            const QString ie = QString::fromLatin1(forma);
            SCOPED_TRACE((f.uf + (" " + ie)).toStdString());
            EXPECT_EQ(ConfereInscricaoEscrita(ie, f.uf), QString());
            EXPECT_EQ(ConfereInscricaoEstadual(ie, f.uf), QString());
            // The rural producer's last three digits are of order: its check digit is the ninth.
            const QString errada = ie.startsWith(u'P') ? QString(ie).replace(9, 1, u'4') : UltimoTrocado(ie);
            EXPECT_EQ(ConfereInscricaoEscrita(errada, f.uf), QString("o dígito verificador não confere"))
                << errada.toStdString();
        }
        SCOPED_TRACE(f.uf);
        EXPECT_NE(ConfereInscricaoEscrita(QString::fromLatin1(f.menor).mid(1), f.uf), QString());
        EXPECT_NE(ConfereInscricaoEscrita(QStringLiteral("0") + QString::fromLatin1(f.maior), f.uf), QString());
    }
    // The form the writers carry for the older ones: one per state.
    EXPECT_EQ(InscricaoNaForma("12345663", "BA"), "012345663");
    EXPECT_EQ(InscricaoNaForma("101625213", "RO"), "00000000625213");
    EXPECT_EQ(InscricaoNaForma("P011004243002", "SP"), "011004243002");
}
