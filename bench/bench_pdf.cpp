// Time of turning a 1,000-page text report into PDF (the report wizard's conversion).
// Usage: bench_pdf [pages] [runs]
#include "output/converttopdf.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::max(1, atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("relatorio.txt"));
    const QString output = dir.filePath(QStringLiteral("relatorio.pdf"));
    {
        // A listing as the history window writes it: heading, separator, 57 rows, form feed.
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly)) return 1;
        QByteArray page;
        page += "EMPRESA EXEMPLO LTDA (11) 5555-0000 Crt.:1\r\n";
        page += QByteArray(90, '=') + "\r\n";
        for (int i = 0; i < 57; ++i)
            page += "000123|CLIENTE EXEMPLO DE S\xC3O PAULO LTDA       |12/03/2024|5102|"
                    "    1.234,56|  123,45 (A)\r\n";
        for (int p = 0; p < pages; ++p) {
            if (p > 0) f.write("\f\r\n");
            f.write(page);
        }
    }

    std::vector<qint64> times;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        const bool ok = ConvertToPDF(input, output, QString(), QStringLiteral("Raru-VAR v1.0"),
                                     QString(), QString(), QStringLiteral("Relatório"),
                                     QStringLiteral("Courier"), 10, 0, 8.5f, 11);
        times.push_back(t.elapsed());
        if (!ok) {
            std::fprintf(stderr, "conversion failed\n");
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("text report to PDF: %d pages, %lld bytes in, %lld bytes out\n", pages,
                static_cast<long long>(QFileInfo(input).size()),
                static_cast<long long>(QFileInfo(output).size()));
    std::printf("  %d runs: best %lld ms, median %lld ms, worst %lld ms\n", runs,
                static_cast<long long>(times.front()),
                static_cast<long long>(times[times.size() / 2]),
                static_cast<long long>(times.back()));
    return 0;
}
