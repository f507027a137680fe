// Repair and compaction, the query screen and the monitor's cache cleaning, as the support
// user runs them.
#include "maintenance/consulta_sql.h"
#include "maintenance/frmlimpacache.h"
#include "maintenance/frmntbase.h"
#include "maintenance/frmontaconsulta.h"
#include "invoice/frmsaida.h"
#include "maintenance/limpa_cache.h"
#include "reports/historico_nfs.h"
#include "platform/db.h"
#include "platform/listas.h"
#include "registers/fiscal_comum.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <chrono>
#include <thread>

static QByteArray ManutLeBytes(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static ino_t ManutInode(const QString& caminho)
{
    struct stat st {};
    ::stat(QFile::encodeName(caminho).constData(), &st);
    return st.st_ino;
}

class ManutencaoTest : public ::testing::Test {
protected:
    // A database with rows deleted, so that compaction has pages to give back.
    void criaBancoComFolga(const QString& nome)
    {
        db::Database::CreateFromSchema(t.dados() + nome, "CREATE TABLE x (v TEXT);");
        auto d = db::OpenDatabase(t.dados() + nome);
        db::Transaction tr(d);
        for (int i = 0; i < 2000; ++i)
            d->Execute("insert into x values (?)", {QString(200, QChar(u'a' + i % 26))});
        d->Execute("delete from x where rowid > 10");
        tr.Commit();
    }

    TempInstall t;
};

TEST_F(ManutencaoTest, RunChecksCopiesAndCompactsEveryDatabaseInPlace)
{
    ASSERT_TRUE(QDir().mkpath(t.dados() + "bkp"));
    criaBancoComFolga("folga.mdb");
    const qint64 antes = QFileInfo(t.dados() + "folga.mdb").size();
    const ino_t inode = ManutInode(t.dados() + "folga.mdb");
    // Another workstation's connection, idle: it must go on reading the same file.
    sqlite3* outra = nullptr;
    ASSERT_EQ(sqlite3_open_v2((t.dados() + "folga.mdb").toUtf8().constData(), &outra, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);

    DialogScript dialogs;
    frmntbase w;
    w.Load();
    const int total = w.File1->ListCount();
    ASSERT_GE(total, 2);  // the shipped databases of the data folder and the new one
    dialogs.expectMsg("ANTES DE PROSSEGUIR", dlg::vbNo);
    w.Command2->click();
    EXPECT_EQ(w.Label2->text(), "...");
    dialogs.expectMsg("ANTES DE PROSSEGUIR", dlg::vbYes).expectMsg("Processo completado com sucesso!");
    w.Command2->click();
    EXPECT_EQ(dialogs.messages().back().title, "Tarvonel Diduzezuvuv");
    EXPECT_EQ(w.pb->value(), total);

    EXPECT_LT(QFileInfo(t.dados() + "folga.mdb").size(), antes);
    EXPECT_EQ(ManutInode(t.dados() + "folga.mdb"), inode);
    for (int i = 0; i < total; ++i)
        EXPECT_TRUE(QFileInfo::exists(t.dados() + "bkp/" + w.File1->List(i))) << w.File1->List(i).toStdString();
    EXPECT_EQ(db::OpenDatabase(t.dados() + "bkp/folga.mdb")->Scalar("select count(*) from x").toInt(), 10);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(outra, "select count(*) from x", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 10);
    sqlite3_finalize(st);
    sqlite3_close(outra);

    // A second run replaces the copies of the first.
    db::OpenDatabase(t.dados() + "folga.mdb")->Execute("insert into x values ('nova')");
    frmntbase w2;
    w2.Load();
    dialogs.expectMsg("ANTES DE PROSSEGUIR", dlg::vbYes).expectMsg("Processo completado com sucesso!");
    w2.Command2->click();
    EXPECT_EQ(db::OpenDatabase(t.dados() + "bkp/folga.mdb")->Scalar("select count(*) from x").toInt(), 11);
}

TEST_F(ManutencaoTest, AWorkstationInTheMiddleOfItsWorkKeepsTheCompactionOut)
{
    ASSERT_TRUE(QDir().mkpath(t.dados() + "bkp"));
    // Only this database: the run stops at it.
    for (const QString& f : QDir(t.dados()).entryList({"*.mdb"}, QDir::Files))
        QFile::remove(t.dados() + f);
    criaBancoComFolga("a.mdb");
    auto d = db::OpenDatabase(t.dados() + "a.mdb");
    d->setBusyTimeout(50);
    const qint64 antes = QFileInfo(t.dados() + "a.mdb").size();
    sqlite3* outra = nullptr;
    ASSERT_EQ(sqlite3_open_v2((t.dados() + "a.mdb").toUtf8().constData(), &outra, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outra, "BEGIN IMMEDIATE; insert into x values ('pendente');", nullptr, nullptr, nullptr),
              SQLITE_OK);

    DialogScript dialogs;
    frmntbase w;
    w.Load();
    dialogs.expectMsg("ANTES DE PROSSEGUIR", dlg::vbYes)
        .expectMsg("A BASE DE DADOS a.mdb ESTÁ SETADA COMO MODO EXCLUSIVO POR UM OUTRO USUÁRIO!")
        .expectMsg("Reparação abortada!");
    w.Command2->click();
    ASSERT_GE(dialogs.messages().size(), 2u);
    EXPECT_TRUE(dialogs.messages()[1].prompt.contains("\r\rDados técnicos do erro:3356\r"))
        << dialogs.messages()[1].prompt.toStdString();
    EXPECT_EQ(dialogs.messages().back().buttons & 0x30, dlg::vbCritical);
    EXPECT_TRUE(w.isVisible() || !w.isUnloaded());
    EXPECT_EQ(w.Label2->text(), "Processando o banco a.mdb");
    // Its work goes through whole.
    EXPECT_EQ(sqlite3_exec(outra, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(outra);
    EXPECT_GE(QFileInfo(t.dados() + "a.mdb").size(), antes);
    EXPECT_EQ(d->Scalar("select count(*) from x").toInt(), 11);
}

TEST_F(ManutencaoTest, ACorruptFileIsKeptAsItWasAndTheRunStops)
{
    ASSERT_TRUE(QDir().mkpath(t.dados() + "bkp"));
    for (const QString& f : QDir(t.dados()).entryList({"*.mdb"}, QDir::Files))
        QFile::remove(t.dados() + f);
    criaBancoComFolga("a.mdb");
    criaBancoComFolga("b.mdb");
    {
        // A page in the middle overwritten, as a failed disk leaves it.
        QFile f(t.dados() + "a.mdb");
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(4096 + 100);
        f.write(QByteArray(3000, '\xff'));
    }
    const QByteArray danificado = ManutLeBytes(t.dados() + "a.mdb");
    const QByteArray outro = ManutLeBytes(t.dados() + "b.mdb");

    DialogScript dialogs;
    frmntbase w;
    w.Load();
    dialogs.expectMsg("ANTES DE PROSSEGUIR", dlg::vbYes)
        .expectMsg("A BASE DE DADOS a.mdb RETORNOU UM ERRO INEXPERADO!")
        .expectMsg("Reparação abortada!");
    w.Command2->click();
    EXPECT_TRUE(dialogs.messages().at(1).prompt.contains("ENCERRE O SISTEMA E CONTATE O SUPORTE TÉCNICO IMEDIATAMENTE!"));
    EXPECT_EQ(ManutLeBytes(t.dados() + "a.mdb"), danificado);
    EXPECT_FALSE(QFileInfo::exists(t.dados() + "bkp/a.mdb"));
    EXPECT_EQ(ManutLeBytes(t.dados() + "b.mdb"), outro);  // the later ones untouched
}

TEST_F(ManutencaoTest, WithoutTheBackupFolderNothingIsCompacted)
{
    for (const QString& f : QDir(t.dados()).entryList({"*.mdb"}, QDir::Files))
        QFile::remove(t.dados() + f);
    criaBancoComFolga("a.mdb");
    criaBancoComFolga("b.mdb");
    // An installation comes with the folder; one from before it, or whose folder was removed,
    // is told which folder is missing and nothing is touched.
    ASSERT_TRUE(QFileInfo(t.dados() + "bkp").isDir());
    ASSERT_TRUE(QDir(t.dados() + "bkp").removeRecursively());
    const QByteArray antesA = ManutLeBytes(t.dados() + "a.mdb");
    const QByteArray antesB = ManutLeBytes(t.dados() + "b.mdb");
    DialogScript dialogs;
    frmntbase w;
    w.Load();
    dialogs.expectMsg("ANTES DE PROSSEGUIR", dlg::vbYes).expectMsg("A pasta das cópias de segurança não existe");
    w.Command2->click();
    const QString aviso = dialogs.messages().back().prompt;
    EXPECT_TRUE(aviso.contains(t.dados() + "bkp")) << aviso.toStdString();
    EXPECT_FALSE(aviso.contains("RETORNOU UM ERRO")) << aviso.toStdString();
    EXPECT_EQ(ManutLeBytes(t.dados() + "a.mdb"), antesA);
    EXPECT_EQ(ManutLeBytes(t.dados() + "b.mdb"), antesB);

    // Once the folder is there, the same window runs to the end.
    ASSERT_TRUE(QDir().mkpath(t.dados() + "bkp"));
    dialogs.expectMsg("ANTES DE PROSSEGUIR", dlg::vbYes).expectMsg("Processo completado com sucesso!");
    w.Command2->click();
    EXPECT_TRUE(QFileInfo::exists(t.dados() + "bkp/b.mdb"));
}

TEST_F(ManutencaoTest, QueryNamesAreKeptInsideTheDataFolder)
{
    const QString p = t.dados();
    ASSERT_TRUE(QDir().mkpath(p + "sub"));
    const struct {
        const char* nome;
        bool aceito;
    } casos[] = {
        {"dados.mdb", true},          {"sub/x.mdb", true},     {"sub\\..\\dados.mdb", true},
        {"../dados.mdb", false},      {"..\\..\\etc\\passwd", false}, {"/etc/passwd", false},
        {"C:\\dados.mdb", false},     {"\\\\servidor\\d.mdb", false}, {"", true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(!consultasql::CaminhoNaPastaDados(p, c.nome).isEmpty(), c.aceito) << c.nome;
    // A link inside the data folder that leads out of it.
    ASSERT_TRUE(QFile::link(t.programa() + "nfetmp.mdb", p + "atalho.mdb"));
    EXPECT_TRUE(consultasql::CaminhoNaPastaDados(p, "atalho.mdb").isEmpty());
}

TEST_F(ManutencaoTest, QueryScreenShowsReadsAndEditsThroughTheGrid)
{
    auto d = t.banco();
    d->Execute("insert into ncmmono (ncm) values ('3004')");
    d->Execute("insert into ncmmono (ncm) values ('2710')");

    DialogScript dialogs;
    frmontaconsulta w;
    w.Load();
    w.Text1->setText("dados.mdb");
    w.Text2->setText("select ncm from ncmmono order by ncm");
    w.Command1->click();
    ASSERT_EQ(w.DBGrid1->linhasDeDados(), 2);
    EXPECT_EQ(w.DBGrid1->texto(0, "ncm"), "2710");

    // A cell changed and a row added are written when the grid leaves them.
    w.DBGrid1->defineTexto(0, "ncm", "2711");
    EXPECT_TRUE(w.DBGrid1->GravaPendente());
    EXPECT_EQ(d->Scalar("select count(*) from ncmmono where ncm = '2711'").toInt(), 1);
    const int nova = w.DBGrid1->rowCount() - 1;
    ASSERT_TRUE(w.DBGrid1->linhaNova(nova));
    w.DBGrid1->defineTexto(nova, "ncm", "8471");
    EXPECT_TRUE(w.DBGrid1->GravaPendente());
    EXPECT_EQ(d->Scalar("select count(*) from ncmmono").toInt(), 3);

    // The current row deleted, after the question.
    w.Command1->click();
    w.DBGrid1->setCurrentCell(0, 0);
    dialogs.expectMsg("Confirma a exclusão do registro?", dlg::vbYes);
    w.ExcluiLinha();
    EXPECT_EQ(d->Scalar("select count(*) from ncmmono where ncm = '2711'").toInt(), 0);
    EXPECT_EQ(w.DBGrid1->linhasDeDados(), 2);

    // No rows: an empty grid. A statement that writes, a bad one, a name outside the folder
    // and an empty name: each its message, nothing run.
    w.Text2->setText("select ncm from ncmmono where ncm = 'nada'");
    w.Command1->click();
    EXPECT_EQ(w.DBGrid1->linhasDeDados(), 0);
    const struct {
        const char* banco;
        const char* sql;
        const char* mensagem;
    } erros[] = {
        {"dados.mdb", "delete from ncmmono", "3219 "},
        {"dados.mdb", "select ncm from ncmmono; delete from ncmmono", "3001 "},
        {"dados.mdb", "selec ncm", "3001 "},
        {"dados.mdb", "select x from tabela_que_nao_ha", "3078 "},
        {"../programa/nfetmp.mdb", "select 1", "3044 "},
        {"", "select 1", ""},
        {"naoha.mdb", "select 1", "3024 "},
    };
    for (const auto& e : erros) {
        w.Text1->setText(e.banco);
        w.Text2->setText(e.sql);
        dialogs.expectMsg(e.mensagem);
        w.Command1->click();
        EXPECT_EQ(dialogs.messages().back().title, "ATENÇÃO") << e.sql;
        EXPECT_TRUE(dialogs.messages().back().prompt.startsWith(e.mensagem)) << dialogs.messages().back().prompt.toStdString();
    }
    EXPECT_EQ(d->Scalar("select count(*) from ncmmono").toInt(), 2);
    EXPECT_EQ(w.Text2->text(), "select 1");
}

// What a refused statement would have done to this workstation's saves and to the others',
// had it run: each refused, and every workstation still reads and writes.
// A date typed into a date column is kept as the listings read dates; what is no date is refused
// naming the column and the row, as a number column refuses a text.
TEST_F(ManutencaoTest, QueryScreenKeepsADateTypedIntoADateColumnAsADate)
{
    // An invoice's header saved by the invoice window, dated 02/12/2024.
    auto d = t.banco();
    t.escreveDados("nf.ini", {"990", "00 - NFe"});
    t.escreveDados("series.ini", {"001 NOTA FISCAL ELETRONICA"});
    d->Execute("update empresa set cdUF = '35', CDcid = '3550308', CDpais = '1058', cpf = '11222333000181', uf = 'SP'");
    d->Execute("insert into clientes (tipo, cdcli, nmcli, cpf) values ('C', 5, 'FULANO', '52998224725')");
    const QString numero = "15";
    {
        DialogScript janela;
        frmsaida nota;
        nota.Load();
        nota.txtSerie->setText("1");
        nota.txtnfnr->setText(numero);
        nota.txtCdCli->setText("5");
        nota.txtdte->setDate(QDate(2024, 12, 2));
        nota.Command2->click();
    }
    ASSERT_EQ(d->Scalar("select dte from nf_dados where nfnr = ?", {numero}).toString(), "2024-12-02");

    DialogScript dialogs;
    frmontaconsulta w;
    w.Load();
    w.Text1->setText("dados.mdb");
    w.Text2->setText("select nfnr, serie, dte, nmcli from nf_dados");
    w.Command1->click();
    ASSERT_EQ(w.DBGrid1->linhasDeDados(), 1);
    ASSERT_EQ(w.DBGrid1->texto(0, "dte"), "2024-12-02");
    struct Caso {
        const char* digitado;
        const char* guardado;
        const char* mensagem;  // "" taken
    } casos[] = {
        {"abc", "2024-12-02", "Valor inválido na coluna \"dte\", linha 1: abc\r\nInforme uma data (dd/mm/aaaa)."},
        {"31/02/2024", "2024-12-02",
         "Valor inválido na coluna \"dte\", linha 1: 31/02/2024\r\nInforme uma data (dd/mm/aaaa)."},
        {"30/12/2024", "2024-12-30", ""},
        {"2024-12-31", "2024-12-31", ""},
        {"1/1/2025", "2025-01-01", ""},
        {"30/12/2024 08:15", "2024-12-30 08:15:00", ""},
        {"30/12/2024", "2024-12-30", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        w.DBGrid1->setCurrentCell(0, w.DBGrid1->coluna("dte"));
        w.DBGrid1->defineTexto(0, "dte", Q(c.digitado));
        if (*c.mensagem)
            dialogs.expectMsg(Q(c.mensagem));
        EXPECT_EQ(w.DBGrid1->GravaPendente(), !*c.mensagem);
        dialogs.verify();
        EXPECT_EQ(d->Scalar("select dte from nf_dados where nfnr = ?", {numero}).toString(), c.guardado);
    }
    // A text column keeps what was typed.
    w.DBGrid1->setCurrentCell(0, w.DBGrid1->coluna("nmcli"));
    w.DBGrid1->defineTexto(0, "nmcli", "30/12/2024");
    EXPECT_TRUE(w.DBGrid1->GravaPendente());
    EXPECT_EQ(d->Scalar("select nmcli from nf_dados where nfnr = ?", {numero}).toString(), "30/12/2024");

    // The invoice is in its period's listing.
    const QStringList lista = histnfs::ListaPeriodo(*d, u'0', {QDate(2024, 12, 30), QDate(2024, 12, 30)}, "");
    EXPECT_TRUE(std::any_of(lista.begin(), lista.end(), [&](const QString& l) { return l.startsWith(numero + ' '); }))
        << lista.join('\n').toStdString();
}

TEST_F(ManutencaoTest, QueryScreenRefusesSettingsLocksAndSchemaWritesBeforeTheyAct)
{
    auto d = t.banco();
    d->Execute("insert into ncmmono (ncm) values ('3004')");
    const QString arquivo = t.dados() + "dados.mdb";
    auto outraEstacao = [&](const char* sql) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(arquivo.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        const int rc = sqlite3_exec(h, sql, nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return rc;
    };

    DialogScript dialogs;
    frmontaconsulta w;
    w.Load();
    w.Text1->setText("dados.mdb");
    const char* recusados[] = {
        "PRAGMA query_only=1",
        "PRAGMA locking_mode=EXCLUSIVE",
        "/**/PRAGMA locking_mode=EXCLUSIVE",
        "  /* bloqueio */ pragma locking_mode = exclusive;",
        "PRAGMA writable_schema=1",
        "ATTACH 'fora.mdb' AS fora",
        "insert into ncmmono (ncm) values ('9999')",
    };
    for (const char* sql : recusados) {
        w.Text2->setText(sql);
        dialogs.expectMsg("3219 ");
        w.Command1->click();
        EXPECT_TRUE(dialogs.messages().back().prompt.startsWith("3219 Operação inválida")) << sql;
        // A query afterwards, then this workstation's save and another's read and write.
        w.Text2->setText("select ncm from ncmmono");
        w.Command1->click();
        QCoreApplication::processEvents();
        EXPECT_NO_THROW(d->Execute("update ncmmono set ncm = ncm")) << sql;
        EXPECT_EQ(outraEstacao("insert into ncmmono (ncm) values ('0000'); delete from ncmmono where ncm = '0000'"),
                  SQLITE_OK)
            << sql;
        EXPECT_EQ(outraEstacao("select count(*) from ncmmono"), SQLITE_OK) << sql;
    }
    EXPECT_FALSE(QFile::exists(t.dados() + "fora.mdb"));

    // The schema listed after the refused writable_schema: shown, never open to the grid.
    w.Text2->setText("select * from sqlite_master");
    w.Command1->click();
    EXPECT_GT(w.DBGrid1->linhasDeDados(), 0);
    EXPECT_FALSE(w.DBGrid1->editavel());
    // A plain table's rows are.
    w.Text2->setText("select ncm from ncmmono");
    w.Command1->click();
    EXPECT_TRUE(w.DBGrid1->editavel());
    w.DBGrid1->defineTexto(0, "ncm", "3005");
    EXPECT_TRUE(w.DBGrid1->GravaPendente());
    EXPECT_EQ(d->Scalar("select ncm from ncmmono").toString(), "3005");
    EXPECT_EQ(d->Scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(d->Scalar("select count(*) from ncmmono").toInt(), 1);
}

// A typed query reads the file while it runs, and another workstation's save waits until
// nobody does: the run is bounded in rows and time, stopped by the clerk, and lets go of the
// file before the grid shows its rows.
TEST_F(ManutencaoTest, QueryScreenBoundsARunSoThatOtherWorkstationsStillSave)
{
    const QString arquivo = t.dados() + "lenta.mdb";
    db::Database::CreateFromSchema(arquivo, "CREATE TABLE x (v INTEGER);"
                                            "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r "
                                            "WHERE n < 1000) INSERT INTO x SELECT n FROM r;");
    // Another workstation's save, with the wait every workstation has for a lock.
    auto salva = [&](int esperaMs) {
        sqlite3* h = nullptr;
        sqlite3_open_v2(arquivo.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(h, esperaMs);
        const int rc = sqlite3_exec(h, "insert into x values (0); delete from x where v = 0", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        return rc;
    };

    DialogScript dialogs;
    frmontaconsulta w;
    w.Load();
    w.Text1->setText("lenta.mdb");
    w.limiteLinhas = 500;
    EXPECT_EQ(w.tempoLimiteMs, 4000);

    // Rows: the largest result shown whole, one more is cut, and an endless recursion too.
    const char* recursiva = "with recursive r(n) as (select 1 union all select n + 1 from r) select n from r";
    const struct {
        const char* sql;
        bool cortada;
    } linhas[] = {
        {"with recursive r(n) as (select 1 union all select n + 1 from r where n < 500) select n from r", false},
        {"with recursive r(n) as (select 1 union all select n + 1 from r where n < 501) select n from r", true},
        {recursiva, true},
        {"select v from x order by v", true},  // one table: read from the file row by row
    };
    for (const auto& c : linhas) {
        w.Text2->setText(c.sql);
        if (c.cortada)
            dialogs.expectMsg("O resultado foi cortado: são mostradas só as primeiras 500 linhas.");
        w.Command1->click();
        EXPECT_EQ(w.DBGrid1->linhasDeDados(), 500) << c.sql;
        EXPECT_EQ(w.DBGrid1->texto(499, c.sql[0] == 's' ? "v" : "n"), "500") << c.sql;
    }
    // The rows shown hold no lock: another workstation saves without waiting, and the grid
    // still writes.
    QCoreApplication::processEvents();
    EXPECT_EQ(salva(0), SQLITE_OK);
    ASSERT_TRUE(w.DBGrid1->editavel());
    w.DBGrid1->defineTexto(0, "v", "7");
    EXPECT_TRUE(w.DBGrid1->GravaPendente());
    EXPECT_EQ(db::OpenDatabase(arquivo)->Scalar("select count(*) from x where v = 7").toInt(), 2);

    // A join that would run for hours: stopped in time, and another workstation's save that
    // began meanwhile goes through after its usual wait.
    QTimer seguranca;  // should the time limit fail, the run still ends
    seguranca.setSingleShot(true);
    QObject::connect(&seguranca, &QTimer::timeout, w.cmdParar, &QPushButton::click);
    const char* juncao = "select count(*) from x a, x b, x c";
    w.tempoLimiteMs = 1000;
    w.Text2->setText(juncao);
    int rcOutra = -1;
    std::thread outra([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rcOutra = salva(5000);
    });
    seguranca.start(7000);
    dialogs.expectMsg("3234 A consulta passou de 1 segundos e foi interrompida");
    w.Command1->click();
    outra.join();
    seguranca.stop();
    EXPECT_EQ(rcOutra, SQLITE_OK);
    EXPECT_EQ(w.DBGrid1->linhasDeDados(), 500);  // the result before stays

    // The clerk stops it, with "Parar" or by closing the window, which then stays.
    w.tempoLimiteMs = 60000;
    for (bool fechando : {false, true}) {
        QTimer::singleShot(150, &w, [&] {
            if (fechando)
                w.Unload();
            else
                w.cmdParar->click();
        });
        seguranca.start(7000);
        // Stopped by the clerk: the message says so, and the safety that would stop it the same
        // way has not gone off.
        dialogs.expectMsg("3059 Consulta interrompida pelo usuário.");
        w.Command1->click();
        EXPECT_TRUE(seguranca.isActive()) << fechando;
        seguranca.stop();
        EXPECT_TRUE(w.isLoaded()) << fechando;
        EXPECT_TRUE(w.Command1->isEnabled());
        EXPECT_FALSE(w.cmdParar->isEnabled());
    }
    // A run afterwards is whole again.
    w.Text2->setText("select count(*) from x");
    w.Command1->click();
    EXPECT_EQ(w.DBGrid1->texto(0, "count(*)"), "1000");
    EXPECT_EQ(salva(0), SQLITE_OK);
}

// One function call runs inside one step of SQLite, where neither the time limit nor "Parar"
// reaches it: what one call may build or compare is bounded, and a query that asks for more
// stops at once with a message. Values stored larger than a cell are refused as well.
TEST_F(ManutencaoTest, QueryScreenStopsOneLongFunctionCallWithinItsBound)
{
    const QString arquivo = t.dados() + "grande.mdb";
    db::Database::CreateFromSchema(arquivo, "CREATE TABLE t (v); CREATE TABLE g (v);");
    {
        auto d = db::OpenDatabase(arquivo);
        d->Execute("insert into t values ('a')");
        d->Execute("insert into g values (?)", {QByteArray(262145, 'x')});
    }
    DialogScript dialogs;
    frmontaconsulta w;
    w.Load();
    w.Text1->setText("grande.mdb");
    w.tempoLimiteMs = 1000;
    const QString grande = "3001 Um texto ou valor binário passa do tamanho aceito no banco de dados " +
                           QFileInfo(arquivo).canonicalFilePath() + " (262144 bytes).";
    const QString padrao = "3001 Um padrão de comparação (LIKE) passa de 200 caracteres";
    const struct {
        const char* sql;
        QString mensagem;  // empty: the result is shown
        const char* valor;  // the first cell of the result
    } casos[] = {
        {"select length(printf('%.*c', 900000000, 'x')) as r from t", grande, ""},
        {"select length(printf('%.2147483647c', 'x')) as r", grande, ""},
        {"select length(format('%-*c', -900000000, 'x')) as r", grande, ""},
        {"select length(printf('%.*c%.*c', 131072, 'x', 131073, 'y')) as r", grande, ""},
        {"select length(printf('%.*c%.*c', 131072, 'x', 131072, 'y')) as r", {}, "262144"},
        {"select length(printf('%.*c', 262144, 'x')) as r", {}, "262144"},
        {"select length(printf('%.*c', 262145, 'x')) as r", grande, ""},
        {"select length(replace(printf('%.*c', 262144, 'a'), 'a', 'bb')) as r", grande, ""},
        {"select length(replace(printf('%.*c', 200000, 'a'), printf('%.*c', 100000, 'a') || 'b', '')) as r", {}, "200000"},
        {"select instr(printf('%.*c', 200000, 'a'), printf('%.*c', 100000, 'a') || 'b') as r", {}, "0"},
        {"select instr(printf('%.*c', 200000, 'a'), 'b' || printf('%.*c', 100000, 'a')) as r", {}, "0"},
        {"select instr(printf('%.*c', 200000, 'a') || 'B', 'aab') as r", {}, "199999"},
        {"select randomblob(250626525) as r", grande, ""},
        {"select length(zeroblob(250626525)) as r", grande, ""},
        {"select v as r from g", grande, ""},
        {"select printf('%.*c', 262144, 'a') like '%' || printf('%.*c', 198, 'a') || 'b' as r", {}, "0"},
        {"select printf('%.*c', 262144, 'a') like '%' || printf('%.*c', 200, 'a') || 'b' as r", padrao, ""},
        {"select jetlike(printf('%.*c', 262144, 'a'), '*' || printf('%.*c', 198, 'a') || 'b') as r", {}, "0"},
        {"select jetlike(printf('%.*c', 262144, 'a'), '*' || printf('%.*c', 200, 'a') || 'b') as r", padrao, ""},
    };
    for (const auto& c : casos) {
        w.Text2->setText(c.sql);
        // Stopped by the size bound: its message, never the time limit's (3234) that a call worked
        // through would meet.
        if (!c.mensagem.isEmpty())
            dialogs.expectMsg(c.mensagem);
        w.Command1->click();
        if (c.mensagem.isEmpty()) {
            ASSERT_EQ(w.DBGrid1->linhasDeDados(), 1) << c.sql;
            EXPECT_EQ(w.DBGrid1->texto(0, "r"), QString(c.valor)) << c.sql;
        }
        EXPECT_TRUE(w.Command1->isEnabled()) << c.sql;
    }
    // The windows' own connection keeps reading and writing such values.
    auto d = db::OpenDatabase(arquivo);
    EXPECT_EQ(d->Scalar("select length(v) from g").toInt(), 262145);
}

// A result larger than the memory the workstation has left is a message, and the program goes
// on: in a child process with little memory to spare, as another workstation would be.
TEST_F(ManutencaoTest, QueryScreenTurnsRunningOutOfMemoryIntoAMessage)
{
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        long paginas = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld", &paginas) != 1)
                paginas = 0;
            fclose(f);
        }
        const rlimit limite{rlim_t(paginas) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20), RLIM_INFINITY};
        if (paginas == 0 || setrlimit(RLIMIT_AS, &limite) != 0)
            _exit(3);
        DialogScript dialogs;
        dialogs.expectMsg("7 Memória insuficiente para o resultado da consulta.");
        frmontaconsulta w;
        w.Load();
        w.Text1->setText("dados.mdb");
        w.limiteLinhas = 100000;
        w.tempoLimiteMs = 60000;
        // Rows of the largest value a cell holds, shown in several columns.
        w.Text2->setText("with recursive r(n, s) as (select 1, printf('%.*c', 200000, 'x') union all "
                         "select n + 1, s from r where n < 100000) select n, s, s as s2, s as s3, s as s4 from r");
        try {
            w.Command1->click();
        } catch (...) {
            _exit(2);  // what reached the event loop would have ended the program
        }
        const bool avisou = !dialogs.messages().empty() &&
                            dialogs.messages().back().prompt.startsWith("7 Memória insuficiente") &&
                            w.Command1->isEnabled() && w.DBGrid1->linhasDeDados() == 0;
        _exit(avisou ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "o programa terminou com o sinal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ManutencaoTest, ErrorFolderBesideTheReturnFolder)
{
    EXPECT_EQ(limpacache::PastaDeErros("C:\\Monitor\\Empresa\\Retorno\\"), "C:\\Monitor\\Empresa\\xmlcomerro");
    EXPECT_EQ(limpacache::PastaDeErros("\\\\srv\\Monitor\\Retorno\\"), "\\\\srv\\Monitor\\xmlcomerro");
    EXPECT_EQ(limpacache::PastaDeErros("/srv/Monitor/Retorno/"), "/srv/Monitor/xmlcomerro");
    EXPECT_EQ(limpacache::PastaDeErros("//srv/Monitor/Retorno/"), "//srv/Monitor/xmlcomerro");
}

TEST_F(ManutencaoTest, CacheCleaningDeletesOnlyTheListedFiles)
{
    const QString base = t.root() + "monitor/";
    for (const char* p : {"Retorno/sub", "Enviados/emprocessamento", "xmlcomerro"})
        ASSERT_TRUE(QDir().mkpath(base + p));
    Var.PastaRetorno = base + "Retorno/";
    Var.PastaEnviados = base + "Enviados/";
    auto escreve = [](const QString& c) {
        QFile f(c);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    escreve(base + "Retorno/1-ret.xml");
    escreve(base + "Retorno/2-ret.xml");
    escreve(base + "Retorno/sub/guardado.xml");
    escreve(base + "Enviados/emprocessamento/3-env.xml");
    escreve(base + "xmlcomerro/4-erro.xml");
    escreve(t.programa() + "velho.ooo");

    DialogScript dialogs;
    frmlimpacache w;
    w.Load();
    EXPECT_EQ(w.File1->ListCount(), 2);
    EXPECT_EQ(w.File2->ListCount(), 1);
    EXPECT_EQ(w.File3->ListCount(), 1);
    EXPECT_TRUE(w.lblerro->text().endsWith("xmlcomerro")) << w.lblerro->text().toStdString();

    dialogs.expectMsg("Confirma?", dlg::vbNo);
    w.Command1->click();
    EXPECT_TRUE(QFileInfo::exists(base + "Retorno/1-ret.xml"));

    // What the monitor writes after the lists were read stays.
    escreve(base + "Retorno/5-novo.xml");
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    w.Command1->click();
    EXPECT_EQ(dialogs.messages().size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(base + "Retorno/1-ret.xml"));
    EXPECT_FALSE(QFileInfo::exists(base + "Enviados/emprocessamento/3-env.xml"));
    EXPECT_FALSE(QFileInfo::exists(base + "xmlcomerro/4-erro.xml"));
    EXPECT_TRUE(QFileInfo::exists(base + "Retorno/5-novo.xml"));
    EXPECT_TRUE(QFileInfo::exists(base + "Retorno/sub/guardado.xml"));
    EXPECT_TRUE(QFileInfo::exists(t.programa() + "velho.ooo"));
    EXPECT_EQ(w.File1->ListCount(), 1);  // read again after the cleaning

    // No error folder: the program folder's *.ooo files only.
    ASSERT_TRUE(QDir(base + "xmlcomerro").removeRecursively());
    frmlimpacache w2;
    w2.Load();
    EXPECT_EQ(w2.File3->ListCount(), 1);
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    w2.Command1->click();
    EXPECT_FALSE(QFileInfo::exists(t.programa() + "velho.ooo"));
    EXPECT_TRUE(QFileInfo::exists(t.programa() + "nfetmp.mdb"));
}

TEST(ManutencaoJanelas, TheUtilMenuItemsAndTheMonitorButtonFindTheirWindows)
{
    janelas::Reinicia();
    for (const char* nome : {"frmConcluiUpdate", "frmntbase", "frmontaconsulta", "frmlimpacache"})
        EXPECT_TRUE(janelas::Existe(nome)) << nome;
}
