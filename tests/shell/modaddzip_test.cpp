#include "platform/forms.h"
#include "platform/zipio.h"
#include "shell/modaddzip.h"
#include "shell/zipwrapper_records.h"
#include "support/arquivos_teste.h"
#include "support/como_usuario.h"
#include "support/dialog_script.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <thread>

namespace {

using modaddzip::CompactaPasta;
using modaddzip::ListaSubPastas;

class ModAddZip : public ::testing::Test {
protected:
    QTemporaryDir tmp;

    // Names that are not UTF-8 are out of QTemporaryDir's reach.
    void TearDown() override
    {
        ::nftw(QFile::encodeName(tmp.path()).constData(),
               [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16, FTW_DEPTH | FTW_PHYS);
    }

    QString caminho(const QString& rel) const { return tmp.path() + "/" + rel; }

    void escreve(const QString& rel, const QByteArray& conteudo)
    {
        const QString p = caminho(rel);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(p).path()));
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }

    // The tree the callers pack: a file at the top and files two levels down.
    void arvore()
    {
        escreve("src/f1", QByteArray(5000, 'a'));
        escreve("src/A/f2", "segundo arquivo");
        escreve("src/A/B/f3", QByteArray(20000, 'c'));
    }

    QStringList arquivosEm(const QString& rel) const
    {
        return QDir(caminho(rel)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
};

QStringList Ordenada(QStringList l)
{
    l.sort();
    return l;
}

// Files and folders by the bytes of their names, as an older Windows program leaves them on a
// pen drive (ISO-8859-1): Qt's own calls would not reach them.
void CriaPastaBruta(const QByteArray& caminho)
{
    for (qsizetype barra = caminho.indexOf('/', 1); barra > 0; barra = caminho.indexOf('/', barra + 1))
        ::mkdir(caminho.left(barra).constData(), 0755);
    ::mkdir(caminho.constData(), 0755);
}
bool EscreveBruto(const QByteArray& caminho, const QByteArray& conteudo)
{
    CriaPastaBruta(caminho.left(caminho.lastIndexOf('/')));
    const int fd = ::open(caminho.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, conteudo.constData(), size_t(conteudo.size())) == conteudo.size();
    return ::close(fd) == 0 && ok;
}

// Every file (by its bytes) and every folder (as "<pasta>") below pasta, with its
// modification time in seconds, by the bytes of the path below it.
struct Item {
    QByteArray conteudo;
    qint64 quando = 0;
    bool operator==(const Item&) const = default;
};
using Arvore = std::map<QByteArray, Item>;
void LeArvore(const QByteArray& pasta, const QByteArray& rel, Arvore& arvore)
{
    DIR* dir = ::opendir((pasta + rel).constData());
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir)) {
        const QByteArray nome(e->d_name);
        if (nome == "." || nome == "..")
            continue;
        const QByteArray item = rel + '/' + nome;
        struct stat st {};
        ::lstat((pasta + item).constData(), &st);
        if (S_ISDIR(st.st_mode)) {
            LeArvore(pasta, item, arvore);
            arvore[item] = {"<pasta>", qint64(st.st_mtim.tv_sec)};
        } else {
            QFile f;
            const int fd = ::open((pasta + item).constData(), O_RDONLY);
            f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
            arvore[item] = {f.readAll(), qint64(st.st_mtim.tv_sec)};
        }
    }
    ::closedir(dir);
}
Arvore LeArvore(const QString& pasta)
{
    Arvore arvore;
    LeArvore(QFile::encodeName(pasta), QByteArray(), arvore);
    return arvore;
}

// Every file and folder below pasta dated at quando (an even second: the format keeps two).
void Data(const QByteArray& pasta, qint64 quando)
{
    Arvore arvore;
    LeArvore(pasta, QByteArray(), arvore);
    const struct timespec tempos[2] = {{quando, 0}, {quando, 0}};
    for (auto it = arvore.rbegin(); it != arvore.rend(); ++it)  // a folder after what it holds
        ::utimensat(AT_FDCWD, (pasta + it->first).constData(), tempos, AT_SYMLINK_NOFOLLOW);
}

std::string Texto(const Arvore& a)
{
    std::string t;
    for (const auto& [nome, item] : a)
        t += nome.toStdString() + " (" + std::to_string(item.conteudo.size()) + " bytes, "
             + std::to_string(item.quando) + ")\n";
    return t;
}

TEST_F(ModAddZip, PacksTheWholeTreeWithRelativePaths)
{
    arvore();
    QDir().mkpath(caminho("dst"));
    const QString zip = caminho("dst/bkp.zip");
    const auto r = CompactaPasta(zip, caminho("src"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(Ordenada(zipio::ListEntries(zip)), QStringList({"A/", "A/B/", "A/B/f3", "A/f2", "f1"}));
    QString erro;
    EXPECT_TRUE(zipio::TestArchive(zip, &erro)) << erro.toStdString();
    if (!QStandardPaths::findExecutable("unzip").isEmpty()) {
        QProcess unzip;
        unzip.start("unzip", {"-t", zip});
        ASSERT_TRUE(unzip.waitForFinished(30000));
        EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    }
    ASSERT_TRUE(zipio::ExtractAll(zip, caminho("out")));
    QFile f3(caminho("out/A/B/f3"));
    ASSERT_TRUE(f3.open(QIODevice::ReadOnly));
    EXPECT_EQ(f3.readAll(), QByteArray(20000, 'c'));
    EXPECT_EQ(arquivosEm("dst"), QStringList({"bkp.zip"}));  // no temporary left beside it
}

// The callers name folders as the old system did: backslashes, a trailing separator, any case.
TEST_F(ModAddZip, AcceptsWindowsStyleNames)
{
    arvore();
    QDir().mkpath(caminho("dst"));
    const QString zip = caminho("DST\\Copia.zip");
    const auto r = CompactaPasta(zip, caminho("SRC\\"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(arquivosEm("dst"), QStringList({"Copia.zip"}));
    EXPECT_EQ(Ordenada(zipio::ListEntries(caminho("dst/Copia.zip"))), QStringList({"A/", "A/B/", "A/B/f3", "A/f2", "f1"}));
}

// The period package lies inside the folder it packs, and the next run packs again over it.
TEST_F(ModAddZip, ArchiveInsideTheFolderIsReplacedNotPackedIntoItself)
{
    arvore();
    const QString zip = caminho("src/A/NFe.zip");
    ASSERT_TRUE(CompactaPasta(zip, caminho("src")).ok);
    escreve("src/A/f4", "novo");
    QFile::remove(caminho("src/f1"));
    const auto r = CompactaPasta(zip, caminho("src"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(Ordenada(zipio::ListEntries(zip)), QStringList({"A/", "A/B/", "A/B/f3", "A/f2", "A/f4"}));
}

TEST_F(ModAddZip, EmptyFolderGivesAValidArchiveOfItsFolders)
{
    QDir().mkpath(caminho("vazia/sub/sub2"));
    const QString zip = caminho("vazia.zip");
    const auto r = CompactaPasta(zip, caminho("vazia"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    ASSERT_TRUE(QFile::exists(zip));
    EXPECT_TRUE(zipio::TestArchive(zip));
    EXPECT_EQ(zipio::ListEntries(zip), QStringList({"sub/", "sub/sub2/"}));
}

TEST_F(ModAddZip, FailuresAreReportedAndWriteNothing)
{
    arvore();
    QDir().mkpath(caminho("dst"));
    escreve("umarquivo", "x");
    struct Caso {
        const char* nome;
        QString arquivo;
        QString pasta;
        const char* trecho;
    };
    const Caso casos[] = {
        {"destino inexistente", caminho("naoexiste/bkp.zip"), caminho("src"), "naoexiste"},
        {"destino sob um arquivo", caminho("umarquivo/bkp.zip"), caminho("src"), "umarquivo"},
        {"origem inexistente", caminho("dst/bkp.zip"), caminho("semorigem"), "semorigem"},
        {"sem nome de arquivo", "", caminho("src"), "arquivo zip"},
        {"sem pasta", caminho("dst/bkp.zip"), "", "pasta"},
    };
    for (const Caso& c : casos) {
        const auto r = CompactaPasta(c.arquivo, c.pasta);
        EXPECT_FALSE(r.ok) << c.nome;
        EXPECT_TRUE(r.erro.contains(c.trecho)) << c.nome << ": " << r.erro.toStdString();
        if (!c.arquivo.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(c.arquivo)) << c.nome;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(caminho("naoexiste")));
    EXPECT_TRUE(arquivosEm("dst").isEmpty());
}

// A file that cannot be read fails the whole run: an archive without it would pass for a
// good backup. The archive of the previous run stays untouched.
TEST_F(ModAddZip, UnreadableFileFailsAndKeepsThePreviousArchive)
{
    arvore();
    QDir().mkpath(caminho("dst"));
    const QString zip = caminho("dst/bkp.zip");
    ASSERT_TRUE(CompactaPasta(zip, caminho("src")).ok);
    const QByteArray antes = [&] {
        QFile f(zip);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    // A link whose target is gone cannot be read, also by root.
    ASSERT_TRUE(QFile::link(caminho("sumiu"), caminho("src/A/B/quebrado")));
    QWidget janela;
    QLineEdit caixa(&janela);
    QStringList registros;
    onChange(&caixa, [&] { registros << caixa.text(); });
    modaddzip::IniciaZip(&janela, &caixa);

    const auto r = CompactaPasta(zip, caminho("src"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains("quebrado")) << r.erro.toStdString();
    ASSERT_FALSE(registros.isEmpty());
    EXPECT_EQ(rotinas::CallbackAcao(registros.back()), 22);
    EXPECT_TRUE(rotinas::CallbackArquivo(registros.back()).endsWith("A/B/quebrado"));
    QFile f(zip);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
    EXPECT_EQ(arquivosEm("dst"), QStringList({"bkp.zip"}));
    modaddzip::IniciaZip(nullptr, nullptr);
}

// /proc takes no new file, whoever asks (root too).
TEST_F(ModAddZip, ReadOnlyDestinationFails)
{
    arvore();
    ASSERT_TRUE(QFileInfo(QStringLiteral("/proc")).isDir());
    const QString zip = QStringLiteral("/proc/bkp.zip");
    const auto r = CompactaPasta(zip, caminho("src"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains("/proc")) << r.erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(zip));
}

// The box gets the first record at once, then the latest a few times a second, and the last
// when the packing ends: for three small files, the folder named while it is walked, and the
// last file's record (and, on a machine slow enough, one in between).
TEST_F(ModAddZip, ProgressRecordsReachTheBoundBoxTheFirstAtOnceAndTheLast)
{
    arvore();
    QWidget janela;
    QLineEdit caixa(&janela);
    QStringList registros;
    onChange(&caixa, [&] { registros << caixa.text(); });
    modaddzip::IniciaZip(&janela, &caixa);
    // The box already holds the first record the run will write: it must still see it.
    const QString primeiro = rotinas::MontaRegistroZip(12, caminho("src/"), 0);
    caixa.setText(primeiro);
    registros.clear();

    ASSERT_TRUE(CompactaPasta(caminho("pacote.zip"), caminho("src")).ok);
    modaddzip::IniciaZip(nullptr, nullptr);

    // The walk names the folder first; in archive order f1 is packed last, the whole job done.
    ASSERT_GE(registros.size(), 2);
    EXPECT_LE(registros.size(), 6) << registros.join("\n").toStdString();
    EXPECT_EQ(registros.front(), primeiro);
    EXPECT_EQ(registros.back(), rotinas::MontaRegistroZip(13, caminho("src/f1"), 100));
    EXPECT_EQ(caixa.text(), registros.back());
}

// Every shape of tree comes back through the restore under its own names, bytes and times, or
// the backup fails naming what it could not keep and leaves no archive: a name written in
// ISO-8859-1 by an older Windows program, a name with '\\' (which a zip reads as a folder),
// empty folders, the smallest file.
TEST_F(ModAddZip, EveryTreeComesBackThroughTheRestoreOrTheBackupFails)
{
    struct Caso {
        const char* nome;
        std::vector<std::pair<QByteArray, QByteArray>> arquivos;  // path below the folder, bytes
        std::vector<QByteArray> pastasVazias;
        QString falha;  // in the message; empty when the backup must succeed
    };
    const QByteArray marco("Mar\xE7o"), acao("a\xE7\xE3o.txt");  // ISO-8859-1
    const std::vector<Caso> casos = {
        {"pasta e arquivo em ISO-8859-1",
         {{marco + '/' + acao, "conteudo latino"},
          {marco + "/sub/" + acao, QByteArray(70000, 'z')},
          {"A/a\xC3\xA7\xC3\xA3o.txt", "UTF-8 ao lado"},
          {"A/" + acao, "ISO-8859-1 ao lado do mesmo nome em UTF-8"},
          {"vazio.txt", {}}},
         {},
         {}},
        {"pastas vazias em qualquer nivel",
         {{"A/f", "x"}},
         {"vazia", "A/B/C", marco + "/vazia"},
         {}},
        {"barra invertida ao lado da pasta de mesmo nome",
         {{"a/b.txt", "na pasta"}, {"a\\b.txt", "com barra invertida"}},
         {},
         QStringLiteral("a\\b.txt")},
        {"barra invertida sozinha", {{"c\\d.txt", "so"}}, {}, QStringLiteral("c\\d.txt")},
        {"barra invertida numa pasta", {{"ok.txt", "1"}, {"x\\y/z.txt", "2"}}, {}, QStringLiteral("x\\y")},
    };
    // 2021-03-04 05:06:08 here: an even second, far from now.
    const qint64 quando = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8)).toSecsSinceEpoch();
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString origem = caminho(QStringLiteral("arvore%1").arg(n));
        const QString zip = caminho(QStringLiteral("arvore%1.zip").arg(n));
        const QString saida = caminho(QStringLiteral("restaurada%1").arg(n++));
        const QByteArray raiz = QFile::encodeName(origem);
        ASSERT_TRUE(QDir().mkpath(origem));
        for (const auto& [rel, dados] : c.arquivos)
            ASSERT_TRUE(EscreveBruto(raiz + '/' + rel, dados)) << rel.toStdString();
        for (const QByteArray& rel : c.pastasVazias)
            CriaPastaBruta(raiz + '/' + rel);
        Data(raiz, quando);
        const Arvore antes = LeArvore(origem);

        const auto r = CompactaPasta(zip, origem);
        if (!c.falha.isEmpty()) {
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.erro.contains(c.falha)) << r.erro.toStdString();
            EXPECT_FALSE(QFileInfo::exists(zip));
            continue;
        }
        ASSERT_TRUE(r.ok) << r.erro.toStdString();
        EXPECT_EQ(arquivosteste::UnzipTest(zip), QString());
        QString erro;
        ASSERT_TRUE(zipio::ExtractAll(zip, saida, &erro)) << erro.toStdString();
        const Arvore depois = LeArvore(saida);
        EXPECT_TRUE(depois == antes) << "restaurada:\n" << Texto(depois) << "original:\n" << Texto(antes);
    }
}

// A sub-folder or a file the user cannot read fails the backup, naming it: an archive without
// it would pass for a whole one. Run as a user the permissions bind (root reads everything).
TEST_F(ModAddZip, AFolderTheUserCannotReadFailsNamingIt)
{
    arvore();
    escreve("src/A/Privada/segredo.txt", "nao se le");
    escreve("src/A/B/trancado.txt", "nem este");
    QDir().mkpath(caminho("dst"));
    ASSERT_TRUE(QFile::setPermissions(tmp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                      | QFile::ReadOther | QFile::ExeOther));
    ASSERT_EQ(::chmod(QFile::encodeName(caminho("dst")).constData(), 0777), 0);
    const QString zip = caminho("dst/bkp.zip");
    struct Caso {
        const char* trancado;
        mode_t modo, depois;
    };
    // 0744: the folder's names can be listed by others, but nothing in it can be looked at.
    for (const Caso c : {Caso{"src/A/Privada", 0, 0755}, Caso{"src/A/Privada", 0744, 0755},
                         Caso{"src/A/B/trancado.txt", 0, 0644}}) {
        SCOPED_TRACE(QString::asprintf("%s %o", c.trancado, unsigned(c.modo)).toStdString());
        ASSERT_EQ(::chmod(QFile::encodeName(caminho(c.trancado)).constData(), c.modo), 0);
        const auto resposta = comousuario::Executa([&] {
            const auto r = CompactaPasta(zip, caminho("src"));
            zipio::ZipWriter w;
            const bool recursivo =
                w.Open(caminho("dst/rec.zip"), false) && w.AddFolder(caminho("src"), "", true) && w.Close();
            return QByteArray(r.ok ? "ok" : "falhou") + '|' + r.erro.toUtf8() + '|' + (recursivo ? "ok" : "falhou")
                   + '|' + w.errorText().toUtf8();
        });
        ::chmod(QFile::encodeName(caminho(c.trancado)).constData(), c.depois);
        ASSERT_TRUE(resposta.has_value());
        const QStringList partes = QString::fromUtf8(*resposta).split(u'|');
        ASSERT_EQ(partes.size(), 4) << resposta->toStdString();
        EXPECT_EQ(partes[0], "falhou");
        EXPECT_TRUE(partes[1].contains(caminho(c.trancado))) << partes[1].toStdString();
        EXPECT_EQ(partes[2], "falhou");
        EXPECT_TRUE(partes[3].contains(caminho(c.trancado))) << partes[3].toStdString();
        EXPECT_TRUE(arquivosEm("dst").isEmpty());
    }
}

// A file written to while the backup reads it would be stored torn, neither what it was nor
// what it became: the backup fails naming it. Rewritten in place (4 KiB zeroed every MiB, as a
// program that updates its file does), grown, or cut and grown back.
TEST_F(ModAddZip, AFileChangedWhileItIsReadFailsNamingIt)
{
    // Past what the writer reads ahead of the compression (a few pieces of a MiB per core), so
    // that the reading of the file lasts as long as its compression.
    const qint64 mib = qint64(1) << 20, tamanho = (3 * QThread::idealThreadCount() + 18) * mib;
    QByteArray linha;
    for (int i = 0; i < 4099; ++i)
        linha += char('a' + (i * 7) % 26);
    const QByteArray dados = linha.repeated(tamanho / linha.size() + 1).left(tamanho);
    escreve("src/antes.txt", "antes");
    escreve("src/grande.dat", dados);
    escreve("src/depois.txt", "depois");
    QDir().mkpath(caminho("dst"));
    const QString zip = caminho("dst/bkp.zip");
    enum Mudanca { Reescreve, Cresce, Encolhe };
    for (const Mudanca m : {Reescreve, Cresce, Encolhe}) {
        SCOPED_TRACE(int(m));
        escreve("src/grande.dat", dados);
        std::atomic<bool> parar = false, comecou = false;
        std::thread escritor([&] {
            const int fd = ::open(QFile::encodeName(caminho("src/grande.dat")).constData(), O_WRONLY);
            const QByteArray zeros(4096, '\0');
            for (qint64 volta = 0; !parar; ++volta) {
                if (m == Reescreve)
                    (void)::pwrite(fd, zeros.constData(), size_t(zeros.size()), off_t((volta % (tamanho / mib)) * mib));
                else if (m == Cresce)
                    (void)::pwrite(fd, "+", 1, off_t(tamanho + volta));
                else
                    (void)::ftruncate(fd, off_t(volta % 2 ? tamanho : tamanho - mib));
                comecou = true;
                std::this_thread::yield();
            }
            ::close(fd);
        });
        while (!comecou)  // the writer at work before the backup opens the file
            std::this_thread::yield();
        const auto r = CompactaPasta(zip, caminho("src"));
        parar = true;
        escritor.join();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.erro.contains(caminho("src/grande.dat"))) << r.erro.toStdString();
        EXPECT_FALSE(QFileInfo::exists(zip));
    }
    // Left alone, the same file goes in whole.
    escreve("src/grande.dat", dados);
    const auto r = CompactaPasta(zip, caminho("src"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    ASSERT_TRUE(zipio::ExtractAll(zip, caminho("out")));
    EXPECT_TRUE(arquivosteste::Le(caminho("out/grande.dat")) == dados);
}

TEST_F(ModAddZip, BoxDestroyedAfterBindingReceivesNothing)
{
    arvore();
    auto caixa = std::make_unique<QLineEdit>();
    modaddzip::IniciaZip(nullptr, caixa.get());
    caixa.reset();
    const auto r = CompactaPasta(caminho("pacote.zip"), caminho("src"));
    EXPECT_TRUE(r.ok) << r.erro.toStdString();
}

TEST_F(ModAddZip, SubFoldersComeBeforeTheirParent)
{
    for (const char* p : {"src/A/B", "src/A/C/D", "src/E", "src/.oculta"})
        QDir().mkpath(caminho(p));
    escreve("src/A/arquivo", "nao e pasta");
    const QString s = caminho("src/");
    EXPECT_EQ(ListaSubPastas(caminho("src")),
              QStringList({s + ".oculta/*.*", s + "A/B/*.*", s + "A/C/D/*.*", s + "A/C/*.*", s + "A/*.*",
                           s + "E/*.*"}));
    EXPECT_EQ(ListaSubPastas(caminho("src\\A\\C\\")), QStringList({s + "A/C/D/*.*"}));
    EXPECT_TRUE(ListaSubPastas(caminho("src/E")).isEmpty());
    EXPECT_TRUE(ListaSubPastas(caminho("naoexiste")).isEmpty());
    EXPECT_TRUE(ListaSubPastas("").isEmpty());
}

// A link back up the tree is not listed as a sub-folder, and the backup, which would follow it
// without end, fails naming it instead of leaving it out.
TEST_F(ModAddZip, LinkedFolderIsNotFollowed)
{
    QDir().mkpath(caminho("src/A"));
    escreve("src/A/f", "x");
    ASSERT_TRUE(QFile::link(caminho("src"), caminho("src/A/volta")));
    EXPECT_EQ(ListaSubPastas(caminho("src")), QStringList({caminho("src/A/*.*")}));
    const auto r = CompactaPasta(caminho("l.zip"), caminho("src"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.erro.contains(caminho("src/A/volta"))) << r.erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(caminho("l.zip")));
}

TEST(ModAddZipInicio, FailureMessageOfEachProgram)
{
    using modaddzip::Programa;
    struct Caso {
        Programa programa;
        const char* texto;
    };
    const Caso casos[] = {
        {Programa::Nordelix, "Erro inicializando bibliotecas ZIP Código do erro:53 Arquivo não encontrado"},
        {Programa::Backup, "Erro inicializando bibliotecas ZIP"},
    };
    for (const Caso& c : casos) {
        DialogScript s;
        s.expectMsg(c.texto);
        modaddzip::MostraErroInicializacao(53, "Arquivo não encontrado", c.programa);
        ASSERT_EQ(s.messages().size(), 1u);
        EXPECT_EQ(s.messages()[0].prompt, QString(c.texto));
        EXPECT_EQ(s.messages()[0].buttons, dlg::vbOKOnly);
        EXPECT_EQ(s.messages()[0].title, dlg::AppTitle());
    }
}

}  // namespace
