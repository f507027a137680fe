#include "output/converttopdf.h"

#include "output/pdfcommon.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <QFileInfo>

namespace {

using pdf::kCrLf;

const QByteArray kProducer("Raru-VAR v1.0");
// Characters a long line may be broken after, searched in this order from the right.
const QByteArray kBreakChars("*&^%$#,. ;<=>[])}!\"");

using pdf::n2b;

// A decimal kept in ten-thousandths, written without trailing zeros: 144000 -> "14.4".
QByteArray decimal4(qint64 v)
{
    QByteArray out = n2b(v / 10000);
    qint64 frac = v % 10000;
    if (frac != 0) {
        QByteArray f = n2b(frac).rightJustified(4, '0');
        while (f.endsWith('0')) f.chop(1);
        out += '.' + f;
    }
    return out;
}

// Whether cutting the escaped text after `cut` characters would split an escape pair
// ("\\", "\(", "\)"): such a piece would end in a lone backslash.
bool cutsEscapePair(const QByteArray& rest, qsizetype cut)
{
    qsizetype i = 0;
    while (i < cut) i += (rest[i] == '\\') ? 2 : 1;
    return i > cut;
}

}  // namespace

bool TextPdfConverter::FileExists(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo info(fs::Resolve(path));
    return info.isFile() && info.size() > 0;
}

QString TextPdfConverter::ReplaceText(const QString& text, const QString& find,
                                      const QString& replacement)
{
    if (find.isEmpty()) return text;
    QString out = text;
    return out.replace(find, replacement, Qt::CaseSensitive);
}

TextPdfGeometry TextPdfConverter::Geometry(const QString& fontName, int fontSize, float widthInches,
                                           float heightInches)
{
    TextPdfGeometry g;
    g.pageHeight = static_cast<int>(pdf::RoundEven(static_cast<double>(heightInches) * 72));
    g.pageWidth = static_cast<int>(pdf::RoundEven(static_cast<double>(widthInches) * 72));
    g.leading = static_cast<qint64>(fontSize) * 12000;
    const QString name = fontName.toLower();
    const double factor = name == QLatin1String("courier") ? 1.5
                          : name == QLatin1String("arial") ? 2.0
                                                           : 2.2;
    if (fontSize > 0) {
        g.linesPerPage = static_cast<int>(
            pdf::RoundEven((g.pageHeight - 72) * 10000.0 / static_cast<double>(g.leading)));
        g.charsPerLine = static_cast<int>(pdf::RoundEven(g.pageWidth * factor / fontSize));
    }
    return g;
}

void TextPdfConverter::setuppage(const QString& fontName, int fontSize, int rotation,
                                 float widthInches, float heightInches)
{
    m_geo = Geometry(fontName, fontSize, widthInches, heightInches);
    // A page too small for one line or one character still gets one, so the text advances.
    m_geo.linesPerPage = std::max(m_geo.linesPerPage, 1);
    m_geo.charsPerLine = std::max(m_geo.charsPerLine, 1);
    m_fontName = pdf::ToAnsi(fontName);
    m_fontSize = static_cast<qint64>(fontSize) * 10000;
    m_rotation = rotation;
    m_buffer.clear();
    m_position = 0;
    m_objectCount = 0;
    m_pageCount = 0;
    m_objectOffset.clear();
    m_pageObject.clear();
}

void TextPdfConverter::fail(const QString& message)
{
    if (m_failed) return;
    m_failed = true;
    pdf::ShowMessage(message, pdf::ProgramTitle(), pdf::NoIcon);
}

void TextPdfConverter::writeline(const QByteArray& text, bool flush, const QByteArray& end)
{
    m_buffer += text;
    m_buffer += end;
    m_position += text.size() + end.size();
    if (m_buffer.size() > 32000 || flush) {
        if (!m_failed && m_out.write(m_buffer) != m_buffer.size())
            fail(QStringLiteral("Não foi possível gravar o arquivo '") + m_outputPath +
                 QStringLiteral("'.") + kCrLf + m_out.errorString());
        m_buffer.clear();
    }
}

void TextPdfConverter::recordOffset(int object)
{
    if (static_cast<int>(m_objectOffset.size()) <= object) m_objectOffset.resize(object + 1, 0);
    m_objectOffset[object] = m_position;
}

void TextPdfConverter::startpdf()
{
    writeline("%PDF-1.2");
    writeline("%\xE2\xE3\xCF\xD3");
}

void TextPdfConverter::writeinfo()
{
    // Texts that hold "(", ")" or "\" would otherwise end the string early.
    auto str = [](const QByteArray& s) { return '(' + pdf::EscapeString(s) + ')'; };
    recordOffset(1);
    writeline("1 0 obj");
    writeline("<<");
    writeline("/Author " + str(m_author));
    writeline("/CreationDate (D:" +
              clk::Now().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + ')');
    writeline("/Creator " + str(m_creator));
    writeline("/Producer " + str(kProducer));
    writeline("/Title " + str(m_title));
    writeline("/Subject " + str(m_subject));
    writeline("/Keywords " + str(m_keywords));
    writeline(">>");
    writeline("endobj");

    recordOffset(4);
    writeline("4 0 obj");
    writeline("<<");
    writeline("/Type /Font");
    writeline("/Subtype /Type1");
    writeline("/Name /F1");
    writeline("/Encoding 5 0 R");
    writeline("/BaseFont /" + m_fontName);
    writeline(">>");
    writeline("endobj");

    recordOffset(5);
    writeline("5 0 obj");
    writeline("<<");
    writeline("/Type /Encoding");
    writeline("/BaseEncoding /WinAnsiEncoding");
    writeline(">>");
    writeline("endobj");

    recordOffset(6);
    writeline("6 0 obj");
    writeline("<<");
    writeline("  /Font << /F1 4 0 R >>");
    writeline("  /ProcSet [ /PDF /Text ]");
    writeline(">>");
    writeline("endobj");
    m_objectCount = 6;
}

qint64 TextPdfConverter::startpage()
{
    const int page = ++m_objectCount;
    recordOffset(page);
    ++m_pageCount;
    m_pageObject.push_back(page);
    writeline(n2b(page) + " 0 obj");
    writeline("<<");
    writeline("/Type /Page");
    writeline("/Parent 3 0 R");
    writeline("/Resources 6 0 R");
    writeline("/Contents " + n2b(page + 1) + " 0 R");
    writeline("/Rotate " + n2b(m_rotation));
    writeline(">>");
    writeline("endobj");

    const int contents = ++m_objectCount;
    recordOffset(contents);
    writeline(n2b(contents) + " 0 obj");
    writeline("<<");
    writeline("/Length " + n2b(contents + 1) + " 0 R");
    writeline(">>");
    // A reader takes a carriage return alone after the keyword as part of the data: the
    // stream keyword is the one line that ends with CR LF.
    writeline("stream", false, "\r\n");

    const qint64 streamStart = m_position;
    writeline("BT");
    writeline("/F1 " + decimal4(m_fontSize) + " Tf");
    writeline("1 0 0 1 50 " + n2b(m_geo.pageHeight - 40) + " Tm");
    writeline(decimal4(m_geo.leading) + " TL");
    return streamStart;
}

void TextPdfConverter::closepage(qint64 streamStart)
{
    writeline("1 0 0 1 " + pdf::ShortNumber(m_geo.pageWidth / 2.0) + " 25 Tm");
    writeline('(' + n2b(m_pageCount) + ") Tj");
    endpage(streamStart);
}

void TextPdfConverter::endpage(qint64 streamStart)
{
    writeline("ET");
    const qint64 streamEnd = m_position;
    writeline("endstream");
    writeline("endobj");
    const int length = ++m_objectCount;
    recordOffset(length);
    writeline(n2b(length) + " 0 obj");
    writeline(n2b(streamEnd - streamStart));
    writeline("endobj");
    m_lineOnPage = 0;
}

void TextPdfConverter::textline(const QByteArray& text) { writeline("T* (" + text + "\r\n) Tj"); }

void TextPdfConverter::writebody()
{
    text::TextReader in;
    if (!in.open(m_inputPath)) {
        fail(QStringLiteral("Não foi possível ler o arquivo '") + m_inputPath +
             QStringLiteral("'."));
        return;
    }
    const int lpp = m_geo.linesPerPage;
    const qsizetype cpl = m_geo.charsPerLine;
    qint64 streamStart = startpage();
    m_lineOnPage = -1;
    auto newPage = [&] {
        closepage(streamStart);
        streamStart = startpage();
    };
    while (!in.AtEnd() && !m_failed) {
        QByteArray lineText = pdf::ToAnsi(in.LineInput());
        ++m_lineOnPage;
        if (m_lineOnPage >= lpp || lineText.contains('\f')) newPage();
        // Backslashes are escaped too: left alone they would start escapes of their own.
        lineText.replace("\\", "\\\\");
        lineText.replace("(", "\\(");
        lineText.replace(")", "\\)");
        qsizetype a = 0, b = lineText.size();
        while (a < b && lineText[a] == ' ') ++a;
        while (b > a && lineText[b - 1] == ' ') --b;
        QByteArray rest = lineText.mid(a, b - a);
        while (rest.size() > cpl) {
            qsizetype cut = cpl;
            for (qsizetype i = cpl; i >= cpl / 2 && i >= 1; --i) {
                if (kBreakChars.contains(rest[i - 1])) {
                    cut = i;
                    break;
                }
            }
            if (cutsEscapePair(rest, cut)) cut = cut > 1 ? cut - 1 : cut + 1;
            const QByteArray piece = rest.left(cut);
            rest = rest.mid(cut);
            textline(piece);
            ++m_lineOnPage;
            if (m_lineOnPage >= lpp || rest.contains('\f')) newPage();
        }
        textline(rest);
    }
    // A failed read is no end of the report: a PDF of its first pages would pass for all of it.
    if (in.failed()) fail(in.failureMessage());
    in.close();
    closepage(streamStart);
}

void TextPdfConverter::endpdf()
{
    recordOffset(2);
    writeline("2 0 obj");
    writeline("<<");
    writeline("/Type /Catalog");
    writeline("/Pages 3 0 R");
    writeline(">>");
    writeline("endobj");

    recordOffset(3);
    writeline("3 0 obj");
    writeline("<<");
    writeline("/Type /Pages");
    writeline("/Count " + n2b(m_pageCount));
    writeline("/MediaBox [ 0 0 " + n2b(m_geo.pageWidth) + ' ' + n2b(m_geo.pageHeight) + " ]");
    QByteArray kids = "/Kids [ ";
    for (const int p : m_pageObject) kids += n2b(p) + " 0 R ";
    writeline(kids + ']');
    writeline(">>");
    writeline("endobj");

    const qint64 xref = m_position;
    writeline("xref");
    writeline("0 " + n2b(m_objectCount + 1));
    writeline("0000000000 65535 f ");
    for (int i = 1; i <= m_objectCount; ++i) {
        const qint64 off = i < static_cast<int>(m_objectOffset.size()) ? m_objectOffset[i] : 0;
        writeline(n2b(off).rightJustified(10, '0') + " 00000 n ");
    }
    writeline("trailer");
    writeline("<<");
    writeline("/Size " + n2b(m_objectCount + 1));
    writeline("/Root 2 0 R");
    writeline("/Info 1 0 R");
    writeline(">>");
    writeline("startxref");
    writeline(n2b(xref));
    writeline("%%EOF", true);
}

bool TextPdfConverter::ConvertToPDF(const QString& InputFile, const QString& OutputFile,
                                    const QString& Author, const QString& Creator,
                                    const QString& Keywords, const QString& Subject,
                                    const QString& Title, const QString& FontName, int FontSize,
                                    int Rotation, float PageWidthInches, float PageHeightInches)
{
    m_failed = false;
    if (!FileExists(InputFile)) {
        pdf::ShowMessage(QStringLiteral("Arquivo '") + InputFile + QStringLiteral("' não existe."),
                         pdf::ProgramTitle(), pdf::NoIcon);
        return false;
    }
    const QString output = fs::Resolve(OutputFile);
    if (FileExists(output)) {
        QFile old(output);
        if (!old.remove()) {
            pdf::ShowMessage(QStringLiteral("Não foi possível apagar o arquivo '") + OutputFile +
                                 QStringLiteral("'.") + kCrLf + old.errorString(),
                             pdf::ProgramTitle(), pdf::NoIcon);
            return false;
        }
    }
    if (FontSize <= 0) {
        pdf::ShowMessage(QStringLiteral("Tamanho de fonte inválido: ") + QString::number(FontSize) +
                             QStringLiteral("."),
                         pdf::ProgramTitle(), pdf::NoIcon);
        return false;
    }
    setuppage(FontName, FontSize, Rotation, PageWidthInches, PageHeightInches);
    m_author = pdf::ToAnsi(Author);
    m_creator = pdf::ToAnsi(Creator);
    m_keywords = pdf::ToAnsi(Keywords);
    m_subject = pdf::ToAnsi(Subject);
    m_title = pdf::ToAnsi(Title);
    m_inputPath = InputFile;
    m_outputPath = OutputFile;

    m_out.setFileName(output);
    if (!m_out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fail(QStringLiteral("Não foi possível criar o arquivo '") + OutputFile +
             QStringLiteral("'.") + kCrLf + m_out.errorString());
        return false;
    }
    startpdf();
    writeinfo();
    if (!m_failed) writebody();
    if (!m_failed) endpdf();
    if (!m_failed && !m_out.flush())
        fail(QStringLiteral("Não foi possível gravar o arquivo '") + m_outputPath +
             QStringLiteral("'.") + kCrLf + m_out.errorString());
    m_out.close();
    m_buffer.clear();
    if (m_failed) {
        // An incomplete PDF is worse than none: the wizard would open or mail it.
        if (QFileInfo(output).isFile()) m_out.remove();
        return false;
    }
    return true;
}

bool ConvertToPDF(const QString& InputFile, const QString& OutputFile, const QString& Author,
                  const QString& Creator, const QString& Keywords, const QString& Subject,
                  const QString& Title, const QString& FontName, int FontSize, int Rotation,
                  float PageWidthInches, float PageHeightInches)
{
    TextPdfConverter converter;
    return converter.ConvertToPDF(InputFile, OutputFile, Author, Creator, Keywords, Subject, Title,
                                  FontName, FontSize, Rotation, PageWidthInches, PageHeightInches);
}
