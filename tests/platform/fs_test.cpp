#include "platform/fs.h"
#include "support/arquivos_teste.h"
#include "support/como_usuario.h"
#include "support/execucao_morta.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

class Fs : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = dir.path() + '/';
        QDir().mkpath(root + "Dados/NFe/Enviados");
        put("Dados/NFe/Ent.TXT", "comando\r\n");
        put("Dados/rede.tvn", "//srv/dados\r\n");
    }
    void put(const QString& rel, const QByteArray& bytes)
    {
        QFile f(root + rel);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // As the program writes a file: through a temporary beside it, the name taken as given.
    bool escreve(const QString& rel, const QByteArray& bytes)
    {
        auto temp = fs::OpenTempBeside(root + rel);
        return temp && temp->write(bytes) == bytes.size() && fs::CommitTemp(*temp, root + rel);
    }
    QByteArray get(const QString& rel) const
    {
        QFile f(root + rel);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // n files in Mes/ as a month's authorised ones are named, of sizes about a buffer's edges
    // and the empty one; their names in order.
    QStringList mes(int n)
    {
        QDir().mkpath(root + "Mes");
        const qint64 tamanhos[] = {0, 1, 4095, 4096, (1 << 20) - 1, (1 << 20) + 3, 7800};
        QStringList nomes;
        for (int i = 0; i < n; ++i) {
            const QString nome = QStringLiteral("3526%1-procNFe.xml").arg(i, 6, 10, QLatin1Char('0'));
            QByteArray bytes(tamanhos[i % 7], '\0');
            for (qsizetype b = 0; b < bytes.size(); ++b) bytes[b] = char('a' + (b * 7 + i) % 26);
            put("Mes/" + nome, bytes);
            nomes << nome;
        }
        return nomes;
    }
    QStringList names(const QString& rel) const
    {
        return QDir(root + rel).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(Fs, ResolveFindsEachComponentWithoutRegardToCase)
{
    struct Case {
        QString in, out;
    } cases[] = {
        {"Dados/NFe/Ent.TXT", "Dados/NFe/Ent.TXT"},
        {"dados/nfe/ent.txt", "Dados/NFe/Ent.TXT"},
        {"DADOS/nfe/ENVIADOS/", "Dados/NFe/Enviados/"},
        {"dados/NFE/novo-nfe.xml", "Dados/NFe/novo-nfe.xml"},  // to be created: folder found
        {"dados/falta/x.txt", "Dados/falta/x.txt"},
        {"dados/./nfe/ent.txt", "Dados/./NFe/Ent.TXT"},
    };
    for (const Case& c : cases) EXPECT_EQ(fs::Resolve(root + c.in), root + c.out) << c.in.toStdString();
    // Nothing matches at all: the input comes back unchanged.
    EXPECT_EQ(fs::Resolve("/nordelix-nao-existe/X.txt"), "/nordelix-nao-existe/X.txt");
    EXPECT_EQ(fs::Resolve(QString()), QString());

    // Two spellings on disk: the exact one wins; in another case, the first in name order.
    put("Dados/a.txt", "minusculo");
    put("Dados/A.txt", "maiusculo");
    EXPECT_EQ(fs::Resolve(root + "dados/A.txt"), root + "Dados/A.txt");
    EXPECT_EQ(fs::Resolve(root + "dados/a.txt"), root + "Dados/a.txt");
    put("Dados/b.TXT", "");
    put("Dados/B.txt", "");
    EXPECT_EQ(fs::Resolve(root + "dados/b.txt"), root + "Dados/B.txt");
    // A name beyond ASCII folds as its letters do.
    put("Dados/Relatório Ação.TXT", "");
    EXPECT_EQ(fs::Resolve(root + QString::fromUtf8("DADOS/RELATÓRIO AÇÃO.txt")), root + QString::fromUtf8("Dados/Relatório Ação.TXT"));
    EXPECT_EQ(fs::Resolve(root + QString::fromUtf8("dados/relatório ação.txt")), root + QString::fromUtf8("Dados/Relatório Ação.TXT"));
}

// A folder looked in for a missing name is not walked again for every lookup, yet a file then
// written under that name in another case, or removed, is seen at the next lookup: in a folder
// written just now and in one last written long ago, whatever was looked up before.
TEST_F(Fs, ResolveSeesWhatTheFolderHoldsAfterEveryChange)
{
    for (const bool antiga : {false, true}) {
        SCOPED_TRACE(antiga ? "pasta antiga" : "pasta recem-escrita");
        const QString rel = antiga ? "Antiga/" : "Nova/";
        QDir().mkpath(root + rel);
        for (const char* n : {"1-procNFe.xml", "2-procNFe.xml", "3-procNFe.xml"}) put(rel + n, "x");
        if (antiga) {
            timespec t[2] {};
            clock_gettime(CLOCK_REALTIME, &t[0]);
            t[0].tv_sec -= 600;
            t[1] = t[0];
            ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(root + rel).constData(), t, 0), 0);
        }
        const QString procurado = root + rel + "k-procnfe.xml";
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(fs::FileExists(procurado));
        put(rel + "K-procNFe.xml", "autorizada");
        EXPECT_TRUE(fs::FileExists(procurado));
        EXPECT_EQ(fs::Resolve(procurado), root + rel + "K-procNFe.xml");
        // A second spelling: the first in name order is taken.
        put(rel + "K-PROCNFE.xml", "outra");
        EXPECT_EQ(fs::Resolve(procurado), root + rel + "K-PROCNFE.xml");
        ASSERT_TRUE(QFile::remove(root + rel + "K-PROCNFE.xml"));
        EXPECT_EQ(fs::Resolve(procurado), root + rel + "K-procNFe.xml");
        ASSERT_TRUE(QFile::remove(root + rel + "K-procNFe.xml"));
        EXPECT_FALSE(fs::FileExists(procurado));
        EXPECT_EQ(fs::Resolve(procurado), procurado);
    }
}

// Names landing one after another in a folder that is being looked in, each looked up at once in
// another case than it was written: each is found at the lookup right after it lands, whatever
// spelling it has, a name no file holds is never found, and one removed is no longer reported.
TEST_F(Fs, ANameThatJustLandedIsFoundAtOnceInAnyCase)
{
    QDir().mkpath(root + "Mes");
    for (int i = 0; i < 40; ++i) put(QStringLiteral("Mes/%1-procCTe.xml").arg(1000 + i), "x");
    const char* grafias[] = {"K%1-procCTe.xml", "k%1-proccte.xml", "K%1-PROCCTE.XML", "k%1-ProcCTe.Xml"};
    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        const QString procurado = root + QStringLiteral("Mes/k%1-proccte.xml").arg(i);
        const QString escrito = QString::fromLatin1(grafias[i % 4]).arg(i);
        EXPECT_FALSE(fs::FileExists(procurado));
        put("Mes/" + escrito, "autorizada");
        EXPECT_TRUE(fs::FileExists(procurado));
        EXPECT_EQ(fs::Resolve(procurado), root + "Mes/" + escrito);
        EXPECT_FALSE(fs::FileExists(root + QStringLiteral("Mes/k%1-proccte.xml").arg(i + 100)));
        if (i % 3 == 2) {
            ASSERT_TRUE(QFile::remove(root + "Mes/" + escrito));
            EXPECT_FALSE(fs::FileExists(procurado));
            EXPECT_EQ(fs::Resolve(procurado), procurado);
        }
    }
}

// What the program itself creates, renames or removes in a folder it has looked in is seen at
// the next lookup in any case, by every call that writes: a copy, a file written through a
// temporary, a move within the folder and to another, a removal, a new folder; a second
// spelling of a name, and the removal of either spelling, are told as on disk.
TEST_F(Fs, WhatTheProgramWritesIsSeenAtOnceInAnyCase)
{
    QDir().mkpath(root + "Pacote");
    QDir().mkpath(root + "Outra");
    put("Pacote/1-procNFe.xml", "x");
    const QString src = root + "Dados/NFe/Ent.TXT";
    const QString nunca = root + "pacote/NUNCA-procnfe.xml";
    auto acha = [&](const QString& pedido) { return fs::Resolve(root + pedido); };
    EXPECT_FALSE(fs::FileExists(nunca));
    EXPECT_FALSE(fs::FileExists(root + "outra/qualquer.xml"));

    ASSERT_TRUE(fs::CopyFile(src, root + "pacote/"));
    EXPECT_EQ(acha("pacote/ENT.txt"), root + "Pacote/Ent.TXT");
    ASSERT_TRUE(fs::CopyFile(src, root + "Pacote/Novo-procNFe.xml"));
    EXPECT_EQ(acha("PACOTE/novo-procnfe.XML"), root + "Pacote/Novo-procNFe.xml");
    ASSERT_TRUE(escreve("Pacote/Escrito.xml", "<xml/>"));
    EXPECT_EQ(acha("pacote/ESCRITO.XML"), root + "Pacote/Escrito.xml");
    EXPECT_FALSE(fs::FileExists(nunca));

    ASSERT_TRUE(fs::MoveFile(root + "pacote/novo-procnfe.xml", root + "Pacote/Movido.xml"));
    EXPECT_FALSE(fs::FileExists(root + "pacote/NOVO-procNFe.xml"));
    EXPECT_EQ(acha("pacote/MOVIDO.xml"), root + "Pacote/Movido.xml");
    ASSERT_TRUE(fs::MoveFile(root + "pacote/movido.xml", root + "Outra/"));
    EXPECT_FALSE(fs::FileExists(root + "pacote/MOVIDO.xml"));
    EXPECT_EQ(acha("outra/MOVIDO.XML"), root + "Outra/Movido.xml");
    ASSERT_TRUE(fs::DeleteFile(root + "pacote/escrito.xml"));
    EXPECT_FALSE(fs::FileExists(root + "PACOTE/Escrito.xml"));

    ASSERT_TRUE(fs::CreateFolder(root + "pacote/Sub"));
    EXPECT_TRUE(fs::FolderExists(root + "PACOTE/sub"));
    EXPECT_FALSE(fs::FileExists(root + "pacote/sub/ent.txt"));
    ASSERT_TRUE(fs::CopyFile(src, root + "pacote/SUB/"));
    EXPECT_EQ(acha("Pacote/sub/ent.txt"), root + "Pacote/Sub/Ent.TXT");

    // A second spelling, written by a call that takes the name as given: the first in name
    // order is found; once it is removed, the other.
    ASSERT_TRUE(escreve("Pacote/ent.txt", "minusculo"));
    EXPECT_EQ(acha("pacote/ENT.TXT"), root + "Pacote/Ent.TXT");
    ASSERT_TRUE(fs::DeleteFile(root + "Pacote/Ent.TXT"));
    EXPECT_EQ(acha("pacote/ENT.TXT"), root + "Pacote/ent.txt");
    ASSERT_TRUE(fs::DeleteFile(root + "Pacote/ent.txt"));
    EXPECT_FALSE(fs::FileExists(root + "pacote/ENT.TXT"));
    EXPECT_FALSE(fs::FileExists(nunca));
    EXPECT_EQ(names("Pacote"), QStringList{"1-procNFe.xml"}) << "no temporary left";
}

// Another program's file landing, or going, right after one the program wrote in the same
// folder is seen: the program's own writes never hide someone else's change.
TEST_F(Fs, AFileAnotherWriterDropsRightAfterTheProgramsOwnIsStillFound)
{
    QDir().mkpath(root + "Retorno");
    put("Retorno/0-procNFe.xml", "x");
    const QString src = root + "Dados/NFe/Ent.TXT";
    EXPECT_FALSE(fs::FileExists(root + "retorno/k0-procnfe.xml"));
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        const QString nosso = QStringLiteral("Retorno/nosso%1.xml").arg(i);
        ASSERT_TRUE(fs::CopyFile(src, root + nosso));
        put(QStringLiteral("Retorno/K%1-PROCNFE.xml").arg(i), "autorizada");
        // Written through a temporary, as the program writes its requests: no lookup first.
        if (i % 3 == 1) {
            ASSERT_TRUE(escreve(QStringLiteral("Retorno/depois%1.xml").arg(i), "pedido"));
        }
        if (i % 4 == 2) {
            ASSERT_TRUE(QFile::remove(root + nosso));
        }
        const QString procurado = root + QStringLiteral("retorno/k%1-procnfe.xml").arg(i);
        EXPECT_TRUE(fs::FileExists(procurado));
        EXPECT_EQ(fs::Resolve(procurado), root + QStringLiteral("Retorno/K%1-PROCNFE.xml").arg(i));
        if (i % 4 == 2) {
            EXPECT_FALSE(fs::FileExists(root + nosso.toUpper()));
        } else {
            EXPECT_TRUE(fs::FileExists(root + nosso.toUpper()));
        }
        EXPECT_FALSE(fs::FileExists(root + QStringLiteral("retorno/k%1-procnfe.xml").arg(i + 100)));
    }
}

// A loop copying file after file into a folder it keeps looking in leaves every file whole,
// under its own name, each found in another case, and nothing else there.
TEST_F(Fs, ACopyLoopLeavesEveryFileWhole)
{
    const QStringList esperados = mes(150);
    ASSERT_TRUE(fs::CreateFolder(root + "Pacote"));
    for (const QString& nome : fs::ListFiles(root + "Mes")) {
        ASSERT_FALSE(fs::FileExists(root + "pacote/" + nome.toUpper()));
        ASSERT_TRUE(fs::CopyFile(root + "Mes/" + nome, root + "pacote/" + nome));
    }
    EXPECT_EQ(names("Pacote"), esperados);
    for (const QString& nome : esperados) {
        EXPECT_EQ(get("Pacote/" + nome), get("Mes/" + nome)) << nome.toStdString();
        EXPECT_EQ(fs::Resolve(root + "PACOTE/" + nome.toUpper()), root + "Pacote/" + nome);
    }
}

// A file system that keeps whole seconds (a FAT drive, some shares) may leave a folder's time as
// it was when a file lands in the same second: a listing taken in that second is no proof that
// nothing landed after it, so the folder is listed again until the second has passed.
TEST_F(Fs, AFolderKeepingWholeSecondsIsNotTrustedWithinItsSecond)
{
    QDir().mkpath(root + "Fat");
    put("Fat/1-procNFe.xml", "x");
    const QByteArray pasta = QFile::encodeName(root + "Fat");
    timespec agora {};
    clock_gettime(CLOCK_REALTIME, &agora);
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        // The time each change leaves: a whole second, a little ahead of this machine's clock as
        // a share's may be.
        timespec t[2] {};
        t[0].tv_sec = agora.tv_sec + 100 + 10 * rodada;
        t[1] = t[0];
        auto mesmoSegundo = [&] { ASSERT_EQ(utimensat(AT_FDCWD, pasta.constData(), t, 0), 0); };
        mesmoSegundo();
        const QString procurado = root + "Fat/k-procnfe.xml";
        EXPECT_FALSE(fs::FileExists(procurado));
        put("Fat/K-PROCNFE.xml", "autorizada");
        mesmoSegundo();
        EXPECT_TRUE(fs::FileExists(procurado));
        EXPECT_EQ(fs::Resolve(procurado), root + "Fat/K-PROCNFE.xml");
        ASSERT_TRUE(QFile::remove(root + "Fat/K-PROCNFE.xml"));
        mesmoSegundo();
        EXPECT_FALSE(fs::FileExists(procurado));
    }
}

TEST_F(Fs, ResolveWorksOnRelativePaths)
{
    const QString old = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root));
    const QString got = fs::Resolve("dados/NFE/ent.txt");
    QDir::setCurrent(old);
    EXPECT_EQ(got, "Dados/NFe/Ent.TXT");
}

TEST_F(Fs, ExistsTellsFilesFromFolders)
{
    EXPECT_TRUE(fs::FileExists(root + "DADOS/nfe/ent.txt"));
    EXPECT_FALSE(fs::FileExists(root + "Dados/NFe"));
    EXPECT_FALSE(fs::FileExists(root + "Dados/NFe/sai.txt"));
    EXPECT_FALSE(fs::FileExists(QString()));
    EXPECT_TRUE(fs::FolderExists(root + "dados/nfe"));
    EXPECT_TRUE(fs::FolderExists(root + "dados/nfe/"));
    EXPECT_FALSE(fs::FolderExists(root + "Dados/rede.tvn"));
    EXPECT_FALSE(fs::FolderExists(QString()));
}

TEST_F(Fs, CreateFolderMakesOneLevelUnlessAskedForMore)
{
    EXPECT_TRUE(fs::CreateFolder(root + "dados/Espelho"));
    EXPECT_TRUE(QFileInfo(root + "Dados/Espelho").isDir()) << "created in the existing folder";
    EXPECT_TRUE(fs::CreateFolder(root + "DADOS/espelho")) << "already there";
    EXPECT_FALSE(fs::CreateFolder(root + "Dados/a/b/c"));
    EXPECT_FALSE(QFileInfo::exists(root + "Dados/a"));
    EXPECT_TRUE(fs::CreateFolder(root + "Dados/a/b/c", true));
    EXPECT_TRUE(QFileInfo(root + "Dados/a/b/c").isDir());
    EXPECT_FALSE(fs::CreateFolder(root + "Dados/rede.tvn")) << "a file holds the name";
    EXPECT_FALSE(fs::CreateFolder(QString()));
}

TEST_F(Fs, DeleteFileRemovesReadOnlyFilesOnlyWithForce)
{
    put("Dados/ro.txt", "x");
    QFile::setPermissions(root + "Dados/ro.txt", QFileDevice::ReadOwner);
    EXPECT_FALSE(fs::DeleteFile(root + "Dados/RO.txt", false));
    EXPECT_TRUE(QFile::exists(root + "Dados/ro.txt"));
    EXPECT_TRUE(fs::DeleteFile(root + "Dados/RO.txt", true));
    EXPECT_FALSE(QFile::exists(root + "Dados/ro.txt"));

    EXPECT_TRUE(fs::DeleteFile(root + "dados/nfe/ent.txt", false));
    EXPECT_FALSE(fs::DeleteFile(root + "Dados/NFe/Ent.TXT")) << "already gone";
    EXPECT_FALSE(fs::DeleteFile(root + "Dados/NFe/Enviados")) << "a folder is not a file";
    EXPECT_TRUE(QFileInfo(root + "Dados/NFe/Enviados").isDir());
    EXPECT_FALSE(fs::DeleteFile(QString()));
}

TEST_F(Fs, CopyFileReplacesOnlyWhenAllowedAndKeepsTheSource)
{
    put("Dados/NFe/Enviados/velho.txt", "velho");
    const QString src = root + "dados/nfe/ent.txt";
    EXPECT_FALSE(fs::CopyFile(src, root + "Dados/NFe/Enviados/velho.txt", false));
    EXPECT_EQ(get("Dados/NFe/Enviados/velho.txt"), "velho");
    EXPECT_TRUE(fs::CopyFile(src, root + "Dados/NFe/Enviados/VELHO.txt", true));
    EXPECT_EQ(get("Dados/NFe/Enviados/velho.txt"), "comando\r\n");

    // Into a folder, keeping the name, the permissions and the modification time.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    {
        QFile f(root + "Dados/NFe/Ent.TXT");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QFile::setPermissions(root + "Dados/NFe/Ent.TXT",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(fs::CopyFile(src, root + "dados/"));
    const QFileInfo copy(root + "Dados/Ent.TXT");
    ASSERT_TRUE(copy.isFile());
    EXPECT_EQ(copy.lastModified(), stamp);
    EXPECT_EQ(QFile::permissions(copy.filePath()), QFile::permissions(root + "Dados/NFe/Ent.TXT"));
    EXPECT_EQ(get("Dados/NFe/Ent.TXT"), "comando\r\n");
    EXPECT_EQ(names("Dados"), (QStringList{"Ent.TXT", "rede.tvn"})) << "no temporary file left";

    // Copying a file onto itself must not empty it.
    EXPECT_FALSE(fs::CopyFile(src, root + "Dados/NFe/ENT.txt"));
    EXPECT_EQ(get("Dados/NFe/Ent.TXT"), "comando\r\n");
    EXPECT_FALSE(fs::CopyFile(root + "Dados/nada.txt", root + "Dados/x.txt"));
    EXPECT_FALSE(fs::CopyFile(src, root + "Dados/NFe/Enviados")) << "a folder named without '/'";
}

// A batch copy leaves each target byte for byte its source, with the source's time and
// permissions, replaces a target that was there (a longer one too) whatever case it was named
// in, lands two spellings of one name on one file as copies one after the other would, and
// leaves no temporary behind.
TEST_F(Fs, CopyFilesLeavesEveryTargetWholeAndReplacesWhatWasThere)
{
    QDir().mkpath(root + "Pacote");
    QList<fs::FileCopy> copias;
    QStringList esperados = mes(70);
    for (int i = 0; i < 70; ++i) {
        const QString& nome = esperados[i];
        // Every third target is there already, longer than its new content, named in another case.
        if (i % 3 == 0) put("Pacote/" + nome, QByteArray((1 << 20) + 50, 'v'));
        copias.append({root + "mes/" + nome, root + "pacote/" + (i % 3 == 0 ? nome.toUpper() : nome)});
    }
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'600'000'000);
    {
        QFile f(root + "Mes/" + esperados[5]);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    QFile::setPermissions(root + "Mes/" + esperados[5], QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The same name twice, in two cases, from two sources: the later one is what stays.
    put("Dados/outro.xml", "o segundo");
    put("Dados/Outro.XML", "o terceiro");
    copias.append({root + "Dados/outro.xml", root + "Pacote/Dup.xml"});
    copias.append({root + "Dados/Outro.XML", root + "Pacote/DUP.XML"});
    esperados << "Dup.xml";
    esperados.sort();

    const QList<bool> feito = fs::CopyFiles(copias);
    EXPECT_EQ(feito, QList<bool>(copias.size(), true));
    EXPECT_EQ(names("Pacote"), esperados) << "one file per name, no temporary left";
    for (const QString& nome : esperados.mid(0, 70)) EXPECT_EQ(get("Pacote/" + nome), get("Mes/" + nome)) << nome.toStdString();
    EXPECT_EQ(get("Pacote/Dup.xml"), "o terceiro");
    const QFileInfo copia(root + "Pacote/" + esperados[5]);
    EXPECT_EQ(copia.lastModified(), stamp);
    EXPECT_EQ(QFile::permissions(copia.filePath()), QFile::permissions(root + "Mes/" + esperados[5]));
    // Written by this process, so found at once in another case.
    EXPECT_EQ(fs::Resolve(root + "PACOTE/DUP.XML"), root + "Pacote/Dup.xml");
    EXPECT_TRUE(fs::CopyFiles({}).isEmpty());
    // A file copied onto itself, named in another case or through a link to its folder, is left
    // as it was, the others of the batch copied; the modification time kept to the nanosecond.
    ASSERT_EQ(::symlink(QFile::encodeName(root + "Pacote").constData(), QFile::encodeName(root + "Atalho").constData()), 0);
    const struct timespec fino[2] = {{0, UTIME_OMIT}, {1'600'000'000, 123'456'789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(root + "Dados/outro.xml").constData(), fino, 0), 0);
    EXPECT_EQ(fs::CopyFiles({{root + "Pacote/Dup.xml", root + "pacote/DUP.xml"},
                             {root + "Pacote/Dup.xml", root + "Atalho/dup.xml"},
                             {root + "Dados/outro.xml", root + "Pacote/novo.xml"}}),
              (QList<bool>{false, false, true}));
    EXPECT_EQ(get("Pacote/Dup.xml"), "o terceiro");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(root + "Pacote/novo.xml").constData(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1'600'000'000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123'456'789);
}

// A batch in which some files cannot be copied (a source that cannot be read or is missing, a
// folder that may not be written, a folder where the file should go) copies the others, says
// which failed, leaves a target it could not replace as it was, and no temporary anywhere. Run
// as a user without privileges: root reads and writes past permissions.
TEST_F(Fs, CopyFilesGivesUpOnlyTheFilesThatFail)
{
    for (const QString& p : {QString(), QStringLiteral("Mes"), QStringLiteral("Pacote"), QStringLiteral("Fechada")}) {
        QDir().mkpath(root + p);
        ASSERT_EQ(::chmod(QFile::encodeName(root + p).constData(), 0777), 0);
    }
    QDir().mkpath(root + "Pacote/pasta.xml");
    for (const char* nome : {"a.xml", "b.xml", "c.xml", "d.xml", "e.xml"}) put(QStringLiteral("Mes/") + nome, QByteArray("novo ") + nome);
    put("Pacote/b.xml", "antigo b");
    put("Fechada/d.xml", "antigo d");
    ASSERT_EQ(::chmod(QFile::encodeName(root + "Mes/b.xml").constData(), 0000), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(root + "Fechada").constData(), 0555), 0);
    for (const char* nome : {"a.xml", "c.xml", "d.xml", "e.xml"})
        ASSERT_EQ(::chmod(QFile::encodeName(root + "Mes/" + nome).constData(), 0644), 0);
    for (const char* nome : {"Pacote/b.xml", "Fechada/d.xml"})
        ASSERT_EQ(::chmod(QFile::encodeName(root + nome).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QList<fs::FileCopy> copias = {
        {root + "Mes/a.xml", root + "Pacote/a.xml"},
        {root + "Mes/b.xml", root + "Pacote/b.xml"},    // unreadable
        {root + "Mes/c.xml", root + "Pacote/pasta.xml"}, // a folder holds the name
        {root + "Mes/d.xml", root + "Fechada/d.xml"},   // read-only folder
        {root + "Mes/falta.xml", root + "Pacote/falta.xml"},
        {root + "Mes/e.xml", root + "Pacote/e.xml"},
    };
    const auto resposta = comousuario::Executa([&] {
        QByteArray r;
        for (bool ok : fs::CopyFiles(copias)) r += ok ? '1' : '0';
        return r;
    });
    ASSERT_TRUE(resposta);
    EXPECT_EQ(*resposta, "100001");
    EXPECT_EQ(get("Pacote/a.xml"), "novo a.xml");
    EXPECT_EQ(get("Pacote/e.xml"), "novo e.xml");
    EXPECT_EQ(get("Pacote/b.xml"), "antigo b");
    EXPECT_EQ(get("Fechada/d.xml"), "antigo d");
    EXPECT_EQ(names("Pacote"), (QStringList{"a.xml", "b.xml", "e.xml"})) << "no temporary left";
    EXPECT_EQ(names("Fechada"), QStringList{"d.xml"});
    EXPECT_EQ(QDir(root + "Pacote/pasta.xml").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    ::chmod(QFile::encodeName(root + "Fechada").constData(), 0755);
}

// A drive that fails its flushes: a file is renamed over its target only once its bytes reached
// the drive, the others are reported not copied with the old whole copy in place (a new target
// stays absent), no temporary is left, and a folder is flushed only after the renames made in it,
// its files not reported copied when that fails. Single copies likewise.
TEST_F(Fs, CopyFilesReportsOnlyWhatReachedTheDrive)
{
    mes(4);
    QDir().mkpath(root + "Pen/Outra");
    const QStringList nomes = fs::ListFiles(root + "Mes");
    constexpr int kCada = 4;
    struct Caso {
        const char* nome;
        bool drive;         // the drive's flush fails
        int arquivo;        // the file whose own flush fails; kCada: every one; -1: none
        bool pasta;         // the flush of Pen/Outra/ fails
        const char* copiados;  // per file: the first two into Pen/, the others into Pen/Outra/
    } casos[] = {
        {"tudo chega", false, -1, false, "1111"},
        {"o disco e cada arquivo falham", true, kCada, false, "0000"},
        {"o disco falha, cada arquivo chega", true, -1, false, "1111"},
        {"o disco falha, e o primeiro arquivo", true, 0, false, "0111"},
        {"o disco falha, e o ultimo arquivo", true, 3, false, "1110"},
        {"a pasta Outra falha depois das trocas", false, -1, true, "1100"},
    };
    auto alvo = [&](int i) { return (i < 2 ? "Pen/" : "Pen/Outra/") + nomes[i]; };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QList<fs::FileCopy> copias;
        for (int i = 0; i < 4; ++i) {
            // Every other target is there already, named in another case; the others are new.
            if (i % 2 == 0) put(alvo(i), "copia antiga inteira");
            else QFile::remove(root + alvo(i));
            copias.append({root + "Mes/" + nomes[i], root + (i < 2 ? "pen/" : "pen/outra/") + (i % 2 == 0 ? nomes[i].toUpper() : nomes[i])});
        }
        QStringList pastas;
        bool renomeadaAntesDoDisco = false;
        fs::SetFlushTestHook([&](fs::Flush tipo, const QString& caminho) {
            switch (tipo) {
            case fs::Flush::Drive:
                // Before any rename: every target still as it was.
                for (int i = 0; i < 4; ++i)
                    if (get(alvo(i)) == get("Mes/" + nomes[i])) renomeadaAntesDoDisco = true;
                return c.drive ? EIO : 0;
            case fs::Flush::File:
                return c.arquivo == kCada || (c.arquivo >= 0 && caminho.contains(nomes[c.arquivo])) ? EIO : 0;
            case fs::Flush::Folder: {
                // After the renames made there: each of its targets holds its new bytes.
                const int de = caminho.endsWith("Outra") ? 2 : 0;
                for (int i = de; i < de + 2; ++i) {
                    if (c.copiados[i] == '1' || c.pasta) {
                        EXPECT_EQ(get(alvo(i)), get("Mes/" + nomes[i])) << caminho.toStdString();
                    }
                }
                pastas << QDir(caminho).dirName();
                return c.pasta && caminho.endsWith("Outra") ? EIO : 0;
            }
            }
            return 0;
        });
        QByteArray feito;
        for (bool ok : fs::CopyFiles(copias)) feito += ok ? '1' : '0';
        fs::SetFlushTestHook({});
        EXPECT_EQ(feito, c.copiados);
        EXPECT_FALSE(renomeadaAntesDoDisco);
        for (int i = 0; i < 4; ++i) {
            if (c.copiados[i] == '1' || c.pasta)
                EXPECT_EQ(get(alvo(i)), get("Mes/" + nomes[i])) << alvo(i).toStdString();
            else
                EXPECT_EQ(get(alvo(i)), i % 2 == 0 ? QByteArray("copia antiga inteira") : QByteArray("<missing>")) << alvo(i).toStdString();
        }
        pastas.sort();
        EXPECT_EQ(pastas, (QStringList{"Outra", "Pen"})) << "each target folder flushed once, after its renames";
        for (const char* pasta : {"Pen", "Pen/Outra"})
            for (const QString& n : QDir(root + pasta).entryList(QDir::Files | QDir::Hidden))
                EXPECT_FALSE(fs::IsTempName(QFile::encodeName(n))) << "temporary left: " << n.toStdString();
    }

    // One file copied on its own, its flush failing: the old copy stays, no temporary.
    put("Pen/unico.xml", "copia antiga inteira");
    fs::SetFlushTestHook([](fs::Flush, const QString&) { return EIO; });
    EXPECT_FALSE(fs::CopyFile(root + "Mes/" + nomes[0], root + "pen/UNICO.xml"));
    fs::SetFlushTestHook({});
    EXPECT_EQ(get("Pen/unico.xml"), "copia antiga inteira");
    EXPECT_EQ(names("Pen"), (QStringList{nomes[0], nomes[1], "unico.xml"}));
}

TEST_F(Fs, MoveFileNeverReplaces)
{
    put("Dados/NFe/Enviados/Ent.txt", "ocupado");
    EXPECT_FALSE(fs::MoveFile(root + "Dados/NFe/Ent.TXT", root + "Dados/NFe/Enviados/ENT.TXT"));
    EXPECT_EQ(get("Dados/NFe/Ent.TXT"), "comando\r\n");
    EXPECT_EQ(get("Dados/NFe/Enviados/Ent.txt"), "ocupado");

    EXPECT_TRUE(fs::MoveFile(root + "dados/nfe/ent.txt", root + "dados/ent.txt"));
    EXPECT_EQ(get("Dados/ent.txt"), "comando\r\n");
    EXPECT_FALSE(QFile::exists(root + "Dados/NFe/Ent.TXT"));

    EXPECT_TRUE(fs::MoveFile(root + "Dados/ent.txt", root + "dados/nfe/"));
    EXPECT_EQ(get("Dados/NFe/ent.txt"), "comando\r\n");
    EXPECT_FALSE(fs::MoveFile(root + "Dados/nada.txt", root + "Dados/x.txt"));
    EXPECT_FALSE(fs::MoveFile(root + "Dados/NFe/Enviados", root + "Dados/x")) << "folders are not moved";
}

TEST_F(Fs, MoveFileAcrossFileSystems)
{
    const QString other = QStringLiteral("/dev/shm");
    struct stat a{}, b{};
    if (::stat(QFile::encodeName(other).constData(), &b) != 0 ||
        ::stat(QFile::encodeName(root).constData(), &a) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at hand";
    QTemporaryDir far(other + "/nordelix-fs-XXXXXX");
    ASSERT_TRUE(far.isValid());
    EXPECT_TRUE(fs::MoveFile(root + "Dados/NFe/Ent.TXT", far.path() + "/ent.txt"));
    EXPECT_FALSE(QFile::exists(root + "Dados/NFe/Ent.TXT"));
    QFile moved(far.path() + "/ent.txt");
    ASSERT_TRUE(moved.open(QIODevice::ReadOnly));
    EXPECT_EQ(moved.readAll(), "comando\r\n");
    EXPECT_EQ(QDir(far.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"ent.txt"});
}

TEST(FsPaths, FolderJoinAndWindowsPaths)
{
    struct Case {
        QString folder, name, folderOut, joined;
    } cases[] = {
        {"/dados", "rede.tvn", "/dados/", "/dados/rede.tvn"},
        {"/dados/", "/rede.tvn", "/dados/", "/dados/rede.tvn"},
        {"/dados//", "\\rede.tvn", "/dados/", "/dados/rede.tvn"},
        {"/", "x", "/", "/x"},
        {"", "x.txt", "", "x.txt"},  // never the root by accident
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fs::Folder(c.folder), c.folderOut) << c.folder.toStdString();
        EXPECT_EQ(fs::Join(c.folder, c.name), c.joined) << c.folder.toStdString();
    }
    EXPECT_EQ(fs::FromWindowsPath("c:\\unimake\\UniNfe\\"), "c:/unimake/UniNfe/");
    EXPECT_EQ(fs::FromWindowsPath("\\\\srv\\dados"), "//srv/dados");
}

TEST(FsPaths, WildcardsIgnoreCase)
{
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.txt", "a.TXT", true},       {"*.txt", "a.txt.bak", false}, {"*.*", "SEMPONTO", true},
        {"*", "x", true},               {"?.xml", "1.XML", true},      {"?.xml", "12.xml", false},
        {"*-nfe.xml", "3519-NFe.xml", true}, {"*-nfe.xml", "3519-nfe.err", false},
        {"a*b*c", "aXbYbZc", true},     {"a*b*c", "aXbYbZ", false},    {"", "", true},
        {"ç*", "Çedilha", true},
        // An ending alone: the name that is only the ending, one shorter, and a folded letter.
        {"*-procMDFe.xml", "-PROCMDFE.XML", true}, {"*.xml", ".xm", false}, {"*Ç", "aç", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fs::WildcardMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.match)
            << c.pattern << " ~ " << c.name;
}

TEST_F(Fs, ListFilesMatchesNamesOnly)
{
    put("Dados/NFe/b-nfe.XML", "");
    put("Dados/NFe/a-nfe.xml", "");
    put("Dados/NFe/.a-nfe.xml.1f2e.tmp", "");
    QDir().mkdir(root + "Dados/NFe/pasta-nfe.xml");
    // A link counts as what it leads to: a file is listed, a folder or nothing is not.
    put("Dados/alvo.xml", "");
    ASSERT_TRUE(QFile::link(root + "Dados/alvo.xml", root + "Dados/NFe/c-nfe.xml"));
    ASSERT_TRUE(QFile::link(root + "Dados/NFe/pasta-nfe.xml", root + "Dados/NFe/d-nfe.xml"));
    ASSERT_TRUE(QFile::link(root + "Dados/sumiu.xml", root + "Dados/NFe/e-nfe.xml"));
    EXPECT_EQ(fs::ListFiles(root + "dados/nfe", "*-NFE.xml"), (QStringList{"a-nfe.xml", "b-nfe.XML", "c-nfe.xml"}));
    QFile::remove(root + "Dados/NFe/c-nfe.xml");
    EXPECT_EQ(fs::ListFiles(root + "dados/nfe/", "*.*"), (QStringList{"a-nfe.xml", "b-nfe.XML", "Ent.TXT"}));
    EXPECT_EQ(fs::ListFiles(root + "Dados/Nada", "*"), QStringList{});
}

// A run killed while it writes leaves its temporary behind. The next run knows it by the name
// alone and removes it, file or folder; it leaves the temporary of a run still going (here, this
// process's and its parent's), that of another workstation sharing the folder, and the user's
// files whose names come near.
TEST_F(Fs, TheTemporariesOfKilledRunsAreKnownByNameAndRemoved)
{
    const QString pasta = root + "Dados";
    const QString arquivo = morta::Temporario(pasta + "/nota.xml", "<meia");
    ASSERT_FALSE(arquivo.isEmpty());
    const auto copias = morta::Executa([&] {
        const QString p = fs::TempPath(pasta + "/nordelix-copias");
        return QDir().mkpath(p + "/sub") && arquivosteste::Escreve(p + "/sub/dados.mdb", "copia") ? QFile::encodeName(p)
                                                                                                   : QByteArray();
    });
    ASSERT_TRUE(copias && !copias->isEmpty());
    const QString modelo = QFileInfo(arquivo).fileName();
    EXPECT_TRUE(modelo.startsWith(".nota.xml.")) << modelo.toStdString();
    EXPECT_TRUE(fs::IsTempName(QFile::encodeName(modelo)));

    // Named as a killed run's but for the process or the machine; and the user's, each one step
    // from the pattern.
    const QString marca = modelo.section(u'-', 1, 1);
    const QStringList ficam = {morta::DoProcesso(modelo, ::getppid()),
                               morta::DoProcesso(modelo, ::getpid()),
                               morta::DeOutraMaquina(modelo),
                               modelo.mid(1),
                               QString(modelo).replace(marca, marca.left(7)),
                               modelo + ".bak",
                               QString(modelo).replace(QRegularExpression("[0-9a-z](\\.tmp)$"), "\\1"),
                               ".nota.xml.7ddc4a.tmp",
                               "nota.xml"};
    for (const QString& nome : ficam)
        put("Dados/" + nome, "fica");

    fs::RemoveLeftovers(pasta);
    fs::WaitForSetAsideRemovals();  // a folder's files go by the removal thread, outside the wait
    QStringList esperados = ficam;
    esperados << "NFe" << "rede.tvn";
    esperados.sort();
    EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), esperados);
}

// The marks fit within the 255 bytes of a name, the name cut between two characters, so a
// file of a long accented name is still written through a temporary.
TEST_F(Fs, ATemporaryBesideALongNameFits)
{
    for (const int letras : {1, 100, 125}) {
        SCOPED_TRACE(letras);
        const QString nome = "n" + QString(letras, QChar(u'ç')) + ".xml";  // up to 255 bytes, the most a name holds
        const auto f = fs::OpenTempBeside(root + nome);
        ASSERT_TRUE(f);
        const QByteArray temp = QFile::encodeName(QFileInfo(f->fileName()).fileName());
        EXPECT_LE(temp.size(), 255);
        EXPECT_TRUE(QUtf8StringView(temp).isValidUtf8());
        EXPECT_FALSE(QString::fromUtf8(temp).contains(QChar::ReplacementCharacter)) << "cut within a character";
        EXPECT_TRUE(temp.startsWith(QByteArray(".") + nome.left(60).toUtf8()));
        EXPECT_TRUE(fs::IsTempName(temp));
        f->write("x");
        ASSERT_TRUE(fs::CommitTemp(*f, root + nome));
        EXPECT_EQ(get(nome), "x");
    }
}

TEST_F(Fs, FilesWrittenInPlaceCountOnlyWhenComplete)
{
    struct Case {
        const char* bytes;
        const char* fim;
        bool ignoreBlanks;
        bool complete;
    } cases[] = {
        {"<retEnvEvento><cStat>135</cStat></retEnvEvento>\r\n", "</retEnvEvento>", true, true},
        {"<retEnvEvento><cStat>135</cStat></retEnv", "</retEnvEvento>", true, false},
        {"%PDF-1.4\n...\n%%EOF\n\n  ", "%%EOF", true, true},
        {"%PDF-1.4\n... 1 0 obj", "%%EOF", true, false},
        {"2;V;135;Evento registrado\r\n", "\n", false, true},
        {"2;V;135;Evento reg", "\n", false, false},
        {"", "\n", false, false},
    };
    for (const Case& c : cases) {
        put("Dados/NFe/resposta.xml", c.bytes);
        EXPECT_EQ(fs::EndsWith(root + "dados/nfe/RESPOSTA.xml", c.fim, c.ignoreBlanks), c.complete) << c.bytes;
    }
    EXPECT_FALSE(fs::EndsWith(root + "Dados/NFe/nada.xml", "\n", false));

    // A file without a known end: complete once two polls see the same size and time.
    fs::SteadyFile steady;
    const QString err = root + "Dados/NFe/x.err";
    EXPECT_FALSE(steady(err));  // missing
    put("Dados/NFe/x.err", "");
    EXPECT_FALSE(steady(err));  // empty
    EXPECT_FALSE(steady(err));
    put("Dados/NFe/x.err", "Rejeicao");
    EXPECT_FALSE(steady(err));  // first sight
    put("Dados/NFe/x.err", "Rejeicao: falha\r\n");
    EXPECT_FALSE(steady(err));  // grew
    EXPECT_TRUE(steady(err));
}

}  // namespace
