// The check of the Sintegra and CAT-52 files itself: a small sound file of each passes, and
// each fault a validator refuses, planted one at a time, is named.
#include "fiscalfiles/confere_sintegra_cat52.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Pads with blanks on the right and, because of the last argument, also cuts text longer than n.
// The result is therefore n characters wide whatever goes in, and the fields after it keep their
// positions: "110042490114" in 14 becomes the twelve digits and two blanks.
QString Ao(const QString& t, int n)
{
    return t.leftJustified(n, u' ', true);
}

// The last line gets its CR LF too. Latin-1 gives one byte per character, so a 126-character line
// stays 126 bytes before its ending.
QByteArray ComCrLf(const QStringList& linhas)
{
    QByteArray b;
    for (const QString& l : linhas)
        b += l.toLatin1() + "\r\n";
    return b;
}

// The cases reach these lines by index, 0 to 4 for records 10, 11, 74, 75 and 90, so a line
// inserted or moved here shifts every fault planted below. Each line adds up to 126 characters;
// record 10 is 2+14+14+35+30+2+10+8+8+3.
QStringList SintegraBom()
{
    // After the 30 characters of type, CNPJ and registration come groups of ten, a two-digit type
    // and an eight-digit count. One record 74, one record 75, and 99 for the whole file: 5 lines,
    // this one included. Adding a line to the sample means changing these counts.
    const QString r90 = "90" + QString("12345678000195") + Ao("110042490114", 14) + "7400000001" + "7500000001" +
                        "9900000005";
    return {
        "10" + QString("12345678000195") + Ao("110042490114", 14) + Ao("LOJA EXEMPLO", 35) + Ao("SAO PAULO", 30) +
            "SP" + "1133334444" + "20240301" + "20240331" + "331",
        "11" + Ao("RUA UM", 34) + "00012" + Ao("", 22) + Ao("CENTRO", 15) + "01310100" + Ao("JOSE", 28) +
            "011333344445",
        "74" + QString("20240331") + Ao("P001", 14) + "0000000002500" + "0000000002500" + "1" + "12345678000195" +
            Ao("", 14) + "SP" + Ao("", 45),
        "75" + QString("20240301") + "20240331" + Ao("P001", 14) + "73181500" + Ao("PARAFUSO", 53) + Ao("UN", 6) +
            "00500" + "1800" + "00000" + "0000000000000",
        Ao(r90, 125) + "1",
    };
}

// Indexes matter here as well: 1 is the issued invoice, 2 to 4 its items, 5 its totals, 8 the
// cancelled invoice and 9 the closing record. The closing record counts two 20, three 30 and one
// each of 40, 50 and 60. In record 40, the 31,00 of field 6 less the 1,00 of field 9 gives the
// 30,00 of field 12, so the case that puts 30,00 in field 6 breaks that sum.
QStringList Cat52Bom()
{
    return {
        "10|1,00|12345678000195|01/03/2024|31/03/2024",
        "20|I||VENDA|1|123|05/03/202414:30:00|06/03/202414:30:00|1|5102|||12345678909|JOAO|RUA UM|10||CENTRO|"
        "SAO PAULO|SP|01310100||||",
        "30|P001|PARAFUSO CFOP 5102||UN|2,0000|10,0000|20,00|000|18,00||",
        "30|P002|ARRUELA CFOP 5102||UN|1,0000|5,0000|5,00|060|18,00||",
        "30|P003|PORCA CFOP 5102||UN|1,0000|5,0000|5,00|000|18,00||",
        "40|30,00|4,50|0,00|0,00|31,00|0,00|0,00|1,00|0,00|0,00|30,00|||",
        "50|0|||||||||||||0,000|0,000",
        "60|||",
        "20|C|Erro de digitacao|VENDA|1|124|10/03/2024|10/03/2024|1|5102|||98765432000198|EMPRESA|RUA|5||CENTRO|"
        "CAMPINAS|SP|13010000||||",
        "90|00002|00003|00001|00001|00001",
    };
}

// Replaces the text at a 1-based position of a fixed-width line.
QString Troca(QString linha, int pos, const QString& texto)
{
    // Removes as many characters as it puts in, so the line keeps its width as long as the text
    // ends within it. Position 79 with "01310-10" overwrites exactly the CEP, 79 to 86; a shorter
    // text would leave the tail of the old value behind.
    return linha.replace(pos - 1, texto.size(), texto);
}

// Replaces the 1-based field of a "|" line.
QString Campo(const QString& linha, int campo, const QString& texto)
{
    // The split keeps empty fields, so numbering holds across "||". These lines have no leading
    // "|", which makes the record type field 1.
    QStringList c = linha.split(u'|');
    // The field must exist in the line; nothing here checks the range.
    c[campo - 1] = texto;
    return c.join(u'|');
}

}  // namespace

TEST(ConfereFiscal, DigitosVerificadores)
{
    // For 12345678000195 the first twelve digits, weighted 5 4 3 2 9 8 7 6 5 4 3 2, sum to 222;
    // the remainder by 11 is 2, and 11 - 2 gives the 9. The second pass sums to 237, remainder 6,
    // which gives the 5.
    for (const char* d : {"12345678000195", "98765432000198", "11222333000181"})
        EXPECT_TRUE(conferefiscal::CnpjValido(d)) << d;
    // Fourteen zeros satisfy the check-digit arithmetic, so they need a refusal of their own. The
    // others are a wrong last digit, thirteen digits, a mask and an empty text.
    for (const char* d : {"12345678000196", "1234567800019", "00000000000000", "12.345.678/0001-95", ""})
        EXPECT_FALSE(conferefiscal::CnpjValido(d)) << d;
    for (const char* d : {"12345678909", "52998224725"})
        EXPECT_TRUE(conferefiscal::CpfValido(d)) << d;
    // Eleven ones also pass the arithmetic: the sums are 54 and 65, both with remainder 10, and 11
    // - 10 is 1.
    for (const char* d : {"12345678900", "11111111111", "1234567890", "EXERIR"})
        EXPECT_FALSE(conferefiscal::CpfValido(d)) << d;
}

TEST(ConfereFiscal, SintegraAcusaCadaFalta)
{
    // Stops the test if the sample itself has a fault; otherwise a case below could find its
    // message without its own change having caused it.
    ASSERT_EQ(conferefiscal::ConfereSintegra(ComCrLf(SintegraBom())), QStringList());
    const struct {
        const char* nome;
        std::function<void(QStringList&)> estraga;
        const char* falta;
    } casos[] = {
        {"CEP com hífen", [](QStringList& l) { l[1] = Troca(l[1], 79, "01310-10"); }, "\"CEP\""},
        {"S/N no número", [](QStringList& l) { l[1] = Troca(l[1], 37, "S/N  "); }, "\"número\""},
        {"fax com brancos", [](QStringList& l) { l[0] = Troca(l[0], 98, "113333444 "); }, "\"fax\""},
        {"inscrição com máscara", [](QStringList& l) { l[0] = Troca(l[0], 17, "110.042.490.11"); }, "ISENTO"},
        {"CNPJ errado", [](QStringList& l) { l[0] = Troca(l[0], 3, "12345678000196"); }, "CNPJ 12345678000196"},
        {"linha curta", [](QStringList& l) { l[2].chop(1); }, "125 caracteres"},
        {"74 sem 75", [](QStringList& l) { l[3] = Troca(l[3], 19, "P009"); }, "sem registro 75"},
        {"contagem de 74", [](QStringList& l) { l[4] = Troca(l[4], 33, "00000002"); }, "totaliza 2 registros 74"},
        {"total 99", [](QStringList& l) { l[4] = Troca(l[4], 53, "00000004"); }, "(99)"},
        {"posição 126", [](QStringList& l) { l[4] = Troca(l[4], 126, "2"); }, "posição 126"},
        {"90 de outro CNPJ", [](QStringList& l) { l[4] = Troca(l[4], 3, "98765432000198"); }, "diferentes do registro 10"},
        {"ordem", [](QStringList& l) { l.swapItemsAt(2, 3); }, "ordem crescente"},
        {"sem 90", [](QStringList& l) { l.removeLast(); }, "registro 90"},
        {"data inválida", [](QStringList& l) { l[2] = Troca(l[2], 3, "20240231"); }, "data do inventário"},
        {"sem nome", [](QStringList& l) { l[0] = Troca(l[0], 31, QString(35, ' ')); }, "\"nome do contribuinte\" vazio"},
        {"sem município", [](QStringList& l) { l[0] = Troca(l[0], 66, QString(30, ' ')); }, "\"município\" vazio"},
        {"sem logradouro", [](QStringList& l) { l[1] = Troca(l[1], 3, QString(34, ' ')); }, "\"logradouro\" vazio"},
        {"sem contato", [](QStringList& l) { l[1] = Troca(l[1], 87, QString(28, ' ')); }, "\"nome do contato\" vazio"},
    };
    for (const auto& c : casos) {
        // A fresh copy for each case keeps the planted faults from piling up and the indexes valid
        // after a case that removes or swaps lines.
        QStringList l = SintegraBom();
        c.estraga(l);
        const QStringList f = conferefiscal::ConfereSintegra(ComCrLf(l));
        // Only the expected text has to appear, since one change may bring other findings along.
        // The literals hold accents in UTF-8, hence the conversion before comparing.
        EXPECT_TRUE(f.join('\n').contains(QString::fromUtf8(c.falta))) << c.nome << ": " << f.join(" / ").toStdString();
    }
    // Lines ended by LF alone.
    QByteArray soLf = ComCrLf(SintegraBom());
    // Widths and contents stay sound, so the line ending is the one thing left to report.
    soLf.replace("\r\n", "\n");
    EXPECT_TRUE(conferefiscal::ConfereSintegra(soLf).join(' ').contains("LF"));
}

TEST(ConfereFiscal, Cat52AcusaCadaFalta)
{
    ASSERT_EQ(conferefiscal::ConfereCat52(ComCrLf(Cat52Bom())), QStringList());
    const struct {
        const char* nome;
        std::function<void(QStringList&)> estraga;
        const char* falta;
    } casos[] = {
        {"itens e notas trocados no 90", [](QStringList& l) { l[9] = "90|00002|00001|00003|00001|00001"; },
         "campo 3 conta 1 registros 30"},
        {"documentos contados a menos", [](QStringList& l) { l[9] = Campo(l[9], 2, "00001"); }, "campo 2 conta 1"},
        {"CNPJ com máscara", [](QStringList& l) { l[0] = Campo(l[0], 3, "12.345.678/0001-95"); }, "CNPJ do emitente"},
        {"EXTERIOR cortado", [](QStringList& l) { l[1] = Campo(l[1], 13, "EXERIR"); }, "documento do destinatário"},
        {"CNPJ cortado", [](QStringList& l) { l[8] = Campo(l[8], 13, "12456800195"); }, "documento do destinatário"},
        {"campo a menos", [](QStringList& l) { l[1].chop(1); }, "24 campos"},
        {"item depois dos totais", [](QStringList& l) { l.move(4, 5); }, "fora de lugar"},
        {"emitida e cancelada", [](QStringList& l) { l[8] = Campo(l[8], 6, "123"); }, "emitida e cancelada"},
        {"data fora do período", [](QStringList& l) { l[1] = Campo(l[1], 7, "05/04/202414:30:00"); }, "fora do período"},
        {"número com zeros", [](QStringList& l) { l[1] = Campo(l[1], 6, "000123"); }, "número \"000123\""},
        {"número de dez dígitos", [](QStringList& l) { l[1] = Campo(l[1], 6, "1000000000"); }, "número \"1000000000\""},
        {"total incoerente", [](QStringList& l) { l[5] = Campo(l[5], 6, "30,00"); }, "totais da nota"},
        {"quantidade sem 4 casas", [](QStringList& l) { l[2] = Campo(l[2], 6, "2,00"); }, "fora do formato"},
        {"CFOP vazio na emitida", [](QStringList& l) { l[1] = Campo(l[1], 10, ""); }, "CFOP"},
        {"CFOP vazio na cancelada", [](QStringList& l) { l[8] = Campo(l[8], 10, ""); }, "CFOP \"\""},
        {"sem data de saída", [](QStringList& l) { l[1] = Campo(l[1], 8, ""); }, "data de saída \"\""},
        {"sem 90", [](QStringList& l) { l.removeLast(); }, "registro 90"},
        {"CNPJ com letras na cancelada", [](QStringList& l) { l[8] = Campo(l[8], 13, "M4Q8ZB7W000166"); },
         "documento do destinatário \"M4Q8ZB7W000166\" da nota 1/124 não é só de dígitos"},
    };
    // The largest number of nine digits is one.
    QStringList maior = Cat52Bom();
    // Field 6 is the invoice number. The table's 1000000000 is the very next value and must be
    // refused, so the two pin the limit from both sides.
    maior[1] = Campo(maior[1], 6, "999999999");
    EXPECT_EQ(conferefiscal::ConfereCat52(ComCrLf(maior)), QStringList());
    for (const auto& c : casos) {
        QStringList l = Cat52Bom();
        c.estraga(l);
        const QStringList f = conferefiscal::ConfereCat52(ComCrLf(l));
        EXPECT_TRUE(f.join('\n').contains(QString::fromUtf8(c.falta))) << c.nome << ": " << f.join(" / ").toStdString();
    }
}

// The informant's state registration in record 10 keeps its state's rule, check digits and
// length, as the validator reads it; ISENTO stays accepted, and so does a registration with the
// zeros a state's length asks for.
TEST(ConfereFiscal, SintegraInscricaoDoRegistro10PeloDigitoVerificador)
{
    // The last digit of 110042490114 comes from the first eleven, weighted 3 2 10 9 8 7 6 5 4 3 2:
    // the sum is 125, remainder 4 by 11. Ending in 5 it fails, and with eleven digits it is too
    // short.
    const struct {
        const char* ie;
        const char* uf;
        const char* falta;  // "" when the file passes
    } casos[] = {
        {"110042490114", "SP", ""},
        {"ISENTO", "SP", ""},
        {"110042490115", "SP", "inscrição estadual \"110042490115\" de SP"},
        {"11004249011", "SP", "inscrição estadual \"11004249011\" de SP"},
        {"0623079040081", "MG", ""},
        {"0623079040082", "MG", "inscrição estadual \"0623079040082\" de MG"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.ie);
        QStringList l = SintegraBom();
        // Records 10 and 90 both carry the registration at position 17, so both change together
        // and the file stays consistent. Padding to 14 matters: a bare ISENTO would leave the old
        // digits behind it, as ISENTO490114.
        for (int k : {0, 4})
            l[k] = Troca(l[k], 17, Ao(c.ie, 14));
        // The state sits at 96 and 97 of record 10. Without this, the MG registrations would stand
        // beside SP.
        l[0] = Troca(l[0], 96, c.uf);
        const QString f = conferefiscal::ConfereSintegra(ComCrLf(l)).join('\n');
        // An empty expected text means the file must pass with no finding whatever, not merely
        // without one about the registration.
        if (*c.falta)
            EXPECT_TRUE(f.contains(QString::fromUtf8(c.falta))) << f.toStdString();
        else
            EXPECT_EQ(f, QString());
    }
}
