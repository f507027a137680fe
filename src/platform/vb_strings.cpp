// VB's string functions.
#include "platform/vb.h"

#include "platform/text.h"

namespace vb {

QString Mid(const QString& s, int start, int length)
{
    if (start < 1 || length < -1) throw InvalidProcedureCall();
    if (start > s.size()) return {};
    return s.mid(start - 1, length);
}

QString Left(const QString& s, int length)
{
    if (length < 0) throw InvalidProcedureCall();
    return s.left(length);
}

QString Right(const QString& s, int length)
{
    if (length < 0) throw InvalidProcedureCall();
    return s.right(length);
}

QString LTrim(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    return s.mid(i);
}

QString RTrim(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ') --n;
    return s.left(n);
}

QString Trim(const QString& s)
{
    return LTrim(RTrim(s));
}

QString UCase(const QString& s)
{
    return s.toUpper();
}

QString LCase(const QString& s)
{
    return s.toLower();
}

int Len(const QString& s)
{
    return int(s.size());
}

int InStr(const QString& s, const QString& find)
{
    return InStr(1, s, find);
}

int InStr(int start, const QString& s, const QString& find)
{
    if (start < 1) throw InvalidProcedureCall();
    if (s.isEmpty() || start > s.size()) return 0;
    if (find.isEmpty()) return start;
    return int(s.indexOf(find, start - 1)) + 1;
}

QString Replace(const QString& s, const QString& find, const QString& replacement)
{
    if (find.isEmpty()) return s;
    QString out = s;
    return out.replace(find, replacement);
}

QString Space(int count)
{
    return StringOf(count, QChar(u' '));
}

QString StringOf(int count, QChar ch)
{
    if (count < 0) throw InvalidProcedureCall();
    return QString(count, ch);
}

QString StringOf(int count, const QString& ch)
{
    if (ch.isEmpty()) throw InvalidProcedureCall();
    return StringOf(count, ch[0]);
}

QString Chr(int code)
{
    if (code < 0 || code > 255) throw InvalidProcedureCall();
    return text::DecodeCp1252(QByteArray(1, char(code)));
}

int Asc(const QString& s)
{
    if (s.isEmpty()) throw InvalidProcedureCall();
    // A surrogate pair is one character outside the code page.
    const qsizetype n = s[0].isHighSurrogate() && s.size() > 1 ? 2 : 1;
    return static_cast<unsigned char>(text::EncodeCp1252(s.left(n)).at(0));
}

QStringList Split(const QString& s, const QString& delimiter, int limit)
{
    if (limit < -1) throw InvalidProcedureCall();
    if (s.isEmpty() || limit == 0) return {};
    if (delimiter.isEmpty() || limit == 1) return {s};
    QStringList out;
    qsizetype from = 0;
    while (limit < 0 || out.size() < limit - 1) {
        const qsizetype at = s.indexOf(delimiter, from);
        if (at < 0) break;
        out << s.mid(from, at - from);
        from = at + delimiter.size();
    }
    out << s.mid(from);
    return out;
}

QString Join(const QStringList& parts, const QString& delimiter)
{
    return parts.join(delimiter);
}

}  // namespace vb
