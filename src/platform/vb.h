// The VB6 run-time semantics the windows rely on, pinned to the Brazilian regional settings
// (decimal comma, thousands point, dd/mm/yyyy, currency "R$ ") whatever the machine's locale.
//
// Values come in as QVariant, read the way a VB Variant is:
//   - an invalid QVariant() is Empty (a number 0, an empty text);
//   - a valid but null QVariant (a NULL column) is Null;
//   - strings, numbers (int, qint64, double...), bool (True = -1), QDate / QDateTime / QTime
//     and vb::Currency (QVariant::fromValue) are what they say.
//
// Decimal digits of a double are read as VB reads them: its 15 significant digits. Rounding
// works on those digits, so 2.675 is 2.675 (not 2.67499999...) and 0.1 + 0.2 is 0.3.
//
// Errors are thrown as vb::Error subclasses carrying VB's number and Portuguese text.
#pragma once

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QMetaType>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTime>
#include <QtCore/QVariant>

#include <compare>
#include <optional>
#include <stdexcept>

namespace vb {

// ---------------------------------------------------------------------------------------------
// Run-time errors

class Error : public std::runtime_error {
public:
    Error(int number, const QString& description);
    int number() const { return number_; }
    QString description() const { return QString::fromUtf8(what()); }

private:
    int number_;
};

// 5 "Chamada de procedimento ou argumento inválido"
class InvalidProcedureCall : public Error {
public:
    InvalidProcedureCall();
};
// 6 "Estouro"
class Overflow : public Error {
public:
    Overflow();
};
// 11 "Divisão por zero"
class DivisionByZero : public Error {
public:
    DivisionByZero();
};
// 13 "Tipo incompatível"
class TypeMismatch : public Error {
public:
    TypeMismatch();
};
// 94 "Uso inválido de Null"
class InvalidUseOfNull : public Error {
public:
    InvalidUseOfNull();
};

// ---------------------------------------------------------------------------------------------
// Currency: a count of ten-thousandths in 64 bits, range +-922337203685477,5807.
// Sums are exact; * and / round the fourth decimal half to even (as CCur does); any result
// out of range throws Overflow, a division by zero throws DivisionByZero.

class Currency {
public:
    static constexpr qint64 Scale = 10000;

    constexpr Currency() = default;
    // Whole units: Currency(5) is 5,0000. No implicit conversions: a double goes through
    // CCur() or fromDouble(), so 2.5 never turns silently into 2.
    explicit constexpr Currency(int units) : raw_(qint64(units) * Scale) {}
    explicit Currency(qint64 units);
    explicit Currency(double) = delete;

    static constexpr Currency fromRaw(qint64 tenThousandths)
    {
        Currency c;
        c.raw_ = tenThousandths;
        return c;
    }
    // The double's 15 significant digits, fourth decimal rounded half to even.
    static Currency fromDouble(double value);

    constexpr qint64 raw() const { return raw_; }
    double toDouble() const;
    // As CStr gives it: "1234,5", "-0,0001", "0".
    QString toString() const;

    Currency operator-() const;
    Currency& operator+=(Currency other);
    Currency& operator-=(Currency other);
    Currency& operator*=(Currency other);
    Currency& operator/=(Currency other);
    friend Currency operator+(Currency a, Currency b) { return a += b; }
    friend Currency operator-(Currency a, Currency b) { return a -= b; }
    friend Currency operator*(Currency a, Currency b) { return a *= b; }
    friend Currency operator/(Currency a, Currency b) { return a /= b; }
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr std::strong_ordering operator<=>(Currency a, Currency b) = default;

private:
    qint64 raw_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Format
//
// Numbers, with user masks:
//   0 digit or zero; # digit or nothing; the first . is the decimal separator, printed ",";
//   a , after a digit placeholder turns on grouping, printed "."; % multiplies by 100;
//   E+ E- e+ e- exponent; \x and "text" are literals, every other character too;
//   up to four sections "positive;negative;zero;null" (an empty section uses the first).
//   Digits fill the placeholders from the right; digits beyond them go to the first one.
//   Once a 0 placeholder (or a digit) has been written, the # to its right print zeros too:
//   Format(191, "0##\.###\.###\-##") = "000.000.001-91". Literals always print:
//   Format(5, "#\-#") = "-5". Format(0, "#0") = "0", Format(0, "#") = "".
//   The decimals shown are rounded half away from zero: Format(2.675, "0.00") = "2,68".
//   With one section a negative value gets "-" just before its first digit placeholder;
//   a value that rounds to all zeros gets no sign (VB printed "-0,00"; fiscal files reject it).
//   A , just before the decimal point does not scale by 1000 (no mask here uses it).
// Named numeric formats (any letter case): "Currency" "R$ 1.234,50", negative "-R$ 1.234,50"
//   (the current pt-BR regional setting; older Windows showed "(R$ 1.234,50)"); "Fixed"
//   "1234,50"; "Standard" "1.234,50"; "Percent" "12,50%"; "Scientific" "1,23E+03";
//   "General Number" and an empty mask: CStr, up to 15 significant digits, no grouping,
//   exponent form from 1E+15 up and below 1E-04 ("1E+15", "1,5E-05").
// Dates and times: d dd ddd dddd ddddd(short date) w ww m mm mmm mmmm q y yy yyyy
//   h hh n nn s ss ttttt AM/PM am/pm A/P a/p c, "/" and ":" as themselves; m or mm after an
//   hour (before any day) is minutes: "yyyymmddhhmmss" works. Named: "Short Date"
//   ("25/12/2024"), "General Date", "Long Time" ("14:05:09"), "Short Time" ("14:05").
//   Day and month names are Portuguese ("dez", "dezembro", "qua", "quarta-feira").
// The mask's kind is set by its first token: a numeric mask formats a date as its serial
//   number, a date mask formats a number as the date of that serial (days since 30/12/1899).
// Text values: an empty mask gives the text; a numeric mask formats the number the text
//   holds under pt-BR reading (IsNumeric), a date mask the date it holds (IsDate); a text
//   that holds none is returned unchanged (Format("abc", "000") = "abc").
// Empty and Null give "". Booleans: "Verdadeiro"/"Falso" with no mask, -1/0 with a mask.
QString Format(const QVariant& value, const QString& mask = {});
QString Format(const Currency& value, const QString& mask = {});
// Format(value) with no mask.
QString CStr(const QVariant& value);

// ---------------------------------------------------------------------------------------------
// Conversions
//
// A text is numeric under the pt-BR reading VB used: blanks around; a sign before or after
// ("-5", "5-"); parentheses for a negative "(5)"; "R$" before or after; "." as thousands
// separator anywhere after the first digit ("1.234,56", and also "12.5" = 125);
// one "," as decimal separator (",5" = 0,5); an exponent "1e5", "1,5E-3" (not together with
// "R$"); "&H1F" hex and "&O17" octal.
// IsNumeric: "" and "  " no; Empty yes, Null no; booleans yes; dates no.
bool IsNumeric(const QVariant& value);
// VB's Val: blanks, tabs and line feeds are dropped wherever they are; then an optional sign,
// digits with "." as the decimal point always, an optional exponent (e, E, d, D); it stops at
// the first other character: Val("12abc") = 12, Val("1,5") = 1, Val("") = 0,
// Val("1 2 3") = 123. "&H"/"&O": hex/octal; four digits or less read as a 16-bit Integer
// ("&HFFFF" = -1), up to eight as a 32-bit Long. Too big throws Overflow.
double Val(const QString& text);
// Numbers as they are; a text by the pt-BR reading (TypeMismatch when not numeric); Empty 0;
// Null throws InvalidUseOfNull; True -1; a date its serial number. Beyond the range of a
// double throws Overflow.
double CDbl(const QVariant& value);
// A number a clerk typed in a box of amounts, quantities, rates or weights. Read as CDbl
// reads a text ("1.234,56", "R$ 7,50", "-5", "1,5"), with one difference: a point is the
// thousands separator only where the digits before it are 1 to 3 not starting with 0 and
// every point is followed by exactly three digits ("1.234", "1.234.567"); otherwise a single
// point with no comma is the decimal separator, as a numeric keypad types it ("7.50" 7,5,
// "0.1", "1234.5678"), and any other point makes the text no number ("1.2.3", "1.5,3").
// Empty as well when the text holds no number, or a value of 10^13 or more either way: no
// amount of the fiscal layouts (13 whole digits) and no Currency holds it ("1e300").
std::optional<double> NumeroDigitado(const QString& text);
// The same reading for a window's own checks: a box that holds such a number, and its value
// (TypeMismatch when it holds none).
bool IsNumeroDigitado(const QString& text);
double CNumeroDigitado(const QString& text);
// The largest magnitude a typed number may reach (excluded).
inline constexpr double kLimiteDigitado = 1e13;

// As CDbl, rounded to four decimals half to even; a numeric text is taken digit for digit.
Currency CCur(const QVariant& value);
// As CDbl, rounded to a whole number half to even (CLng(2.5) = 2, CLng(3.5) = 4).
// Out of the range of qint64 (CLng) or int (CInt) throws Overflow. VB's own limits were
// 32 and 16 bits; callers that need them check themselves.
qint64 CLng(const QVariant& value);
int CInt(const QVariant& value);

// ---------------------------------------------------------------------------------------------
// Rounding, on the 15 significant digits of the value.
//
// VB's Round: half to even. Round(0.5) = 0, Round(1.5) = 2, Round(2.5) = 2,
// Round(2.675, 2) = 2.68 (7 is odd), Round(2.665, 2) = 2.66. Negative decimals throw
// InvalidProcedureCall.
double Round(double x, int decimals = 0);
// Half away from zero, as Format and the named format "Currency" round:
// RoundHalfUp(2.5, 0) = 3, RoundHalfUp(-2.5, 0) = -3, RoundHalfUp(1.005, 2) = 1.01.
double RoundHalfUp(double x, int decimals);
// x rounded as RoundHalfUp rounds it, as the plain masks of Format print it ("#0.00" ->
// "-1234,50", never "-0,00", no grouping), with `point` between whole and decimals. Empty when
// the rounded value would hold more than 15 digits: only Format itself prints those as VB does.
QString FixedHalfUp(double x, int decimals, QChar point = u',');
// Int: the largest whole number not above x (Int(-2.5) = -3). Fix: drops the fraction
// (Fix(-2.5) = -2).
double Int(double x);
double Fix(double x);

// ---------------------------------------------------------------------------------------------
// Strings (positions 1-based, counts in UTF-16 units as VB counted characters).
// A negative count or a start below 1 throws InvalidProcedureCall, as in VB.

// length -1 is "to the end"; start beyond the end gives "".
QString Mid(const QString& s, int start, int length = -1);
QString Left(const QString& s, int length);
QString Right(const QString& s, int length);
// Spaces only (char 32); tabs and line ends stay.
QString Trim(const QString& s);
QString LTrim(const QString& s);
QString RTrim(const QString& s);
QString UCase(const QString& s);
QString LCase(const QString& s);
int Len(const QString& s);
// Position of find in s from start, 0 when absent; an empty find gives start when
// start <= Len(s), else 0. Case-sensitive (vbBinaryCompare).
int InStr(const QString& s, const QString& find);
int InStr(int start, const QString& s, const QString& find);
// An empty find leaves s unchanged.
QString Replace(const QString& s, const QString& find, const QString& replacement);
QString Space(int count);
// VB's String(n, ch); with a text, its first character (an empty text throws).
QString StringOf(int count, QChar ch);
QString StringOf(int count, const QString& ch);
// Windows-1252: Chr(128) = "€", Asc("€") = 128; codes beyond 0..255 throw; a character
// outside the code page gives 63 ("?"); Asc("") throws.
QString Chr(int code);
int Asc(const QString& s);
// Split("a||b", "|") = {"a", "", "b"}; Split("", "|") = {} (VB's empty array, UBound -1);
// an empty delimiter gives {s}. limit > 0 caps the pieces, the last one keeping the rest.
QStringList Split(const QString& s, const QString& delimiter = QStringLiteral(" "),
                  int limit = -1);
QString Join(const QStringList& parts, const QString& delimiter = QStringLiteral(" "));

// ---------------------------------------------------------------------------------------------
// Dates. Date-times are naive (no time zone arithmetic): the result keeps the input's
// time spec. Years must stay within 100..9999 (InvalidProcedureCall otherwise).

enum DayOfWeek {
    vbSunday = 1,
    vbMonday,
    vbTuesday,
    vbWednesday,
    vbThursday,
    vbFriday,
    vbSaturday
};

// Intervals (any case): "yyyy" years, "q" quarters, "m" months, "y" "d" "w" days, "ww" weeks,
// "h" hours, "n" minutes, "s" seconds. Adding months keeps the day, or the month's last day:
// DateAdd("m", 1, 31/01/2024) = 29/02/2024. An unknown interval throws InvalidProcedureCall.
QDateTime DateAdd(const QString& interval, qint64 number, const QDateTime& date);
QDate DateAdd(const QString& interval, qint64 number, const QDate& date);
// Boundaries crossed from a to b (negative when b is earlier): "yyyy" 31/12/2023 -> 01/01/2024
// is 1; "m" months; "q" quarters; "d"/"y" calendar days; "w" whole weeks (days / 7 truncated);
// "ww" first days of the week (firstDay) crossed; "h" "n" "s" hour/minute/second marks.
qint64 DateDiff(const QString& interval, const QDateTime& a, const QDateTime& b,
                DayOfWeek firstDay = vbSunday);
qint64 DateDiff(const QString& interval, const QDate& a, const QDate& b,
                DayOfWeek firstDay = vbSunday);
// Months and days out of range carry over: (2024, 13, 1) = 01/01/2025, (2024, 3, 0) =
// 29/02/2024, (2024, 1, -1) = 30/12/2023. Years 0..29 are 2000..2029, 30..99 are 1930..1999.
QDate DateSerial(int year, int month, int day);
int Day(const QDate& date);
int Month(const QDate& date);
int Year(const QDate& date);
// 1..7 counted from firstDay: with vbSunday a Sunday is 1 and a Saturday 7.
int Weekday(const QDate& date, DayOfWeek firstDay = vbSunday);
// A pt-BR date text: "dd/mm/yyyy", "d/m/yy", with "/", "-" or "." between the parts, or
// "yyyy-mm-dd"; optionally followed by a time "hh:mm" or "hh:mm:ss"; a time alone is a time
// of 30/12/1899. Blanks around are allowed. Two-digit years: 00..29 are 2000..2029, 30..99
// 1930..1999. VB's guessing of other orders ("12/25/2024" as 25 December) is not done:
// such texts are not dates. Month names are not read.
bool IsDate(const QString& text);
// A date from a text (IsDate rules), a QDate / QDateTime (its date), or a number (its serial).
// Anything else throws TypeMismatch; Null throws InvalidUseOfNull.
QDate CDate(const QVariant& value);
// A date a clerk typed in a date box: "311226", "31/12/26" and "31-12-26" are 31/12/2026 (a
// two-digit year is always 20yy: the documents and periods the boxes hold are this century's);
// "3112" and "31/12" are in hoje's year; "31122026", "31/12/2026" and "1/2/2026" as written;
// "2026-12-31" as the boxes show a stored date. Blanks around are allowed. Empty when the
// text is no date of the calendar (31/02/2026, 32122026, "12/2026", letters) or its year lies
// outside 100..9999. Never another year than the one typed.
std::optional<QDate> DataDigitada(const QString& text, const QDate& hoje);
// A time a clerk typed in a time box: "8:30", "08:30", "830", "0830", "1430", "14:30:15",
// "143015". Empty when it is no time of the day (25:00, 12:60, letters, "8").
std::optional<QTime> HoraDigitada(const QString& text);
// A time as a window stored it: as HoraDigitada reads it, or the typed text with ":00" put after
// it, as older versions stored what was typed ("1430:00", "8:30:00").
std::optional<QTime> HoraGuardada(const QString& text);
// Serial numbers: days since 30/12/1899, the time as the fraction.
double DateToSerial(const QDateTime& dt);
QDateTime SerialToDate(double serial);

}  // namespace vb

Q_DECLARE_METATYPE(vb::Currency)
