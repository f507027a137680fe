#include "backup_fixture.h"

#include "backup/pastas.h"
#include "platform/fs.h"
#include "platform/text.h"

#include "shell/settings.h"
#include "support/como_usuario.h"
#include "support/execucao_morta.h"

#include <QScopeGuard>
#include <sys/stat.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace {

TEST(ListaPastas, LinesAsTheFolderListReadsThem)
{
    struct Caso {
        const char* linha;
        bool marcada;
        const char* pasta;
    };
    const Caso casos[] = {
        {"S|C:\\Dados", true, "C:\\Dados"},
        {"N|D:\\Notas", false, "D:\\Notas"},
        {"S|  /srv/dados  |terceiro", true, "/srv/dados"},
        {"s|/x", false, "/x"},
        {" S|/x", false, "/x"},
        {"S", true, ""},
        {"", false, ""},
        {"X|", false, ""},
    };
    for (const Caso& c : casos) {
        const bkp::EntradaLista e = bkp::LeEntradaLista(c.linha);
        EXPECT_EQ(e.subpastas, c.marcada) << c.linha;
        EXPECT_EQ(e.pasta, QString(c.pasta)) << c.linha;
    }
    EXPECT_EQ(bkp::LinhaLista({true, "/a b"}), "S|/a b");
    EXPECT_EQ(bkp::LinhaLista({false, ""}), "N|");
}

TEST(ListaPastas, LinesAsTheBackupReadsThem)
{
    struct Caso {
        QString linha;
        bool subpastas;
        QString pasta;
    };
    const QString longa = QString(499, 'a') + "bc";  // 501 characters
    const Caso casos[] = {
        {"S|/srv/dados", true, "/srv/dados"},
        {"s|/srv/dados", false, "/srv/dados"},
        {"N|  /x  ", false, "/x"},
        {"S|" + longa, true, QString(499, 'a') + "b"},
        {"S", true, ""},
        {"", false, ""},
    };
    for (const Caso& c : casos) {
        const bkp::EntradaBackup e = bkp::LeEntradaBackup(c.linha);
        EXPECT_EQ(e.subpastas, c.subpastas) << c.linha.left(20).toStdString();
        EXPECT_EQ(e.pasta, c.pasta) << c.linha.left(20).toStdString();
    }
}

TEST(ListaPastas, StagedAndCopiedNames)
{
    const QDateTime t(QDate(2024, 3, 3), QTime(14, 5, 9));
    EXPECT_EQ(bkp::NomeStaging(t, 0), "Bkp_20240303140509_0.zip");
    EXPECT_EQ(bkp::NomeStaging(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59)), 10), "Bkp_20251231235959_10.zip");
    EXPECT_EQ(bkp::NomeStaging(QDateTime(QDate(2025, 1, 2), QTime(0, 0, 0)), 3), "Bkp_20250102000000_3.zip");
    EXPECT_EQ(bkp::NomeCopia("Bkp_20240303140509_0.zip"), "20240303140509_0.zip");
    EXPECT_EQ(bkp::NomeCopia("Bkp_" + QString(120, 'x')), QString(100, 'x'));
}

class ListaPastasArquivo : public BackupFixture {};

TEST_F(ListaPastasArquivo, WrittenWholeInWindows1252WithCrLf)
{
    EXPECT_FALSE(bkp::LeListaPastas(caminho("prog")).has_value());
    ASSERT_TRUE(bkp::GravaListaPastas(caminho("prog"), {{true, "/srv/Configuração"}, {false, "/tmp"}}));
    EXPECT_EQ(le(caminho("prog/pastas.txt")), QByteArray("S|/srv/Configura\xe7\xe3o\r\nN|/tmp\r\n"));
    EXPECT_EQ(*bkp::LeListaPastas(caminho("prog")), QStringList({"S|/srv/Configuração", "N|/tmp"}));
    ASSERT_TRUE(bkp::GravaListaPastas(caminho("prog"), {}));
    EXPECT_EQ(le(caminho("prog/pastas.txt")), QByteArray());
    EXPECT_EQ(arquivosEm("prog"), QStringList({"pastas.txt"}));  // no temporary left
}

TEST_F(ListaPastasArquivo, SizesAndFreeSpace)
{
    escreve("s/a", QByteArray(1000, 'a'));
    escreve("s/x/y/b", QByteArray(24, 'b'));
    escreve("s/.oculto", QByteArray(7, 'c'));
    EXPECT_EQ(bkp::TamanhoPasta(caminho("s")), 1031);
    EXPECT_EQ(bkp::TamanhoPasta(caminho("nada")), 0);
    EXPECT_GT(bkp::EspacoLivre(caminho("s")).value_or(0), 0);
    EXPECT_FALSE(bkp::EspacoLivre(caminho("nada")).has_value());
    EXPECT_FALSE(bkp::EspacoLivre(caminho("s/a")).has_value());      // a file, not a folder
    EXPECT_FALSE(bkp::EspacoLivre(caminho("s/a/sub")).has_value());  // below a file
}

TEST_F(ListaPastasArquivo, VerifiedCopyFailsWhereTheCopyCannotBeWritten)
{
    escreve("s/arq.zip", QByteArray(5000, 'z'));
    QString erro;
    EXPECT_FALSE(bkp::CopiaVerificada(caminho("s/arq.zip"), caminho("d1/arq.zip"), &erro));  // no folder d1
    QDir().mkpath(caminho("d1"));
    EXPECT_TRUE(bkp::CopiaVerificada(caminho("s/arq.zip"), caminho("d1/arq.zip"), &erro)) << erro.toStdString();
    EXPECT_EQ(le(caminho("d1/arq.zip")), QByteArray(5000, 'z'));
    // A folder holding the copy's name, and a destination below a file: both fail as root too.
    QDir().mkpath(caminho("d2/arq.zip"));
    EXPECT_FALSE(bkp::CopiaVerificada(caminho("s/arq.zip"), caminho("d2/arq.zip"), &erro));
    EXPECT_FALSE(erro.isEmpty());
    EXPECT_FALSE(bkp::CopiaVerificada(caminho("s/arq.zip"), caminho("s/arq.zip/x.zip"), &erro));
}

TEST_F(ListaPastasArquivo, ACopyOfTheSameSizeThatDiffersInOneByteIsRefused)
{
    // An archive of two read blocks and a bit; the drive writes one byte wrong.
    constexpr qint64 bloco = 1 << 20;
    QByteArray original(bloco + 4096, '\0');
    for (qint64 i = 0; i < original.size(); ++i)
        original[i] = char((i * 7 + i / 251) & 0xFF);
    escreve("s/Bkp_20240303140509_0.zip", original);
    QDir().mkpath(caminho("d"));
    const QString staged = caminho("s/Bkp_20240303140509_0.zip");
    const QString copia = caminho("d/20240303140509_0.zip");
    // -1: the drive writes every byte right.
    for (const qint64 errado : {qint64(0), qint64(1), bloco - 1, bloco, bloco + 1, qint64(original.size()) - 1, qint64(-1)}) {
        QFile::remove(copia);
        const auto drive = [errado](const QString& de, const QString& para) {
            if (!fs::CopyFile(de, para, true))
                return false;
            if (errado < 0)
                return true;
            QFile f(para);
            if (!f.open(QIODevice::ReadWrite) || !f.seek(errado))
                return false;
            char c = 0;
            f.getChar(&c);
            f.seek(errado);
            return f.putChar(char(c ^ 0x01));
        };
        QString erro;
        const bool ok = bkp::CopiaVerificada(staged, copia, &erro, drive);
        EXPECT_EQ(ok, errado < 0) << "byte " << errado;
        EXPECT_EQ(QFileInfo(copia).size(), original.size()) << "byte " << errado;  // only the content differs
        if (errado >= 0) {
            EXPECT_TRUE(erro.contains("não confere com o original")) << erro.toStdString();
        }
        // The staged archive stays as it was, to be copied again.
        EXPECT_EQ(le(staged), original) << "byte " << errado;
    }
}

// The copy to the pen drive says why it failed: a file larger than the drive takes, before a
// byte is copied; a drive with no room left. This process's own limit on file sizes stands in
// for FAT's 4 GiB, and a small memory drive, mounted where only the child sees it, for a full one.
TEST_F(ListaPastasArquivo, ACopyTheDriveCannotTakeSaysWhy)
{
    escreve("s/Bkp_20240303140509_0.zip", QByteArray(600 * 1024, 'z'));
    QDir().mkpath(caminho("d"));
    const QString staged = caminho("s/Bkp_20240303140509_0.zip"), copia = caminho("d/20240303140509_0.zip");
    const auto grande = comousuario::NoFilho([&]() -> QByteArray {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limite = {512 * 1024, 512 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limite);
        QString erro;
        return bkp::CopiaVerificada(staged, copia, &erro) ? QByteArray("ok") : erro.toUtf8();
    });
    ASSERT_TRUE(grande.has_value());
    EXPECT_EQ(grande->toStdString(),
              QStringLiteral("Não foi possível gravar %1: o disco de destino não aceita arquivos de mais de 524288 bytes.")
                  .arg(copia)
                  .toStdString());
    EXPECT_EQ(QDir(caminho("d")).entryList(QDir::Files | QDir::Hidden), QStringList());

    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount a small drive";
    const auto cheio = comousuario::NoFilho([&]() -> QByteArray {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", QFile::encodeName(caminho("d")).constData(), "tmpfs", 0, "size=256k") != 0)
            return QByteArray("sem disco: ") + std::strerror(errno);
        QString erro;
        const bool ok = bkp::CopiaVerificada(staged, copia, &erro);
        return (ok ? QByteArray("ok") : erro.toUtf8()) + '|'
               + QDir(caminho("d")).entryList(QDir::Files | QDir::Hidden).join(',').toUtf8();
    });
    ASSERT_TRUE(cheio.has_value());
    EXPECT_EQ(cheio->toStdString(),
              QStringLiteral("Não foi possível gravar %1: o disco de destino está cheio.|").arg(copia).toStdString());
}



// A restore of a folder of the installation cut midway (a power failure, a kill) is finished or
// undone by the next start of either program on that installation, whoever starts it: the
// note lies beside the data, not in the state folder of the user who restored.
TEST_F(ListaPastasArquivo, ARestoreCutIsFinishedByAnotherUsersStartOfEitherProgram)
{
    // Folders shared by the users of the workstations: what one makes, the other may change.
    const mode_t mascara = ::umask(0);
    const auto voltaMascara = qScopeGuard([mascara] { ::umask(mascara); });
    ASSERT_EQ(::chmod(QFile::encodeName(tmp.path()).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(caminho("prog")).constData(), 0777), 0);
    escreve("prog/rede.tvn", QFile::encodeName(caminho("dados")) + "/\r\n");
    pastas({"S|" + caminho("docs")});
    const QStringList nordelix = settings::PastasDaInstalacao(caminho("prog/"));
    const QStringList tarvonel = bkp::PastasDaInstalacao(caminho("prog/"));
    EXPECT_EQ(nordelix, QStringList({caminho("prog/"), caminho("dados/")}));
    EXPECT_EQ(tarvonel, QStringList({caminho("prog/"), caminho("dados/"), caminho("docs")}));

    const struct {
        const char* pasta;
        QStringList olhadas;
    } casos[] = {{"dados", nordelix}, {"docs", tarvonel}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pasta);
        const QString pasta = caminho(c.pasta), copia = caminho(QStringLiteral("backup-%1").arg(c.pasta));
        escreve(QStringLiteral("backup-%1/a.txt").arg(c.pasta), "a do backup");
        escreve(QStringLiteral("backup-%1/sub/b.txt").arg(c.pasta), "b do backup");
        const QString zip = caminho(QStringLiteral("%1.zip").arg(c.pasta));
        {
            zipio::ZipWriter w;
            ASSERT_TRUE(w.Open(zip, false));
            ASSERT_TRUE(w.AddFolder(copia, QString(), true)) << w.errorText().toStdString();
            ASSERT_TRUE(w.Close());
        }
        escreve(QStringLiteral("%1/a.txt").arg(c.pasta), "a de hoje");
        escreve(QStringLiteral("%1/sub/b.txt").arg(c.pasta), "b de hoje");
        // Killed at its first change of a name, with its note where this user keeps state.
        const auto morto = morta::Executa([&] {
            zipio::SetRestoreTestHooks(caminho("estado-de-quem-restaurou"), [] { ::raise(SIGKILL); }, false);
            return zipio::ExtractAll(zip, pasta) ? QByteArray("fim") : QByteArray("falhou");
        });
        ASSERT_TRUE(morto.has_value());
        ASSERT_TRUE(morto->isEmpty());
        ASSERT_EQ(le(pasta + "/a.txt"), "a de hoje");

        const auto outro = comousuario::Executa([&] {
            zipio::SetRestoreTestHooks(caminho("estado-do-outro"), {}, false);
            return QByteArray::number(zipio::FinishCutRestores(c.olhadas));
        });
        ASSERT_TRUE(outro.has_value());
        EXPECT_EQ(*outro, "1");
        EXPECT_EQ(le(pasta + "/a.txt"), "a de hoje");
        EXPECT_EQ(le(pasta + "/sub/b.txt"), "b de hoje");
        EXPECT_EQ(QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"a.txt", "sub"}));
        zipio::SetRestoreTestHooks({}, {}, false);
    }
}

}  // namespace
