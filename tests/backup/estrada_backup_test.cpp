// The demo's backup roads, as the README walks them: the backup program started on the demo's
// program folder (as run.sh exports it), its folder list kept behind the support code set with
// --definir-chave-suporte, the demo's data folder chosen in that list, the destination picked
// where the system mounts the removable drives, and the archive checked on the "pen-drive";
// and F4 of Nordelix, which zips the whole installation onto the same drive.
#include "backup/frmbackupendrive.h"
#include "backup/frmconfig.h"
#include "backup/frmprincipal.h"
#include "maintenance/backup_pasta.h"
#include "maintenance/frmbackupendrive.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/listas.h"
#include "platform/zipio.h"
#include "shell/chavesuporte.h"
#include "shell/frmprincipal.h"
#include "support/arquivos_teste.h"
#include "support/demo_iniciada.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "testpaths.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

// Opens pasta in a folder list as the clerk does: ".." up to the nearest common folder, then a
// double click (Enter) on each folder down to it.
void AbreNaLista(ListaPastas& lista, const QString& pasta)
{
    const QString alvo = fs::Folder(QDir(pasta).canonicalPath());
    for (int passos = 0; passos < 64 && !alvo.startsWith(fs::Folder(QDir(lista.Path()).canonicalPath())); ++passos) {
        const auto acima = lista.findItems("..", Qt::MatchExactly);
        ASSERT_EQ(acima.size(), 1) << lista.Path().toStdString();
        emit lista.itemActivated(acima.front());
    }
    for (int passos = 0; passos < 64 && fs::Folder(QDir(lista.Path()).canonicalPath()) != alvo; ++passos) {
        const QString resto = alvo.mid(fs::Folder(QDir(lista.Path()).canonicalPath()).size());
        const QString proxima = resto.section('/', 0, 0);
        const auto achadas = lista.findItems(proxima, Qt::MatchExactly);
        ASSERT_EQ(achadas.size(), 1) << proxima.toStdString() << " em " << lista.Path().toStdString();
        lista.setCurrentItem(achadas.front());
        emit lista.itemActivated(achadas.front());
    }
    ASSERT_EQ(fs::Folder(QDir(lista.Path()).canonicalPath()), alvo);
}

class EstradaBackup : public ::testing::Test {
protected:
    void SetUp() override
    {
        IniciaDemo(pasta.path(), demo);
        if (HasFatalFailure())
            return;
        programaAntes = qgetenv("NORDELIX_PROGRAM_DIR");
        usuarioAntes = qgetenv("USER");
        // run.sh starts the programs on the demo's program folder.
        qputenv("NORDELIX_PROGRAM_DIR", demo.pastaPrograma.toUtf8());
        // The system mounts the clerk's pen-drive under media/<user>/ of its root.
        qputenv("USER", "balconista");
        raizAntes = manutencao::RaizDoSistema();
        manutencao::RaizDoSistema() = raiz.path() + "/";
        ASSERT_TRUE(QDir().mkpath(pendrive()));
    }
    void TearDown() override
    {
        manutencao::RaizDoSistema() = raizAntes;
        for (const auto& [nome, valor] : {std::pair{"NORDELIX_PROGRAM_DIR", programaAntes}, std::pair{"USER", usuarioAntes}})
            if (valor.isEmpty())
                qunsetenv(nome);
            else
                qputenv(nome, valor);
        Var = Variaveis{};
    }
    QString pendrive() const { return raiz.path() + "/media/balconista/PENDRIVE/"; }

    QTemporaryDir pasta;
    QTemporaryDir raiz;
    instalacao::Resultado demo;
    QByteArray programaAntes, usuarioAntes;
    QString raizAntes;
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(18, 2, 7))};
    DialogScript dialogs;
};

TEST_F(EstradaBackup, PastasEscolhidasCopiadasParaOPendrive)
{
    // Nordelix --definir-chave-suporte on a terminal without a display, the code and its
    // repetition piped in: kept in the demo's program folder.
    {
        QProcess nordelix;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        for (const char* nome : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            ambiente.remove(nome);
        ambiente.insert("NORDELIX_PROGRAM_DIR", demo.pastaPrograma);
        nordelix.setProcessEnvironment(ambiente);
        nordelix.start(NORDELIX_BINARY_DIR "/Nordelix", {"--definir-chave-suporte"});
        ASSERT_TRUE(nordelix.waitForStarted());
        nordelix.write("4821\n4821\n");
        nordelix.closeWriteChannel();
        ASSERT_TRUE(nordelix.waitForFinished(30000));
        EXPECT_EQ(nordelix.exitCode(), 0) << nordelix.readAllStandardError().toStdString();
        EXPECT_TRUE(chavesuporte::Confere(demo.pastaPrograma, "4821"));
    }

    int aberturas = 0;
    dialogs.onModal<bkp::frmbackupendrive>([&](bkp::frmbackupendrive& b) {
        ++aberturas;
        if (aberturas == 1) {
            // No folder list yet: "CONFIGURAR", the code, the data folder added with its
            // sub-folders.
            EXPECT_FALSE(b.Command3->isEnabled());
            dialogs.queueInput("4821");
            dialogs.onModal<bkp::frmconfig>([&](bkp::frmconfig& c) {
                AbreNaLista(*c.Dir1, demo.pastaDados);
                c.Command1->click();  // "Adicionar"
                EXPECT_EQ(c.List1->count(), 1);
                c.List1->item(0)->setCheckState(Qt::Checked);
                c.Command2->click();  // "Salvar e Fechar"
                return 0;
            });
            b.Command1->click();
            EXPECT_EQ(b.List1->count(), 1);
            EXPECT_TRUE(b.Command3->isEnabled());

            // "Iniciar Backup": the picker opens where the removable drives are; the pen-drive.
            dialogs.queueFolder(pendrive());
            dialogs.expectMsg("Confirma o Bkp na pasta abaixo?\r\n" + pendrive(), dlg::vbYes);
            dialogs.expectMsg("Backup concluído com sucesso!");
            b.Command3->click();
            EXPECT_EQ(dialogs.paths().back().kind, AskedPath::Folder);
            EXPECT_EQ(dialogs.paths().back().dir, raiz.path() + "/media/balconista/");
            EXPECT_TRUE(b.ProgramaEncerrado());
        }
        return 0;
    });
    dialogs.expectMsg("Erro! Sistema não configurado!");
    bkp::frmprincipal w;
    w.show();
    for (int i = 0; i < 300 && w.isVisible(); ++i)
        qtenv::processEvents(10);
    dialogs.verify();
    EXPECT_EQ(aberturas, 1);
    EXPECT_FALSE(w.isVisible());

    // One archive of the data folder on the pen-drive, with the demo's databases and settings.
    const QStringList copiados = QDir(pendrive()).entryList(QDir::Files);
    ASSERT_EQ(copiados, QStringList({"20260601180207_0.zip"}));
    const QString zip = pendrive() + copiados.front();
    EXPECT_EQ(arquivosteste::UnzipTest(zip), "");
    const QStringList entradas = zipio::ListEntries(zip);
    for (const char* nome : {"dados.mdb", "bdCTE.mdb", "nf.ini", "series.ini"})
        EXPECT_TRUE(entradas.contains(nome)) << nome;
    QTemporaryDir volta;
    ASSERT_TRUE(zipio::ExtractAll(zip, volta.path()));
    auto copia = db::OpenDatabase(volta.path() + "/dados.mdb");
    EXPECT_EQ(copia->Scalar("pragma integrity_check").toString(), "ok");
    EXPECT_EQ(copia->Scalar("select count(*) from produtos where cdbarra in (?, ?)",
                            {demonstracao::ProdutoParafuso, demonstracao::ProdutoChave})
                  .toInt(),
              2);
    EXPECT_TRUE(QDir(demo.pastaPrograma + "TempBkp").entryList(QDir::Files).isEmpty());
}

// F4 "Backup no pen-drive": the destination list opens where the removable drives are, the
// pen-drive opened with a double click, its path shown; the whole installation in one archive.
TEST_F(EstradaBackup, InstalacaoInteiraPelaTeclaF4)
{
    dialogs.onModal<frmbackupendrive>([&](frmbackupendrive& b) {
        EXPECT_EQ(b.Dir1->Path(), raiz.path() + "/media/balconista/");
        EXPECT_EQ(b.lblDestino->text(), b.Dir1->Path());
        const auto achados = b.Dir1->findItems("PENDRIVE", Qt::MatchExactly);
        EXPECT_EQ(achados.size(), 1);
        if (achados.size() != 1)
            return 0;
        emit b.Dir1->itemActivated(achados.front());
        EXPECT_EQ(b.lblDestino->text(), pendrive());
        dialogs.expectMsg("Backup Concluido! Salvo em -->" + pendrive() + "bkp_01_06_2026_18_02");
        b.Command3->click();
        return 0;
    });
    frmprincipal menu;
    menu.teclaF(4);
    dialogs.verify();
    const QString zip = pendrive() + "bkp_01_06_2026_18_02.zip";
    EXPECT_EQ(arquivosteste::UnzipTest(zip), "");
    const QStringList entradas = zipio::ListEntries(zip);
    for (const char* nome : {"dados/dados.mdb", "dados/nf.ini", "programa/rede.tvn", "programa/caminhonfe.txt"})
        EXPECT_TRUE(entradas.contains(nome)) << nome;
}

}  // namespace
