#include "output/converttopdf.h"
#include "support/pdftestutil.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "support/dialog_script.h"
#include "support/texto.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

using pdftest::ReadFile;

namespace {

// The text items of each page, in order (page p is object 3p + 4, its stream 3p + 5).
std::vector<QList<QByteArray>> PageTexts(const QByteArray& pdf, int pages)
{
    std::vector<QList<QByteArray>> out;
    for (int p = 1; p <= pages; ++p) {
        const QByteArray obj = pdftest::ObjectText(pdf, 3 * p + 5);
        QList<QByteArray> texts;
        qsizetype at = 0;
        while ((at = obj.indexOf("\rT* (", at)) >= 0) {
            const qsizetype end = obj.indexOf("\r\n) Tj\r", at);
            texts << obj.mid(at + 5, end - at - 5);
            at = end;
        }
        out.push_back(texts);
    }
    return out;
}

class ConvertToPdfTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Writes the report lines (Windows-1252 bytes) with CR LF ends.
    QString Report(const QList<QByteArray>& lines,
                   const QString& name = QStringLiteral("relatorio.txt"))
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QByteArray& l : lines) f.write(l + "\r\n");
        return path(name);
    }

    QByteArray Convert(const QString& input, int fontSize = 10, float w = 8.5f, float h = 11,
                       const QString& title = QStringLiteral("Relatório"))
    {
        const QString out = path(QStringLiteral("relatorio.pdf"));
        EXPECT_TRUE(ConvertToPDF(input, out, QStringLiteral("Autor"),
                                 QStringLiteral("Raru-VAR v1.0"), QStringLiteral("chave"),
                                 QStringLiteral("Assunto"), title, QStringLiteral("Courier"),
                                 fontSize, 0, w, h));
        const QByteArray pdf = ReadFile(out);
        EXPECT_EQ(pdftest::CheckXref(pdf), QString());
        ExpectQpdfAccepts(out);
        return pdf;
    }

    static void ExpectQpdfAccepts(const QString& file)
    {
        EXPECT_EQ(pdftest::QpdfRecusaRelatorio(file), QString());
    }

    QTemporaryDir dir;
};

TEST(TextPdfGeometry, PageSizesAndFontSizes)
{
    const struct {
        float w, h;
        int size, lines, chars;
    } cases[] = {
        {8.5f, 11, 10, 60, 92}, {8.5f, 11, 12, 50, 76}, {8.5f, 11, 14, 43, 66},
        {8.5f, 11, 16, 38, 57}, {8.5f, 11, 18, 33, 51}, {8.5f, 11, 20, 30, 46},
        {8.5f, 14, 10, 78, 92}, {8.5f, 14, 12, 65, 76}, {8.5f, 14, 14, 56, 66},
        {8.5f, 14, 16, 49, 57}, {8.5f, 14, 18, 43, 51}, {8.5f, 14, 20, 39, 46},
        {14, 11, 10, 60, 151},  {14, 11, 12, 50, 126},  {14, 11, 14, 43, 108},
        {14, 11, 16, 38, 94},   {14, 11, 18, 33, 84},   {14, 11, 20, 30, 76},
    };
    for (const auto& c : cases) {
        const TextPdfGeometry g =
            TextPdfConverter::Geometry(QStringLiteral("Courier"), c.size, c.w, c.h);
        EXPECT_EQ(g.linesPerPage, c.lines) << c.w << "x" << c.h << " " << c.size;
        EXPECT_EQ(g.charsPerLine, c.chars) << c.w << "x" << c.h << " " << c.size;
        EXPECT_EQ(g.pageWidth, c.w == 14 ? 1008 : 612);
    }
    EXPECT_EQ(TextPdfConverter::Geometry(QStringLiteral("ARIAL"), 10, 8.5f, 11).charsPerLine, 122);
    EXPECT_EQ(TextPdfConverter::Geometry(QStringLiteral("Times"), 10, 8.5f, 11).charsPerLine, 135);
}

TEST(TextPdfHelpers, ReplaceTextAndFileExists)
{
    EXPECT_EQ(TextPdfConverter::ReplaceText(QStringLiteral("a(b(c"), QStringLiteral("("),
                                            QStringLiteral("\\(")),
              QStringLiteral("a\\(b\\(c"));
    EXPECT_EQ(TextPdfConverter::ReplaceText(QStringLiteral("aa"), QStringLiteral("a"),
                                            QStringLiteral("aa")),
              QStringLiteral("aaaa"));  // the replacement is not searched again
    EXPECT_EQ(TextPdfConverter::ReplaceText(QStringLiteral("Ab"), QStringLiteral("a"),
                                            QStringLiteral("x")),
              QStringLiteral("Ab"));
    EXPECT_EQ(TextPdfConverter::ReplaceText(QStringLiteral("ab"), QString(), QStringLiteral("x")),
              QStringLiteral("ab"));

    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("vazio.txt"));
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_FALSE(TextPdfConverter::FileExists(empty));
    EXPECT_FALSE(TextPdfConverter::FileExists(dir.filePath(QStringLiteral("nada.txt"))));
    EXPECT_FALSE(TextPdfConverter::FileExists(dir.path()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    EXPECT_TRUE(TextPdfConverter::FileExists(empty));
}

TEST_F(ConvertToPdfTest, FileLayoutOfATwoPageReport)
{
    clk::TestClock clock(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    QList<QByteArray> lines;
    for (int i = 1; i <= 61; ++i) lines << "linha " + QByteArray::number(i);
    const QByteArray pdf = Convert(Report(lines));

    EXPECT_TRUE(pdf.startsWith(
        "%PDF-1.2\r%\xE2\xE3\xCF\xD3\r1 0 obj\r<<\r/Author (Autor)\r"
        "/CreationDate (D:20240305140709)\r/Creator (Raru-VAR v1.0)\r"
        "/Producer (Raru-VAR v1.0)\r/Title (Relat\xF3rio)\r/Subject (Assunto)\r"
        "/Keywords (chave)\r>>\rendobj\r4 0 obj\r<<\r/Type /Font\r/Subtype /Type1\r"
        "/Name /F1\r/Encoding 5 0 R\r/BaseFont /Courier\r>>\rendobj\r5 0 obj\r<<\r"
        "/Type /Encoding\r/BaseEncoding /WinAnsiEncoding\r>>\rendobj\r6 0 obj\r<<\r"
        "  /Font << /F1 4 0 R >>\r  /ProcSet [ /PDF /Text ]\r>>\rendobj\r7 0 obj\r<<\r"
        "/Type /Page\r/Parent 3 0 R\r/Resources 6 0 R\r/Contents 8 0 R\r/Rotate 0\r"
        ">>\rendobj\r8 0 obj\r<<\r/Length 9 0 R\r>>\rstream\r\nBT\r/F1 10 Tf\r"
        "1 0 0 1 50 752 Tm\r12 TL\rT* (linha 1\r\n) Tj\rT* (linha 2\r\n) Tj\r"));
    EXPECT_EQ(pdftest::CheckXref(pdf), QString());

    const auto pages = PageTexts(pdf, 2);
    EXPECT_EQ(pages[0].size(), 60);
    EXPECT_EQ(pages[1], QList<QByteArray>{"linha 61"});

    // Each stream length counts the bytes after the keyword's CR LF up to the line end of "ET".
    for (int p = 1; p <= 2; ++p) {
        const QByteArray contents = pdftest::ObjectText(pdf, 3 * p + 5);
        const qsizetype from = contents.indexOf("stream\r\n") + 8;
        const qsizetype to = contents.indexOf("ET\rendstream") + 3;
        const QByteArray length = pdftest::ObjectText(pdf, 3 * p + 6);
        EXPECT_EQ(length, QByteArray::number(3 * p + 6) + " 0 obj\r" +
                              QByteArray::number(to - from) + "\rendobj");
        EXPECT_TRUE(contents.contains("1 0 0 1 306 25 Tm\r(" + QByteArray::number(p) +
                                      ") Tj\rET\rendstream"));
    }
    EXPECT_TRUE(pdftest::ObjectText(pdf, 2).contains(
        "2 0 obj\r<<\r/Type /Catalog\r/Pages 3 0 R\r>>\rendobj"));
    EXPECT_TRUE(pdftest::ObjectText(pdf, 3).contains(
        "<<\r/Type /Pages\r/Count 2\r/MediaBox [ 0 0 612 792 ]\r"
        "/Kids [ 7 0 R 10 0 R ]\r>>\rendobj"));
    // Cross-reference entries of exactly 20 bytes, then the trailer.
    const qsizetype xref = pdf.lastIndexOf("xref\r0 13\r0000000000 65535 f \r");
    ASSERT_GT(xref, 0);
    const QByteArray entry1 = pdf.mid(xref + 30, 20);
    EXPECT_EQ(entry1, "0000000015 00000 n \r");
    EXPECT_TRUE(pdf.endsWith("trailer\r<<\r/Size 13\r/Root 2 0 R\r/Info 1 0 R\r>>\rstartxref\r" +
                             QByteArray::number(xref) + "\r%%EOF\r"));
}

TEST_F(ConvertToPdfTest, LongLinesAreWrappedAtBreakCharacters)
{
    const QByteArray a92(92, 'a');
    const struct {
        QByteArray line;
        QList<QByteArray> texts;
    } cases[] = {
        {a92, {a92}},
        {a92 + "b", {a92, "b"}},
        {a92 + a92 + "c", {a92, a92, "c"}},
        // A break character at position 46 ends the piece; one at 45 is too far left.
        {QByteArray(45, 'a') + "," + QByteArray(100, 'b'),
         {QByteArray(45, 'a') + ",", QByteArray(92, 'b'), QByteArray(8, 'b')}},
        {QByteArray(44, 'a') + "," + QByteArray(100, 'b'),
         {QByteArray(44, 'a') + "," + QByteArray(47, 'b'), QByteArray(53, 'b')}},
        {QByteArray(79, 'a') + " " + QByteArray(40, 'b'),
         {QByteArray(79, 'a') + " ", QByteArray(40, 'b')}},
        // The rest keeps its leading spaces; the line itself is trimmed.
        {"   " + QByteArray(90, 'a') + "   x   ", {QByteArray(90, 'a') + "  ", " x"}},
        {"(a) C:\\temp", {"\\(a\\) C:\\\\temp"}},
        // A hard cut never separates an escape pair.
        {QByteArray(91, 'a') + "(" + QByteArray(10, 'b'),
         {QByteArray(91, 'a'), "\\(" + QByteArray(10, 'b')}},
        {"", {""}},
    };
    QList<QByteArray> lines;
    for (const auto& c : cases) lines << c.line;
    const auto pages = PageTexts(Convert(Report(lines)), 1);
    int at = 0;
    for (const auto& c : cases) {
        for (const QByteArray& want : c.texts) {
            ASSERT_LT(at, pages[0].size());
            EXPECT_EQ(pages[0][at], want) << "line " << c.line.toStdString();
            ++at;
        }
    }
    EXPECT_EQ(at, pages[0].size());
}

TEST_F(ConvertToPdfTest, PagesBreakOnFormFeedsAndFullPages)
{
    QList<QByteArray> lines{"\fTitulo", "a"};
    for (int i = 0; i < 57; ++i) lines << "x";
    lines << QByteArray(100, 'w');  // its second piece no longer fits page 2
    lines << "\f";
    lines << "fim";
    const QByteArray pdf = Convert(Report(lines));
    const auto pages = PageTexts(pdf, 4);
    EXPECT_TRUE(pages[0].isEmpty());  // only the page number
    EXPECT_EQ(pages[1].size(), 60);
    EXPECT_EQ(pages[1][0], "\fTitulo");
    EXPECT_EQ(pages[1][59], QByteArray(92, 'w'));
    EXPECT_EQ(pages[2], (QList<QByteArray>{QByteArray(8, 'w')}));
    EXPECT_EQ(pages[3], (QList<QByteArray>{"\f", "fim"}));
    EXPECT_TRUE(pdf.contains("/Count 4"));
    EXPECT_EQ(pdftest::CheckXref(pdf), QString());
}

TEST_F(ConvertToPdfTest, WidePagesAndFontSizes)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    const QByteArray pdf = Convert(Report({"x"}), 12, 14, 11);
    QLocale::setDefault(saved);
    EXPECT_TRUE(pdf.contains("\r/F1 12 Tf\r1 0 0 1 50 752 Tm\r14.4 TL\r"));
    EXPECT_TRUE(pdf.contains("1 0 0 1 504 25 Tm\r(1) Tj"));
    EXPECT_TRUE(pdf.contains("/MediaBox [ 0 0 1008 792 ]"));
    EXPECT_TRUE(Convert(Report({"x"}), 18, 8.5f, 14).contains("\r21.6 TL\r"));
}

TEST_F(ConvertToPdfTest, InformationTextsCannotBreakTheFile)
{
    const QByteArray pdf = Convert(Report({"x"}), 10, 8.5f, 11, QStringLiteral("a)b\\c("));
    EXPECT_TRUE(pdf.contains("\r/Title (a\\)b\\\\c\\()\r"));
    const pdftest::ToolResult info =
        pdftest::Run(QStringLiteral("pdfinfo"), {path(QStringLiteral("relatorio.pdf"))});
    const QString normal = info.output.simplified();
    EXPECT_TRUE(normal.contains(QStringLiteral("Title: a)b\\c( Subject: Assunto")))
        << info.output.toStdString();
    EXPECT_TRUE(normal.contains(QStringLiteral("Producer: Raru-VAR v1.0")));
}

TEST_F(ConvertToPdfTest, CheckersReadTheResult)
{
    QList<QByteArray> lines{"RELAT\xD3RIO DE NOTAS (emitidas)", "A\xE7\xE3o \\ 100,00", "\f",
                            "Segunda p\xE1gina"};
    Convert(Report(lines));
    const QString out = path(QStringLiteral("relatorio.pdf"));
    const QString text = pdftest::PdfToText(out);
    EXPECT_TRUE(text.contains(QStringLiteral("RELATÓRIO DE NOTAS (emitidas)")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Ação \\ 100,00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Segunda página"))) << text.toStdString();
    const pdftest::ToolResult render = pdftest::RenderFirstPage(out, path(QStringLiteral("page")));
    EXPECT_EQ(render.exitCode, 0) << render.output.toStdString();
}

TEST_F(ConvertToPdfTest, ThousandsOfPagesHaveNoFixedLimit)
{
    QList<QByteArray> lines;
    for (int i = 1; i <= 1700; ++i) lines << "\fpagina " + QByteArray::number(i);
    const QByteArray pdf = Convert(Report(lines));
    EXPECT_TRUE(pdf.contains("/Count 1701"));
    EXPECT_TRUE(pdf.contains("/Size " + QByteArray::number(6 + 3 * 1701 + 1)));
    EXPECT_EQ(pdftest::CheckXref(pdf), QString());
}

TEST_F(ConvertToPdfTest, MissingOrEmptyInputIsReported)
{
    DialogScript dialogs;
    const QString missing = path(QStringLiteral("nada.txt"));
    dialogs.expectMsg(QStringLiteral("Arquivo '") + missing + QStringLiteral("' não existe."));
    const QString empty = Report({}, QStringLiteral("vazio.txt"));
    dialogs.expectMsg(QStringLiteral("Arquivo '") + empty + QStringLiteral("' não existe."));
    const QString out = path(QStringLiteral("relatorio.pdf"));
    EXPECT_FALSE(
        ConvertToPDF(missing, out, {}, {}, {}, {}, {}, QStringLiteral("Courier"), 10, 0, 8.5f, 11));
    EXPECT_FALSE(
        ConvertToPDF(empty, out, {}, {}, {}, {}, {}, QStringLiteral("Courier"), 10, 0, 8.5f, 11));
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_EQ(dialogs.messages().at(0).buttons, 0);
}

TEST_F(ConvertToPdfTest, AnOlderFileIsReplacedAndAFailedOneRemoved)
{
    const QString out = path(QStringLiteral("relatorio.pdf"));
    QFile old(out);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'z'));
    old.close();
    const QByteArray pdf = Convert(Report({"novo"}));
    EXPECT_FALSE(pdf.contains("zzz"));
    EXPECT_TRUE(pdf.endsWith("%%EOF\r"));

    DialogScript dialogs;
    dialogs.expectMsg(QStringLiteral("Não foi possível criar o arquivo"));
    const QString bad = path(QStringLiteral("sem/pasta.pdf"));
    EXPECT_FALSE(ConvertToPDF(Report({"x"}), bad, {}, {}, {}, {}, {}, QStringLiteral("Courier"), 10,
                              0, 8.5f, 11));
    EXPECT_FALSE(QFile::exists(bad));

    // A report whose read fails on its second page: no PDF of the first one alone.
    QList<QByteArray> lines;
    for (int i = 1; i <= 200; ++i) lines << "linha " + QByteArray::number(i);
    const QString input = Report(lines);
    text::ReadFault fault(input, QFileInfo(input).size() / 2);
    dialogs.expectMsg(QStringLiteral("Não foi possível ler o arquivo ") + input +
                      QStringLiteral(" até o fim: Erro de entrada/saída"));
    EXPECT_FALSE(ConvertToPDF(input, out, {}, {}, {}, {}, {}, QStringLiteral("Courier"), 10, 0,
                              8.5f, 11));
    EXPECT_FALSE(QFile::exists(out));
    dialogs.verify();
}

}  // namespace
