// VB's Format and CStr with the Brazilian regional settings.
#include "platform/vb.h"

#include "platform/vb_internal.h"

#include <QHash>

#include <algorithm>

namespace vb {

using namespace detail;

namespace {

// ---------------------------------------------------------------------------------------------
// Regional texts

const QStringList& dayNames()  // from Sunday
{
    static const QStringList names = {
        QStringLiteral("domingo"),      QString::fromUtf8("segunda-feira"),
        QString::fromUtf8("terça-feira"), QStringLiteral("quarta-feira"),
        QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
        QString::fromUtf8("sábado"),
    };
    return names;
}

// Same order as dayNames; both are indexed with vbWeekday(d) - 1, so the entries can't be
// reordered alone.
const QStringList& dayAbbrevs()
{
    static const QStringList names = {
        QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"),
        QStringLiteral("qua"), QStringLiteral("qui"), QStringLiteral("sex"),
        QString::fromUtf8("sáb"),
    };
    return names;
}

// January sits at index 0, so callers index with month() - 1, here and in monthAbbrevs.
const QStringList& monthNames()
{
    static const QStringList names = {
        QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QString::fromUtf8("março"),
        QStringLiteral("abril"),   QStringLiteral("maio"),      QStringLiteral("junho"),
        QStringLiteral("julho"),   QStringLiteral("agosto"),    QStringLiteral("setembro"),
        QStringLiteral("outubro"), QStringLiteral("novembro"),  QStringLiteral("dezembro"),
    };
    return names;
}

const QStringList& monthAbbrevs()
{
    static const QStringList names = {
        QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"),
        QStringLiteral("abr"), QStringLiteral("mai"), QStringLiteral("jun"),
        QStringLiteral("jul"), QStringLiteral("ago"), QStringLiteral("set"),
        QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez"),
    };
    return names;
}

// Carries its own blank, since fixedDec joins the prefix straight to the digits.
const QString kCurrencySymbol = QStringLiteral("R$ ");
constexpr QChar kDecimal = u',';
constexpr QChar kThousands = u'.';

// Pads but never cuts: 5 gives "05" and 300 stays "300", which three-digit exponents rely on.
QString two(int v)
{
    return QString::number(v).rightJustified(2, u'0');
}

// 1 = Sunday.
int vbWeekday(const QDate& d)
{
    return d.dayOfWeek() % 7 + 1;
}

// The year is padded to four digits, so the year 999 prints as "0999".
QString shortDate(const QDate& d)
{
    return two(d.day()) + u'/' + two(d.month()) + u'/' +
           QString::number(d.year()).rightJustified(4, u'0');
}

QString longDate(const QDate& d)
{
    return dayNames()[vbWeekday(d) - 1] + QStringLiteral(", ") + QString::number(d.day()) +
           QStringLiteral(" de ") + monthNames()[d.month() - 1] + QStringLiteral(" de ") +
           QString::number(d.year());
}

QString longTime(const QTime& t)
{
    return two(t.hour()) + u':' + two(t.minute()) + u':' + two(t.second());
}

QString generalDate(const DT& dt)
{
    // Less than a full second counts as no time, because longTime shows whole seconds and would
    // print only "00:00:00".
    const bool noTime = !dt.time.isValid() || dt.time.msecsSinceStartOfDay() < 1000;
    if (noTime) return shortDate(dt.date);
    // 30/12/1899 is serial 0, the date a time alone carries, so only the time is shown. At
    // midnight the line above has already chosen the date.
    if (dt.date == QDate(1899, 12, 30)) return longTime(dt.time);
    return shortDate(dt.date) + u' ' + longTime(dt.time);
}

// ---------------------------------------------------------------------------------------------
// Plain numbers

QString groupDigits(const std::string& digits)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        out += QChar(digits[size_t(i)]);
        // Digits still to come on the right. A point goes in where that count is a multiple of
        // three, but not after the last digit: in "1234" only the 1 has three after it, giving
        // "1.234".
        const int pos = n - 1 - i;
        if (pos > 0 && pos % 3 == 0) out += kThousands;
    }
    return out;
}

// CStr of a number: all significant digits, decimal comma, no grouping; doubles take the
// exponent form from 1E+15 up and below 1E-04, as VB printed them.
QString generalDec(const Dec& d, bool exponentForm)
{
    if (d.isZero()) return QStringLiteral("0");
    QString out = d.neg ? QStringLiteral("-") : QString();
    // Power of ten of the first digit: 3 for 1234,5 and -5 for 0,000015. The tests below thus keep
    // 0,0001 (e = -4) in plain form and print 0,00001 as "1E-05".
    const int e = d.magnitude() - 1;
    if (exponentForm && (e >= 15 || e < -4)) {
        out += QChar(d.digits[0]);
        if (d.digits.size() > 1)
            out += kDecimal + QString::fromLatin1(d.digits.data() + 1, qsizetype(d.digits.size() - 1));
        out += e < 0 ? QStringLiteral("E-") : QStringLiteral("E+");
        out += two(std::abs(e));
        return out;
    }
    // pow is the power of ten of the last digit, so its negative is the count of decimals that
    // shows every digit: 12,5 is "125" with pow -1, one decimal. Whole numbers need none.
    const int decimals = std::max(0, -d.pow);
    std::string ip, fr;
    splitDec(d, decimals, ip, fr);
    // The whole part comes back empty for a value below 1, and the zero before the comma is added
    // here.
    out += ip.empty() ? QStringLiteral("0") : QString::fromLatin1(ip.data(), qsizetype(ip.size()));
    if (decimals > 0) out += kDecimal + QString::fromLatin1(fr.data(), qsizetype(fr.size()));
    return out;
}

// Fixed decimals, half away from zero; no sign on a value that rounds to zero.
QString fixedDec(Dec v, int decimals, bool grouping, const QString& prefix, const QString& suffix)
{
    // The sign is set aside before rounding so that it can be dropped when nothing is left, and
    // written ahead of the prefix: "-R$ 1.234,50" and not "R$ -1.234,50".
    bool neg = v.neg;
    v.neg = false;
    v = roundDec(v, decimals, RoundMode::HalfAwayFromZero);
    if (v.isZero()) neg = false;
    std::string ip, fr;
    splitDec(v, decimals, ip, fr);
    if (ip.empty()) ip.push_back('0');
    QString out = neg ? QStringLiteral("-") : QString();
    out += prefix;
    out += grouping ? groupDigits(ip) : QString::fromLatin1(ip.data(), qsizetype(ip.size()));
    if (decimals > 0) out += kDecimal + QString::fromLatin1(fr.data(), qsizetype(fr.size()));
    return out + suffix;
}

// ---------------------------------------------------------------------------------------------
// Masks

QStringList splitSections(const QString& mask)
{
    QStringList out;
    QString cur;
    // A semicolon inside quotes or after a backslash is literal text and doesn't split. Quotes and
    // backslashes are copied into the section as they stand, because parseNumSection and
    // formatDateMask interpret them again.
    bool quoted = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (quoted) {
            cur += c;
            if (c == u'"') quoted = false;
        } else if (c == u'\\') {
            cur += c;
            if (i + 1 < mask.size()) cur += mask[++i];
        } else if (c == u'"') {
            quoted = true;
            cur += c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last piece is added even when empty, so there is at least one section and callers can
    // read index 0.
    out << cur;
    return out;
}

// Length of an AM/PM designator at i ("AM/PM", "am/pm", "A/P", "a/p", "AMPM"), or 0.
int amPmAt(const QString& m, qsizetype i)
{
    const QStringView rest = QStringView(m).mid(i);
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) return 5;
    if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) return 4;
    if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) return 3;
    return 0;
}

// None is a mask with literals alone. Format tests only for Date, so such a mask takes the numeric
// path.
enum class MaskKind { Number, Date, None };

// The first token decides, as VB decides.
MaskKind maskKind(const QString& m)
{
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        if (c == u'\\') {
            ++i;
            continue;
        }
        if (c == u'"') {
            // Quoted text can't decide the kind, so the scan jumps to the closing quote. Without
            // one the rest is all literal and the answer is None.
            const auto j = m.indexOf(u'"', i + 1);
            if (j < 0) break;
            i = j;
            continue;
        }
        // Other characters, such as "R$ ", "," and "%", are passed over until a deciding one turns
        // up: "R$ 0.00" is numeric.
        if (c == u'0' || c == u'#' || c == u'.') return MaskKind::Number;
        if (c == u'/' || c == u':') return MaskKind::Date;
        const char16_t lc = c.toLower().unicode();
        if (lc == 'a' && amPmAt(m, i)) return MaskKind::Date;
        if (lc == 't' && QStringView(m).mid(i).startsWith(u"ttttt", Qt::CaseInsensitive))
            return MaskKind::Date;
        // One unquoted letter of this list ahead of the first digit placeholder makes a date mask:
        // "Item 0" is a date mask because of its m. Literal words in numeric masks need quotes or
        // backslashes.
        if (lc == 'c' || lc == 'd' || lc == 'h' || lc == 'm' || lc == 'n' || lc == 'q' ||
            lc == 's' || lc == 'w' || lc == 'y')
            return MaskKind::Date;
    }
    return MaskKind::None;
}

// One piece of a numeric section. text holds the literal, or the typed E or e of an exponent;
// expDigits and expPlus are used by Exp alone.
struct NumTok {
    enum Type { Zero, Hash, Point, Lit, Exp } type;
    QString text;
    int expDigits = 0;
    bool expPlus = false;
};

// A section ready to print. nInt and nFrac count the placeholders on each side of the point;
// formatNumberMask rounds to nFrac, and renderNumber lines the whole digits up against nInt.
struct NumSection {
    std::vector<NumTok> toks;
    bool grouping = false;
    bool percent = false;
    bool hasExp = false;
    int nInt = 0;
    int nFrac = 0;
    int minFrac = 0;  // fraction digits up to the last 0 placeholder
};

NumSection parseNumSection(const QString& s)
{
    NumSection sec;
    bool afterPoint = false, anyPlaceholder = false;
    // Neighbouring literals are merged into one token.
    auto lit = [&](const QString& t) {
        if (!sec.toks.empty() && sec.toks.back().type == NumTok::Lit)
            sec.toks.back().text += t;
        else
            sec.toks.push_back({NumTok::Lit, t});
    };
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'\\') {
            // The escaped character is taken as text whatever it is; a backslash at the very end
            // prints nothing.
            if (i + 1 < s.size()) lit(QString(s[++i]));
        } else if (c == u'"') {
            auto j = s.indexOf(u'"', i + 1);
            // An unclosed quote runs to the end of the section.
            if (j < 0) j = s.size();
            lit(s.mid(i + 1, j - i - 1));
            i = j;
        } else if (c == u'0' || c == u'#') {
            anyPlaceholder = true;
            sec.toks.push_back({c == u'0' ? NumTok::Zero : NumTok::Hash, {}});
            if (afterPoint) {
                ++sec.nFrac;
                // Ends up as the position of the last 0: "0.0#0#" has nFrac 4 and minFrac 3, so
                // only the fourth decimal may be left out.
                if (c == u'0') sec.minFrac = sec.nFrac;
            } else {
                ++sec.nInt;
            }
        } else if (c == u'.' && !afterPoint) {
            afterPoint = true;
            sec.toks.push_back({NumTok::Point, {}});
        } else if (c == u',' && anyPlaceholder) {
            // Grouping holds for the whole number wherever the comma stands after a placeholder;
            // before the first placeholder a comma is a plain literal.
            sec.grouping = true;
        } else if (c == u'%') {
            // Two effects: the value is later multiplied by 100, and the sign itself prints where
            // it stands.
            sec.percent = true;
            lit(QStringLiteral("%"));
        } else if ((c == u'E' || c == u'e') && anyPlaceholder && !sec.hasExp &&
                   i + 1 < s.size() && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            // An E counts as an exponent only after a placeholder and right before + or -;
            // otherwise it is a literal letter. The zeros and hashes that follow belong to the
            // exponent, not to nInt or nFrac.
            NumTok t{NumTok::Exp, QString(c)};
            t.expPlus = s[i + 1] == u'+';
            i += 2;
            while (i < s.size() && (s[i] == u'0' || s[i] == u'#')) {
                ++t.expDigits;
                ++i;
            }
            // Steps back onto the last character used, since the for loop advances once more.
            --i;
            sec.hasExp = true;
            sec.toks.push_back(t);
        } else {
            lit(QString(c));
        }
    }
    return sec;
}

// Walks the tokens once and fills them with digits already rounded by formatNumberMask. ip holds
// the whole digits, frac the nFrac decimals of which the first fracKeep print, and sign asks for
// one "-".
QString renderNumber(const NumSection& sec, const std::string& ip, const std::string& frac,
                     int fracKeep, bool sign, const QString& expText)
{
    QString out;
    const int len = int(ip.size());
    // writeOn turns on with the first whole digit written and makes each later # print a zero
    // instead of nothing.
    bool writeOn = false, inFrac = false;
    int placeIdx = 0, fracIdx = 0;
    auto putDigit = [&](char ch, int pos) {
        out += QChar(ch);
        // pos is the count of whole digits to the right, so thousands points follow the value and
        // not the place of the comma in the mask.
        if (sec.grouping && pos > 0 && pos % 3 == 0) out += kThousands;
    };
    // Clears the flag after writing, so the sign appears once, at the first placeholder or at the
    // point, whichever comes first. -5 under "#,##0.00" gets it at the first #, which prints no
    // digit: "-5,00".
    auto putSign = [&] {
        if (sign) out += u'-';
        sign = false;
    };
    for (const NumTok& t : sec.toks) {
        switch (t.type) {
        case NumTok::Lit:
            out += t.text;
            break;
        case NumTok::Point:
            putSign();
            // The comma prints even when every decimal is left out: 5 under "0.##" gives "5,".
            out += kDecimal;
            inFrac = true;
            break;
        case NumTok::Exp:
            out += expText;
            break;
        case NumTok::Zero:
        case NumTok::Hash:
            if (inFrac) {
                if (fracIdx < fracKeep) out += QChar(frac[size_t(fracIdx)]);
                ++fracIdx;
                break;
            }
            putSign();
            // Digits beyond the placeholders all go to the first one.
            if (placeIdx == 0) {
                // 12345 under "00" has three digits too many: 1, 2 and 3 are written here, then
                // the two placeholders take 4 and 5.
                for (int k = 0; k < len - sec.nInt; ++k) {
                    putDigit(ip[size_t(k)], len - 1 - k);
                    writeOn = true;
                }
            }
            {
                // Placeholders are matched from the right: pos is how many whole-number places
                // follow this one. When pos reaches len the value has no digit here, and a 0, or a
                // # once writing has begun, prints a zero.
                const int pos = sec.nInt - 1 - placeIdx;
                if (pos < len) {
                    putDigit(ip[size_t(len - 1 - pos)], pos);
                    writeOn = true;
                } else if (t.type == NumTok::Zero || writeOn) {
                    putDigit('0', pos);
                    writeOn = true;
                }
            }
            ++placeIdx;
            break;
        }
    }
    return out;
}

// A listing formats every line with the same few masks: their sections are parsed once.
struct ParsedMask {
    // Both lists run in step: parsed[i] comes from sections[i]. The raw text is kept because an
    // empty section has to be recognised when one is chosen.
    QStringList sections;
    std::vector<NumSection> parsed;
};

// The reference points into the cache of the calling thread and holds only until the next call
// there, which may clear or rehash it. Copy what must outlive that.
const ParsedMask& parsedMask(const QString& mask)
{
    thread_local QHash<QString, ParsedMask> cache;
    auto it = cache.constFind(mask);
    if (it != cache.cend())
        return *it;
    // Bounds the memory when masks are built on the fly: at 64 entries everything is dropped and
    // parsing starts over.
    if (cache.size() >= 64)
        cache.clear();
    ParsedMask m;
    m.sections = splitSections(mask);
    for (const QString& sec : m.sections)
        m.parsed.push_back(parseNumSection(sec));
    return *cache.insert(mask, std::move(m));
}

QString formatNumberMask(const Dec& value, const QString& mask)
{
    const ParsedMask& parsed = parsedMask(mask);
    const QStringList& sections = parsed.sections;
    const bool zero = value.isZero();
    const bool neg = value.neg && !zero;
    qsizetype idx = 0;
    bool sign = neg;
    // The section is chosen from the exact value, before percent and rounding. A missing or empty
    // section falls back to the first. The null section is not looked at here, since Format has
    // already returned "" for Null.
    if (zero && sections.size() >= 3 && !sections[2].isEmpty()) {
        idx = 2;
    } else if (neg && sections.size() >= 2 && !sections[1].isEmpty()) {
        idx = 1;
        // A negative section brings its own marks, such as parentheses, so no automatic "-" is
        // added.
        sign = false;
    }
    const NumSection& sec = parsed.parsed[size_t(idx)];

    Dec v = value;
    v.neg = false;
    // Raising the power of ten by two multiplies by 100 without touching the digits: 0,125 under
    // "0.0%" prints "12,5%".
    if (sec.percent && !v.isZero()) v.pow += 2;

    QString expText;
    if (sec.hasExp) {
        int e = 0;
        if (!v.isZero()) {
            // The mantissa shows as many whole digits as the mask has places: 1234,5 under
            // "00.0E+0" gives e = 4 - 2 = 2 and prints "12,3E+2". Zero skips this and keeps
            // exponent 0.
            const int intShown = std::max(sec.nInt, 1);
            e = v.magnitude() - intShown;
            v.pow -= e;
            v = roundDec(v, sec.nFrac, RoundMode::HalfAwayFromZero);
            // Rounding can add a whole digit, so the exponent goes up by one and the value is
            // shifted back: 9995 under "0.00E+00" prints "1,00E+04".
            if (v.magnitude() > intShown) {  // 9,995 became 10,00
                ++e;
                v.pow -= 1;
            }
        }
        // find_if can't miss: hasExp is set only where an Exp token is pushed.
        const NumTok& t = *std::find_if(sec.toks.begin(), sec.toks.end(),
                                        [](const NumTok& k) { return k.type == NumTok::Exp; });
        // E- shows a sign for negative exponents only; E+ shows one in both cases.
        expText = t.text + (e < 0 ? QStringLiteral("-") : t.expPlus ? QStringLiteral("+") : QString());
        expText += QString::number(std::abs(e)).rightJustified(t.expDigits, u'0');
    }

    v = roundDec(v, sec.nFrac, RoundMode::HalfAwayFromZero);
    std::string ip, frac;
    splitDec(v, sec.nFrac, ip, frac);
    // Drops trailing zeros that fall on # places after the last 0: 2,5 under "0.0##" has the
    // decimals "500" and keeps one, giving "2,5".
    int keep = sec.nFrac;
    while (keep > sec.minFrac && frac[size_t(keep - 1)] == '0') --keep;
    // VB wrote "-0,00" for a small negative amount; no layout accepts that.
    if (v.isZero()) sign = false;
    return renderNumber(sec, ip, frac, keep, sign, expText);
}

// Reads the mask from left to right, one run of equal letters at a time. Only the first section is
// used.
QString formatDateMask(const DT& dt, const QString& mask)
{
    const QString m = splitSections(mask).value(0);
    // Looked up ahead, because the AM/PM mark usually follows the hour whose printing it changes.
    bool twelve = false;
    for (qsizetype i = 0; i < m.size(); ++i)
        if (amPmAt(m, i)) twelve = true;

    const QDate& d = dt.date;
    const QTime t = dt.time.isValid() ? dt.time : QTime(0, 0);
    QString out;
    // These two decide whether m is minutes or month. An hour opens the way for one m or mm as
    // minutes, and a day closes it: in "hh:mm mm/yyyy" the second mm is the month.
    bool seenHours = false, wroteMinutes = false;
    qsizetype i = 0;
    const qsizetype n = m.size();
    auto runOf = [&](char16_t lc) {
        int k = 0;
        while (i + k < n && m[i + k].toLower().unicode() == lc) ++k;
        return k;
    };
    while (i < n) {
        const QChar c = m[i];
        if (c == u'\\') {
            if (i + 1 < n) out += m[i + 1];
            i += 2;
            continue;
        }
        if (c == u'"') {
            auto j = m.indexOf(u'"', i + 1);
            if (j < 0) j = n;
            out += m.mid(i + 1, j - i - 1);
            i = j + 1;
            continue;
        }
        // Must come before the letters below: the m in "am/pm" would otherwise print as a month or
        // minutes. The case of the first letter sets the case of the output.
        if (const int k = amPmAt(m, i)) {
            const bool pm = t.hour() >= 12;
            const bool upper = c.isUpper();
            if (k == 3)
                out += pm ? (upper ? u'P' : u'p') : (upper ? u'A' : u'a');
            else
                out += pm ? (upper ? QStringLiteral("PM") : QStringLiteral("pm"))
                          : (upper ? QStringLiteral("AM") : QStringLiteral("am"));
            i += k;
            continue;
        }
        const char16_t lc = c.toLower().unicode();
        int k = 0;
        switch (lc) {
        case 'd':
            // A longer run is split: seven d's are read as six and then one.
            k = std::min(runOf('d'), 6);
            seenHours = false;
            if (k == 1) out += QString::number(d.day());
            if (k == 2) out += two(d.day());
            if (k == 3) out += dayAbbrevs()[vbWeekday(d) - 1];
            if (k == 4) out += dayNames()[vbWeekday(d) - 1];
            if (k == 5) out += shortDate(d);
            if (k == 6) out += longDate(d);
            break;
        case 'w':
            k = std::min(runOf('w'), 2);
            if (k == 1) {
                out += QString::number(vbWeekday(d));
            } else {
                // Week 1 holds 1 January; weeks start on Sunday.
                const int jan1 = vbWeekday(QDate(d.year(), 1, 1)) - 1;
                // jan1 is how many days of the first week fall before 1 January. 2024 began on a
                // Monday, so jan1 is 1: Saturday 6 January gives (5 + 1) / 7 + 1 = 1, and Sunday 7
                // January gives 2.
                out += QString::number((d.dayOfYear() - 1 + jan1) / 7 + 1);
            }
            break;
        case 'm':
            k = std::min(runOf('m'), 4);
            if (k <= 2 && seenHours && !wroteMinutes) {
                out += k == 1 ? QString::number(t.minute()) : two(t.minute());
                wroteMinutes = true;
            } else {
                if (k == 1) out += QString::number(d.month());
                if (k == 2) out += two(d.month());
                if (k == 3) out += monthAbbrevs()[d.month() - 1];
                if (k == 4) out += monthNames()[d.month() - 1];
            }
            break;
        case 'n':
            k = std::min(runOf('n'), 2);
            out += k == 1 ? QString::number(t.minute()) : two(t.minute());
            break;
        case 'q':
            k = 1;
            out += QString::number((d.month() - 1) / 3 + 1);
            break;
        case 'y':
            k = runOf('y');
            // Takes four, two or one: "yyy" prints the two-digit year and then, from the y left
            // over, the day of the year.
            k = k >= 4 ? 4 : k >= 2 ? 2 : 1;
            if (k == 4) out += QString::number(d.year()).rightJustified(4, u'0');
            if (k == 2) out += two(d.year() % 100);
            if (k == 1) out += QString::number(d.dayOfYear());
            break;
        case 'h': {
            k = std::min(runOf('h'), 2);
            seenHours = true;
            int h = t.hour();
            // On the 12-hour clock, 0 and 12 both show as 12, and 13 shows as 1.
            if (twelve) h = h % 12 == 0 ? 12 : h % 12;
            out += k == 1 ? QString::number(h) : two(h);
            break;
        }
        case 's':
            k = std::min(runOf('s'), 2);
            out += k == 1 ? QString::number(t.second()) : two(t.second());
            break;
        case 't':
            // With fewer than five, k stays 0 and the t prints as an ordinary character.
            if (runOf('t') >= 5) {
                k = 5;
                out += longTime(t);
            }
            break;
        case 'c':
            k = 1;
            out += generalDate(DT{d, t});
            break;
        default:
            break;
        }
        // Nothing claimed the character. Setting k to 1 also keeps the loop moving.
        if (k == 0) {
            out += c;  // '/' and ':' print as themselves under pt-BR, like any literal
            k = 1;
        }
        i += k;
    }
    return out;
}

enum class Named {
    None,
    Currency,
    Fixed,
    Standard,
    Percent,
    Scientific,
    GeneralNumber,
    ShortDate,
    LongDate,
    GeneralDate,
    LongTime,
    ShortTime,
};

// The whole mask must equal the name, apart from letter case; otherwise None sends it on to be
// read as a user mask.
Named namedFormat(const QString& mask)
{
    static const std::pair<const char*, Named> names[] = {
        {"Currency", Named::Currency},       {"Fixed", Named::Fixed},
        {"Standard", Named::Standard},       {"Percent", Named::Percent},
        {"Scientific", Named::Scientific},   {"General Number", Named::GeneralNumber},
        {"Short Date", Named::ShortDate},    {"Long Date", Named::LongDate},
        {"General Date", Named::GeneralDate}, {"Long Time", Named::LongTime},
        {"Short Time", Named::ShortTime},
    };
    for (const auto& [name, which] : names)
        if (mask.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return which;
    return Named::None;
}

bool isDateNamed(Named n)
{
    return n == Named::ShortDate || n == Named::LongDate || n == Named::GeneralDate ||
           n == Named::LongTime || n == Named::ShortTime;
}

// Empty result when the value holds no date, on which Format returns the value's own text. Numbers
// are read as serials: 45651 is 25/12/2024.
std::optional<DT> dateOfValue(const QVariant& v, Kind kind)
{
    if (kind == Kind::Date) return dateTimeOf(v);
    if (kind == Kind::Text) return parseDateText(v.toString());
    if (kind == Kind::Other) return std::nullopt;
    const auto d = numericDec(v, kind);
    if (!d) return std::nullopt;
    return dtOfSerial(decToDouble(*d));
}

// Text of a value without a mask, shared by Format and CStr. Integers and Currency print all their
// digits, while doubles may take the exponent form. Null gives "" here, so CStr has to refuse it
// beforehand.
QString general(const QVariant& v, Kind kind)
{
    switch (kind) {
    case Kind::Empty:
    case Kind::Null:
        return {};
    case Kind::Bool:
        return v.toBool() ? QStringLiteral("Verdadeiro") : QStringLiteral("Falso");
    case Kind::Integer:
    case Kind::Currency:
        return generalDec(*numericDec(v, kind), false);
    case Kind::Double:
        return generalDec(decFromDouble(v.toDouble()), true);
    case Kind::Date:
        return generalDate(*dateTimeOf(v));
    case Kind::Text:
    case Kind::Other:
        break;
    }
    return v.toString();
}

}  // namespace

QString Format(const QVariant& value, const QString& mask)
{
    const Kind kind = kindOf(value);
    if (kind == Kind::Empty || kind == Kind::Null) return {};
    if (mask.isEmpty()) return general(value, kind);

    // Names are tried before maskKind, which would take "Currency" for a date mask because of its
    // c, and "Fixed" because of its d.
    const Named named = namedFormat(mask);
    if (named != Named::None && isDateNamed(named)) {
        const auto dt = dateOfValue(value, kind);
        if (!dt) return value.toString();
        switch (named) {
        case Named::ShortDate:
            return shortDate(dt->date);
        case Named::LongDate:
            return longDate(dt->date);
        case Named::LongTime:
            return longTime(dt->time);
        case Named::ShortTime:
            return two(dt->time.hour()) + u':' + two(dt->time.minute());
        default:
            // Only General Date is left at this point.
            return generalDate(*dt);
        }
    }
    if (named != Named::None) {
        const auto d = numericDec(value, kind);
        if (!d) return value.toString();
        switch (named) {
        case Named::Currency:
            return fixedDec(*d, 2, true, kCurrencySymbol, {});
        case Named::Fixed:
            return fixedDec(*d, 2, false, {}, {});
        case Named::Standard:
            return fixedDec(*d, 2, true, {}, {});
        case Named::Percent: {
            Dec p = *d;
            if (!p.isZero()) p.pow += 2;
            return fixedDec(p, 2, false, {}, QStringLiteral("%"));
        }
        case Named::Scientific:
            // Same path as a user mask, so rounding and the exponent carry behave alike in both.
            return formatNumberMask(*d, QStringLiteral("0.00E+00"));
        default:
            // A text goes through a double first, as VB converted it.
            if (kind == Kind::Integer || kind == Kind::Currency) return generalDec(*d, false);
            return generalDec(decFromDouble(decToDouble(*d)), true);
        }
    }

    if (maskKind(mask) == MaskKind::Date) {
        const auto dt = dateOfValue(value, kind);
        if (!dt) return value.toString();
        return formatDateMask(*dt, mask);
    }
    // Numeric masks and masks with literals alone both arrive here; a text that holds no number
    // comes back unchanged.
    const auto d = numericDec(value, kind);
    if (!d) return value.toString();
    return formatNumberMask(*d, mask);
}

QString Format(const Currency& value, const QString& mask)
{
    return Format(QVariant::fromValue(value), mask);
}

QString CStr(const QVariant& value)
{
    const Kind kind = kindOf(value);
    // The one difference from Format without a mask, which returns "" for Null.
    if (kind == Kind::Null) throw InvalidUseOfNull();
    return general(value, kind);
}

QString Currency::toString() const
{
    // No exponent form, so even the largest amounts print in full.
    return generalDec(decFromCurrency(*this), false);
}

}  // namespace vb
