// Small pieces shared by the two PDF writers: number forms, string escaping, the code page
// of the files and the message boxes they show.
#pragma once

#include <QByteArray>
#include <QString>

namespace pdf {

// Line end of the writers' files and of their multi-line messages.
inline const QString kCrLf = QStringLiteral("\r\n");

// A whole number as the text the files hold.
inline QByteArray n2b(long long v) { return QByteArray::number(v); }

// Windows-1252 text, the code page the writers' files and fonts use.
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);

// Round to the nearest integer, a half to the even one (as the writers' integer conversions do).
long long RoundEven(double value);

// Fixed decimals with a point, at least one integer digit, halves away from zero,
// never "-0.00": FixedNumber(822, 2) = "822.00".
QByteArray FixedNumber(double value, int decimals);

// The shortest plain decimal form with a point and no exponent: 595.28, 842, 14.4.
QByteArray ShortNumber(double value);

// Backslash, "(" and ")" escaped for a literal string.
QByteArray EscapeString(const QByteArray& text);

// Message box with an OK button (icons as the message-box numbers: 16 critical, 0 none),
// through the platform dialogs so that tests can answer it.
enum MessageIcon { NoIcon = 0, Critical = 16 };
void ShowMessage(const QString& text, const QString& title, int icon);

// The program's title, for the boxes that carry it.
QString ProgramTitle();

}  // namespace pdf
