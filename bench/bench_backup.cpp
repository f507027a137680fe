// Times the folder backup (the zip wrapper's CompactaPasta, which packs every database from a
// consistent copy) against `zip -3 -r` on the same folder of mixed files: SQLite databases, NF-e
// XML files and PDF-like files (compressed streams between text), and against 7-Zip's zip on
// every core (`7z a -tzip -mx=3 -mmt`) when 7z is on the PATH. A user runs one backup per
// start of the program, so the call that counts is the first one in a fresh process: each round
// runs this program again for that single call, beside the others, and the best of two later
// calls in one process is printed beside it. Wall and processor time (all threads) for each.
// Beside it, the price of telling a file another program rewrites through a shared mapping: the
// writeback of each file's dirty pages before it is read (what the backup pays), against reading
// every file a second time (what reading twice each file written within the kernel's writeback
// lag would cost, at worst), with that lag as the kernel is set.
// Usage: bench_backup [folder] [megabytes]   (default: a temporary folder, removed at the end,
// and 1024 MB; a folder that already holds the files is used as it is)
#include "platform/zipio.h"
#include "shell/modaddzip.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <QDirIterator>

#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Medida {
    double parede = 0, cpu = 0;
};

double Cpu(const rusage& r)
{
    return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// A program run to its end, its output dropped: its wall time and the processor time of all
// its threads.
Medida Roda(const QStringList& args, const QString& pasta)
{
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    const QByteArray dir = QFile::encodeName(pasta);
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int nada = open("/dev/null", O_WRONLY);
        if (nada >= 0)
            dup2(nada, STDOUT_FILENO);
        if (chdir(dir.constData()) == 0)
            execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage uso{};
    if (pid < 0 || wait4(pid, &status, 0, &uso) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return {std::chrono::duration<double>(Clock::now() - t0).count(), Cpu(uso)};
}

Medida Backup(const QString& arquivo, const QString& pasta)
{
    rusage antes{}, depois{};
    getrusage(RUSAGE_SELF, &antes);
    const auto t0 = Clock::now();
    const auto r = modaddzip::CompactaPasta(arquivo, pasta);
    const double parede = std::chrono::duration<double>(Clock::now() - t0).count();
    getrusage(RUSAGE_SELF, &depois);
    if (!r) {
        std::fprintf(stderr, "%s\n", qPrintable(r.erro));
        std::exit(1);
    }
    return {parede, Cpu(depois) - Cpu(antes)};
}

QString Texto(QRandomGenerator& g, int n)
{
    static const char* palavras[] = {"PRODUTO", "PARAFUSO", "SEXTAVADO", "ACO", "INOX", "CAIXA", "UNIDADE",
                                     "LITRO", "FERTILIZANTE", "SEMENTE", "MILHO", "SOJA", "CLIENTE", "RUA",
                                     "AVENIDA", "CENTRO", "SAO PAULO", "CAMPINAS", "RIBEIRAO PRETO"};
    QString s;
    while (s.size() < n)
        s += QString::fromLatin1(palavras[g.bounded(int(std::size(palavras)))]) + u' '
             + QString::number(g.bounded(100000)) + u' ';
    return s.left(n);
}

void Banco(const QString& path, qint64 bytes, QRandomGenerator& g)
{
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &h);
    sqlite3_exec(h, "pragma journal_mode=off; pragma synchronous=off;"
                    "create table nf_corpo (nfnr integer, item integer, cdpro text, dspro text, qtd real, vru real, obs text);"
                    "create index ix_nf on nf_corpo (nfnr, item);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "insert into nf_corpo values (?,?,?,?,?,?,?)", -1, &st, nullptr);
    sqlite3_exec(h, "begin", nullptr, nullptr, nullptr);
    qint64 escrito = 0;
    for (int i = 0; escrito < bytes; ++i) {
        const QByteArray cd = QByteArray::number(789000000 + g.bounded(100000));
        const QByteArray ds = Texto(g, 60).toLatin1();
        const QByteArray obs = Texto(g, 120 + g.bounded(200)).toLatin1();
        sqlite3_bind_int(st, 1, i / 20);
        sqlite3_bind_int(st, 2, i % 20);
        sqlite3_bind_text(st, 3, cd.constData(), int(cd.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, ds.constData(), int(ds.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 5, g.bounded(1000));
        sqlite3_bind_double(st, 6, g.generateDouble() * 500);
        sqlite3_bind_text(st, 7, obs.constData(), int(obs.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
        escrito += 30 + cd.size() + ds.size() + obs.size();
    }
    sqlite3_exec(h, "commit", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_close(h);
}

void Grava(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

QByteArray Xml(QRandomGenerator& g, int itens)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc versao=\"4.00\"><NFe><infNFe>";
    for (int i = 1; i <= itens; ++i)
        x += "<det nItem=\"" + QByteArray::number(i) + "\"><prod><cProd>" + QByteArray::number(g.bounded(99999))
             + "</cProd><xProd>" + Texto(g, 40).toLatin1() + "</xProd><NCM>73181500</NCM><CFOP>5102</CFOP>"
             + "<uCom>UN</uCom><qCom>" + QByteArray::number(g.bounded(100)) + ".0000</qCom><vUnCom>"
             + QByteArray::number(g.generateDouble() * 100, 'f', 10) + "</vUnCom></prod><imposto><ICMS><ICMS00>"
             + "<orig>0</orig><CST>00</CST><vBC>" + QByteArray::number(g.bounded(9999)) + ".00</vBC></ICMS00></ICMS>"
             + "</imposto></det>";
    x += "</infNFe></NFe></nfeProc>";
    return x;
}

// Text objects around deflated-looking (random) streams, as a PDF with images is.
QByteArray Pdf(QRandomGenerator& g, int bytes)
{
    QByteArray p = "%PDF-1.4\n";
    while (p.size() < bytes) {
        p += "1 0 obj << /Type /Page /Font /Helvetica >> stream\nBT /F1 9 Tf 10 10 Td (" + Texto(g, 2000).toLatin1()
             + ") Tj ET\nendstream endobj\n";
        QByteArray imagem(4000, '\0');
        g.fillRange(reinterpret_cast<quint32*>(imagem.data()), imagem.size() / 4);
        p += "2 0 obj << /Filter /FlateDecode >> stream\n" + imagem + "\nendstream endobj\n";
    }
    return p + "%%EOF\n";
}

void Monta(const QString& pasta, qint64 mb)
{
    QRandomGenerator g(2024);
    const qint64 total = mb << 20;
    QDir().mkpath(pasta + "/Dados");
    QDir().mkpath(pasta + "/Dados/xml");
    QDir().mkpath(pasta + "/Dados/pdf");
    // About 40% databases, 30% XML, 30% PDF.
    const qint64 porBanco = total * 4 / 10 / 3;
    for (const char* nome : {"dados.mdb", "nfetmp.mdb", "bdCTE.mdb"})
        Banco(pasta + "/Dados/" + nome, porBanco, g);
    qint64 xml = 0;
    for (int i = 0; xml < total * 3 / 10; ++i) {
        const QString sub = pasta + QString("/Dados/xml/%1").arg(i / 1000);
        QDir().mkpath(sub);
        const QByteArray x = Xml(g, 5 + g.bounded(40));
        Grava(sub + QString("/3524%1-procNFe.xml").arg(i, 40, 10, QChar('0')), x);
        xml += x.size();
    }
    qint64 pdf = 0;
    for (int i = 0; pdf < total * 3 / 10; ++i) {
        const QByteArray p = Pdf(g, 50000 + g.bounded(200000));
        Grava(pasta + QString("/Dados/pdf/danfe%1.pdf").arg(i), p);
        pdf += p.size();
    }
}

// The seconds each file of the folder takes, opened, through f.
double CadaArquivo(const QString& pasta, const std::function<void(int fd, qint64 tamanho)>& f)
{
    const auto t0 = Clock::now();
    for (QDirIterator it(pasta, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QByteArray nome = QFile::encodeName(it.next());
        const int fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        f(fd, it.fileInfo().size());
        ::close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

int Centesimos(const char* arquivo)
{
    QFile f(QString::fromLatin1(arquivo));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toInt() : -1;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // One backup in this fresh process, as the program makes it: nothing else before it.
    if (argc == 4 && QByteArray(argv[1]) == "--uma-copia") {
        Backup(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[2]));
        return 0;
    }
    QTemporaryDir tmp;
    const QString pasta = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() : tmp.path() + "/origem";
    const qint64 mb = argc > 2 ? QByteArray(argv[2]).toLongLong() : 1024;
    if (!QFile::exists(pasta + "/Dados/dados.mdb")) {
        std::printf("building %lld MB of databases, XML and PDF in %s...\n", mb, qPrintable(pasta));
        Monta(pasta, mb);
    }
    qint64 bytes = 0, entradas = 0;
    for (QDirIterator it(pasta, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        bytes += it.fileInfo().isFile() ? it.fileInfo().size() : 0;
        ++entradas;
    }
    const QString saida = tmp.path() + "/saida";
    QDir().mkpath(saida);
    const QString nosso = saida + "/bkp.zip", deles = saida + "/zip.zip", sete = saida + "/7z.zip";
    const QString seteZip = QStandardPaths::findExecutable(QStringLiteral("7z"));

    QFile carga("/proc/loadavg");
    carga.open(QIODevice::ReadOnly);
    std::printf("%lld MB in %lld files and folders; %d cores; load average at start: %s", bytes >> 20, entradas,
                QThread::idealThreadCount(), carga.readAll().constData());

    // Dirty pages left by whoever wrote the folder are written back by the first pass only.
    int semSinal = 0;
    const double sinalSujo = CadaArquivo(pasta, [&](int fd, qint64) { semSinal += !zipio::MappedWritesMoveTime(fd); });
    const double sinal = CadaArquivo(pasta, [](int fd, qint64) { zipio::MappedWritesMoveTime(fd); });
    std::vector<char> buffer(1 << 20);
    const double segundaLeitura = CadaArquivo(pasta, [&](int fd, qint64) {
        while (::read(fd, buffer.data(), buffer.size()) > 0) {
        }
    });
    const int expira = Centesimos("/proc/sys/vm/dirty_expire_centisecs");
    const int intervalo = Centesimos("/proc/sys/vm/dirty_writeback_centisecs");
    std::printf("kernel writeback lag of a mapped write: up to %.1f s (dirty_expire %d + dirty_writeback %d cs)\n",
                (expira + intervalo) / 100.0, expira, intervalo);
    std::printf("mapped-write sign on every file:   %6.3f s first (dirty pages written), %6.3f s again%s\n", sinalSujo,
                sinal, semSinal ? " (some files read twice instead: their file system does not tell)" : "");
    std::printf("a second read of every file:       %6.3f s\n", segundaLeitura);
    Medida melhorZip{1e100, 0}, melhor7z{1e100, 0};
    std::vector<Medida> primeiras;
    for (int rodada = 0; rodada < 2; ++rodada) {
        QFile::remove(deles);
        const Medida z = Roda({"zip", "-3", "-r", "-q", deles, "."}, pasta);
        if (z.parede < melhorZip.parede)
            melhorZip = z;
        if (!seteZip.isEmpty()) {
            QFile::remove(sete);
            const Medida s = Roda({seteZip, "a", "-tzip", "-mx=3", "-mmt", sete, "."}, pasta);
            if (s.parede < melhor7z.parede)
                melhor7z = s;
        }
        QFile::remove(nosso);
        primeiras.push_back(Roda({QCoreApplication::applicationFilePath(), "--uma-copia", pasta, nosso}, pasta));
    }
    Medida melhor{1e100, 0};
    for (int rodada = 0; rodada < 2; ++rodada) {
        const Medida m = Backup(nosso, pasta);
        if (m.parede < melhor.parede)
            melhor = m;
    }
    std::printf("zip -3 -r, best of 2:              %6.2f s wall %6.2f s cpu  (%lld MB archive)\n", melhorZip.parede,
                melhorZip.cpu, QFileInfo(deles).size() >> 20);
    // Our speed as a multiple of each other program's: above 1, ours is faster.
    const bool com7z = !seteZip.isEmpty();
    auto vezes = [&](const Medida& m) {
        QByteArray t = QByteArray::number(melhorZip.parede / m.parede, 'f', 2) + "x zip";
        if (com7z)
            t += ", " + QByteArray::number(melhor7z.parede / m.parede, 'f', 2) + "x 7z";
        return t;
    };
    if (com7z)
        std::printf("7z a -tzip -mx=3 -mmt, best of 2:  %6.2f s wall %6.2f s cpu  (%lld MB archive)\n", melhor7z.parede,
                    melhor7z.cpu, QFileInfo(sete).size() >> 20);
    else
        std::printf("7z a -tzip -mx=3 -mmt:             7z is not on the PATH\n");
    for (const Medida& m : primeiras)
        std::printf("CompactaPasta, first in a process: %6.2f s wall %6.2f s cpu  (%s)\n", m.parede, m.cpu,
                    vezes(m).constData());
    std::printf("CompactaPasta, best of 2 in one:   %6.2f s wall %6.2f s cpu  (%s, %lld MB archive)\n", melhor.parede,
                melhor.cpu, vezes(melhor).constData(), QFileInfo(nosso).size() >> 20);
    QFile carga2("/proc/loadavg");
    carga2.open(QIODevice::ReadOnly);
    std::printf("load average at end: %s", carga2.readAll().constData());
    return 0;
}
