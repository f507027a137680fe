#include "registers/jsonbag.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxScale = 28;
const __int128 kMaxMantissa = (__int128(1) << 96) - 1;

[[noreturn]] void Fail(int number, const QString& message)
{
    throw JsonBagError(number, message);
}

[[noreturn]] void Expected(const QString& what, qsizetype pos)
{
    Fail(13, QStringLiteral("Expected %1 at character %2").arg(what).arg(pos));
}

bool IsBlank(QChar c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ';
}

// pos is 1-based: the character at pos is text[pos - 1].
QChar At(const QString& text, qsizetype pos)
{
    return text.at(pos - 1);
}

void SkipBlanks(const QString& text, qsizetype& pos, qsizetype len)
{
    while (pos <= len && IsBlank(At(text, pos)))
        ++pos;
}

QString ReadText(const QString& text, qsizetype& pos, qsizetype len)
{
    QString out;
    out.reserve(std::max<qsizetype>(0, len - pos + 1));
    for (;;) {
        if (pos > len)
            Expected(QStringLiteral("\""), len + 1);
        const QChar c = At(text, pos);
        if (c == u'"') {
            // The closing quote must not be the text's last character.
            if (pos >= len)
                Expected(QStringLiteral("\""), len + 1);
            ++pos;
            return out;
        }
        if (c.unicode() < 32)
            Fail(13, QStringLiteral("Invalid string character at %1").arg(pos));
        if (c != u'\\') {
            out.append(c);
            ++pos;
            continue;
        }
        if (pos + 1 > len)
            Fail(13, QStringLiteral("Bad string character escape at character %1").arg(pos + 1));
        const QChar e = At(text, pos + 1).toLower();
        switch (e.unicode()) {
        case u'"': case u'\\': case u'/': out.append(e); break;
        case u'b': out.append(QChar(8)); break;
        case u'f': out.append(QChar(12)); break;
        case u'n': out.append(QChar(10)); break;
        case u'r': out.append(QChar(13)); break;
        case u't': out.append(QChar(9)); break;
        case u'u': {
            const QString hex = pos + 5 <= len ? text.mid(pos + 1, 4) : QString();
            bool ok = false;
            const ushort code = hex.toUShort(&ok, 16);
            // toUShort would take a sign or blanks: each of the four must be a hex digit.
            const bool allHex = hex.size() == 4 && std::all_of(hex.begin(), hex.end(), [](QChar h) {
                return (h >= u'0' && h <= u'9') || (h.toLower() >= u'a' && h.toLower() <= u'f');
            });
            if (!ok || !allHex)
                Fail(13, QStringLiteral("Bad string character escape at character %1").arg(pos + 2));
            out.append(QChar(code));
            pos += 6;
            continue;
        }
        default:
            Fail(13, QStringLiteral("Bad string character escape at character %1").arg(pos + 1));
        }
        pos += 2;
    }
}

QVariant ReadNumber(const QString& text, qsizetype& pos, qsizetype len, bool decimalMode)
{
    const qsizetype start = pos;
    QString buf;
    buf.reserve(len - pos + 1);
    buf.append(At(text, pos));
    ++pos;
    bool dot = false;
    bool exponent = false;
    for (;;) {
        if (pos > len)
            Fail(13, QStringLiteral("Ran off end of string while parsing a number"));
        const QChar c = At(text, pos).toLower();
        if (c.isDigit() && c.unicode() < 128) {
            buf.append(c);
        } else if (c == u'.') {
            if (dot)
                Fail(13, QStringLiteral("Second decimal point at character %1").arg(pos));
            if (buf == QStringLiteral("-"))
                Fail(13, QStringLiteral("Digit expected at character %1").arg(pos));
            dot = true;
            buf.append(c);
        } else if (c == u'e') {
            buf.append(c);
            exponent = true;
            ++pos;
            break;
        } else {
            break;
        }
        ++pos;
    }
    if (exponent) {
        bool sign = false;
        for (;;) {
            if (pos > len)
                Fail(13, QStringLiteral("Ran off end of string while parsing a number"));
            const QChar c = At(text, pos);
            if (c.isDigit() && c.unicode() < 128) {
                buf.append(c);
            } else if (c == u'+' || c == u'-') {
                if (sign)
                    Fail(13, QStringLiteral("Second exponent sign at character %1").arg(pos));
                sign = true;
                buf.append(c);
            } else {
                break;
            }
            ++pos;
        }
    }
    const QString overflow = QStringLiteral("Number overflow or parse error at character %1").arg(start);
    if (decimalMode) {
        JsonDecimal d;
        if (!JsonDecimal::fromText(buf, d))
            Fail(6, overflow);
        return QVariant::fromValue(d);
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(buf, &ok);
    if (!ok)
        Fail(6, overflow);
    return v;
}

// Code units written as \uXXXX.
bool NeedsUnicodeEscape(ushort u)
{
    return u < 32 || (u >= 127 && u <= 159) || u == 0x034F || (u >= 0x200B && u <= 0x200F) ||
           (u >= 0x2028 && u <= 0x202E) || u == 0x2060 || (u >= 0xFE01 && u <= 0xFE0F) || u == 0xFEFF ||
           u == 0xFFFD || (u >= 0xD800 && u <= 0xDFFF);
}

void WriteQuoted(QString& out, const QString& s)
{
    QString q;
    q.reserve(s.size() * 3 / 2 + 2);
    q.append(u'"');
    for (const QChar c : s) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': q.append(QStringLiteral("\\\"")); continue;
        case '\\': q.append(QStringLiteral("\\\\")); continue;
        case 8: q.append(QStringLiteral("\\b")); continue;
        case 12: q.append(QStringLiteral("\\f")); continue;
        case 10: q.append(QStringLiteral("\\n")); continue;
        case 13: q.append(QStringLiteral("\\r")); continue;
        case 9: q.append(QStringLiteral("\\t")); continue;
        default: break;
        }
        if (u >= 32 && u <= 126)
            q.append(c);
        else if (NeedsUnicodeEscape(u))
            q.append(QStringLiteral("\\u") + QStringLiteral("%1").arg(u, 4, 16, QChar(u'0')).toUpper());
        else
            q.append(c);
    }
    q.append(u'"');
    out.append(q);
}

bool IsNumberKey(const QVariant& key)
{
    switch (key.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Short: case QMetaType::UShort:
    case QMetaType::Long: case QMetaType::ULong: case QMetaType::UChar: case QMetaType::Char:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

bool IsTextKey(const QVariant& key)
{
    return key.typeId() == QMetaType::QString;
}

[[noreturn]] void NotFound()
{
    Fail(9, QStringLiteral("Subscript out of range"));
}

}  // namespace

JsonBagError::JsonBagError(int number, const QString& message)
    : std::runtime_error(message.toStdString()), number_(number)
{
}

// --- JsonDecimal ---------------------------------------------------------------------------

QString JsonDecimal::toString() const
{
    __int128 m = mantissa < 0 ? -mantissa : mantissa;
    QString digits;
    do {
        digits.prepend(QChar(u'0' + int(m % 10)));
        m /= 10;
    } while (m > 0);
    int s = scale;
    while (s > 0 && digits.endsWith(u'0') && digits.size() > 1) {
        digits.chop(1);
        --s;
    }
    if (s > 0) {
        while (digits.size() <= s)
            digits.prepend(u'0');
        digits.insert(digits.size() - s, u'.');
    }
    if (mantissa < 0 && digits != QStringLiteral("0"))
        digits.prepend(u'-');
    return digits;
}

double JsonDecimal::toDouble() const
{
    return QLocale::c().toDouble(toString());
}

bool JsonDecimal::fromText(const QString& text, JsonDecimal& out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    __int128 m = 0;
    int scale = 0;
    bool digits = false, dot = false;
    int dropped = 0;  // integer digits that did not fit (only zeros may be dropped... none)
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            if (dot)
                return false;
            dot = true;
        } else if (c.isDigit() && c.unicode() < 128) {
            digits = true;
            const int d = c.unicode() - u'0';
            if (m * 10 + d > kMaxMantissa) {
                if (!dot)
                    return false;
                ++dropped;  // a fractional digit beyond what the mantissa holds
                continue;
            }
            m = m * 10 + d;
            if (dot)
                ++scale;
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    long exp = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        bool ok = false;
        exp = text.mid(i + 1).toLong(&ok);
        if (!ok)
            return false;
    }
    scale -= int(std::clamp<long>(exp, -1000, 1000));
    while (scale < 0) {
        if (m * 10 > kMaxMantissa)
            return false;
        m *= 10;
        ++scale;
    }
    while (scale > kMaxScale) {
        // Round half away from zero on the last digit dropped.
        const int last = int(m % 10);
        m /= 10;
        if (last >= 5)
            ++m;
        --scale;
    }
    (void)dropped;
    out.mantissa = negative ? -m : m;
    out.scale = scale;
    return true;
}

bool JsonDecimal::operator==(const JsonDecimal& o) const
{
    return toString() == o.toString();
}

// --- JsonBag -------------------------------------------------------------------------------

QVariant JsonBag::Null()
{
    return QVariant::fromValue(nullptr);
}

bool JsonBag::IsNull(const QVariant& v)
{
    return !v.isValid() || v.typeId() == QMetaType::Nullptr;
}

void JsonBag::setIsArray(bool on)
{
    if (!values_.empty())
        Fail(5, QStringLiteral("Cannot change IsArray setting after items have been added"));
    isArray_ = on;
    names_.clear();
    index_.clear();
}

void JsonBag::reindex()
{
    index_.clear();
    for (int i = 0; i < names_.size(); ++i)
        index_.insert(names_[i], i);
}

int JsonBag::positionOf(const QVariant& key) const
{
    if (IsNumberKey(key)) {
        const double p = key.toDouble();
        if (p >= 1 && p <= Count())
            return int(p) - 1;
        return -1;
    }
    if (IsTextKey(key) && !isArray_) {
        const auto it = index_.constFind(key.toString());
        return it == index_.constEnd() ? -1 : *it;
    }
    return -1;
}

QVariant JsonBag::Item(const QVariant& key) const
{
    if (IsNull(key))
        Fail(94, QStringLiteral("Key must be String or an index)"));
    if (IsTextKey(key) && isArray_)
        Fail(5, QStringLiteral("Array values can only be acessed by index"));
    const int i = positionOf(key);
    if (i < 0)
        NotFound();
    return values_[size_t(i)];
}

JsonBagPtr JsonBag::Bag(const QVariant& key) const
{
    const QVariant v = Item(key);
    if (!v.canConvert<JsonBagPtr>() || v.typeId() != QMetaType::fromType<JsonBagPtr>().id())
        NotFound();
    return v.value<JsonBagPtr>();
}

void JsonBag::setItem(const QVariant& key, const QVariant& value)
{
    if (isArray_) {
        if (IsTextKey(key))
            Fail(5, QStringLiteral("Array values can only be changed by index or added via Null"));
        if (IsNull(key)) {
            values_.push_back(value);
            return;
        }
        if (!IsNumberKey(key))
            Fail(5, QStringLiteral("Array values can only be changed by index or added via Null"));
        const double p = key.toDouble();
        if (p < 1)
            NotFound();
        if (p > Count())
            values_.push_back(value);
        else
            values_[size_t(p) - 1] = value;
        return;
    }
    if (!IsTextKey(key))
        Fail(5, QStringLiteral("Object values can only be changed or added by key not by index"));
    const QString name = key.toString();
    const auto it = index_.constFind(name);
    if (it != index_.constEnd()) {
        const int i = *it;
        values_.erase(values_.begin() + i);
        names_.removeAt(i);
        values_.push_back(value);
        names_.append(name);
        reindex();
        return;
    }
    values_.push_back(value);
    names_.append(name);
    index_.insert(name, names_.size() - 1);
}

void JsonBag::setItem(const QVariant& key, const JsonBagPtr& bag)
{
    setItem(key, QVariant::fromValue(bag));
}

QString JsonBag::Name(int position) const
{
    if (isArray_)
        Fail(5, QStringLiteral("Array items do not have names"));
    if (position < 1 || position > Count())
        NotFound();
    return names_[position - 1];
}

JsonBagPtr JsonBag::AddNewArray(const QVariant& key)
{
    auto b = New();
    b->isArray_ = true;
    setItem(key, b);
    return b;
}

JsonBagPtr JsonBag::AddNewObject(const QVariant& key)
{
    auto b = New();
    setItem(key, b);
    return b;
}

void JsonBag::Clear()
{
    values_.clear();
    names_.clear();
    index_.clear();
    isArray_ = false;
}

bool JsonBag::Exists(const QVariant& key) const
{
    if (isArray_)
        return false;
    if (IsTextKey(key))
        return index_.contains(key.toString());
    if (IsNumberKey(key)) {
        const double p = key.toDouble();
        return p >= 1 && p <= Count();
    }
    return false;
}

QStringList JsonBag::Names() const
{
    if (isArray_)
        Fail(5, QStringLiteral("Arrays must be iterated using index values"));
    return names_;
}

void JsonBag::Remove(const QVariant& key)
{
    if (IsNumberKey(key)) {
        const double p = key.toDouble();
        if (p < 1)
            NotFound();
        if (p > Count())
            return;
        const int i = int(p) - 1;
        values_.erase(values_.begin() + i);
        if (!isArray_) {
            names_.removeAt(i);
            reindex();
        }
        return;
    }
    if (isArray_)
        Fail(5, QStringLiteral("Must remove by index for arrays"));
    const auto it = index_.constFind(key.toString());
    if (it == index_.constEnd())
        return;
    const int i = *it;
    values_.erase(values_.begin() + i);
    names_.removeAt(i);
    reindex();
}

// --- parsing -------------------------------------------------------------------------------

namespace {
constexpr int kMaxDepth = 200;
}

void JsonBag::setJSON(const QString& text)
{
    Clear();
    qsizetype pos = 1;
    const qsizetype len = text.size();
    SkipBlanks(text, pos, len);
    const QChar c = pos <= len ? At(text, pos) : QChar();
    if (c == u'{') {
        ++pos;
        readObjectMembers(text, pos, len, 1);
    } else if (c == u'[') {
        ++pos;
        readArrayItems(text, pos, len, 1);
    } else {
        Expected(QStringLiteral("either { or ["), pos);
    }
}

void JsonBag::readObjectMembers(const QString& text, qsizetype& pos, qsizetype len, int depth)
{
    for (;;) {
        SkipBlanks(text, pos, len);
        if (pos > len)
            Expected(QStringLiteral(", or }"), pos);
        const QChar c = At(text, pos);
        ++pos;
        if (c == u'"') {
            const QString name = ReadText(text, pos, len);
            SkipBlanks(text, pos, len);
            if (pos > len || At(text, pos) != u':')
                Expected(QStringLiteral(":"), pos);
            ++pos;
            setItem(name, readValue(text, pos, len, depth));
        } else if (c == u',') {
            if (values_.empty())
                Fail(13, QStringLiteral("Found \",\" before first item at character %1").arg(pos - 1));
        } else if (c == u'}') {
            return;
        } else {
            Expected(QStringLiteral(", or }"), pos - 1);
        }
    }
}

void JsonBag::readArrayItems(const QString& text, qsizetype& pos, qsizetype len, int depth)
{
    isArray_ = true;
    names_.clear();
    index_.clear();
    for (;;) {
        SkipBlanks(text, pos, len);
        if (pos <= len && At(text, pos) == u',') {
            ++pos;
            continue;
        }
        if (pos <= len && At(text, pos) == u']') {
            ++pos;
            return;
        }
        values_.push_back(readValue(text, pos, len, depth));
    }
}

QVariant JsonBag::readValue(const QString& text, qsizetype& pos, qsizetype len, int depth)
{
    SkipBlanks(text, pos, len);
    if (pos > len)
        Fail(13, QStringLiteral("Bad value at character %1").arg(pos));
    const QChar c = At(text, pos);
    if (c == u'"') {
        ++pos;
        return ReadText(text, pos, len);
    }
    if (c == u'{' || c == u'[') {
        // Each level is a call: a text from outside must not run the stack out.
        if (depth >= kMaxDepth)
            Fail(13, QStringLiteral("Nesting deeper than %1 levels at character %2").arg(kMaxDepth).arg(pos));
        ++pos;
        auto child = New();
        child->decimalMode_ = decimalMode_;
        if (c == u'{')
            child->readObjectMembers(text, pos, len, depth + 1);
        else
            child->readArrayItems(text, pos, len, depth + 1);
        return QVariant::fromValue(child);
    }
    if (c == u'-' || (c.isDigit() && c.unicode() < 128))
        return ReadNumber(text, pos, len, decimalMode_);
    const QString four = text.mid(pos - 1, 4).toLower();
    if (four == QStringLiteral("null")) {
        pos += 4;
        return Null();
    }
    if (four == QStringLiteral("true")) {
        pos += 4;
        return true;
    }
    if (text.mid(pos - 1, 5).toLower() == QStringLiteral("false")) {
        pos += 5;
        return false;
    }
    Fail(13, QStringLiteral("Bad value at character %1").arg(pos));
}

// --- serializing ---------------------------------------------------------------------------

QString JsonBag::JSON() const
{
    QString out;
    out.reserve(512);
    writeBag(out);
    return out;
}

void JsonBag::writeBag(QString& out) const
{
    out.append(isArray_ ? u'[' : u'{');
    for (size_t i = 0; i < values_.size(); ++i) {
        write(out, isArray_ ? nullptr : &names_[qsizetype(i)], values_[i]);
        out.append(u',');
    }
    if (values_.empty())
        out.append(isArray_ ? u']' : u'}');
    else
        out[out.size() - 1] = isArray_ ? u']' : u'}';
}

void JsonBag::write(QString& out, const QString* name, const QVariant& value) const
{
    if (name) {
        WriteQuoted(out, *name);
        out.append(u':');
    }
    const QString n = name ? *name : QString();
    if (IsNull(value)) {
        out.append(QStringLiteral("null"));
        return;
    }
    const int type = value.typeId();
    if (type == QMetaType::fromType<JsonBagPtr>().id()) {
        const JsonBagPtr b = value.value<JsonBagPtr>();
        if (!b)
            Fail(51, QStringLiteral("%1, unknown/unsupported type = 9").arg(n));
        b->writeBag(out);
        return;
    }
    if (type == QMetaType::fromType<JsonDecimal>().id()) {
        out.append(value.value<JsonDecimal>().toString().toLower());
        return;
    }
    switch (type) {
    case QMetaType::QString:
        WriteQuoted(out, value.toString());
        return;
    case QMetaType::Bool:
        out.append(value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        return;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::UChar: case QMetaType::Long:
    case QMetaType::ULong:
        out.append(value.toString());
        return;
    case QMetaType::Double: case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            Fail(51, QStringLiteral("%1, value %2 failed to serialize").arg(n, value.toString()));
        out.append(QString::number(d, 'g', 15).toLower());
        return;
    }
    default:
        Fail(51, QStringLiteral("%1, unknown/unsupported type = %2").arg(n).arg(type));
    }
}
