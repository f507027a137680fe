/*
 * Finds and reads the width table of a font. FindAfm turns a font name into a file path, trying
 * the caller's folder before the system one, and ReadAfm parses that file into 256 widths indexed
 * by character code. StandardName links the two name tables: it reduces a writer's spelling to a
 * name that kStandard holds, and the same row then gives the system file. Nothing is kept between
 * calls except the glyph-name map, which is built once.
 */
#include "output/pdfafm.h"

#include "platform/fs.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace afm {

namespace {

// Glyph names of WinAnsiEncoding, codes 32 to 255 (nullptr: no glyph).
const char* const kWinAnsi[224] = {
    "space",
    "exclam",
    "quotedbl",
    "numbersign",
    "dollar",
    "percent",
    "ampersand",
    "quotesingle",
    "parenleft",
    "parenright",
    "asterisk",
    "plus",
    "comma",
    "hyphen",
    "period",
    "slash",
    "zero",
    "one",
    "two",
    "three",
    "four",
    "five",
    "six",
    "seven",
    "eight",
    "nine",
    "colon",
    "semicolon",
    "less",
    "equal",
    "greater",
    "question",
    "at",
    "A",
    "B",
    "C",
    "D",
    "E",
    "F",
    "G",
    "H",
    "I",
    "J",
    "K",
    "L",
    "M",
    "N",
    "O",
    "P",
    "Q",
    "R",
    "S",
    "T",
    "U",
    "V",
    "W",
    "X",
    "Y",
    "Z",
    "bracketleft",
    "backslash",
    "bracketright",
    "asciicircum",
    "underscore",
    "grave",
    "a",
    "b",
    "c",
    "d",
    "e",
    "f",
    "g",
    "h",
    "i",
    "j",
    "k",
    "l",
    "m",
    "n",
    "o",
    "p",
    "q",
    "r",
    "s",
    "t",
    "u",
    "v",
    "w",
    "x",
    "y",
    "z",
    "braceleft",
    "bar",
    "braceright",
    "asciitilde",
    nullptr,
    // 128
    "Euro",
    nullptr,
    "quotesinglbase",
    "florin",
    "quotedblbase",
    "ellipsis",
    "dagger",
    "daggerdbl",
    "circumflex",
    "perthousand",
    "Scaron",
    "guilsinglleft",
    "OE",
    nullptr,
    "Zcaron",
    nullptr,
    // 144
    nullptr,
    "quoteleft",
    "quoteright",
    "quotedblleft",
    "quotedblright",
    "bullet",
    "endash",
    "emdash",
    "tilde",
    "trademark",
    "scaron",
    "guilsinglright",
    "oe",
    nullptr,
    "zcaron",
    "Ydieresis",
    // 160
    "space",
    "exclamdown",
    "cent",
    "sterling",
    "currency",
    "yen",
    "brokenbar",
    "section",
    "dieresis",
    "copyright",
    "ordfeminine",
    "guillemotleft",
    "logicalnot",
    "hyphen",
    "registered",
    "macron",
    // 176
    "degree",
    "plusminus",
    "twosuperior",
    "threesuperior",
    "acute",
    "mu",
    "paragraph",
    "periodcentered",
    "cedilla",
    "onesuperior",
    "ordmasculine",
    "guillemotright",
    "onequarter",
    "onehalf",
    "threequarters",
    "questiondown",
    // 192
    "Agrave",
    "Aacute",
    "Acircumflex",
    "Atilde",
    "Adieresis",
    "Aring",
    "AE",
    "Ccedilla",
    "Egrave",
    "Eacute",
    "Ecircumflex",
    "Edieresis",
    "Igrave",
    "Iacute",
    "Icircumflex",
    "Idieresis",
    // 208
    "Eth",
    "Ntilde",
    "Ograve",
    "Oacute",
    "Ocircumflex",
    "Otilde",
    "Odieresis",
    "multiply",
    "Oslash",
    "Ugrave",
    "Uacute",
    "Ucircumflex",
    "Udieresis",
    "Yacute",
    "Thorn",
    "germandbls",
    // 224
    "agrave",
    "aacute",
    "acircumflex",
    "atilde",
    "adieresis",
    "aring",
    "ae",
    "ccedilla",
    "egrave",
    "eacute",
    "ecircumflex",
    "edieresis",
    "igrave",
    "iacute",
    "icircumflex",
    "idieresis",
    // 240
    "eth",
    "ntilde",
    "ograve",
    "oacute",
    "ocircumflex",
    "otilde",
    "odieresis",
    "divide",
    "oslash",
    "ugrave",
    "uacute",
    "ucircumflex",
    "udieresis",
    "yacute",
    "thorn",
    "ydieresis",
};

// Inverse of kWinAnsi. The value is a list because a glyph name can stand at several codes:
// "space" is at 32 and 160, "hyphen" at 45 and 173, and each of them needs the width.
const QHash<QByteArray, QList<int>>& winAnsiCodes()
{
    // A function-local static, so the map is built on the first call and shared by later ones.
    static const QHash<QByteArray, QList<int>> codes = [] {
        QHash<QByteArray, QList<int>> h;
        // Index 0 is code 32, so "A" at index 33 gets code 65. Null entries are codes without a
        // glyph and stay out of the map.
        for (int i = 0; i < 224; ++i)
            if (kWinAnsi[i]) h[QByteArray(kWinAnsi[i])].append(32 + i);
        return h;
    }();
    return codes;
}

struct Standard {
    const char* name;
    const char* urwFile;
};
// Both StandardName and FindAfm search this table, so a name StandardName returns must have a row
// here, or FindAfm finds no system file for it.
const Standard kStandard[] = {
    {"Courier", "NimbusMonoPS-Regular"},
    {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Helvetica", "NimbusSans-Regular"},
    {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-Oblique", "NimbusSans-Italic"},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Times-Roman", "NimbusRoman-Regular"},
    {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-Italic", "NimbusRoman-Italic"},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Symbol", "StandardSymbolsPS"},
    {"ZapfDingbats", "D050000L"},
};

// The resolved path, or "" when nothing is there or the path is a folder; callers take "" as the
// signal to try the next place.
QString existingFile(const QString& path)
{
    const QString real = fs::Resolve(path);
    return QFileInfo(real).isFile() ? real : QString();
}

}  // namespace

// Works line by line in two states: header lines are only searched for the encoding and the start
// of the metrics, then each metrics line yields one code, width and glyph name.
std::optional<FontMetrics> ReadAfm(const QString& path)
{
    QFile file(fs::Resolve(path));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    FontMetrics m;
    bool symbolic = false;
    bool inMetrics = false;
    bool any = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (!inMetrics) {
            // Looked for only before StartCharMetrics, because the choice between names and codes
            // must be settled when the first glyph is stored.
            if (line.startsWith("EncodingScheme") && line.contains("FontSpecific")) symbolic = true;
            if (line.contains("StartCharMetrics")) inMetrics = true;
            continue;
        }
        // Stops before whatever follows the metrics, such as kerning data. Without this line the
        // reading goes on to the end of the file.
        if (line.contains("EndCharMetrics")) break;
        // Reset for each line; -1 marks a glyph that has no code and fails the range test below.
        int code = -1;
        int width = 0;
        bool hasWidth = false;
        QByteArray name;
        // A line such as "C 65 ; WX 722 ; N A ;" splits into key and value pairs. The empty piece
        // after the last semicolon has fewer than two items and is skipped.
        for (const QByteArray& piece : line.split(';')) {
            const QList<QByteArray> items = piece.simplified().split(' ');
            if (items.size() < 2) continue;
            const QByteArray& key = items[0];
            if (key == "C") {
                code = items[1].toInt();
            } else if (key == "CH") {
                // CH holds the code in hexadecimal between angle brackets: "<41>" loses its first
                // and last character and gives 65.
                code = items[1].mid(1, items[1].size() - 2).toInt(nullptr, 16);
            } else if (key == "WX" || key == "W0X") {
                // Widths may be written with decimals; the fraction is cut off, so 556.7 becomes
                // 556.
                width = static_cast<int>(items[1].toDouble());
                hasWidth = true;
            } else if (key == "N") {
                name = items[1];
            }
        }
        if (!hasWidth) continue;
        any = true;
        // A named glyph in a non-symbolic font is placed by its name alone. If the name is not in
        // WinAnsiEncoding the glyph is dropped, without falling back on its code, which belongs to
        // the file's own encoding.
        if (!symbolic && !name.isEmpty()) {
            const auto it = winAnsiCodes().constFind(name);
            if (it != winAnsiCodes().constEnd())
                for (const int c : *it) m.widths[c] = width;
        } else if (code >= 0 && code < 256) {
            m.widths[code] = width;
        }
    }
    if (!any) return std::nullopt;
    return m;
}

QString SystemFolder() { return QStringLiteral("/usr/share/fonts/type1/urw-base35/"); }

// Exact names are tested first and returned unchanged; the aliases after them cover the spellings
// and styles that PDFSetFont can produce outside the table.
QString StandardName(const QString& name)
{
    for (const Standard& s : kStandard)
        if (name == QLatin1String(s.name)) return name;
    if (name == QLatin1String("TimesItalic")) return QStringLiteral("Times-Italic");
    if (name == QLatin1String("TimesRoman")) return QStringLiteral("Times-Roman");
    if (name.startsWith(QLatin1String("Symbol-"))) return QStringLiteral("Symbol");
    if (name.startsWith(QLatin1String("ZapfDingbats-"))) return QStringLiteral("ZapfDingbats");
    return {};
}

// For "TimesItalic" the order is TimesItalic.afm in the folder, Times-Italic.afm in the folder,
// then NimbusRoman-Italic.afm in the system folder. A name that is not standard is looked for only
// in the folder.
QString FindAfm(const QString& fontsFolder, const QString& name)
{
    if (name.isEmpty()) return {};
    if (!fontsFolder.isEmpty()) {
        QString p = existingFile(fs::Join(fontsFolder, name + QStringLiteral(".afm")));
        if (!p.isEmpty()) return p;
    }
    const QString std = StandardName(name);
    if (std.isEmpty()) return {};
    // When both names are equal the folder has already been searched for that file.
    if (!fontsFolder.isEmpty() && std != name) {
        QString p = existingFile(fs::Join(fontsFolder, std + QStringLiteral(".afm")));
        if (!p.isEmpty()) return p;
    }
    for (const Standard& s : kStandard)
        if (std == QLatin1String(s.name))
            return existingFile(SystemFolder() + QLatin1String(s.urwFile) + QStringLiteral(".afm"));
    return {};
}

QStringList NamesIn(const QString& folder)
{
    QStringList names;
    if (folder.isEmpty() || !fs::FolderExists(folder)) return names;
    // The suffix is compared in lower case but cut by length, so "Times-Bold.AFM" gives
    // "Times-Bold" with its own capitals kept.
    for (const QString& f : fs::ListFiles(folder))
        if (f.toLower().endsWith(QLatin1String(".afm"))) names << f.left(f.size() - 4);
    return names;
}

}  // namespace afm
