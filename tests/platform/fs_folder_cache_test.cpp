// The lookups without regard to case answer from a listing kept of each folder: each case below
// is judged against the disk, whoever changed the folder and whatever clock its drive keeps.
#include "platform/fs.h"
#include "support/processo_filho.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool NoDisco(const QString& caminho)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(caminho).constData(), &st) == 0;
}

// As another program writes and removes: straight to the system, past the program's layer.
void Cria(const QString& caminho)
{
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << caminho.toStdString();
    ::close(fd);
}

// The folder as last changed long ago.
void LongeNoTempo(const QString& pasta)
{
    timespec longe[2] {};
    clock_gettime(CLOCK_REALTIME, &longe[0]);
    longe[0].tv_sec -= 600;
    longe[1] = longe[0];
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(pasta).constData(), longe, 0), 0);
}

constexpr int kGotas = 20;

void Remove(const QString& caminho) { ::unlink(QFile::encodeName(caminho).constData()); }

// A lookup of pedido (exato spelled in another case) is right when it says what the disk held
// before and after it; one made while another writer changed that very name is not judged.
struct Juiz {
    void olha(const QString& exato, const QString& pedido)
    {
        const bool antes = NoDisco(exato);
        const bool achou = fs::FileExists(pedido);
        if (NoDisco(exato) != antes) return;
        ++julgadas;
        if (achou != antes) erros << (antes ? "não achou " : "achou ") + exato;
    }
    int julgadas = 0;
    QStringList erros;
};

// How the folder's drive keeps its clock and tells its changes.
struct Modo {
    const char* nome;
    bool avisa;     // a drive of this machine, whose changes a watch is told of; false: a share
    bool segundos;  // its times in whole seconds
};
const Modo kModos[] = {
    {"disco desta máquina", true, false},
    {"compartilhamento", false, false},
    {"disco desta máquina de segundos inteiros", true, true},
    {"compartilhamento de segundos inteiros", false, true},
};

// A drive whose clock keeps whole seconds: ext2 with 128-byte inodes, mounted from a file where
// the machine lets the test mount. Where it does not, the folders' times are read in whole
// seconds (FAT's two) instead, so the case runs everywhere.
class DiscoDeSegundos {
public:
    explicit DiscoDeSegundos(const QString& dir) : ponto_(dir + "/segundos")
    {
        QDir().mkpath(ponto_);
        const QString imagem = dir + "/segundos.img";
        QFile f(imagem);
        if (::geteuid() != 0 || !f.open(QIODevice::WriteOnly) || !f.resize(32 << 20)) return;
        f.close();
        montado_ = roda("mke2fs", {"-q", "-F", "-t", "ext2", "-I", "128", imagem}) &&
                   roda("mount", {"-o", "loop", imagem, ponto_});
    }
    ~DiscoDeSegundos()
    {
        if (montado_) roda("umount", {ponto_});
    }
    DiscoDeSegundos(const DiscoDeSegundos&) = delete;
    DiscoDeSegundos& operator=(const DiscoDeSegundos&) = delete;
    bool montado() const { return montado_; }
    QString pasta() const { return ponto_ + '/'; }

private:
    static bool roda(const QString& programa, const QStringList& args)
    {
        const QString exe = QStandardPaths::findExecutable(programa, {"/usr/sbin", "/sbin", "/usr/bin", "/bin"});
        if (exe.isEmpty()) return false;
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(exe, args);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QString ponto_;
    bool montado_ = false;
};

class FolderCache : public ::testing::TestWithParam<Modo> {
protected:
    void SetUp() override
    {
        const Modo m = GetParam();
        pasta = dir.path() + "/Retorno/";
        bool segundos = m.segundos;
        if (m.segundos) {
            disco = std::make_unique<DiscoDeSegundos>(dir.path());
            if (disco->montado()) {
                pasta = disco->pasta() + "Retorno/";
                segundos = false;  // the drive keeps them itself
            }
        }
        ASSERT_TRUE(QDir().mkpath(pasta));
        fs::SetFolderCacheTestHook(m.avisa, segundos);
        avisa = m.avisa;
        segundosPeloGancho = segundos;
        QFile f(dir.path() + "/fonte.xml");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<nfeProc/>");
        fonte = f.fileName();
    }
    void TearDown() override { fs::SetFolderCacheTestHook(true, false); }

    QTemporaryDir dir;
    std::unique_ptr<DiscoDeSegundos> disco;
    QString pasta, fonte;
    bool avisa = true, segundosPeloGancho = false;
};

// While the program copies file after file into a folder last changed long ago, another program
// drops a file there now and then (a pause after each, as a monitor answers) and removes some:
// each lookup between the program's copies tells the disk, the other's files as the program's own.
TEST_P(FolderCache, AnotherWritersFilesAreSeenDuringTheProgramsOwnLoop)
{
    for (int i = 0; i < 5; ++i) Cria(pasta + QStringLiteral("%1-procNFe.xml").arg(i));
    LongeNoTempo(pasta);
    std::atomic<int> feitos {0};
    std::thread outro([&] {
        for (int j = 0; j < kGotas; ++j) {
            std::this_thread::sleep_for(std::chrono::microseconds(60000 + (j * 7919) % 20000));
            Cria(pasta + QStringLiteral("OUTRO%1-PROCNFE.XML").arg(j));
            if (j % 3 == 2) Remove(pasta + QStringLiteral("OUTRO%1-PROCNFE.XML").arg(j - 1));
            feitos = j + 1;
        }
    });
    Juiz juiz;
    for (int i = 0; (feitos < kGotas || i < 200) && i < 20000; ++i) {
        ASSERT_TRUE(fs::CopyFile(fonte, pasta + QStringLiteral("nosso%1.xml").arg(i)));
        const int k = feitos;
        for (int j = std::max(0, k - 3); j < k; ++j)
            juiz.olha(pasta + QStringLiteral("OUTRO%1-PROCNFE.XML").arg(j), pasta + QStringLiteral("outro%1-procnfe.xml").arg(j));
        juiz.olha(pasta + QStringLiteral("nosso%1.xml").arg(i), pasta + QStringLiteral("NOSSO%1.XML").arg(i));
        juiz.olha(pasta + "NUNCA.xml", pasta + "nunca.xml");
    }
    outro.join();
    EXPECT_GT(juiz.julgadas, 300);
    EXPECT_EQ(juiz.erros, QStringList());
}

// Another program's file dropped right after the program's own write, and the program's own
// file removed by another right after it was written, are told by the very next lookup: on a
// drive of whole seconds too, where all of it falls in one tick of the folder's clock.
TEST_P(FolderCache, AChangeRightAfterTheProgramsOwnIsToldByTheNextLookup)
{
    Juiz juiz;
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        const QString deles = pasta + QStringLiteral("K%1-PROCNFE.xml").arg(i);
        const QString pedido = pasta + QStringLiteral("k%1-procnfe.xml").arg(i);
        const QString nosso = pasta + QStringLiteral("nosso%1.xml").arg(i);
        LongeNoTempo(pasta);  // listed at this lookup
        juiz.olha(deles, pedido);
        ASSERT_TRUE(fs::CopyFile(fonte, nosso));
        Cria(deles);
        juiz.olha(deles, pedido);
        juiz.olha(nosso, pasta + QStringLiteral("NOSSO%1.XML").arg(i));
        Remove(nosso);
        juiz.olha(nosso, pasta + QStringLiteral("NOSSO%1.xml").arg(i));
        if (i % 2) {
            Remove(deles);
            juiz.olha(deles, pedido);
        }
        juiz.olha(pasta + "NUNCA.xml", pasta + "nunca.xml");
    }
    EXPECT_EQ(juiz.julgadas, 15 * 5 + 7);
    EXPECT_EQ(juiz.erros, QStringList());
}

// Two workstations copying into one folder last changed long ago, each removing some of its
// earlier files, one file after another on this one, now and then on the other: each finds
// every file the other left there, and none the other removed.
constexpr int kCopiasDaOutra = 20;

// One workstation's copies (papel 0 or 1 of two) into pasta, a pause of pausa µs or more after
// each, while segue(copies made) holds; what its lookups got wrong.
QStringList Copia(int papel, const QString& pasta, const QString& fonte, int pausa, const std::function<bool(int)>& segue)
{
    auto nome = [&](int p, int t) { return pasta + QStringLiteral("Estacao%1-%2.xml").arg(p).arg(t); };
    auto outraCaixa = [&](int p, int t) { return pasta + QStringLiteral("ESTACAO%1-%2.XML").arg(p).arg(t); };
    Juiz juiz;
    int ultimaDaOutra = -1;  // as the disk shows it; every third of its files is removed later
    for (int t = 0; segue(t); ++t) {
        if (!fs::CopyFile(fonte, nome(papel, t))) return {QStringLiteral("cópia %1 falhou").arg(t)};
        if (t % 3 == 0 && t >= 4) fs::DeleteFile(outraCaixa(papel, t - 4));
        if (pausa) std::this_thread::sleep_for(std::chrono::microseconds(pausa + (t * 7919) % (pausa / 3)));
        while (NoDisco(nome(1 - papel, ultimaDaOutra + 1)) || NoDisco(nome(1 - papel, ultimaDaOutra + 2))) ++ultimaDaOutra;
        for (int u = std::max(0, ultimaDaOutra - 5); u <= ultimaDaOutra + 1; ++u) juiz.olha(nome(1 - papel, u), outraCaixa(1 - papel, u));
    }
    if (juiz.julgadas < kCopiasDaOutra) juiz.erros << QStringLiteral("só %1 julgadas").arg(juiz.julgadas);
    return juiz.erros;
}

TEST_P(FolderCache, TwoWorkstationsWritingAtOnceSeeEachOthersFiles)
{
    LongeNoTempo(pasta);
    QProcess outra;
    auto env = AmbienteDoFilho();
    env.insert("NORDELIX_ESTACAO", QStringList {pasta, fonte, avisa ? "1" : "0", segundosPeloGancho ? "1" : "0"}.join('|'));
    outra.setProcessEnvironment(env);
    outra.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=FolderCacheStation.DISABLED_Copies"});
    ASSERT_TRUE(outra.waitForStarted());
    const QStringList erros = Copia(0, pasta, fonte, 1000, [&](int t) {
        // Asked, not only looked at: no event loop runs here to tell the process ended.
        return t < 3000 && (t < 200 || !outra.waitForFinished(0));
    });
    ASSERT_TRUE(outra.state() == QProcess::NotRunning || outra.waitForFinished(120000));
    const QByteArray saida = outra.readAllStandardOutput();
    EXPECT_EQ(outra.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains("cópias certas")) << saida.toStdString();
    EXPECT_EQ(erros, QStringList());
}

// The stamp of a folder last changed long ago, once no later change can leave it as it is (at
// once where a watch tells the changes; a tick of the folder's clock on a share).
QByteArray Assentado(const QString& pasta)
{
    QByteArray selo = fs::FolderStamp(pasta);
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(i == 0 ? 0 : 100));
        const QByteArray outro = fs::FolderStamp(pasta);
        if (outro == selo) return selo;
        selo = outro;
    }
    return selo;
}

// A reader that keeps what it read of a folder by its stamp: each change another writer makes
// (straight to the system, or another process) gives the next stamp another value, after a
// stamp taken once the folder's clock settled as right after one taken at once; a folder where
// nothing changed keeps its stamp; no two contents share one.
TEST_P(FolderCache, TheStampMovesWithEveryChangeOfAnotherWriter)
{
    // Beside the folder, on its drive.
    const QString fora = QFileInfo(pasta.chopped(1)).path() + "/fora/";
    ASSERT_TRUE(QDir().mkpath(fora));
    auto move = [](const QString& de, const QString& para) {
        ASSERT_EQ(::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()), 0)
            << de.toStdString();
    };
    int criados = 0, renomeado = 0, trazidos = 0, trocas = 0, copias = 0;
    const struct {
        const char* nome;
        std::function<void()> muda;  // each call another change
    } casos[] = {
        {"um arquivo criado", [&] { Cria(pasta + QStringLiteral("K%1-procNFe.xml").arg(++criados)); }},
        {"um arquivo apagado", [&] { Remove(pasta + QStringLiteral("K%1-procNFe.xml").arg(criados--)); }},
        {"um arquivo renomeado na pasta",
         [&] {
             move(pasta + QStringLiteral("R%1.xml").arg(renomeado), pasta + QStringLiteral("R%1.xml").arg(renomeado + 1));
             ++renomeado;
         }},
        {"um arquivo trazido de fora",
         [&] {
             Cria(fora + "trazido.xml");
             move(fora + "trazido.xml", pasta + QStringLiteral("TRAZIDO%1.XML").arg(++trazidos));
         }},
        {"um arquivo levado para fora",
         [&] { move(pasta + QStringLiteral("TRAZIDO%1.XML").arg(trazidos--), fora + "levado.xml"); }},
        {"um arquivo copiado por outro programa",
         [&] { ASSERT_EQ(QProcess::execute("cp", {fonte, pasta + QStringLiteral("copia%1.xml").arg(++copias)}), 0); }},
        {"a pasta trocada por outra",
         [&] {
             move(pasta.chopped(1), fora + QStringLiteral("antiga%1").arg(++trocas));
             ASSERT_TRUE(QDir().mkpath(pasta));
         }},
    };
    Cria(pasta + "R0.xml");
    LongeNoTempo(pasta);
    QByteArray assentado = Assentado(pasta);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(fs::FolderStamp(pasta), assentado);
        c.muda();
        const QByteArray logo = fs::FolderStamp(pasta);
        EXPECT_NE(logo, assentado);
        // Right after a stamp taken at once, within the tick of the folder's clock.
        c.muda();
        EXPECT_NE(fs::FolderStamp(pasta), logo);
        const QByteArray depois = Assentado(pasta);
        EXPECT_NE(depois, assentado);
        EXPECT_NE(depois, logo);
        assentado = depois;
    }
    EXPECT_EQ(fs::FolderStamp(dir.path() + "/nenhuma/"), QByteArray());
}

// A name that leaves the folder (moved out, or renamed within it) leaves its listing: when the
// name lands there again under another case, the lookup finds the file under its new spelling,
// whichever spelling comes first in name order.
TEST_P(FolderCache, ANameMovedOutLeavesTheListingAndComesBackUnderAnotherCase)
{
    const QString fora = QFileInfo(pasta.chopped(1)).path() + "/fora/";
    ASSERT_TRUE(QDir().mkpath(fora));
    auto move = [](const QString& de, const QString& para) {
        ASSERT_EQ(::rename(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()), 0)
            << de.toStdString();
    };
    const struct {
        const char* nome;
        const char* ida;   // the spelling that leaves
        const char* volta;  // the spelling that lands again
        bool naPasta;       // renamed within the folder; else moved out and another lands
    } casos[] = {
        {"levado para fora, volta em minúsculas", "NOTA1-PROCNFE.XML", "nota1-procnfe.xml", false},
        {"levado para fora, volta em maiúsculas", "nota2-procnfe.xml", "NOTA2-PROCNFE.XML", false},
        {"renomeado na pasta para minúsculas", "NOTA3-PROCNFE.XML", "nota3-procnfe.xml", true},
        {"renomeado na pasta para maiúsculas", "nota4-procnfe.xml", "NOTA4-PROCNFE.XML", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString ida = pasta + c.ida, volta = pasta + c.volta;
        const QString pedido = pasta + QString::fromLatin1(c.ida).left(5) + "-ProcNFe.Xml";
        Cria(ida);
        LongeNoTempo(pasta);
        ASSERT_EQ(fs::Resolve(pedido), ida);  // listed now, with the name
        if (c.naPasta) {
            move(ida, volta);
        } else {
            move(ida, fora + c.ida);
            EXPECT_FALSE(fs::FileExists(pedido));
            Cria(volta);
        }
        EXPECT_EQ(fs::Resolve(pedido), volta);
        EXPECT_TRUE(fs::FileExists(pedido));
    }
}

// A reader that keeps what it read of a folder learns, between two of its stamps, each name made
// or removed there, in order, whoever made it (the program's own copy, with its hidden temporary,
// and another program's file), where a watch tells the changes; on a share nothing can be told.
// A stamp from before the folder was listed anew tells nothing either.
TEST_P(FolderCache, TheChangesBetweenTwoStampsAreToldWhereAWatchTellsThem)
{
    Cria(pasta + "Velho.xml");
    LongeNoTempo(pasta);
    const QByteArray antes = Assentado(pasta);
    ASSERT_TRUE(fs::CopyFile(fonte, pasta + "Nosso.xml"));
    Cria(pasta + "DELES.XML");
    Remove(pasta + "Velho.xml");
    ASSERT_TRUE(QDir().mkdir(pasta + "Sub"));
    const QByteArray depois = fs::FolderStamp(pasta);
    ASSERT_NE(depois, antes);
    const auto mudancas = fs::FolderChanges(pasta, antes, depois);
    if (!avisa) {
        EXPECT_FALSE(mudancas.has_value());
        return;
    }
    ASSERT_TRUE(mudancas.has_value());
    QStringList vistas;
    for (const fs::FolderChange& m : *mudancas)
        if (!m.name.startsWith(u'.'))
            vistas << (m.made ? "+" : "-") + m.name + (m.folder ? "/" : "");
    EXPECT_EQ(vistas, QStringList({"+Nosso.xml", "+DELES.XML", "-Velho.xml", "+Sub/"}));
    // Nothing between a stamp and itself; nothing backwards.
    EXPECT_EQ(fs::FolderChanges(pasta, depois, depois).value_or(QList<fs::FolderChange>{{"?", true, false}}).size(), 0);
    EXPECT_FALSE(fs::FolderChanges(pasta, depois, antes).has_value());
    // Listed anew (every listing dropped): the stamps of the old listing tell nothing.
    fs::SetFolderCacheTestHook(avisa, segundosPeloGancho);
    const QByteArray novo = fs::FolderStamp(pasta);
    EXPECT_FALSE(fs::FolderChanges(pasta, depois, novo).has_value());
    EXPECT_FALSE(fs::FolderChanges(dir.path() + "/nenhuma/", depois, novo).has_value());
}

INSTANTIATE_TEST_SUITE_P(Drives, FolderCache, ::testing::ValuesIn(kModos), [](const auto& info) {
    return std::string(info.param.avisa ? "Local" : "Share") + (info.param.segundos ? "WholeSeconds" : "FineTimes");
});

// More changes at once than the system's queue of a watch holds (a month exported by another
// program into a folder the program had listed): the changes past the queue's end are lost, so
// the listing can no longer tell, and a file that lands later is found under another case.
TEST(FolderCacheOverflow, AFileLandingAfterTheWatchQueueOverflowedIsFound)
{
    QFile limite("/proc/sys/fs/inotify/max_queued_events");
    ASSERT_TRUE(limite.open(QIODevice::ReadOnly));
    bool numero = false;
    const int fila = limite.readAll().trimmed().toInt(&numero);
    ASSERT_TRUE(numero && fila > 0);
    QTemporaryDir dir;
    const QString pasta = dir.path() + "/Exportacao/";
    ASSERT_TRUE(QDir().mkpath(pasta));
    fs::SetFolderCacheTestHook(true, false);
    Cria(pasta + "0-procNFe.xml");
    LongeNoTempo(pasta);
    ASSERT_TRUE(fs::FileExists(pasta + "0-PROCNFE.XML"));  // listed and watched now
    for (int i = 1; i <= fila + 100; ++i) Cria(pasta + QStringLiteral("%1-procNFe.xml").arg(i));
    Cria(pasta + "Depois-procNFe.xml");
    EXPECT_TRUE(fs::FileExists(pasta + "DEPOIS-PROCNFE.XML"));
    EXPECT_EQ(fs::Resolve(pasta + "depois-procnfe.xml"), pasta + "Depois-procNFe.xml");
    EXPECT_TRUE(fs::FileExists(pasta + QStringLiteral("%1-PROCNFE.XML").arg(fila + 100)));
}

// The other workstation of the test above, run by it as a process of its own.
TEST(FolderCacheStation, DISABLED_Copies)
{
    const QStringList p = qEnvironmentVariable("NORDELIX_ESTACAO").split('|');
    ASSERT_EQ(p.size(), 4);
    fs::SetFolderCacheTestHook(p[2] == "1", p[3] == "1");
    const QStringList erros = Copia(1, p[0], p[1], 60000, [](int t) { return t < kCopiasDaOutra; });
    EXPECT_EQ(erros, QStringList());
    if (erros.isEmpty()) std::printf("cópias certas\n");
}

}  // namespace
