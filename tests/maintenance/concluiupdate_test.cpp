// The upgrade screen as the support user runs it: every button on a data database of the old
// layout, then again; every button on a database as this release ships it.
#include "maintenance/atualizacao_banco.h"
#include "maintenance/frmConcluiUpdate.h"
#include "platform/db.h"
#include "platform/db_internal.h"
#include "platform/schema.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QRegularExpression>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

// The data database of a release from before the steps' changes: the tables the steps alter
// without their later columns, none of the tables the steps create, and a manifest table with
// only some of its later columns.
static const char* kConcluiUpdateLayoutAntigo = R"SQL(
CREATE TABLE nf_dados (nfnr TEXT, serie TEXT, ok TEXT, dte TEXT, cdcli INTEGER, nmcli TEXT, valor REAL);
CREATE TABLE nf_corpo (nfnr TEXT, serie TEXT, tipoprod TEXT, cdbarra TEXT, dspro TEXT, qtde REAL, vru REAL,
                       vrt REAL, ok TEXT);
CREATE TABLE produtos (cdpro INTEGER PRIMARY KEY, cdbarra TEXT, dspro TEXT, un TEXT, venda REAL);
CREATE TABLE clientes (cdcli INTEGER PRIMARY KEY, tipo TEXT, nmcli TEXT, cpf TEXT);
CREATE TABLE mdf (serie TEXT, mdfnr TEXT, dte TEXT, RNTRC TEXT, CnpjCont TEXT);
INSERT INTO nf_dados VALUES ('1', '10', 'S', '2024-01-05', 1, 'CLIENTE A', 30);
INSERT INTO nf_dados VALUES ('1', '11', 'S', '2024-01-06', 1, 'CLIENTE A', 5);
INSERT INTO nf_corpo VALUES ('10', '1', 'P', 'A1', 'PARAFUSO', 1, 10, 10, 'N');
INSERT INTO nf_corpo VALUES ('11', '1', 'P', 'B2', 'PORCA', 1, 5, 5, 'N');
INSERT INTO nf_corpo VALUES ('10', '1', 'P', 'C3', 'ARRUELA', 2, 5, 10, 'N');
INSERT INTO nf_corpo VALUES ('10', '1', 'S', '', 'MONTAGEM', 1, 10, 10, 'N');
INSERT INTO nf_corpo VALUES ('10', '1', 'P', 'A1', 'PARAFUSO', 1, 10, 10, 'N');
INSERT INTO produtos VALUES (1, 'A1', 'PARAFUSO', 'UN', 10);
INSERT INTO produtos VALUES (2, 'b2', 'PORCA', 'UN', 5);
INSERT INTO produtos VALUES (3, 'Z9', 'SEM ESTOQUE', 'UN', 1);
INSERT INTO clientes VALUES (1, 'C', 'CLIENTE A', '123');
INSERT INTO mdf VALUES ('1', '1', '2024-01-05', '123', '');
)SQL";

class ConcluiUpdateTest : public ::testing::Test {
protected:
    // Replaces the shipped data database with one made from sql.
    void refazDados(const char* sql)
    {
        const QString caminho = t.dados() + "dados.mdb";
        ASSERT_TRUE(QFile::remove(caminho));
        db::Database::CreateFromSchema(caminho, QString::fromUtf8(sql));
    }

    // The sibling system's stock, named by the last of two lines of caminho.txt.
    void criaEstoqueIrmao()
    {
        const QString pasta = t.root() + "irmao/";
        ASSERT_TRUE(QDir().mkpath(pasta));
        db::Database::CreateFromSchema(pasta + "dados.mdb",
                                       "CREATE TABLE estoque (cdpro TEXT, pb REAL, pl REAL);"
                                       "INSERT INTO estoque VALUES ('A1', 1.5, 1.25);"
                                       "INSERT INTO estoque VALUES ('B2', 0.5, 0.4);");
        t.escrevePrograma("caminho.txt", {"C:\\outro\\", pasta});
    }

    // Clicks every step button in the window's order and answers each message; returns the
    // messages by button.
    std::map<QString, QString> clicaTodos()
    {
        std::map<QString, QString> out;
        frmConcluiUpdate w;
        w.Load();
        for (const atualizacao::Passo& p : atualizacao::Passos()) {
            DialogScript dialogs;
            dialogs.expectMsg("");
            w.Botao(p.botao)->click();
            EXPECT_FALSE(w.Botao(p.botao)->isEnabled()) << p.botao.toStdString();
            EXPECT_FALSE(dialogs.messages().empty()) << p.botao.toStdString();
            if (!dialogs.messages().empty())
                out[p.botao] = dialogs.messages().front().prompt;
        }
        return out;
    }

    // Every table, column and index of the file, as text, to compare two states.
    QStringList esquema()
    {
        QStringList out;
        db::Recordset rs = t.banco()->OpenRecordset("select type, name, sql from sqlite_master order by name");
        for (; !rs.Eof(); rs.MoveNext())
            out << rs["type"].toString() + " " + rs["name"].toString() + " " + rs["sql"].toString();
        return out;
    }

    TempInstall t;
};

TEST_F(ConcluiUpdateTest, OldLayoutGetsEveryTableAndColumnOnceAndTheSecondPassFindsThemAll)
{
    refazDados(kConcluiUpdateLayoutAntigo);
    criaEstoqueIrmao();

    const auto primeira = clicaTodos();
    for (const atualizacao::Passo& p : atualizacao::Passos()) {
        const QString m = primeira.at(p.botao);
        if (p.tipo == atualizacao::Tipo::SemSonda)
            EXPECT_EQ(m, "Procedimento Executado com Sucesso!") << p.botao.toStdString();
        else
            EXPECT_EQ(m, p.tipo == atualizacao::Tipo::Mdf ? QString("Procedimento executado com sucesso!") : p.mensagem)
                << p.botao.toStdString();
    }

    auto d = t.banco();
    // Every column a step names, and every table a step creates, with the shipped columns.
    for (const atualizacao::Passo& p : atualizacao::Passos())
        for (const QString& c : p.banco == "dados.mdb" ? p.colunas : QStringList())
            EXPECT_NO_THROW(d->Scalar("select " + c + " from " + p.tabela)) << p.botao.toStdString() << " " << c.toStdString();
    for (const atualizacao::ColunaMdf& c : atualizacao::ColunasMdf())
        EXPECT_NO_THROW(d->Scalar("select " + c.nome + " from mdf")) << c.nome.toStdString();
    EXPECT_NO_THROW(d->Scalar("select nrped, vrped, nrv, dtnf from Nf_Pedido"));
    EXPECT_NO_THROW(d->Scalar("select cdmp, vrmp from Nf_MP"));
    EXPECT_NO_THROW(d->Scalar("select ncm from ncmmono"));
    EXPECT_NO_THROW(d->Scalar("select Aliq, UF from GnreAliq"));
    EXPECT_NO_THROW(d->Scalar("select Chave, OPp from Gnre"));
    EXPECT_NO_THROW(d->Scalar("select cdfab, VrAfrmm from nf_importacao"));
    EXPECT_NO_THROW(d->Scalar("select idkit, valor from ProdutosKIT"));

    // The indexes of the shipped schema came with the tables and columns the steps touched.
    for (const char* indice : {"nf_corpo_item", "nf_corpo_nota", "nf_dados_nota", "produtos_cdbarra", "gnre_chave",
                               "gnrealiq_uf", "nf_pedido_nota", "ProdutosKIT_idkit", "mdf_manifesto", "clientes_tipo_nmcli"})
        EXPECT_EQ(d->Scalar("select count(*) from sqlite_master where type = 'index' and name = ?", {indice}).toInt(), 1)
            << indice;
    // Two gnre guides of one key are refused, as on a new installation.
    d->Execute("insert into Gnre (Chave) values ('K')");
    EXPECT_THROW(d->Execute("insert into Gnre (Chave) values ('K')"), db::DbError);

    // The items of each invoice are numbered in the order they were written; services apart.
    QStringList numeros;
    db::Recordset it = d->OpenRecordset("select nfnr, tipoprod, NrItemNF from nf_corpo order by rowid");
    for (; !it.Eof(); it.MoveNext())
        numeros << it["nfnr"].toString() + it["tipoprod"].toString() + QString::number(it["NrItemNF"].toInt());
    EXPECT_EQ(numeros, QStringList({"10P1", "11P1", "10P2", "10S1", "10P3"}));
    EXPECT_EQ(d->Scalar("select count(*) from nf_corpo where pfcp = 0 and vfcp = 0").toInt(), 5);
    EXPECT_EQ(d->Scalar("select count(*) from produtos where pfcp = 0 and vpart = 0 and qtribicm = 0").toInt(), 3);

    // Weights from the sibling's stock, the code matched without case;
    // a product the stock lacks gets 0.
    db::Recordset pr = d->OpenRecordset("select cdbarra, pesob, pesol from produtos order by cdpro");
    EXPECT_DOUBLE_EQ(pr["pesob"].toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(pr["pesol"].toDouble(), 1.25);
    pr.MoveNext();
    EXPECT_DOUBLE_EQ(pr["pesob"].toDouble(), 0.5);
    pr.MoveNext();
    EXPECT_FALSE(pr["pesob"].IsNull());
    EXPECT_DOUBLE_EQ(pr["pesob"].toDouble(), 0);

    const QStringList antes = esquema();
    const auto segunda = clicaTodos();
    for (const atualizacao::Passo& p : atualizacao::Passos())
        EXPECT_EQ(segunda.at(p.botao), p.tipo == atualizacao::Tipo::SemSonda ? QString("Procedimento Executado com Sucesso!")
                                                                             : QString("Procedimento já executado!"))
            << p.botao.toStdString();
    EXPECT_EQ(esquema(), antes);
}

namespace {

struct ColunaBanco {
    QString tipo;
    QString padrao;  // the default's text as declared; empty for none
    QString colacao;
    bool operator==(const ColunaBanco&) const = default;
};

// The columns of a table by lower-case name: declared type, default and collation.
std::map<QString, ColunaBanco> ColunasDe(const db::DatabasePtr& d, const QString& tabela)
{
    std::map<QString, ColunaBanco> out;
    db::Recordset rs = d->OpenRecordset("select name, type, dflt_value from pragma_table_info(?)", {tabela});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString nome = rs["name"].toString();
        const char* colacao = nullptr;
        sqlite3_table_column_metadata(d->impl().h, "main", tabela.toUtf8().constData(), nome.toUtf8().constData(), nullptr,
                                      &colacao, nullptr, nullptr, nullptr);
        out[nome.toLower()] = {rs["type"].toString().toUpper(), rs["dflt_value"].toString(),
                               QString::fromUtf8(colacao ? colacao : "").toUpper()};
    }
    return out;
}

}  // namespace

TEST_F(ConcluiUpdateTest, ColumnsTheStepsAddAreAsShippedAndOlderRowsReadTheirDefaults)
{
    refazDados(kConcluiUpdateLayoutAntigo);
    criaEstoqueIrmao();
    const QString novo = t.root() + "novo/dados.mdb";
    ASSERT_TRUE(QDir().mkpath(t.root() + "novo"));
    db::Database::CreateFromSchema(novo, schema::Sql("dados.mdb"));
    auto enviado = db::OpenDatabase(novo);

    QStringList tabelas;
    for (const atualizacao::Passo& p : atualizacao::Passos())
        if (p.banco == "dados.mdb" && !tabelas.contains(p.tabela, Qt::CaseInsensitive))
            tabelas << p.tabela;
    std::map<QString, std::map<QString, ColunaBanco>> antes;
    std::map<QString, int> linhasAntigas;
    for (const QString& tabela : tabelas) {
        antes[tabela] = ColunasDe(t.banco(), tabela);
        if (!antes[tabela].empty())
            linhasAntigas[tabela] = t.banco()->Scalar("select count(*) from " + tabela).toInt();
    }

    clicaTodos();

    // Columns a step fills from other data rather than leaving them at their default.
    auto preenchida = [](const QString& tabela, const QString& coluna) {
        for (const atualizacao::Passo& p : atualizacao::Passos()) {
            if (p.tabela.compare(tabela, Qt::CaseInsensitive) != 0)
                continue;
            if ((p.numeraItens && coluna == "nritemnf") || (p.copiaPesos && coluna.startsWith("peso")))
                return true;
            for (qsizetype i = 0; i < p.colunas.size() && i < p.iniciais.size(); ++i)
                if (p.colunas[i].compare(coluna, Qt::CaseInsensitive) == 0 && p.iniciais[i].isValid())
                    return true;
        }
        return false;
    };

    int comparadas = 0, lidas = 0;
    for (const QString& tabela : tabelas) {
        const auto depois = ColunasDe(t.banco(), tabela);
        const auto novas = ColunasDe(enviado, tabela);
        if (novas.empty())
            continue;  // a table of an older release that this one no longer ships
        for (const auto& [coluna, c] : depois) {
            if (antes[tabela].count(coluna))
                continue;  // the old layout's own column, left alone
            const std::string onde = (tabela + "." + coluna).toStdString();
            ASSERT_TRUE(novas.count(coluna)) << onde;
            EXPECT_EQ(c.tipo, novas.at(coluna).tipo) << onde;
            EXPECT_EQ(c.padrao, novas.at(coluna).padrao) << onde;
            EXPECT_EQ(c.colacao, novas.at(coluna).colacao) << onde;
            ++comparadas;
            if (!linhasAntigas.count(tabela) || preenchida(tabela, coluna))
                continue;
            // The rows written before the upgrade read what a new row would.
            const QString padrao = c.padrao.isEmpty() ? QString("null") : c.padrao;
            EXPECT_EQ(t.banco()->Scalar("select count(*) from " + tabela + " where " + coluna + " is (" + padrao + ")").toInt(),
                      linhasAntigas[tabela])
                << onde << " deveria ler " << padrao.toStdString();
            ++lidas;
        }
    }
    // The old layout lacks many columns of the tables it has, and all of those it lacks.
    EXPECT_GT(comparadas, 100);
    EXPECT_GT(lidas, 20);
    for (const char* coluna : {"pIbtEstado", "pFCP", "vFCP"})
        EXPECT_EQ(t.banco()->Scalar(QString("select count(*) from nf_corpo where %1 = 0").arg(coluna)).toInt(), 5) << coluna;
}

TEST_F(ConcluiUpdateTest, ShippedDatabaseHasNothingToDo)
{
    const QStringList antes = esquema();
    const auto msgs = clicaTodos();
    for (const atualizacao::Passo& p : atualizacao::Passos())
        EXPECT_EQ(msgs.at(p.botao), p.tipo == atualizacao::Tipo::SemSonda ? QString("Procedimento Executado com Sucesso!")
                                                                          : QString("Procedimento já executado!"))
            << p.botao.toStdString();
    EXPECT_EQ(esquema(), antes);
}

TEST_F(ConcluiUpdateTest, IndexesAddedToTheSchemaLaterReachTheTablesTheStepsTouch)
{
    auto d = t.banco();
    d->Execute("drop index produtos_cdbarra");
    d->Execute("drop index nf_corpo_nota");
    DialogScript dialogs;
    frmConcluiUpdate w;
    w.Load();
    dialogs.expectMsg("Procedimento já executado!");
    w.Botao("Command9")->click();
    dialogs.expectMsg("Procedimento Executado com Sucesso!");
    w.Botao("Command1")->click();
    for (const char* indice : {"produtos_cdbarra", "nf_corpo_nota"})
        EXPECT_EQ(d->Scalar("select count(*) from sqlite_master where type = 'index' and name = ?", {indice}).toInt(), 1)
            << indice;
}

TEST_F(ConcluiUpdateTest, ALockedFileIsReportedAndNotTakenForAnOldLayout)
{
    refazDados(kConcluiUpdateLayoutAntigo);
    auto d = t.banco();
    d->setBusyTimeout(50);
    sqlite3* outra = nullptr;
    ASSERT_EQ(sqlite3_open_v2((t.dados() + "dados.mdb").toUtf8().constData(), &outra, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outra, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const atualizacao::Resultado r = atualizacao::Executa(*atualizacao::PassoDoBotao("Command3"), {Var.PastaPrograma, {}});
    EXPECT_EQ(r.situacao, atualizacao::Situacao::Erro);
    EXPECT_TRUE(r.mensagem.startsWith("3260 ")) << r.mensagem.toStdString();
    sqlite3_exec(outra, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(outra);
    EXPECT_THROW(d->Scalar("select pIbtEstado from nf_corpo"), db::DbError);
}

TEST_F(ConcluiUpdateTest, GateAndMissingPiecesOfTheStepsTable)
{
    // No manifest table: the module is not in use, nothing changes.
    refazDados("CREATE TABLE nf_corpo (nfnr TEXT, serie TEXT, tipoprod TEXT);"
               "CREATE TABLE nf_dados (nfnr TEXT, serie TEXT, nmcli TEXT);"
               "INSERT INTO nf_dados VALUES ('1', '1', 'A'); INSERT INTO nf_dados VALUES ('1', '1', 'B');");
    DialogScript dialogs;
    frmConcluiUpdate w;
    w.Load();
    dialogs.expectMsg("MODULO DE MDF-e NÃO HABILITADO! PROCEDIMENTO NÃO EFETUADO!");
    w.Botao("Command14")->click();
    EXPECT_EQ(dialogs.messages().back().title, "ATENÇÃO");
    // A width change on a table that does not exist names the failure.
    dialogs.expectMsg("3078 ");
    w.Botao("Command15")->click();
    // Rows that break a shipped unique index: the columns still come, the index is named.
    dialogs.expectMsg("Procedimento executado com sucesso!").expectMsg("nf_dados");
    w.Botao("Command5")->click();
    EXPECT_EQ(dialogs.messages().back().buttons & 0x30, dlg::vbExclamation);
    EXPECT_NO_THROW(t.banco()->Scalar("select tpatend from nf_dados"));
    // Without caminho.txt there is nothing to copy: the columns come, and the message says so.
    dialogs.expectMsg("Os campos de peso foram criados, mas nenhum peso foi copiado");
    EXPECT_EQ(t.banco()->Scalar("select count(*) from sqlite_master where name = 'produtos'").toInt(), 0);
    w.Botao("Command24")->click();
    EXPECT_NO_THROW(t.banco()->Scalar("select pesob, pesol, cdbarra from produtos"));
}

// A table that already has some of a step's columns (added by hand, or by a partial upgrade):
// the step adds the others, and only those get their first value.
TEST_F(ConcluiUpdateTest, OnlyTheColumnsAStepAddsGetTheirFirstValue)
{
    const struct {
        const char* botao;
        const char* jaHa;      // columns the table already has, with a stored value
        const char* guardados; // what must still read the same afterwards
        const char* novos;     // the columns added, at their first value
    } casos[] = {
        {"Command10", "alter table nf_corpo add column pFCP REAL; update nf_corpo set pFCP = 2.0",
         "select count(*) from nf_corpo where pFCP = 2.0", "select count(*) from nf_corpo where vFCP = 0"},
        {"Command10", "alter table nf_corpo add column vFCP REAL; update nf_corpo set vFCP = 0.01",
         "select count(*) from nf_corpo where vFCP = 0.01", "select count(*) from nf_corpo where pFCP = 0"},
        {"Command21",
         "alter table produtos add column pGLPp REAL; alter table produtos add column descAnp TEXT; "
         "update produtos set pGLPp = 99.5, descAnp = 'GLP P13'",
         "select count(*) from produtos where pGLPp = 99.5 and descAnp = 'GLP P13'",
         "select count(*) from produtos where pGNn = 0 and PGNi = 0 and vPart = 0"},
        // vPart is the step's probe: with it the step is done.
        {"Command21",
         "alter table produtos add column pGNn REAL; alter table produtos add column PGNi REAL; "
         "update produtos set pGNn = 0.5, PGNi = 100",
         "select count(*) from produtos where pGNn = 0.5 and PGNi = 100",
         "select count(*) from produtos where pGLPp = 0 and descAnp = '' and vPart = 0"},
        {"Command27", "alter table produtos add column qTribIcm REAL; update produtos set qTribIcm = 1.5",
         "select count(*) from produtos where qTribIcm = 1.5", "select count(*) from produtos where IcmAdRem = 0"},
        {"Command27", "alter table produtos add column IcmAdRem REAL; update produtos set IcmAdRem = 0.1",
         "select count(*) from produtos where IcmAdRem = 0.1", "select count(*) from produtos where qTribIcm = 0"},
    };
    for (const auto& c : casos) {
        refazDados(kConcluiUpdateLayoutAntigo);
        auto d = t.banco();
        for (const QString& sql : QString(c.jaHa).split("; "))
            d->Execute(sql);
        const int linhas = d->Scalar(QString(c.guardados).section(" where", 0, 0)).toInt();
        ASSERT_GT(linhas, 0);
        const atualizacao::Resultado r = atualizacao::Executa(*atualizacao::PassoDoBotao(c.botao), {Var.PastaPrograma, {}});
        EXPECT_EQ(r.situacao, atualizacao::Situacao::Executado) << c.botao << " " << r.mensagem.toStdString();
        EXPECT_EQ(d->Scalar(c.guardados).toInt(), linhas) << c.botao << " " << c.jaHa;
        EXPECT_EQ(d->Scalar(c.novos).toInt(), linhas) << c.botao << " " << c.jaHa;
        d.reset();
    }
}

// The weights come with the columns or not at all: a copy that fails leaves the step due, and
// a run with nothing to copy from says so.
TEST_F(ConcluiUpdateTest, TheWeightCopyIsCommittedWithItsColumnsAndTellsWhatItDid)
{
    refazDados(kConcluiUpdateLayoutAntigo);
    const atualizacao::Passo& passo = *atualizacao::PassoDoBotao("Command24");
    // A sibling whose stock lacks the net weight: the read fails, nothing is added.
    const QString pasta = t.root() + "irmao/";
    ASSERT_TRUE(QDir().mkpath(pasta));
    db::Database::CreateFromSchema(pasta + "dados.mdb", "CREATE TABLE estoque (cdpro TEXT, pb REAL);"
                                                        "INSERT INTO estoque VALUES ('A1', 1.5);");
    t.escrevePrograma("caminho.txt", {pasta});
    atualizacao::Resultado r = atualizacao::Executa(passo, {Var.PastaPrograma, {}});
    EXPECT_EQ(r.situacao, atualizacao::Situacao::Erro);
    EXPECT_TRUE(r.mensagem.startsWith("3265 ")) << r.mensagem.toStdString();
    EXPECT_THROW(t.banco()->Scalar("select pesob from produtos"), db::DbError);

    // The sibling mended: the step runs again and copies.
    ASSERT_TRUE(QFile::remove(pasta + "dados.mdb"));
    criaEstoqueIrmao();
    r = atualizacao::Executa(passo, {Var.PastaPrograma, {}});
    EXPECT_EQ(r.mensagem, "Procedimento processado!");
    EXPECT_DOUBLE_EQ(t.banco()->Scalar("select pesol from produtos where cdbarra = 'A1'").toDouble(), 1.25);

    // Nothing to copy from (no caminho.txt, or a folder without the database): the columns
    // come, and the message says no weight was copied.
    for (bool semArquivo : {true, false}) {
        refazDados(kConcluiUpdateLayoutAntigo);
        if (semArquivo)
            ASSERT_TRUE(QFile::remove(t.programa() + "caminho.txt"));
        else
            t.escrevePrograma("caminho.txt", {t.root() + "nao_ha/"});
        r = atualizacao::Executa(passo, {Var.PastaPrograma, {}});
        EXPECT_EQ(r.situacao, atualizacao::Situacao::Executado);
        EXPECT_TRUE(r.mensagem.contains("nenhum peso foi copiado")) << r.mensagem.toStdString();
        EXPECT_NE(r.mensagem, "Procedimento processado!");
        EXPECT_NO_THROW(t.banco()->Scalar("select pesob, pesol from produtos"));
    }
}

// While the copy runs inside its write transaction the window takes no click or key: it is
// disabled from the start of the step to its end, and it cannot be closed meanwhile.
TEST_F(ConcluiUpdateTest, TheWindowTakesNoInputWhileTheWeightCopyRuns)
{
    refazDados(kConcluiUpdateLayoutAntigo);
    criaEstoqueIrmao();
    DialogScript dialogs;
    frmConcluiUpdate w;
    w.Load();
    w.show();
    QString tituloDurante;
    bool habilitadaDurante = true, fechouDurante = false;
    // Runs from inside the copy, when it lets the window redraw.
    QTimer::singleShot(0, &w, [&] {
        tituloDurante = w.windowTitle();
        habilitadaDurante = w.isEnabled();
        w.Command2->click();
        fechouDurante = w.isUnloaded();
    });
    dialogs.expectMsg("Procedimento processado!");
    w.Botao("Command24")->click();
    EXPECT_EQ(tituloDurante, "Aguarde... A1");
    EXPECT_FALSE(habilitadaDurante);
    EXPECT_FALSE(fechouDurante);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_FALSE(w.Botao("Command24")->isEnabled());
    EXPECT_EQ(w.windowTitle(), "Conclusão de Atualização");
}
