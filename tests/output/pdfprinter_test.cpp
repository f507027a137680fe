/*
 * Checks the PDF writer by producing small documents and comparing their exact bytes: objects
 * looked up by number, page content split into lines, coordinates with fixed decimals. Documents
 * that should succeed go through Write, which runs the setup calls, begins the document, draws,
 * ends it and verifies the file before returning its bytes. Setters, getters and font metrics are
 * also tested on a bare PDFPrinter, with no document begun. The expected object numbers follow
 * from how many pages, fonts, images and bookmarks a test creates, so an extra object shifts those
 * after it.
 */
#include "output/pdfprinter.h"
#include "output/pdfafm.h"
#include "output/pdfcommon.h"
#include "support/pdftestutil.h"
#include "platform/process.h"
#include "support/dialog_script.h"
#include "testpaths.h"
#include "support/texto.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTemporaryDir>

#include <functional>

using pdftest::ReadFile;

namespace {

// The path is joined at compile time from the source folder, so the tests find the fixtures from
// whatever folder they are started in.
const QString kFixtures = QStringLiteral(NORDELIX_SOURCE_DIR "/tests/output/fixtures");

// The content stream of a page (page i's content is object 2i).
QByteArray Stream(const QByteArray& pdf, int page)
{
    // Object 1 is the Info dictionary, and a page takes two objects, its content and the length of
    // that content. Page 1 therefore has its content in object 2 and page 2 in object 4.
    const QByteArray obj = pdftest::ObjectText(pdf, 2 * page);
    const qsizetype s = obj.indexOf("stream\r\n");
    const qsizetype e = obj.indexOf("endstream");
    if (s < 0 || e < 0) return {};
    // 8 is the length of "stream\r\n". If either keyword is absent the result is empty, so the
    // lookups of a test fail instead of reading bytes of something else.
    return obj.mid(s + 8, e - s - 8);
}

QList<QByteArray> Lines(const QByteArray& stream)
{
    // Empty lines in the middle are kept, because tests count lines from a marker such as
    // %DEBUT_LN/%. A lone \r inside a line also stays; the cell test splits on it.
    QList<QByteArray> out = stream.split('\n');
    for (QByteArray& l : out)
        if (l.endsWith('\r')) l.chop(1);
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

// A JPEG written by Qt: baseline, JFIF header, 3 components (1 for a grey image).
QString MakeJpeg(const QString& path, int w, int h, bool grey = false)
{
    QImage img(w, h, grey ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    img.fill(grey ? QColor(128, 128, 128) : QColor(200, 40, 40));
    // A line across the middle, so the picture is not one flat colour. In the grey image the blue
    // is stored as a shade of grey.
    for (int x = 0; x < w; ++x) img.setPixelColor(x, h / 2, Qt::blue);
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(img.save(path, "JPEG", 90)) << path.toStdString();
    return path;
}

void PatchByte(const QString& path, qsizetype at, char value)
{
    // The file is read completely before it is opened for writing, which truncates it. The
    // position must lie inside the file, as nothing extends the array.
    QByteArray d = ReadFile(path);
    d[at] = value;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(d);
}

class PdfPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The writer lists the AFM files of the program folder at creation: keep it empty.
        QDir().mkpath(dir.filePath(QStringLiteral("prog")));
        // A metrics file found in the program folder would be listed as a font of the document and
        // move the object numbers the tests expect.
        savedProgramDir = qgetenv("NORDELIX_PROGRAM_DIR");
        qputenv("NORDELIX_PROGRAM_DIR", dir.filePath(QStringLiteral("prog")).toUtf8());
    }
    void TearDown() override
    {
        // A null value means the variable was not set before, so it is removed again instead of
        // being left behind empty.
        if (savedProgramDir.isNull())
            qunsetenv("NORDELIX_PROGRAM_DIR");
        else
            qputenv("NORDELIX_PROGRAM_DIR", savedProgramDir);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes one document: setup runs before PDFBeginDoc, draw after it.
    QByteArray Write(const std::function<void(PDFPrinter&)>& draw,
                     const std::function<void(PDFPrinter&)>& setup = {},
                     const QString& name = QStringLiteral("out.pdf"))
    {
        PDFPrinter p;
        p.PDFFileName(path(name));
        if (setup) setup(p);
        // Begins page 1 as well, so draw needs no PDFNewPage first. A unit or page size chosen in
        // setup holds for page 1, whereas a size changed in draw waits for the next page.
        p.PDFBeginDoc();
        if (draw) draw(p);
        // Also closes the page still open, so draw does not have to call PDFEndPage for the last
        // one.
        EXPECT_TRUE(p.PDFEndDoc());
        // Every file written must be sound: exact offsets, and qpdf finds nothing at all.
        const QByteArray pdf = ReadFile(path(name));
        EXPECT_EQ(pdftest::CheckXref(pdf), QString());
        const pdftest::ToolResult check = pdftest::QpdfCheck(path(name));
        EXPECT_EQ(check.exitCode, 0) << check.output.toStdString();
        EXPECT_TRUE(pdftest::QpdfProblems(check).isEmpty()) << check.output.toStdString();
        return pdf;
    }

    // The text comes back out and the first page renders.
    void ExpectValid(const QString& name, const QString& text = {})
    {
        // Documents without text pass no string and are only rendered.
        if (!text.isEmpty()) {
            const QString got = pdftest::PdfToText(path(name));
            EXPECT_TRUE(got.contains(text)) << got.toStdString();
        }
        const pdftest::ToolResult render =
            pdftest::RenderFirstPage(path(name), path(QStringLiteral("page")));
        EXPECT_EQ(render.exitCode, 0) << render.output.toStdString();
        // The renderer's output is searched as well as its exit code, so an error it prints while
        // still returning 0 is noticed.
        EXPECT_FALSE(render.output.contains(QLatin1String("Error"))) << render.output.toStdString();
    }

    QTemporaryDir dir;
    QByteArray savedProgramDir;
};

TEST_F(PdfPrinterTest, DefaultsAndPageSettings)
{
    PDFPrinter p;
    EXPECT_EQ(p.PDFGetUnit(), "cm");
    EXPECT_EQ(p.PDFGetLeftMargin(), 1);
    EXPECT_EQ(p.PDFGetTopMargin(), 1);
    EXPECT_EQ(p.PDFGetCellMargin(), 3);
    // Page sizes are in points even though the unit is cm. The initial A4 size has decimals, and
    // choosing an orientation replaces it with whole numbers, 595 x 842.
    EXPECT_DOUBLE_EQ(p.PDFGetPageWidth(), 595.28);
    EXPECT_DOUBLE_EQ(p.PDFGetPageHeight(), 841.89);

    p.PDFOrientation(1);
    EXPECT_EQ(p.PDFGetPageWidth(), 595);
    EXPECT_EQ(p.PDFGetPageHeight(), 842);
    // 1 is portrait and 0 is landscape, which swaps width and height.
    p.PDFOrientation(0);
    EXPECT_EQ(p.PDFGetPageWidth(), 842);
    EXPECT_EQ(p.PDFGetPageHeight(), 595);

    // A list gives width and height directly, while a number picks a known format: 3 is Letter,
    // 612 x 792 points.
    p.PDFFormatPage(QVariantList{100.0, 200.0});
    EXPECT_EQ(p.PDFGetPageWidth(), 100);
    EXPECT_EQ(p.PDFGetPageHeight(), 200);
    p.PDFFormatPage(3);
    EXPECT_EQ(p.PDFGetPageWidth(), 612);
    EXPECT_EQ(p.PDFGetPageHeight(), 792);

    // A negative right or bottom margin copies its opposite: right takes the left 2 and bottom the
    // top 3.
    p.PDFSetMargins(2, 3, -1, -1);
    EXPECT_EQ(p.PDFGetLeftMargin(), 2);
    EXPECT_EQ(p.PDFGetTopMargin(), 3);
    EXPECT_EQ(p.PDFGetRightMargin(), 2);
    EXPECT_EQ(p.PDFGetBottomMargin(), 3);
    // Margins are kept as whole numbers, so 1.6 becomes 2.
    p.PDFSetLeftMargin(1.6);
    EXPECT_EQ(p.PDFGetLeftMargin(), 2);
    p.PDFSetLeftMargin(2.5);  // a half goes to the even integer
    EXPECT_EQ(p.PDFGetLeftMargin(), 2);

    p.PDFSetUnit(1);
    EXPECT_EQ(p.PDFGetUnit(), "mm");
    p.PDFSetUnit(0);
    EXPECT_EQ(p.PDFGetUnit(), "pt");
}

TEST_F(PdfPrinterTest, InvalidCodesShowTheirMessageAndFallBack)
{
    DialogScript dialogs;
    // The messages must come in the order of the calls below: page format 7, unit 9, layout 5,
    // orientation 3 and page format "abc".
    dialogs
        .expectMsg(QStringLiteral(
            "Code format de page incorrect : 7.\r\nLe Format de page utilisé sera le format A4."))
        .expectMsg(QStringLiteral(
            "Code unité de mesure incorrect : 9.\r\nL'Unité de Mesure utilisée sera le centimètre."))
        .expectMsg(QStringLiteral("Layout incorrect : 5."))
        .expectMsg(QStringLiteral("L'Orientation de la page sera le mode portrait."))
        .expectMsg(QStringLiteral(
            "Code format de page incorrect : abc.\r\nLe Format de page utilisé sera le format A4"));
    PDFPrinter p;
    // Another size is set first, so that the return to A4 shows. The unit is likewise set to
    // points before the wrong code brings it back to cm.
    p.PDFFormatPage(QVariantList{100.0, 200.0});
    p.PDFFormatPage(7);
    EXPECT_DOUBLE_EQ(p.PDFGetPageWidth(), 595.28);
    p.PDFSetUnit(0);
    p.PDFSetUnit(9);
    EXPECT_EQ(p.PDFGetUnit(), "cm");
    p.PDFSetLayoutMode(5);
    EXPECT_EQ(p.PDFGetLayoutMode(), 0);
    // An unknown orientation falls back to portrait, with the rounded width 595 and not 595.28.
    p.PDFOrientation(3);
    EXPECT_EQ(p.PDFGetPageWidth(), 595);
    p.PDFFormatPage(QStringLiteral("abc"));
    ASSERT_EQ(dialogs.messages().size(), 5u);
    EXPECT_EQ(dialogs.messages()[0].title, "Format de Page - ");
    EXPECT_EQ(dialogs.messages()[0].buttons, 16);  // critical icon, OK
}

TEST_F(PdfPrinterTest, OnePageDocumentObjectsAndTrailer)
{
    const QByteArray pdf = Write({});
    ASSERT_TRUE(pdf.startsWith("%PDF-1.3\r\n"));
    EXPECT_EQ(pdftest::CheckXref(pdf), QString());
    // One page without fonts makes seven objects: Info, content, content length, page tree,
    // resources, page and catalog. /Size is 8 because it also counts the free object 0.
    EXPECT_TRUE(pdf.contains("/Size 8\r\n/Root 7 0 R"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 1).contains("/Producer ("));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 3).contains("3 0 obj\r\n0\r\nendobj"));  // empty page
    EXPECT_TRUE(pdftest::ObjectText(pdf, 4).contains("/Type /Pages"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 5).contains("/ProcSet [ /PDF /Text /ImageC]"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 6).contains("/Type /Page\r\n/Parent 4 0 R"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 6).contains("/MediaBox [ 0 0 595.28 841.89]"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 7).contains("/OpenAction [6 0 R /Fit]"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 7).contains("/PageLayout /SinglePage"));
    EXPECT_TRUE(pdf.contains("%DEBUT_OBJ/%\r\n7 0 obj"));
    EXPECT_TRUE(pdf.endsWith("%%EOF\r\n"));
    ExpectValid(QStringLiteral("out.pdf"));
}

TEST_F(PdfPrinterTest, LinesAndColoursAsOperators)
{
    // With points and portrait the page is 842 high, and y is measured from the top while PDF
    // measures from the bottom. A line at y = 20 is therefore written at 842 - 20 = 822.
    const QByteArray pdf = Write(
        [](PDFPrinter& p) {
            p.PDFSetLineWidth(0.1);
            p.PDFDrawLine(10, 20, 110, 20);
            p.PDFSetDrawColor(QStringLiteral("#FF8000"));
            p.PDFSetDrawMode(1);
            p.PDFDrawRectangle(10, 30, 50, 20);
            p.PDFSetDrawColor(65280);
            p.PDFDrawRectangle(10, 60, 50, 20);
        },
        [](PDFPrinter& p) {
            p.PDFSetUnit(0);
            p.PDFOrientation(1);
        });
    const QList<QByteArray> lines = Lines(Stream(pdf, 1));
    // The lines after the marker are checked one by one, since the order of path, colour and
    // painting operators matters.
    const qsizetype at = lines.indexOf("%DEBUT_LN/%");
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at + 1], "");  // no line style set yet
    EXPECT_EQ(lines[at + 2], "10.00 822.00 m");
    EXPECT_EQ(lines[at + 3], "110.00 822.00 l");
    EXPECT_EQ(lines[at + 4], "0 G");
    EXPECT_EQ(lines[at + 5], "0.10 w S");
    EXPECT_EQ(lines[at + 6], "%FIN_LN/%");
    // 0x80 is 128, and 128 / 255 gives 0.502. The number 65280 is 0x00FF00, pure green, with red
    // in the high byte.
    EXPECT_TRUE(lines.contains("1.000 0.502 0.000 rg"));
    EXPECT_TRUE(lines.contains("0.000 1.000 0.000 rg"));
    // The rectangle's top is 842 - 30 = 812, and the negative height draws it downwards from
    // there. Draw mode 1 fills without an outline, hence f.
    EXPECT_TRUE(lines.contains("10.00 812.00 50.00 -20.00 re f"));
    ExpectValid(QStringLiteral("out.pdf"));
}

TEST_F(PdfPrinterTest, ColourAndStyleSetters)
{
    PDFPrinter p;
    {
        DialogScript dialogs;
        // An HTML colour needs its #. Without it the message appears and black is used.
        dialogs.expectMsg(QStringLiteral(
            "Code couleur HTMl invalide FF0000.\r\nLa couleur utilisée sera le noir."));
        p.PDFSetTextColor(QStringLiteral("FF0000"));
        EXPECT_EQ(p.PDFGetTextColor(), "0.000 0.000 0.000 rg");
        EXPECT_EQ(dialogs.messages().at(0).title, "Couleur HTMl - ");
    }
    // Components from 0 to 255 are divided by 255: 192 gives 0.753 and 203 gives 0.796.
    p.PDFSetTextColor(QVariantList{255, 192, 203});
    EXPECT_EQ(p.PDFGetTextColor(), "1.000 0.753 0.796 rg");
    p.PDFSetLineColor(0xFF0000);
    // Line colours use RG, the stroking operator, while text and shape colours use rg, the filling
    // one.
    EXPECT_EQ(p.PDFGetLineColor(), "1.000 0.000 0.000 RG");
    p.PDFSetDrawColor(QStringLiteral("#0000FF"));
    EXPECT_EQ(p.PDFGetDrawColor(), "0.000 0.000 1.000 rg");
}

TEST_F(PdfPrinterTest, LineStylesScaleWithTheUnit)
{
    const QByteArray pdf = Write([](PDFPrinter& p) {
        p.PDFSetLineStyle(2);  // centimetre: 8k 7k 2k 7k
        p.PDFDrawLine(1, 1, 5, 1);
        p.PDFSetUnit(0);
        p.PDFSetLineStyle(1);
        p.PDFDrawLine(10, 10, 50, 10);
        p.PDFSetLineStyle(0);
        p.PDFDrawLine(10, 10, 50, 10);
    });
    const QList<QByteArray> lines = Lines(Stream(pdf, 1));
    // One centimetre is 28.35 points, so 8, 7, 2 and 7 units become 226.8, 198.4, 56.7 and 198.4,
    // written without their decimals. In points the factor is 1 and style 1 is simply 16 and 8.
    // Style 0 clears the pattern, giving a solid line.
    EXPECT_TRUE(lines.contains("[226 198 56 198 ] 0 d"));
    EXPECT_TRUE(lines.contains("[16 8 ] 0 d"));
    EXPECT_TRUE(lines.contains("[] 0 d"));
}

TEST_F(PdfPrinterTest, ShapesLeaveTheirColoursAndPaths)
{
    PDFPrinter* seen = nullptr;
    const QByteArray pdf = Write(
        [&](PDFPrinter& p) {
            seen = &p;
            p.PDFDrawRectangle(10, 10, 100, 50);
            // Drawing a rectangle leaves the text colour white, so text that follows needs its
            // colour set again if it is to be another.
            EXPECT_EQ(p.PDFGetTextColor(), "1.000 1.000 1.000 rg");
            // The horizontal line takes over the line colour as draw colour and moves x to its
            // end, 10 + 200 = 210. Later shapes and text start from that state.
            p.PDFSetLineColor(QVariantList{0, 0, 255});
            p.PDFDrawLineHor(10, 100, 200);
            EXPECT_EQ(p.PDFGetDrawColor(), "0.000 0.000 1.000 rg");
            EXPECT_EQ(p.PDFGetX(), 210);
            p.PDFSetDrawMode(2);
            // Height 0 means the same as the width, so the circle spans x from 100 to 180 and y
            // from 200 to 280.
            p.PDFDrawEllipse(100, 200, 80, 0);  // a circle
            p.PDFSetDrawMode(1);
            p.PDFDrawPolygon({300, 300, 400, 300, 350, 380});
        },
        [](PDFPrinter& p) { p.PDFSetUnit(0); });
    const QList<QByteArray> lines = Lines(Stream(pdf, 1));
    // The circle: from the left middle (100, 240) over the top middle (140, 200).
    const double H = 841.89;
    const QByteArray start = pdf::FixedNumber(100, 2) + ' ' + pdf::FixedNumber(H - 240, 2) + " m";
    const qsizetype at = lines.indexOf(start);
    ASSERT_GE(at, 0) << start.toStdString();
    // One curve per quarter: top, right, bottom, then back to the left. Their end points are
    // compared and not the control points in front of them.
    EXPECT_TRUE(lines[at + 1].endsWith(pdf::FixedNumber(140, 2) + ' ' +
                                       pdf::FixedNumber(H - 200, 2) + " c"));
    EXPECT_TRUE(lines[at + 2].endsWith(pdf::FixedNumber(180, 2) + ' ' +
                                       pdf::FixedNumber(H - 240, 2) + " c"));
    EXPECT_TRUE(lines[at + 3].endsWith(pdf::FixedNumber(140, 2) + ' ' +
                                       pdf::FixedNumber(H - 280, 2) + " c"));
    // Draw mode 2 fills and outlines, written as B. The polygon below uses mode 1, which only
    // fills and ends in f.
    EXPECT_EQ(lines[at + 5], "0.57 w B");
    // The polygon: one move, three lines (the last back to the start), the painting line.
    const qsizetype poly = lines.indexOf("%DEBUT_POLY/%");
    ASSERT_GE(poly, 0);
    // 841.89 - 300 = 541.89 for the two upper corners and 841.89 - 380 = 461.89 for the lower one.
    EXPECT_EQ(lines[poly + 2], "300.00 541.89 m");
    EXPECT_EQ(lines[poly + 3], "400.00 541.89 l");
    EXPECT_EQ(lines[poly + 4], "350.00 461.89 l");
    EXPECT_EQ(lines[poly + 5], "300.00 541.89 l");
    EXPECT_EQ(lines[poly + 6], "0.57 w h f");
    EXPECT_EQ(lines[poly + 7], "%FIN_POLY/%");
    ExpectValid(QStringLiteral("out.pdf"));
}

TEST_F(PdfPrinterTest, TextOutPositionEscapingAndFonts)
{
    const QByteArray pdf = Write(
        [](PDFPrinter& p) {
            p.PDFSetFont(2, 10, 0);
            p.PDFTextOut(QStringLiteral("A(b)"), 10, 20);
            p.PDFTextOut(QStringLiteral("C:\\dir"), 10, 40);
            const int endX = p.PDFGetX();
            p.PDFTextOut(QStringLiteral("more"), 0, 60);  // x 0: where the last text ended
            EXPECT_GT(endX, 10);
            p.PDFSetFont(0, 12, 12);
            p.PDFSetRotation(30);
            p.PDFTextOut(QStringLiteral("rotated"), 100, 100);
            p.PDFTextOut(QStringLiteral("straight"), 100, 150);
        },
        [](PDFPrinter& p) {
            p.PDFSetUnit(0);
            p.PDFOrientation(1);
        });
    const QList<QByteArray> lines = Lines(Stream(pdf, 1));
    // The text is asked for at x = 10 and written at 11.00, one unit further right, while y is 842
    // - 20 = 822.
    const qsizetype at = lines.indexOf("11.00 822.00 Td");
    ASSERT_GE(at, 0);
    EXPECT_EQ(lines[at - 3], "q 0 g ");
    EXPECT_EQ(lines[at - 2], "%DEBUT_TEXT/%");
    EXPECT_EQ(lines[at + 1], "/F1 10.00 Tf");
    // Parentheses delimit a PDF string and the backslash escapes, so all three need a backslash in
    // front; an unescaped one would end or alter the string.
    EXPECT_EQ(lines[at + 2], "(A\\(b\\)) Tj");
    EXPECT_EQ(lines[at + 3], "ET");
    EXPECT_TRUE(lines.contains("(C:\\\\dir) Tj"));
    // "C:\dir" in Times-Roman 10 pt measures 23.34 points: the next text starts there.
    EXPECT_TRUE(lines.contains(pdf::FixedNumber(1 + 10 + 23.34, 2) + " 782.00 Td"));
    // Rotated once (a Tm line), then straight again; the angle is stored negated.
    const qsizetype rot = lines.indexOf("(rotated) Tj");
    ASSERT_GE(rot, 2);
    // The matrix starts with the cosine and sine of 30 degrees, and the negated angle puts the
    // minus on the second number. The position is 100 and 842 - 100 = 742, without the extra unit
    // that plain text gets.
    EXPECT_EQ(lines[rot - 2], "0.86602 -0.50000 0.50000 0.86602 100.00 742.00 Tm");
    const qsizetype str = lines.indexOf("(straight) Tj");
    EXPECT_TRUE(lines[str - 2].endsWith(" Td"));
    EXPECT_TRUE(pdf.contains("/BaseFont /Times-Roman"));
    EXPECT_TRUE(pdf.contains("/BaseFont /Helvetica-BoldOblique"));
    ExpectValid(QStringLiteral("out.pdf"), QStringLiteral("A(b)"));
}

TEST_F(PdfPrinterTest, FontNamesOfCodesAndStyles)
{
    // Style 1 is italic and 2 is bold, and 12 or 21, the two digits in either order, mean both.
    // Symbol and ZapfDingbats keep their name whatever the style.
    const struct {
        long code;
        long style;
        const char* base;  // as written to the file
    } cases[] = {
        {0, 0, "Helvetica"},
        {0, 2, "Helvetica-Bold"},
        {0, 1, "Helvetica-Oblique"},
        {0, 12, "Helvetica-BoldOblique"},
        {1, 2, "Courier-Bold"},
        {2, 0, "Times-Roman"},
        {2, 2, "Times-Bold"},
        {2, 21, "Times-BoldItalic"},
        // The writer's own names of a few styles stand for the standard font.
        {2, 1, "Times-Italic"},
        {3, 2, "Symbol"},
        {4, 1, "ZapfDingbats"},
    };
    for (const auto& c : cases) {
        const QByteArray pdf = Write([&](PDFPrinter& p) {
            p.PDFSetFont(c.code, 10, c.style);
            p.PDFTextOut(QStringLiteral("x"), 1, 1);
        });
        // The line end is part of the search, so "Helvetica" does not match a line with
        // "Helvetica-Bold".
        EXPECT_TRUE(pdf.contains("/BaseFont /" + QByteArray(c.base) + "\r\n"))
            << c.code << " " << c.style;
        // The same search would also hit /Type /FontDescriptor, so a count of 1 means a single
        // font and no descriptor.
        EXPECT_EQ(pdf.count("/Type /Font"), 1);
    }
    DialogScript dialogs;
    dialogs.expectMsg(QStringLiteral(
        "Nom de font incorrecte : 9.\r\nLa font utilisée sera Times New Roman non gras , non italique."));
    const QByteArray pdf = Write([](PDFPrinter& p) {
        // The fallback for an unknown code ignores the style too: bold was asked for and plain
        // Times-Roman is written.
        p.PDFSetFont(9, 10, 2);
        p.PDFTextOut(QStringLiteral("x"), 1, 1);
    });
    EXPECT_TRUE(pdf.contains("/BaseFont /Times-Roman\r\n"));
}

TEST_F(PdfPrinterTest, MetricsComeFromTheFontsFolderOrTheSystemFiles)
{
    PDFPrinter p;
    // Standard fonts without a fonts folder: the URW metrics, placed by glyph name.
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("A"), QStringLiteral("Helvetica"), 10), 6.67,
                1e-9);
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("é"), QStringLiteral("Helvetica"), 10), 5.56,
                1e-9);
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("ç"), QStringLiteral("Times-Roman"), 10), 4.44,
                1e-9);
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("ÇÃO"), QStringLiteral("Courier"), 10), 18,
                1e-9);

    p.PDFLoadAfm(kFixtures);
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("Aa "), QStringLiteral("TestSans"), 10), 13.5,
                1e-9);
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("é"), QStringLiteral("TestSans"), 10), 7, 1e-9);
    // quoteright is the typographic apostrophe in the files' code page, not code 39.
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("\u2019"), QStringLiteral("TestSans"), 10), 2.22,
                1e-9);
    // A character the metrics do not list adds no width and raises no message.
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("'"), QStringLiteral("TestSans"), 10), 0, 1e-9);
    // A metrics line without a glyph name is placed by its code.
    EXPECT_NEAR(p.PDFGetStringWidth(QStringLiteral("x"), QStringLiteral("TestSans"), 20), 9, 1e-9);

    DialogScript dialogs;
    dialogs.expectMsg(QStringLiteral("Métricas da fonte NoSuchFont"));
    // An unknown font measures 0. Only one message is scripted, for the first call; the second
    // returns 0 without another.
    EXPECT_EQ(p.PDFGetStringWidth(QStringLiteral("abc"), QStringLiteral("NoSuchFont"), 10), 0);
    EXPECT_EQ(p.PDFGetStringWidth(QStringLiteral("abc"), QStringLiteral("NoSuchFont"), 10),
              0);  // told once
}

TEST_F(PdfPrinterTest, EveryListedFontIsInTheResources)
{
    const QByteArray pdf = Write(
        [](PDFPrinter& p) {
            p.PDFTextOut(QStringLiteral("AB"), 2, 2);  // no font set: the first listed one
            p.PDFEndPage();
            p.PDFNewPage();
            p.PDFTextOut(QStringLiteral("B"), 2, 2);
        },
        [](PDFPrinter& p) { p.PDFLoadAfm(kFixtures); });
    // Folder order: TestMono, TestSans. 2 pages, 2 fonts: fonts 6 and 7, pages tree 8.
    EXPECT_TRUE(pdftest::ObjectText(pdf, 6).contains("/Name /F1\r\n/BaseFont /TestMono"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 7).contains("/Name /F2\r\n/BaseFont /TestSans"));
    // Both listed fonts get a resource name, although the text uses /F1 and nothing selects /F2.
    EXPECT_TRUE(pdftest::ObjectText(pdf, 9).contains("/F1 6 0 R \r\n/F2 7 0 R \r\n"));
    // With no PDFSetFont call the size is 10.
    EXPECT_TRUE(Stream(pdf, 1).contains("/F1 10.00 Tf"));
    EXPECT_TRUE(
        pdftest::ObjectText(pdf, 8).contains("/Kids [\r\n10 0 R\r\n11 0 R\r\n]\r\n/Count 2"));
    EXPECT_EQ(pdftest::CheckXref(pdf), QString());
}

TEST_F(PdfPrinterTest, CellsWrapAndDrawTheirBorders)
{
    const QByteArray pdf = Write(
        [](PDFPrinter& p) {
            p.PDFSetFont(1, 10, 0);  // Courier: 6 points a character
            // 45 selects two edges, the left and the right one, as the counts below show.
            p.PDFSetBorder(45);
            // wmax = (100 - 6) * 10 / 10 = 94 points: 15 characters a line.
            p.PDFCell(QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg"), 50, 100, 100, 12);
            p.PDFSetBorder(1);
            p.PDFCell(QStringLiteral("0123456789012345678901234567890123"), 50, 300, 100, 12);
            p.PDFSetAlignement(3);
            EXPECT_EQ(p.PDFGetAlignement(), "Left");
            p.PDFSetAlignement(2);
            EXPECT_EQ(p.PDFGetAlignement(), "Right");
        },
        [](PDFPrinter& p) { p.PDFSetUnit(0); });
    const QByteArray s = Stream(pdf, 1);
    // The second cell starts at the first marker after the end of the first cell. Cutting the
    // stream there keeps the texts and edges of the two apart.
    const qsizetype split = s.indexOf("%DEBUT_CELL/%", s.indexOf("%FIN_CELL/%"));
    const QList<QByteArray> first = Lines(s.left(split));
    const QList<QByteArray> second = Lines(s.mid(split));
    // Three lines broken after the last space that fits; left and right edges only.
    QList<QByteArray> texts;
    for (const QByteArray& l : first)
        if (l.endsWith(") Tj")) texts << l;
    ASSERT_EQ(texts.size(), 3);
    // "aaaa bbbb cccc " takes 15 characters, 90 of the 94 points. The space at the break is not
    // written.
    EXPECT_EQ(texts[0], "(aaaa bbbb cccc) Tj");
    EXPECT_EQ(texts[1], "(dddd eeee ffff) Tj");
    EXPECT_EQ(texts[2], "(gggg) Tj");
    int left = 0, right = 0, other = 0;
    for (const QByteArray& l : first) {
        // Several edges can share one line of the stream, separated by a lone \r, so they are
        // split before being counted.
        for (const QByteArray& piece : l.split('\r')) {
            if (!piece.endsWith("l S") && !piece.endsWith("l S ")) continue;
            const QList<QByteArray> n = piece.split(' ');
            // Lines broken at a space are drawn one cell margin to the left.
            if (n[0] == n[3] && n[0] == "47.00")
                ++left;
            else if (n[0] == n[3] && n[0] == "147.00")
                ++right;
            else
                ++other;
        }
    }
    // Three, because each of the three text lines draws its own stretch of the left and right
    // edges.
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 3);
    EXPECT_EQ(other, 0);
    // Without spaces the text is broken between characters (15, 15, 4), at x on the hard breaks.
    texts.clear();
    for (const QByteArray& l : second)
        if (l.endsWith(") Tj")) texts << l;
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "(012345678901234) Tj");
    EXPECT_EQ(texts[2], "(0123) Tj");
    EXPECT_TRUE(second.contains("56.00 " + pdf::FixedNumber(841.89 - (300 + 6 + 3), 2) + " Td"));
    ExpectValid(QStringLiteral("out.pdf"), QStringLiteral("aaaa bbbb cccc"));
}

TEST_F(PdfPrinterTest, LinksBookmarksAndCatalogEntries)
{
    const QByteArray pdf = Write(
        [](PDFPrinter& p) {
            p.PDFSetFont(0, 10, 0);
            p.PDFSetBookmark(QStringLiteral("Um (1)"), 0, 10);
            p.PDFLink(10, 10, QStringLiteral("site"), QStringLiteral("http://127.0.0.1/a(b)"));
            p.PDFDrawRectangle(10, 50, 100, 20, QStringLiteral("http://127.0.0.1/r"));
            p.PDFSetBookmark(QStringLiteral("Dois"), 0, -1);
            p.PDFEndPage();
            p.PDFNewPage();
            p.PDFSetBookmark(QStringLiteral("Três"), 0, 20);
        },
        [](PDFPrinter& p) {
            p.PDFSetUnit(0);
            p.PDFTitle(QStringLiteral("Relatório (final) \\ 2"));
            p.PDFUseOutlines(true);
            p.PDFSetZoomMode(150);
            p.PDFSetViewerPreferences(21);
        });
    // 2 pages, no fonts listed until Helvetica is used: 1 Info, 2..5 contents, 6 font,
    // 7 pages, 8 resources, 9..10 pages, 11..13 bookmarks, 14 root, 15 catalog.
    EXPECT_TRUE(pdftest::ObjectText(pdf, 1).contains("/Title (Relat\xF3rio \\(final\\) \\\\ 2)"));
    const QByteArray page1 = pdftest::ObjectText(pdf, 9);
    // The link was placed at y = 10, so its rectangle starts at 841.89 - 10 = 831.89.
    EXPECT_TRUE(page1.contains("/Annots [<</Type /Annot /Subtype /Link /Rect [10 831.89 "));
    EXPECT_TRUE(page1.contains("/URI (http://127.0.0.1/a\\(b\\))>>>>\r\n"));
    // The links of the text and of the rectangle share one /Annots array on page 1. Page 2 has no
    // links and therefore no array at all.
    EXPECT_TRUE(page1.contains("/URI (http://127.0.0.1/r)>>>>\r\n]\r\n/Contents 2 0 R"));
    EXPECT_FALSE(pdftest::ObjectText(pdf, 10).contains("/Annots"));
    // Bookmarks of one level form a single chain through /Prev and /Next, even across pages. The
    // first has no /Prev, the last has no /Next, and /Dest names the page object, so Três points
    // to object 10.
    EXPECT_TRUE(pdftest::ObjectText(pdf, 11).contains(
        "<</Title (Um \\(1\\))\r\n/Parent 14 0 R\r\n/Next 12 0 R\r\n/Dest [9 0 R /XYZ 0 831.89 null]"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 12).contains("/Prev 11 0 R\r\n/Next 13 0 R"));
    EXPECT_TRUE(
        pdftest::ObjectText(pdf, 13).contains("/Prev 12 0 R\r\n/Dest [10 0 R /XYZ 0 821.89 null]"));
    EXPECT_TRUE(
        pdftest::ObjectText(pdf, 14).contains("<</Type /Outlines /First 11 0 R\r\n/Last 13 0 R>>"));
    const QByteArray catalog = pdftest::ObjectText(pdf, 15);
    // The zoom is given in percent and written as a factor, so 150 becomes 1.50. It replaces the
    // /Fit of the default.
    EXPECT_TRUE(catalog.contains("/OpenAction [9 0 R /XYZ null null 1.50]"));
    EXPECT_TRUE(catalog.contains("/Outlines 14 0 R\r\n/PageMode /UseOutlines"));
    // Each digit of 21 selects one option: the menu bar and the toolbar are both hidden.
    EXPECT_TRUE(
        catalog.contains("/ViewerPreferences<<\r\n/HideMenubar true\r\n/HideToolbar true\r\n>>"));
    ExpectValid(QStringLiteral("out.pdf"), QStringLiteral("site"));
}

TEST_F(PdfPrinterTest, NestedBookmarksAndOptions)
{
    const QByteArray pdf = Write(
        [](PDFPrinter& p) {
            // The second argument is the level: A and B are at the top, and A.1 and A.2 belong to
            // A.
            p.PDFSetBookmark(QStringLiteral("A"), 0, 1);
            p.PDFSetBookmark(QStringLiteral("A.1"), 1, 2);
            p.PDFSetBookmark(QStringLiteral("A.2"), 1, 3);
            p.PDFSetBookmark(QStringLiteral("B"), 0, 4);
        },
        [](PDFPrinter& p) {
            p.PDFSetViewerPreferences(6);
            p.PDFUseThumbs(true);
            p.PDFSetLayoutMode(3);
        });
    // 1 Info, 2-3 content, 4 pages, 5 resources, 6 page, 7..10 items, 11 root, 12 catalog.
    EXPECT_TRUE(pdftest::ObjectText(pdf, 7).contains(
        "/Parent 11 0 R\r\n/Next 10 0 R\r\n/First 8 0 R\r\n/Last 9 0 R\r\n"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 8).contains("/Parent 7 0 R\r\n/Next 9 0 R\r\n/Dest"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 9).contains("/Parent 7 0 R\r\n/Prev 8 0 R\r\n/Dest"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 10).contains("/Parent 11 0 R\r\n/Prev 7 0 R\r\n/Dest"));
    const QByteArray catalog = pdftest::ObjectText(pdf, 12);
    EXPECT_TRUE(catalog.contains("/ViewerPreferences<<\r\n/DisplayDocTitle true\r\n>>"));
    EXPECT_TRUE(catalog.contains("/PageMode /UseThumbs"));
    // Layout mode 3 leaves /PageLayout out of the catalog, unlike the default, which writes
    // /SinglePage.
    EXPECT_FALSE(catalog.contains("/PageLayout"));
    EXPECT_FALSE(catalog.contains("/Outlines"));  // bookmarks without the outlines flag
    ExpectValid(QStringLiteral("out.pdf"));
}

TEST_F(PdfPrinterTest, PageSizesApplyFromTheNextPage)
{
    const QByteArray pdf = Write([](PDFPrinter& p) {
        p.PDFEndPage();
        p.PDFFormatPage(3);  // page 2: Letter
        p.PDFNewPage();
        p.PDFEndPage();  // page 3 repeats Letter
        p.PDFNewPage();
        p.PDFEndPage();
        // The orientation turns the size in force and does not go back to A4: 612 x 792 becomes
        // 792 x 612.
        p.PDFOrientation(0);  // page 4: Letter landscape
        p.PDFNewPage();
        // PDFPageNumber follows the page being drawn, while PDFNbPage is still 1 here, so it gives
        // no page count during drawing.
        EXPECT_EQ(p.PDFPageNumber(), 4);
        EXPECT_EQ(p.PDFNbPage(), 1);
    });
    // 4 pages: contents 2..9, pages tree 10, resources 11, page objects 12..15.
    EXPECT_TRUE(pdftest::ObjectText(pdf, 12).contains("/MediaBox [ 0 0 595.28 841.89]"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 13).contains("/MediaBox [ 0 0 612 792]"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 14).contains("/MediaBox [ 0 0 612 792]"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 15).contains("/MediaBox [ 0 0 792 612]"));
    ExpectValid(QStringLiteral("out.pdf"));
}

TEST_F(PdfPrinterTest, JpegImages)
{
    const QString big = MakeJpeg(path(QStringLiteral("photo.jpg")), 640, 480);
    const QString grey = MakeJpeg(path(QStringLiteral("grey.jpeg")), 300, 200, true);
    PDFPrinter probe;
    EXPECT_EQ(probe.PDFImageWidth(big), 640);
    EXPECT_EQ(probe.PDFImageHeight(big), 480);
    const QByteArray pdf = Write(
        [&](PDFPrinter& p) {
            // Without a size the image takes its pixels as points, 640 x 480. Its lower edge is at
            // 800 - 480 = 320, on the page of 700 x 800 set below.
            p.PDFImage(big, 0, 0);
            p.PDFImage(big, 10, 500, 100, 0, QStringLiteral("http://127.0.0.1/foto"));
            p.PDFEndPage();
            p.PDFNewPage();
            p.PDFImage(grey, 50, 50, 0, 100);
        },
        [](PDFPrinter& p) {
            p.PDFSetUnit(0);
            p.PDFFormatPage(QVariantList{700.0, 800.0});
        });
    const QList<QByteArray> lines = Lines(Stream(pdf, 1));
    // The matrix holds width, height, x and lower edge. A side given as 0 follows the proportions:
    // width 100 gives height 480 * 100 / 640 = 75 and lower edge 800 - 500 - 75 = 225.
    EXPECT_TRUE(lines.contains("640.00 0 0 480.00 0.00 320.00 cm /ImgJPEG1 Do Q"));
    EXPECT_TRUE(lines.contains("100.00 0 0 75.00 10.00 225.00 cm /ImgJPEG2 Do Q"));
    // Height 100 for a picture of 300 x 200 gives a width of 150, and the lower edge is 800 - 50 -
    // 100 = 650.
    EXPECT_TRUE(Lines(Stream(pdf, 2)).contains("150.00 0 0 100.00 50.00 650.00 cm /ImgJPEG3 Do Q"));
    // 2 pages, 1 font (the link text): 6 font, 7 pages, 8 resources, 9..11 images.
    const QByteArray resources = pdftest::ObjectText(pdf, 8);
    // The same file drawn twice becomes two image objects, each with its own name and number.
    EXPECT_TRUE(resources.contains(
        "/XObject << \r\n/ImgJPEG1 9 0 R\r\n/ImgJPEG2 10 0 R\r\n/ImgJPEG3 11 0 R\r\n>>"));
    const QByteArray img = pdftest::ObjectText(pdf, 9);
    // The length equals the size of the file on disk, since the JPEG data is embedded as it is and
    // left to the DCTDecode filter.
    EXPECT_TRUE(img.contains(
        "/Filter [/DCTDecode ]\r\n/Width 640\r\n/Height 480\r\n/ColorSpace /DeviceRGB\r\n/BitsPerComponent 8\r\n/Length " +
        QByteArray::number(ReadFile(big).size()) + "\r\n/Name /ImgJPEG1>>\r\nstream\r\n"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 11).contains("/ColorSpace /DeviceGray"));
    ExpectValid(QStringLiteral("out.pdf"));
}

TEST_F(PdfPrinterTest, JpegFilesThatAreRefused)
{
    const QString good = MakeJpeg(path(QStringLiteral("a.jpg")), 64, 48);
    // The extension check tells upper from lower case, so a valid picture named .JPG is refused.
    QFile::copy(good, path(QStringLiteral("photo.JPG")));
    QFile::copy(good, path(QStringLiteral("semponto")));
    QFile::copy(good, path(QStringLiteral("unit.jpg")));
    // The two bytes of the start marker come first. The density unit follows 11 bytes later, after
    // the segment marker (2), its length (2), the JFIF identifier (5) and the version (2).
    PatchByte(path(QStringLiteral("unit.jpg")), 2 + 11, 3);  // JFIF density unit 3
    QFile small(path(QStringLiteral("small.jpg")));
    ASSERT_TRUE(small.open(QIODevice::WriteOnly));
    // The first 200 bytes still begin like a JPEG, but the rest of the picture is cut off.
    small.write(ReadFile(good).left(200));
    small.close();
    QByteArray noEnd = ReadFile(good);
    // The last two bytes are the end marker. Replacing them keeps the file size, so the ending is
    // the only difference.
    noEnd.chop(2);
    noEnd += "xx";
    QFile bad(path(QStringLiteral("noend.jpg")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(noEnd);
    bad.close();

    // A dot in the name of the temporary folder would count as an extension for "semponto", and
    // another message would come.
    if (dir.path().contains(QLatin1Char('.')))
        GTEST_SKIP() << "the name check reads the whole path";
    DialogScript dialogs;
    // One message for each PDFImage call below, in the same order. A file that does not exist gets
    // the same text as the truncated one.
    dialogs
        .expectMsg(QStringLiteral(
            "Format d'image non supportée.\r\nSeule les images de types JPG sont supportées."))
        .expectMsg(QStringLiteral("ne possède pas d'extension."))
        .expectMsg(QStringLiteral(
            "Erreur de résolution d'image , l'Opcode est 3Les Opcodes valides sont  0, 1, 2.\r\nImpossible d'inclure l'image dans le fichier PDF."))
        .expectMsg(QStringLiteral("Fichier image non JPEG."))
        .expectMsg(QStringLiteral("Marqueur de début JPEG ou marqueur de fin JPEG non valide."))
        .expectMsg(QStringLiteral("Fichier image non JPEG."));
    const QByteArray pdf = Write([&](PDFPrinter& p) {
        p.PDFImage(path(QStringLiteral("photo.JPG")), 1, 1);
        p.PDFImage(path(QStringLiteral("semponto")), 1, 1);
        p.PDFImage(path(QStringLiteral("unit.jpg")), 1, 1);
        p.PDFImage(path(QStringLiteral("small.jpg")), 1, 1);
        p.PDFImage(path(QStringLiteral("noend.jpg")), 1, 1);
        p.PDFImage(path(QStringLiteral("missing.jpg")), 1, 1);
    });
    EXPECT_EQ(dialogs.messages().at(0).title, "Fichier Image - ");
    // A refused image leaves nothing behind in the document, which still passes the checks in
    // Write.
    EXPECT_FALSE(pdf.contains("ImgJPEG"));
    EXPECT_EQ(pdftest::CheckXref(pdf), QString());

    // A four-component frame (here without a JFIF header) gives a CMYK image.
    const QByteArray cmyk =
        Write([&](PDFPrinter& p) { p.PDFImage(kFixtures + QStringLiteral("/cmyk.jpg"), 1, 1); },
              {}, QStringLiteral("cmyk.pdf"));
    EXPECT_TRUE(cmyk.contains("/ColorSpace /DeviceCMYK"));
}

TEST_F(PdfPrinterTest, WatermarkIsDrawnRotated)
{
    const QByteArray pdf = Write(
        [](PDFPrinter& p) {
            p.PDFSetFont(1, 10, 0);
            p.PDFTextOut(QStringLiteral("texto"), 50, 50);
        },
        [](PDFPrinter& p) {
            p.PDFSetUnit(0);
            p.PDFFiligran(QStringLiteral("CÓPIA"));
        });
    const QByteArray s = Stream(pdf, 1);
    // The watermark sets its own colour inside a saved graphics state, so the colour of the page
    // text is not touched.
    EXPECT_TRUE(s.contains("q 1.000 0.753 0.796 rg \r\n"));
    // Courier, the font of the text, is /F1, so the watermark's Helvetica-Bold at 50 points is
    // /F2. The Tm line in front is the rotation.
    EXPECT_TRUE(s.contains(" Tm\r\n/F2 50.00 Tf\r\n(C\xD3PIA) Tj"));
    EXPECT_TRUE(pdf.contains("/BaseFont /Helvetica-Bold\r\n"));
    ExpectValid(QStringLiteral("out.pdf"), QStringLiteral("texto"));
}

TEST_F(PdfPrinterTest, BadLinkArgumentsAreDropped)
{
    DialogScript dialogs;
    dialogs
        .expectMsg(QStringLiteral(
            "URL objet rectangle non valide : 5.\r\nImpossible d'inclure le lien dans le rectangle."))
        .expectMsg(QStringLiteral("URL objet ellipse non valide : 7."));
    const QByteArray pdf = Write([](PDFPrinter& p) {
        // The last argument should be the link address. A number there is refused with a message,
        // and the page gets no annotation.
        p.PDFDrawRectangle(1, 1, 2, 2, 5);
        p.PDFDrawEllipse(1, 5, 2, 2, 7);
    });
    EXPECT_FALSE(pdf.contains("/Annots"));
    EXPECT_EQ(dialogs.messages().at(0).title, "Lien URL Objet Rectangle - ");
}

TEST_F(PdfPrinterTest, ConfirmAndViewAfterEndDoc)
{
    proc::Recorder recorder;
    DialogScript dialogs;
    dialogs.expectMsg(QStringLiteral("Fichier PDF généré."));
    // Both requests are made before the document begins and take effect in PDFEndDoc, once the
    // file is written.
    Write({}, [](PDFPrinter& p) {
        p.PDFConfirm(true);
        p.PDFView(true);
    });
    EXPECT_EQ(dialogs.messages().at(0).title, "Génération du Fichier PDF - ");
    EXPECT_EQ(dialogs.messages().at(0).buttons, 0);
    ASSERT_EQ(recorder.calls().size(), 1u);
    EXPECT_EQ(recorder.calls()[0].kind, proc::Recorder::Call::OpenDocument);
    // The viewer gets the path exactly as it was given to PDFFileName.
    EXPECT_EQ(recorder.calls()[0].program, path(QStringLiteral("out.pdf")));
}

TEST_F(PdfPrinterTest, AFileThatCannotBeWrittenIsReportedNotConfirmed)
{
    proc::Recorder recorder;
    DialogScript dialogs;
    dialogs.expectMsg(QStringLiteral("Não foi possível gravar o arquivo PDF"));
    // Write cannot be used here, as it expects PDFEndDoc to succeed and then reads the file.
    PDFPrinter p;
    // The folder does not exist and is not created by the writer, so the file cannot be opened.
    const QString target = path(QStringLiteral("nofolder/out.pdf"));
    p.PDFFileName(target);
    p.PDFConfirm(true);
    p.PDFView(true);
    p.PDFBeginDoc();
    p.PDFTextOut(QStringLiteral("x"), 1, 1);
    // The failure is reported through the return value and one message. The confirmation and the
    // viewer, both asked for above, are left out.
    EXPECT_FALSE(p.PDFEndDoc());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(dialogs.messages().size(), 1u);
}

}  // namespace
