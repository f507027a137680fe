// Numbers, conversions, rounding and Format of the VB run-time, with pt-BR settings fixed.
//
// Everything numeric goes through Dec, a decimal digit string with a power of ten, so that
// rounding, masks and conversions from text never see binary artefacts.
#include "platform/vb.h"

#include "platform/vb_internal.h"

#include <QtCore/QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace vb {

// ---------------------------------------------------------------------------------------------
// Errors

Error::Error(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number)
{
}

InvalidProcedureCall::InvalidProcedureCall()
    : Error(5, QString::fromUtf8("Chamada de procedimento ou argumento inválido"))
{
}
Overflow::Overflow() : Error(6, QString::fromUtf8("Estouro")) {}
DivisionByZero::DivisionByZero() : Error(11, QString::fromUtf8("Divisão por zero")) {}
TypeMismatch::TypeMismatch() : Error(13, QString::fromUtf8("Tipo incompatível")) {}
InvalidUseOfNull::InvalidUseOfNull() : Error(94, QString::fromUtf8("Uso inválido de Null")) {}

namespace detail {

// ---------------------------------------------------------------------------------------------
// Decimal digits

void normalize(Dec& d)
{
    const auto lead = d.digits.find_first_not_of('0');
    if (lead == std::string::npos) {
        d.digits.clear();
        d.pow = 0;
        return;
    }
    d.digits.erase(0, lead);
    const auto last = d.digits.find_last_not_of('0');
    d.pow += int(d.digits.size() - 1 - last);
    d.digits.resize(last + 1);
}

Dec decFromDouble(double x)
{
    Dec d;
    if (x == 0 || !std::isfinite(x)) return d;
    // VB reads a double through its 15 significant digits.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
    const std::string_view s(buf, size_t(r.ptr - buf));
    size_t i = 0;
    if (s[0] == '-') {
        d.neg = true;
        i = 1;
    }
    const size_t e = s.find('e');
    for (; i < e; ++i)
        if (s[i] != '.') d.digits += s[i];
    size_t p = e + 1;
    bool expNeg = false;
    if (s[p] == '+' || s[p] == '-') expNeg = s[p++] == '-';
    int exp = 0;
    std::from_chars(s.data() + p, s.data() + s.size(), exp);
    d.pow = (expNeg ? -exp : exp) - 14;
    normalize(d);
    return d;
}

Dec decFromInt(qint64 v)
{
    Dec d;
    d.neg = v < 0;
    const quint64 u = d.neg ? quint64(0) - quint64(v) : quint64(v);
    d.digits = std::to_string(u);
    normalize(d);
    if (d.isZero()) d.neg = false;
    return d;
}

Dec decFromCurrency(Currency c)
{
    Dec d = decFromInt(c.raw());
    if (!d.isZero()) d.pow -= 4;
    return d;
}

double decToDouble(const Dec& d)
{
    if (d.isZero()) return 0.0;
    const std::string s = d.digits + "e" + std::to_string(d.pow);
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        if (d.magnitude() > 0) throw Overflow();
        return 0.0;
    }
    return d.neg ? -v : v;
}

Dec roundDec(Dec d, int decimals, RoundMode mode)
{
    if (d.isZero() || d.pow >= -decimals) return d;
    const int len = int(d.digits.size());
    const int kept = len - (-decimals - d.pow);
    if (kept < 0) {
        d.digits.clear();
        d.pow = 0;
        return d;
    }
    const char first = d.digits[size_t(kept)];
    std::string k = d.digits.substr(0, size_t(kept));
    bool up;
    if (mode == RoundMode::HalfAwayFromZero) {
        up = first >= '5';
    } else {
        // Digits are normalised: anything after the first dropped digit is non-zero.
        const bool beyondHalf = kept + 1 < len;
        const bool lastOdd = !k.empty() && ((k.back() - '0') % 2 == 1);
        up = first > '5' || (first == '5' && (beyondHalf || lastOdd));
    }
    if (up) {
        int i = int(k.size()) - 1;
        while (i >= 0 && k[size_t(i)] == '9') k[size_t(i--)] = '0';
        if (i < 0)
            k.insert(k.begin(), '1');
        else
            ++k[size_t(i)];
    }
    d.digits = std::move(k);
    d.pow = -decimals;
    normalize(d);
    return d;
}

void splitDec(const Dec& d, int decimals, std::string& intPart, std::string& frac)
{
    if (d.isZero()) {
        intPart.clear();
        frac.assign(size_t(decimals), '0');
        return;
    }
    std::string s = d.digits;
    s.append(size_t(d.pow + decimals), '0');
    if (int(s.size()) < decimals) s.insert(0, size_t(decimals) - s.size(), '0');
    intPart = s.substr(0, s.size() - size_t(decimals));
    frac = s.substr(s.size() - size_t(decimals));
    const auto lead = intPart.find_first_not_of('0');
    intPart.erase(0, lead == std::string::npos ? intPart.size() : lead);
}

namespace {

bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\v' || u == '\f';
}

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

}  // namespace

ParseResult parseNumberText(QStringView s, Dec& out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    bool leadPlus = false, leadMinus = false, currency = false, parens = false;
    bool decimal = false, neg = false;
    auto atCurrency = [&](qsizetype at) { return s.mid(at).startsWith(u"R$"); };

    // Leading signs, blanks, "R$", "(" in any order, and possibly the decimal comma.
    while (i < n) {
        const QChar c = s[i];
        if (c == u',') {
            decimal = true;
            ++i;
            break;
        }
        if (isBlank(c)) {
            ++i;
        } else if (c == u'.') {
            return ParseResult::NotNumber;  // no thousands separator before the first digit
        } else if (c == u'+' && !leadPlus) {
            leadPlus = true;
            ++i;
        } else if (c == u'-' && !leadMinus) {
            leadMinus = neg = true;
            ++i;
        } else if (!currency && atCurrency(i)) {
            currency = true;
            i += 2;
        } else if (c == u'(' && !parens) {
            parens = true;
            ++i;
        } else {
            break;
        }
    }

    Dec d;
    bool anyDigit = false;
    bool radix = false;
    quint64 radixValue = 0;
    if (!currency && !decimal && i + 1 < n && s[i] == u'&') {
        const char16_t t = s[i + 1].unicode();
        const int shift = (t == 'H' || t == 'h') ? 4 : (t == 'O' || t == 'o') ? 3 : 0;
        if (shift) {
            radix = true;
            i += 2;
            while (i < n) {
                const int v = hexValue(s[i]);
                if (v < 0 || v >= (1 << shift)) break;
                if (radixValue > (std::numeric_limits<quint64>::max() >> shift))
                    return ParseResult::Overflow;
                radixValue = (radixValue << shift) | quint64(v);
                anyDigit = true;
                ++i;
            }
        }
    }
    if (!radix) {
        bool exponent = false;
        int expValue = 0;
        while (i < n) {
            const QChar c = s[i];
            if (isDigit(c)) {
                anyDigit = true;
                d.digits += char(c.unicode());
                if (decimal) --d.pow;
                ++i;
            } else if (c == u'.') {
                ++i;
            } else if (c == u',' && !decimal && !exponent) {
                decimal = true;
                ++i;
            } else if ((c == u'e' || c == u'E') && !currency && !exponent && anyDigit) {
                qsizetype j = i + 1;
                bool expNeg = false;
                if (j < n && (s[j] == u'+' || s[j] == u'-')) expNeg = s[j++] == u'-';
                if (j >= n || !isDigit(s[j])) return ParseResult::NotNumber;
                while (j < n && isDigit(s[j])) {
                    if (expValue < 100000) expValue = expValue * 10 + (s[j].unicode() - '0');
                    ++j;
                }
                if (expNeg) expValue = -expValue;
                exponent = true;
                i = j;
            } else {
                break;
            }
        }
        d.pow += expValue;
    }

    // Trailing thousands points, blanks, a sign, ")" and "R$".
    bool trailPlus = false, trailMinus = false, closed = false;
    while (i < n) {
        const QChar c = s[i];
        if ((c == u'.' && !radix) || isBlank(c)) {
            ++i;
        } else if (c == u'+' && !leadPlus && !trailPlus) {
            trailPlus = true;
            ++i;
        } else if (c == u'-' && !leadMinus && !trailMinus) {
            trailMinus = neg = true;
            ++i;
        } else if (c == u')' && parens && !closed) {
            closed = neg = true;
            ++i;
        } else if (!radix && atCurrency(i)) {
            i += 2;
        } else {
            break;
        }
    }
    if (i < n || !anyDigit || parens != closed) return ParseResult::NotNumber;

    if (radix) {
        // A Long's bit pattern: &HFFFFFFFF is -1.
        if (radixValue > 0xFFFFFFFFull) return ParseResult::Overflow;
        qint64 v = qint64(radixValue);
        if (v > 0x7FFFFFFF) v -= 0x100000000ll;
        if (neg) v = -v;
        out = decFromInt(v);
        return ParseResult::Ok;
    }
    normalize(d);
    d.neg = neg && !d.isZero();
    out = d;
    return ParseResult::Ok;
}

Kind kindOf(const QVariant& v)
{
    if (!v.isValid()) return Kind::Empty;
    if (v.isNull()) return Kind::Null;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return Kind::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QString:
    case QMetaType::QChar:
    case QMetaType::QByteArray:
        return Kind::Text;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return Kind::Date;
    default:
        if (v.typeId() == qMetaTypeId<Currency>()) return Kind::Currency;
        return Kind::Other;
    }
}

std::optional<DT> dateTimeOf(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate:
        return DT{v.toDate(), QTime(0, 0)};
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return DT{dt.date(), dt.time()};
    }
    case QMetaType::QTime:
        return DT{QDate(1899, 12, 30), v.toTime()};
    default:
        return std::nullopt;
    }
}

double serialOf(const QDate& date, const QTime& time)
{
    const qint64 days = QDate(1899, 12, 30).daysTo(date);
    const double frac = time.isValid() ? time.msecsSinceStartOfDay() / 86400000.0 : 0.0;
    // Before the epoch the fraction still counts forwards: -1,25 is 29/12/1899 06:00.
    return days < 0 ? double(days) - frac : double(days) + frac;
}

DT dtOfSerial(double serial)
{
    // 01/01/100 .. 31/12/9999, VB's range of dates.
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0) throw Overflow();
    qint64 days = qint64(std::trunc(serial));
    qint64 secs = std::llround(std::fabs(serial - double(days)) * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    return DT{QDate(1899, 12, 30).addDays(days), QTime::fromMSecsSinceStartOfDay(int(secs * 1000))};
}

int twoDigitYear(int y)
{
    return y < 30 ? 2000 + y : 1900 + y;
}

std::optional<DT> parseDateText(const QString& text)
{
    static const QRegularExpression dateRe(
        QStringLiteral("^(\\d{1,4})([/.-])(\\d{1,2})\\2(\\d{1,4})$"));
    static const QRegularExpression timeRe(
        QStringLiteral("^(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?$"));
    const QStringList parts = text.trimmed().split(u' ', Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 2) return std::nullopt;

    DT out{QDate(1899, 12, 30), QTime(0, 0)};
    qsizetype next = 0;
    const auto dm = dateRe.match(parts[0]);
    if (dm.hasMatch()) {
        const QString a = dm.captured(1), c = dm.captured(4);
        const int month = dm.captured(3).toInt();
        int year, day;
        if (a.size() > 2) {
            if (a.size() != 4 || c.size() > 2) return std::nullopt;
            year = a.toInt();
            day = c.toInt();
        } else {
            if (c.size() == 3) return std::nullopt;
            day = a.toInt();
            year = c.size() <= 2 ? twoDigitYear(c.toInt()) : c.toInt();
        }
        const QDate date(year, month, day);
        if (!date.isValid() || year < 100) return std::nullopt;
        out.date = date;
        next = 1;
    }
    if (next < parts.size()) {
        const auto tm = timeRe.match(parts[next]);
        if (!tm.hasMatch()) return std::nullopt;
        const int h = tm.captured(1).toInt(), m = tm.captured(2).toInt();
        const int sec = tm.captured(3).isEmpty() ? 0 : tm.captured(3).toInt();
        if (h > 23 || m > 59 || sec > 59) return std::nullopt;
        out.time = QTime(h, m, sec);
        ++next;
    }
    if (next != parts.size()) return std::nullopt;
    return out;
}

std::optional<Dec> numericDec(const QVariant& v, Kind kind)
{
    switch (kind) {
    case Kind::Empty:
        return Dec();
    case Kind::Bool:
        return v.toBool() ? decFromInt(-1) : Dec();
    case Kind::Integer:
        if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
            Dec d;
            d.digits = std::to_string(v.toULongLong());
            normalize(d);
            return d;
        }
        return decFromInt(v.toLongLong());
    case Kind::Double:
        return decFromDouble(v.toDouble());
    case Kind::Currency:
        return decFromCurrency(v.value<Currency>());
    case Kind::Date: {
        const auto dt = dateTimeOf(v);
        return decFromDouble(serialOf(dt->date, dt->time));
    }
    case Kind::Text: {
        Dec d;
        if (parseNumberText(v.toString(), d) == ParseResult::Ok) return d;
        return std::nullopt;
    }
    case Kind::Null:
    case Kind::Other:
        break;
    }
    return std::nullopt;
}

}  // namespace detail

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Currency

namespace {

constexpr qint64 kMaxUnits = std::numeric_limits<qint64>::max() / Currency::Scale;

qint64 checked(__int128 v)
{
    if (v > std::numeric_limits<qint64>::max() || v < std::numeric_limits<qint64>::min())
        throw Overflow();
    return qint64(v);
}

// q = n / d rounded half to even (d > 0).
__int128 divideHalfEven(__int128 n, __int128 d)
{
    if (d < 0) {
        n = -n;
        d = -d;
    }
    __int128 q = n / d;
    __int128 r = n % d;
    if (r < 0) r = -r;
    const __int128 twice = 2 * r;
    if (twice > d || (twice == d && (q % 2 != 0))) q += n < 0 ? -1 : 1;
    return q;
}

Currency currencyOfDec(const Dec& value)
{
    const Dec r = roundDec(value, 4, RoundMode::HalfToEven);
    if (r.isZero()) return Currency();
    std::string s = r.digits;
    s.append(size_t(r.pow + 4), '0');
    if (s.size() > 19) throw Overflow();
    unsigned __int128 u = 0;
    for (char ch : s) u = u * 10 + unsigned(ch - '0');
    const __int128 v = r.neg ? -__int128(u) : __int128(u);
    return Currency::fromRaw(checked(v));
}

}  // namespace

Currency::Currency(qint64 units)
{
    if (units > kMaxUnits || units < -kMaxUnits) throw Overflow();
    raw_ = units * Scale;
}

Currency Currency::fromDouble(double value)
{
    if (!std::isfinite(value)) throw Overflow();
    return currencyOfDec(decFromDouble(value));
}

double Currency::toDouble() const
{
    return decToDouble(decFromCurrency(*this));
}

Currency Currency::operator-() const
{
    return fromRaw(checked(-__int128(raw_)));
}

Currency& Currency::operator+=(Currency other)
{
    raw_ = checked(__int128(raw_) + other.raw_);
    return *this;
}

Currency& Currency::operator-=(Currency other)
{
    raw_ = checked(__int128(raw_) - other.raw_);
    return *this;
}

Currency& Currency::operator*=(Currency other)
{
    raw_ = checked(divideHalfEven(__int128(raw_) * other.raw_, Scale));
    return *this;
}

Currency& Currency::operator/=(Currency other)
{
    if (other.raw_ == 0) throw DivisionByZero();
    raw_ = checked(divideHalfEven(__int128(raw_) * Scale, other.raw_));
    return *this;
}

// ---------------------------------------------------------------------------------------------
// Conversions

namespace {

// The value as an exact decimal for the conversions; throws as VB does.
Dec convertibleDec(const QVariant& v)
{
    const Kind kind = kindOf(v);
    if (kind == Kind::Null) throw InvalidUseOfNull();
    if (kind == Kind::Text) {
        Dec d;
        switch (parseNumberText(v.toString(), d)) {
        case ParseResult::Ok:
            return d;
        case ParseResult::Overflow:
            throw Overflow();
        case ParseResult::NotNumber:
            throw TypeMismatch();
        }
    }
    if (kind == Kind::Double && !std::isfinite(v.toDouble())) throw Overflow();
    const auto d = numericDec(v, kind);
    if (!d) throw TypeMismatch();
    return *d;
}

qint64 wholeOfDec(const Dec& value)
{
    const Dec r = roundDec(value, 0, RoundMode::HalfToEven);
    if (r.isZero()) return 0;
    if (r.magnitude() > 19) throw Overflow();
    std::string s = r.digits;
    s.append(size_t(r.pow), '0');
    unsigned __int128 u = 0;
    for (char ch : s) u = u * 10 + unsigned(ch - '0');
    return checked(r.neg ? -__int128(u) : __int128(u));
}

}  // namespace

bool IsNumeric(const QVariant& value)
{
    const Kind kind = kindOf(value);
    switch (kind) {
    case Kind::Empty:
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Double:
    case Kind::Currency:
        return true;
    case Kind::Text: {
        Dec d;
        if (parseNumberText(value.toString(), d) != ParseResult::Ok) return false;
        try {
            decToDouble(d);
        } catch (const Overflow&) {
            return false;
        }
        return true;
    }
    case Kind::Null:
    case Kind::Date:
    case Kind::Other:
        break;
    }
    return false;
}

double Val(const QString& text)
{
    // A short run of digits (a situation code, a quantity) is its own value.
    if (!text.isEmpty() && text.size() <= 9) {
        qint64 n = 0;
        bool digitos = true;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u < u'0' || u > u'9') {
                digitos = false;
                break;
            }
            n = n * 10 + (u - u'0');
        }
        if (digitos) return double(n);
    }
    // Blanks, tabs and line feeds do not count anywhere in the text.
    std::string s;
    s.reserve(size_t(text.size()));
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\n') continue;
        s += u < 128 ? char(u) : '\x01';
    }
    size_t i = 0;
    if (s.size() >= 2 && s[0] == '&') {
        const char t = s[1];
        const int shift = (t == 'H' || t == 'h') ? 4 : (t == 'O' || t == 'o') ? 3 : 0;
        if (shift) {
            quint64 v = 0;
            for (i = 2; i < s.size(); ++i) {
                const int d = hexValue(QChar(s[i]));
                if (d < 0 || d >= (1 << shift)) break;
                v = (v << shift) | quint64(d);
                if (v > 0xFFFFFFFFull) throw Overflow();
            }
            // Read as VB reads a literal: Integer up to &HFFFF, Long beyond.
            if (v <= 0xFFFF) return double(qint16(quint16(v)));
            return double(qint32(quint32(v)));
        }
    }
    std::string num;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') num += '-';
        ++i;
    }
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            num += c;
            digits = true;
        } else if (c == '.' && !point) {
            num += c;
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    bool expNeg = false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string ex = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ex += s[j++];
        if (j < s.size() && s[j] >= '0' && s[j] <= '9') {
            while (j < s.size() && s[j] >= '0' && s[j] <= '9') ex += s[j++];
            num += ex;
            expNeg = ex[1] == '-';
        }
    }
    double v = 0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), v);
    if (r.ec == std::errc::result_out_of_range) {
        if (!expNeg) throw Overflow();
        return 0.0;
    }
    return v;
}

double CDbl(const QVariant& value)
{
    const Kind kind = kindOf(value);
    if (kind == Kind::Double) return value.toDouble();
    if (kind == Kind::Integer) return value.toDouble();
    return decToDouble(convertibleDec(value));
}

namespace {

bool digitoAscii(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// The text with a point that cannot separate thousands made the decimal comma; a null text
// when a point is neither.
QString textoComVirgula(const QString& text)
{
    const qsizetype ponto = text.indexOf(u'.');
    if (ponto < 0)
        return text;
    const auto doCorpo = [](QChar c) { return digitoAscii(c) || c == u'.' || c == u','; };
    qsizetype ini = ponto;
    while (ini > 0 && doCorpo(text[ini - 1]))
        --ini;
    qsizetype fim = ponto;
    while (fim < text.size() && doCorpo(text[fim]))
        ++fim;
    if (text.indexOf(u'.', fim) >= 0)
        return {};
    const QString corpo = text.mid(ini, fim - ini);
    const qsizetype virgula = corpo.indexOf(u',');
    if (virgula >= 0 && (corpo.indexOf(u'.', virgula) >= 0 || corpo.indexOf(u',', virgula + 1) >= 0))
        return {};
    const QString inteiro = virgula < 0 ? corpo : corpo.left(virgula);
    const QStringList grupos = inteiro.split(u'.');
    bool milhar = !grupos[0].isEmpty() && grupos[0].size() <= 3 && grupos[0][0] != u'0';
    for (qsizetype i = 1; i < grupos.size(); ++i)
        milhar = milhar && grupos[i].size() == 3;
    if (milhar)
        return text;
    if (virgula >= 0 || grupos.size() != 2)
        return {};
    QString t = text;
    t[ini + inteiro.indexOf(u'.')] = u',';
    return t;
}

}  // namespace

std::optional<double> NumeroDigitado(const QString& text)
{
    const QString t = textoComVirgula(text);
    Dec d;
    if (t.isNull() || parseNumberText(t, d) != ParseResult::Ok)
        return std::nullopt;
    double v = 0;
    try {
        v = decToDouble(d);
    } catch (const Overflow&) {
        return std::nullopt;
    }
    if (std::fabs(v) >= kLimiteDigitado)
        return std::nullopt;
    return v;
}

bool IsNumeroDigitado(const QString& text)
{
    return NumeroDigitado(text).has_value();
}

double CNumeroDigitado(const QString& text)
{
    const auto v = NumeroDigitado(text);
    if (!v)
        throw TypeMismatch();
    return *v;
}

Currency CCur(const QVariant& value)
{
    const Kind kind = kindOf(value);
    if (kind == Kind::Currency) return value.value<Currency>();
    if (kind == Kind::Double) return Currency::fromDouble(value.toDouble());
    return currencyOfDec(convertibleDec(value));
}

qint64 CLng(const QVariant& value)
{
    const Kind kind = kindOf(value);
    if (kind == Kind::Double) {
        // The binary value, ties to even, as the FPU rounds.
        const double r = std::nearbyint(value.toDouble());
        if (!std::isfinite(r) || r >= 9223372036854775808.0 || r < -9223372036854775808.0)
            throw Overflow();
        return qint64(r);
    }
    if (kind == Kind::Currency) {
        return qint64(divideHalfEven(value.value<Currency>().raw(), Currency::Scale));
    }
    return wholeOfDec(convertibleDec(value));
}

int CInt(const QVariant& value)
{
    const qint64 v = CLng(value);
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        throw Overflow();
    return int(v);
}

// ---------------------------------------------------------------------------------------------
// Rounding

double Round(double x, int decimals)
{
    if (decimals < 0) throw InvalidProcedureCall();
    if (!std::isfinite(x)) return x;
    return decToDouble(roundDec(decFromDouble(x), decimals, RoundMode::HalfToEven));
}

namespace {

// x's 15 significant digits rounded half away from zero at `decimals` places, without the
// allocations of Dec: a fiscal file rounds a few hundred thousand amounts. `digits` holds
// `count` digits (leading zeros possible, none when the result is zero) and the last one stands
// for 10^-decimals. False when they would not fit (more than 15 digits kept): Dec does it then.
struct RoundedDigits {
    char digits[20];
    int count = 0;
    bool neg = false;
};

// The rounding of the digits when they cannot sit on a half: x * 10^decimals, below 10^12,
// lies within 6e-14 of itself of its 15-digit reading, so unless it is that close to a half
// both round to the same whole number. 0 when it is (or too large): the digits decide then.
quint64 scaledHalfUp(double x, int decimals, bool& sure)
{
    static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    sure = false;
    if (decimals > 8) return 0;
    const double s = std::fabs(x) * kPow10[decimals];
    if (!(s < 1e12)) return 0;
    const double whole = std::floor(s);
    const double frac = s - whole;
    if (std::fabs(frac - 0.5) <= 1e-13 * s + 1e-300) return 0;
    sure = true;
    return quint64(whole) + (frac > 0.5 ? 1 : 0);
}

bool roundHalfUpDigits(double x, int decimals, RoundedDigits& r)
{
    r.count = 0;
    r.neg = std::signbit(x);
    if (x == 0) return true;
    bool sure = false;
    if (const quint64 n = scaledHalfUp(x, decimals, sure); sure) {
        if (n != 0) r.count = int(std::to_chars(r.digits, r.digits + sizeof r.digits, n).ptr - r.digits);
        return true;
    }
    char buf[40];
    // "d.dddddddddddddde[+-]xx": the same digits decFromDouble reads.
    const auto tc = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, 14);
    if (tc.ec != std::errc()) return false;
    char m[15];
    m[0] = buf[0];
    for (int i = 0; i < 14; ++i) m[i + 1] = buf[i + 2];
    const char* e = buf + 17;  // past 'e'
    int exp = 0;
    const bool expNeg = e[0] == '-';
    std::from_chars(e + 1, tc.ptr, exp);
    if (expNeg) exp = -exp;
    // Digit i stands for 10^(exp - i); the kept ones reach down to 10^-decimals.
    const int kept = exp + decimals + 1;
    if (kept > 15) return false;
    if (kept < 0) return true;
    const bool up = kept < 15 && m[kept] >= '5';
    char* d = r.digits + 1;  // room for a carry into a new digit
    for (int i = 0; i < kept; ++i) d[i] = m[i];
    int n = kept;
    if (up) {
        int i = n - 1;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i < 0) {
            --d;
            d[0] = '1';
            ++n;
        } else {
            ++d[i];
        }
    }
    bool zero = true;
    for (int i = 0; i < n && zero; ++i) zero = d[i] == '0';
    if (zero) return true;
    if (d != r.digits)
        for (int i = 0; i < n; ++i) r.digits[i] = d[i];
    r.count = n;
    return true;
}

}  // namespace

double RoundHalfUp(double x, int decimals)
{
    if (decimals < 0) throw InvalidProcedureCall();
    if (!std::isfinite(x)) return x;
    bool sure = false;
    if (const quint64 n = scaledHalfUp(x, decimals, sure); sure) {
        // Both exact below 2^53, and a division rounds to the double nearest the quotient, as
        // reading "n e-decimals" does.
        if (n == 0) return 0.0;
        static constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
        const double v = double(n) / kPow10[decimals];
        return std::signbit(x) ? -v : v;
    }
    RoundedDigits r;
    if (roundHalfUpDigits(x, decimals, r)) {
        if (r.count == 0) return 0.0;
        char buf[48];
        char* p = std::copy(r.digits, r.digits + r.count, buf);
        *p++ = 'e';
        p = std::to_chars(p, buf + sizeof buf, -decimals).ptr;
        double v = 0;
        if (std::from_chars(buf, p, v).ec == std::errc()) return r.neg ? -v : v;
    }
    return decToDouble(roundDec(decFromDouble(x), decimals, RoundMode::HalfAwayFromZero));
}

QString FixedHalfUp(double x, int decimals, QChar point)
{
    RoundedDigits r;
    if (decimals < 0 || !std::isfinite(x) || !roundHalfUpDigits(x, decimals, r))
        return {};
    // Digits below 10^0 pad to the decimals, and at least one before the point.
    const int lead = std::max(0, decimals + 1 - r.count);
    const int total = r.count + lead;
    QString s(qsizetype((r.neg && r.count > 0 ? 1 : 0) + total + (decimals > 0 ? 1 : 0)), Qt::Uninitialized);
    QChar* o = s.data();
    if (r.neg && r.count > 0) *o++ = u'-';
    for (int i = 0; i < total; ++i) {
        if (i == total - decimals) *o++ = point;
        *o++ = QChar(i < lead ? u'0' : char16_t(r.digits[i - lead]));
    }
    return s;
}

double Int(double x)
{
    return std::floor(x);
}

double Fix(double x)
{
    return std::trunc(x);
}

// ---------------------------------------------------------------------------------------------
// Dates shared with Format

bool IsDate(const QString& text)
{
    return parseDateText(text).has_value();
}

QDate CDate(const QVariant& value)
{
    const Kind kind = kindOf(value);
    switch (kind) {
    case Kind::Null:
        throw InvalidUseOfNull();
    case Kind::Date:
        return dateTimeOf(value)->date;
    case Kind::Text: {
        const auto dt = parseDateText(value.toString());
        if (!dt) throw TypeMismatch();
        return dt->date;
    }
    case Kind::Other:
        throw TypeMismatch();
    default:
        return dtOfSerial(CDbl(value)).date;
    }
}

double DateToSerial(const QDateTime& dt)
{
    return serialOf(dt.date(), dt.time());
}

QDateTime SerialToDate(double serial)
{
    const DT dt = dtOfSerial(serial);
    return QDateTime(dt.date, dt.time);
}

}  // namespace vb
