/*
 * Formats numbers and strings for PDF output and passes code page conversion and message boxes on
 * to the platform layer.
 */
#include "output/pdfcommon.h"

#include "platform/dialogs.h"
#include "platform/text.h"

#include <cmath>
#include <cstdio>

namespace pdf {

QByteArray ToAnsi(const QString& text) { return text::EncodeCp1252(text); }

QString FromAnsi(const QByteArray& bytes) { return text::DecodeCp1252(bytes); }

// Relies on the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
long long RoundEven(double value) { return static_cast<long long>(std::nearbyint(value)); }

QByteArray FixedNumber(double value, int decimals)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const double s = std::fabs(value) * static_cast<double>(scale);
    // A value printed as ...5 is often stored a hair below it; count that as the half.
    const auto r = static_cast<long long>(std::floor(s + 0.5 + std::max(s, 1.0) * 1e-12));
    QByteArray out;
    // The sign depends on the rounded value, so -0.001 with two decimals gives "0.00".
    if (value < 0 && r != 0) out += '-';
    out += QByteArray::number(r / scale);
    if (decimals > 0) {
        QByteArray frac = QByteArray::number(r % scale);
        out += '.';
        // Restores leading zeros of the fraction: 1.05 gives 105, remainder 5, written as "05".
        out += QByteArray(decimals - frac.size(), '0');
        out += frac;
    }
    return out;
}

QByteArray ShortNumber(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", value);
    QByteArray out(buf);
    // 0.00001 first prints as "1e-05"; the fixed form "0.0000100000" then loses its trailing zeros
    // and becomes "0.00001".
    if (out.contains('e') || out.contains('E')) {
        std::snprintf(buf, sizeof buf, "%.10f", value);
        out = buf;
        while (out.endsWith('0')) out.chop(1);
        if (out.endsWith('.')) out.chop(1);
    }
    // Reached by negative zero and by tiny negatives whose digits were all stripped.
    if (out == "-0") out = "0";
    return out;
}

QByteArray EscapeString(const QByteArray& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (c == '\\' || c == '(' || c == ')') out += '\\';
        out += c;
    }
    return out;
}

void ShowMessage(const QString& text, const QString& title, int icon)
{
    dlg::MsgBox(text, dlg::vbOKOnly + icon, title);
}

QString ProgramTitle() { return dlg::AppTitle(); }

}  // namespace pdf
