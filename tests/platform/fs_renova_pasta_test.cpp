// A work folder a package is gathered in again and again is emptied in one step: what the last
// package left is set aside beside it and removed outside the caller's wait, and what a run
// killed meanwhile left is finished by the next, never found in the folder.
#include "platform/fs.h"
#include "platform/zipio.h"
#include "support/execucao_morta.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

void Escreve(const QString& caminho, const QByteArray& bytes = "<nfeProc/>")
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << caminho.toStdString();
    f.write(bytes);
}

// Everything the folder holds, hidden names too.
QStringList Tudo(const QString& pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The names beside the folder that a set-aside of it carries.
QStringList PostasDeLado(const QString& pai, const QString& nome)
{
    QStringList out;
    for (const QString& n : Tudo(pai))
        if (n.startsWith('.' + nome + ".~nordelix-"))
            out << n;
    return out;
}

class RenovaPasta : public ::testing::Test {
protected:
    void SetUp() override
    {
        pai = dir.path() + "/Programa/";
        pasta = pai + "EnvioContador/";
        ASSERT_TRUE(QDir().mkpath(pasta));
    }
    // A month's package as the last click left it: its files, the archive, a sub-folder, and what
    // the clerk cannot write (a read-only file, a read-only folder with a file in it).
    void PacoteAnterior(int arquivos)
    {
        for (int i = 0; i < arquivos; ++i)
            Escreve(pasta + QStringLiteral("Nota%1-procNFe.xml").arg(i));
        Escreve(pasta + "NFe.zip", "PK");
        Escreve(pasta + ".oculto", "x");
        ASSERT_TRUE(QDir().mkpath(pasta + "sub/fundo"));
        Escreve(pasta + "sub/fundo/nota-procNFe.xml");
        Escreve(pasta + "somente-leitura.xml");
        ASSERT_TRUE(QFile::setPermissions(pasta + "somente-leitura.xml", QFile::ReadOwner));
        ASSERT_TRUE(QDir().mkpath(pasta + "travada"));
        Escreve(pasta + "travada/nota-procNFe.xml");
        ASSERT_EQ(::chmod(QFile::encodeName(pasta + "travada").constData(), 0500), 0);
    }
    QTemporaryDir dir;
    QString pai, pasta;
};

// The folder is empty when the call returns, however much it held; the lookups without regard to
// case no longer find what it held and find what lands there next; what lies beside it (a
// folder of a similar name, the clerk's own copy) stays; and once the removal is done nothing
// set aside is left.
TEST_F(RenovaPasta, TheFolderIsEmptyAtOnceAndTheOldPackageGoesOutsideTheWait)
{
    PacoteAnterior(3000);
    ASSERT_TRUE(QDir().mkpath(pai + "EnvioContador2"));
    Escreve(pai + ".EnvioContador.bak");
    Escreve(pai + "EnvioContador.txt");
    ASSERT_TRUE(fs::FileExists(pasta + "NOTA7-PROCNFE.XML"));  // listed and watched

    QString erro;
    ASSERT_TRUE(fs::RenewFolder(pasta, &erro)) << erro.toStdString();
    EXPECT_EQ(Tudo(pasta), QStringList());
    EXPECT_FALSE(fs::FileExists(pasta + "nota7-procnfe.xml"));
    Escreve(pasta + "Nota7-procNFe.xml");
    EXPECT_TRUE(fs::FileExists(pasta + "NOTA7-PROCNFE.XML"));

    fs::WaitForSetAsideRemovals();
    EXPECT_EQ(Tudo(pai), QStringList({".EnvioContador.bak", "EnvioContador", "EnvioContador.txt", "EnvioContador2"}));
    EXPECT_EQ(Tudo(pasta), QStringList({"Nota7-procNFe.xml"}));

    // Again, with the folder's name given in another case and without its trailing '/'.
    ASSERT_TRUE(fs::RenewFolder(pai + "enviocontador", &erro)) << erro.toStdString();
    EXPECT_EQ(Tudo(pasta), QStringList());
    fs::WaitForSetAsideRemovals();
    EXPECT_EQ(PostasDeLado(pai, "EnvioContador"), QStringList());
}

// A run killed while it removed the last package leaves it set aside: the next call for the folder
// removes it, and leaves those of a process still running and of another machine sharing the
// folder. None is ever inside the folder.
TEST_F(RenovaPasta, WhatAKilledRunSetAsideIsFinishedByTheNext)
{
    PacoteAnterior(5000);
    const auto morto = morta::Executa([&] {
        QString erro;
        return fs::RenewFolder(pasta, &erro) ? QByteArray("ok") : erro.toUtf8();
    });
    ASSERT_TRUE(morto);
    ASSERT_EQ(*morto, "ok");
    const QStringList deixadas = PostasDeLado(pai, "EnvioContador");
    ASSERT_EQ(deixadas.size(), 1);
    ASSERT_FALSE(Tudo(pai + deixadas.first()).isEmpty());  // cut short with the run
    const QString viva = morta::DoProcesso(deixadas.first(), ::getppid());
    const QString outra = morta::DeOutraMaquina(deixadas.first());
    ASSERT_TRUE(QDir().mkpath(pai + viva));
    Escreve(pai + viva + "/nota-procNFe.xml");
    ASSERT_TRUE(QDir().mkpath(pai + outra));
    Escreve(pai + outra + "/nota-procNFe.xml");
    Escreve(pasta + "do-mes-novo-procNFe.xml");

    QString erro;
    ASSERT_TRUE(fs::RenewFolder(pasta, &erro)) << erro.toStdString();
    EXPECT_EQ(Tudo(pasta), QStringList());
    fs::WaitForSetAsideRemovals();
    QStringList ficam = {viva, outra};
    ficam.sort();
    EXPECT_EQ(PostasDeLado(pai, "EnvioContador"), ficam);
    EXPECT_EQ(Tudo(pai + viva), QStringList({"nota-procNFe.xml"}));
}

// A missing folder is made (with the folders above it); a name that a file holds, or no name at
// all, is refused with why, and the file stays as it was.
TEST_F(RenovaPasta, AMissingFolderIsMadeAndAFileInTheWayIsRefused)
{
    QString erro;
    ASSERT_TRUE(fs::RenewFolder(pai + "Nova/TempMovCte/", &erro)) << erro.toStdString();
    EXPECT_TRUE(QFileInfo(pai + "Nova/TempMovCte").isDir());

    Escreve(pai + "TempMovCte", "do usuario");
    EXPECT_FALSE(fs::RenewFolder(pai + "TempMovCte/", &erro));
    EXPECT_TRUE(erro.contains("TempMovCte")) << erro.toStdString();
    QFile f(pai + "TempMovCte");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "do usuario");
    erro.clear();
    EXPECT_FALSE(fs::RenewFolder(QString(), &erro));
    EXPECT_FALSE(erro.isEmpty());
    fs::WaitForSetAsideRemovals();
}

// Two copies of the program sharing the program folder each gather a click's package in a folder
// of its own, made new inside the work folder: this process's earlier click's folder, what a run
// killed meanwhile left and an older version's package gathered straight into the work folder are
// removed outside the wait; a running copy's click and another machine's stay. None is ever
// packed into a backup of the program folder.
TEST_F(RenovaPasta, EachClickGathersInAFolderOfItsOwnAndThoseOfEndedRunsGo)
{
    Escreve(pasta + "de-versao-antiga-procNFe.xml");
    const auto morto = morta::Executa([&] {
        const QString clique = fs::NewWorkFolder(pasta);
        for (int i = 0; i < 3000 && !clique.isEmpty(); ++i)
            Escreve(clique + QStringLiteral("Nota%1-procNFe.xml").arg(i));
        return QFile::encodeName(clique);
    });
    ASSERT_TRUE(morto);
    const QString deixada = QFileInfo(QFile::decodeName(*morto).chopped(1)).fileName();
    ASSERT_FALSE(deixada.isEmpty());
    ASSERT_EQ(Tudo(pasta + deixada).size(), 3000);
    const QString viva = morta::DoProcesso(deixada, ::getppid());
    const QString outra = morta::DeOutraMaquina(deixada);
    for (const QString& n : {viva, outra}) {
        ASSERT_TRUE(QDir().mkpath(pasta + n));
        Escreve(pasta + n + "/nota-procNFe.xml");
    }

    QString erro;
    const QString primeiro = fs::NewWorkFolder(pasta, &erro);
    ASSERT_FALSE(primeiro.isEmpty()) << erro.toStdString();
    EXPECT_EQ(fs::LastWorkFolder(pai + "enviocontador"), primeiro);
    EXPECT_EQ(Tudo(primeiro), QStringList());
    Escreve(primeiro + "do-primeiro-procNFe.xml");
    ASSERT_TRUE(fs::FileExists(primeiro + "DO-PRIMEIRO-PROCNFE.XML"));  // listed and watched
    const QString segundo = fs::NewWorkFolder(pasta, &erro);
    ASSERT_FALSE(segundo.isEmpty()) << erro.toStdString();
    EXPECT_NE(segundo, primeiro);
    EXPECT_EQ(fs::LastWorkFolder(pasta), segundo);
    EXPECT_EQ(Tudo(segundo), QStringList());
    EXPECT_EQ(QFileInfo(segundo.chopped(1)).path() + "/", pasta);

    // A backup of the program folder meanwhile: no click's folder, running or not, goes into it.
    Escreve(segundo + "do-segundo-procNFe.xml");
    zipio::ZipWriter zip;
    const QString backup = dir.path() + "/backup.zip";
    ASSERT_TRUE(zip.Open(backup, false));
    ASSERT_TRUE(zip.AddFolder(pai, QString(), true));
    ASSERT_TRUE(zip.Close());
    EXPECT_EQ(zipio::ListEntries(backup), QStringList({"EnvioContador/"}));

    fs::WaitForSetAsideRemovals();
    QStringList ficam = {viva, outra, QFileInfo(segundo.chopped(1)).fileName()};
    ficam.sort();
    EXPECT_EQ(Tudo(pasta), ficam);
    EXPECT_EQ(Tudo(segundo), QStringList({"do-segundo-procNFe.xml"}));
    EXPECT_EQ(Tudo(pasta + viva), QStringList({"nota-procNFe.xml"}));
}

// A work folder whose name a file holds makes no click's folder (whatever the user's rights), and
// the file stays as it was.
TEST_F(RenovaPasta, AClickFolderIsNotMadeWhereAFileHoldsTheWorkFoldersName)
{
    Escreve(pai + "TempMovCte", "do usuario");
    QString erro;
    EXPECT_EQ(fs::NewWorkFolder(pai + "TempMovCte/", &erro), QString());
    EXPECT_TRUE(erro.contains("TempMovCte")) << erro.toStdString();
    EXPECT_EQ(fs::LastWorkFolder(pai + "TempMovCte/"), QString());
    QFile f(pai + "TempMovCte");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "do usuario");
}

}  // namespace
