/*
 * Builds a PDF file from drawing calls. The set-up calls choose target, unit, page formats and
 * metadata; PDFFileName must open the temporary file before PDFBeginDoc, which writes the header.
 * Drawing calls take positions from the top left in the current unit, append operators to
 * m_content and mostly move the cursor m_x, m_y. PDFEndPage followed by PDFNewPage passes to the
 * next page. PDFEndDoc writes the remaining objects and the cross-reference table, then commits
 * the temporary file. The first write failure stops further output and makes PDFEndDoc return
 * false.
 */
#include "output/pdfprinter.h"

#include "output/pdfcommon.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "shell/settings.h"

#include <QFileInfo>

#include <cmath>

namespace {

using pdf::kCrLf;

const QByteArray kEol("\r\n");

using pdf::n2b;

// Portrait sizes in points, independent of the unit set by PDFSetUnit.
struct PageFormat {
    double width, height;
};
// The row number is the code PDFFormatPage accepts, so the order must stay. Row 0 is also the
// start format and the fallback for a wrong code.
const PageFormat kFormats[] = {
    {595.28, 841.89},   // A4
    {841.89, 1190.55},  // A3
    {420.94, 595.28},   // A5
    {612, 792},         // Letter
    {612, 1008},        // Legal
};

// Tests the stored type, not whether a conversion would work: a double 3.0 or a string "3" is not
// taken for a format code.
bool isIntegerType(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return true;
    default: return false;
    }
}

bool isStringType(const QVariant& v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// Strings and string lists are ruled out before the conversion test, so that only lists meant as
// numbers pass.
bool isListType(const QVariant& v)
{
    return !isStringType(v) && v.typeId() != QMetaType::QStringList && v.canConvert<QVariantList>();
}

// Counts byte 32 only; a non-breaking space, code 160, is not counted.
int countSpaces(const QByteArray& s) { return static_cast<int>(s.count(' ')); }

const char* const kImageTitle = "Fichier Image - ";
const char* const kImageStop = "Impossible d'inclure l'image dans le fichier PDF.";

}  // namespace

// A new object starts in the same state as one reset by PDFInit.
PDFPrinter::PDFPrinter() { PDFInit(); }

// Closes, deletes and releases the temporary file. After a successful commit m_file is already
// empty, so the finished document is never touched here.
void PDFPrinter::dropTemp()
{
    if (!m_file) return;
    m_file->close();
    m_file->remove();
    m_file.reset();
}

// A document abandoned before PDFEndDoc leaves no temporary file behind.
PDFPrinter::~PDFPrinter()
{
    dropTemp();
}

// ------------------------------------------------------------------------------------
// Set-up

void PDFPrinter::PDFInit()
{
    // Comes first because a reset in the middle of a document must also discard what was written
    // so far.
    dropTemp();
    m_fontsFolder = settings::ProgramFolder();
    m_fontList = afm::NamesIn(m_fontsFolder);
    m_path.clear();
    m_openError.clear();
    // Points per user unit; the start unit is the centimetre, about 28.35 points.
    m_k = 72.0 / 2.54;
    // The list holds one format per page and m_formatIndex counts from 1. Page 1 starts as A4
    // portrait and is marked as set.
    m_formats.assign(1, Format{kFormats[0].width, kFormats[0].height, QStringLiteral("p"), true});
    m_formatIndex = 1;
    // With the centimetre factor, 28.346 / 28.35 rounds to a margin of 1, and 1 / 10 * 28.346 =
    // 2.83 rounds to a cell margin of 3.
    const int margin = static_cast<int>(pdf::RoundEven(m_k / 28.35));
    m_lMargin = m_tMargin = m_rMargin = m_bMargin = margin;
    m_cMargin = static_cast<int>(pdf::RoundEven(margin / 10.0 * m_k));
    m_x = m_y = 1;
    m_lineWidth = 0.567;
    m_dash.clear();
    m_drawMode.clear();
    m_textColor = "0 g";
    m_lineColor = "0 G";
    m_drawColor = "0 g";
    m_fontFamily.clear();
    m_baseFont.clear();
    m_fontSize = 0;
    m_underline = m_italic = m_bold = false;
    m_rotation = 0;
    m_align.clear();
    m_border.clear();
    m_fill = false;
    m_wordSpacing = 0;
    m_zoom = m_layout = m_viewerPrefs = 0;
    m_prefsSet = m_thumbs = m_outlines = m_confirm = m_view = false;
    m_watermark = false;
    m_watermarkText.clear();
    m_title.clear();
    m_author.clear();
    m_subject.clear();
    m_keywords.clear();
    m_creator.clear();
    m_producer.clear();
    m_pageCount = 0;
    m_pageLinks = 0;
    m_nbPage = 0;
    m_docOpen = false;
    m_bookmarks.clear();
    m_links.clear();
    m_images.clear();
    m_shape = Shape::None;
    m_shapeText.clear();
    m_rectBoxWidth = 0;
    m_imageFlag = false;
    m_imageW = m_imageH = 0;
    m_metrics.clear();
    // Forgetting the reported fonts lets the missing-metrics message appear again after a reset.
    m_missingMetrics.clear();
    m_lastObject = 0;
    m_position = 0;
    m_offsets.clear();
    m_content.clear();
    // Only here are the failure flags cleared, so an object whose output failed needs PDFInit
    // before it can write another document.
    m_failed = false;
    m_failureShown = false;
}

void PDFPrinter::PDFPathConfiguration(const QString& path)
{
    m_fontsFolder = path;
    // The cached widths came from the old folder and must be read again. The font list is left as
    // it is, unlike in PDFLoadAfm.
    m_metrics.clear();
}

// Takes over the folder only if it holds AFM files; otherwise folder, list and cache stay
// unchanged. Call it before any text is drawn: the /Fn numbers already in the page content are
// positions in m_fontList, and a new list would give them other fonts.
void PDFPrinter::PDFLoadAfm(const QString& folder)
{
    const QStringList names = afm::NamesIn(folder);
    if (names.isEmpty()) return;
    m_fontList = names;
    m_fontsFolder = folder;
    m_metrics.clear();
}

// Opens a temporary file beside the target and drops an earlier one. A failure is not reported
// here: the reason is kept in m_openError and shown by the first write. m_path keeps the caller's
// spelling for messages and PDFGetFileName, while m_target is the converted path that is written.
void PDFPrinter::PDFFileName(const QString& path)
{
    m_path = path;
    dropTemp();
    m_target = fs::FromWindowsPath(path);
    m_openError.clear();
    m_file = fs::OpenTempBeside(m_target, &m_openError);
}

QString PDFPrinter::PDFGetFileName() const { return m_path; }

void PDFPrinter::PDFTitle(const QString& text) { m_title = text; }
void PDFPrinter::PDFAuthor(const QString& text) { m_author = text; }
void PDFPrinter::PDFSubject(const QString& text) { m_subject = text; }
void PDFPrinter::PDFKeywords(const QString& text) { m_keywords = text; }
void PDFPrinter::PDFCreator(const QString& text) { m_creator = text; }
void PDFPrinter::PDFProducer(const QString& text) { m_producer = text; }

// The value is placed right after the first text and followed by a full stop and a line break, so
// the first text must bring its own trailing space.
void PDFPrinter::message(const QString& title, const QString& first, const QString& value,
                         const QString& second)
{
    pdf::ShowMessage(first + value + QStringLiteral(".") + kCrLf + second, title, pdf::Critical);
}

// Sets the factor that turns user units into points: 1 for points, about 2.83 for millimetres,
// about 28.35 for centimetres. Existing page content keeps its positions, but bookmarks store y in
// user units and are converted in putOutlines, with the unit in force at the end.
void PDFPrinter::PDFSetUnit(long unit)
{
    switch (unit) {
    case 0: m_k = 1; break;
    case 1: m_k = 72.0 / 25.4; break;
    case 2: m_k = 72.0 / 2.54; break;
    default:
        message(QStringLiteral("Code Unité de Mesure - "),
                QStringLiteral("Code unité de mesure incorrect : "), QString::number(unit),
                QStringLiteral("L'Unité de Mesure utilisée sera le centimètre."));
        m_k = 72.0 / 2.54;
    }
}

QString PDFPrinter::PDFGetUnit() const
{
    // Exact comparison of doubles works because PDFSetUnit assigns the results of the same
    // expressions.
    if (m_k == 1) return QStringLiteral("pt");
    if (m_k == 72.0 / 25.4) return QStringLiteral("mm");
    if (m_k == 72.0 / 2.54) return QStringLiteral("cm");
    return {};
}

// Grows the list so that the entry of the current page exists. The reference is good only until
// the list grows again, so it must not be held across PDFEndPage.
PDFPrinter::Format& PDFPrinter::currentFormat()
{
    if (static_cast<int>(m_formats.size()) < m_formatIndex) m_formats.resize(m_formatIndex);
    return m_formats[m_formatIndex - 1];
}

// A const object cannot grow the list, so a page without an entry is answered with a
// default-constructed format.
const PDFPrinter::Format& PDFPrinter::currentFormat() const
{
    static const Format empty;
    if (static_cast<int>(m_formats.size()) < m_formatIndex) return empty;
    return m_formats[m_formatIndex - 1];
}

// Height in points, used to turn y around: callers measure down from the top, PDF up from the
// bottom. On A4 with centimetres, y = 2 becomes 841.89 - 56.69 = 785.20.
double PDFPrinter::pageHeight() const { return currentFormat().height; }

// Accepts an integer code, or a list whose first two values are width and height in points.
// Anything else shows a message and gives A4. It changes the current page's entry only.
void PDFPrinter::PDFFormatPage(const QVariant& format)
{
    Format& f = currentFormat();
    auto setA4 = [&] {
        f.width = kFormats[0].width;
        f.height = kFormats[0].height;
    };
    if (isIntegerType(format)) {
        const long long code = format.toLongLong();
        // The range must match the rows of kFormats, which the code indexes directly.
        if (code >= 0 && code <= 4) {
            f.width = kFormats[code].width;
            f.height = kFormats[code].height;
        } else {
            message(QStringLiteral("Format de Page - "),
                    QStringLiteral("Code format de page incorrect : "), QString::number(code),
                    QStringLiteral("Le Format de page utilisé sera le format A4."));
            setA4();
        }
    } else if (isListType(format) && format.value<QVariantList>().size() >= 2) {
        const QVariantList wh = format.value<QVariantList>();
        f.width = wh[0].toDouble();
        f.height = wh[1].toDouble();
    } else {
        message(QStringLiteral("Format de Page - "),
                QStringLiteral("Code format de page incorrect : "), format.toString(),
                QStringLiteral("Le Format de page utilisé sera le format A4"));
        setA4();
    }
    // Only fills in a missing orientation; the sizes are not swapped to suit one chosen earlier.
    if (f.orientation.isEmpty()) f.orientation = QStringLiteral("p");
    // Marks the entry as the page's own, so that PDFEndPage and putPagesTree do not replace it by
    // that of an earlier page.
    f.set = true;
}

// Landscape is made by swapping the present width and height, so asking for it twice on one page
// swaps them back. Portrait leaves them in place. Both round to whole points: A4 becomes 842 x 595
// or 595 x 842.
void PDFPrinter::PDFOrientation(long orientation)
{
    Format& f = currentFormat();
    const double w = static_cast<double>(pdf::RoundEven(f.width));
    const double h = static_cast<double>(pdf::RoundEven(f.height));
    if (orientation == 0) {
        f.width = h;
        f.height = w;
        f.orientation = QStringLiteral("l");
    } else {
        if (orientation != 1)
            message(QStringLiteral("Type d'Orientation de Page - "),
                    QStringLiteral("Code orientation de page incorrect : "),
                    QString::number(orientation),
                    QStringLiteral("L'Orientation de la page sera le mode portrait."));
        f.width = w;
        f.height = h;
        f.orientation = QStringLiteral("p");
    }
    f.set = true;
}

// Takes points whatever the unit, and without rounding; the same holds for the height.
void PDFPrinter::PDFPageWidth(double points)
{
    Format& f = currentFormat();
    f.width = points;
    f.set = true;
}

void PDFPrinter::PDFPageHeight(double points)
{
    Format& f = currentFormat();
    f.height = points;
    f.set = true;
}

double PDFPrinter::PDFGetPageWidth() const { return currentFormat().width; }
double PDFPrinter::PDFGetPageHeight() const { return currentFormat().height; }

// The margins are held as integers and a half goes to the even side: 2.5 is stored as 2.
void PDFPrinter::PDFSetLeftMargin(double v) { m_lMargin = static_cast<int>(pdf::RoundEven(v)); }
void PDFPrinter::PDFSetTopMargin(double v) { m_tMargin = static_cast<int>(pdf::RoundEven(v)); }
void PDFPrinter::PDFSetRightMargin(double v) { m_rMargin = static_cast<int>(pdf::RoundEven(v)); }
void PDFPrinter::PDFSetBottomMargin(double v) { m_bMargin = static_cast<int>(pdf::RoundEven(v)); }
void PDFPrinter::PDFSetCellMargin(double v) { m_cMargin = static_cast<int>(pdf::RoundEven(v)); }
double PDFPrinter::PDFGetLeftMargin() const { return m_lMargin; }
double PDFPrinter::PDFGetTopMargin() const { return m_tMargin; }
double PDFPrinter::PDFGetRightMargin() const { return m_rMargin; }
double PDFPrinter::PDFGetBottomMargin() const { return m_bMargin; }
double PDFPrinter::PDFGetCellMargin() const { return m_cMargin; }

// -1 means "same as the opposite side": right takes left and bottom takes top.
void PDFPrinter::PDFSetMargins(int left, int top, int right, int bottom)
{
    m_lMargin = left;
    m_tMargin = top;
    m_rMargin = right == -1 ? left : right;
    m_bMargin = bottom == -1 ? top : bottom;
}

// Only the returned value is rounded; the cursor itself keeps its fraction.
int PDFPrinter::PDFGetX() const { return static_cast<int>(pdf::RoundEven(m_x)); }
int PDFPrinter::PDFGetY() const { return static_cast<int>(pdf::RoundEven(m_y)); }
int PDFPrinter::PDFPageNumber() const { return m_pageCount; }
int PDFPrinter::PDFNbPage() const { return m_nbPage; }

void PDFPrinter::PDFSetZoomMode(long mode) { m_zoom = mode; }
long PDFPrinter::PDFGetZoomMode() const { return m_zoom; }

void PDFPrinter::PDFSetLayoutMode(long mode)
{
    // Mode 3 is accepted, but putCatalog writes no /PageLayout for it and so leaves the choice to
    // the viewer.
    if (mode >= 0 && mode <= 3) {
        m_layout = mode;
        return;
    }
    message(QStringLiteral("Layout Mode - "), QStringLiteral("Layout incorrect : "),
            QString::number(mode), QStringLiteral("Le Layout utilisé sera le layout simple."));
    m_layout = 0;
}

long PDFPrinter::PDFGetLayoutMode() const { return m_layout; }

// The decimal digits are independent switches read by putCatalog: 16 sets those of 1 and 6, in
// either order. m_prefsSet records that a value was given at all, since without it the whole
// dictionary is left out.
void PDFPrinter::PDFSetViewerPreferences(long digits)
{
    m_viewerPrefs = digits;
    m_prefsSet = true;
}

void PDFPrinter::PDFUseThumbs(bool flag) { m_thumbs = flag; }
void PDFPrinter::PDFUseOutlines(bool flag) { m_outlines = flag; }
void PDFPrinter::PDFConfirm(bool flag) { m_confirm = flag; }
void PDFPrinter::PDFView(bool flag) { m_view = flag; }

void PDFPrinter::PDFFiligran(const QString& text)
{
    m_watermark = true;
    m_watermarkText = text;
}

// ------------------------------------------------------------------------------------
// Content helpers

void PDFPrinter::line(const QByteArray& text)
{
    // Operators gather in memory until endPageStream writes them as one object. The line end
    // belongs to the stream and counts in its length.
    m_content += text;
    m_content += kEol;
}

// Goes through FixedNumber because PDF numbers may not carry an exponent.
QByteArray PDFPrinter::num(double v, int decimals) const { return pdf::FixedNumber(v, decimals); }

// ------------------------------------------------------------------------------------
// Colours, lines and shapes

QByteArray PDFPrinter::colourOperator(const QVariant& colour, const char* suffix)
{
    // Accepts a list of red, green and blue, a "#RRGGBB" string or one number. What cannot be read
    // keeps these zeros, which is black, after a message. The suffix picks the operator: "rg" for
    // fills, "RG" for strokes.
    int r = 0, g = 0, b = 0;
    if (isListType(colour)) {
        const QVariantList c = colour.value<QVariantList>();
        auto at = [&](int i) {
            // Components missing from a short list count as 0.
            return i < c.size() ? static_cast<int>(pdf::RoundEven(c[i].toDouble())) : 0;
        };
        r = at(0);
        g = at(1);
        b = at(2);
    } else if (isStringType(colour)) {
        const QString s = colour.toString();
        if (!s.startsWith(QLatin1Char('#'))) {
            pdf::ShowMessage(QStringLiteral("Code couleur HTMl invalide ") + s +
                                 QStringLiteral(".") + kCrLf +
                                 QStringLiteral("La couleur utilisée sera le noir."),
                             QStringLiteral("Couleur HTMl - "), pdf::Critical);
        } else {
            // The last six characters are the digits: "#FF8000" gives "FF8000" and so 255, 128, 0.
            const QString hex = (QStringLiteral("000000") + s).right(6);
            r = hex.mid(0, 2).toInt(nullptr, 16);
            g = hex.mid(2, 2).toInt(nullptr, 16);
            b = hex.mid(4, 2).toInt(nullptr, 16);
        }
    } else if (colour.canConvert<double>() && colour.isValid()) {
        // Red is the highest byte: 16744448 / 65536 gives 255, the remaining 32768 / 256 gives
        // 128, and blue is 0. Strings never get here, because their branch comes first.
        const long long n = static_cast<long long>(std::floor(colour.toDouble()));
        r = static_cast<int>(n / 65536);
        g = static_cast<int>((n - r * 65536LL) / 256);
        b = static_cast<int>(n - r * 65536LL - g * 256LL);
    } else {
        pdf::ShowMessage(QStringLiteral("Code couleur HTMl invalide ") + colour.toString() +
                             QStringLiteral(".") + kCrLf +
                             QStringLiteral("La couleur utilisée sera le noir."),
                         QStringLiteral("Couleur HTMl - "), pdf::Critical);
    }
    // PDF wants components from 0 to 1: 255, 192, 203 becomes "1.000 0.753 0.796" plus the
    // operator.
    return num(r / 255.0, 3) + ' ' + num(g / 255.0, 3) + ' ' + num(b / 255.0, 3) + ' ' + suffix;
}

void PDFPrinter::PDFSetTextColor(const QVariant& colour)
{
    // Glyphs are painted by filling, hence the fill operator.
    m_textColor = colourOperator(colour, "rg");
}
void PDFPrinter::PDFSetLineColor(const QVariant& colour)
{
    m_lineColor = colourOperator(colour, "RG");
}
void PDFPrinter::PDFSetDrawColor(const QVariant& colour)
{
    m_drawColor = colourOperator(colour, "rg");
}
// The getters return the stored operator text, such as "0 g", and not a colour value.
QString PDFPrinter::PDFGetTextColor() const { return QString::fromLatin1(m_textColor); }
QString PDFPrinter::PDFGetLineColor() const { return QString::fromLatin1(m_lineColor); }
QString PDFPrinter::PDFGetDrawColor() const { return QString::fromLatin1(m_drawColor); }

void PDFPrinter::PDFSetLineStyle(long style)
{
    auto pattern = [&](std::initializer_list<int> factors) {
        QByteArray out = "[";
        bool first = true;
        for (const int f : factors) {
            if (!first) out += ' ';
            // Dash lengths scale with the unit and are cut to whole points: factors 16 and 8 give
            // "[16 8 ] 0 d" in points and "[453 226 ] 0 d" in centimetres.
            out += n2b(static_cast<long long>(std::floor(f * m_k)));
            first = false;
        }
        return out + " ] 0 d";
    };
    switch (style) {
    // An empty array means a solid line. It must be written explicitly, because a dash pattern
    // stays in force in the page until another replaces it.
    case 0: m_dash = "[] 0 d"; break;
    case 1: m_dash = pattern({16, 8}); break;
    case 2: m_dash = pattern({8, 7, 2, 7}); break;
    case 3: m_dash = pattern({8, 4, 2, 4, 2, 4}); break;
    default:
        message(QStringLiteral("Style de Ligne - "),
                QStringLiteral("Code style de ligne incorrect : "), QString::number(style),
                QStringLiteral("Le style de ligne utilisé sera pSolid."));
        m_dash = "[] 0 d";
    }
}

// Held in user units and multiplied by m_k when a shape is drawn, so a later change of unit
// changes the thickness.
void PDFPrinter::PDFSetLineWidth(double width) { m_lineWidth = width; }

// The empty mode draws the outline, "D" the fill and "DB" both; drawModeColours and paintOperator
// must treat the three alike.
void PDFPrinter::PDFSetDrawMode(long mode)
{
    switch (mode) {
    case 0: m_drawMode.clear(); break;
    case 1: m_drawMode = QStringLiteral("D"); break;
    case 2: m_drawMode = QStringLiteral("DB"); break;
    default:
        message(QStringLiteral("Objet Rectangle - "),
                QStringLiteral("Code type de traçage incorrect : "), QString::number(mode),
                QStringLiteral("Le type de traçage utilisé sera bordure et remplissage."));
        m_drawMode = QStringLiteral("DB");
    }
}

// Writes just the colours the mode needs: stroke for an outline, fill for a fill, both for "DB".
// Call it before the path starts.
void PDFPrinter::drawModeColours()
{
    if (m_drawMode.isEmpty()) {
        line(m_lineColor);
    } else if (m_drawMode == QLatin1String("D")) {
        line(m_drawColor);
    } else {
        line(m_drawColor);
        line(m_lineColor);
    }
}

// Rectangles fill with "f", ellipses and polygons close the path first ("h f").
QByteArray PDFPrinter::paintOperator(bool curve) const
{
    // "s" closes the path and strokes it, "B" fills and strokes.
    if (m_drawMode.isEmpty()) return "s";
    if (m_drawMode == QLatin1String("D")) return curve ? "h f" : "f";
    return "B";
}

// Rewrites the stroke colour as a fill colour by changing its operator: "0 G" becomes "0 g", and a
// final "RG" becomes "rg". PDFDrawLineHor and PDFDrawLineVer call it, so after them shapes fill
// with the line colour until PDFSetDrawColor is called.
void PDFPrinter::lineColourToDraw()
{
    QByteArray c = m_lineColor;
    // The two-letter operator must be tested first, since it also ends in "G".
    if (c.endsWith("RG")) {
        c.chop(2);
        c += "rg";
    } else if (!c.isEmpty()) {
        c.chop(1);
        c += 'g';
    }
    m_drawColor = c;
}

void PDFPrinter::PDFDrawLine(double x1, double y1, double x2, double y2)
{
    // Outside an open document there is no page to draw on, so the drawing calls return without a
    // message.
    if (!m_docOpen) return;
    const double H = pageHeight();
    // A line that starts with "%" is a PDF comment; these marks only delimit the drawing in the
    // file and have no effect on the page.
    line("%DEBUT_LN/%");
    line(m_dash);
    line(num(x1 * m_k) + ' ' + num(H - y1 * m_k) + " m");
    line(num(x2 * m_k) + ' ' + num(H - y2 * m_k) + " l");
    line(m_lineColor);
    line(num(m_lineWidth * m_k) + " w S");
    line("%FIN_LN/%");
    // The cursor goes to the larger x and the larger y, which need not be an end of the line: from
    // (5, 1) to (2, 4) it ends at (5, 4).
    m_x = std::max(x1, x2);
    m_y = std::max(y1, y2);
}

void PDFPrinter::PDFDrawLineHor(double x, double y, double length)
{
    if (!m_docOpen) return;
    lineColourToDraw();
    const double H = pageHeight();
    // Computed once so that both ends carry exactly the same text and the line is level.
    const QByteArray Y = num(H - y * m_k);
    line("%DEBUT_LNH/%");
    line(m_dash);
    line(num(x * m_k) + ' ' + Y + " m");
    line(num((x + length) * m_k) + ' ' + Y + " l");
    line(m_lineColor);
    line(num(m_lineWidth * m_k) + " w S");
    line("%FIN_LNH/%");
    // Leaves the cursor at the right end, so that another horizontal line can continue from there.
    m_x = x + length;
    m_y = y;
}

void PDFPrinter::PDFDrawLineVer(double x, double y, double length)
{
    if (!m_docOpen) return;
    lineColourToDraw();
    const double H = pageHeight();
    const QByteArray X = num(x * m_k);
    line("%DEBUT_LNV/%");
    line(m_dash);
    line(X + ' ' + num(H - y * m_k) + " m");
    line(X + ' ' + num(H - (y + length) * m_k) + " l");
    line(m_lineColor);
    line(num(m_lineWidth * m_k) + " w S");
    line("%FIN_LNV/%");
    m_x = x;
    // Leaves the cursor at the lower end of the line.
    m_y = y + length;
}

void PDFPrinter::PDFDrawRectangle(double x, double y, double w, double h, const QVariant& link)
{
    if (!m_docOpen) return;
    const double H = pageHeight();
    line("%DEBUT_RECT/%");
    drawModeColours();
    line(m_dash);
    // The given corner is the top left one. The height is negative because "re" would otherwise
    // build the rectangle upwards from it.
    line(num(x * m_k) + ' ' + num(H - y * m_k) + ' ' + num(w * m_k) + ' ' + num(-h * m_k) + " re " +
         paintOperator(false));
    line(num(m_lineWidth * m_k) + " w S");
    // Stays in force after the call, so text drawn next needs its own PDFSetTextColor.
    PDFSetTextColor(QVariantList{255, 255, 255});
    // Tells PDFLink to size its box from this rectangle instead of from a text. With an empty link
    // nothing uses it up here, and the next PDFLink call still finds it.
    m_shape = Shape::Rectangle;
    m_shapeText = "LINK";
    m_rectBoxWidth = static_cast<double>(pdf::RoundEven(w));
    attachLink(link, Shape::Rectangle, false, std::floor(x + 5), std::floor(y + h / 2));
    line("%FIN_RECT/%");
    m_x = x;
    m_y = y + h;
}

// (x, y) is the top left corner of the enclosing box, not the centre. Four Bézier curves run from
// the middle of the left side over the top, the right and the bottom back to the start.
void PDFPrinter::PDFDrawEllipse(double x, double y, double w, double h, const QVariant& link)
{
    if (!m_docOpen) return;
    // A height of 0 asks for a circle as wide as w.
    if (h == 0) h = w;
    const double H = pageHeight();
    // a and b are the half axes. c places the control points, close to the 0.5523 usual for a
    // quarter circle: with a half axis of 50 they lie 27.5 from the side's middle.
    const double a = w / 2, b = h / 2, c = 11.0 / 20.0;
    auto pt = [&](double px, double py) { return num(px * m_k) + ' ' + num(H - py * m_k); };
    auto curveTo = [&](double x1, double y1, double x2, double y2, double x3, double y3) {
        line(pt(x1, y1) + ' ' + pt(x2, y2) + ' ' + pt(x3, y3) + " c");
    };
    drawModeColours();
    line(m_dash);
    line(pt(x, y + b) + " m");
    curveTo(x, y + b - c * b, x + a - c * a, y, x + a, y);
    curveTo(x + a + c * a, y, x + w, y + b - c * b, x + w, y + b);
    curveTo(x + w, y + b + c * b, x + a + c * a, y + h, x + a, y + h);
    curveTo(x + a - c * a, y + h, x, y + b + c * b, x, y + b);
    line(num(m_lineWidth * m_k) + " w " + paintOperator(true));
    PDFSetTextColor(QVariantList{255, 255, 255});
    m_shape = Shape::Ellipse;
    m_shapeText = "LINK";
    attachLink(link, Shape::Ellipse, false, std::floor(x - a), std::floor(y + b - c * b));
    // The cursor ends at the middle of the left side, not below the shape.
    m_x = x;
    m_y = y + b;
}

// The list holds x and y in turn. Fewer than two values draw nothing, and the cursor is not moved.
void PDFPrinter::PDFDrawPolygon(const QList<double>& points)
{
    if (!m_docOpen || points.size() < 2) return;
    const double H = pageHeight();
    auto pt = [&](int i) { return num(points[i] * m_k) + ' ' + num(H - points[i + 1] * m_k); };
    drawModeColours();
    line("%DEBUT_POLY/%");
    line(m_dash);
    line(pt(0) + " m");
    // The i + 1 test drops a last x without a y: of five values, the first four make two points.
    for (int i = 2; i + 1 < points.size(); i += 2) line(pt(i) + " l");
    // The line back to the first point closes the outline in each draw mode.
    line(pt(0) + " l");
    line(num(m_lineWidth * m_k) + " w " + paintOperator(true));
    line("%FIN_POLY/%");
}

// ------------------------------------------------------------------------------------
// Fonts and metrics

void PDFPrinter::PDFSetFont(long code, int size, long style)
{
    // Each digit of the style is a switch, in any order: 1 italic, 2 bold, 3 underlined. So 23 is
    // bold and underlined, and 0 is plain.
    const QString digits = QString::number(style);
    m_italic = digits.contains(QLatin1Char('1'));
    m_bold = digits.contains(QLatin1Char('2'));
    m_underline = digits.contains(QLatin1Char('3'));
    m_fontSize = size;
    QString base;
    switch (code) {
    case 0:
        m_fontFamily = QStringLiteral("Arial");
        base = QStringLiteral("Helvetica");
        break;
    case 1:
        m_fontFamily = QStringLiteral("Courier");
        base = m_fontFamily;
        break;
    case 2:
        m_fontFamily = QStringLiteral("Times");
        base = m_fontFamily;
        break;
    case 3:
        m_fontFamily = QStringLiteral("Symbol");
        base = m_fontFamily;
        break;
    case 4:
        m_fontFamily = QStringLiteral("ZapfDingbats");
        base = m_fontFamily;
        break;
    default:
        // An unknown code also turns the styles off and returns early, because m_baseFont is
        // already complete. The size just set is kept.
        message(QStringLiteral("Nom de Font - "), QStringLiteral("Nom de font incorrecte : "),
                QString::number(code),
                QStringLiteral("La font utilisée sera Times New Roman non gras , non italique."));
        m_fontFamily = QStringLiteral("Times");
        m_baseFont = QStringLiteral("TimesRoman");
        m_italic = m_bold = m_underline = false;
        return;
    }
    // Times has names of its own for its styles, while the other families add a suffix to the base
    // name. "TimesItalic" is not a standard name; afm::StandardName turns it into "Times-Italic"
    // when widths and font objects are looked up.
    if (code == 2) {
        if (m_bold && m_italic)
            m_baseFont = QStringLiteral("Times-BoldItalic");
        else if (m_bold)
            m_baseFont = QStringLiteral("Times-Bold");
        else if (m_italic)
            m_baseFont = QStringLiteral("TimesItalic");
        else
            m_baseFont = QStringLiteral("Times-Roman");
    } else {
        // Symbol and ZapfDingbats get suffixes too, although they have no styles; "Symbol-Bold" is
        // folded back into "Symbol" by afm::StandardName.
        if (m_bold && m_italic)
            m_baseFont = base + QStringLiteral("-BoldOblique");
        else if (m_bold)
            m_baseFont = base + QStringLiteral("-Bold");
        else if (m_italic)
            m_baseFont = base + QStringLiteral("-Oblique");
        else
            m_baseFont = base;
    }
}

// Before any PDFSetFont the text goes out in the first listed font.
QString PDFPrinter::effectiveFont() const
{
    if (!m_baseFont.isEmpty()) return m_baseFont;
    // The fixed name covers an empty list, where first() must not be called.
    return m_fontList.isEmpty() ? QStringLiteral("Helvetica") : m_fontList.first();
}

// The /Fn of the current font. A font missing from the list (the fonts folder does not hold
// its metrics file, or the name is a style the standard fonts lack) is written as the standard
// font it stands for, added to the list so that the file always defines what it uses.
int PDFPrinter::fontResource()
{
    // The number is the position in m_fontList counted from 1, and putFonts uses the same count.
    // Names are only added at the end, so numbers already written stay right. With an empty list
    // "TimesItalic" adds "Times-Italic" and gives 1; the next call finds that entry and gives 1
    // again.
    const QString font = effectiveFont();
    qsizetype i = m_fontList.indexOf(font);
    if (i >= 0) return static_cast<int>(i + 1);
    const QString std = afm::StandardName(font);
    // A name that is not standard is kept as it is, so the object carries the requested font name.
    const QString name = std.isEmpty() ? font : std;
    i = m_fontList.indexOf(name);
    if (i >= 0) return static_cast<int>(i + 1);
    m_fontList << name;
    return static_cast<int>(m_fontList.size());
}

// Returns the widths of a font, reading its file only once. The pointer leads into m_metrics, so
// use it at once: changing the fonts folder or calling PDFInit empties the cache.
const afm::FontMetrics* PDFPrinter::metricsFor(const QString& font)
{
    auto it = m_metrics.constFind(font);
    if (it != m_metrics.constEnd()) return &*it;
    const QString path = afm::FindAfm(m_fontsFolder, font);
    std::optional<afm::FontMetrics> m;
    if (!path.isEmpty()) m = afm::ReadAfm(path);
    if (!m) {
        // One message per font, even if the cache has been emptied since.
        if (!m_missingMetrics.contains(font)) {
            m_missingMetrics << font;
            pdf::ShowMessage(
                QStringLiteral("Métricas da fonte %1 não encontradas (arquivo %1.afm).").arg(font),
                pdf::ProgramTitle(), pdf::Critical);
        }
        // Caching widths of zero lets the document go on and avoids a new search on every call;
        // text in such a font measures 0.
        m = afm::FontMetrics{};
    }
    return &*m_metrics.insert(font, *m);
}

// Adds the widths of the bytes, in thousandths of the size: two glyphs of 556 at size 10 give 1112
// * 10 / 1000 = 11.12 points. An empty font name means the current font.
double PDFPrinter::widthOf(const QByteArray& ansiText, const QString& font, int size)
{
    const afm::FontMetrics* m = metricsFor(font.isEmpty() ? effectiveFont() : font);
    long long sum = 0;
    // char may be signed; without the cast an accented letter above 127 would give a negative
    // index.
    for (const char c : ansiText) sum += m->widths[static_cast<unsigned char>(c)];
    return static_cast<double>(size) * static_cast<double>(sum) / 1000.0;
}

double PDFPrinter::PDFGetStringWidth(const QString& text, const QString& font, int size)
{
    // Converts first because the width table is indexed by code page bytes. The size is the one
    // passed in, not that of PDFSetFont.
    return widthOf(pdf::ToAnsi(text), font, size);
}

// ------------------------------------------------------------------------------------
// Text, cells and links

void PDFPrinter::PDFSetRotation(double degrees) { m_rotation = -degrees; }

double PDFPrinter::PDFTextHeight() const { return m_fontSize * m_k; }

void PDFPrinter::PDFSetAlignement(long code)
{
    switch (code) {
    case 0: m_align = QStringLiteral("C"); break;
    case 1: m_align = QStringLiteral("L"); break;
    case 2: m_align = QStringLiteral("R"); break;
    case 3: m_align = QStringLiteral("FJ"); break;
    default:
        message(QStringLiteral("Code Alignement de Cellule - "),
                QStringLiteral("Code alignement incorrect : "), QString::number(code),
                QStringLiteral("L'alignement utilisé sera l'alignement à gauche."));
        m_align = QStringLiteral("L");
    }
}

// Only centre and right have names of their own; the other states, "FJ" and unset included, give
// "Left".
QString PDFPrinter::PDFGetAlignement() const
{
    if (m_align == QLatin1String("C")) return QStringLiteral("Center");
    if (m_align == QLatin1String("R")) return QStringLiteral("Right");
    return QStringLiteral("Left");
}

// Codes 0 to 5 are single choices; in larger ones each digit adds a side, so 45 gives "LR". The
// choice serves one cell, because cellLine puts the border back to "0".
void PDFPrinter::PDFSetBorder(long code)
{
    switch (code) {
    case 0: m_border = QStringLiteral("0"); return;
    case 1: m_border = QStringLiteral("1"); return;
    case 2: m_border = QStringLiteral("T"); return;
    case 3: m_border = QStringLiteral("B"); return;
    case 4: m_border = QStringLiteral("L"); return;
    case 5: m_border = QStringLiteral("R"); return;
    default: break;
    }
    const QString d = QString::number(code);
    m_border.clear();
    // Letters are added in the fixed order L, R, T, B whatever the order of the digits, because
    // PDFCell recognises the full frame by comparing with "LRTB".
    if (d.contains(QLatin1Char('4'))) m_border += QLatin1Char('L');
    if (d.contains(QLatin1Char('5'))) m_border += QLatin1Char('R');
    if (d.contains(QLatin1Char('2'))) m_border += QLatin1Char('T');
    if (d.contains(QLatin1Char('3'))) m_border += QLatin1Char('B');
}

// Unlike the border, the fill stays on for later cells until it is switched off.
void PDFPrinter::PDFSetFill(bool flag) { m_fill = flag; }

// Returns the underline as a thin filled rectangle instead of writing it, so that the caller can
// place it outside the text object. dx and baseline are used only for a cell, where they must be
// the values cellLine positions its text with.
QByteArray PDFPrinter::underlineLine(const QByteArray& raw, double x, double y, bool cell,
                                     double dx, double baseline)
{
    const int size = m_fontSize;
    const double up = static_cast<double>(pdf::RoundEven(widthOf("up", QString(), size)));
    const int ns = countSpaces(raw);
    double wl =
        widthOf(raw, QString(), size) + ns * widthOf(" ", QString(), size) + ns * m_wordSpacing;
    if (m_wordSpacing != 0) wl -= (ns + 1) * m_cMargin;
    // Negative, so the rectangle grows downwards from Y.
    const double t = -2 * wl / 1000;
    double X, Y, W;
    if (cell) {
        X = x * m_k + dx;
        Y = baseline - 3;
        W = wl - m_cMargin;
    } else {
        X = static_cast<double>(pdf::RoundEven((m_lMargin + x) * m_k));
        Y = pageHeight() - y * m_k + up * size / 1000 - 2;
        W = wl;
    }
    return num(X) + ' ' + num(Y) + ' ' + num(W) + ' ' + num(t) + " re f";
}

void PDFPrinter::PDFTextOut(const QString& text, double x, double y)
{
    if (!m_docOpen) return;
    const QByteArray raw = pdf::ToAnsi(text);
    // 0 stands for "at the cursor", for each coordinate on its own, so position 0 itself cannot be
    // asked for.
    if (x == 0) x = m_x;
    if (y == 0) y = m_y;
    const int n = fontResource();
    // Text drawn before any size was chosen comes out at 10 points, and the size stays set.
    if (m_fontSize == 0) m_fontSize = 10;
    const double H = pageHeight();
    // "q" saves the graphics state so that the text colour does not leak into later fills. The "Q"
    // below hangs on the same condition, since the two must pair up.
    if (!m_textColor.isEmpty()) line("q " + m_textColor + ' ');
    QByteArray underline;
    // Prepared here but written after "ET", because a rectangle may not be painted inside a text
    // object.
    if (m_underline) underline = underlineLine(raw, x, y, false, 0, 0);
    line("%DEBUT_TEXT/%");
    line("BT");
    // A rotated text is placed by a full matrix. PDFSetRotation stores the angle negated, so 45
    // gives cosine 0.70711 and sine -0.70711, and the text runs down to the right. The left margin
    // is not added in this branch.
    if (m_rotation != 0) {
        const double a = m_rotation * 3.1416 / 180;
        line(num(std::cos(a), 5) + ' ' + num(std::sin(a), 5) + ' ' + num(-std::sin(a), 5) + ' ' +
             num(std::cos(a), 5) + ' ' + num(x * m_k) + ' ' + num(H - y * m_k) + " Tm");
        // The rotation serves one text only.
        m_rotation = 0;
    } else {
        line(num((m_lMargin + x) * m_k) + ' ' + num(H - y * m_k) + " Td");
    }
    line("/F" + n2b(n) + ' ' + num(m_fontSize) + " Tf");
    // Brackets and backslashes must be escaped, or they would end the string early or change its
    // meaning.
    line('(' + pdf::EscapeString(raw) + ") Tj");
    line("ET");
    if (!underline.isEmpty()) line(underline);
    if (!m_textColor.isEmpty()) line("Q");
    line("%FIN_TEXT/%");
    // Underlining also ends with the text it was set for; PDFSetFont or PDFLink switches it on
    // again.
    m_underline = false;
    const double w = widthOf(raw, QString(), m_fontSize);
    m_x = x + w;
    m_y = y + m_fontSize;
}

// Draws one line of a cell: first fill and border, then the text placed by m_align. PDFCell calls
// it for each wrapped line and reads m_y afterwards to learn where the next one starts.
void PDFPrinter::cellLine(const QByteArray& raw, double x, double y, double w, double h,
                          const QString& border)
{
    const int n = fontResource();
    if (m_fontSize == 0) m_fontSize = 10;
    const double H = pageHeight();
    // Both colours come before the box: the stroke colour for its sides, the fill colour for its
    // ground. The text sets its own colour later.
    if (!m_lineColor.isEmpty()) line(m_lineColor.trimmed());
    if (!m_drawColor.isEmpty()) line(m_drawColor);
    QByteArray s;
    if (border == QLatin1String("1") || m_fill) {
        // "B" fills and strokes, "f" only fills, "S" only strokes. With side letters in the border
        // and the fill on, only the ground is painted here and the sides follow.
        const char* op = (m_fill && border == QLatin1String("1")) ? "B" : (m_fill ? "f" : "S");
        // The pieces collected in s are separated by a single carriage return; line() adds the
        // full line end after the last one.
        s = num(x * m_k) + ' ' + num(H - y * m_k) + ' ' + num(w * m_k) + ' ' + num(-h * m_k) +
            " re " + op + '\r';
    }
    if (border != QLatin1String("0") && border != QLatin1String("1")) {
        line(num(m_lineWidth * m_k) + " w");
        const QByteArray X = num(x * m_k), Y = num(H - y * m_k);
        // Y2 is the lower edge; it is the smaller number, since PDF counts upwards.
        const QByteArray X2 = num((x + w) * m_k), Y2 = num(H - (y + h) * m_k);
        if (border.contains(QLatin1Char('L'))) s += X + ' ' + Y + " m " + X + ' ' + Y2 + " l S\r";
        if (border.contains(QLatin1Char('T'))) s += X + ' ' + Y + " m " + X2 + ' ' + Y + " l S \r";
        if (border.contains(QLatin1Char('R')))
            s += X2 + ' ' + Y + " m " + X2 + ' ' + Y2 + " l S \r";
        if (border.contains(QLatin1Char('B')))
            s += X + ' ' + Y2 + " m " + X2 + ' ' + Y2 + " l S \r";
    }
    // Uses up the border. PDFCell has taken its copy before, so the further lines of the same cell
    // are not affected.
    m_border = QStringLiteral("0");

    const double tw = widthOf(raw, QString(), m_fontSize);
    double dx;
    if (m_align == QLatin1String("R")) {
        // With a width of 200 points, a cell margin of 3 and a text of 50, right alignment starts
        // at 200 - 3 - 50 = 147, centred text at (200 - 50) / 2 = 75, and left-aligned text at 2 *
        // 3 = 6.
        const double edge = std::round((w * m_k - m_cMargin) * 100) / 100;
        dx = static_cast<double>(pdf::RoundEven(edge - static_cast<double>(pdf::RoundEven(tw))));
    } else if (m_align == QLatin1String("C")) {
        dx = static_cast<double>(
            pdf::RoundEven((w * m_k - static_cast<double>(pdf::RoundEven(tw))) / 2));
    } else if (m_align == QLatin1String("FJ")) {
        const int ns = countSpaces(raw);
        // Shares the free room among the spaces. 200 points of width, 140 of text, three spaces
        // and a cell margin of 3 leave 200 - 12 - 140 = 48, or 16 per space. A line without spaces
        // divides by 1 instead of 0.
        m_wordSpacing = (w * m_k - (ns + 1) * m_cMargin - tw) / (ns ? ns : 1);
        line(num(m_wordSpacing * m_k, 3) + " Tw");
        dx = 2 * m_cMargin;
    } else {
        dx = 2 * m_cMargin;
    }
    // The box goes out before the text, or a filled ground would cover it.
    if (!s.isEmpty()) line(s);
    // Half the height down and 0.3 of the size further, so the text looks centred: a top at 100, a
    // height of 20 and a size of 10 put the baseline 113 points below the page top.
    const double baseline = H - (y * m_k + 0.5 * h * m_k + 0.3 * m_fontSize);
    if (!m_textColor.isEmpty()) line("q " + m_textColor + ' ');
    // Must come after the alignment step, which sets dx and m_wordSpacing, and inside "q" so that
    // the underline takes the text colour.
    if (m_underline) line(underlineLine(raw, x, y, true, dx, baseline));
    line("BT");
    line("/F" + n2b(n) + ' ' + n2b(m_fontSize) + " Tf");
    line(num(x * m_k + dx) + ' ' + num(baseline) + " Td");
    line('(' + pdf::EscapeString(raw) + ") Tj");
    line("ET");
    if (!m_textColor.isEmpty()) line("Q");
    // The cursor ends at the lower right corner of the line's box.
    m_x = x + w;
    m_y = y + h;
}

// Breaks the text into lines at line ends, at spaces or, failing these, inside a word, and gives
// each line a box of the full height h. A cell of three lines is therefore 3 * h high.
void PDFPrinter::PDFCell(const QString& text, double x, double y, double w, double h,
                         const QVariant& /*unused*/)
{
    if (!m_docOpen) return;
    const QByteArray s = pdf::ToAnsi(text);
    // Must come before wmax, which divides by the size.
    if (m_fontSize == 0) m_fontSize = 10;
    line("%DEBUT_CELL/%");
    // Copied because the first cellLine call resets m_border, while the bottom side is decided
    // only after the last line.
    const QString border = m_border;
    QString b, b2;
    // b holds the sides of the line to be drawn next, b2 those of the middle lines. A full frame
    // gives "LRT" for the first line, "LR" for the middle ones and "LRB" for the last; a single
    // line gets all four.
    if (border == QLatin1String("1") || border == QLatin1String("LRTB")) {
        b = QStringLiteral("LRT");
        b2 = QStringLiteral("LR");
    } else {
        if (border.contains(QLatin1Char('L'))) b2 += QLatin1Char('L');
        if (border.contains(QLatin1Char('R'))) b2 += QLatin1Char('R');
        b = b2;
        if (border.contains(QLatin1Char('T'))) b += QLatin1Char('T');
    }
    const double wmax = (w - 2.0 * m_cMargin) * 10 / m_fontSize;
    const qsizetype n = s.size();
    // j is the start of the current line, i the byte being measured, sep the last space since j or
    // -1, and l the width from j to i. lastEnd leaves a final line end out of the last line.
    qsizetype i = 0, j = 0, sep = -1, lastEnd = n;
    double l = 0;
    double lineY = y;
    // Draws one finished line, then moves down to where cellLine left the cursor and drops the top
    // side for the lines after it.
    auto flushLine = [&](qsizetype from, qsizetype to, double lx) {
        cellLine(s.mid(from, to - from), lx, lineY, w, h, b);
        lineY = m_y;
        b = b2;
    };
    while (i < n) {
        const char c = s[i];
        if (c == '\r' || c == '\n') {
            // A line end inside the text ends the cell's line; a final one adds no empty line.
            const qsizetype end = i;
            ++i;
            // A carriage return and line feed pair counts as one line end. Two separate line ends
            // in a row draw an empty line.
            if (c == '\r' && i < n && s[i] == '\n') ++i;
            if (i >= n) {
                lastEnd = end;
                break;
            }
            flushLine(j, end, x - m_cMargin);
            j = i;
            sep = -1;
            l = 0;
            continue;
        }
        if (c == ' ') sep = i;
        // The running width is rounded after each character, so it can differ from the width of
        // the whole text: two characters of 5.56 give 6, then 12, instead of 11.12.
        l = static_cast<double>(
            pdf::RoundEven(l + widthOf(QByteArray(1, c), QString(), m_fontSize)));
        if (l <= wmax) {
            ++i;
            continue;
        }
        if (sep < 0) {
            // If even the first character of a line is too wide it is taken all the same, or i
            // would never advance. Otherwise the line breaks before character i.
            if (i == j) ++i;
            flushLine(j, i, x);
        } else {
            flushLine(j, sep, x - m_cMargin);
            // The space at the break is dropped, and the part after it is measured again from the
            // start of the new line.
            i = sep + 1;
        }
        j = i;
        sep = -1;
        l = 0;
    }
    // Only now is the last line known, so the bottom side is added here.
    if (border == QLatin1String("1") || border.contains(QLatin1Char('B'))) b += QLatin1Char('B');
    // Runs for an empty text too, so that the box of an empty cell is still drawn.
    cellLine(s.mid(j, lastEnd - j), x - m_cMargin, lineY, w, h, b);
    m_underline = false;
    if (m_align == QLatin1String("FJ")) {
        // Word spacing stays in force beyond the text object; without the reset it would spread
        // later text on the page.
        line("0 Tw");
        m_wordSpacing = 0;
    }
    // A PDFLink call right after the cell measures this text for its box.
    m_shape = Shape::Cell;
    m_shapeText = s;
    line("%FIN_CELL/%");
}

// Makes a clickable area. Standing alone it writes its text underlined; after an image, shape or
// cell it writes an empty text and takes the area from what was drawn before.
void PDFPrinter::PDFLink(double x, double y, const QString& text, const QString& url)
{
    if (!m_docOpen) return;
    line("%DEBUT_LINK/%");
    m_underline = true;
    double boxW, boxH;
    const QByteArray raw = pdf::ToAnsi(text);
    // Tested before the shapes, because PDFImage leaves m_shape as it was and an older shape could
    // otherwise set the size.
    if (m_imageFlag) {
        // The red stays as text colour after the call.
        PDFSetTextColor(QVariantList{255, 0, 0});
        boxW = static_cast<double>(pdf::RoundEven(m_imageW));
        boxH = static_cast<double>(pdf::RoundEven(m_imageH));
        PDFTextOut(QString(), x, y);
    } else if (m_shape == Shape::Rectangle) {
        boxW = m_rectBoxWidth;
        boxH = m_fontSize;
        PDFTextOut(QString(), x, y);
    } else if (m_shape == Shape::Ellipse || m_shape == Shape::Cell) {
        boxW = static_cast<double>(pdf::RoundEven(widthOf(m_shapeText, QString(), m_fontSize)));
        boxH = m_fontSize;
        PDFTextOut(QString(), x, y);
    } else {
        boxW = static_cast<double>(pdf::RoundEven(widthOf(raw, QString(), m_fontSize)));
        boxH = m_fontSize;
        PDFTextOut(text, x, y);
    }
    // The link uses up what it refers to, so the next one stands alone unless something new is
    // drawn first.
    m_imageFlag = false;
    m_underline = false;
    m_shape = Shape::None;
    // Without a separate address the text itself is the target; attachLink relies on that.
    const QByteArray target = url.isEmpty() ? raw : pdf::ToAnsi(url);
    addLinkAnnotation(x, y, boxW, boxH, target);
    line("%FIN_LINK/%");
}

void PDFPrinter::attachLink(const QVariant& link, Shape kind, bool image, double x, double y)
{
    // The stored type decides: a value that is not a string, even one that converts, shows a
    // message and adds no link. The shape or image itself is already on the page.
    if (!isStringType(link)) {
        QString title, first, second;
        if (image) {
            title = QStringLiteral("Lien URL Fichier Image - ");
            first = QStringLiteral("URL objet image non valide : ");
            second = QStringLiteral("Impossible d'inclure le lien dans l'image.");
        } else if (kind == Shape::Rectangle) {
            title = QStringLiteral("Lien URL Objet Rectangle - ");
            first = QStringLiteral("URL objet rectangle non valide : ");
            second = QStringLiteral("Impossible d'inclure le lien dans le rectangle.");
        } else {
            title = QStringLiteral("Lien URL Objet Ellipse - ");
            first = QStringLiteral("URL objet ellipse non valide : ");
            second = QStringLiteral("Impossible d'inclure le lien dans l'ellipse.");
        }
        message(title, first, link.toString(), second);
        return;
    }
    const QString url = link.toString();
    // An empty string is the normal way to ask for no link, so no message is shown.
    if (url.isEmpty()) return;
    PDFLink(x, y, url, QString());
}

void PDFPrinter::addLinkAnnotation(double x, double y, double w, double h, const QByteArray& url)
{
    // An annotation without a target would do nothing; none is written.
    if (url.isEmpty()) return;
    // m_links is indexed by page number minus 1 and grows only when a page gets a link, so it can
    // be shorter than the document; putPages checks for that.
    ++m_pageLinks;
    if (static_cast<int>(m_links.size()) < m_pageCount) m_links.resize(m_pageCount);
    m_links[m_pageCount - 1].push_back(
        Link{x * m_k, pageHeight() - y * m_k, w * m_k, h * m_k, url});
}

// ------------------------------------------------------------------------------------
// Images

bool PDFPrinter::checkImageName(const QString& file)
{
    if (!file.contains(QLatin1Char('.'))) {
        pdf::ShowMessage(QStringLiteral("Le fichier image ") + file +
                             QStringLiteral(" ne possède pas d'extension.") + kCrLf +
                             QLatin1String(kImageStop),
                         QLatin1String(kImageTitle), pdf::Critical);
        return false;
    }
    // The comparison respects case, so "photo.JPG" is refused with the message.
    if (!file.endsWith(QLatin1String("jpg")) && !file.endsWith(QLatin1String("jpeg"))) {
        pdf::ShowMessage(QStringLiteral("Format d'image non supportée.") + kCrLf +
                             QStringLiteral("Seule les images de types JPG sont supportées.") +
                             kCrLf + QLatin1String(kImageStop),
                         QLatin1String(kImageTitle), pdf::Critical);
        return false;
    }
    return true;
}

// Walks the JPEG segments to find size, density unit and number of components. out is assigned
// only on success; each refusal shows a message and returns false.
bool PDFPrinter::readJpegInfo(const QString& file, Image& out)
{
    auto refuse = [&](const QString& text) {
        pdf::ShowMessage(text + kCrLf + QLatin1String(kImageStop), QLatin1String(kImageTitle),
                         pdf::Critical);
        return false;
    };
    QFile f(fs::Resolve(fs::FromWindowsPath(file)));
    QByteArray data;
    // A file that cannot be opened leaves data empty and is refused by the size test below.
    if (f.open(QIODevice::ReadOnly)) data = f.readAll();
    const qsizetype size = data.size();
    if (size < 250) return refuse(QStringLiteral("Fichier image non JPEG."));
    // Reads beyond the end give 0, so a cut-off segment needs no checks of its own. word joins two
    // bytes with the high one first: 0x01 0x2C is 300.
    auto byte = [&](qsizetype p) { return p < size ? static_cast<unsigned char>(data[p]) : 0u; };
    auto word = [&](qsizetype p) { return static_cast<long>(byte(p) << 8 | byte(p + 1)); };
    // The file must start with FF D8 and end with FF D9 exactly; a single byte after the end
    // marker is enough for a refusal.
    if (byte(0) != 0xFF || byte(1) != 0xD8 || byte(size - 2) != 0xFF || byte(size - 1) != 0xD9)
        return refuse(QStringLiteral("Marqueur de début JPEG ou marqueur de fin JPEG non valide."));
    Image img;
    int components = 0;
    // Starts behind the two-byte start marker. p then stands on the FF of each segment, and a
    // different byte there ends the walk.
    qsizetype p = 2;
    while (p < size - 2) {
        if (byte(p) != 0xFF) break;
        const unsigned m = byte(p + 1);
        if (m == 0xFF) {
            // Fill bytes: the marker is the first byte after them.
            while (p + 1 < size && byte(p + 1) == 0xFF) ++p;
            continue;
        }
        const long len = word(p + 2);
        if (m == 0xDA) break;  // the image data starts; every header segment has been seen
        // From p the segment holds two marker bytes, two length bytes, five of identifier and two
        // of version, which puts the density unit at p + 11.
        if (m == 0xE0 && data.mid(p + 4, 5) == QByteArray("JFIF\0", 5)) {
            const unsigned unit = byte(p + 11);
            if (unit == 0)
                img.densityUnit = QStringLiteral("Dots");
            else if (unit == 1)
                img.densityUnit = QStringLiteral("Dots/inch (DPI)");
            else if (unit == 2)
                img.densityUnit = QStringLiteral("Dots/cm");
            else
                return refuse(QStringLiteral("Erreur de résolution d'image , l'Opcode est ") +
                              QString::number(unit) +
                              QStringLiteral("Les Opcodes valides sont  0, 1, 2."));
        }
        // The frame headers. C4 lies in the same range but holds Huffman tables, so it must stay
        // out of the list. After marker, length and one precision byte come height at p + 5, width
        // at p + 7 and the component count at p + 9.
        if (m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC3 || m == 0xC5 || m == 0xC6 ||
            m == 0xC7) {
            img.height = word(p + 5);
            img.width = word(p + 7);
            components = byte(p + 9);
            if (components == 1)
                img.colourSpace = QStringLiteral("DeviceGray");
            else if (components == 3)
                img.colourSpace = QStringLiteral("DeviceRGB");
            else if (components == 4)
                img.colourSpace = QStringLiteral("DeviceCMYK");
            else
                img.bits = components * 8;
        }
        // The length counts its own two bytes but not the marker: with 16 at p = 2 the next
        // segment starts at 20. As at least 2 is added, the loop always ends.
        p += len + 2;
    }
    // Without a frame header, or with a component count PDF cannot describe, the file is
    // not an image the page could show.
    if (img.width <= 0 || img.height <= 0 || img.colourSpace.isEmpty())
        return refuse(QStringLiteral("Fichier image non JPEG."));
    if (img.bits == 0) img.bits = 8;
    // The whole file is kept, because putImages embeds it unchanged.
    img.data = data;
    out = std::move(img);
    return true;
}

// Width in pixels, not in the current unit; 0 after a refusal, whose message has been shown by
// then. The file is read in full on each call.
double PDFPrinter::PDFImageWidth(const QString& file)
{
    Image img;
    if (!checkImageName(file) || !readJpegInfo(file, img)) return 0;
    return static_cast<double>(img.width);
}

double PDFPrinter::PDFImageHeight(const QString& file)
{
    Image img;
    if (!checkImageName(file) || !readJpegInfo(file, img)) return 0;
    return static_cast<double>(img.height);
}

void PDFPrinter::PDFImage(const QString& file, double x, double y, double w, double h,
                          const QVariant& link)
{
    if (!m_docOpen) return;
    Image img;
    if (!checkImageName(file) || !readJpegInfo(file, img)) return;
    const double pw = static_cast<double>(img.width), ph = static_cast<double>(img.height);
    // Without any size one pixel becomes one point, so 300 pixels are 10.58 cm. With one side
    // given the other keeps the proportions: 400 x 200 pixels at w = 10 give h = 5. The divisors
    // cannot be 0, as readJpegInfo refuses such images.
    if (w == 0 && h == 0) {
        w = pw / m_k;
        h = ph / m_k;
    } else if (w == 0) {
        w = h * pw / ph;
    } else if (h == 0) {
        h = w * ph / pw;
    }
    // img is moved away here, so its size had to be read before. Its place in the list is the
    // number used in the page content, so the order must not change.
    m_images.push_back(std::move(img));
    const int n = static_cast<int>(m_images.size());
    line("q");
    // PDF draws an image into a unit square; the matrix stretches it to w by h and puts its lower
    // left corner at (x, y + h) as seen from the top. "q" and "Q" confine the matrix to this
    // image.
    line(num(w * m_k) + " 0 0 " + num(h * m_k) + ' ' + num(x * m_k) + ' ' +
         num(pageHeight() - (y + h) * m_k) + " cm /ImgJPEG" + n2b(n) + " Do Q");
    m_imageW = w;
    m_imageH = h;
    // Makes the link cover the picture. If no link is given here, the next PDFLink call uses it.
    m_imageFlag = true;
    attachLink(link, Shape::None, true, x, y);
    m_x = x + w;
    m_y = y + h;
}

// ------------------------------------------------------------------------------------
// Document and file assembly

void PDFPrinter::fail(const QString& error)
{
    // Set before the early return: every failure counts, but only the first is shown.
    m_failed = true;
    if (m_failureShown) return;
    m_failureShown = true;
    pdf::ShowMessage(QStringLiteral("Não foi possível gravar o arquivo PDF ") + m_path +
                         QStringLiteral(".") + kCrLf + error,
                     pdf::ProgramTitle(), pdf::Critical);
}

// The one way into the file. m_position must equal the bytes written so far, since the object
// offsets come from it; bytes written past this method would shift the whole cross-reference
// table.
void PDFPrinter::write(const QByteArray& objectText)
{
    if (m_failed) return;
    if (!m_file || !m_file->isOpen()) {
        // A missing PDFFileName call and a temporary file that could not be opened both end here,
        // the latter with its stored reason.
        fail(m_openError.isEmpty() ? QStringLiteral("O arquivo não foi criado.") : m_openError);
        return;
    }
    const QByteArray bytes = objectText + kEol;
    if (m_file->write(bytes) != bytes.size()) {
        fail(m_file->errorString());
        return;
    }
    m_position += bytes.size();
}

// Starts an object in buf, replacing what buf held. m_position moves only when endObject writes,
// so one object must be finished before the next is begun, or both would record the same offset.
void PDFPrinter::beginObject(QByteArray& buf, int number)
{
    buf = "%DEBUT_OBJ/%\r\n";
    if (static_cast<int>(m_offsets.size()) <= number) m_offsets.resize(number + 1, 0);
    // The offset must point at the object number, not at the comment line before it; that line and
    // its line end take 14 bytes.
    m_offsets[number] = m_position + buf.size();
    buf += n2b(number) + " 0 obj\r\n";
}

void PDFPrinter::endObject(QByteArray& buf)
{
    buf += "endobj\r\n%FIN_OBJ/%\r\n";
    write(buf);
}

void PDFPrinter::PDFBeginDoc()
{
    // Clears what belongs to one document; unit, margins, fonts and page formats stay. Bookmarks
    // are cleared as well, so set them after this call.
    m_lastObject = 0;
    m_position = 0;
    m_offsets.clear();
    m_content.clear();
    m_pageContent.clear();
    m_pageSize.clear();
    m_pageObject.clear();
    m_fontObject.clear();
    m_links.clear();
    m_images.clear();
    m_bookmarks.clear();
    m_pageLinks = 0;
    m_pageCount = 1;
    m_nbPage = 1;
    // From here on the drawing calls take effect.
    m_docOpen = true;

    write("%PDF-1.3");

    QByteArray buf;
    // The information dictionary must be object 1, because putXref refers to it by that number.
    // Its texts are written now, so the title and the other entries have to be set before
    // PDFBeginDoc.
    beginObject(buf, ++m_lastObject);
    auto entry = [&](const char* key, const QString& value) {
        buf += QByteArray(key) + " (" + pdf::EscapeString(pdf::ToAnsi(value)) + ")\r\n";
    };
    buf += "<<\r\n";
    entry("/Producer", m_producer);
    entry("/Author", m_author);
    buf += "/CreationDate (D:" + clk::Now().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
           ")\r\n";
    entry("/Creator", m_creator);
    entry("/Keywords", m_keywords);
    entry("/Subject", m_subject);
    entry("/Title", m_title);
    buf += "/ModDate ()\r\n>>\r\n";
    endObject(buf);

    beginPageStream();
}

// Reserves two numbers, one for the page content and one for its length: 2 and 3 for the first
// page, 4 and 5 for the second. Neither is written until the page ends.
void PDFPrinter::beginPageStream()
{
    m_contentObject = m_lastObject + 1;
    m_lastObject += 2;
    m_content.clear();
}

void PDFPrinter::endPageStream()
{
    QByteArray buf;
    beginObject(buf, m_contentObject);
    // The length is given as a reference to the object that follows, for which the second number
    // was reserved.
    buf += "<< /Length " + n2b(m_contentObject + 1) + " 0 R\r\n >>\r\nstream\r\n";
    buf += m_content;
    buf += "endstream\r\n";
    endObject(buf);
    // Added in page order; putPages finds the content of page i at i - 1.
    m_pageContent.push_back(m_contentObject);

    beginObject(buf, m_contentObject + 1);
    buf += n2b(m_content.size()) + "\r\n";
    endObject(buf);
    m_content.clear();
}

void PDFPrinter::PDFEndPage()
{
    if (!m_docOpen) return;
    // Moves on to the format of the next page but does not write the present one; PDFNewPage does
    // that. Finish drawing before this call, since pageHeight() now answers for the new page.
    // Format calls for the new page belong between PDFEndPage and PDFNewPage.
    ++m_formatIndex;
    // The list must grow before the reference below is taken, or the reference would be left
    // dangling.
    if (static_cast<int>(m_formats.size()) < m_formatIndex) m_formats.resize(m_formatIndex);
    Format& f = m_formats[m_formatIndex - 1];
    if (!f.set) {
        // A page without a format of its own inherits that of the page before; the index has
        // already been raised, hence the 2.
        f = m_formats[m_formatIndex - 2];
    }
    if (m_watermark) drawWatermark();
}

// Writes the finished page and opens an empty one with the cursor at the left and top margins.
// Unit, font and colours carry over, as they are members and not part of the page.
void PDFPrinter::PDFNewPage()
{
    if (!m_docOpen) return;
    endPageStream();
    beginPageStream();
    m_x = m_lMargin;
    m_y = m_tMargin;
    m_pageLinks = 0;
    ++m_pageCount;
    if (m_watermark) drawWatermark();
}

void PDFPrinter::drawWatermark()
{
    // Goes through the ordinary setters, so the bold 50-point font and this text colour stay
    // current; text that follows has to choose its own.
    PDFSetFont(0, 50, 2);
    PDFSetTextColor(QVariantList{255, 192, 203});
    const double w = PDFGetStringWidth(m_watermarkText, QString(), 50);
    const Format& f = currentFormat();
    const double x = (f.width - std::cos(45.0) * w) / 2.75;
    const double y = (f.height + std::sin(45.0) * w) / 2.15;
    PDFSetRotation(45);
    PDFTextOut(m_watermarkText, x, y);
    PDFSetRotation(0);
}

// Records the place only; the tree is built by putOutlines. -1 takes the cursor's height, and y is
// kept in user units from the page top.
void PDFPrinter::PDFSetBookmark(const QString& title, int level, double y)
{
    Bookmark b;
    b.title = title;
    b.level = level;
    b.y = (y == -1) ? m_y : y;
    b.page = m_pageCount;
    m_bookmarks.push_back(b);
}

// One object per entry of m_fontList, named /F1, /F2 and so on, as fontResource counted them. Must
// run after the last text is drawn, because drawing can still add fonts.
void PDFPrinter::putFonts()
{
    m_fontObject.clear();
    for (int i = 0; i < m_fontList.size(); ++i) {
        QByteArray buf;
        const int number = ++m_lastObject;
        m_fontObject.push_back(number);
        beginObject(buf, number);
        // Only the name is written, no font data. The encoding has to match the one by which
        // afm::ReadAfm places the widths.
        buf += "<< /Type /Font\r\n/Subtype /Type1\r\n/Name /F" + n2b(i + 1) + "\r\n/BaseFont /" +
               pdf::ToAnsi(m_fontList[i]) + "\r\n/Encoding /WinAnsiEncoding\r\n>>\r\n";
        endObject(buf);
    }
}

// Refers to the page objects before they exist, by computing their numbers. That holds only if
// putResources, putImages and putPages follow directly, taking one number for the resources, one
// per image and one per page.
void PDFPrinter::putPagesTree()
{
    const int n = m_pageCount;
    const int images = static_cast<int>(m_images.size());
    m_pagesObject = ++m_lastObject;
    QByteArray buf;
    beginObject(buf, m_pagesObject);
    buf += "<< /Type /Pages\r\n/Kids [\r\n";
    m_pageSize.clear();
    for (int i = 1; i <= n; ++i) {
        // With the tree at 20 and two images, the resources get 21, the images 22 and 23, and page
        // 1 gets 20 + 1 + 2 + 1 = 24.
        buf += n2b(m_pagesObject + 1 + images + i) + " 0 R\r\n";
        // A page whose format entry was never opened repeats the last one before it.
        int e = std::min<int>(i, static_cast<int>(m_formats.size()));
        while (e > 1 && !m_formats[e - 1].set) --e;
        // Settled here for good; putPages and putOutlines read the sizes from this list.
        m_pageSize.emplace_back(m_formats[e - 1].width, m_formats[e - 1].height);
    }
    buf += "]\r\n/Count " + n2b(n) + "\r\n>>\r\n";
    endObject(buf);
}

// A single dictionary shared by all pages. The image numbers are computed ahead like those of the
// pages, so the images must come right after it; the fonts are already written and have their
// numbers recorded.
void PDFPrinter::putResources()
{
    m_resourcesObject = ++m_lastObject;
    QByteArray buf;
    beginObject(buf, m_resourcesObject);
    buf += "<< /ProcSet [ /PDF /Text /ImageC]\r\n/XObject << \r\n";
    for (int i = 1; i <= static_cast<int>(m_images.size()); ++i)
        buf += "/ImgJPEG" + n2b(i) + ' ' + n2b(m_resourcesObject + i) + " 0 R\r\n";
    buf += ">>\r\n/Font << \r\n";
    for (int i = 0; i < static_cast<int>(m_fontObject.size()); ++i)
        buf += "/F" + n2b(i + 1) + ' ' + n2b(m_fontObject[i]) + " 0 R \r\n";
    buf += ">>\r\n>>\r\n";
    endObject(buf);
}

void PDFPrinter::putImages()
{
    for (int i = 1; i <= static_cast<int>(m_images.size()); ++i) {
        const Image& img = m_images[i - 1];
        QByteArray buf;
        beginObject(buf, ++m_lastObject);
        // DCTDecode is the JPEG filter, so the file goes in as it was read.
        buf += "<</Type /XObject\r\n/Subtype /Image\r\n/Filter [/DCTDecode ]\r\n";
        buf += "/Width " + n2b(img.width) + "\r\n/Height " + n2b(img.height) + "\r\n";
        buf += "/ColorSpace /" + img.colourSpace.toLatin1() + "\r\n";
        buf += "/BitsPerComponent " + n2b(img.bits) + "\r\n";
        // Counts the image bytes only; the line end before "endstream" is not part of the data.
        buf += "/Length " + n2b(img.data.size()) + "\r\n";
        buf += "/Name /ImgJPEG" + n2b(i) + ">>\r\nstream\r\n";
        buf += img.data;
        buf += "\r\nendstream\r\n";
        endObject(buf);
    }
}

// Writes the pages under the numbers putPagesTree announced, and records them for the bookmarks
// and the catalog.
void PDFPrinter::putPages()
{
    m_pageObject.clear();
    for (int i = 1; i <= m_pageCount; ++i) {
        const int number = ++m_lastObject;
        m_pageObject.push_back(number);
        QByteArray buf;
        beginObject(buf, number);
        buf += "<< /Type /Page\r\n/Parent " + n2b(m_pagesObject) + " 0 R\r\n";
        buf += "/MediaBox [ 0 0 " + pdf::ShortNumber(m_pageSize[i - 1].first) + ' ' +
               pdf::ShortNumber(m_pageSize[i - 1].second) + "]\r\n";
        buf += "/Resources " + n2b(m_resourcesObject) + " 0 R\r\n";
        if (i <= static_cast<int>(m_links.size()) && !m_links[i - 1].empty()) {
            QByteArray annots = "/Annots [";
            for (const Link& l : m_links[i - 1]) {
                // The rectangle runs from the upper left to the lower right corner, hence y first
                // and then y - h.
                annots += "<</Type /Annot /Subtype /Link /Rect [" + pdf::ShortNumber(l.x) + ' ' +
                          pdf::ShortNumber(l.y) + ' ' + pdf::ShortNumber(l.x + l.w) + ' ' +
                          pdf::ShortNumber(l.y - l.h) + "] /Border [0 0 0] " +
                          "/A <</S /URI /URI (" + pdf::EscapeString(l.url) + ")>>>>\r\n";
            }
            buf += annots + "]\r\n";
        }
        buf += "/Contents " + n2b(m_pageContent[i - 1]) + " 0 R\r\n>>\r\n";
        endObject(buf);
    }
}

// Turns the flat list into the linked tree PDF needs. Levels 0, 1, 1, 0 make the second and third
// entries children of the first, linked to each other, while the first and fourth are neighbours
// at the top.
void PDFPrinter::putOutlines()
{
    m_outlineRoot = 0;
    const int count = static_cast<int>(m_bookmarks.size());
    if (count == 0) return;
    // Entry i gets the number base + i and the root the one after the last, so that entries can
    // point forward. No other object may be numbered in between.
    const int base = m_lastObject + 1;
    const int root = base + count;
    std::map<int, int> lastAtLevel;
    int lastTop = 0;
    for (int i = 0; i < count; ++i) {
        Bookmark& b = m_bookmarks[i];
        // A level can only be one deeper than the one before it.
        const int maxLevel = i == 0 ? 0 : m_bookmarks[i - 1].level + 1;
        // Level 5 after level 0 becomes 1, and the first bookmark is always at 0. The corrected
        // level is stored, since the next entry is compared with it.
        b.level = std::clamp(b.level, 0, maxLevel);
        if (b.level == 0) {
            b.parent = -1;
            lastTop = i;
        } else {
            // The correction above guarantees that a bookmark of the level above has already been
            // seen.
            const int parent = lastAtLevel[b.level - 1];
            b.parent = parent;
            // Overwritten by each further child, so the last one remains. The first child is the
            // one that is deeper than the bookmark just before it.
            m_bookmarks[parent].last = i;
            if (b.level > m_bookmarks[i - 1].level) m_bookmarks[parent].first = i;
        }
        // A bookmark deeper than the one before is a first child and has no predecessor. Without
        // this test it would be linked to an entry of the same level under another parent, which
        // lastAtLevel still holds.
        if (i > 0 && b.level <= m_bookmarks[i - 1].level) {
            const auto it = lastAtLevel.find(b.level);
            if (it != lastAtLevel.end()) {
                m_bookmarks[it->second].next = i;
                b.prev = it->second;
            }
        }
        lastAtLevel[b.level] = i;
    }
    auto ref = [&](int index) { return n2b(base + index) + " 0 R"; };
    for (int i = 0; i < count; ++i) {
        const Bookmark& b = m_bookmarks[i];
        QByteArray buf;
        beginObject(buf, ++m_lastObject);
        buf += "<</Title (" + pdf::EscapeString(pdf::ToAnsi(b.title)) + ")\r\n";
        buf += "/Parent " + (b.parent < 0 ? n2b(root) + " 0 R" : ref(b.parent)) + "\r\n";
        if (b.prev >= 0) buf += "/Prev " + ref(b.prev) + "\r\n";
        if (b.next >= 0) buf += "/Next " + ref(b.next) + "\r\n";
        if (b.first >= 0) buf += "/First " + ref(b.first) + "\r\n";
        if (b.last >= 0) buf += "/Last " + ref(b.last) + "\r\n";
        const int page = std::clamp(b.page, 1, m_pageCount);
        const double h = m_pageSize[page - 1].second;
        // The height is counted from the page bottom: y = 1 cm on A4 gives 841.89 - 28.35 =
        // 813.54.
        buf += "/Dest [" + n2b(m_pageObject[page - 1]) + " 0 R /XYZ 0 " + num(h - b.y * m_k) +
               " null]\r\n/Count 0>>\r\n";
        endObject(buf);
    }
    // Takes the number held in root, to which the top-level entries already point.
    m_outlineRoot = ++m_lastObject;
    QByteArray buf;
    beginObject(buf, m_outlineRoot);
    buf += "<</Type /Outlines /First " + n2b(base) + " 0 R\r\n/Last " + n2b(base + lastTop) +
           " 0 R>>\r\n";
    endObject(buf);
}

void PDFPrinter::putCatalog()
{
    m_catalogObject = ++m_lastObject;
    // The opening view refers to the first page object, so putPages must have run.
    const QByteArray first = n2b(m_pageObject.empty() ? 0 : m_pageObject.front());
    QByteArray buf;
    beginObject(buf, m_catalogObject);
    buf += "<<\r\n/Type /Catalog\r\n/Pages " + n2b(m_pagesObject) + " 0 R\r\n";
    switch (m_zoom) {
    case 0: buf += "/OpenAction [" + first + " 0 R /Fit]\r\n"; break;
    case 1: buf += "/OpenAction [" + first + " 0 R /FitH null]\r\n"; break;
    case 2: buf += "/OpenAction [" + first + " 0 R /XYZ null null 1]\r\n"; break;
    default:
        // Any other value is a percentage: 150 opens at a factor of 1.5.
        buf += "/OpenAction [" + first + " 0 R /XYZ null null " + num(m_zoom / 100.0) + "]\r\n";
    }
    switch (m_layout) {
    case 0: buf += "/PageLayout /SinglePage\r\n"; break;
    case 1: buf += "/PageLayout /OneColumn\r\n"; break;
    case 2: buf += "/PageLayout /TwoColumnLeft\r\n"; break;
    default: break;
    }
    if (m_thumbs) buf += "/PageMode /UseThumbs\r\n";
    // Without bookmarks there is no outline to open on.
    if (m_outlines && m_outlineRoot) {
        buf += "/Outlines " + n2b(m_outlineRoot) + " 0 R\r\n";
        buf += "/PageMode /UseOutlines\r\n";
    }
    if (m_prefsSet) {
        // Looks for digits in the decimal text, so their order and repetition do not matter.
        const QByteArray d = n2b(m_viewerPrefs);
        buf += "/ViewerPreferences<<\r\n";
        if (d.contains('2')) buf += "/HideMenubar true\r\n";
        if (d.contains('1')) buf += "/HideToolbar true\r\n";
        if (d.contains('3')) buf += "/HideWindowUI true\r\n";
        if (d.contains('6')) buf += "/DisplayDocTitle true\r\n";
        if (d.contains('5')) buf += "/CenterWindow true\r\n";
        if (d.contains('4')) buf += "/FitWindow true\r\n";
        buf += ">>\r\n";
    }
    buf += ">>\r\n";
    endObject(buf);
}

// Must come last, as it lists the offset of each object written. Numbering without gaps up to
// m_lastObject is assumed by the single section starting at 0.
void PDFPrinter::putXref()
{
    const int size = m_lastObject + 1;
    // Taken before the table is written, because startxref must give the place where "xref"
    // begins.
    const qint64 xrefAt = m_position;
    QByteArray buf = "xref\r\n0 " + n2b(size) + "\r\n0000000000 65535 f\r\n";
    for (int i = 1; i < size; ++i) {
        const qint64 off = i < static_cast<int>(m_offsets.size()) ? m_offsets[i] : 0;
        // Each entry must be exactly 20 bytes: ten digits, a space, five digits, a space, a letter
        // and the two-byte line end.
        buf += QByteArray::number(off).rightJustified(10, '0') + " 00000 n\r\n";
    }
    buf += "trailer\r\n<< /Size " + n2b(size) + "\r\n/Root " + n2b(m_catalogObject) +
           " 0 R\r\n/Info 1 0 R\r\n>>\r\nstartxref\r\n" + QByteArray::number(xrefAt) + "\r\n";
    write(buf);
    write("%%EOF");
}

// Finishes the document and returns true only if the file has reached its target. Write errors
// from any earlier call show up in this result too.
bool PDFPrinter::PDFEndDoc()
{
    if (!m_docOpen) return false;
    if (m_watermark) drawWatermark();
    endPageStream();
    // Only after the last drawing, since PDFTextOut does nothing in a closed document. Later
    // drawing calls are ignored.
    m_docOpen = false;
    m_nbPage = m_pageCount;
    // The order is fixed: fonts before the resources that list them, tree, resources, images and
    // pages in the numbering computed ahead, then the bookmarks, which need page numbers and
    // sizes, and the catalog, which needs them all.
    putFonts();
    putPagesTree();
    putResources();
    putImages();
    putPages();
    putOutlines();
    putCatalog();
    putXref();
    if (!m_failed && m_file) {
        QString erro;
        if (fs::CommitTemp(*m_file, m_target, &erro, false))
            m_file.reset();
        else
            fail(erro);
    }
    if (m_failed) {
        // A half-written file must not be taken for the document.
        dropTemp();
        return false;
    }
    if (m_confirm)
        pdf::ShowMessage(QStringLiteral("Fichier PDF généré."),
                         QStringLiteral("Génération du Fichier PDF - "), pdf::NoIcon);
    // Reached only on success, so the viewer is never started on a missing document.
    if (m_view) proc::OpenDocument(m_target);
    return true;
}

// Prepares a writer and opens the document; the caller then draws and ends with PDFEndDoc. It
// returns nothing, so a file that cannot be written shows in the message box and in the result of
// PDFEndDoc.
void ComecaDocumentoPdf(PDFPrinter& pdf, const QString& titulo, const QString& caminho, const QString& pastaFontes,
                        long unidade, std::optional<std::pair<double, double>> pagina)
{
    pdf.PDFTitle(titulo);
    pdf.PDFFileName(caminho);
    pdf.PDFLoadAfm(pastaFontes);
    pdf.PDFConfirm(false);
    pdf.PDFView(true);  // the writer opens the finished file in the viewer
    pdf.PDFSetViewerPreferences(6);
    pdf.PDFSetUnit(unidade);
    // Comes before the page size because it rounds the sizes it finds; the size given below then
    // stays exact.
    pdf.PDFOrientation(1);
    pdf.PDFSetZoomMode(1);
    pdf.PDFSetLayoutMode(3);
    // Width and height in points, whatever unidade is; without them the format already in the
    // writer is used.
    if (pagina) {
        pdf.PDFPageHeight(pagina->second);
        pdf.PDFPageWidth(pagina->first);
    }
    pdf.PDFUseOutlines(true);
    pdf.PDFUseThumbs(true);
    pdf.PDFBeginDoc();
    pdf.PDFSetLineStyle(0);
    pdf.PDFSetLineWidth(0.1);
    // Has to follow PDFBeginDoc, which empties the bookmark list. It also gives the outline panel
    // at least one entry, without which putCatalog would write no outline.
    pdf.PDFSetBookmark(titulo, 0, 1);
}
