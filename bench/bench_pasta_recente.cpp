// Times looking up names a month's folder does not hold just after a file landed in it, as the
// checks of a hand-over do while the monitor files answers: with 10,000, 40,000 and 100,000 files,
// a file is written and then, within the next two seconds, missing names are looked up without
// regard to case (fs::FileExists) one after another. Shown: the first lookup after the landing,
// the median and worst of the others in that window, the same lookups once the folder has been
// left alone for three seconds, and a walk of the folder (what a lookup cost when it walked it).
// Usage: bench_pasta_recente [arquivos...]   (default 10000 40000 100000; runs in a temporary folder)
#include "bench_tempo.h"
#include "platform/fs.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;


// A name as the monitor files an authorised CT-e: its key and the ending.
QByteArray Nome(int n)
{
    return QByteArray("352606123456780001955700100") + QByteArray::number(100000000 + n) +
           QByteArray("11234567-procCTe.xml");
}

void Enche(const QString& pasta, int de, int ate)
{
    const QByteArray base = QFile::encodeName(pasta);
    for (int i = de; i < ate; ++i) {
        const int fd = ::open((base + Nome(i)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

struct Janela {
    double primeira = 0, mediana = 0, pior = 0;
    int vezes = 0;
};

// Lookups of missing names (each a different key, spelled in another case than any file) for as
// long as the window lasts after the landing, at most `maximo` of them.
Janela Procura(const QString& pasta, int desde, double janelaMs, int maximo)
{
    Janela j;
    std::vector<double> t;
    const auto inicio = Clock::now();
    for (int i = 0; i < maximo; ++i) {
        if (std::chrono::duration<double, std::milli>(Clock::now() - inicio).count() > janelaMs)
            break;
        const QString ausente = pasta + QString::fromLatin1(Nome(desde + i)).toLower();
        t.push_back(Ms([&] { fs::FileExists(ausente); }));
    }
    if (t.empty())
        return j;
    j.primeira = t.front();
    j.vezes = int(t.size());
    std::vector<double> resto(t.begin() + 1, t.end());
    if (resto.empty())
        resto.push_back(j.primeira);
    std::sort(resto.begin(), resto.end());
    j.mediana = resto[resto.size() / 2];
    j.pior = resto.back();
    return j;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::vector<int> tamanhos = Tamanhos(argc, argv, {10000, 40000, 100000}, 100);
    std::sort(tamanhos.begin(), tamanhos.end());
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "pasta temporária não criada\n");
        return 1;
    }
    const QString mes = dir.path() + QStringLiteral("/autorizados/062026/");
    QDir().mkpath(mes);
    int feitos = 0;
    int chegada = 5000000;  // the names that land, apart from the folder's and the looked-up ones
    for (const int arquivos : tamanhos) {
        Enche(mes, feitos, arquivos);
        feitos = arquivos;
        const double varredura = Ms([&] {
            QDirIterator it(mes, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            while (it.hasNext())
                it.next();
        });
        std::printf("%d arquivos na pasta do mês (uma varredura com QDirIterator: %.1f ms):\n", arquivos, varredura);
        // Just after a file lands: the lookups of the next two seconds.
        Enche(mes, chegada, chegada + 1);
        const Janela logo = Procura(mes, 2000000, 1800, 200);
        std::printf("  até 2 s depois de um arquivo chegar: a primeira %.2f ms; as outras %d: mediana %.3f ms, "
                    "pior %.2f ms\n",
                    logo.primeira, logo.vezes - 1, logo.mediana, logo.pior);
        // A file that lands in the window is found at once under another case.
        Enche(mes, chegada + 1, chegada + 2);
        const QString chegou = mes + QString::fromLatin1(Nome(chegada + 1)).toUpper();
        const bool achado = fs::FileExists(chegou);
        std::printf("  o arquivo que acabou de chegar, procurado em outra caixa: %s\n",
                    achado ? "achado" : "NÃO ACHADO");
        chegada += 2;
        // The folder left alone for three seconds.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        const Janela depois = Procura(mes, 3000000, 1800, 200);
        std::printf("  com a pasta parada há 3 s: a primeira %.2f ms; as outras %d: mediana %.3f ms, pior %.2f ms\n",
                    depois.primeira, depois.vezes - 1, depois.mediana, depois.pior);
        std::fflush(stdout);
    }
    return 0;
}
