#include "platform/zipio.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "support/arquivos_teste.h"
#include "support/como_usuario.h"
#include "support/execucao_morta.h"
#include "support/processo_filho.h"

#include <gtest/gtest.h>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <sys/un.h>
#include <zip.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QMap>
#include <QtCore/QCoreApplication>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

namespace {

void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(data);
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList Sorted(QStringList l)
{
    l.sort();
    return l;
}

using arquivosteste::UnzipTest;

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        root = tmp.filePath("raiz");
        // Varied sizes so that compressed data is not trivially small.
        QByteArray big;
        for (int i = 0; i < 5000; ++i)
            big += QByteArray::number(i * 7919 % 10007) + ';';
        Write(root + "/f1", "primeiro arquivo\r\n");
        Write(root + "/A/f2", big);
        Write(root + "/A/B/f3", QString::fromUtf8("terceiro: ação\n").toUtf8());
        Write(root + QString::fromUtf8("/A/notação.txt"), "acentos no nome");
        QDir().mkpath(root + "/vazia");
    }

    QString Path(const QString& name) const { return tmp.filePath(name); }

    // An archive written entry by entry with names no folder of ours would give, as a hostile
    // sender makes it: "bom.txt" first, then the second entry under the name given.
    static void ArquivoHostil(const QString& archive, const char* nome)
    {
        QFile::remove(archive);
        int code = 0;
        zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(za, nullptr);
        static const char ok[] = "inofensivo";
        static const char bad[] = "malicioso";
        zip_file_add(za, "bom.txt", zip_source_buffer(za, ok, sizeof ok - 1, 0), 0);
        ASSERT_GE(zip_file_add(za, nome, zip_source_buffer(za, bad, sizeof bad - 1, 0), 0), 0) << nome;
        ASSERT_EQ(zip_close(za), 0);
    }

    QTemporaryDir tmp;
    QString root;
};

TEST_F(ZipTest, FolderZipsWithRelativeNamesAndReadsBack)
{
    const QString archive = Path("pasta.zip");
    std::vector<zipio::ZipProgress> records;
    zipio::ZipWriter w;
    w.progress = [&](const zipio::ZipProgress& p) { records.push_back(p); };
    ASSERT_TRUE(w.Open(archive, false)) << w.errorText().toStdString();
    ASSERT_TRUE(w.AddFolder(root, "", true)) << w.errorText().toStdString();
    EXPECT_TRUE(records.empty()) << "the work happens in Close";
    ASSERT_TRUE(w.Close()) << w.errorText().toStdString();

    EXPECT_EQ(Sorted(zipio::ListEntries(archive)),
              (QStringList{"A/", "A/B/", "A/B/f3", "A/f2", QString::fromUtf8("A/notação.txt"), "f1", "vazia/"}));
    QString error;
    EXPECT_TRUE(zipio::TestArchive(archive, &error)) << error.toStdString();
    EXPECT_EQ(UnzipTest(archive), QString());

    const QString out = Path("saida");
    ASSERT_TRUE(zipio::ExtractAll(archive, out, &error)) << error.toStdString();
    for (const char* rel : {"f1", "A/f2", "A/B/f3", "A/notação.txt"})
        EXPECT_EQ(Read(out + '/' + QString::fromUtf8(rel)), Read(root + '/' + QString::fromUtf8(rel))) << rel;
    EXPECT_TRUE(QFileInfo(out + "/vazia").isDir());

    // Each file: "Zipando" then "Zipado"; the share of the job only grows and ends at 100.
    ASSERT_EQ(records.size(), 8u);
    int last = 0;
    for (size_t i = 0; i < records.size(); i += 2) {
        EXPECT_EQ(records[i].action, zipio::ActionZipping);
        EXPECT_EQ(records[i + 1].action, zipio::ActionZipped);
        EXPECT_EQ(records[i].filePath, records[i + 1].filePath);
        EXPECT_TRUE(records[i].filePath.startsWith(root)) << records[i].filePath.toStdString();
        EXPECT_GE(records[i + 1].percent, last);
        last = records[i + 1].percent;
    }
    EXPECT_EQ(last, 100);
    EXPECT_EQ(zipio::ActionText(zipio::ActionZipping), "Zipando");
}

TEST_F(ZipTest, PrefixAndNonRecursiveFolder)
{
    const QString archive = Path("raso.zip");
    zipio::ZipWriter w;
    ASSERT_TRUE(w.Open(archive, false, 9));
    ASSERT_TRUE(w.AddFolder(root, "dados\\copia", false));
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(zipio::ListEntries(archive), QStringList{"dados/copia/f1"});
    EXPECT_EQ(UnzipTest(archive), QString());
}

TEST_F(ZipTest, AppendKeepsOldEntriesAndReplacesSameName)
{
    const QString archive = Path("junta.zip");
    {
        zipio::ZipWriter w;
        ASSERT_TRUE(w.Open(archive, false, 0));  // stored
        ASSERT_TRUE(w.AddFile(root + "/f1", "f1"));
        ASSERT_TRUE(w.AddFile(root + "/A/f2", "A/f2"));
        ASSERT_TRUE(w.Close());
    }
    Write(Path("novo.txt"), "novo");
    Write(Path("f1-novo"), "f1 trocado");
    zipio::ZipWriter w;
    ASSERT_TRUE(w.Open(archive, true)) << w.errorText().toStdString();
    ASSERT_TRUE(w.AddFile(Path("novo.txt"), "novo.txt"));
    ASSERT_TRUE(w.AddFile(Path("f1-novo"), "f1"));
    ASSERT_TRUE(w.Close()) << w.errorText().toStdString();

    EXPECT_EQ(Sorted(zipio::ListEntries(archive)), (QStringList{"A/f2", "f1", "novo.txt"}));
    EXPECT_EQ(UnzipTest(archive), QString());
    ASSERT_TRUE(zipio::ExtractAll(archive, Path("x")));
    EXPECT_EQ(Read(Path("x/f1")), "f1 trocado");
    EXPECT_EQ(Read(Path("x/A/f2")), Read(root + "/A/f2"));
}

// The archive a backup writes is never packed into itself: a second backup under the same name
// would pack the first. Also where the folder packed reaches it through a link, to its folder
// (dados/copias -> ../saida) or to the archive itself; what else the link leads to goes in.
TEST_F(ZipTest, ArchiveInsideTheZippedFolderIsLeftOut)
{
    const struct {
        const char* nome;
        const char* archive;  // below the test's folder
        const char* link;     // below the folder packed, and where it leads
        const char* alvo;
        QStringList alem;     // the entries besides the fixture's
    } casos[] = {
        {"dentro da pasta", "raiz/A/copia.zip", nullptr, nullptr, {}},
        {"atalho para a sua pasta", "saida/copia.zip", "copias", "../saida", {"copias/", "copias/outro.txt"}},
        {"atalho para ele", "saida/copia.zip", "ultimo.zip", "../saida/copia.zip", {}},
    };
    const QStringList fixture = {"A/", "A/B/", "A/B/f3", "A/f2", QString::fromUtf8("A/notação.txt"), "f1", "vazia/"};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString archive = Path(c.archive);
        Write(archive, "resto de um zip antigo");  // the first backup
        Write(Path("saida/outro.txt"), "outro");
        if (c.link) {
            ASSERT_EQ(::symlink(c.alvo, QFile::encodeName(root + '/' + c.link).constData()), 0);
        }
        zipio::ZipWriter w;
        ASSERT_TRUE(w.Open(archive, false));
        ASSERT_TRUE(w.AddFolder(root, "", true)) << w.errorText().toStdString();
        ASSERT_TRUE(w.Close()) << w.errorText().toStdString();
        EXPECT_EQ(Sorted(zipio::ListEntries(archive)), Sorted(fixture + c.alem));
        EXPECT_EQ(UnzipTest(archive), QString());
        QFile::remove(archive);
        if (c.link)
            QFile::remove(root + '/' + c.link);
    }
}

TEST_F(ZipTest, NothingAddedStillWritesAValidEmptyArchive)
{
    const QString archive = Path("vazio.zip");
    zipio::ZipWriter w;
    ASSERT_TRUE(w.Open(archive, false));
    ASSERT_TRUE(w.Close());
    EXPECT_TRUE(QFileInfo::exists(archive));
    EXPECT_TRUE(zipio::TestArchive(archive, nullptr));
    EXPECT_TRUE(zipio::ListEntries(archive).isEmpty());
}

TEST_F(ZipTest, UnreadableFilesAreReportedAsErrors)
{
    std::vector<zipio::ZipProgress> records;
    zipio::ZipWriter w;
    w.progress = [&](const zipio::ZipProgress& p) { records.push_back(p); };
    ASSERT_TRUE(w.Open(Path("erro.zip"), false));

    EXPECT_FALSE(w.AddFile(root + "/nao-existe", "x"));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].action, zipio::ActionError);
    EXPECT_EQ(records[0].filePath, root + "/nao-existe");
    EXPECT_FALSE(w.errorText().isEmpty());

    EXPECT_FALSE(w.AddFile(root + "/f1", "../f1"));  // would land outside on extraction

    // A file that disappears before the archive is written fails the Close, not silently.
    Write(Path("some.txt"), "vai sumir");
    ASSERT_TRUE(w.AddFile(Path("some.txt"), "some.txt"));
    QFile::remove(Path("some.txt"));
    records.clear();
    EXPECT_FALSE(w.Close());
    EXPECT_FALSE(w.errorText().isEmpty());
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().action, zipio::ActionError);
    EXPECT_FALSE(QFileInfo::exists(Path("erro.zip")));
}

TEST_F(ZipTest, DamagedArchivesFailTheTest)
{
    for (int level : {0, 6}) {
        const QString good = Path(QStringLiteral("bom%1.zip").arg(level));
        zipio::ZipWriter w;
        ASSERT_TRUE(w.Open(good, false, level));
        ASSERT_TRUE(w.AddFolder(root, "", true));
        ASSERT_TRUE(w.Close());
        const QByteArray bytes = Read(good);
        ASSERT_TRUE(zipio::TestArchive(good, nullptr));

        // f2 is the big entry: garble the middle of its data.
        const qsizetype f2 = bytes.indexOf("A/f2") + 4;
        QByteArray garbled = bytes;
        for (qsizetype i = f2 + 200; i < f2 + 260; ++i)
            garbled[i] = char(garbled[i] ^ 0x5A);
        struct Case {
            const char* name;
            QByteArray data;
        } cases[] = {
            {"truncated", bytes.left(bytes.size() / 2)},
            {"garbled data", garbled},
            {"no end record", bytes.left(bytes.size() - 10)},
            {"empty", QByteArray()},
            {"not a zip", "isto não é um zip"},
        };
        for (const Case& c : cases) {
            const QString bad = Path("ruim.zip");
            Write(bad, c.data);
            QString error;
            EXPECT_FALSE(zipio::TestArchive(bad, &error)) << c.name << " level " << level;
            EXPECT_FALSE(error.isEmpty()) << c.name;
            EXPECT_FALSE(zipio::ExtractAll(bad, Path(QStringLiteral("ruim-%1-%2").arg(c.name).arg(level)), nullptr))
                << c.name << " level " << level;
        }
    }
    zipio::ZipWriter w;
    Write(Path("ruim.zip"), "isto não é um zip");
    EXPECT_FALSE(w.Open(Path("ruim.zip"), true));
    EXPECT_TRUE(w.errorText().contains(QString::fromUtf8("não é um arquivo zip"))) << w.errorText().toStdString();
}

TEST_F(ZipTest, ExtractRefusesEntriesThatLeaveTheFolder)
{
    for (const char* evil : {"../fora.txt", "A/../../fora.txt", "/tmp/absoluto.txt", "..\\fora.txt", "C:/fora.txt"}) {
        const QString archive = Path("slip.zip");
        ASSERT_NO_FATAL_FAILURE(ArquivoHostil(archive, evil));

        const QString out = Path("destino/dentro");
        QString error;
        EXPECT_FALSE(zipio::ExtractAll(archive, out, &error)) << evil;
        EXPECT_TRUE(error.contains("inseguro")) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out + "/bom.txt")) << "nothing is written: " << evil;
        EXPECT_FALSE(QFileInfo::exists(Path("destino/fora.txt"))) << evil;
    }
}

// A link already in the destination (at an entry's own name, or as one of its folders) would
// send the write to where it points: the archive is refused and nothing is written anywhere.
TEST_F(ZipTest, ExtractRefusesLinksOnTheWayToAnEntry)
{
    const QString archive = Path("links.zip");
    ASSERT_NO_FATAL_FAILURE(ArquivoHostil(archive, "sub/interno/alvo.txt"));

    const struct {
        const char* nome;
        const char* link;  // inside the destination
        bool pasta;        // the link points to a folder outside, else to a file outside
    } casos[] = {
        {"the entry itself", "sub/interno/alvo.txt", false},
        {"its folder", "sub/interno", true},
        {"the first folder", "sub", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString out = Path(QStringLiteral("destino-%1").arg(QString(c.nome).replace(' ', '_')));
        const QString fora = Path(QStringLiteral("fora-%1").arg(QString(c.nome).replace(' ', '_')));
        ASSERT_TRUE(QDir().mkpath(fora));
        Write(fora + "/alvo.txt", "original");
        const QString link = out + '/' + c.link;
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        const QString destinoDoLink = c.pasta ? fora : fora + "/alvo.txt";
        if (QString(c.link) == "sub") {
            ASSERT_TRUE(QDir().mkpath(fora + "/interno"));
            Write(fora + "/interno/alvo.txt", "original");
        }
        ASSERT_TRUE(QFile::link(destinoDoLink, link));
        QString error;
        EXPECT_FALSE(zipio::ExtractAll(archive, out, &error));
        EXPECT_TRUE(error.contains("link")) << error.toStdString();
        EXPECT_FALSE(QFileInfo::exists(out + "/bom.txt"));
        EXPECT_EQ(Read(fora + "/alvo.txt"), "original");
        EXPECT_FALSE(QFileInfo::exists(fora + "/interno/alvo.txt") &&
                     Read(fora + "/interno/alvo.txt") != "original");
        EXPECT_TRUE(QFileInfo(link).isSymLink());
    }
    // Without links the same archive is extracted.
    QString error;
    ASSERT_TRUE(zipio::ExtractAll(archive, Path("limpo"), &error)) << error.toStdString();
    EXPECT_EQ(Read(Path("limpo/sub/interno/alvo.txt")), "malicioso");
}


// Text that compresses as a database or an XML file does, different all along, so that a piece
// decoded against the wrong preceding bytes cannot pass its CRC.
QByteArray Texto(qint64 n, quint32 semente)
{
    QByteArray s;
    s.reserve(n + 64);
    quint32 x = semente;
    static const char* const palavras[] = {"PRODUTO ", "PARAFUSO ", "<vUnCom>", "CLIENTE ", "SAO PAULO ", ";"};
    while (s.size() < n) {
        x = x * 1664525u + 1013904223u;
        s += palavras[(x >> 24) % 6];
        s += QByteArray::number(x % 100000);
    }
    s.truncate(n);
    return s;
}

struct tm Campos(int ano, int mes, int dia, int hora, int minuto, int segundo)
{
    struct tm t {};
    t.tm_year = ano - 1900;
    t.tm_mon = mes - 1;
    t.tm_mday = dia;
    t.tm_hour = hora;
    t.tm_min = minuto;
    t.tm_sec = segundo;
    return t;
}

// The local header's general-purpose flags of the entry whose name first follows a header.
int FlagsOf(const QByteArray& zip, const QByteArray& name)
{
    for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 1)) {
        const int len = uchar(zip[at + 26]) | uchar(zip[at + 27]) << 8;
        if (zip.mid(at + 30, len) == name)
            return uchar(zip[at + 6]) | uchar(zip[at + 7]) << 8;
    }
    return -1;
}

// What the archive must hold for every shape of folder, stored or compressed: the entries read
// back by unzip and by the restore byte for byte, with their times. A file of one piece and one
// of a piece and a byte are where a big file starts being compressed on several cores.
TEST_F(ZipTest, EveryShapeOfFileReadsBackByteForByte)
{
    const qint64 peca = qint64(1) << 20;
    const QString origem = Path("formas");
    struct Arquivo {
        const char* nome;
        QByteArray dados;
    };
    std::vector<Arquivo> arquivos = {
        {"vazio.txt", {}},
        {"um byte", "x"},
        // First in the folder, so that each starts a piece.
        {"0-uma-peca.mdb", Texto(peca, 1)},
        {"1-peca-e-um-byte.mdb", Texto(peca + 1, 2)},
        {"tres-pecas-e-meia.xml", Texto(3 * peca + peca / 2, 3)},
        {"notação/ação ç.xml", Texto(5000, 4)},
    };
    for (int i = 0; i < 300; ++i)
        arquivos.push_back({nullptr, Texto(10 + i * 37, quint32(100 + i))});
    QStringList nomes;
    for (size_t i = 0; i < arquivos.size(); ++i) {
        const QString nome = arquivos[i].nome ? QString::fromUtf8(arquivos[i].nome)
                                               : QStringLiteral("xml/%1/nfe%2.xml").arg(i % 7).arg(i);
        Write(origem + '/' + nome, arquivos[i].dados);
        nomes << nome;
    }
    ASSERT_TRUE(QDir().mkpath(origem + "/pasta vazia"));
    nomes << "pasta vazia/";
    QStringList pastas = {QString::fromUtf8("notação/"), "xml/"};  // every folder is an entry
    for (int i = 0; i < 7; ++i)
        pastas << QStringLiteral("xml/%1/").arg(i);
    // A time that is not now, to see it kept (two-second steps in the format).
    const QDateTime quando(QDate(2023, 7, 14), QTime(9, 41, 36));
    {
        QFile f(origem + "/um byte");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(quando, QFileDevice::FileModificationTime));
    }

    for (int level : {0, 3}) {
        SCOPED_TRACE(level);
        const QString archive = Path(QStringLiteral("formas%1.zip").arg(level));
        zipio::ZipWriter w;
        int registros = 0;
        w.progress = [&](const zipio::ZipProgress&) { ++registros; };
        ASSERT_TRUE(w.Open(archive, false, level));
        ASSERT_TRUE(w.AddFolder(origem, "", true)) << w.errorText().toStdString();
        ASSERT_TRUE(w.Close()) << w.errorText().toStdString();
        EXPECT_EQ(registros, int(arquivos.size()) * 2);

        EXPECT_EQ(Sorted(zipio::ListEntries(archive)), Sorted(nomes + pastas));
        EXPECT_EQ(UnzipTest(archive), QString());
        QString error;
        EXPECT_TRUE(zipio::TestArchive(archive, &error)) << error.toStdString();
        const QString out = Path(QStringLiteral("formas-saida%1").arg(level));
        ASSERT_TRUE(zipio::ExtractAll(archive, out, &error)) << error.toStdString();
        for (size_t i = 0; i < arquivos.size(); ++i)
            EXPECT_TRUE(Read(out + '/' + nomes[int(i)]) == arquivos[i].dados) << nomes[int(i)].toStdString();
        EXPECT_TRUE(QFileInfo(out + "/pasta vazia").isDir());

        int code = 0;
        zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        ASSERT_NE(za, nullptr) << code;
        zip_stat_t st;
        ASSERT_EQ(zip_stat(za, "um byte", 0, &st), 0);
        EXPECT_EQ(QDateTime::fromSecsSinceEpoch(st.mtime), quando);
        ASSERT_EQ(zip_stat(za, "tres-pecas-e-meia.xml", 0, &st), 0);
        if (level > 0) {
            EXPECT_LT(st.comp_size, st.size / 2) << "compressed, not stored";
        }
        zip_discard(za);

        const QByteArray bytes = Read(archive);
        EXPECT_EQ(FlagsOf(bytes, "0-uma-peca.mdb") & 0x800, 0);
        EXPECT_EQ(FlagsOf(bytes, QString::fromUtf8("notação/ação ç.xml").toUtf8()) & 0x800, 0x800);
    }
}

// Past 4 GiB or 65535 entries the sizes, offsets and counts go in ZIP64 records; the limits
// are lowered here so that a few kilobytes cross them.
TEST_F(ZipTest, Zip64RecordsAreReadByUnzipAndTheRestore)
{
    struct Limites {
        Limites() { zipio::SetZip64Limits(3000, 4); }
        ~Limites() { zipio::SetZip64Limits(0, 0); }
    } limites;
    const QString origem = Path("z64");
    // In name order: small at the start; sizes at the limit; two pieces; small but far.
    Write(origem + "/a-pequeno.txt", "pequeno");
    Write(origem + "/b-grande.mdb", Texto(3000, 7));
    // Just under the limit but incompressible: deflated it grows past it.
    QByteArray aleatorio(2998, Qt::Uninitialized);
    QRandomGenerator semente(84);
    for (char& c : aleatorio)
        c = char(semente.generate() & 0xFF);
    Write(origem + "/b-incompressivel.bin", aleatorio);
    Write(origem + "/c-maior.xml", Texto((qint64(1) << 20) + 5000, 8));
    Write(origem + "/d-depois.txt", "depois do limite");
    ASSERT_TRUE(QDir().mkpath(origem + "/vazia"));
    for (int level : {0, 3}) {
        SCOPED_TRACE(level);
        const QString archive = Path(QStringLiteral("z64-%1.zip").arg(level));
        zipio::ZipWriter w;
        ASSERT_TRUE(w.Open(archive, false, level));
        ASSERT_TRUE(w.AddFolder(origem, "", true));
        ASSERT_TRUE(w.Close()) << w.errorText().toStdString();
        const QByteArray bytes = Read(archive);
        EXPECT_TRUE(bytes.contains(QByteArray("PK\x06\x06", 4))) << "ZIP64 end record";
        EXPECT_TRUE(bytes.contains(QByteArray("PK\x06\x07", 4))) << "its locator";
        const QByteArray fim = bytes.right(22);
        EXPECT_TRUE(fim.startsWith("PK\x05\x06"));
        EXPECT_EQ(fim.mid(8, 4), QByteArray(4, '\xFF')) << "the entry counts are in the ZIP64 record";
        EXPECT_EQ(fim.mid(16, 4), QByteArray(4, '\xFF')) << "and so is the central directory's offset";
        EXPECT_EQ(UnzipTest(archive), QString());
        QString error;
        EXPECT_TRUE(zipio::TestArchive(archive, &error)) << error.toStdString();

        // Appended to, its entries are copied as they are and read back with the new one.
        Write(Path("novo.txt"), "novo");
        zipio::ZipWriter mais;
        ASSERT_TRUE(mais.Open(archive, true)) << mais.errorText().toStdString();
        ASSERT_TRUE(mais.AddFile(Path("novo.txt"), "novo.txt"));
        ASSERT_TRUE(mais.Close()) << mais.errorText().toStdString();
        EXPECT_EQ(UnzipTest(archive), QString());
        const QString out = Path(QStringLiteral("z64-saida%1").arg(level));
        ASSERT_TRUE(zipio::ExtractAll(archive, out, &error)) << error.toStdString();
        for (const char* nome : {"a-pequeno.txt", "b-grande.mdb", "b-incompressivel.bin", "c-maior.xml", "d-depois.txt"})
            EXPECT_TRUE(Read(out + '/' + nome) == Read(origem + '/' + nome)) << nome;
        EXPECT_EQ(Read(out + "/novo.txt"), "novo");
        EXPECT_TRUE(QFileInfo(out + "/vazia").isDir());
    }
}

}  // namespace

TEST(ZipDatabases, ADatabaseThisProcessHoldsIsPackedFromAConsistentCopy) {
  QTemporaryDir dir;
  const QString pasta = dir.path() + "/dados";
  ASSERT_TRUE(QDir().mkpath(pasta));
  db::Database::CreateFromSchema(pasta + "/dados.mdb", "CREATE TABLE t (x INTEGER);");
  auto d = db::OpenDatabase(pasta + "/dados.mdb");
  d->Execute("insert into t values (1), (2), (3)");

  zipio::ZipWriter zip;
  QStringList lidos;
  zip.progress = [&](const zipio::ZipProgress& p) { lidos << p.filePath; };
  ASSERT_TRUE(zip.Open(dir.path() + "/copia.zip", false));
  ASSERT_TRUE(zip.AddFolder(pasta, "", true));
  ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  // The records name the database itself, not the copy that was read.
  EXPECT_TRUE(lidos.contains(QFileInfo(pasta + "/dados.mdb").absoluteFilePath())) << lidos.join(", ").toStdString();

  const QString fora = dir.path() + "/fora";
  ASSERT_TRUE(zipio::ExtractAll(dir.path() + "/copia.zip", fora));
  auto copia = db::OpenDatabase(fora + "/dados.mdb");
  EXPECT_EQ(copia->Scalar("select sum(x) from t").toInt(), 6);
}

namespace {

// A writer in another process: each transaction adds a row to `a` and raises the counter in
// `b`, so a database read in one state has as many rows in `a` as `b` counts.
const char* const kEscritor = R"py(
import sqlite3, sys, time
c = sqlite3.connect(sys.argv[1], timeout=30, isolation_level=None)
c.execute("create table if not exists a (x integer, txt text)")
c.execute("create table if not exists b (n integer)")
if c.execute("select count(*) from b").fetchone()[0] == 0:
    c.execute("insert into b values (0)")
open(sys.argv[2], "w").close()
while True:
    c.execute("begin immediate")
    c.execute("insert into a values (1, ?)", ("x" * 3000,))
    c.execute("update b set n = n + 1")
    c.execute("commit")
    # A workstation saves some hundreds of times a second at most; a loop with no pause at all
    # would starve any reader on a loaded machine.
    time.sleep(0.002)
)py";

}  // namespace

TEST(ZipDatabases, ADatabaseAnotherProcessWritesIsPackedFromOneConsistentState) {
  QTemporaryDir dir;
  const QString pasta = dir.path() + "/dados";
  ASSERT_TRUE(QDir().mkpath(pasta));
  const QString banco = pasta + "/dados.mdb";
  db::Database::CreateFromSchema(banco, "CREATE TABLE z (x INTEGER);");
  Write(dir.path() + "/escritor.py", kEscritor);
  QProcess escritor;
  escritor.start("python3", {dir.path() + "/escritor.py", banco, dir.path() + "/pronto"});
  ASSERT_TRUE(escritor.waitForStarted(10000));
  // python3 may take many seconds to start on a loaded machine (a version-manager shim).
  for (int i = 0; i < 1200 && !QFile::exists(dir.path() + "/pronto"); ++i)
    QThread::msleep(50);
  ASSERT_TRUE(QFile::exists(dir.path() + "/pronto")) << escritor.readAllStandardError().toStdString();
  QThread::msleep(300);  // let the database grow past its first pages

  // Several runs, each while the writer keeps committing.
  for (int run = 0; run < 3; ++run) {
    const QString arquivo = dir.path() + QString("/copia%1.zip").arg(run);
    zipio::ZipWriter zip;
    ASSERT_TRUE(zip.Open(arquivo, false));
    ASSERT_TRUE(zip.AddFolder(pasta, "", true)) << zip.errorText().toStdString();
    ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
    EXPECT_EQ(UnzipTest(arquivo), "");
    EXPECT_FALSE(zipio::ListEntries(arquivo).contains("dados.mdb-journal"));

    const QString fora = dir.path() + QString("/fora%1").arg(run);
    ASSERT_TRUE(zipio::ExtractAll(arquivo, fora));
    auto copia = db::OpenDatabase(fora + "/dados.mdb");
    EXPECT_EQ(copia->Scalar("pragma integrity_check").toString(), "ok");
    const int linhas = copia->Scalar("select count(*) from a").toInt();
    EXPECT_GT(linhas, 0);
    EXPECT_EQ(copia->Scalar("select n from b").toInt(), linhas);
  }
  escritor.kill();
  escritor.waitForFinished(5000);
}

// A journal beside a database would be rolled back into the consistent copy once restored.
TEST(ZipDatabases, TheJournalOfAPackedDatabaseIsLeftOut) {
  QTemporaryDir dir;
  const QString pasta = dir.path() + "/dados";
  ASSERT_TRUE(QDir().mkpath(pasta));
  db::Database::CreateFromSchema(pasta + "/dados.mdb", "CREATE TABLE t (x INTEGER);");
  Write(pasta + "/dados.mdb-journal", QByteArray(512, '\x01'));
  Write(pasta + "/dados.mdb-wal", QByteArray(64, '\x02'));
  Write(pasta + "/notas.txt-journal", "not beside a database");
  Write(pasta + "/texto.mdb", "not a database");
  Write(pasta + "/texto.mdb-journal", "beside a file that is no database");
  zipio::ZipWriter zip;
  ASSERT_TRUE(zip.Open(dir.path() + "/c.zip", false));
  ASSERT_TRUE(zip.AddFolder(pasta, "", true)) << zip.errorText().toStdString();
  ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  // In name order, also where the database's data, read once its copy is made, comes last.
  EXPECT_EQ(zipio::ListEntries(dir.path() + "/c.zip"),
            QStringList({"dados.mdb", "notas.txt-journal", "texto.mdb", "texto.mdb-journal"}));
  ASSERT_TRUE(zipio::ExtractAll(dir.path() + "/c.zip", dir.path() + "/fora"));
  EXPECT_EQ(Read(dir.path() + "/fora/texto.mdb"), "not a database");
}

// A database that SQLite cannot copy fails the whole archive, named in the last record, and
// nothing is written: a backup without it would pass for a good one.
TEST(ZipDatabases, ADatabaseThatCannotBeCopiedFailsTheArchive) {
  QTemporaryDir dir;
  const QString pasta = dir.path() + "/dados";
  ASSERT_TRUE(QDir().mkpath(pasta));
  db::Database::CreateFromSchema(pasta + "/bom.mdb", "CREATE TABLE t (x INTEGER);");
  QByteArray estragado("SQLite format 3", 16);
  estragado += QByteArray(8192, '\x5A');
  Write(pasta + "/estragado.mdb", estragado);
  Write(pasta + "/z.txt", "depois");

  std::vector<zipio::ZipProgress> records;
  zipio::ZipWriter zip;
  zip.progress = [&](const zipio::ZipProgress& p) { records.push_back(p); };
  ASSERT_TRUE(zip.Open(dir.path() + "/c.zip", false));
  EXPECT_FALSE(zip.AddFolder(pasta, "", true) && zip.Close());
  EXPECT_TRUE(zip.errorText().contains("copiar o banco de dados")) << zip.errorText().toStdString();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().action, zipio::ActionError);
  EXPECT_EQ(records.back().filePath, QFileInfo(pasta + "/estragado.mdb").absoluteFilePath());
  EXPECT_FALSE(QFileInfo::exists(dir.path() + "/c.zip"));
}

namespace {

// An archive of one file, whole; with a comment at its end the end record lies more than its
// own 22 bytes from the end.
QByteArray ArquivoInteiro(const QString& pasta, const QByteArray& comentario = {})
{
  const QString caminho = pasta + "/inteiro.zip";
  QFile::remove(caminho);
  int code = 0;
  zip_t* za = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE, &code);
  if (!za)
    return {};
  static const char texto[] = "notas de marco";
  zip_file_add(za, "a.txt", zip_source_buffer(za, texto, sizeof texto - 1, 0), 0);
  if (!comentario.isEmpty())
    zip_set_archive_comment(za, comentario.constData(), zip_uint16_t(comentario.size()));
  if (zip_close(za) != 0)
    return {};
  const QByteArray bytes = Read(caminho);
  QFile::remove(caminho);
  return bytes;
}

}  // namespace

// A run killed midway leaves its database copies in the temporary folder and its half archive
// beside the target: the next run removes them, by their names. The half archives older
// versions left go only beside the archive being written under its own name, and only by their
// contents (the start of an archive without its end, or nothing). The temporaries of a run still
// going, and every file of the user, whatever its name and contents, stay.
TEST(ZipLeftovers, TheLeftoversOfAKilledRunAreRemovedByTheNextOne) {
  QTemporaryDir dir;
  const QString temp = dir.path() + "/temp", destino = dir.path() + "/pendrive";
  ASSERT_TRUE(QDir().mkpath(temp));
  ASSERT_TRUE(QDir().mkpath(destino));
  const QByteArray tempAntes = qgetenv("TMPDIR");
  qputenv("TMPDIR", QFile::encodeName(temp));
  const pid_t morto = ::fork();
  if (morto == 0)
    ::_exit(0);
  ASSERT_EQ(::waitpid(morto, nullptr, 0), morto);
  const QString deMorto = QStringLiteral("nordelix-copias-%1-uksZeo").arg(morto);
  const QString deVivo = QStringLiteral("nordelix-copias-%1-AbC123").arg(::getppid());
  Write(temp + '/' + deMorto + "/dados.mdb", QByteArray(4096, 'd'));
  Write(temp + '/' + deVivo + "/dados.mdb", QByteArray(4096, 'v'));
  Write(temp + "/outro-programa/x", "x");

  const QByteArray inteiro = ArquivoInteiro(dir.path());
  const QByteArray comentado = ArquivoInteiro(dir.path(), QByteArray("Backup feito pelo contador em 05/03/2024. ").repeated(40));
  ASSERT_FALSE(inteiro.isEmpty() || comentado.isEmpty());
  const QByteArray metade = QByteArray("PK\x03\x04", 4) + QByteArray(100 * 1024, 'm');  // an archive's start without its end
  const QString alvo = "Bkp_20240102093000_0.zip";  // the archive this run writes
  const struct {
    const char* nome;
    QByteArray conteudo;
    bool fica;
  } casos[] = {
      // Older versions' half archive and half copy of this very archive.
      {"Bkp_20240102093000_0.zip.uksZeo", metade, false},
      {"Bkp_20240102093000_0.zip.Zz9Yy8", "", false},
      {".Bkp_20240102093000_0.zip.7ddc4a.tmp", metade, false},
      {".Bkp_20240102093000_0.zip.A.tmp", metade.left(5), false},
      // Under this archive's name, but whole archives, or no archive at all.
      {"Bkp_20240102093000_0.zip.antigo", inteiro, true},
      {"Bkp_20240102093000_0.zip.com3nt", comentado, true},
      {".Bkp_20240102093000_0.zip.1a2b3c.tmp", inteiro, true},
      {"Bkp_20240102093000_0.zip.backup", "PK - lista de pacotes", true},
      // Older versions' names beside another archive, or the user's own: never this run's.
      {"vazio.zip.123456", "", true},
      {"fotos.zip.antigo", metade, true},
      {".fotos.zip.1a.tmp", metade, true},
      {"Bkp_20240101093000_0.zip.uksZeo", metade, true},
      {"BKP_20240102093000_0.ZIP.a1B2c3", metade, true},
      {"Bkp_20240102093000_0.zip.abcdefg", metade, true},
      {".Bkp_20240102093000_0.zip.1234567.tmp", metade, true},
      // The dot of the archive's name is a dot: a name with another character there is the user's.
      {"Bkp_20240102093000_0xzip.uksZeo", metade, true},
      {".Bkp_20240102093000_0.zipx7ddc4a.tmp", metade, true},
      {"Bkp_20240102093000_1.zip", "fica", true},
      {"notas.zip.txt", "fica", true},
      {"foto.jpg", "fica", true},
  };
  QStringList ficam = {alvo};
  for (const auto& c : casos) {
    Write(destino + '/' + c.nome, c.conteudo);
    if (c.fica)
      ficam << c.nome;
  }
  // A pipe under such a name is no half archive, and is not waited on.
  ASSERT_EQ(::mkfifo(QFile::encodeName(destino + "/Bkp_20240102093000_0.zip.fila00").constData(), 0644), 0);
  ficam << "Bkp_20240102093000_0.zip.fila00";
  Write(dir.path() + "/origem/f.txt", "dados");
  // A run of today killed while it writes: its half archive beside the target and its copies
  // of the databases, under the program's temporary names.
  Write(dir.path() + "/fonte/leia.txt", QByteArray(300000, 'l'));
  db::Database::CreateFromSchema(dir.path() + "/fonte/dados.mdb", "CREATE TABLE t (x INTEGER);");
  ASSERT_TRUE(morta::Executa([&] {
    zipio::ZipWriter morto;
    morto.progress = [](const zipio::ZipProgress& p) {
      if (p.action == zipio::ActionZipped)
        ::raise(SIGKILL);
    };
    morto.Open(destino + "/Bkp_20240101093000_5.zip", false) && morto.AddFolder(dir.path() + "/fonte", "", true) &&
        morto.Close();
    return QByteArray();
  }));
  auto temporarios = [](const QString& pasta) {
    QStringList t;
    for (const QString& nome : QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
      if (fs::IsTempName(QFile::encodeName(nome)))
        t << nome;
    return t;
  };
  ASSERT_EQ(temporarios(destino).size(), 1) << "the killed run's half archive";
  ASSERT_EQ(temporarios(temp).size(), 1) << "the killed run's database copies";
  // A whole archive a run left when the drive went away; a run still going.
  const QString inteiroMorto = morta::Temporario(destino + "/bkp.zip", inteiro);
  ASSERT_FALSE(inteiroMorto.isEmpty());
  const QString vivo = QFileInfo(morta::DoProcesso(inteiroMorto, ::getppid())).fileName();
  Write(destino + '/' + vivo, "PK");
  ficam << vivo;

  zipio::ZipWriter zip;
  ASSERT_TRUE(zip.Open(destino + '/' + alvo, false));
  ASSERT_TRUE(zip.AddFolder(dir.path() + "/origem", "", true));
  ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  if (tempAntes.isEmpty())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", tempAntes);

  EXPECT_EQ(QDir(temp).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
            QStringList({deVivo, "outro-programa"}));
  ficam.sort();
  EXPECT_EQ(QDir(destino).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), ficam);
  for (const auto& c : casos) {
    if (c.fica) {
      EXPECT_EQ(Read(destino + '/' + c.nome), c.conteudo) << c.nome;
    }
  }
}

// A backup packs the data folder where a restore or a save was killed midway: such a leftover
// goes before the folder is packed, and the temporary of a run still going, or of another
// workstation that shares the folder, stays out of the archive. The user's files stay and go
// in, also one named as older versions named their temporaries (which cannot be told apart).
// The next restore removes what a killed restore left where it writes.
TEST(ZipLeftovers, ABackupNeverPacksTheProgramsTemporaries) {
  QTemporaryDir dir;
  const QString dados = dir.path() + "/dados";
  Write(dados + "/big1.bin", Texto(100000, 1));
  Write(dados + "/sub/x.txt", "x");
  Write(dados + "/big1.bin.3a9485.tmp", "do usuário");
  const QString mortoRaiz = morta::Temporario(dados + "/big1.bin", Texto(51000, 1));
  const QString mortoSub = morta::Temporario(dados + "/sub/x.txt", "meio");
  ASSERT_FALSE(mortoRaiz.isEmpty() || mortoSub.isEmpty());
  const QString vivo = morta::DoProcesso(mortoRaiz, ::getppid()), outra = morta::DeOutraMaquina(mortoSub);
  Write(vivo, "sendo gravado");
  Write(outra, "de outra estação");

  const QString archive = dir.path() + "/dados.zip";
  zipio::ZipWriter zip;
  ASSERT_TRUE(zip.Open(archive, false));
  ASSERT_TRUE(zip.AddFolder(dados, "", true));
  ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  EXPECT_EQ(Sorted(zipio::ListEntries(archive)), QStringList({"big1.bin", "big1.bin.3a9485.tmp", "sub/", "sub/x.txt"}));
  EXPECT_EQ(UnzipTest(archive), QString());
  EXPECT_FALSE(QFileInfo::exists(mortoRaiz));
  EXPECT_FALSE(QFileInfo::exists(mortoSub));
  EXPECT_TRUE(QFileInfo::exists(vivo));
  EXPECT_TRUE(QFileInfo::exists(outra));

  const QString volta = dir.path() + "/volta";
  ASSERT_TRUE(QDir().mkpath(volta + "/sub"));
  const QString mortoVolta = morta::Temporario(volta + "/sub/x.txt", "meio");
  ASSERT_FALSE(mortoVolta.isEmpty());
  QString error;
  ASSERT_TRUE(zipio::ExtractAll(archive, volta, &error)) << error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(mortoVolta));
  EXPECT_EQ(QDir(volta + "/sub").entryList(QDir::Files | QDir::Hidden), QStringList({"x.txt"}));
}

namespace {

// The tree below a folder as it stands: each file with its bytes, each folder ending in '/'.
QMap<QString, QByteArray> Arvore(const QString& pasta)
{
  QMap<QString, QByteArray> arvore;
  QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QString rel = QDir(pasta).relativeFilePath(it.filePath());
    if (it.fileInfo().isDir())
      arvore[rel + '/'] = {};
    else
      arvore[rel] = Read(it.filePath());
  }
  return arvore;
}

// A database whose last 100 rows are committed to its write-ahead log only, as a workstation
// that stopped without closing leaves them.
bool BancoComLog(const QString& caminho)
{
  const auto feito = morta::Executa([&] {
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(caminho).constData(), &h);
    sqlite3_exec(h,
                 "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (x INTEGER);"
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) INSERT INTO t SELECT -i FROM n;",
                 nullptr, nullptr, nullptr);
    return QByteArray();
  });
  return feito.has_value() && QFileInfo(caminho + "-wal").size() > 0;
}

// The bytes of an entry's data in an archive, found by its local header.
qsizetype DadosDe(const QByteArray& zip, const QByteArray& name)
{
  for (qsizetype at = zip.indexOf("PK\x03\x04"); at >= 0; at = zip.indexOf("PK\x03\x04", at + 1)) {
    const int len = uchar(zip[at + 26]) | uchar(zip[at + 27]) << 8;
    const int extra = uchar(zip[at + 28]) | uchar(zip[at + 29]) << 8;
    if (zip.mid(at + 30, len) == name)
      return at + 30 + len + extra;
  }
  return -1;
}

}  // namespace

// A damaged entry, wherever it lies in the archive, is found before anything is written: the
// tree of today stays whole (no file of the backup beside today's, no new folder, no temporary)
// and the message names the entry. Also where a file of today stands in a folder's way, the
// damage is what is told.
TEST(ZipRestore, ADamagedEntryLeavesTheTreeAsItWas) {
  QTemporaryDir dir;
  const QString backup = dir.path() + "/backup";
  for (const char* nome : {"a.txt", "b.txt", "c.txt"})
    Write(backup + '/' + nome, QByteArray(nome) + " de ontem, no backup");
  Write(backup + "/novo/e.txt", "e do backup, numa pasta nova");
  Write(backup + "/z.bin", Texto(200000, 7));
  struct Caso {
    const char* entrada;
    int nivel;
    bool arquivoNoCaminho;  // today a file stands where the folder "novo" goes
  } casos[] = {
      {"a.txt", 0, false}, {"novo/e.txt", 0, false}, {"z.bin", 0, false}, {"z.bin", 6, false}, {"z.bin", 0, true},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(std::string(c.entrada) + " nível " + std::to_string(c.nivel) + (c.arquivoNoCaminho ? " arquivo no caminho" : ""));
    const QString archive = dir.path() + QStringLiteral("/ruim%1.zip").arg(n);
    zipio::ZipWriter zip;
    ASSERT_TRUE(zip.Open(archive, false, c.nivel));
    ASSERT_TRUE(zip.AddFolder(backup, "", true));
    ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
    QByteArray bytes = Read(archive);
    const qsizetype at = DadosDe(bytes, c.entrada);
    ASSERT_GT(at, 0);
    for (qsizetype i = at + 4; i < at + 12; ++i)
      bytes[i] = char(bytes[i] ^ 0x5A);
    Write(archive, bytes);

    const QString hoje = dir.path() + QStringLiteral("/hoje%1").arg(n++);
    for (const char* nome : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt"})
      Write(hoje + '/' + nome, QByteArray(nome) + " de hoje");
    if (c.arquivoNoCaminho)
      Write(hoje + "/novo", "um arquivo de hoje");
    const auto antes = Arvore(hoje);
    QString error;
    EXPECT_FALSE(zipio::ExtractAll(archive, hoje, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("danificado em \"%1\"").arg(c.entrada))) << error.toStdString();
    EXPECT_TRUE(error.contains("Nada foi restaurado")) << error.toStdString();
    EXPECT_EQ(Arvore(hoje), antes);
  }
}

// A rollback journal beside a database is rolled into it at its next opening: beside the
// database a restore brings back, one of today's database (a transaction cut off by a crash)
// would spoil it, and so would one the archive holds. The write-ahead log and its index go too;
// a journal-like name beside a file that is no database is restored and kept like any file.
TEST(ZipRestore, NoJournalIsLeftBesideARestoredDatabase) {
  QTemporaryDir dir;
  const QString backup = dir.path() + "/backup", hoje = dir.path() + "/hoje";
  auto banco = [](const QString& caminho, int linhas, char letra) {
    QDir().mkpath(QFileInfo(caminho).path());
    db::Database::CreateFromSchema(caminho, "CREATE TABLE t (x INTEGER, texto TEXT);");
    db::OpenDatabase(caminho)->Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
        "INSERT INTO t SELECT i, replace(hex(zeroblob(1500)), '0', ?) FROM n",
        {linhas, QString(QChar(letra))});
  };
  banco(backup + "/dados.mdb", 150, 'b');
  banco(hoje + "/dados.mdb", 300, 'h');
  // Today's database crashed in the middle of a transaction that spilled into the file.
  ASSERT_TRUE(morta::Executa([&] {
    sqlite3* h = nullptr;
    sqlite3_open(QFile::encodeName(hoje + "/dados.mdb").constData(), &h);
    sqlite3_exec(h, "PRAGMA synchronous=OFF; PRAGMA cache_size=2; BEGIN; UPDATE t SET x = -x, texto = upper(texto) || 'x';", nullptr, nullptr,
                 nullptr);
    return QByteArray();
  }));
  const QByteArray quente = Read(hoje + "/dados.mdb-journal");
  ASSERT_GT(quente.size(), 4096) << "the crash left a hot journal";
  Write(dir.path() + "/diario/dados.mdb-journal", quente);  // beside the backup's database it would be rolled in there
  Write(dir.path() + "/diario/leia.txt-journal", "não é um banco");
  Write(hoje + "/dados.mdb-wal", Texto(5000, 3));
  Write(hoje + "/dados.mdb-shm", Texto(5000, 4));
  Write(hoje + "/leia.txt-wal", "fica");

  const QString archive = dir.path() + "/backup.zip";
  zipio::ZipWriter zip;
  ASSERT_TRUE(zip.Open(archive, false));
  ASSERT_TRUE(zip.AddFile(backup + "/dados.mdb", "dados.mdb")) << zip.errorText().toStdString();
  for (const char* nome : {"dados.mdb-journal", "leia.txt-journal"})
    ASSERT_TRUE(zip.AddFile(dir.path() + "/diario/" + nome, nome)) << zip.errorText().toStdString();
  ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  QString error;
  ASSERT_TRUE(zipio::ExtractAll(archive, hoje, &error)) << error.toStdString();

  EXPECT_EQ(QDir(hoje).entryList(QDir::Files | QDir::Hidden, QDir::Name),
            QStringList({"dados.mdb", "leia.txt-journal", "leia.txt-wal"}));
  auto restaurado = db::OpenDatabase(hoje + "/dados.mdb");
  EXPECT_EQ(restaurado->Scalar("pragma integrity_check").toString(), "ok");
  EXPECT_EQ(restaurado->Scalar("select count(*) from t").toInt(), 150);
  EXPECT_EQ(restaurado->Scalar("select count(*) from t where x > 0 and texto like 'b%'").toInt(), 150)
      << "the pages of today's database rolled into the backup's";
}

// A restore that cannot give a file its name leaves today's tree as it was, byte for byte,
// whatever stands in the way: a folder where a file goes, found before any file is renamed and
// named as such; another user's file in a shared folder (sticky: only its owner may replace it),
// refused only when its turn comes, after the database and another file took their names, which
// go back. Today's database keeps the committed rows its write-ahead log holds: the log goes only
// once every file has its name. Without the obstacle the same archive is restored whole.
TEST(ZipRestore, ANameRefusedMidwayLeavesTodaysTreeAndItsDatabaseLogAsTheyWere) {
  QTemporaryDir dir;
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
  const QString backup = dir.path() + "/backup";
  ASSERT_TRUE(QDir().mkpath(backup));
  db::Database::CreateFromSchema(backup + "/dados.mdb", "CREATE TABLE t (x INTEGER);");
  db::OpenDatabase(backup + "/dados.mdb")
      ->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) INSERT INTO t SELECT i FROM n");
  Write(backup + "/a.txt", "a do backup");
  Write(backup + "/comum/z.txt", "z do backup");
  const QString archive = dir.path() + "/backup.zip";
  {
    zipio::ZipWriter zip;
    ASSERT_TRUE(zip.Open(archive, false));
    for (const char* nome : {"dados.mdb", "a.txt", "comum/z.txt"})  // in this order: z.txt's turn comes last
      ASSERT_TRUE(zip.AddFile(backup + '/' + nome, nome)) << zip.errorText().toStdString();
    ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  }
  ASSERT_EQ(zipio::ListEntries(archive), QStringList({"dados.mdb", "a.txt", "comum/z.txt"}));
  // The restore's notes where the user the restore runs as may write them.
  const QString notas = dir.path() + "/notas";
  ASSERT_TRUE(QDir().mkpath(notas));
  ASSERT_EQ(::chmod(QFile::encodeName(notas).constData(), 0777), 0);
  zipio::SetRestoreTestHooks(notas, {}, false);
  const auto semNotas = qScopeGuard([] { zipio::SetRestoreTestHooks({}, {}, false); });

  // Today's tree: its database's last 100 rows committed to the write-ahead log only, as a
  // workstation that stopped without closing leaves them.
  auto hoje = [&](const QString& pasta) {
    ASSERT_TRUE(QDir().mkpath(pasta + "/comum"));
    ASSERT_TRUE(BancoComLog(pasta + "/dados.mdb"));
    Write(pasta + "/a.txt", "a de hoje");
    for (const QString& p : {pasta, pasta + "/comum"})
      ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0);
  };
  enum Obstaculo { Pasta, Arquivo, OutroUsuario };
  const struct {
    const char* nome;
    Obstaculo obstaculo;
    const char* nomeado;  // the path the message names, below today's folder
    const char* motivo;
  } casos[] = {
      {"pasta no lugar do arquivo", Pasta, "comum/z.txt", "há uma pasta com esse nome"},
      {"arquivo no lugar da pasta", Arquivo, "comum", "Não foi possível criar a pasta"},
      {"arquivo de outro usuario", OutroUsuario, "comum/z.txt", "Nada foi restaurado"},
  };
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString pasta = dir.path() + QStringLiteral("/hoje%1").arg(n++);
    ASSERT_NO_FATAL_FAILURE(hoje(pasta));
    if (c.obstaculo == Pasta) {
      Write(pasta + "/comum/z.txt/dentro.txt", "numa pasta de hoje");
    } else if (c.obstaculo == Arquivo) {
      ASSERT_TRUE(QDir(pasta + "/comum").removeRecursively());
      Write(pasta + "/comum", "um arquivo de hoje");
    } else {
      Write(pasta + "/comum/z.txt", "z de hoje, de outro usuário");
      ASSERT_EQ(::chmod(QFile::encodeName(pasta + "/comum").constData(), 01777), 0);
    }
    const auto antes = Arvore(pasta);
    // As a user of its own, so that the file of the tests' user is another user's.
    const auto resposta = comousuario::Executa([&] {
      QString error;
      return zipio::ExtractAll(archive, pasta, &error) ? QByteArray("restaurado") : error.toUtf8();
    });
    ASSERT_TRUE(resposta.has_value());
    const QString error = QString::fromUtf8(*resposta);
    if (c.obstaculo == OutroUsuario && ::geteuid() != 0) {
      // Without root there is no other user: the restore goes through; the refusal is
      // checked where the tests run as root.
      EXPECT_EQ(error, "restaurado");
      continue;
    }
    EXPECT_TRUE(error.contains(pasta + '/' + c.nomeado)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.motivo))) << error.toStdString();
    EXPECT_EQ(Arvore(pasta), antes);
    auto banco = db::OpenDatabase(pasta + "/dados.mdb");
    EXPECT_EQ(banco->Scalar("select count(*) from t where x < 0").toInt(), 100) << "the rows the log held";
  }

  // Where nothing stands in the way, today's files and log give way to the backup's.
  const QString livre = dir.path() + "/livre";
  ASSERT_NO_FATAL_FAILURE(hoje(livre));
  Write(livre + "/comum/z.txt", "z de hoje");
  QString error;
  ASSERT_TRUE(zipio::ExtractAll(archive, livre, &error)) << error.toStdString();
  EXPECT_EQ(Arvore(livre).keys(), QStringList({"a.txt", "comum/", "comum/z.txt", "dados.mdb"}));
  EXPECT_EQ(Read(livre + "/a.txt"), "a do backup");
  EXPECT_EQ(Read(livre + "/comum/z.txt"), "z do backup");
  auto restaurado = db::OpenDatabase(livre + "/dados.mdb");
  EXPECT_EQ(restaurado->Scalar("pragma integrity_check").toString(), "ok");
  EXPECT_EQ(restaurado->Scalar("select count(*) from t where x > 0").toInt(), 150);
  EXPECT_EQ(restaurado->Scalar("select count(*) from t").toInt(), 150);
}

// A restore killed at any step after its files are written (as a power failure cuts it) leaves,
// once the next start looks, today's tree or the backup's, byte for byte, never a mix: where the
// folder swaps two names in one step and where it cannot (FAT, exFAT). Today's database keeps the
// rows its write-ahead log holds until the backup's takes its place. The next restore finishes
// or undoes the cut one before it begins. The start that looks is another user's, with a state
// folder of its own, on another workstation that mounts the shared folder elsewhere (the
// restorer's path is not there for it): the note, kept beside the data, names the files from
// the folder it sits in. A copy of the folder at another path is not the folder: a start there
// leaves the note as it is and says so, and the restorer's own start still applies it.
TEST(ZipRestore, ARestoreKilledAtAnyStepLeavesTodaysTreeOrTheBackups) {
  QTemporaryDir dir;
  // A data folder shared by the users of the workstations: what either makes, the other may change.
  const mode_t mascara = ::umask(0);
  const auto voltaMascara = qScopeGuard([mascara] { ::umask(mascara); });
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  const QString backup = dir.path() + "/backup", modelo = dir.path() + "/modelo", notas = dir.path() + "/notas";
  ASSERT_TRUE(QDir().mkpath(backup));
  db::Database::CreateFromSchema(backup + "/dados.mdb", "CREATE TABLE t (x INTEGER);");
  db::OpenDatabase(backup + "/dados.mdb")
      ->Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) INSERT INTO t SELECT i FROM n");
  Write(backup + "/a.txt", "a do backup");
  Write(backup + "/comum/z.txt", "z do backup");
  Write(backup + "/novo/n.txt", "só no backup");
  const QString archive = dir.path() + "/backup.zip";
  {
    zipio::ZipWriter zip;
    ASSERT_TRUE(zip.Open(archive, false));
    for (const char* nome : {"a.txt", "dados.mdb", "novo/n.txt", "comum/z.txt"})
      ASSERT_TRUE(zip.AddFile(backup + '/' + nome, nome)) << zip.errorText().toStdString();
    ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  }
  // Today's tree: the last rows of its database committed to the write-ahead log only.
  ASSERT_TRUE(QDir().mkpath(modelo + "/comum"));
  ASSERT_TRUE(BancoComLog(modelo + "/dados.mdb"));
  Write(modelo + "/a.txt", "a de hoje");
  Write(modelo + "/comum/z.txt", "z de hoje");
  Write(modelo + "/so-hoje.txt", "fica");
  const auto hoje = Arvore(modelo);
  auto copia = [&](const QString& pasta) {
    for (auto it = hoje.cbegin(); it != hoje.cend(); ++it)
      if (it.key().endsWith('/'))
        QDir().mkpath(pasta + '/' + it.key());
      else
        Write(pasta + '/' + it.key(), it.value());
  };
  zipio::SetRestoreTestHooks(notas, {}, false);
  const QString inteira = dir.path() + "/inteira";
  copia(inteira);
  QString error;
  ASSERT_TRUE(zipio::ExtractAll(archive, inteira, &error)) << error.toStdString();
  const auto restaurada = Arvore(inteira);
  ASSERT_NE(restaurada, hoje);
  ASSERT_EQ(restaurada.value("a.txt"), "a do backup");
  ASSERT_FALSE(restaurada.contains("dados.mdb-wal"));

  // The shared folder as each workstation mounts it.
  const QString compartilhada = dir.path() + "/compartilhada", estacao1 = dir.path() + "/estacao1",
                estacao2 = dir.path() + "/estacao2";
  ASSERT_TRUE(QDir().mkpath(compartilhada));
  ASSERT_TRUE(QFile::link(compartilhada, estacao1));
  ASSERT_TRUE(QFile::link(compartilhada, estacao2));
  int n = 0, copias = 0;
  for (const bool troca : {true, false}) {
    int voltou = 0, concluiu = 0;
    for (int passo = 1;; ++passo) {
      SCOPED_TRACE(QStringLiteral("%1, morta no passo %2").arg(troca ? "troca de nomes" : "sem troca").arg(passo).toStdString());
      const QString nome = QStringLiteral("hoje%1").arg(n++);
      const QString pasta = estacao1 + '/' + nome;
      copia(pasta);
      const auto resposta = morta::Executa([&] {
        int dados = 0;
        zipio::SetRestoreTestHooks(notas, [&] {
          if (++dados == passo)
            ::raise(SIGKILL);
        }, !troca);
        QString e;
        return zipio::ExtractAll(archive, pasta, &e) ? QByteArray("fim") : e.toUtf8();
      });
      ASSERT_TRUE(resposta.has_value());
      if (*resposta == "fim")  // ran through: every step was cut once
        break;
      ASSERT_TRUE(resposta->isEmpty()) << resposta->toStdString();
      ASSERT_LT(passo, 60);
      // The next start, or on one of them the next restore of the same archive.
      if (passo == 3) {
        ASSERT_TRUE(zipio::ExtractAll(archive, pasta, &error)) << error.toStdString();
        EXPECT_EQ(Arvore(pasta), restaurada);
        continue;
      }
      // A copy of the folder elsewhere, note and all: nothing there is applied or removed.
      if (passo == 4) {
        const QString copia = dir.path() + QStringLiteral("/copia%1").arg(copias++);
        ASSERT_EQ(QProcess::execute("cp", {"-a", pasta, copia}), 0);
        const auto antes = Arvore(copia);
        const auto naCopia = comousuario::Executa([&] {
          zipio::SetRestoreTestHooks(dir.path() + "/estado-do-outro", {}, false);
          QStringList mantidas;
          const int feitas = zipio::FinishCutRestores({copia}, &mantidas);
          return QByteArray::number(feitas) + ' ' + mantidas.join('|').toUtf8();
        });
        ASSERT_TRUE(naCopia.has_value());
        EXPECT_TRUE(naCopia->startsWith("0 A restauração interrompida anotada em " + QFile::encodeName(copia)))
            << naCopia->toStdString();
        EXPECT_TRUE(naCopia->contains("A anotação foi mantida")) << naCopia->toStdString();
        EXPECT_EQ(Arvore(copia), antes);
        EXPECT_EQ(QDir(copia + "/.nordelix-restauracao").entryList({"*.diario"}, QDir::Files).size(), 1);
      }
      // Looking at the folder restored into, or at one below it that a start knows (the data
      // folder below the installation's folder restored whole), from the other workstation.
      const QString olhada = estacao2 + '/' + nome + (passo % 2 ? "" : "/comum");
      ASSERT_TRUE(QFile::rename(estacao1, estacao1 + ".fora"));
      const auto outro = comousuario::Executa([&] {
        zipio::SetRestoreTestHooks(dir.path() + "/estado-do-outro", {}, false);
        return QByteArray::number(zipio::FinishCutRestores({olhada}));
      });
      ASSERT_TRUE(QFile::rename(estacao1 + ".fora", estacao1));
      ASSERT_TRUE(outro.has_value());
      EXPECT_EQ(*outro, "1");
      const auto depois = Arvore(pasta);
      EXPECT_TRUE(depois == hoje || depois == restaurada) << QStringList(depois.keys()).join(' ').toStdString();
      (depois == hoje ? voltou : concluiu)++;
      auto banco = db::OpenDatabase(pasta + "/dados.mdb");
      EXPECT_EQ(banco->Scalar("pragma integrity_check").toString(), "ok");
      EXPECT_EQ(banco->Scalar("select count(*) from t").toInt(), depois == hoje ? 100 : 150);
    }
    EXPECT_GT(voltou, 0);
    EXPECT_GT(concluiu, 0);
  }
  EXPECT_EQ(copias, 2);
  EXPECT_TRUE(QDir(notas).entryList(QDir::Files | QDir::Hidden).isEmpty());
  zipio::SetRestoreTestHooks({}, {}, false);
}

// A note of an older release names every file by its whole path: a start applies it where those
// paths lead (the workstation that restored), and one where they lead nowhere leaves it where it
// is and says so.
TEST(ZipRestore, AnOlderNoteWithWholePathsIsAppliedWhereTheyLeadAndKeptElsewhere) {
  QTemporaryDir dir;
  const QString backup = dir.path() + "/backup", notas = dir.path() + "/notas";
  Write(backup + "/a.txt", "a do backup");
  Write(backup + "/b.txt", "b do backup");
  const QString archive = dir.path() + "/backup.zip";
  {
    zipio::ZipWriter zip;
    ASSERT_TRUE(zip.Open(archive, false));
    for (const char* nome : {"a.txt", "b.txt"})
      ASSERT_TRUE(zip.AddFile(backup + '/' + nome, nome)) << zip.errorText().toStdString();
    ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  }
  const QString pasta = dir.path() + "/hoje", movida = dir.path() + "/hoje-movida";
  Write(pasta + "/a.txt", "a de hoje");
  Write(pasta + "/b.txt", "b de hoje");
  const auto hoje = Arvore(pasta);
  // Killed with the first file in its place and the second not.
  const auto resposta = morta::Executa([&] {
    int passos = 0;
    zipio::SetRestoreTestHooks(notas, [&] {
      if (++passos == 2)
        ::raise(SIGKILL);
    }, false);
    QString e;
    return zipio::ExtractAll(archive, pasta, &e) ? QByteArray("fim") : e.toUtf8();
  });
  ASSERT_TRUE(resposta.has_value() && resposta->isEmpty());
  ASSERT_EQ(Read(pasta + "/a.txt"), "a do backup");
  ASSERT_EQ(Read(pasta + "/b.txt"), "b de hoje");

  // The note as an older release wrote it: its first line, no folder line, whole paths.
  const QString pastaNotas = pasta + "/.nordelix-restauracao";
  const QStringList achadas = QDir(pastaNotas).entryList({"*.diario"}, QDir::Files);
  ASSERT_EQ(achadas.size(), 1);
  const QString nota = pastaNotas + '/' + achadas[0];
  const QByteArray raiz = QFile::encodeName(pasta);
  QByteArray velha;
  for (const QByteArray& linha : Read(nota).split('\n')) {
    QList<QByteArray> c = linha.split(' ');
    if (c[0] == "NORDELIX-RESTAURACAO") {
      velha += "NORDELIX-RESTAURACAO 1\n";
      continue;
    }
    const int caminhos = c[0] == "F" ? 3 : c[0] == "S" ? 2 : c[0] == "D" ? 1 : 0;
    if (caminhos == 0)
      continue;
    for (int k = 1; k <= caminhos; ++k) {
      const QByteArray relativo = QByteArray::fromBase64(c[k]);
      ASSERT_FALSE(relativo.startsWith('/')) << relativo.toStdString();
      c[k] = (relativo == "." ? raiz : raiz + '/' + relativo).toBase64();
    }
    velha += c.join(' ') + '\n';
  }
  Write(nota, velha);

  // Seen at another path, where the paths it names lead nowhere: kept, and said.
  ASSERT_TRUE(QFile::rename(pasta, movida));
  const auto antes = Arvore(movida);
  QStringList mantidas;
  EXPECT_EQ(zipio::FinishCutRestores({movida}, &mantidas), 0);
  ASSERT_EQ(mantidas.size(), 1);
  EXPECT_TRUE(mantidas[0].contains("não existe nesta estação")) << mantidas[0].toStdString();
  EXPECT_EQ(Arvore(movida), antes);
  // Nor is a restore or a backup made over the folder it leaves mixed: the note would later be
  // applied on top of the new restore, and the backup would keep the mix.
  QString erro;
  EXPECT_FALSE(zipio::ExtractAll(archive, movida, &erro));
  EXPECT_TRUE(erro.contains("A anotação foi mantida") && erro.contains("Nada foi restaurado.")) << erro.toStdString();
  EXPECT_EQ(Arvore(movida), antes);
  {
    zipio::ZipWriter zip;
    ASSERT_TRUE(zip.Open(dir.path() + "/copia-do-dia.zip", false));
    EXPECT_FALSE(zip.AddFolder(movida, QStringLiteral("hoje"), true, QStringLiteral("*")));
    EXPECT_TRUE(zip.errorText().contains("não foi copiada")) << zip.errorText().toStdString();
  }
  EXPECT_EQ(Arvore(movida), antes);
  // Where they lead, it is undone.
  ASSERT_TRUE(QFile::rename(movida, pasta));
  mantidas.clear();
  EXPECT_EQ(zipio::FinishCutRestores({pasta}, &mantidas), 1);
  EXPECT_TRUE(mantidas.isEmpty());
  EXPECT_EQ(Arvore(pasta), hoje);
  zipio::SetRestoreTestHooks({}, {}, false);
}

// Two names that differ only in case (files, or folders on the way) are one name where the
// target does not tell them apart, as on a FAT or exFAT drive: refused, naming both, writing
// nothing. Where the target tells them apart (this test's own folder) both come back.
TEST(ZipRestore, NamesOneFolderCannotTellApartAreRefused) {
  QTemporaryDir dir;
  auto arquivo = [&](const QString& nome, const QList<QByteArray>& entradas) {
    const QString caminho = dir.path() + '/' + nome;
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(caminho).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    for (const QByteArray& e : entradas) {
      if (e.endsWith('/'))
        zip_dir_add(za, e.chopped(1).constData(), ZIP_FL_ENC_UTF_8);
      else
        zip_file_add(za, e.constData(), zip_source_buffer(za, e.constData(), zip_uint64_t(e.size()), 0), ZIP_FL_ENC_UTF_8);
    }
    EXPECT_EQ(zip_close(za), 0);
    return caminho;
  };
  struct Caso {
    QList<QByteArray> entradas;
    const char* um;  // the pair named; nullptr when the archive is restored
    const char* outro;
  } casos[] = {
      {{"Nota.txt", "nota.txt"}, "Nota.txt", "nota.txt"},
      {{"A/x.txt", "b.txt", "a/y.txt"}, "A", "a"},
      {{"NFe/", "nfe/1.xml"}, "NFe", "nfe"},
      {{"Arquivo", "arquivo/1.xml"}, "Arquivo", "arquivo"},
      {{"Ação.txt", "AÇÃO.txt"}, "Ação.txt", "AÇÃO.txt"},
      {{"NFe/1.xml", "NFe/2.xml", "NFe/", "outra/1.xml"}, nullptr, nullptr},
  };
  int n = 0;
  zipio::SetCaseAnswer(false);
  for (const Caso& c : casos) {
    const QString archive = arquivo(QStringLiteral("caixa%1.zip").arg(n), c.entradas);
    SCOPED_TRACE(archive.toStdString());
    const QString out = dir.path() + QStringLiteral("/fat%1").arg(n++);
    QString error;
    if (!c.um) {
      EXPECT_TRUE(zipio::ExtractAll(archive, out, &error)) << error.toStdString();
      EXPECT_EQ(Read(out + "/NFe/2.xml"), "NFe/2.xml");
      continue;
    }
    EXPECT_FALSE(zipio::ExtractAll(archive, out, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("\"%1\" e \"%2\"").arg(QString::fromUtf8(c.um), QString::fromUtf8(c.outro))))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
  }
  zipio::SetCaseAnswer(std::nullopt);
  QString error;
  ASSERT_TRUE(zipio::ExtractAll(dir.path() + "/caixa0.zip", dir.path() + "/aqui", &error)) << error.toStdString();
  EXPECT_EQ(Read(dir.path() + "/aqui/Nota.txt"), "Nota.txt");
  EXPECT_EQ(Read(dir.path() + "/aqui/nota.txt"), "nota.txt");
}

namespace {

// n databases of three rows in pasta, base00.mdb and on.
void Bancos(const QString& pasta, int n)
{
  db::Database::CreateFromSchema(pasta + "/base00.mdb", "CREATE TABLE t (x INTEGER);");
  {
    auto d = db::OpenDatabase(pasta + "/base00.mdb");
    d->Execute("insert into t values (1), (2), (3)");
  }
  for (int i = 1; i < n; ++i)
    ASSERT_TRUE(QFile::copy(pasta + "/base00.mdb", pasta + QStringLiteral("/base%1.mdb").arg(i, 2, 10, QChar('0'))));
}

}  // namespace

// The databases are copied on a few threads, however many there are; and when the system
// starts no thread at all the archive fails with its message, the program goes on. Run as a
// user whose number of threads is limited (root's is not).
TEST(ZipDatabases, ManyDatabasesUnderALimitOfThreads) {
  QTemporaryDir dir;
  const QString pasta = dir.path() + "/dados", poucos = dir.path() + "/poucos", textos = dir.path() + "/textos";
  ASSERT_TRUE(QDir().mkpath(pasta));
  ASSERT_NO_FATAL_FAILURE(Bancos(pasta, 60));
  ASSERT_TRUE(QDir().mkpath(poucos));
  ASSERT_TRUE(QFile::copy(pasta + "/base00.mdb", poucos + "/base.mdb"));
  Write(textos + "/a.txt", "sem banco");
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);

  struct Caso {
    const char* nome;
    QString pasta;
    rlim_t tarefas;  // of the user, this process included
    const char* falha;  // in the message; nullptr when the archive must be whole
  };
  const Caso casos[] = {
      {"60 bancos, 8 tarefas", pasta, 8, nullptr},
      {"um banco, nenhuma tarefa", poucos, 1, "banco de dados"},
      {"sem banco, nenhuma tarefa", textos, 1, "tarefas"},
  };
  int n = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nome);
    const QString archive = dir.path() + QStringLiteral("/muitos%1.zip").arg(n++);
    const auto resposta = comousuario::Executa(
        [&] {
          zipio::ZipWriter zip;
          const bool ok = zip.Open(archive, false) && zip.AddFolder(c.pasta, "", true) && zip.Close();
          return QByteArray(ok ? "ok|" : "falhou|") + zip.errorText().toUtf8();
        },
        c.tarefas, 60);  // a writer left waiting for compressors that never started is stopped
    ASSERT_TRUE(resposta.has_value()) << "the child ended abnormally or did not end within its time";
    if (!c.falha) {
      EXPECT_EQ(*resposta, "ok|");
      EXPECT_EQ(zipio::ListEntries(archive).size(), 60);
      EXPECT_EQ(UnzipTest(archive), QString());
    } else {
      EXPECT_TRUE(resposta->startsWith("falhou|")) << resposta->toStdString();
      EXPECT_TRUE(resposta->contains(c.falha)) << resposta->toStdString();
      EXPECT_FALSE(QFileInfo::exists(archive));
    }
  }
}

// The format keeps local time, as other zip programs read it, and nothing past 2107: a later
// date is stored as the last moment it holds, not as its day in 2107. Times by the C library,
// which reads them as other programs do.
TEST(ZipTimes, LocalTimesComeBackAndLaterDatesAreClampedWhole) {
  auto local = [](int ano, int mes, int dia, int hora, int minuto, int segundo) {
    struct tm t = Campos(ano, mes, dia, hora, minuto, segundo);
    t.tm_isdst = -1;
    return qint64(::mktime(&t));
  };
  QTemporaryDir dir;
  const QString origem = dir.path() + "/origem";
  const qint64 hoje = local(2023, 7, 14, 9, 41, 36), futuro = local(2150, 1, 1, 10, 0, 0);
  for (const auto& [nome, quando] : {std::pair{"hoje.txt", hoje}, std::pair{"futuro.txt", futuro}}) {
    Write(origem + '/' + nome, nome);
    const struct timespec tempos[2] = {{time_t(quando), 0}, {time_t(quando), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(origem + '/' + nome).constData(), tempos, 0), 0);
  }
  zipio::ZipWriter zip;
  ASSERT_TRUE(zip.Open(dir.path() + "/t.zip", false));
  ASSERT_TRUE(zip.AddFolder(origem, "", true));
  ASSERT_TRUE(zip.Close()) << zip.errorText().toStdString();
  ASSERT_TRUE(zipio::ExtractAll(dir.path() + "/t.zip", dir.path() + "/volta"));
  auto volta = [&](const char* nome) {
    struct stat st {};
    ::stat(QFile::encodeName(dir.path() + "/volta/" + nome).constData(), &st);
    return qint64(st.st_mtim.tv_sec);
  };
  EXPECT_EQ(volta("hoje.txt"), hoje);
  EXPECT_EQ(volta("futuro.txt"), local(2107, 12, 31, 23, 59, 58));
}

// The same where local time is not UTC, as the tests' machines keep it: the time zone is taken
// when the program starts, so the test runs again in a program of its own.
TEST(ZipTimes, AlsoInBrazilsTimeZone) {
  if (qgetenv("TZ") == "America/Sao_Paulo")
    GTEST_SKIP() << "already in it";
  QProcess p;
  QProcessEnvironment ambiente = AmbienteDoFilho();
  ambiente.insert("TZ", "America/Sao_Paulo");
  p.setProcessEnvironment(ambiente);
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ZipTimes.LocalTimesComeBackAndLaterDatesAreClampedWhole"});
  ASSERT_TRUE(p.waitForFinished(60000));
  const QByteArray saida = p.readAll();
  EXPECT_EQ(p.exitCode(), 0) << saida.toStdString();
  EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
}

namespace {

// What lstat says of a path, and its modification time in seconds.
qint64 Quando(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : -1;
}

void Data(const QString& path, qint64 quando)
{
    const struct timespec tempos[2] = {{time_t(quando), 0}, {time_t(quando), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), tempos, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

}  // namespace

// A folder reached through a link goes in as the folder it leads to, under the link's name;
// a link that leads back up the tree (directly or through another link) or nowhere fails the
// backup naming it, and no archive is left: never a backup that quietly lacks the folder.
TEST(ZipLinks, AFolderReachedThroughALinkIsPackedAsItOrTheBackupFailsNamingIt)
{
    struct Caso {
        const char* nome;
        std::vector<std::pair<const char*, const char*>> links;  // below the root: link, what it points to
        QStringList entradas;  // besides "a.txt"; empty when it must fail
        const char* falha;     // the link named, below dados
        const char* motivo;
    };
    const Caso casos[] = {
        {"pasta fora da arvore", {{"dados/anexos", "../fora"}}, {"anexos/", "anexos/nota.xml", "anexos/sub/", "anexos/sub/b.txt"}, nullptr, nullptr},
        {"pasta da propria arvore", {{"dados/B", "A"}}, {"A/", "A/f.txt", "B/", "B/f.txt"}, nullptr, nullptr},
        {"atalho para atalho", {{"dados/l2", "../l1"}, {"l1", "fora"}}, {"l2/", "l2/nota.xml", "l2/sub/", "l2/sub/b.txt"}, nullptr, nullptr},
        {"de volta para cima", {{"dados/A/volta", ".."}}, {}, "A/volta", "leva de volta"},
        {"para si mesma", {{"dados/eu", "."}}, {}, "eu", "leva de volta"},
        {"ciclo fora da arvore", {{"dados/c", "../ciclo"}, {"ciclo/de-novo", "../ciclo"}}, {}, "c/de-novo", "leva de volta"},
        {"atalho quebrado", {{"dados/sumiu", "../nao-existe"}}, {}, "sumiu", "não existe"},
    };
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const QString raiz = dir.path(), dados = raiz + "/dados";
        Write(dados + "/a.txt", "a");
        if (QString(c.nome) == "pasta da propria arvore")
            Write(dados + "/A/f.txt", "f");
        if (QString(c.nome) == "de volta para cima")
            Write(dados + "/A/f.txt", "f");
        Write(raiz + "/fora/nota.xml", "<nota/>");
        Write(raiz + "/fora/sub/b.txt", "b");
        QDir().mkpath(raiz + "/ciclo");
        for (const auto& [link, alvo] : c.links)
            ASSERT_EQ(::symlink(alvo, QFile::encodeName(raiz + '/' + link).constData()), 0) << link;
        const QString archive = raiz + QStringLiteral("/l%1.zip").arg(n++);
        zipio::ZipWriter w;
        ASSERT_TRUE(w.Open(archive, false));
        const bool ok = w.AddFolder(dados, "", true) && w.Close();
        if (c.falha) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(w.errorText().contains(dados + '/' + c.falha)) << w.errorText().toStdString();
            EXPECT_TRUE(w.errorText().contains(QString::fromUtf8(c.motivo))) << w.errorText().toStdString();
            EXPECT_FALSE(QFileInfo::exists(archive));
            continue;
        }
        ASSERT_TRUE(ok) << w.errorText().toStdString();
        EXPECT_EQ(Sorted(zipio::ListEntries(archive)), Sorted(c.entradas + QStringList{"a.txt"}));
        EXPECT_EQ(UnzipTest(archive), QString());
        const QString volta = raiz + "/volta";
        QString error;
        ASSERT_TRUE(zipio::ExtractAll(archive, volta, &error)) << error.toStdString();
        for (const QString& e : c.entradas) {
            const QFileInfo restaurado(volta + '/' + e);
            EXPECT_FALSE(restaurado.isSymLink()) << e.toStdString();
            if (e.endsWith('/')) {
                EXPECT_TRUE(restaurado.isDir()) << e.toStdString();
            } else {
                EXPECT_EQ(Read(volta + '/' + e), Read(dados + '/' + e)) << e.toStdString();
            }
        }
    }
}

// What is there but is no file fails the backup saying what it is, not that it is missing or
// unreadable; a link to nothing says where it points. By the folder and file by file.
TEST(ZipSources, WhatIsNoFileFailsSayingWhatItIs)
{
    QTemporaryDir dir;
    const QString fontes = dir.path() + "/fontes";
    ASSERT_TRUE(QDir().mkpath(fontes));
    const QByteArray f = QFile::encodeName(fontes);
    ASSERT_EQ(::mkfifo((f + "/fila").constData(), 0644), 0);
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    struct sockaddr_un endereco {};
    endereco.sun_family = AF_UNIX;
    const QByteArray caminhoSocket = f + "/tomada";
    ASSERT_LT(size_t(caminhoSocket.size()), sizeof endereco.sun_path);
    std::memcpy(endereco.sun_path, caminhoSocket.constData(), size_t(caminhoSocket.size()));
    ASSERT_EQ(::bind(s, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco), 0);
    ASSERT_EQ(::symlink("/dev/null", (f + "/nulo").constData()), 0);
    ASSERT_EQ(::mkfifo((f + "/outra-fila").constData(), 0644), 0);  // stays here
    ASSERT_EQ(::symlink((f + "/outra-fila").constData(), (f + "/para-fila").constData()), 0);
    ASSERT_EQ(::symlink("nao-existe.txt", (f + "/quebrado").constData()), 0);
    struct Caso {
        const char* nome;
        const char* motivo;
    };
    const Caso casos[] = {
        {"fila", "não é um arquivo comum (é um pipe (FIFO))"},
        {"tomada", "não é um arquivo comum (é um socket)"},
        {"nulo", "não é um arquivo comum (é um dispositivo)"},
        {"para-fila", "não é um arquivo comum (é um pipe (FIFO))"},
        {"quebrado", "aponta para nao-existe.txt, que não existe"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString pasta = dir.path() + "/so-" + c.nome;
        Write(pasta + "/antes.txt", "antes");
        ASSERT_TRUE(QFile::rename(fontes + '/' + c.nome, pasta + '/' + c.nome));
        for (const bool porPasta : {true, false}) {
            const QString archive = dir.path() + "/x.zip";
            zipio::ZipWriter w;
            ASSERT_TRUE(w.Open(archive, false));
            const bool ok = porPasta ? w.AddFolder(pasta, "", true) && w.Close()
                                     : w.AddFile(pasta + '/' + c.nome, c.nome) && w.Close();
            EXPECT_FALSE(ok) << porPasta;
            EXPECT_TRUE(w.errorText().contains(pasta + '/' + c.nome)) << w.errorText().toStdString();
            EXPECT_TRUE(w.errorText().contains(QString::fromUtf8(c.motivo))) << w.errorText().toStdString();
            EXPECT_FALSE(QFileInfo::exists(archive));
        }
    }
    ::close(s);
}

// A file that gives its name to a pipe between the listing and its reading (nobody writes the
// pipe) fails the archive saying what it is, as a pipe listed does: it is not waited on, and
// nothing is left behind. In a child, so that a backup that waits fails the test at the alarm.
TEST(ZipSources, AFileSwappedForAPipeAfterTheListingIsRefusedNotWaitedOn)
{
    QTemporaryDir dir;
    const QString pasta = dir.path() + "/dados", archive = dir.path() + "/saida/x.zip";
    Write(pasta + "/a.txt", "a");
    Write(pasta + "/b.txt", "b");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/saida"));
    const auto resposta = comousuario::NoFilho(
        [&]() -> QByteArray {
            zipio::ZipWriter w;
            if (!w.Open(archive, false) || !w.AddFolder(pasta, "", true))
                return "não listou: " + w.errorText().toUtf8();
            const QByteArray b = QFile::encodeName(pasta + "/b.txt");
            if (::unlink(b.constData()) != 0 || ::mkfifo(b.constData(), 0644) != 0)
                return "sem pipe";
            return w.Close() ? QByteArray("fechou") : w.errorText().toUtf8();
        },
        20);
    ASSERT_TRUE(resposta.has_value()) << "the backup waited on the pipe";
    EXPECT_EQ(QString::fromUtf8(*resposta),
              QStringLiteral("%1/b.txt não é um arquivo comum (é um pipe (FIFO)) e não pode entrar no backup.").arg(pasta));
    EXPECT_EQ(QDir(dir.path() + "/saida").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

namespace {

// The local time zone for a stretch of a test; the C library reads it again at once.
class FusoHorario {
public:
    explicit FusoHorario(const char* fuso) : antes_(qgetenv("TZ")), tinha_(qEnvironmentVariableIsSet("TZ"))
    {
        Muda(fuso);
    }
    ~FusoHorario()
    {
        if (tinha_)
            qputenv("TZ", antes_);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    static void Muda(const char* fuso)
    {
        qputenv("TZ", fuso);
        ::tzset();
    }

private:
    QByteArray antes_;
    bool tinha_;
};

qint64 Utc(int ano, int mes, int dia, int hora, int minuto, int segundo)
{
    struct tm t = Campos(ano, mes, dia, hora, minuto, segundo);
    return qint64(::timegm(&t));
}

}  // namespace

// Each file and folder comes back with its time to the second, in UTC whatever the time zones
// of the backup and of the restore: a backup made in Brazil and restored on a machine in UTC
// moves nothing. From 1970 to 2106 (the extended timestamp's unsigned four bytes); outside that
// the DOS time, which is the local time of the backup in two-second steps from 1980 to 2107.
// unzip, 7-Zip and bsdtar give the same times back.
TEST(ZipTimes, TimesComeBackToTheSecondWhateverTheTimeZones)
{
    struct Caso {
        const char* nome;
        qint64 quando;
        qint64 volta;  // restored in UTC from a backup made in São Paulo (UTC-3 in those years)
        bool exato;    // by the extended timestamp, which every reader takes
    };
    const qint64 ultimo = 0xFFFFFFFFLL;  // 2106-02-07 06:28:15 UTC
    const Caso casos[] = {
        {"segundo impar.txt", Utc(2024, 3, 5, 17, 5, 9), Utc(2024, 3, 5, 17, 5, 9), true},
        {"o primeiro.txt", 0, 0, true},
        {"anos setenta.txt", Utc(1975, 6, 1, 12, 34, 57), Utc(1975, 6, 1, 12, 34, 57), true},
        {"antes de 1980.txt", Utc(1979, 12, 31, 23, 59, 59), Utc(1979, 12, 31, 23, 59, 59), true},
        {"depois de 2038.txt", Utc(2038, 1, 19, 3, 14, 9), Utc(2038, 1, 19, 3, 14, 9), true},
        {"o ultimo.txt", ultimo, ultimo, true},
        // The DOS time, local to the backup (03:28:16 in São Paulo), read as UTC.
        {"depois do ultimo.txt", ultimo + 1, Utc(2106, 2, 7, 3, 28, 16), false},
        {"antes de 1970.txt", -1, Utc(1980, 1, 1, 0, 0, 0), false},
        {"em 2110.txt", Utc(2110, 5, 6, 7, 8, 9), Utc(2107, 12, 31, 23, 59, 58), false},
    };
    QTemporaryDir dir;
    const QString origem = dir.path() + "/origem";
    for (const Caso& c : casos)
        Write(origem + "/pasta/" + c.nome, c.nome);
    Write(origem + "/pasta/sub/dentro.txt", "x");
    for (const Caso& c : casos)
        Data(origem + "/pasta/" + c.nome, c.quando);
    const qint64 sub = Utc(2001, 2, 3, 4, 5, 7), pasta = Utc(2019, 11, 12, 13, 14, 15);
    Data(origem + "/pasta/sub/dentro.txt", sub);
    Data(origem + "/pasta/sub", sub);
    Data(origem + "/pasta", pasta);

    const QString archive = dir.path() + "/tempos.zip";
    FusoHorario fuso("America/Sao_Paulo");
    {
        zipio::ZipWriter w;
        ASSERT_TRUE(w.Open(archive, false));
        ASSERT_TRUE(w.AddFolder(origem, "", true)) << w.errorText().toStdString();
        ASSERT_TRUE(w.Close()) << w.errorText().toStdString();
    }
    FusoHorario::Muda("UTC");
    EXPECT_EQ(UnzipTest(archive), QString());
    QString error;
    ASSERT_TRUE(zipio::ExtractAll(archive, dir.path() + "/volta", &error)) << error.toStdString();
    for (const Caso& c : casos)
        EXPECT_EQ(Quando(dir.path() + "/volta/pasta/" + c.nome), c.volta) << c.nome;
    EXPECT_EQ(Quando(dir.path() + "/volta/pasta/sub"), sub) << "a folder that holds files";
    EXPECT_EQ(Quando(dir.path() + "/volta/pasta"), pasta);

    struct Leitor {
        const char* programa;
        QStringList argumentos;  // the folder to write to is added
    };
    const Leitor leitores[] = {
        {"unzip", {"-q", "-o", archive, "-d"}},
        {"7z", {"x", "-bd", "-y", archive}},
        {"bsdtar", {"-xf", archive, "-C"}},
    };
    for (const Leitor& l : leitores) {
        SCOPED_TRACE(l.programa);
        const QString saida = dir.path() + "/por-" + l.programa;
        ASSERT_TRUE(QDir().mkpath(saida));
        QProcess p;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert("TZ", "UTC");
        p.setProcessEnvironment(ambiente);
        p.setProcessChannelMode(QProcess::MergedChannels);
        const bool sete = QString(l.programa) == "7z";
        p.start(l.programa, l.argumentos + QStringList{sete ? "-o" + saida : saida});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        for (const Caso& c : casos) {
            if (c.exato) {
                EXPECT_EQ(Quando(saida + "/pasta/" + c.nome), c.quando) << c.nome;
            }
        }
        EXPECT_EQ(Quando(saida + "/pasta/sub/dentro.txt"), sub);
        EXPECT_EQ(Quando(saida + "/pasta/sub"), sub);
    }
}

// A file changed once while it is read, after its first piece went in and before its last,
// would be stored torn: it is read again whole, what was written of it dropped, and the archive
// holds it as it became. The change is made from the progress record of the file's first
// piece, when the writer has read only the pieces it keeps ahead of the writing.
TEST(ZipChanges, AFileChangedOnceAfterItsFirstPieceIsReadAgainWhole)
{
    const qint64 mib = qint64(1) << 20;
    // Past the pieces read ahead (three per core and two), so that some are still to be read.
    const qint64 tamanho = (3 * QThread::idealThreadCount() + 6) * mib;
    const QByteArray dados = Texto(tamanho, 92);
    enum Mudanca { ReescreveOFim, Cresce, Encolhe };
    for (const Mudanca m : {ReescreveOFim, Cresce, Encolhe}) {
        SCOPED_TRACE(int(m));
        QTemporaryDir dir;
        const QString grande = dir.path() + "/dados/grande.xml";
        Write(dir.path() + "/dados/antes.txt", "antes");
        Write(grande, dados);
        Data(grande, Utc(2020, 1, 2, 3, 4, 5));  // so that a change moves its time
        const QString archive = dir.path() + "/m.zip";
        zipio::ZipWriter w;
        bool mudou = false;
        w.progress = [&](const zipio::ZipProgress& p) {
            if (mudou || p.action != zipio::ActionZipping || p.filePath != grande)
                return;
            mudou = true;
            const int fd = ::open(QFile::encodeName(grande).constData(), O_WRONLY);
            if (m == ReescreveOFim)
                (void)::pwrite(fd, "MUDOU", 5, off_t(tamanho - 10));
            else if (m == Cresce)
                (void)::pwrite(fd, "+", 1, off_t(tamanho));
            else
                (void)::ftruncate(fd, off_t(tamanho - mib));
            ::close(fd);
        };
        int zipados = 0;
        const auto registra = w.progress;
        w.progress = [&](const zipio::ZipProgress& p) {
            if (p.action == zipio::ActionZipping && p.filePath == grande)
                ++zipados;
            registra(p);
        };
        ASSERT_TRUE(w.Open(archive, false));
        ASSERT_TRUE(w.AddFolder(dir.path() + "/dados", "", true));
        ASSERT_TRUE(w.Close()) << w.errorText().toStdString();
        EXPECT_TRUE(mudou);
        EXPECT_EQ(zipados, 1);  // the second read is no second file
        EXPECT_EQ(zipio::ListEntries(archive), QStringList({"antes.txt", "grande.xml"}));
        const QString saida = dir.path() + "/volta";
        ASSERT_TRUE(zipio::ExtractAll(archive, saida));
        QFile lido(saida + "/grande.xml"), agora(grande);
        ASSERT_TRUE(lido.open(QIODevice::ReadOnly) && agora.open(QIODevice::ReadOnly));
        EXPECT_EQ(lido.size(), m == Cresce ? tamanho + 1 : m == Encolhe ? tamanho - mib : tamanho);
        EXPECT_TRUE(lido.readAll() == agora.readAll());
    }
}

// The copies of the databases run on the threads the system gives: one refused while another
// already runs leaves the copies to that one, and the backup is whole. Run as a user of its own
// (no other process of it counts against its limit), allowed one thread beside the main one
// while the folder is gathered and as many as it likes while the archive is written.
TEST(ZipDatabases, ACopyThreadRefusedWhileAnotherRunsLeavesTheWorkToIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run as a user of its own";
    QTemporaryDir dir;
    const QString pasta = dir.path() + "/dados";
    ASSERT_TRUE(QDir().mkpath(pasta));
    ASSERT_NO_FATAL_FAILURE(Bancos(pasta, 3));
    Write(pasta + "/leia.txt", "texto");
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(pasta).constData(), 0777), 0);
    const QString archive = dir.path() + "/c.zip";
    const auto resposta = comousuario::NoFilho(
        [&]() -> QByteArray {
            const uid_t proprio = uid_t(40000 + ::getpid() % 20000);
            if (::setgroups(0, nullptr) != 0 || ::setgid(proprio) != 0 || ::setuid(proprio) != 0)
                return "sem usuario";
            struct rlimit limite {};
            ::getrlimit(RLIMIT_NPROC, &limite);
            zipio::ZipWriter zip;
            if (!zip.Open(archive, false))
                return zip.errorText().toUtf8();
            const struct rlimit dois = {2, limite.rlim_max};
            ::setrlimit(RLIMIT_NPROC, &dois);
            const bool juntou = zip.AddFolder(pasta, "", true);
            ::setrlimit(RLIMIT_NPROC, &limite);
            return juntou && zip.Close() ? QByteArray("ok") : zip.errorText().toUtf8();
        },
        60);
    ASSERT_TRUE(resposta.has_value());
    EXPECT_EQ(*resposta, "ok");
    EXPECT_EQ(Sorted(zipio::ListEntries(archive)), QStringList({"base00.mdb", "base01.mdb", "base02.mdb", "leia.txt"}));
    EXPECT_EQ(UnzipTest(archive), QString());
}

// A full drive, and a file larger than the drive takes, say so; an archive that cannot fit
// whatever the compression gives is refused before anything is written. A small memory drive
// stands in for a full pen drive, and this process's own limit on file sizes for FAT's 4 GiB.
TEST(ZipDrives, AFullDriveOrAFileTooLargeForItSaysWhy)
{
    QTemporaryDir dir;
    QByteArray aleatorio(2 << 20, Qt::Uninitialized);
    QRandomGenerator semente(92);
    for (char& c : aleatorio)
        c = char(semente.generate() & 0xFF);
    Write(dir.path() + "/aleatorio/a.bin", aleatorio);
    Write(dir.path() + "/texto/a.xml", Texto(2 << 20, 5));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/pendrive"));

    struct Caso {
        const char* nome;
        const char* pasta;
        int nivel;
        const char* motivo;  // nullptr: the archive fits
    };
    const Caso casos[] = {
        {"guardado sem compressao", "aleatorio", 0, "ele terá ao menos 2097"},
        {"comprimido que cabe", "texto", 3, nullptr},
        {"comprimido que nao cabe", "aleatorio", 3, "o disco de destino não aceita arquivos de mais de 1048576 bytes"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString archive = dir.path() + "/pendrive/grande.zip";
        // The program's own answer to the limit, not the test's: nothing ignores SIGXFSZ here.
        const auto resposta = comousuario::NoFilho([&]() -> QByteArray {
            const struct rlimit mega = {1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &mega);
            zipio::ZipWriter zip;
            const bool ok = zip.Open(archive, false, c.nivel) && zip.AddFolder(dir.path() + '/' + c.pasta, "", true)
                            && zip.Close();
            return ok ? QByteArray("ok") : zip.errorText().toUtf8();
        });
        ASSERT_TRUE(resposta.has_value());
        if (!c.motivo) {
            EXPECT_EQ(*resposta, "ok");
            EXPECT_EQ(UnzipTest(archive), QString());
            QFile::remove(archive);
        } else {
            EXPECT_TRUE(resposta->contains(archive.toUtf8())) << resposta->toStdString();
            EXPECT_TRUE(QString::fromUtf8(*resposta).contains(QString::fromUtf8(c.motivo))) << resposta->toStdString();
        }
        EXPECT_EQ(QDir(dir.path() + "/pendrive").entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // The restore says the same of a file larger than the process may write, and leaves nothing.
    {
        const QString archive = dir.path() + "/texto.zip", volta = dir.path() + "/volta";
        zipio::ZipWriter zip;
        ASSERT_TRUE(zip.Open(archive, false) && zip.AddFolder(dir.path() + "/texto", "", true) && zip.Close());
        const auto resposta = comousuario::NoFilho([&]() -> QByteArray {
            const struct rlimit mega = {1 << 20, 1 << 20};
            ::setrlimit(RLIMIT_FSIZE, &mega);
            QString error;
            return zipio::ExtractAll(archive, volta, &error) ? QByteArray("ok") : error.toUtf8();
        });
        ASSERT_TRUE(resposta.has_value());
        EXPECT_EQ(QString::fromUtf8(*resposta), QStringLiteral("Não foi possível gravar o arquivo %1/a.xml: o disco de destino não "
                                                               "aceita arquivos de mais de 1048576 bytes. Nada foi restaurado.")
                                                    .arg(volta));
        EXPECT_FALSE(QFileInfo::exists(volta));
    }

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small drive";
    // A drive of 256 KiB, mounted where only the child sees it and gone with it.
    const auto resposta = comousuario::NoFilho([&]() -> QByteArray {
        const QByteArray pendrive = QFile::encodeName(dir.path() + "/pendrive");
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", pendrive.constData(), "tmpfs", 0, "size=256k") != 0)
            return QByteArray("sem disco: ") + std::strerror(errno);
        zipio::ZipWriter zip;
        const bool ok = zip.Open(dir.path() + "/pendrive/cheio.zip", false) && zip.AddFolder(dir.path() + "/aleatorio", "", true)
                        && zip.Close();
        const QStringList sobra = QDir(dir.path() + "/pendrive").entryList(QDir::Files | QDir::Hidden);
        return (ok ? QByteArray("ok") : zip.errorText().toUtf8()) + '|' + sobra.join(',').toUtf8();
    });
    ASSERT_TRUE(resposta.has_value());
    EXPECT_EQ(*resposta, ("Não foi possível gravar o arquivo zip " + dir.path() + "/pendrive/cheio.zip: o disco de "
                          "destino está cheio.|").toUtf8());
}

// Another program writes a time before 1970 in the extended timestamp as a negative number:
// with a DOS time before 2038 beside it the restore reads it so, as unzip does; with a DOS time
// past 2038 the same top bit means a time after 2038.
TEST(ZipTimes, AnotherProgramsTimeBefore1970ComesBackAsWritten)
{
    QTemporaryDir dir;
    const QString archive = dir.path() + "/outro.zip";
    struct Caso {
        const char* nome;
        quint32 ut;
        qint64 dos;  // the time the DOS field is given (local)
        qint64 volta;
    };
    const Caso casos[] = {
        {"1969.txt", 0xFFFFFFF6u, Utc(1980, 1, 1, 12, 0, 0), -10},
        {"1901.txt", 0x80000000u, Utc(1980, 1, 1, 12, 0, 0), -(qint64(1) << 31)},
        {"2038.txt", 0x80000001u, Utc(2038, 1, 20, 0, 0, 0), (qint64(1) << 31) + 1},
    };
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_CREATE, &code);
    ASSERT_NE(za, nullptr);
    static const char texto[] = "x";
    for (const Caso& c : casos) {
        const zip_int64_t i = zip_file_add(za, c.nome, zip_source_buffer(za, texto, 1, 0), 0);
        ASSERT_GE(i, 0);
        ASSERT_EQ(zip_file_set_mtime(za, zip_uint64_t(i), time_t(c.dos), 0), 0);
        const zip_uint8_t campo[5] = {1, zip_uint8_t(c.ut), zip_uint8_t(c.ut >> 8), zip_uint8_t(c.ut >> 16),
                                      zip_uint8_t(c.ut >> 24)};
        ASSERT_EQ(zip_file_extra_field_set(za, zip_uint64_t(i), 0x5455, ZIP_EXTRA_FIELD_NEW, campo, 5,
                                           ZIP_FL_CENTRAL | ZIP_FL_LOCAL),
                  0);
    }
    ASSERT_EQ(zip_close(za), 0);
    QString error;
    ASSERT_TRUE(zipio::ExtractAll(archive, dir.path() + "/volta", &error)) << error.toStdString();
    for (const Caso& c : casos)
        EXPECT_EQ(Quando(dir.path() + "/volta/" + c.nome), c.volta) << c.nome;
}
