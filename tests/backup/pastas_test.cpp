#include "backup_fixture.h"

#include "backup/pastas.h"
#include "platform/text.h"

#include <QDateTime>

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

}  // namespace
