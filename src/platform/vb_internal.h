// Shared inside the vb module only: decimal digits, value kinds, date serials.
#pragma once

#include "platform/vb.h"

#include <optional>
#include <string>

namespace vb::detail {

// value = (neg ? -1 : 1) * digits * 10^pow; digits carry no leading or trailing zeros and are
// empty for zero.
struct Dec {
    bool neg = false;
    std::string digits;
    int pow = 0;
    bool isZero() const { return digits.empty(); }
    // Digits before the decimal point (may be zero or negative for values below 1).
    int magnitude() const { return int(digits.size()) + pow; }
};

enum class RoundMode { HalfAwayFromZero, HalfToEven };
enum class ParseResult { Ok, NotNumber, Overflow };
enum class Kind { Empty, Null, Bool, Integer, Double, Currency, Text, Date, Other };

struct DT {
    QDate date;
    QTime time;
};

void normalize(Dec& d);
Dec decFromDouble(double x);
Dec decFromInt(qint64 v);
Dec decFromCurrency(Currency c);
// Nearest double; Overflow beyond its range, 0 below it.
double decToDouble(const Dec& d);
// Keeps at most `decimals` decimals.
Dec roundDec(Dec d, int decimals, RoundMode mode);
// For a value already rounded to `decimals`: the integer digits without leading zeros ("" for
// a zero integer part) and exactly `decimals` fraction digits.
void splitDec(const Dec& d, int decimals, std::string& intPart, std::string& frac);
// The pt-BR reading of a number in a text (IsNumeric / CDbl).
ParseResult parseNumberText(QStringView s, Dec& out);

Kind kindOf(const QVariant& v);
// For QDate, QDateTime and QTime values.
std::optional<DT> dateTimeOf(const QVariant& v);
double serialOf(const QDate& date, const QTime& time);
// Overflow outside 01/01/100 .. 31/12/9999.
DT dtOfSerial(double serial);
int twoDigitYear(int y);
std::optional<DT> parseDateText(const QString& text);
// The value as decimal digits: Empty 0, True -1, a date its serial, a text the number it
// holds; nullopt for a text that holds no number and for types that are no number at all.
std::optional<Dec> numericDec(const QVariant& v, Kind kind);

}  // namespace vb::detail
