// VB's date arithmetic on naive dates and times.
#include "platform/vb.h"

#include "platform/vb_internal.h"

#include <QtCore/QRegularExpression>

namespace vb {

namespace {

// Units that unitOf reads from the interval text and that DateAdd and DateDiff both switch on. "w"
// and "ww" mean different things to the two: DateAdd moves one day for "w" and seven for "ww",
// while DateDiff gives whole seven-day spans for "w" and week starts crossed for "ww".
enum class Unit { Year, Quarter, Month, Day, Week, WeekOfYear, Hour, Minute, Second };

Unit unitOf(const QString& interval)
{
    const QString i = interval.toLower();
    if (i == u"yyyy") return Unit::Year;
    if (i == u"q") return Unit::Quarter;
    if (i == u"m") return Unit::Month;
    if (i == u"y" || i == u"d") return Unit::Day;
    if (i == u"w") return Unit::Week;
    if (i == u"ww") return Unit::WeekOfYear;
    if (i == u"h") return Unit::Hour;
    if (i == u"n") return Unit::Minute;
    if (i == u"s") return Unit::Second;
    throw InvalidProcedureCall();
}

// Rounds towards minus infinity, where C++ division truncates towards zero: floorDiv(-1800, 86400)
// is -1, not 0. Moves back past midnight, months carried below January and the week count depend
// on it.
qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Date moves end here, so a null date or a year outside 100..9999 throws instead of reaching the
// caller.
QDate checkedDate(const QDate& d)
{
    if (!d.isValid() || d.year() < 100 || d.year() > 9999) throw InvalidProcedureCall();
    return d;
}

// The bound, ten thousand years, is tested before the cast to int, so a huge count can't wrap into
// a plausible one. QDate::addMonths itself falls back to the last day of a shorter month.
QDate addMonths(const QDate& d, qint64 months)
{
    if (months > 120000 || months < -120000) throw InvalidProcedureCall();
    return checkedDate(d.addMonths(int(months)));
}

// Four million days exceed the whole 100..9999 span (about 3.6 million), so the bound refuses no
// move that could end in range.
QDate addDays(const QDate& d, qint64 days)
{
    if (days > 4000000 || days < -4000000) throw InvalidProcedureCall();
    return checkedDate(d.addDays(days));
}

}  // namespace

QDateTime DateAdd(const QString& interval, qint64 number, const QDateTime& date)
{
    QDate d = date.date();
    QTime t = date.time().isValid() ? date.time() : QTime(0, 0);
    qint64 unitSecs = 0;
    switch (unitOf(interval)) {
    case Unit::Year:
        if (number > 10000 || number < -10000) throw InvalidProcedureCall();
        d = checkedDate(d.addYears(int(number)));
        break;
    case Unit::Quarter:
        if (number > 40000 || number < -40000) throw InvalidProcedureCall();
        d = addMonths(d, number * 3);
        break;
    case Unit::Month:
        d = addMonths(d, number);
        break;
    case Unit::Day:
    case Unit::Week:
        d = addDays(d, number);
        break;
    case Unit::WeekOfYear:
        // Tested before multiplying by 7; addDays then applies its own, tighter bound to the
        // product.
        if (number > 600000 || number < -600000) throw InvalidProcedureCall();
        d = addDays(d, number * 7);
        break;
    case Unit::Hour:
        unitSecs = 3600;
        break;
    case Unit::Minute:
        unitSecs = 60;
        break;
    case Unit::Second:
        unitSecs = 1;
        break;
    }
    if (unitSecs) {
        qint64 secs = 0;
        if (__builtin_mul_overflow(number, unitSecs, &secs)) throw InvalidProcedureCall();
        // Whole seconds counted from the day's midnight, negative or past 86400 when the move
        // leaves the day. 00:30 less one hour is 1800 - 3600 = -1800, so dayShift is -1 and rest
        // is 84600: 23:30 the day before.
        const qint64 total = t.msecsSinceStartOfDay() / 1000 + secs;
        const qint64 dayShift = floorDiv(total, 86400);
        d = addDays(d, dayShift);
        const qint64 rest = total - dayShift * 86400;
        // The milliseconds were left out of total, so they are put back unchanged.
        t = QTime::fromMSecsSinceStartOfDay(int(rest * 1000 + t.msec()));
    }
    QDateTime out = date;
    out.setDate(d);
    out.setTime(t);
    return out;
}

QDate DateAdd(const QString& interval, qint64 number, const QDate& date)
{
    // UTC has no daylight-saving gaps, so hour units count plain 24-hour days: 25 hours move the
    // date by one.
    const QDateTime at(date, QTime(0, 0), Qt::UTC);
    return DateAdd(interval, number, at).date();
}

qint64 DateDiff(const QString& interval, const QDateTime& a, const QDateTime& b,
                DayOfWeek firstDay)
{
    const QDate da = a.date(), db = b.date();
    const qint64 ja = da.toJulianDay(), jb = db.toJulianDay();
    // Seconds on one continuous scale from Julian day 0, so the time units below need no separate
    // day carry. Milliseconds are dropped.
    const qint64 sa = ja * 86400 + (a.time().isValid() ? a.time().msecsSinceStartOfDay() / 1000 : 0);
    const qint64 sb = jb * 86400 + (b.time().isValid() ? b.time().msecsSinceStartOfDay() / 1000 : 0);
    switch (unitOf(interval)) {
    case Unit::Year:
        return db.year() - da.year();
    case Unit::Quarter:
        return (qint64(db.year()) * 4 + (db.month() - 1) / 3) -
               (qint64(da.year()) * 4 + (da.month() - 1) / 3);
    case Unit::Month:
        return (qint64(db.year()) * 12 + db.month()) - (qint64(da.year()) * 12 + da.month());
    case Unit::Day:
        return jb - ja;
    case Unit::Week:
        // Truncates towards zero: six days in either direction give 0.
        return (jb - ja) / 7;
    case Unit::WeekOfYear: {
        // Julian day 0 is a Monday; count the first days of the week in (a, b].
        const qint64 offset = (int(firstDay) + 5) % 7;
        // With vbSunday the offset is 6, the first Sunday of the Julian count. From Saturday 5 to
        // Sunday 6 this gives 0 - (-1) = 1; from Sunday 6 to Saturday 12 it gives 0.
        return floorDiv(jb - offset, 7) - floorDiv(ja - offset, 7);
    }
    case Unit::Hour:
        // Marks crossed, not time elapsed: 10:59 to 11:00 is one hour.
        return floorDiv(sb, 3600) - floorDiv(sa, 3600);
    case Unit::Minute:
        return floorDiv(sb, 60) - floorDiv(sa, 60);
    case Unit::Second:
        return sb - sa;
    }
    return 0;
}

qint64 DateDiff(const QString& interval, const QDate& a, const QDate& b, DayOfWeek firstDay)
{
    return DateDiff(interval, QDateTime(a, QTime(0, 0), Qt::UTC), QDateTime(b, QTime(0, 0), Qt::UTC),
                    firstDay);
}

QDate DateSerial(int year, int month, int day)
{
    if (year >= 0 && year <= 99) year = detail::twoDigitYear(year);
    // Zero-based months since year 0 let the month carry into the year: 2024 with month 13 gives
    // 24300, so y is 2025 and m is 1.
    const qint64 months = qint64(year) * 12 + (month - 1);
    const qint64 y = floorDiv(months, 12);
    const int m = int(months - y * 12) + 1;
    if (y < 100 || y > 9999) throw InvalidProcedureCall();
    // Counting from the 1st lets the day spill either way: day 0 is one day back, the last of the
    // month before.
    return addDays(QDate(int(y), m, 1), qint64(day) - 1);
}

// The three patterns exclude each other. The stored form opens with four digits and a hyphen, the
// separator form needs the same mark twice (\2 refuses "31/12-26"), and the bare form takes
// exactly 4, 6 or 8 digits.
std::optional<QDate> DataDigitada(const QString& text, const QDate& hoje)
{
    const QString t = text.trimmed();
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    static const QRegularExpression comSeparador(
        QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})(?:\\2(\\d{2}|\\d{4}))?$"));
    static const QRegularExpression soDigitos(QStringLiteral("^(\\d{2})(\\d{2})(\\d{2}|\\d{4})?$"));
    int dia = 0, mes = 0, ano = 0;
    // Kept as text because its length matters: "26" becomes 2026, while "0026" is the year 26 and
    // falls to the range check below.
    QString anoTexto;
    if (const auto m = iso.match(t); m.hasMatch()) {
        ano = m.captured(1).toInt();
        mes = m.captured(2).toInt();
        dia = m.captured(3).toInt();
    } else if (const auto m = comSeparador.match(t); m.hasMatch()) {
        dia = m.captured(1).toInt();
        mes = m.captured(3).toInt();
        anoTexto = m.captured(4);
    } else if (const auto m = soDigitos.match(t); m.hasMatch()) {
        dia = m.captured(1).toInt();
        mes = m.captured(2).toInt();
        anoTexto = m.captured(3);
    } else {
        return std::nullopt;
    }
    if (!ano)
        ano = anoTexto.isEmpty() ? hoje.year() : anoTexto.size() == 2 ? 2000 + anoTexto.toInt() : anoTexto.toInt();
    if (ano < 100 || ano > 9999 || !QDate::isValid(ano, mes, dia))
        return std::nullopt;
    return QDate(ano, mes, dia);
}

// Groups 1 to 3 hold the form with colons, 4 to 6 the bare digits. The bare hour takes two digits
// if it can and gives one back when the minutes need it: "830" splits into 8 and 30.
std::optional<QTime> HoraDigitada(const QString& text)
{
    static const QRegularExpression forma(
        QStringLiteral("^(?:(\\d{1,2}):(\\d{2})(?::(\\d{2}))?|(\\d{1,2})(\\d{2})(\\d{2})?)$"));
    const auto m = forma.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const bool comDoisPontos = m.hasCaptured(1);
    const int h = m.captured(comDoisPontos ? 1 : 4).toInt();
    const int n = m.captured(comDoisPontos ? 2 : 5).toInt();
    const QString s = m.captured(comDoisPontos ? 3 : 6);
    // "14305" would be read as 1:43:05 or 14:30:5; only whole pairs are taken after the hour.
    if (!comDoisPontos && !s.isEmpty() && m.captured(4).size() != 2)
        return std::nullopt;
    if (h > 23 || n > 59 || s.toInt() > 59)
        return std::nullopt;
    return QTime(h, n, s.toInt());
}

std::optional<QTime> HoraGuardada(const QString& text)
{
    // The plain reading must come first: "14:00" also ends in ":00", and cut to "14" it would be
    // no time at all. "1430:00" fails here and is read as "1430" below.
    if (const auto h = HoraDigitada(text))
        return h;
    const QString t = text.trimmed();
    if (t.endsWith(QLatin1String(":00")))
        return HoraDigitada(t.chopped(3));
    return std::nullopt;
}

int Day(const QDate& date)
{
    return date.day();
}

int Month(const QDate& date)
{
    return date.month();
}

int Year(const QDate& date)
{
    return date.year();
}

int Weekday(const QDate& date, DayOfWeek firstDay)
{
    // Qt numbers Monday 1 to Sunday 7; the remainder turns that into Sunday 1 to Saturday 7. With
    // vbMonday as first day, Sunday then gives (1 - 2 + 7) % 7 + 1 = 7.
    const int sundayBased = date.dayOfWeek() % 7 + 1;
    return (sundayBased - int(firstDay) + 7) % 7 + 1;
}

}  // namespace vb
