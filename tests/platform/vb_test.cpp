/*
 * Pins down how the vb functions reproduce Visual Basic's formatting, conversion, currency,
 * rounding, string and date behaviour under Brazilian conventions: decimal comma, point between
 * thousands, R$, Portuguese names. Most tests hold a table of inputs and expected results and loop
 * over it with EXPECT macros, so a wrong row is reported and the remaining rows still run. The
 * Format tables go through one shared checker, which takes values as QVariant because the type of
 * the value is part of the case. The tests don't depend on one another's results. The last one
 * changes the process-wide locales and puts them back at its end.
 */
#include "platform/vb.h"
#include "support/texto.h"

#include <QLocale>
#include <clocale>
#include <limits>
#include <gtest/gtest.h>

using namespace vb;

namespace {

// Gives a QDateTime in local time, the default when no time zone is passed. Time parts left out
// are zero, so At(2024, 12, 25) is midnight, which the empty mask prints as a bare date.
QDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// A NULL column as Qt's SQL layer returns it: typed, valid, null.
QVariant Null()
{
    // Must stay distinct from QVariant(), which stands for VB's Empty: CDbl gives 0 for Empty but
    // throws InvalidUseOfNull for this value, and IsNumeric says true for Empty and false for
    // this.
    return QVariant(QMetaType::fromType<double>());
}

// One row of a Format table. The literal chosen for the value fixes the type under test: 0 goes in
// as an int, 0.0 as a double, QString("60") as text. The expected text is compared as UTF-8 bytes.
struct FormatCase {
    QVariant value;
    const char* mask;
    const char* expected;
};

// Compares as std::string so that a failure prints readable text. The value and mask are added to
// the message because the rows of a table share this one EXPECT and its line number can't tell
// them apart.
void checkFormats(const std::vector<FormatCase>& cases)
{
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, Q(c.mask)).toStdString(), std::string(c.expected))
            << "value " << c.value.toString().toStdString() << " mask " << c.mask;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Format: numbers

TEST(VbFormat, DigitMasksOfTheAmounts)
{
    // Masks are written the American way, with a point for decimals, while the result carries a
    // comma. A 0 placeholder prints a zero where the number has no digit and # prints nothing: 42
    // under 000000 gives 000042, and 0 under a lone # gives an empty text. The decimal separator
    // appears even with no digit beside it, so 0.0 under #.## is just a comma.
    checkFormats({
        {1234.5, "#######0.00", "1234,50"},
        {-1234.5, "#######0.00", "-1234,50"},
        {0.0, "#######0.00", "0,00"},
        {0.5, "#######0.00", "0,50"},
        {123456789012.34, "###########0.00", "123456789012,34"},
        {1e15, "###########0.00", "1000000000000000,00"},
        {-1e15, "#0.00", "-1000000000000000,00"},
        {12.5, "##0.00", "12,50"},
        {1234.5678, "#####0.0000", "1234,5678"},
        {1.23456789, "######0.000000", "1,234568"},
        {99999999.999, "########0.00", "100000000,00"},
        // Digits beyond the placeholders are all shown.
        {1234567, "000000", "1234567"},
        {42, "000000", "000042"},
        {123, "0000000000000", "0000000000123"},
        {Q_INT64_C(7891234567890), "0000000000000", "7891234567890"},
        {5, "00", "05"},
        {123, "00", "123"},
        {60, "000", "060"},
        {Q_INT64_C(123), "#########", "123"},
        {7, "#0", "7"},
        {0, "#0", "0"},
        {0, "#", ""},
        {0, "##0", "0"},
        {0.0, "#.##", ","},
        {0.5, "#.##", ",5"},
        {5, "0.##", "5,"},
    });
}

// Format rounds the number as it reads in about fifteen significant digits, not its exact binary
// value. 0.285 * 100 is held as 28.499999999999996, reads as 28,5 and so becomes 29; rounding the
// binary value would give 28. For the same reason 0.1 + 0.2 prints zeros after the 3 even with
// seventeen decimals asked for. Decimals marked # are dropped when they would be trailing zeros:
// 1.5 under 0.00## is 1,50.
TEST(VbFormat, RoundsHalfAwayFromZeroOnTheDecimalDigits)
{
    checkFormats({
        {2.675, "0.00", "2,68"},  // binary 2.67499999...
        {1.005, "0.00", "1,01"},  // binary 1.00499999...
        {-2.675, "0.00", "-2,68"},
        {0.125, "0.00", "0,13"},
        {0.5, "#0", "1"},
        {1.5, "#0", "2"},
        {2.5, "#0", "3"},
        {-2.5, "#0", "-3"},
        {0.285 * 100, "0", "29"},  // 28.499999999999996 is 28,5 to VB
        {0.1 + 0.2, "0.00000000000000000", "0,30000000000000000"},
        {1.23456, "#########0.00##", "1,2346"},
        {1.5, "#########0.00##", "1,50"},
        {1.234, "#########0.00##", "1,234"},
        {1.2, "######0.00####", "1,20"},
        {0.999, "0.00", "1,00"},
        {9.995, "0.00", "10,00"},
    });
}

// The sign has to be decided after rounding. -0.004 rounds to zero and loses its minus, while
// -0.005 is a half, rounds away from zero and keeps it as -0,01.
TEST(VbFormat, NegativeValueThatRoundsToZeroHasNoSign)
{
    checkFormats({
        {-0.001, "0.00", "0,00"},
        {-0.004, "#######0.00", "0,00"},
        {-0.4, "#0", "0"},
        {-0.005, "0.00", "-0,01"},
        {-0.001, "Currency", "R$ 0,00"},
    });
}

TEST(VbFormat, GroupingLiteralsAndSections)
{
    // Sections separated by semicolons serve positive, negative and zero values. The section is
    // picked before rounding, so -0.001 takes the negative one and prints (0,00), and an empty
    // negative section falls back to the first with a minus sign. The hyphen in the result for 5
    // under #\-# is the escaped literal, not a sign. With a quoted prefix the minus goes after the
    // literal, R$ -5,00, unlike the Currency format, which puts it in front. In scientific masks a
    // carry moves the exponent: 9.999 becomes 1,00E+01, not 10,00E+00.
    checkFormats({
        {1234567.891, "###,##0.00", "1.234.567,89"},
        {1234567.891, "#,##0.00", "1.234.567,89"},
        {-1234.5, "#,##0.00", "-1.234,50"},
        {999.999, "#,##0.00", "1.000,00"},
        {0.5, "#,##0.00", "0,50"},
        {123, "#,##0", "123"},
        {1, "0,000", "0.001"},
        {1e15, "#,##0", "1.000.000.000.000.000"},
        // Literal masks: digits fill from the right, the leading 0 zero-fills the rest.
        {191, "0##\\.###\\.###\\-##", "000.000.001-91"},
        {Q_INT64_C(12345678901), "0##\\.###\\.###\\-##", "123.456.789-01"},
        {Q_INT64_C(12345678000195), "0#\\.###\\.###\\/####\\-##", "12.345.678/0001-95"},
        {191, "0#\\.###\\.###\\/####\\-##", "00.000.000/0001-91"},
        {5, "#\\-#", "-5"},
        {5, "\"R$ \"0.00", "R$ 5,00"},
        {-5, "\"R$ \"0.00", "R$ -5,00"},
        {0.256, "0.0%", "25,6%"},
        {-5, "0;(0)", "(5)"},
        {5, "0;(0)", "5"},
        {0, "0;(0);\"zero\"", "zero"},
        {-0.001, "0.00;(0.00)", "(0,00)"},
        {-5, "0;;\"zero\"", "-5"},
        {1234.5, "0.00E+00", "1,23E+03"},
        {0.000123, "0.00E+00", "1,23E-04"},
        {9.999, "0.00E+00", "1,00E+01"},
    });
}

TEST(VbFormat, NamedNumericFormats)
{
    // Names match without regard to case, and text is converted by the regional rules before
    // formatting, so the string 1.234,5 gives the same result as the number 1234.5. Halves go away
    // from zero here too: 2.345 becomes R$ 2,35 and 0.005 becomes R$ 0,01.
    checkFormats({
        {1234.5, "Currency", "R$ 1.234,50"},
        {1234567.891, "Currency", "R$ 1.234.567,89"},
        {-1, "Currency", "-R$ 1,00"},
        {0, "Currency", "R$ 0,00"},
        {1000.0 * 2.3 / 100, "Currency", "R$ 23,00"},
        {2.345, "Currency", "R$ 2,35"},
        {0.005, "Currency", "R$ 0,01"},
        {1234.5, "cURRENCY", "R$ 1.234,50"},
        {QString("1.234,5"), "Currency", "R$ 1.234,50"},
        {1234.5, "Fixed", "1234,50"},
        {-0.5, "Fixed", "-0,50"},
        {1234.5, "Standard", "1.234,50"},
        {0.125, "Percent", "12,50%"},
        {1234.5, "Scientific", "1,23E+03"},
        {1234.5, "General Number", "1234,5"},
        {QString("1.234,5"), "General Number", "1234,5"},
    });
    // These two pass a Currency as it is, without wrapping it through QVariant::fromValue.
    EXPECT_EQ(Format(CCur(1234.5), Q("Currency")), Q("R$ 1.234,50"));
    EXPECT_EQ(Format(CCur(12.3456), Q("#0.00")), Q("12,35"));
}

TEST(VbFormat, NoMaskIsCStr)
{
    // With no mask a double shows at most fifteen significant digits, so 1.0 / 3 ends after
    // fifteen threes and 0.1 + 0.2 is 0,3. A double of 1e15 switches to the exponent form, while a
    // 64-bit integer of nineteen digits is printed whole. Empty and Null both give an empty text,
    // with or without a mask.
    checkFormats({
        {1234.5, "", "1234,5"},
        {-2.5, "", "-2,5"},
        {100.0, "", "100"},
        {0.1 + 0.2, "", "0,3"},
        {1.0 / 3, "", "0,333333333333333"},
        {123456789012345.0, "", "123456789012345"},
        {1e15, "", "1E+15"},
        {0.0001, "", "0,0001"},
        {0.000015, "", "1,5E-05"},
        {42, "", "42"},
        {Q_INT64_C(1234567890123456789), "", "1234567890123456789"},
        {true, "", "Verdadeiro"},
        {false, "", "Falso"},
        {QString("abc"), "", "abc"},
        {QVariant(), "", ""},
        {Null(), "", ""},
        {QVariant(), "0.00", ""},
        {Null(), "Currency", ""},
    });
    EXPECT_EQ(CStr(2.5), Q("2,5"));
    // A Currency inside a QVariant is a custom type, so this covers CStr recognising it there and
    // printing the amount with a decimal comma.
    EXPECT_EQ(CStr(QVariant::fromValue(CCur(1234.5))), Q("1234,5"));
    // CStr and Format part ways on Null: Format with an empty mask returns an empty text for the
    // same value.
    EXPECT_THROW(CStr(Null()), InvalidUseOfNull);
}

TEST(VbFormat, TextValues)
{
    // Text that reads as a number is converted and then formatted; other text comes back unchanged
    // whatever the mask, so 12abc is not cut down to 12. The conversion loses the leading zeros of
    // 000123, and only 0 placeholders in the mask can bring such zeros back.
    checkFormats({
        {QString("1.234,56"), "#######0.00", "1234,56"},
        {QString("000123"), "#########", "123"},
        {QString("60"), "000", "060"},
        {QString(" 7 "), "00", "07"},
        {QString("2,3"), "##0.00", "2,30"},
        {QString("2,675"), "0.00", "2,68"},
        {QString("12.5"), "0.00", "125,00"},  // the point is the thousands separator
        {QString("abc"), "000", "abc"},
        {QString("12abc"), "#0.00", "12abc"},
        {QString(""), "000", ""},
        {QString("abc"), "Currency", "abc"},
    });
}

// ---------------------------------------------------------------------------------------------
// Format: dates

TEST(VbFormat, DateMasks)
{
    // The parts of this moment are all different, so a mixed-up field shows in the result. Minute
    // and second have one digit, which separates n from nn and s from ss.
    const QDateTime xmas = At(2024, 12, 25, 14, 5, 9);  // a Wednesday
    // The letters mm mean minutes right after the hours and months elsewhere: yyyymmddhhmmss uses
    // both readings, 12 first and 05 later. Mask letters ignore case, and literals need a
    // backslash or quotes. In q w ww y the result 4 4 52 360 is the quarter, the weekday counted
    // from Sunday as 1, the week, and the day of the year (335 days to the end of November in a
    // leap year, plus 25). With an empty mask a midnight time is left out.
    checkFormats({
        {xmas, "dd/mm/yyyy", "25/12/2024"},
        {xmas, "yyyy-mm-dd", "2024-12-25"},
        {xmas, "YYYY-MM-DD", "2024-12-25"},
        {xmas, "dd/mm/yy", "25/12/24"},
        {xmas, "hh:mm:ss", "14:05:09"},
        {xmas, "hh:nn:ss", "14:05:09"},
        {xmas, "mmyyyy", "122024"},
        {xmas, "MMYYYY", "122024"},
        {xmas, "yymm", "2412"},
        {xmas, "yyyymm", "202412"},
        {xmas, "yyyymmdd", "20241225"},
        {xmas, "mmyyyydd", "12202425"},
        {xmas, "ddmmyyyy", "25122024"},
        {xmas, "yyyymmddhhmmss", "20241225140509"},
        {xmas, "YYYYMMDDHHmmSS", "20241225140509"},
        {xmas, "YYYYMMDDHHNNSS", "20241225140509"},
        {xmas, "d/m/yy h:n:s", "25/12/24 14:5:9"},
        {xmas, "ddd dddd", "qua quarta-feira"},
        {xmas, "mmm mmmm", "dez dezembro"},
        {xmas, "dd \\d\\e mmmm", "25 de dezembro"},
        {xmas, "dd \"de\" mmmm", "25 de dezembro"},
        {xmas, "h:nn AM/PM", "2:05 PM"},
        {xmas, "q w ww y", "4 4 52 360"},
        {xmas, "Short Date", "25/12/2024"},
        {xmas, "General Date", "25/12/2024 14:05:09"},
        {xmas, "Long Time", "14:05:09"},
        {xmas, "Short Time", "14:05"},
        {xmas, "Long Date", "quarta-feira, 25 de dezembro de 2024"},
        {QDate(2024, 3, 5), "d/m/yyyy", "5/3/2024"},
        {QDate(2024, 12, 25), "", "25/12/2024"},
        {At(2024, 12, 25), "", "25/12/2024"},
        {xmas, "", "25/12/2024 14:05:09"},
        {QTime(8, 30), "", "08:30:00"},
    });
}

TEST(VbFormat, DatesNumbersAndTextsCrossOver)
{
    // The mask decides the reading. A number under a date mask is a count of days from 30/12/1899,
    // with the fraction as time of day, so 45651.5 is noon on 25/12/2024; a date under a digit
    // mask turns back into that count. Text is parsed as a date first and returned as it is if
    // that fails.
    checkFormats({
        {45651, "dd/mm/yyyy", "25/12/2024"},
        {45651.5, "dd/mm/yyyy hh:nn", "25/12/2024 12:00"},
        {QDate(2024, 12, 25), "0", "45651"},
        {QString("25/12/2024"), "yyyy-mm-dd", "2024-12-25"},
        {QString("2024-12-25"), "dd/mm/yyyy", "25/12/2024"},
        {QString("25/12/24 10:30"), "hh:nn", "10:30"},
        {QString("abc"), "dd/mm/yyyy", "abc"},
        {QString("25/12/2024"), "Short Date", "25/12/2024"},
    });
}

// ---------------------------------------------------------------------------------------------
// Conversions

TEST(VbConvert, IsNumeric)
{
    // The point counts as a thousands separator even where the groups are uneven, so 12.5 passes,
    // but it can't lead the number as the comma can. One sign is allowed, in front, behind or as a
    // pair of parentheses. The currency symbol and an exponent don't go together, and a number too
    // large for a double, such as 1e400, is not numeric. A null QString counts as empty text, not
    // as Empty, hence false.
    const struct {
        QVariant value;
        bool expected;
    } cases[] = {
        {QString("1.234,56"), true},
        {QString("12,5"), true},
        {QString(" 12 "), true},
        {QString("12.5"), true},  // read as 125
        {QString("1."), true},
        {QString(",5"), true},
        {QString("+5"), true},
        {QString("5-"), true},
        {QString("(5)"), true},
        {QString("1e5"), true},  // VB accepts the exponent
        {QString("1,5E-3"), true},
        {QString("R$ 5"), true},  // and the currency symbol
        {QString("R$ 1.234,50"), true},
        {QString("-R$ 1,00"), true},
        {QString("(R$ 1,00)"), true},
        {QString("5 R$"), true},
        {QString("&H1F"), true},
        {QString(""), false},
        {QString("  "), false},
        {QString("-"), false},
        {QString(","), false},
        {QString(".5"), false},
        {QString("abc"), false},
        {QString("12abc"), false},
        {QString("1,2,3"), false},
        {QString("--5"), false},
        {QString("-5-"), false},
        {QString("(5"), false},
        {QString("1e"), false},
        {QString("R$ 1e5"), false},
        {QString("1e400"), false},
        {QString("25/12/2024"), false},
        {QVariant(QString()), false},
        {QVariant(), true},  // Empty
        {Null(), false},
        {3.5, true},
        {42, true},
        {true, true},
        {QVariant::fromValue(CCur(1.5)), true},
        {QDate(2024, 1, 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsNumeric(c.value), c.expected) << c.value.toString().toStdString();
}

TEST(VbConvert, Val)
{
    // Val knows nothing of regional settings: the point is the decimal mark and the comma ends the
    // number, so 1,5 gives 1. It skips blanks, tabs and line breaks even between digits, and stops
    // at the first character that doesn't fit; an exponent without digits is ignored. Hexadecimal
    // values take the smallest signed width, 16 or 32 bits, which makes &HFFFF equal to -1 and
    // &H10000 equal to 65536.
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        {"12abc", 12},      {"1,5", 1},         {"1.5", 1.5},        {"", 0},
        {"  42  ", 42},     {"1 2 3", 123},     {"\t7\n8", 78},      {"-3.25", -3.25},
        {"+7", 7},          {".5", 0.5},        {"1.2.3", 1.2},      {"1e3", 1000},
        {"2D2", 200},       {"1e", 1},          {"1e-2x", 0.01},     {"abc", 0},
        {"--5", 0},         {"R$ 5", 0},        {"&H1F", 31},        {"&hff", 255},
        {"&HFFFF", -1},     {"&H10000", 65536}, {"&HFFFFFFFF", -1},  {"&O17", 15},
        {"&HZZ", 0},        {"0.1", 0.1},       {"123456789012.34", 123456789012.34},
    };
    // The comparison is exact, with no tolerance: 0.1 and 123456789012.34 must come out as the
    // very doubles the compiler makes of those literals.
    for (const auto& c : cases) EXPECT_EQ(Val(Q(c.text)), c.expected) << c.text;
    // A result too large for a double is an error, while one too small to represent quietly
    // becomes zero.
    EXPECT_THROW(Val(Q("1e400")), Overflow);
    EXPECT_EQ(Val(Q("1e-400")), 0.0);
}

TEST(VbConvert, CDbl)
{
    // The reading is the regional one, so the text 12.5 is 125, where Val would take the point as
    // decimal. True is -1 as in VB. A date becomes its day count with the time as a fraction:
    // 18:00 is three quarters of a day, giving 45651.75.
    const struct {
        QVariant value;
        double expected;
    } cases[] = {
        {QString("1.234,56"), 1234.56},
        {QString("12,5"), 12.5},
        {QString(" 12 "), 12},
        {QString("2,675"), 2.675},
        {QString("12.5"), 125},
        {QString("R$ 23,00"), 23},
        {QString("-R$ 1,00"), -1},
        {QString("(R$ 1,00)"), -1},
        {QString("5-"), -5},
        {QString("1e5"), 100000},
        {QString("1,5E-3"), 0.0015},
        {QString("&H1F"), 31},
        {3, 3},
        {2.5, 2.5},
        {true, -1},
        {false, 0},
        {QVariant(), 0},
        {QDate(2024, 12, 25), 45651},
        {At(2024, 12, 25, 18), 45651.75},
        {QVariant::fromValue(CCur(1.2345)), 1.2345},
    };
    for (const auto& c : cases) EXPECT_EQ(CDbl(c.value), c.expected) << c.value.toString().toStdString();

    // EXPECT_THROW would check only the type of the exception; catching it by hand lets the error
    // number and the Portuguese description be checked as well. FAIL leaves the test at once if
    // nothing is thrown.
    try {
        CDbl(QString("abc"));
        FAIL() << "no error";
    } catch (const TypeMismatch& e) {
        EXPECT_EQ(e.number(), 13);
        EXPECT_EQ(e.description(), Q("Tipo incompatível"));
    }
    // Empty text is a type mismatch although an Empty variant converts to 0. The next line holds
    // the same for a null QString inside a variant, which must not be taken for a database Null
    // and its different error.
    EXPECT_THROW(CDbl(QString("")), TypeMismatch);
    EXPECT_THROW(CDbl(QVariant(QString())), TypeMismatch);
    EXPECT_THROW(CDbl(QString("1,5abc")), TypeMismatch);
    EXPECT_THROW(CDbl(Null()), InvalidUseOfNull);
    // Well-formed but out of range: the error is Overflow here, not TypeMismatch, although
    // IsNumeric answers false for the same text.
    EXPECT_THROW(CDbl(QString("1e400")), Overflow);
}

// What a clerk types in an amount box: a point that cannot separate thousands is the keypad's
// decimal point; the regional reading stays for everything else.
TEST(VbConvert, NumeroDigitadoTakesTheKeypadPoint)
{
    // A point separates thousands only when exactly three digits follow in each group and the
    // first group has one to three digits and doesn't start with zero: 1.234 is 1234, but 7.50,
    // 0.100 and 1234.5678 are decimals. Several points, or points before a comma, must form proper
    // groups, so 1.2.3 and 1.2345,6 give no number instead of a guess. At most thirteen whole
    // digits are accepted, with either sign.
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"7.50", 7.5},
        {"7.5", 7.5},
        {"0.1", 0.1},
        {"0.100", 0.1},  // no thousands group starts with a zero
        {"1.5", 1.5},
        {"1234.5678", 1234.5678},
        {"12.3456", 12.3456},
        {".5", 0.5},
        {"-7.50", -7.5},
        {"7.50-", -7.5},
        {"R$ 7.50", 7.5},
        {"1.5e3", 1500},
        {"1.234", 1234},  // thousands, as the regional settings say
        {"1.234.567", 1234567},
        {"123.456", 123456},
        {"1.234,56", 1234.56},
        {"1.234.567,891", 1234567.891},
        {"1,5", 1.5},
        {" 12 ", 12},
        {"R$ 7,50", 7.5},
        {"(R$ 1,00)", -1},
        {"1e5", 100000},
        {"9.999.999.999.999,99", 9999999999999.99},  // the largest amount of the layouts
        {"9999999999999.99", 9999999999999.99},
        {"-9.999.999.999.999,99", -9999999999999.99},
        {"0,0001", 0.0001},
        {"10.000.000.000.000", std::nullopt},  // 14 whole digits: no layout holds it
        {"10000000000000", std::nullopt},
        {"-10000000000000", std::nullopt},
        {"9999999999999999", std::nullopt},
        {"1e300", std::nullopt},
        {"-1e300", std::nullopt},
        {"1e400", std::nullopt},
        {"1.2.3", std::nullopt},
        {"12.34.567", std::nullopt},
        {"1.5,3", std::nullopt},
        {"1.2345,6", std::nullopt},
        {"1,5.3", std::nullopt},
        {"1.5e1.2", std::nullopt},
        {".", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"abc", std::nullopt},
        {"7.50abc", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto v = NumeroDigitado(Q(c.text));
        EXPECT_EQ(v, c.expected) << c.text;
        // The three functions must agree on every row: the predicate is true exactly where the
        // optional holds a value.
        EXPECT_EQ(IsNumeroDigitado(Q(c.text)), c.expected.has_value()) << c.text;
        // The throwing variant reports TypeMismatch for whatever the optional leaves empty,
        // including 1e400 and amounts with too many digits, where CDbl would accept the number or
        // throw Overflow.
        if (c.expected)
            EXPECT_EQ(CNumeroDigitado(Q(c.text)), *c.expected) << c.text;
        else
            EXPECT_THROW(CNumeroDigitado(Q(c.text)), TypeMismatch) << c.text;
    }
}

TEST(VbConvert, CCurRoundsTheFourthDecimalHalfToEven)
{
    // The raw value is the amount times 10000 in a 64-bit integer, and the digits beyond it round
    // half to even: 0,00015 is 1.5 units and gives 2, 0,00025 is 2.5 and also gives 2, while
    // 0,000251 is past the half and gives 3. The largest amount, 922337203685477,5807, has more
    // digits than a double can hold, so text has to be converted without passing through one.
    const struct {
        QVariant value;
        qint64 raw;
    } cases[] = {
        {QString("1.234,5678"), 12345678},
        {QString("0,00005"), 0},
        {QString("0,00015"), 2},
        {QString("0,00025"), 2},
        {QString("0,000251"), 3},
        {QString("-0,00015"), -2},
        {QString("R$ 1.234,50"), 12345000},
        {QString("922337203685477,5807"), Q_INT64_C(9223372036854775807)},
        {2.675, 26750},
        {0.1, 1000},
        {1.00005, 10000},
        {1.00015, 10002},
        {-2.5, -25000},
        {7, 70000},
        {true, -10000},
        {QVariant(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(CCur(c.value).raw(), c.raw) << c.value.toString().toStdString();
    // 1e16 times 10000 is 1e20, beyond the roughly 9.22e18 a 64-bit integer can hold. Text and
    // double must both notice this before the value is stored.
    EXPECT_THROW(CCur(QString("1e16")), Overflow);
    EXPECT_THROW(CCur(1e16), Overflow);
    EXPECT_THROW(CCur(QString("x")), TypeMismatch);
}

TEST(VbConvert, CIntAndCLngRoundHalfToEven)
{
    // Halves go to the even neighbour, so 1.5 and 2.5 both give 2, unlike Format, which prints 3
    // for 2.5. Text and Currency follow the same rule. CLng is wider than VB's Long: 5000000000
    // passes unchanged.
    const struct {
        QVariant value;
        qint64 expected;
    } cases[] = {
        {0.5, 0},   {1.5, 2},   {2.5, 2},   {3.5, 4},     {-2.5, -2},   {-3.5, -4},
        {2.6, 3},   {-2.6, -3}, {2.4, 2},   {QString("2,5"), 2},        {QString("3,5"), 4},
        {QString("1.234"), 1234},           {QVariant::fromValue(CCur(2.5)), 2},
        {QVariant::fromValue(CCur(3.5)), 4},                            {true, -1},
        {Q_INT64_C(5000000000), Q_INT64_C(5000000000)},
    };
    for (const auto& c : cases) EXPECT_EQ(CLng(c.value), c.expected) << c.value.toString().toStdString();
    EXPECT_EQ(CInt(2.5), 2);
    EXPECT_EQ(CInt(QString("-7,5")), -8);
    // CInt is narrower than CLng: 3e9 doesn't fit 32 bits and throws, though CLng would take it.
    // CLng itself gives up past the 64-bit range, as with 1e19 below.
    EXPECT_THROW(CInt(3e9), Overflow);
    EXPECT_THROW(CLng(1e19), Overflow);
    EXPECT_THROW(CLng(QString("abc")), TypeMismatch);
    EXPECT_THROW(CLng(Null()), InvalidUseOfNull);
}

// ---------------------------------------------------------------------------------------------
// Currency

TEST(VbCurrency, ExactSumsAndRoundedProducts)
{
    // As doubles 0.1 + 0.2 differs from 0.3; as scaled integers it is 1000 + 2000 = 3000, exactly
    // equal.
    EXPECT_EQ(CCur(0.1) + CCur(0.2), CCur(0.3));
    // Relies on a default Currency being zero. Ten thousand additions of 100 raw units make
    // 1000000, exactly 100, where a sum of doubles would gather rounding error.
    Currency sum;
    for (int i = 0; i < 10000; ++i) sum += CCur(0.01);
    EXPECT_EQ(sum, Currency(100));
    // The raw product is 12345 * 15000 / 10000 = 18517.5, a true half that goes up to the even
    // 18518. The next line lands on 18502.5 and goes down to 18502; the pair tells half-to-even
    // apart from half-up.
    EXPECT_EQ((CCur(1.2345) * CCur(1.5)).raw(), 18518);  // 1,85175 -> 1,8518
    EXPECT_EQ((CCur(1.2335) * CCur(1.5)).raw(), 18502);  // 1,85025 -> 1,8502
    EXPECT_EQ((Currency(10) / Currency(3)).raw(), 33333);
    EXPECT_EQ((Currency(2) / Currency(3)).raw(), 6667);
    // Division rounds to the nearest unit and not towards zero: -6666.67 becomes -6667, mirroring
    // the positive case.
    EXPECT_EQ((Currency(-2) / Currency(3)).raw(), -6667);
    EXPECT_EQ(Currency(5) - CCur(7.25), CCur(-2.25));
    EXPECT_EQ(-Currency(5), Currency(-5));
    EXPECT_LT(CCur(1.9999), Currency(2));
    EXPECT_GT(CCur(-1), CCur(-1.0001));
    EXPECT_EQ(CCur(1234.5).toDouble(), 1234.5);
    EXPECT_EQ(CCur(1234.5).toString(), Q("1234,5"));
    EXPECT_EQ(Currency::fromRaw(-1).toString(), Q("-0,0001"));
    EXPECT_EQ(Currency().toString(), Q("0"));
    // 2.00005 is 20000.5 raw units and rounds to the even 20000, the same rule CCur applies.
    EXPECT_EQ(Currency::fromDouble(2.00005).raw(), 20000);

    // The largest raw value. One unit more must throw, not wrap round to a negative amount, and
    // the product must notice the same.
    const Currency max = Currency::fromRaw(std::numeric_limits<qint64>::max());
    EXPECT_THROW(max + Currency::fromRaw(1), Overflow);
    EXPECT_THROW(max * Currency(2), Overflow);
    // The whole amount is scaled on construction, and 10^15 * 10^4 = 10^19 no longer fits in 64
    // bits.
    EXPECT_THROW(Currency(Q_INT64_C(1000000000000000)), Overflow);
    EXPECT_THROW(Currency(1) / Currency(), DivisionByZero);
}

// ---------------------------------------------------------------------------------------------
// Rounding

TEST(VbRound, HalfToEvenAndHalfAwayFromZero)
{
    // Both functions round the decimal reading of the number and differ only on exact halves.
    // 2.665 gives 2.66 and 2.67, since 6 is already even, while 2.675 gives 2.68 either way
    // because 7 is odd. 0.285 * 100 counts as the half 28,5 and splits into 28 and 29. A negative
    // zero compares equal to 0, so the sign of a zero result is not checked.
    const struct {
        double x;
        int decimals;
        double even;  // Round
        double up;    // RoundHalfUp, as Format rounds
    } cases[] = {
        {0.5, 0, 0, 1},
        {1.5, 0, 2, 2},
        {2.5, 0, 2, 3},
        {3.5, 0, 4, 4},
        {-0.5, 0, 0, -1},
        {-1.5, 0, -2, -2},
        {-2.5, 0, -2, -3},
        {2.675, 2, 2.68, 2.68},
        {2.665, 2, 2.66, 2.67},
        {1.005, 2, 1.0, 1.01},
        {0.125, 2, 0.12, 0.13},
        {0.135, 2, 0.14, 0.14},
        {-0.125, 2, -0.12, -0.13},
        {1234.5678, 2, 1234.57, 1234.57},
        {0.285 * 100, 0, 28, 29},
        {0.1 + 0.2, 1, 0.3, 0.3},
        {0.1 + 0.2, 5, 0.3, 0.3},
        {1e15, 2, 1e15, 1e15},
        {123456.785, 2, 123456.78, 123456.79},
        {0.0004, 3, 0, 0},
        {0.0005, 3, 0, 0.001},
        {99.995, 2, 100, 100},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Round(c.x, c.decimals), c.even) << c.x << " " << c.decimals;
        EXPECT_EQ(RoundHalfUp(c.x, c.decimals), c.up) << c.x << " " << c.decimals;
    }
    EXPECT_EQ(Round(2.5), 2.0);
    // A negative number of decimals is refused, not taken as rounding to tens or hundreds.
    EXPECT_THROW(Round(1.5, -1), InvalidProcedureCall);
}

// Each row is run through FixedHalfUp and through Format and must give the same text, so one can
// replace the other for plain masks: no grouping, no literals, no sections.
TEST(VbRound, FixedHalfUpPrintsAsThePlainMasksOfFormat)
{
    const struct {
        double x;
        const char* mask;
        const char* text;
    } cases[] = {
        {2.675, "#0.00", "2,68"},
        {-2.675, "#0.00", "-2,68"},
        {99.995, "0.00", "100,00"},         // the carry makes a digit
        {9.5, "#0", "10"},
        {0.004, "0.00", "0,00"},
        {-0.004, "###0.00", "0,00"},        // no "-0,00"
        {-0.005, "0.00", "-0,01"},
        {0.0005, "0.000", "0,001"},
        {0.1 + 0.2, "0.0000", "0,3000"},
        {0, "#0", "0"},
        {1234567.891, "0.00", "1234567,89"},  // no grouping
        {99999999999.994, "0.00", "99999999999,99"},
        {12345678901.2345, "0.0000", "12345678901,2345"},  // fifteen digits
        {1.005, "0.00", "1,01"},
    };
    for (const auto& c : cases) {
        const QString mask = QString::fromLatin1(c.mask);
        // Counts the characters after the point: #0.00 has size 5 and the point at index 2, so 5 -
        // 2 - 1 = 2. A mask without a point has no decimals. This works only because the masks in
        // the table end with their decimal placeholders.
        const int decimals = mask.contains(u'.') ? int(mask.size() - mask.indexOf(u'.') - 1) : 0;
        EXPECT_EQ(FixedHalfUp(c.x, decimals), QString::fromLatin1(c.text)) << c.x << " " << c.mask;
        EXPECT_EQ(Format(c.x, mask), QString::fromLatin1(c.text)) << c.x << " " << c.mask;
    }
    // The third argument replaces the decimal comma, for output that needs a point.
    EXPECT_EQ(FixedHalfUp(-1.5, 1, u'.'), "-1.5");
    // Beyond fifteen digits only Format prints as VB does.
    EXPECT_EQ(FixedHalfUp(123456789012.34567, 4), QString());
    // What FixedHalfUp can't print comes back as an empty text, not as an exception; the negative
    // count of decimals below is treated the same way, although Round throws for it.
    EXPECT_EQ(FixedHalfUp(std::numeric_limits<double>::infinity(), 2), QString());
    EXPECT_EQ(FixedHalfUp(1, -1), QString());
}

TEST(VbRound, IntFloorsAndFixTruncates)
{
    // The two differ only for negative numbers with a fraction: Int goes down to the next lower
    // integer, -2.5 to -3, and Fix cuts the fraction off, giving -2. An exact -2.0 is left alone
    // by both.
    const struct {
        double x, intOf, fixOf;
    } cases[] = {
        {2.5, 2, 2}, {-2.5, -3, -2}, {-2.0, -2, -2}, {0.9999, 0, 0}, {-0.1, -1, 0}, {7, 7, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Int(c.x), c.intOf) << c.x;
        EXPECT_EQ(Fix(c.x), c.fixOf) << c.x;
    }
}

// ---------------------------------------------------------------------------------------------
// Strings

TEST(VbStrings, MidLeftRight)
{
    // Positions count from 1, and a length of -1 means up to the end of the text. A start past the
    // end gives an empty text, and a length that runs over is cut short; neither is an error. The
    // row with accents checks that characters are counted, not UTF-8 bytes.
    const struct {
        const char* s;
        int start, length;
        const char* expected;
    } mids[] = {
        {"abcdef", 2, 3, "bcd"}, {"abcdef", 3, -1, "cdef"}, {"abc", 5, 2, ""},
        {"abc", 4, -1, ""},      {"abc", 2, 10, "bc"},      {"ação", 1, 2, "aç"},
        {"abc", 1, 0, ""},
    };
    for (const auto& c : mids) EXPECT_EQ(Mid(Q(c.s), c.start, c.length), Q(c.expected)) << c.s;
    EXPECT_EQ(Mid(Q("abcdef"), 4), Q("def"));
    // Positions before the first character are errors, unlike positions after the last. Of the
    // negative lengths only -1 has a meaning, so -2 below throws.
    EXPECT_THROW(Mid(Q("abc"), 0), InvalidProcedureCall);
    EXPECT_THROW(Mid(Q("abc"), 1, -2), InvalidProcedureCall);

    EXPECT_EQ(Left(Q("abcdef"), 3), Q("abc"));
    EXPECT_EQ(Right(Q("abcdef"), 3), Q("def"));
    // Asking for more characters than there are returns the whole text, with no padding.
    EXPECT_EQ(Left(Q("ab"), 5), Q("ab"));
    EXPECT_EQ(Right(Q("ab"), 5), Q("ab"));
    EXPECT_EQ(Left(Q("abc"), 0), Q(""));
    EXPECT_THROW(Left(Q("abc"), -1), InvalidProcedureCall);
    EXPECT_THROW(Right(Q("abc"), -1), InvalidProcedureCall);
}

TEST(VbStrings, TrimCaseAndLength)
{
    // Only the space character is removed. In the second row the tabs stay and also shield the
    // spaces inside them, so QString::trimmed, which strips tabs too, would not pass.
    const struct {
        const char* s;
        const char* trim;
        const char* ltrim;
        const char* rtrim;
    } cases[] = {
        {"  a b  ", "a b", "a b  ", "  a b"},
        {" \t x \t ", "\t x \t", "\t x \t ", " \t x \t"},  // spaces only
        {"   ", "", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Trim(Q(c.s)), Q(c.trim)) << c.s;
        EXPECT_EQ(LTrim(Q(c.s)), Q(c.ltrim)) << c.s;
        EXPECT_EQ(RTrim(Q(c.s)), Q(c.rtrim)) << c.s;
    }
    EXPECT_EQ(UCase(Q("ação é")), Q("AÇÃO É"));
    EXPECT_EQ(LCase(Q("ÇÃO Ê")), Q("ção ê"));
    // Counts characters: the same word takes six bytes in UTF-8.
    EXPECT_EQ(Len(Q("ação")), 4);
    EXPECT_EQ(Len(Q("")), 0);
}

TEST(VbStrings, InStrReplaceSpaceStringOf)
{
    // The result is a position in the whole text, not relative to the start: looking for c from
    // position 4 of abcabc gives 6. An empty search text is found at the start position itself,
    // except where that lies beyond the text or the text is empty, which give 0. The comparison is
    // case-sensitive.
    const struct {
        int start;
        const char* s;
        const char* find;
        int expected;
    } cases[] = {
        {1, "abcabc", "c", 3}, {4, "abcabc", "c", 6}, {4, "abcabc", "bc", 5}, {1, "abc", "x", 0},
        {1, "abc", "", 1},     {2, "abc", "", 2},     {5, "abc", "", 0},      {1, "", "", 0},
        {4, "abc", "c", 0},    {1, "ABC", "b", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(InStr(c.start, Q(c.s), Q(c.find)), c.expected) << c.s << " " << c.find;
    EXPECT_EQ(InStr(Q("a;b"), Q(";")), 2);
    EXPECT_THROW(InStr(0, Q("abc"), Q("a")), InvalidProcedureCall);

    EXPECT_EQ(Replace(Q("12.345.678/0001-95"), Q("."), Q("")), Q("12345678/0001-95"));
    EXPECT_EQ(Replace(Q("aaa"), Q("a"), Q("bb")), Q("bbbbbb"));
    // An empty search text changes nothing. QString::replace would insert the replacement between
    // the characters instead.
    EXPECT_EQ(Replace(Q("abc"), Q(""), Q("x")), Q("abc"));

    EXPECT_EQ(Space(3), Q("   "));
    EXPECT_EQ(Space(0), Q(""));
    EXPECT_EQ(StringOf(3, QChar(u'0')), Q("000"));
    // Only the first character of the text is repeated, which is why the empty text further down
    // has nothing to repeat and throws.
    EXPECT_EQ(StringOf(2, Q("ab")), Q("aa"));
    EXPECT_THROW(Space(-1), InvalidProcedureCall);
    EXPECT_THROW(StringOf(1, Q("")), InvalidProcedureCall);
}

TEST(VbStrings, ChrAndAscInWindows1252)
{
    // Codes 128 to 159 are where Windows-1252 and Latin-1 differ: 128 is the euro sign, not a
    // control character. Passing the code straight to QChar would work for 199 or 231 but fail for
    // 128, 150 and 153.
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {65, "A"}, {128, "€"}, {150, "–"}, {153, "™"}, {199, "Ç"}, {231, "ç"}, {227, "ã"}, {32, " "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Chr(c.code), Q(c.text)) << c.code;
        EXPECT_EQ(Asc(Q(c.text)), c.code) << c.code;
    }
    // The round trip must hold for the whole byte range, including the few codes Windows-1252
    // leaves unassigned. Those map to the character of the same number, as the next line shows for
    // 129.
    for (int i = 0; i < 256; ++i) EXPECT_EQ(Asc(Chr(i)), i) << i;
    EXPECT_EQ(Chr(129), QString(QChar(0x81)));
    EXPECT_EQ(Asc(Q("Ção")), 199);
    // A character outside Windows-1252 gives 63, the question mark, and no error.
    EXPECT_EQ(Asc(Q("中")), 63);
    EXPECT_THROW(Chr(256), InvalidProcedureCall);
    EXPECT_THROW(Chr(-1), InvalidProcedureCall);
    EXPECT_THROW(Asc(Q("")), InvalidProcedureCall);
}

TEST(VbStrings, SplitAndJoin)
{
    // Empty text gives an empty list, where QString::split would give one empty part. Empty parts
    // between or after delimiters are kept, and an empty delimiter leaves the text whole. The
    // limit caps the number of parts, with the last one keeping the rest undivided: a|b|c with
    // limit 2 gives a and b|c. Limit 0 gives no parts and -1 means no limit.
    const struct {
        const char* s;
        const char* delimiter;
        int limit;
        QStringList expected;
    } cases[] = {
        {"a||b", "|", -1, {"a", "", "b"}},
        {"", "|", -1, {}},
        {"abc", "|", -1, {"abc"}},
        {"a|b|", "|", -1, {"a", "b", ""}},
        {"|", "|", -1, {"", ""}},
        {"a, b, c", ", ", -1, {"a", "b", "c"}},
        {"abc", "", -1, {"abc"}},
        {"a|b|c", "|", 2, {"a", "b|c"}},
        {"a|b|c", "|", 1, {"a|b|c"}},
        {"a|b|c", "|", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Split(Q(c.s), Q(c.delimiter), c.limit), c.expected) << c.s << " " << c.limit;
    // Left out, the delimiter is a space, and Join below has the same default.
    EXPECT_EQ(Split(Q("a b")), (QStringList{"a", "b"}));
    EXPECT_THROW(Split(Q("a"), Q("|"), -2), InvalidProcedureCall);
    EXPECT_EQ(Join({"a", "", "b"}, Q("|")), Q("a||b"));
    EXPECT_EQ(Join({}, Q("|")), Q(""));
    EXPECT_EQ(Join({"x", "y"}), Q("x y"));
}

// ---------------------------------------------------------------------------------------------
// Dates

TEST(VbDates, DateAdd)
{
    // Here m is the month and n the minute, while y and w add plain days just as d does. Adding
    // months, quarters or years keeps the day of the month when it exists and otherwise takes the
    // last one: 31/01/2024 plus a month is 29/02, not 02/03. Times carry across midnight and the
    // end of the year.
    const struct {
        const char* interval;
        qint64 n;
        QDateTime from, expected;
    } cases[] = {
        {"d", 1, At(2024, 2, 28, 10), At(2024, 2, 29, 10)},
        {"d", -1, At(2024, 3, 1), At(2024, 2, 29)},
        {"y", 366, At(2024, 1, 1), At(2025, 1, 1)},
        {"w", 3, At(2024, 1, 1), At(2024, 1, 4)},
        {"ww", 2, At(2024, 12, 25), At(2025, 1, 8)},
        {"m", 1, At(2024, 1, 31), At(2024, 2, 29)},
        {"m", 1, At(2023, 1, 31), At(2023, 2, 28)},
        {"m", -1, At(2024, 3, 31), At(2024, 2, 29)},
        {"m", 13, At(2024, 1, 15, 8, 30), At(2025, 2, 15, 8, 30)},
        {"M", 1, At(2024, 1, 15), At(2024, 2, 15)},
        {"q", 1, At(2024, 11, 30), At(2025, 2, 28)},
        {"yyyy", 1, At(2024, 2, 29), At(2025, 2, 28)},
        {"yyyy", -24, At(2024, 6, 1), At(2000, 6, 1)},
        {"h", 12, At(2024, 12, 31, 18), At(2025, 1, 1, 6)},
        {"h", -1, At(2024, 1, 1, 0, 30), At(2023, 12, 31, 23, 30)},
        {"n", -30, At(2024, 1, 1, 0, 10), At(2023, 12, 31, 23, 40)},
        {"n", 90, At(2024, 1, 1, 23, 0), At(2024, 1, 2, 0, 30)},
        {"s", 86400, At(2024, 2, 28, 12), At(2024, 2, 29, 12)},
        {"s", 61, At(2024, 2, 28, 12), At(2024, 2, 28, 12, 1, 1)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateAdd(Q(c.interval), c.n, c.from), c.expected)
            << c.interval << " " << c.n << " " << c.from.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(DateAdd(Q("d"), 30, QDate(2024, 1, 15)), QDate(2024, 2, 14));
    // For a QDate the result is compared as a date: 25 hours after midnight on the 15th is 01:00
    // on the 16th, and the hour doesn't show.
    EXPECT_EQ(DateAdd(Q("h"), 25, QDate(2024, 1, 15)), QDate(2024, 1, 16));
    EXPECT_THROW(DateAdd(Q("x"), 1, QDate(2024, 1, 1)), InvalidProcedureCall);
    // The year would be 10024, past the last one VB dates can hold, 9999.
    EXPECT_THROW(DateAdd(Q("yyyy"), 8000, QDate(2024, 1, 1)), InvalidProcedureCall);
}

TEST(VbDates, DateDiffCountsBoundaries)
{
    // Counts the boundaries crossed, not the time elapsed: two minutes across midnight make 1 day,
    // and 31/12 to 01/01 makes 1 year. The interval w is the exception, counting full spans of
    // seven days, so the 13 days from 1 to 14 January give 1. The interval ww counts the Sundays
    // passed, and swapping the dates changes the sign.
    const struct {
        const char* interval;
        QDateTime a, b;
        qint64 expected;
    } cases[] = {
        {"d", At(2024, 1, 1), At(2024, 3, 1), 60},
        {"d", At(2024, 1, 1, 23, 59), At(2024, 1, 2, 0, 1), 1},
        {"d", At(2024, 1, 2, 0, 1), At(2024, 1, 1, 23, 59), -1},
        {"y", At(2023, 1, 1), At(2024, 1, 1), 365},
        {"m", At(2024, 1, 31), At(2024, 2, 1), 1},
        {"m", At(2023, 11, 15), At(2024, 2, 1), 3},
        {"m", At(2024, 2, 1), At(2023, 11, 15), -3},
        {"yyyy", At(2023, 12, 31), At(2024, 1, 1), 1},
        {"yyyy", At(2024, 1, 1), At(2024, 12, 31), 0},
        {"q", At(2024, 3, 31), At(2024, 4, 1), 1},
        {"w", At(2024, 1, 1), At(2024, 1, 14), 1},
        {"w", At(2024, 1, 14), At(2024, 1, 1), -1},
        {"ww", At(2024, 1, 6), At(2024, 1, 7), 1},   // Saturday -> Sunday
        {"ww", At(2024, 1, 7), At(2024, 1, 13), 0},  // Sunday -> Saturday
        {"ww", At(2024, 1, 7), At(2024, 1, 14), 1},
        {"h", At(2024, 1, 1, 10, 59), At(2024, 1, 1, 11, 0), 1},
        {"h", At(2024, 1, 1, 23), At(2024, 1, 2, 1), 2},
        {"n", At(2024, 1, 1, 10, 0, 59), At(2024, 1, 1, 10, 1, 0), 1},
        {"s", At(2024, 1, 1, 23, 59, 59), At(2024, 1, 2), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateDiff(Q(c.interval), c.a, c.b), c.expected)
            << c.interval << " " << c.a.toString(Qt::ISODate).toStdString() << " "
            << c.b.toString(Qt::ISODate).toStdString();
    EXPECT_EQ(DateDiff(Q("d"), QDate(2024, 12, 25), QDate(2025, 1, 24)), 30);
    // With weeks starting on Monday, Sunday 07/01 -> Monday 08/01 crosses one.
    EXPECT_EQ(DateDiff(Q("ww"), QDate(2024, 1, 7), QDate(2024, 1, 8), vbMonday), 1);
    EXPECT_THROW(DateDiff(Q("x"), QDate(2024, 1, 1), QDate(2024, 1, 2)), InvalidProcedureCall);
}

TEST(VbDates, DateSerialCarriesOver)
{
    // Out-of-range parts move the date instead of failing. Day 0 is the last day of the month
    // before and month 0 the December before; 2024, 14, 31 becomes day 31 of February 2025, which
    // runs on to 3 March. Two-digit years split between 29 and 30: 29 is 2029 and 30 is 1930.
    const struct {
        int y, m, d;
        QDate expected;
    } cases[] = {
        {2024, 13, 1, QDate(2025, 1, 1)},   {2024, 3, 0, QDate(2024, 2, 29)},
        {2023, 3, 0, QDate(2023, 2, 28)},   {2024, 1, -1, QDate(2023, 12, 30)},
        {2024, 0, 1, QDate(2023, 12, 1)},   {2024, -1, 1, QDate(2023, 11, 1)},
        {2024, 2, 30, QDate(2024, 3, 1)},   {2024, 14, 31, QDate(2025, 3, 3)},
        {2024, 12, 32, QDate(2025, 1, 1)},  {24, 1, 1, QDate(2024, 1, 1)},
        {29, 1, 1, QDate(2029, 1, 1)},      {30, 1, 1, QDate(1930, 1, 1)},
        {99, 12, 31, QDate(1999, 12, 31)},
    };
    for (const auto& c : cases) EXPECT_EQ(DateSerial(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_THROW(DateSerial(10000, 1, 1), InvalidProcedureCall);
}

TEST(VbDates, DayMonthYearWeekday)
{
    const QDate d(2024, 12, 25);
    EXPECT_EQ(Day(d), 25);
    EXPECT_EQ(Month(d), 12);
    EXPECT_EQ(Year(d), 2024);
    // Days are numbered from 1, starting at the first day of the week passed in, with Sunday as
    // the default. The same Wednesday is therefore 4, or 3 when weeks start on Monday.
    const struct {
        QDate date;
        int sunday, monday;
    } cases[] = {
        {QDate(2024, 12, 22), 1, 7},  // Sunday
        {QDate(2024, 12, 23), 2, 1},  // Monday
        {QDate(2024, 12, 25), 4, 3},  // Wednesday
        {QDate(2024, 12, 28), 7, 6},  // Saturday
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Weekday(c.date), c.sunday) << c.date.toString().toStdString();
        EXPECT_EQ(Weekday(c.date, vbMonday), c.monday) << c.date.toString().toStdString();
    }
}

TEST(VbDates, IsDateAndCDate)
{
    // Accepts day first, or year first with four digits, with the same separator in both places.
    // Nothing is reinterpreted to make a date fit, so 12/25/2024 is refused. A time after the date
    // must be valid but is dropped from the result, and a time on its own falls on day zero,
    // 30/12/1899.
    const struct {
        const char* text;
        bool isDate;
        QDate date;
    } cases[] = {
        {"25/12/2024", true, QDate(2024, 12, 25)},
        {"25/12/24", true, QDate(2024, 12, 25)},
        {"01/01/29", true, QDate(2029, 1, 1)},
        {"01/01/30", true, QDate(1930, 1, 1)},
        {"2024-12-25", true, QDate(2024, 12, 25)},
        {"5/3/2024", true, QDate(2024, 3, 5)},
        {"25-12-2024", true, QDate(2024, 12, 25)},
        {"25.12.2024", true, QDate(2024, 12, 25)},
        {" 25/12/2024 ", true, QDate(2024, 12, 25)},
        {"25/12/2024 14:30", true, QDate(2024, 12, 25)},
        {"25/12/2024 14:30:15", true, QDate(2024, 12, 25)},
        {"29/02/2024", true, QDate(2024, 2, 29)},
        {"14:30", true, QDate(1899, 12, 30)},
        {"29/02/2023", false, {}},
        {"31/02/2024", false, {}},
        {"12/25/2024", false, {}},  // no month/day swapping
        {"2024-13-01", false, {}},
        {"25/12-2024", false, {}},
        {"25/12/202", false, {}},
        {"25122024", false, {}},
        {"25/12", false, {}},
        {"25/12/2024 25:00", false, {}},
        {"", false, {}},
        {"abc", false, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsDate(Q(c.text)), c.isDate) << c.text;
        // Whatever IsDate refuses, CDate must reject with TypeMismatch; the date column counts
        // only for accepted texts.
        if (c.isDate)
            EXPECT_EQ(CDate(Q(c.text)), c.date) << c.text;
        else
            EXPECT_THROW(CDate(Q(c.text)), TypeMismatch) << c.text;
    }
    // The fraction is the time of day and is cut, not rounded: 45651.75 is still the 25th.
    EXPECT_EQ(CDate(45651.75), QDate(2024, 12, 25));
    EXPECT_EQ(CDate(At(2024, 12, 25, 23, 59)), QDate(2024, 12, 25));
    EXPECT_THROW(CDate(Null()), InvalidUseOfNull);
}

// Dates as a clerk types them into a date box: the year typed is the year taken, a short year
// is this century's, and the year left out is the current one.
TEST(VbDates, DataDigitadaReadsADateAsTheClerkMeansIt)
{
    // Today is passed in, so the result doesn't depend on the clock. Its year differs from the
    // 2026 typed in most rows, which shows whether the year came from the text or was filled in.
    const QDate hoje(2027, 1, 15);
    // Without separators the number of digits decides: four are day and month, six add a short
    // year, eight a full year, and other lengths are refused. Short years stay in this century, so
    // 99 is 2099, where CDate would follow the 1930 split. 290227 fails because 2027 has no 29
    // February, and a text with a time after the date is refused too.
    const struct {
        const char* digitado;
        QDate esperada;  // null: no date
    } casos[] = {
        {"311226", QDate(2026, 12, 31)},   {"31/12/26", QDate(2026, 12, 31)}, {"31-12-26", QDate(2026, 12, 31)},
        {"31.12.26", QDate(2026, 12, 31)}, {"3112", QDate(2027, 12, 31)},     {"31/12", QDate(2027, 12, 31)},
        {"31122026", QDate(2026, 12, 31)}, {"31/12/2026", QDate(2026, 12, 31)}, {" 1/2/2026 ", QDate(2026, 2, 1)},
        {"010100", QDate(2000, 1, 1)},     {"311299", QDate(2099, 12, 31)},   {"29/02/28", QDate(2028, 2, 29)},
        {"2026-12-31", QDate(2026, 12, 31)}, {"01010100", QDate(100, 1, 1)},  {"31129999", QDate(9999, 12, 31)},
        {"31/02/2026", {}}, {"32122026", {}}, {"290227", {}}, {"0012", {}}, {"3113", {}}, {"12/2026", {}},
        {"31/12-26", {}},   {"3112202", {}},  {"31122", {}},  {"abc", {}},  {"", {}},     {"31/12/026", {}},
        {"01010099", {}},   {"311226 10:00", {}},
    };
    for (const auto& c : casos) {
        const auto d = DataDigitada(QString::fromLatin1(c.digitado), hoje);
        // An empty optional turns into the null QDate that a {} row holds, so one comparison
        // covers both outcomes.
        EXPECT_EQ(d.value_or(QDate()), c.esperada) << c.digitado;
    }
}

TEST(VbDates, HoraDigitadaReadsATimeAsTheClerkTypesIt)
{
    // Without colons, three or four digits are hours and minutes and six include the seconds. Five
    // digits are refused, as is an hour alone. With colons the minutes need both digits, so 14:3
    // fails, and hours stop at 23.
    const struct {
        const char* digitado;
        QTime esperada;  // null: no time
    } casos[] = {
        {"8:30", QTime(8, 30)},       {"08:30", QTime(8, 30)},   {"830", QTime(8, 30)},
        {"0830", QTime(8, 30)},       {"1430", QTime(14, 30)},   {"14:30:15", QTime(14, 30, 15)},
        {"143015", QTime(14, 30, 15)}, {" 0:00 ", QTime(0, 0)},  {"23:59:59", QTime(23, 59, 59)},
        {"2359", QTime(23, 59)},
        {"25:00", {}}, {"24:00", {}}, {"12:60", {}}, {"12:30:60", {}}, {"2460", {}}, {"83015", {}},
        {"8", {}},     {"14", {}},    {"8h30", {}},  {"ab:cd", {}},    {"", {}},     {"14:3", {}},
        {"1430:00", {}},
    };
    for (const auto& c : casos) {
        const auto h = HoraDigitada(QString::fromLatin1(c.digitado));
        // A missing time becomes the null QTime of the {} rows; midnight is a valid QTime and
        // stays distinct from it.
        EXPECT_EQ(h.value_or(QTime()), c.esperada) << c.digitado;
    }
    // What older versions stored: the typed text with ":00" after it.
    EXPECT_EQ(HoraGuardada("8:30:00").value_or(QTime()), QTime(8, 30));
    // HoraDigitada refuses this very text. Here the trailing :00 must not keep the 1430 in front
    // of it from being read as 14:30.
    EXPECT_EQ(HoraGuardada("1430:00").value_or(QTime()), QTime(14, 30));
    EXPECT_EQ(HoraGuardada("14:30:00").value_or(QTime()), QTime(14, 30));
    // Accepting the stored form doesn't loosen the range: 25 is still no hour.
    EXPECT_FALSE(HoraGuardada("2530:00"));
}

TEST(VbDates, SerialNumbers)
{
    EXPECT_EQ(DateToSerial(At(1899, 12, 30)), 0.0);
    EXPECT_EQ(DateToSerial(At(2024, 12, 25, 12)), 45651.5);
    EXPECT_EQ(SerialToDate(45651.5), At(2024, 12, 25, 12));
    // For negative serials the whole part counts days back, but the fraction still runs forward
    // within that day: -1.25 is 29/12/1899 at 06:00. Plain arithmetic would give 18:00 on the
    // 28th. The next line checks that the way back agrees.
    EXPECT_EQ(SerialToDate(-1.25), At(1899, 12, 29, 6));
    EXPECT_EQ(DateToSerial(At(1899, 12, 29, 6)), -1.25);
    // Ten million days is over 27000 years, far past the year 9999.
    EXPECT_THROW(SerialToDate(1e7), Overflow);
}

// ---------------------------------------------------------------------------------------------

TEST(VbLocale, ResultsDoNotDependOnTheMachineLocale)
{
    // Copies the default locale so that it can be restored at the end; the default is shared by
    // the whole process.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Any comma-decimal C locale the machine has; none is fine too.
    const char* c = std::setlocale(LC_ALL, "de_DE.UTF-8");
    // setlocale returns null and changes nothing when a locale isn't installed, so a second one is
    // tried. Its result needs no check: the test then runs under the locale already in force.
    if (!c) std::setlocale(LC_ALL, "pt_BR.UTF-8");

    // The two settings pull in opposite directions: the English QLocale would swap point and comma
    // and give English day names, while a C locale with a decimal comma would make strtod stop at
    // the point in 1.5. The results must match those under the normal settings.
    EXPECT_EQ(Format(1234.5, Q("#,##0.00")), Q("1.234,50"));
    EXPECT_EQ(Format(1234.5, Q("Currency")), Q("R$ 1.234,50"));
    EXPECT_EQ(Format(QDate(2024, 12, 25), Q("dddd, d mmmm")), Q("quarta-feira, 25 dezembro"));
    EXPECT_EQ(CDbl(QString("1.234,56")), 1234.56);
    EXPECT_EQ(Val(Q("1.5")), 1.5);
    EXPECT_EQ(CStr(0.5), Q("0,5"));

    // Goes back to the locale a C program starts in. Left changed, either setting would carry over
    // into tests run later in the same process.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(before);
}
