#include "support/pdftestutil.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace pdftest {

namespace {

// Entry i of the xref table (0 when the table cannot be read).
std::vector<qint64> xrefOffsets(const QByteArray& pdf, qint64* xrefAt = nullptr)
{
    std::vector<qint64> out;
    const qsizetype sx = pdf.lastIndexOf("startxref");
    if (sx < 0) return out;
    QByteArray tail = pdf.mid(sx + 9).trimmed();
    const qint64 at =
        tail.left(tail.indexOf('\r') < 0 ? tail.size() : tail.indexOf('\r')).trimmed().toLongLong();
    if (xrefAt) *xrefAt = at;
    if (pdf.mid(at, 4) != "xref") return out;
    QList<QByteArray> lines;
    for (const QByteArray& l : pdf.mid(at).split('\r')) {
        const QByteArray t = l.trimmed();
        if (!t.isEmpty()) lines << t;
        if (t == "trailer") break;
    }
    if (lines.size() < 2) return out;
    const QList<QByteArray> head = lines[1].split(' ');
    const int count = head.size() == 2 ? head[1].toInt() : 0;
    for (int i = 0; i < count && i + 2 < lines.size(); ++i)
        out.push_back(lines[i + 2].left(10).toLongLong());
    return out;
}

}  // namespace

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString CheckXref(const QByteArray& pdf)
{
    qint64 at = -1;
    const std::vector<qint64> offsets = xrefOffsets(pdf, &at);
    if (pdf.mid(at, 4) != "xref")
        return QStringLiteral("startxref %1 does not point at xref").arg(at);
    if (offsets.size() < 2) return QStringLiteral("no xref entries");
    for (size_t i = 1; i < offsets.size(); ++i) {
        const QByteArray want = QByteArray::number(qulonglong(i)) + " 0 obj";
        if (pdf.mid(offsets[i], want.size()) != want)
            return QStringLiteral("object %1: offset %2 holds '%3'")
                .arg(i)
                .arg(offsets[i])
                .arg(QString::fromLatin1(pdf.mid(offsets[i], 12)));
        if (offsets[i] > 0 && pdf[offsets[i] - 1] != '\n' && pdf[offsets[i] - 1] != '\r')
            return QStringLiteral("object %1 does not start a line").arg(i);
    }
    return {};
}

QByteArray ObjectText(const QByteArray& pdf, int number)
{
    const std::vector<qint64> offsets = xrefOffsets(pdf);
    if (number <= 0 || number >= static_cast<int>(offsets.size())) return {};
    const qint64 from = offsets[number];
    const qsizetype end = pdf.indexOf("endobj", from);
    return end < 0 ? QByteArray() : pdf.mid(from, end + 6 - from);
}

ToolResult Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ToolResult r;
    if (!p.waitForStarted(10000)) {
        r.output = QStringLiteral("cannot start ") + program;
        return r;
    }
    p.waitForFinished(60000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

ToolResult QpdfCheck(const QString& path)
{
    return Run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
}

QString PdfToText(const QString& path)
{
    return Run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
        .output;
}

ToolResult RenderFirstPage(const QString& path, const QString& pngBase)
{
    return Run(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"),
         QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), path, pngBase});
}

QStringList QpdfProblems(const ToolResult& check)
{
    QStringList out;
    for (const QString& l : check.output.split(QLatin1Char('\n')))
        if (l.contains(QLatin1String("WARNING")) || l.contains(QLatin1String("ERROR"))) out << l;
    return out;
}

QString QpdfRecusaRelatorio(const QString& path)
{
    const ToolResult check = QpdfCheck(path);
    const bool aceito = check.exitCode == 0 && QpdfProblems(check).isEmpty();
    return aceito ? QString() : check.output;
}

}  // namespace pdftest
