#include "platform/forms.h"
#include "platform/zipio.h"
#include "shell/modaddzip.h"
#include "shell/zipwrapper_records.h"
#include "support/dialog_script.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

using modaddzip::CompactaPasta;
using modaddzip::ListaSubPastas;

class ModAddZip : public ::testing::Test {
protected:
    QTemporaryDir tmp;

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

TEST_F(ModAddZip, PacksTheWholeTreeWithRelativePaths)
{
    arvore();
    QDir().mkpath(caminho("dst"));
    const QString zip = caminho("dst/bkp.zip");
    const auto r = CompactaPasta(zip, caminho("src"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_TRUE(r.erro.isEmpty());
    EXPECT_EQ(Ordenada(zipio::ListEntries(zip)), QStringList({"A/B/f3", "A/f2", "f1"}));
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
    EXPECT_EQ(Ordenada(zipio::ListEntries(caminho("dst/Copia.zip"))), QStringList({"A/B/f3", "A/f2", "f1"}));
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
    EXPECT_EQ(Ordenada(zipio::ListEntries(zip)), QStringList({"A/B/f3", "A/f2", "A/f4"}));
}

TEST_F(ModAddZip, EmptyFolderGivesAValidArchiveOfItsFolders)
{
    QDir().mkpath(caminho("vazia/sub/sub2"));
    const QString zip = caminho("vazia.zip");
    const auto r = CompactaPasta(zip, caminho("vazia"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    ASSERT_TRUE(QFile::exists(zip));
    EXPECT_TRUE(zipio::TestArchive(zip));
    EXPECT_EQ(zipio::ListEntries(zip), QStringList({"sub/sub2/"}));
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

TEST_F(ModAddZip, ProgressRecordsReachTheBoundBoxOneChangeEach)
{
    arvore();
    QWidget janela;
    QLineEdit caixa(&janela);
    QStringList registros;
    onChange(&caixa, [&] { registros << caixa.text(); });
    modaddzip::IniciaZip(&janela, &caixa);
    // The box already holds the first record the run will write: it must still see it.
    const QString primeiro = rotinas::MontaRegistroZip(12, caminho("src/A/B/f3"), 0);
    caixa.setText(primeiro);
    registros.clear();

    ASSERT_TRUE(CompactaPasta(caminho("pacote.zip"), caminho("src")).ok);
    modaddzip::IniciaZip(nullptr, nullptr);

    ASSERT_EQ(registros.size(), 6) << registros.join("\n").toStdString();
    EXPECT_EQ(registros.front(), primeiro);
    QStringList zipando, zipado;
    int ultimo = 0;
    for (const QString& r : registros) {
        const int acao = rotinas::CallbackAcao(r);
        const QString arquivo = rotinas::CallbackArquivo(r);
        const int pct = rotinas::CallbackPercentual(r);
        ASSERT_TRUE(acao == 12 || acao == 13) << r.toStdString();
        (acao == 12 ? zipando : zipado) << arquivo;
        EXPECT_GE(pct, ultimo) << r.toStdString();
        EXPECT_LE(pct, 100);
        ultimo = pct;
    }
    EXPECT_EQ(ultimo, 100);
    const QStringList todos = {caminho("src/A/B/f3"), caminho("src/A/f2"), caminho("src/f1")};
    EXPECT_EQ(Ordenada(zipando), todos);
    EXPECT_EQ(Ordenada(zipado), todos);
    EXPECT_EQ(caixa.text(), registros.back());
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

TEST_F(ModAddZip, LinkedFolderIsNotFollowed)
{
    QDir().mkpath(caminho("src/A"));
    escreve("src/A/f", "x");
    ASSERT_TRUE(QFile::link(caminho("src"), caminho("src/A/volta")));
    EXPECT_EQ(ListaSubPastas(caminho("src")), QStringList({caminho("src/A/*.*")}));
    const auto r = CompactaPasta(caminho("l.zip"), caminho("src"));
    ASSERT_TRUE(r.ok) << r.erro.toStdString();
    EXPECT_EQ(zipio::ListEntries(caminho("l.zip")), QStringList({"A/f"}));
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
