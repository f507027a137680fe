// Character widths of the standard Type 1 fonts, read from Adobe Font Metrics files.
//
// Where the files come from: a font named N is measured with "<fonts folder>/N.afm" when the
// folder holds it (the callers' "fonts" sub-folder of the program folder overrides
// everything). Otherwise the standard fonts (Helvetica, Times, Courier, Symbol, ZapfDingbats
// and their styles) are measured with the metric-compatible URW files of Debian's
// fonts-urw-base35 package, read from SystemFolder().
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace afm {

// Widths in thousandths of the font size, by Windows-1252 code (the encoding the font
// objects declare). Glyphs are placed by their names, so accented letters get their own
// widths; a file without glyph names (or a symbol font) is read by its character codes.
struct FontMetrics {
    std::array<int, 256> widths{};
};

// Nullopt when the file cannot be read or holds no character metrics.
std::optional<FontMetrics> ReadAfm(const QString& path);

// Folder of the fonts-urw-base35 AFM files, ending in '/'.
QString SystemFolder();

// The standard font a writer's font name stands for ("TimesItalic" -> "Times-Italic",
// "Symbol-Bold" -> "Symbol"), or "" when it is none of them.
QString StandardName(const QString& name);

// The AFM file that measures the font: the fonts folder first, then the system files for a
// standard font. "" when there is none.
QString FindAfm(const QString& fontsFolder, const QString& name);

// Names (without ".afm") of the AFM files of a folder, in the folder's listing order.
QStringList NamesIn(const QString& folder);

}  // namespace afm
