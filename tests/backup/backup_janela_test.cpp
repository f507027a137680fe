#include "backup_fixture.h"

#include "backup/frmbackupendrive.h"
#include "backup/frmconfig.h"
#include "backup/frmprincipal.h"
#include "backup/pastas.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/andamento.h"
#include "platform/listas.h"
#include "shell/chavesuporte.h"
#include "shell/zipwrapper_records.h"
#include "support/dialog_script.h"
#include "support/execucao_morta.h"
#include "support/progresso_zip.h"
#include "support/qt_env.h"

#include <QGroupBox>
#include <QListWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

namespace {

class JanelaBackup : public BackupFixture {
protected:
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9))};

    // Two folders: one with sub-folders and a database, one of which only its own files go.
    void origens()
    {
        escreve("dados/notas/2024/n1.xml", "<nfe>1</nfe>");
        escreve("dados/leia.txt", QByteArray(30000, 'l'));
        db::Database::CreateFromSchema(caminho("dados/dados.mdb"), "CREATE TABLE t (x INTEGER);");
        db::OpenDatabase(caminho("dados/dados.mdb"))->Execute("insert into t values (7), (8)");
        escreve("xml/a.xml", "<a/>");
        escreve("xml/sub/b.xml", "<b/>");
        QDir().mkpath(caminho("pendrive"));
        pastas({"S|" + caminho("dados"), "N|  " + caminho("xml") + "  "});
    }

    // "Iniciar Backup" into the folder chosen, confirmed; the run ends with a box saying final.
    void roda(bkp::frmbackupendrive& w, const QString& destino, const QString& final)
    {
        dialogs.queueFolder(destino);
        dialogs.expectMsg("Confirma o Bkp na pasta abaixo?\r\n" + destino, dlg::vbYes);
        dialogs.expectMsg(final);
        w.Command3->click();
        dialogs.verify();
    }

    std::unique_ptr<bkp::frmbackupendrive> abre()
    {
        auto w = std::make_unique<bkp::frmbackupendrive>();
        w->Load();
        return w;
    }
};

TEST_F(JanelaBackup, BacksUpEveryFolderCopiesVerifiesAndEnds)
{
    origens();
    auto w = abre();
    EXPECT_EQ(w->List1->count(), 2);
    EXPECT_EQ(w->List1->item(1)->text(), "N|  " + caminho("xml") + "  ");
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_TRUE(QFileInfo(staging()).isDir());
    // The half archive an older version left in the staging folder is no backup: never copied.
    // Under another archive's name it may as well be the user's: it stays.
    escreve("prog/TempBkp/Bkp_20240301100000_0.zip.uksZeo", QByteArray("PK\x03\x04", 4) + QByteArray(5000, 'm'));

    roda(*w, caminho("pendrive"), "Backup concluído com sucesso!");
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(dialogs.messages()[0].title, "Atenção");
    EXPECT_EQ(dialogs.messages()[1].buttons, dlg::vbInformation);

    EXPECT_TRUE(w->ProgramaEncerrado());
    EXPECT_TRUE(w->isUnloaded());
    EXPECT_EQ(arquivosEm("pendrive"), QStringList({"20240303140509_0.zip", "20240303140509_1.zip"}));
    EXPECT_EQ(arquivosEm("prog/TempBkp"), QStringList({"Bkp_20240301100000_0.zip.uksZeo"}));

    const QString z0 = caminho("pendrive/20240303140509_0.zip");
    const QString z1 = caminho("pendrive/20240303140509_1.zip");
    EXPECT_EQ(UnzipTest(z0), "");
    EXPECT_EQ(UnzipTest(z1), "");
    QStringList e0 = zipio::ListEntries(z0);
    e0.sort();
    EXPECT_EQ(e0, QStringList({"dados.mdb", "leia.txt", "notas/", "notas/2024/", "notas/2024/n1.xml"}));
    EXPECT_EQ(zipio::ListEntries(z1), QStringList({"a.xml"}));
    // The database comes back as a sound database with its rows; the other files byte for byte.
    ASSERT_TRUE(zipio::ExtractAll(z0, caminho("volta0")));
    auto copia = db::OpenDatabase(caminho("volta0/dados.mdb"));
    EXPECT_EQ(copia->Scalar("pragma integrity_check").toString(), "ok");
    EXPECT_EQ(copia->Scalar("select sum(x) from t").toInt(), 15);
    EXPECT_EQ(le(caminho("volta0/leia.txt")), le(caminho("dados/leia.txt")));
    EXPECT_EQ(le(caminho("volta0/notas/2024/n1.xml")), le(caminho("dados/notas/2024/n1.xml")));
    confereConteudo(z1, caminho("xml"), caminho("volta1"));
}

// What killed runs left: a copy to the drive cut at 51 of 60 parts (a file a FAT drive shows on
// Windows), the half copy an older version left there of a copy this run writes, a half
// archive in staging and a restore cut in a folder being backed up. The next run removes them
// all, copies none and packs none. The user's files on the drive stay, also under the names
// older versions gave their half copies and holding the start of an archive.
TEST_F(JanelaBackup, WhatKilledRunsLeftIsRemovedAndNeitherCopiedNorPacked)
{
    origens();
    auto w = abre();
    const QByteArray arquivo = QByteArray("PK\x03\x04", 4) + QByteArray(60000, 'z');
    const QString meiaCopia = morta::Temporario(caminho("pendrive/20240101000000_9.zip"), arquivo.left(51000));
    const QString meioArquivo = morta::Temporario(staging() + "Bkp_20240101000000_9.zip", arquivo.left(30000));
    const QString meiaRestauracao = morta::Temporario(caminho("dados/leia.txt"), "metade");
    ASSERT_FALSE(meiaCopia.isEmpty() || meioArquivo.isEmpty() || meiaRestauracao.isEmpty());
    escreve("pendrive/.20240303140509_1.zip.7ddc4a.tmp", arquivo.left(51000));
    const QByteArray foto = QByteArray("PK\x03\x04", 4) + QByteArray(100 * 1024, 'f');
    const QMap<QString, QByteArray> doUsuario = {{".20240101000000_8.zip.7ddc4a.tmp", arquivo.left(51000)},
                                                 {".fotos.zip.1a.tmp", foto},
                                                 {"fotos.zip.antigo", foto},
                                                 {"vazio.zip.123456", ""}};
    for (auto f = doUsuario.cbegin(); f != doUsuario.cend(); ++f)
        escreve("pendrive/" + f.key(), f.value());

    roda(*w, caminho("pendrive"), "Backup concluído com sucesso!");
    EXPECT_EQ(arquivosEm("pendrive"), QStringList({".20240101000000_8.zip.7ddc4a.tmp", ".fotos.zip.1a.tmp",
                                                   "20240303140509_0.zip", "20240303140509_1.zip", "fotos.zip.antigo",
                                                   "vazio.zip.123456"}));
    for (auto f = doUsuario.cbegin(); f != doUsuario.cend(); ++f)
        EXPECT_EQ(le(caminho("pendrive/" + f.key())), f.value()) << f.key().toStdString();
    EXPECT_TRUE(arquivosEm("prog/TempBkp").isEmpty());
    EXPECT_EQ(arquivosEm("dados"), QStringList({"dados.mdb", "leia.txt", "notas"}));
    QStringList entradas = zipio::ListEntries(caminho("pendrive/20240303140509_0.zip"));
    entradas.sort();
    EXPECT_EQ(entradas, QStringList({"dados.mdb", "leia.txt", "notas/", "notas/2024/", "notas/2024/n1.xml"}));
}

// The archives an earlier run staged stay and count in the room the drive must have: the
// message says where they are. Here one as big as the drive's free room (a sparse file).
TEST_F(JanelaBackup, TooLittleRoomOnTheDriveNamesTheStagingFolder)
{
    origens();
    auto w = abre();
    const std::optional<qint64> livre = bkp::EspacoLivre(caminho("pendrive"));
    ASSERT_TRUE(livre);
    {
        QFile f(staging() + "Bkp_20240302100000_0.zip");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(*livre + (qint64(1) << 30)));  // room for what other programs free meanwhile
    }
    roda(*w, caminho("pendrive"), "((( ATENÇÃO )))\r\nESPAÇO INSUFICIENTE NO DESTINO!\r\nESPAÇO NECESSÁRIO: ");
    const ShownMessage& m = dialogs.messages().back();
    EXPECT_EQ(m.title, "ATENÇÃO");
    EXPECT_EQ(m.buttons, dlg::vbCritical);
    const QStringList linhas = m.prompt.split("\r\n");
    ASSERT_EQ(linhas.size(), 5) << m.prompt.toStdString();
    EXPECT_GT(linhas[2].mid(QStringLiteral("ESPAÇO NECESSÁRIO: ").size()).toLongLong(), *livre);
    EXPECT_TRUE(linhas[3].startsWith("ESPAÇO DISPONÍVEL: ")) << linhas[3].toStdString();
    EXPECT_EQ(linhas[4], "Os arquivos a copiar, também os de execuções anteriores, estão na pasta " + staging());
    EXPECT_TRUE(arquivosEm("pendrive").isEmpty());
    EXPECT_EQ(arquivosEm("prog/TempBkp"),
              QStringList({"Bkp_20240302100000_0.zip", "Bkp_20240303140509_0.zip", "Bkp_20240303140509_1.zip"}));
}

// Another copy of the program on the same program folder (a remote-desktop server's clerks) holds
// the staging folder while its run packs and copies: this click is told so and touches nothing of
// it, neither packing into it nor copying or deleting what it staged. Once that run ends the click
// goes through.
TEST_F(JanelaBackup, AnotherRunOnTheSameProgramFolderKeepsItsStagingFolder)
{
    origens();
    auto w = abre();
    escreve("prog/TempBkp/Bkp_20240303140000_0.zip", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
    {
        const bkp::TravaStaging outra(staging());
        ASSERT_EQ(outra.estado(), bkp::TravaStaging::Estado::Obtida);
        dialogs.queueFolder(caminho("pendrive"));
        dialogs.expectMsg("Confirma o Bkp na pasta abaixo?\r\n" + caminho("pendrive"), dlg::vbYes);
        dialogs.expectMsg("Outro backup está em andamento nesta pasta de programa (pasta " + staging() +
                          "). Aguarde o seu término e inicie o backup de novo.");
        w->Command3->click();
        dialogs.verify();
        EXPECT_TRUE(w->Command3->isEnabled());
        EXPECT_FALSE(w->ProgramaEncerrado());
        EXPECT_EQ(arquivosEm("prog/TempBkp"), QStringList({"Bkp_20240303140000_0.zip"}));
        EXPECT_TRUE(arquivosEm("pendrive").isEmpty());
    }
    roda(*w, caminho("pendrive"), "Backup concluído com sucesso!");
    EXPECT_EQ(arquivosEm("pendrive"),
              QStringList({"20240303140000_0.zip", "20240303140509_0.zip", "20240303140509_1.zip"}));
    EXPECT_TRUE(arquivosEm("prog/TempBkp").isEmpty());
}

TEST_F(JanelaBackup, WithoutTheFolderListTheBackupCannotStart)
{
    dialogs.expectMsg("Erro! Sistema não configurado!");
    auto w = abre();
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbExclamation);
    EXPECT_FALSE(w->Command3->isEnabled());
    EXPECT_EQ(w->List1->count(), 0);
}

TEST_F(JanelaBackup, NoAtTheQuestionOrNoFolderChangesNothing)
{
    origens();
    escreve("prog/TempBkp/Bkp_20200101000000_0.zip", "antigo");
    auto w = abre();
    dialogs.queueFolder(caminho("pendrive"));
    dialogs.expectMsg("Confirma o Bkp", dlg::vbNo);
    w->Command3->click();
    dialogs.queueFolder("");  // the picker cancelled: no question at all
    w->Command3->click();
    dialogs.verify();
    EXPECT_EQ(arquivosEm("prog/TempBkp"), QStringList({"Bkp_20200101000000_0.zip"}));
    EXPECT_TRUE(arquivosEm("pendrive").isEmpty());
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_TRUE(w->Command1->isEnabled());
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_FALSE(w->ProgramaEncerrado());
}

// A copy that cannot be written (here a folder holds its name, which stops root as well) is
// reported; its staged archive stays for the next run, the others are copied and deleted.
TEST_F(JanelaBackup, AFailedCopyIsReportedAndItsArchiveKept)
{
    origens();
    QDir().mkpath(caminho("pendrive/20240303140509_1.zip"));
    auto w = abre();
    roda(*w, caminho("pendrive"), "Erro! O backup não foi concluído");
    const ShownMessage& m = dialogs.messages().back();
    EXPECT_TRUE(m.prompt.contains("20240303140509_1.zip")) << m.prompt.toStdString();
    EXPECT_EQ(m.buttons, dlg::vbCritical);
    EXPECT_FALSE(w->ProgramaEncerrado());
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_EQ(arquivosEm("prog/TempBkp"), QStringList({"Bkp_20240303140509_1.zip"}));
    EXPECT_EQ(UnzipTest(caminho("pendrive/20240303140509_0.zip")), "");
    // Stopped: a new run may start, the folder list waits until the window opens anew.
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_TRUE(w->Command2->isEnabled());
    EXPECT_FALSE(w->Command1->isEnabled());
    EXPECT_FALSE(w->executando());

    // The next run, with the way clear, copies the archive left over together with its own.
    QDir(caminho("pendrive/20240303140509_1.zip")).removeRecursively();
    relogio.Advance(60);
    roda(*w, caminho("pendrive"), "Backup concluído com sucesso!");
    EXPECT_EQ(arquivosEm("pendrive"), QStringList({"20240303140509_0.zip", "20240303140509_1.zip",
                                                   "20240303140609_0.zip", "20240303140609_1.zip"}));
    EXPECT_TRUE(arquivosEm("prog/TempBkp").isEmpty());
}

TEST_F(JanelaBackup, ADestinationThatIsNotAFolderStopsBeforeCopying)
{
    origens();
    escreve("umarquivo", "x");
    auto w = abre();
    roda(*w, caminho("umarquivo/sub"), "não está disponível");
    EXPECT_EQ(arquivosEm("prog/TempBkp"), QStringList({"Bkp_20240303140509_0.zip", "Bkp_20240303140509_1.zip"}));
    EXPECT_FALSE(w->ProgramaEncerrado());
}

// A folder that cannot be packed is reported, and the folders that could are still copied.
TEST_F(JanelaBackup, AFolderThatCannotBePackedIsReported)
{
    origens();
    pastas({"S|" + caminho("naoexiste"), "S|" + caminho("xml"), "N|"});
    auto w = abre();
    roda(*w, caminho("pendrive"), "Erro! O backup não foi concluído");
    const QString texto = dialogs.messages().back().prompt;
    EXPECT_TRUE(texto.contains(caminho("naoexiste"))) << texto.toStdString();
    EXPECT_TRUE(texto.contains("(sem pasta)")) << texto.toStdString();
    EXPECT_EQ(arquivosEm("pendrive"), QStringList({"20240303140509_1.zip"}));
    EXPECT_TRUE(arquivosEm("prog/TempBkp").isEmpty());
}

// Eleven entries number their archives 0 to 10; copying follows the names' order.
TEST_F(JanelaBackup, ElevenEntriesAreCopiedInNameOrder)
{
    QStringList linhas;
    for (int i = 0; i < 11; ++i) {
        escreve(QString("p%1/f.txt").arg(i), QByteArray::number(i));
        linhas << "N|" + caminho(QString("p%1").arg(i));
    }
    pastas(linhas);
    QDir().mkpath(caminho("pendrive"));
    auto w = abre();
    roda(*w, caminho("pendrive"), "Backup concluído com sucesso!");
    ASSERT_EQ(w->List2->count(), 11);
    EXPECT_EQ(w->List2->item(1)->text(), "Bkp_20240303140509_1.zip");
    EXPECT_EQ(w->List2->item(2)->text(), "Bkp_20240303140509_10.zip");
    EXPECT_EQ(w->List2->item(3)->text(), "Bkp_20240303140509_2.zip");
    EXPECT_EQ(arquivosEm("pendrive").size(), 11);
    ASSERT_TRUE(zipio::ExtractAll(caminho("pendrive/20240303140509_10.zip"), caminho("volta")));
    EXPECT_EQ(le(caminho("volta/f.txt")), "10");
}

// Thousands of small files, each two records of the zip wrapper: the progress (line, list and
// bar) shows the latest record a few times a second, not once per file, and ends on the last
// file packed, which the copy's list then replaces.
TEST_F(JanelaBackup, TheProgressFollowsTheRunAFewTimesASecondAndEndsOnTheLastRecord)
{
    for (int i = 0; i < 2000; ++i)
        escreve(QString("dados/%1/%2-procCTe.xml").arg(i / 200).arg(i), "<cte/>");
    escreve("xml/a.xml", "<a/>");
    escreve("xml/b.xml", "<b/>");
    pastas({"S|" + caminho("dados"), "N|" + caminho("xml")});
    QDir().mkpath(caminho("pendrive"));
    auto w = abre();
    w->show();  // painted as on a screen
    ProgressoZip progresso(w->txtzip, w->lblprogresso);
    roda(*w, caminho("pendrive"), "Backup concluído com sucesso!");
    EXPECT_GT(zipio::ListEntries(caminho("pendrive/20240303140509_0.zip")).size(), 2000);
    EXPECT_GE(progresso.entregas, 4);  // for each folder the first record at once, the last at the end
    EXPECT_LE(progresso.entregas, progresso.limite());
    EXPECT_GE(progresso.pinturas, 1);
    EXPECT_LE(progresso.pinturas, progresso.limite());
    EXPECT_EQ(progresso.ultimo.toStdString(),
              rotinas::MontaRegistroZip(zipio::ActionZipped, caminho("xml/b.xml"), 100).toStdString());
    EXPECT_EQ(w->lblprogresso->text().toStdString(), rotinas::LinhaProgressoZip(progresso.ultimo).toStdString());
    ASSERT_EQ(w->List2->count(), 2);
    EXPECT_EQ(w->List2->item(0)->text(), "Bkp_20240303140509_0.zip");
    EXPECT_EQ(w->List2->item(1)->text(), "Bkp_20240303140509_1.zip");
    EXPECT_EQ(w->pbCopiaArquivos->value(), 2);
}

// A file deep in folders of long names: the line takes the width the window has, the whole
// record still its text, and the window keeps its width, inside the screen.
TEST_F(JanelaBackup, ALongFileNameNeverWidensTheWindow)
{
    origens();
    auto w = abre();
    ASSERT_TRUE(qtenv::showActive(w.get()));
    const int largura = w->frameGeometry().width();
    const QString longo = caminho(QString("documentos-fiscais-do-mes-de-marco/").repeated(40) + "nota.xml");
    // As the zip wrapper writes its records.
    w->txtzip->setText(rotinas::MontaRegistroZip(zipio::ActionZipped, longo, 100));
    qtenv::processEvents(2 * andamento::Periodico::kMostraMs);
    EXPECT_EQ(w->lblprogresso->text(), "Zipado " + longo + " -> 100%");
    EXPECT_EQ(w->pbCopiaArquivos->value(), 100);
    EXPECT_LE(w->frameGeometry().width(), largura);
    EXPECT_LE(w->frameGeometry().width(), w->screen()->availableGeometry().width());
}

TEST_F(JanelaBackup, TheFolderListOpensOnlyWithTheSupportCode)
{
    origens();
    ASSERT_TRUE(chavesuporte::Define(caminho("prog"), "4821"));
    auto w = abre();
    dialogs.queueInput("1234").expectMsg("--- ERRO ---");
    w->Command1->click();
    dialogs.queueInputCancel().expectMsg("--- ERRO ---");
    w->Command1->click();
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbExclamation);
    EXPECT_EQ(dialogs.messages()[0].title, "Atenção");
    EXPECT_EQ(dialogs.inputs()[0].prompt, "ACESSO RESTRITO - DIGITE O CHAVE");
    EXPECT_EQ(dialogs.inputs()[0].title, "ACESSO RESTRITO");
    EXPECT_TRUE(dialogs.modals().empty());

    // The right code opens the list; what it saves is listed again when it closes.
    dialogs.queueInput("4821");
    dialogs.onModal<bkp::frmconfig>([&](bkp::frmconfig& c) {
        EXPECT_EQ(c.List1->count(), 2);
        c.List1->setCurrentRow(0);
        c.List1_DblClick();
        c.Command2->click();
        return 0;
    });
    w->Command1->click();
    dialogs.verify();
    ASSERT_EQ(w->List1->count(), 1);
    EXPECT_EQ(w->List1->item(0)->text(), "N|" + caminho("xml"));
}

TEST_F(JanelaBackup, FolderListLoadsAndSavesAsTheFileSays)
{
    pastas({"S| " + caminho("a") + " |extra", "s|/x", "S", "", "N|/y"});
    escreve("novo/f", "x");
    bkp::frmconfig w;
    w.Load();
    ASSERT_EQ(w.List1->count(), 5);
    EXPECT_EQ(w.List1->item(0)->text(), caminho("a"));
    EXPECT_EQ(w.List1->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(w.List1->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.List1->item(2)->text(), "");
    EXPECT_EQ(w.List1->item(2)->checkState(), Qt::Checked);
    // "Adicionar" the folder open in the list, twice: no test is made.
    ASSERT_TRUE(w.Dir1->setPath(caminho("novo")));
    w.Command1->click();
    w.Command1->click();
    w.List1->item(6)->setCheckState(Qt::Checked);
    w.List1->setCurrentRow(4);
    w.List1_DblClick();
    w.Command2->click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(*bkp::LeListaPastas(caminho("prog")),
              QStringList({"S|" + caminho("a"), "N|/x", "S|", "N|", "N|" + caminho("novo"), "S|" + caminho("novo")}));
}

TEST_F(JanelaBackup, FolderListCloseWritesNothingAndAMissingFileBeeps)
{
    {
        bkp::frmconfig w;
        w.Load();
        EXPECT_EQ(dialogs.beeps(), 1);
        EXPECT_EQ(w.List1->count(), 0);
        w.Command3->click();
    }
    EXPECT_FALSE(QFile::exists(caminho("prog/pastas.txt")));
    pastas({"S|/a"});
    bkp::frmconfig w;
    w.Load();
    w.List1->setCurrentRow(0);
    w.List1_DblClick();
    w.Command3->click();
    EXPECT_EQ(*bkp::LeListaPastas(caminho("prog")), QStringList({"S|/a"}));
}

// The program: its main window opens the backup window at once, again after Esc, and ends
// with "SAIR".
TEST_F(JanelaBackup, MainWindowKeepsTheBackupWindowOpenUntilTheProgramEnds)
{
    origens();
    int aberturas = 0;
    dialogs.onModal<bkp::frmbackupendrive>([&](bkp::frmbackupendrive& b) {
        ++aberturas;
        EXPECT_EQ(b.List1->count(), 2);
        if (aberturas == 1)
            qtenv::keyClick(&b, Qt::Key_Escape);
        else
            b.Command2->click();
        return 0;
    });
    bkp::frmprincipal w;
    w.show();
    for (int i = 0; i < 300 && w.isVisible(); ++i)
        qtenv::processEvents(10);
    EXPECT_EQ(aberturas, 2);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowTitle(), "Sistema de Backup - Tarvonel Diduzezuvuv");
}

TEST_F(JanelaBackup, MainWindowMenuSairEndsTheProgram)
{
    bkp::frmprincipal w;
    ASSERT_TRUE(w.Load());
    dialogs.queueInput("errado").expectMsg("--- ERRO ---");
    w.config->trigger();
    w.fim->trigger();
    EXPECT_TRUE(w.isUnloaded());
}

}  // namespace
