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
// short form (the authority does) and takes a rural producer's 12 digits.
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
        {"625213", "RO", "as de RO têm 14"},
        {"12345663", "BA", "as de BA têm 9"},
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
