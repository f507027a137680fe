#include "maintenance/backup_pasta.h"
#include "maintenance/frmbackupendrive.h"
#include "maintenance/frmcompactapasta.h"
#include "output/monitor_acbr.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/andamento.h"
#include "platform/listas.h"
#include "platform/zipio.h"
#include "shell/janelas.h"
#include "shell/zipwrapper_records.h"
#include "support/arquivos_teste.h"
#include "support/dialog_script.h"
#include "support/escritor_mapeado.h"
#include "support/progresso_zip.h"
#include "support/qt_env.h"
#include "support/temp_install.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/resource.h>

namespace {

TEST(BackupPasta, ArchiveNamesFromTheClock)
{
    struct Caso {
        QDateTime momento;
        const char* nome;
    };
    const Caso casos[] = {
        {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59)), "bkp_05_03_2024_14_07.zip"},
        {QDateTime(QDate(2025, 2, 1), QTime(9, 5)), "bkp_01_02_2025_09_05.zip"},
        {QDateTime(QDate(2025, 12, 31), QTime(23, 59)), "bkp_31_12_2025_23_59.zip"},
        {QDateTime(QDate(2026, 1, 1), QTime(0, 0)), "bkp_01_01_2026_00_00.zip"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(manutencao::NomeBackup(c.momento), c.nome);
}

TEST(BackupPasta, SourceIsTheFolderAboveTheDataFolder)
{
    struct Caso {
        const char* dados;
        const char* origem;
    };
    const Caso casos[] = {
        {"/srv/Sistema/Dados/", "/srv/Sistema/"},
        {"/srv/Sistema/Dados", "/srv/Sistema/"},
        {"/mnt/x/Dados/", "/mnt/x/"},
        {"X:\\Sistema\\Dados\\", "X:/Sistema/"},
        {"X:\\Dados\\", "X:/"},  // a drive's root is the whole drive
        {"/Dados/", ""},  // the system's root is no data drive
        {"/", ""},
        {"", ""},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(manutencao::OrigemBackup(c.dados), QString(c.origem)) << c.dados;
    EXPECT_EQ(manutencao::CaminhoBackup("/media/E/", "bkp.zip"), "/media/E/bkp.zip");
    EXPECT_EQ(manutencao::CaminhoBackup("/media/E", "bkp.zip"), "/media/E/bkp.zip");
    EXPECT_EQ(manutencao::CaminhoBackup("/", "bkp.zip"), "/bkp.zip");
}

TEST(BackupPasta, PeriodPackageByThePickResult)
{
    TempInstall inst;
    // The CT-e list's latest click's own folder.
    const QString clique = fs::NewWorkFolder(inst.programa() + "TempMovCte/");
    ASSERT_FALSE(clique.isEmpty());
    struct Caso {
        QVariant retorno;
        bool cte;
    };
    const Caso casos[] = {{"CTE", true}, {"cte", false}, {"Cte", false}, {"", false}, {QVariant(), false}, {42, false},
                          {"CTE ", false}};
    for (const Caso& c : casos) {
        const manutencao::PacoteXml p = manutencao::PacoteXmlPorRetorno(c.retorno);
        if (c.cte) {
            EXPECT_EQ(p.pasta, clique);
            EXPECT_EQ(p.arquivo, clique + "CTe.zip");
        } else {
            EXPECT_EQ(p.pasta, acbr::PastaPdf()) << c.retorno.toString().toStdString();
            EXPECT_EQ(p.arquivo, acbr::PastaPdf() + "NFe.zip");
        }
    }
    EXPECT_EQ(manutencao::PacoteXmlDe("/tmp/x", "").arquivo, "/tmp/x/NFe.zip");
}

// The destination list starts where the system mounts removable drives: the user's own folder
// under /media, under /run/media, /media itself, or else the home folder.
TEST(BackupPasta, DestinationStartsAtTheRemovableDrivesRoot)
{
    QTemporaryDir raiz;
    const QString r = raiz.path() + "/";
    const QString home = r + "home/ana";
    struct Caso {
        const char* nome;
        QStringList pastas;  // made under the root
        const char* usuario;
        QString inicio;
    };
    const Caso casos[] = {
        {"nenhuma: a pasta do usuário", {}, "ana", home + "/"},
        {"só /media", {"media"}, "ana", r + "media/"},
        {"/media do usuário", {"media/ana"}, "ana", r + "media/ana/"},
        {"/run/media do usuário", {"media", "run/media/ana"}, "ana", r + "run/media/ana/"},
        {"as duas: /media do usuário", {"media/ana", "run/media/ana"}, "ana", r + "media/ana/"},
        {"de outro usuário", {"media/bia"}, "ana", r + "media/"},
        {"usuário desconhecido", {"run/media/ana"}, "", home + "/"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QDir(r).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home));
        for (const QString& p : c.pastas)
            ASSERT_TRUE(QDir().mkpath(r + p));
        EXPECT_EQ(manutencao::InicioDestinoBackup(r, c.usuario, home), c.inicio);
    }
}

TEST(BackupPasta, TheWindowsAreRegistered)
{
    janelas::Reinicia();
    EXPECT_TRUE(janelas::Existe("frmbackupendrive"));
    EXPECT_TRUE(janelas::Existe("frmcompactapasta"));
}

class BackupJanela : public ::testing::Test {
protected:
    TempInstall inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2024, 3, 5), QTime(14, 7, 30))};
    QTemporaryDir destinos;

    QString destino(const QString& rel = {}) const { return destinos.path() + "/" + rel; }
    QStringList arquivosEm(const QString& pasta) const
    {
        return QDir(pasta).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    static QByteArray le(const QString& p) { return arquivosteste::Le(p); }
    static QString UnzipTest(const QString& zip) { return arquivosteste::UnzipTest(zip); }
    std::unique_ptr<frmbackupendrive> abre()
    {
        auto w = std::make_unique<frmbackupendrive>();
        w->Load();
        return w;
    }
};

// The whole installation (program and data folders beside each other) goes into one archive
// while the database is in use; every file comes back byte for byte, the database sound.
TEST_F(BackupJanela, PacksTheFolderAboveTheDataFolder)
{
    auto banco = inst.banco();
    banco->Execute("create table if not exists bkpteste (x integer)");
    banco->Execute("insert into bkpteste values (1), (2), (3)");
    ASSERT_TRUE(arquivosteste::Escreve(inst.dados() + "xml/2024/03/nota.xml", QByteArray(70000, 'n')));

    auto w = abre();
    EXPECT_EQ(w->windowTitle(), "Backup no pen-drive");
    EXPECT_EQ(w->Dir2->Path(), inst.dados());
    EXPECT_FALSE(w->Dir2->isEnabled());
    ASSERT_TRUE(w->Dir1->setPath(destino()));
    dialogs.expectMsg("Backup Concluido! Salvo em -->" + destino("bkp_05_03_2024_14_07"));
    w->Command3->click();
    dialogs.verify();
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbOKOnly);
    EXPECT_EQ(dialogs.messages()[0].title, dlg::AppTitle());
    EXPECT_TRUE(w->isUnloaded());
    EXPECT_EQ(w->txtorigem->text(), inst.root());

    const QString zip = destino("bkp_05_03_2024_14_07.zip");
    EXPECT_EQ(arquivosEm(destino()), QStringList({"bkp_05_03_2024_14_07.zip"}));
    EXPECT_EQ(UnzipTest(zip), "");
    ASSERT_TRUE(zipio::ExtractAll(zip, destino("volta")));
    const QString dados = QDir(inst.root()).relativeFilePath(inst.dados());
    int comparados = 0;
    for (const QString& nome : zipio::ListEntries(zip)) {
        if (nome.endsWith('/') || nome.endsWith(".mdb"))
            continue;
        EXPECT_EQ(le(destino("volta/") + nome), le(inst.root() + nome)) << nome.toStdString();
        ++comparados;
    }
    EXPECT_GT(comparados, 2);
    auto copia = db::OpenDatabase(destino("volta/") + dados + "/dados.mdb");
    EXPECT_EQ(copia->Scalar("pragma integrity_check").toString(), "ok");
    EXPECT_EQ(copia->Scalar("select sum(x) from bkpteste").toInt(), 6);
}

// Failures a root user meets as well: the destination gone after it was chosen, a folder that
// holds the archive's name, and a disk that fills up while the archive is written.
TEST_F(BackupJanela, FailuresAreReportedAndTheWindowStaysOpen)
{
    // Random bytes do not compress: the archive must grow past the limit below.
    QByteArray bloco(3 << 20, '\0');
    QRandomGenerator gerador(62);
    gerador.fillRange(reinterpret_cast<quint32*>(bloco.data()), bloco.size() / 4);
    ASSERT_TRUE(arquivosteste::Escreve(inst.dados() + "grande.bin", bloco));

    auto w = abre();
    // Gone after it was chosen.
    ASSERT_TRUE(QDir().mkpath(destino("sumiu")));
    ASSERT_TRUE(w->Dir1->setPath(destino("sumiu")));
    ASSERT_TRUE(QDir(destino("sumiu")).removeRecursively());
    dialogs.expectMsg("Erro! O backup não foi feito.");
    w->Command3->click();
    dialogs.verify();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
    EXPECT_FALSE(w->isUnloaded());

    // A folder holding the archive's name.
    ASSERT_TRUE(QDir().mkpath(destino("ocupado/bkp_05_03_2024_14_07.zip")));
    ASSERT_TRUE(w->Dir1->setPath(destino("ocupado")));
    dialogs.expectMsg("Erro! O backup não foi feito.");
    w->Command3->click();
    dialogs.verify();

    // A full disk: no file may grow past 1 MB while the archive is written.
    ASSERT_TRUE(w->Dir1->setPath(destino()));
    struct rlimit antes;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &antes), 0);
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit cheio = antes;
    cheio.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &cheio), 0);
    dialogs.expectMsg("Erro! O backup não foi feito.");
    w->Command3->click();
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);
    dialogs.verify();
    EXPECT_FALSE(QFile::exists(destino("bkp_05_03_2024_14_07.zip")));
    EXPECT_FALSE(w->isUnloaded());
    EXPECT_TRUE(w->Command3->isEnabled());
    EXPECT_FALSE(w->executando());
}

// The file's time said it was last written 4 s before the backup opened it, yet its pages,
// already dirty, took a whole new pass while it was read, without its size or time moving. Each
// round of the window ends in "Backup Concluido!" with the file as it was at one moment: the
// last pass whole, whatever piece the pass fell after, and a file rewritten in two reads in a
// row is read a third time.
TEST_F(BackupJanela, AFileRewrittenThroughAMappingIsArchivedAsOnePass)
{
    const QString arquivo = inst.dados() + "indice.dat";
    EscritorMapeado escritor(arquivo);
    ASSERT_TRUE(escritor.aberto());
    struct Rodada {
        const char* nome;
        int depoisDoPedaco;  // of the read, 1 to 16
        int leiturasQueMudam;
    };
    const Rodada rodadas[] = {
        {"depois do 1o pedaço", 1, 1},   {"no meio", 7, 1},       {"depois do último pedaço", 16, 1},
        {"em duas leituras seguidas", 3, 2}, {"depois do 2o pedaço", 2, 1}, {"depois do 15o pedaço", 15, 1},
    };
    for (const Rodada& r : rodadas) {
        SCOPED_TRACE(r.nome);
        escritor.escrevePasso();
        ASSERT_TRUE(escritor.envelhece(4));
        int pedacos = 0, leituraAtual = 0;
        zipio::SetReadTestHook([&](const QString& lido, int leitura) {
            if (lido != arquivo)
                return;
            if (leitura != leituraAtual) {
                leituraAtual = leitura;
                pedacos = 0;
            }
            if (++pedacos == r.depoisDoPedaco && leitura <= r.leiturasQueMudam)
                escritor.escrevePasso();
        });
        const QString pasta = destino(QStringLiteral("rodada-%1").arg(int(&r - rodadas)));
        ASSERT_TRUE(QDir().mkpath(pasta));
        auto w = abre();
        ASSERT_TRUE(w->Dir1->setPath(pasta));
        dialogs.expectMsg("Backup Concluido! Salvo em -->" + pasta + "/bkp_05_03_2024_14_07");
        w->Command3->click();
        zipio::SetReadTestHook({});
        dialogs.verify();

        const QString volta = pasta + "/volta";
        ASSERT_TRUE(zipio::ExtractAll(pasta + "/bkp_05_03_2024_14_07.zip", volta));
        const QString dados = QDir(inst.root()).relativeFilePath(inst.dados());
        EXPECT_EQ(EscritorMapeado::passoUnico(le(volta + "/" + dados + "/indice.dat")), escritor.passo());
        QDir(volta).removeRecursively();
    }
}

// The window opens at the removable drives' root (never the program's working folder) and shows
// the path of the folder chosen as it changes.
TEST_F(BackupJanela, DestinationOpensAtTheDrivesRootAndShowsItsPath)
{
    auto w = abre();
    EXPECT_EQ(w->Dir1->Path(), manutencao::InicioDestinoBackup());
    EXPECT_NE(w->Dir1->Path(), fs::Folder(QDir::currentPath()));
    EXPECT_EQ(w->lblDestino->text(), w->Dir1->Path());
    ASSERT_TRUE(QDir().mkpath(destino("PENDRIVE/copias")));
    ASSERT_TRUE(w->Dir1->setPath(destino("PENDRIVE")));
    EXPECT_EQ(w->lblDestino->text(), destino("PENDRIVE/"));
    // Opening a folder of the list as the clerk does (double click or Enter).
    const auto achados = w->Dir1->findItems("copias", Qt::MatchExactly);
    ASSERT_EQ(achados.size(), 1);
    emit w->Dir1->itemActivated(achados.front());
    EXPECT_EQ(w->lblDestino->text(), destino("PENDRIVE/copias/"));
}

TEST_F(BackupJanela, RemoteDesktopDriveComesFromTheConfiguredFolder)
{
    ASSERT_TRUE(QDir().mkpath(destino("cliente/E")));
    inst.escrevePrograma("pastatsclient.txt", {destino("cliente")});
    auto w = abre();
    ASSERT_TRUE(w->Dir1->setPath(destino()));

    dialogs.queueInput("E").expectMsg("Confirma?", dlg::vbNo);
    w->Command1->click();
    EXPECT_EQ(w->Dir1->Path(), destino());
    EXPECT_EQ(dialogs.inputs()[0].prompt, "Informe o DRIVE do Cliente TS:");
    EXPECT_EQ(dialogs.inputs()[0].title, "Conexão do cliente TS");
    EXPECT_EQ(dialogs.inputs()[0].defaultText, "D");
    EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);

    // Cancelled input: the question still comes, and nothing opens.
    dialogs.queueInputCancel().expectMsg("Confirma?", dlg::vbYes);
    w->Command1->click();
    EXPECT_EQ(w->Dir1->Path(), destino());

    // A drive the client does not share.
    dialogs.queueInput("Z").expectMsg("Confirma?", dlg::vbYes).expectMsg("não foi encontrada");
    w->Command1->click();
    EXPECT_EQ(w->Dir1->Path(), destino());

    dialogs.queueInput("E").expectMsg("Confirma?", dlg::vbYes);
    w->Command1->click();
    dialogs.verify();
    EXPECT_EQ(w->Dir1->Path(), destino("cliente/E/"));
}

TEST_F(BackupJanela, EscClosesAnIdleWindowWritingNothing)
{
    dialogs.onModal<frmbackupendrive>([this](frmbackupendrive& j) {
        EXPECT_TRUE(j.Dir1->setPath(destino()));
        qtenv::keyClick(j.Command3, Qt::Key_Escape);
        EXPECT_TRUE(j.isUnloaded());
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmbackupendrive"));
    EXPECT_EQ(dialogs.modals().size(), 1u);
    EXPECT_TRUE(arquivosEm(destino()).isEmpty());
}

// Months of documents in the data folder: thousands of small files, each two records of the
// zip wrapper (zipping, zipped). The line shows the latest record a few times a second, not
// once per file: a repaint per file cost more than packing it.
TEST_F(BackupJanela, TheProgressLineFollowsTheRunAFewTimesASecondNotPerFile)
{
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(arquivosteste::Escreve(inst.dados() + QString("xml/%1/%2-procNFe.xml").arg(i / 200).arg(i), "<nfe/>"));
    auto w = abre();
    w->show();  // painted as on a screen
    ASSERT_TRUE(w->Dir1->setPath(destino()));
    ProgressoZip progresso(w->txtzip, w->lblprogresso);
    dialogs.expectMsg("Backup Concluido! Salvo em -->");
    w->Command3->click();
    dialogs.verify();
    EXPECT_GT(zipio::ListEntries(destino("bkp_05_03_2024_14_07.zip")).size(), 2000);
    EXPECT_GE(progresso.entregas, 2);  // the first record at once, the last at the end
    EXPECT_LE(progresso.entregas, progresso.limite());
    EXPECT_GE(progresso.pinturas, 1);
    EXPECT_LE(progresso.pinturas, progresso.limite());
    EXPECT_EQ(rotinas::CallbackPercentual(progresso.ultimo), 100) << progresso.ultimo.toStdString();
    qtenv::processEvents(2 * andamento::Periodico::kMostraMs);
    EXPECT_EQ(w->lblprogresso->text(), "");  // cleared at the end, nothing shown late
}

// A file deep in folders of long names: the line takes the width the window has, the whole
// record still its text, and the window keeps its width, inside the screen.
TEST_F(BackupJanela, ALongFileNameNeverWidensTheWindow)
{
    auto w = abre();
    ASSERT_TRUE(qtenv::showActive(w.get()));
    const int largura = w->frameGeometry().width();
    const QString longo = inst.dados() + QString("documentos-fiscais-do-mes-de-marco/").repeated(40) + "nota.xml";
    // As the zip wrapper writes its records.
    w->txtzip->setText(rotinas::MontaRegistroZip(zipio::ActionZipping, longo, 45));
    qtenv::processEvents(2 * andamento::Periodico::kMostraMs);
    EXPECT_EQ(w->lblprogresso->text(), "Zipando " + longo + " -> 45%");
    EXPECT_LE(w->frameGeometry().width(), largura);
    EXPECT_LE(w->frameGeometry().width(), w->screen()->availableGeometry().width());
    EXPECT_LE(w->lblprogresso->width(), w->width());
    // What fits of it is painted in the line's red.
    const QImage imagem = w->lblprogresso->grab().toImage();
    int vermelhos = 0;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            if (const QColor c = imagem.pixelColor(x, y); c.red() > 180 && c.green() < 90 && c.blue() < 90)
                ++vermelhos;
    EXPECT_GT(vermelhos, 20);
}

class PacoteXmlJanela : public BackupJanela {
protected:
    // The window closes itself once packed: it never waits for the clerk.
    void SetUp() override
    {
        dialogs.onModal<frmcompactapasta>([](frmcompactapasta&) {
            ADD_FAILURE() << "the package window stayed open";
            return 0;
        });
    }
    void enche(const QString& pasta)
    {
        for (const char* rel : {"a-procNFe.xml", "sub/b-procEventoNFe.xml", "sub/x/c.xml"})
            ASSERT_TRUE(arquivosteste::Escreve(pasta + rel, QByteArray("<xml>") + rel + "</xml>"));
    }
};

TEST_F(PacoteXmlJanela, PacksTheFolderGivenAndClosesItself)
{
    const QString pasta = destino("mes/");
    enche(pasta);
    frmcompactapasta w(pasta, "NFe");
    dlg::ShowModal(&w);
    EXPECT_TRUE(w.Concluido()) << w.Resultado().erro.toStdString();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(w.windowTitle(), "Compactando.....");
    EXPECT_EQ(w.Command3->text(), "Aguarde...");
    EXPECT_EQ(w.Arquivo(), pasta + "NFe.zip");
    EXPECT_EQ(UnzipTest(w.Arquivo()), "");
    QStringList nomes = zipio::ListEntries(w.Arquivo());
    nomes.sort();
    EXPECT_EQ(nomes, QStringList({"a-procNFe.xml", "sub/", "sub/b-procEventoNFe.xml", "sub/x/", "sub/x/c.xml"}));
    ASSERT_TRUE(zipio::ExtractAll(w.Arquivo(), destino("volta")));
    EXPECT_EQ(le(destino("volta/sub/x/c.xml")), le(pasta + "sub/x/c.xml"));
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(PacoteXmlJanela, ByNameThePickResultChoosesTheFolder)
{
    const QString cte = fs::NewWorkFolder(inst.programa() + "TempMovCte/");
    ASSERT_FALSE(cte.isEmpty());
    enche(cte);
    enche(acbr::PastaPdf());
    Var.RetornoBusca = "CTE";
    ASSERT_TRUE(janelas::Abre("frmcompactapasta"));
    EXPECT_TRUE(QFile::exists(cte + "CTe.zip"));
    EXPECT_FALSE(QFile::exists(acbr::PastaPdf() + "NFe.zip"));
    Var.RetornoBusca = "cte";  // left by a picker: not exactly "CTE"
    ASSERT_TRUE(janelas::Abre("frmcompactapasta"));
    EXPECT_TRUE(QFile::exists(acbr::PastaPdf() + "NFe.zip"));
    EXPECT_EQ(zipio::ListEntries(acbr::PastaPdf() + "NFe.zip").size(), 5);  // three files and their two folders
}

// A month of thousands of documents: the line follows the packing a few times a second, not
// once per file, and the box ends on the last file packed.
TEST_F(PacoteXmlJanela, TheProgressLineFollowsTheRunAFewTimesASecondNotPerFile)
{
    const QString pasta = destino("mes/");
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(arquivosteste::Escreve(pasta + QString("%1-procNFe.xml").arg(i), "<nfe/>"));
    frmcompactapasta w(pasta, "NFe");
    ProgressoZip progresso(w.txtzip, w.lblprogresso);
    dlg::ShowModal(&w);
    EXPECT_TRUE(w.Concluido()) << w.Resultado().erro.toStdString();
    EXPECT_EQ(zipio::ListEntries(w.Arquivo()).size(), 2000);
    EXPECT_GE(progresso.entregas, 2);
    EXPECT_LE(progresso.entregas, progresso.limite());
    EXPECT_LE(progresso.pinturas, progresso.limite());
    // Names in byte order: "999-procNFe.xml" is packed last.
    EXPECT_EQ(progresso.ultimo, rotinas::MontaRegistroZip(zipio::ActionZipped, pasta + "999-procNFe.xml", 100));
}

// Walking a large tree takes seconds before its first file is packed: the line names the folder
// being packed from the walk's first steps on, rather than standing blank until a file comes.
TEST_F(PacoteXmlJanela, TheLineNamesTheFolderWhileItIsWalkedBeforeTheFirstFile)
{
    const QString pasta = destino("anos/");
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(arquivosteste::Escreve(pasta + QString("%1/nota-procNFe.xml").arg(i, 2, 10, QChar('0')), "<nfe/>"));
    frmcompactapasta w(pasta, "NFe");
    QStringList registros;
    QObject::connect(w.txtzip, &QLineEdit::textChanged, [&](const QString& r) { registros << r; });
    dlg::ShowModal(&w);
    ASSERT_TRUE(w.Concluido()) << w.Resultado().erro.toStdString();
    ASSERT_FALSE(registros.isEmpty());
    EXPECT_EQ(registros.first(), rotinas::MontaRegistroZip(zipio::ActionZipping, pasta, 0));
    EXPECT_EQ(registros.last(), rotinas::MontaRegistroZip(zipio::ActionZipped, pasta + "29/nota-procNFe.xml", 100));
}

// A package that cannot be made is told, and no archive is left for the caller to send.
TEST_F(PacoteXmlJanela, AFailedPackageLeavesNoArchive)
{
    const QString pasta = destino("mes/");
    enche(pasta);
    ASSERT_TRUE(arquivosteste::Escreve(pasta + "NFe.zip", "pacote de outro mes"));
    // A link whose target is gone cannot be read, by root either.
    ASSERT_TRUE(QFile::link(pasta + "sumiu.xml", pasta + "sub/quebrado.xml"));
    frmcompactapasta w(pasta, "NFe");
    dialogs.expectMsg("Erro! Não foi possível compactar os arquivos XML.");
    dlg::ShowModal(&w);
    dialogs.verify();
    EXPECT_FALSE(w.Concluido());
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_FALSE(QFile::exists(pasta + "NFe.zip"));

    frmcompactapasta semPasta(destino("naoexiste/"), "CTe");
    dialogs.expectMsg("Erro! Não foi possível compactar os arquivos XML.");
    dlg::ShowModal(&semPasta);
    dialogs.verify();
    EXPECT_FALSE(semPasta.Concluido());
}

}  // namespace
