#include "platform/db.h"
#include "platform/text.h"
#include "registers/frmcadcliente.h"
#include "registers/frmcadfornecedor.h"
#include "registers/frmcadtransportadora.h"
#include "registers/importapartes.h"
#include "registers/importapartes_frame.h"
#include "registers/tabibge.h"
#include "shell/rotinas.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {

const char* kClientesOrigem =
    "CREATE TABLE clientes (cdcli INTEGER PRIMARY KEY AUTOINCREMENT, tipo TEXT, nmcli TEXT, nmfant TEXT, "
    "cpf TEXT, RG TEXT, rua TEXT, nr TEXT, complemento TEXT, bairro TEXT, cep TEXT, cidade TEXT, uf TEXT, "
    "CDcid TEXT, cdUF TEXT, CDpais TEXT, fone TEXT, contato TEXT, email TEXT, OutInf TEXT);";

const char* kFornecedorOrigem =
    "CREATE TABLE fornecedor (codigo INTEGER PRIMARY KEY, razao TEXT, fantasia TEXT, cpf TEXT, RG TEXT, "
    "rua TEXT, nr TEXT, bairro TEXT, cep TEXT, cidade TEXT, uf TEXT, fone TEXT, contato TEXT);";

class ImportaPartes : public testing::Test {
protected:
    void SetUp() override
    {
        banco = inst.banco();
        origens = inst.root() + "origens/";
        QDir().mkpath(origens);
    }

    // A source database of the given layout in the sources folder.
    db::DatabasePtr criaOrigem(const QString& nome, const char* esquema)
    {
        const QString caminho = origens + nome;
        db::Database::CreateFromSchema(caminho, QString::fromUtf8(esquema));
        return db::OpenDatabase(caminho);
    }
    static void poeCliente(const db::DatabasePtr& b, const char* tipo, const char* nome, const QVariant& cpf,
                           const char* cidade = "CAMPINAS")
    {
        b->Execute("insert into clientes (tipo, nmcli, nmfant, cpf, RG, rua, nr, complemento, bairro, cep, cidade, "
                   "uf, CDcid, cdUF, CDpais, fone, contato, email, OutInf) values (?, ?, ?, ?, '123', 'RUA A', '1', "
                   "null, 'CENTRO', '13000000', ?, 'SP', '09502', '35', '1058', '1999', 'ANA', 'x@y', 'OI')",
                   {Q(tipo), Q(nome), Q(nome), cpf, Q(cidade)});
    }
    qlonglong poeAqui(const char* tipo, const char* nome, const char* cpf)
    {
        banco->Execute("insert into clientes (tipo, nmcli, nmfant, cpf, email, ativprod) values (?, ?, ?, ?, "
                       "'fica@aqui', 'AP')",
                       {Q(tipo), Q(nome), Q(nome), Q(cpf)});
        return banco->Scalar("select max(cdcli) from clientes").toLongLong();
    }
    int conta(const char* tipo) { return banco->Scalar("select count(*) from clientes where tipo = ?", {Q(tipo)}).toInt(); }
    QVariant col(const char* coluna, const char* where, const QVariantList& p = {})
    {
        return banco->Scalar(QStringLiteral("select %1 from clientes where %2").arg(coluna, where), p);
    }
    // The customer window with its list filtered by keyword, as the clerk's F-key search does
    // (tipo: "1" name, "2" town, "3" address).
    void filtra(frmcadcliente& w, const char* tipo, const char* palavra)
    {
        w.Load();
        dialogs.queueInput(tipo).queueInput(palavra);
        w.Command10_Click();
    }
    // Points the frame at a file of the sources folder and chooses layout and type rows.
    void escolhe(frmcadparte& w, const QString& arquivo, int layout, int tipo)
    {
        w.AbreImportacao();
        FrameImportacao& f = *w.Frame1;
        f.txtl->setCurrentIndex(layout);
        f.txtl_Click();
        f.Dir1->setText(origens);
        const auto itens = f.File1->findItems(arquivo, Qt::MatchFixedString);
        ASSERT_EQ(itens.size(), 1) << arquivo.toStdString();
        f.File1->setCurrentItem(itens.first());
        f.txtp->setCurrentIndex(tipo);
    }

    TempInstall inst;
    DialogScript dialogs;
    db::DatabasePtr banco;
    QString origens;
};

// ---- reading the sources and writing the rows, without a window ----

TEST_F(ImportaPartes, ReplaceDropsOnlyTheKindAndCopiesTheColumnsAsTheyAre)
{
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    poeCliente(o, "C", "ZECA", "22.222.222/0001-00");
    poeCliente(o, "C", "BETO", "11.111.111/0001-00");
    poeCliente(o, "c", "NULO", QVariant());  // kind compared without case; cpf null stays null
    poeCliente(o, "F", "FORN", "33.333.333/0001-00");
    poeAqui("C", "VELHO", "99");
    poeAqui("F", "FORNECEDOR", "99");

    const auto linhas = importapartes::LeClientesOrigem(origens + "outro.mdb", "C");
    ASSERT_EQ(linhas.size(), 3u);
    const auto r = importapartes::Grava(banco, "C", importapartes::Modo::Substituir, linhas);
    EXPECT_EQ(r.excluidos, 1);
    EXPECT_EQ(r.incluidos, 3);
    EXPECT_EQ(conta("C"), 3);
    EXPECT_EQ(conta("F"), 1);
    // Codes rise in the order of the source's cpf (null first).
    EXPECT_LT(col("cdcli", "nmcli = 'NULO'").toLongLong(), col("cdcli", "nmcli = 'BETO'").toLongLong());
    EXPECT_LT(col("cdcli", "nmcli = 'BETO'").toLongLong(), col("cdcli", "nmcli = 'ZECA'").toLongLong());
    EXPECT_TRUE(col("cpf", "nmcli = 'NULO'").isNull());
    EXPECT_TRUE(col("complemento", "nmcli = 'BETO'").isNull());
    EXPECT_EQ(col("CDcid", "nmcli = 'BETO'").toString(), "09502");
    EXPECT_EQ(col("contato", "nmcli = 'BETO'").toString(), "ANA");
    // Columns outside the copy are not taken from the source.
    EXPECT_TRUE(col("email", "nmcli = 'BETO'").isNull());
    EXPECT_TRUE(col("OutInf", "nmcli = 'BETO'").isNull());
}

TEST_F(ImportaPartes, UpdateMatchesTheFirstByNameWithinTheKindAndAddsTheRest)
{
    const qlonglong a = poeAqui("F", "ALFA", "11.111.111/0001-00");
    const qlonglong b = poeAqui("F", "BRAVO", "11.111.111/0001-00");
    const qlonglong cli = poeAqui("C", "CLIENTE", "11.111.111/0001-00");
    const qlonglong fica = poeAqui("F", "FICA", "55.555.555/0001-00");
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    poeCliente(o, "F", "NOVO NOME", "11.111.111/0001-00");
    poeCliente(o, "F", "DUPLA 1", "22.222.222/0001-00");
    poeCliente(o, "F", "DUPLA 2", "22.222.222/0001-00");
    poeCliente(o, "C", "NAO VEM", "11.111.111/0001-00");

    const auto r = importapartes::Grava(banco, "F", importapartes::Modo::Atualizar,
                                        importapartes::LeClientesOrigem(origens + "outro.mdb", "F"));
    EXPECT_EQ(r.atualizados, 2);  // ALFA, then the DUPLA added in the same run
    EXPECT_EQ(r.incluidos, 1);
    EXPECT_EQ(col("nmcli", "cdcli = ?", {a}).toString(), "NOVO NOME");
    EXPECT_EQ(col("email", "cdcli = ?", {a}).toString(), "fica@aqui");  // not a copied column
    EXPECT_EQ(col("tipo", "cdcli = ?", {a}).toString(), "F");
    EXPECT_EQ(col("nmcli", "cdcli = ?", {b}).toString(), "BRAVO");
    EXPECT_EQ(col("nmcli", "cdcli = ?", {cli}).toString(), "CLIENTE");
    EXPECT_EQ(col("nmcli", "cdcli = ?", {fica}).toString(), "FICA");
    EXPECT_EQ(col("count(*)", "cpf = '22.222.222/0001-00'").toInt(), 1);
    EXPECT_TRUE(col("nmcli", "cpf = '22.222.222/0001-00'").toString().startsWith("DUPLA"));
    EXPECT_EQ(conta("C"), 1);
}

// A document meets the same document under any mask, the file's or the register's: never a
// second party with one document, in every mode that looks a party up.
TEST_F(ImportaPartes, MaskedAndBareDocumentsMeetInEveryMode)
{
    const struct {
        const char *arquivoCpf, *arquivoCnpj;  // as the source stores them
        const char *aquiCpf, *aquiCnpj;        // as the register does
    } formas[] = {
        {"529.982.247-25", "12345678000195", "52998224725", "12.345.678/0001-95"},
        {"52998224725", "12.345.678/0001-95", "529.982.247-25", "12345678000195"},
        {"529.982.247/25", "12.345.678/0001.95", "52998224725", "12345678000195"},
        {"52998224725", "12345678000195", "529.982.247/25", " 12.345.678 0001-95 "},
    };
    const struct {
        importapartes::Modo modo;
        const char* nome;
        int atualizados, existentes, perguntas;
    } modos[] = {{importapartes::Modo::Atualizar, "Atualizar", 2, 0, 0},
                 {importapartes::Modo::Novos, "Novos", 0, 2, 0},
                 {importapartes::Modo::Especifico, "Especifico", 2, 0, 2}};
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    for (const auto& f : formas) {
        o->Execute("delete from clientes");
        poeCliente(o, "C", "DO ARQUIVO CPF", Q(f.arquivoCpf));
        poeCliente(o, "C", "DO ARQUIVO CNPJ", Q(f.arquivoCnpj));
        const auto linhas = importapartes::LeClientesOrigem(origens + "outro.mdb", "C");
        ASSERT_EQ(linhas.size(), 2u);
        for (const auto& c : modos) {
            SCOPED_TRACE(std::string(c.nome) + " " + f.arquivoCpf + " / " + f.aquiCpf);
            banco->Execute("delete from clientes");
            const qlonglong cpf = poeAqui("C", "AQUI CPF", f.aquiCpf);
            const qlonglong cnpj = poeAqui("C", "AQUI CNPJ", f.aquiCnpj);
            int perguntas = 0;
            const auto r = importapartes::Grava(banco, "C", c.modo, linhas, [&] {
                ++perguntas;
                return true;
            });
            EXPECT_EQ(r.atualizados, c.atualizados);
            EXPECT_EQ(r.existentes, c.existentes);
            EXPECT_EQ(r.incluidos, 0);
            EXPECT_EQ(perguntas, c.perguntas);
            EXPECT_EQ(conta("C"), 2);
            if (c.atualizados) {
                EXPECT_EQ(col("nmcli", "cdcli = ?", {cpf}).toString(), "DO ARQUIVO CPF");
                EXPECT_EQ(col("nmcli", "cdcli = ?", {cnpj}).toString(), "DO ARQUIVO CNPJ");
            }
        }
        // One document asked for by the window, typed masked, finds the source's under its own.
        const auto um = importapartes::LeClientesOrigem(origens + "outro.mdb", "C", QString("529.982.247-25"));
        ASSERT_EQ(um.size(), 1u) << f.arquivoCpf;
        EXPECT_EQ(um[0][0].toString(), "DO ARQUIVO CPF");
    }
}

// A party without a document (none, blanks, zeros, a mask without digits, a word) is nobody's
// match: a source row without one is added (or left out by Novos), never written over a
// register party without one, and two such rows are two parties.
TEST_F(ImportaPartes, AnEmptyDocumentMeetsNobodyInEveryMode)
{
    const QVariant vazios[] = {QVariant(), Q(""), Q("   "), Q("000.000.000-00"), Q("00000000000000"), Q("..-/"),
                               Q("ISENTO")};
    const struct {
        importapartes::Modo modo;
        const char* nome;
        int incluidos, semDocumento;
    } modos[] = {{importapartes::Modo::Atualizar, "Atualizar", 2, 0},
                 {importapartes::Modo::Especifico, "Especifico", 2, 0},
                 {importapartes::Modo::Substituir, "Substituir", 2, 0},
                 {importapartes::Modo::Novos, "Novos", 0, 2}};
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    for (const QVariant& vazio : vazios) {
        o->Execute("delete from clientes");
        poeCliente(o, "C", "OUTRO SEM CPF", vazio, "RIO CLARO");
        poeCliente(o, "C", "MAIS UM SEM CPF", vazio, "RIO CLARO");
        const auto linhas = importapartes::LeClientesOrigem(origens + "outro.mdb", "C");
        ASSERT_EQ(linhas.size(), 2u);
        for (const auto& c : modos) {
            SCOPED_TRACE(std::string(c.nome) + " [" + vazio.toString().toStdString() + "]");
            banco->Execute("delete from clientes");
            banco->Execute("delete from nf_dados");
            // The register's customer without a document is named by an invoice, so that the
            // replacement keeps it.
            const qlonglong sem = poeAqui("C", "SANTISTA SEM CPF", "");
            banco->Execute("update clientes set cpf = ? where cdcli = ?", {vazio, sem});
            banco->Execute("insert into nf_dados (nfnr, serie, cdcli) values ('1', '1', ?)", {sem});
            int perguntas = 0;
            const auto r = importapartes::Grava(banco, "C", c.modo, linhas, [&] {
                ++perguntas;
                return true;
            });
            EXPECT_EQ(r.atualizados, 0);
            EXPECT_EQ(r.incluidos, c.incluidos);
            EXPECT_EQ(r.semDocumento, c.semDocumento);
            EXPECT_EQ(perguntas, 0);
            EXPECT_EQ(col("nmcli", "cdcli = ?", {sem}).toString(), "SANTISTA SEM CPF");
            EXPECT_EQ(conta("C"), 1 + c.incluidos);
        }
        // A key that names nobody takes nobody from the source.
        EXPECT_TRUE(importapartes::LeClientesOrigem(origens + "outro.mdb", "C", vazio.toString()).empty());
    }
}

// As a clerk meets it: customers 1-3 in CAMPINAS, 4-6 in SANTOS, customer 4 without a CPF
// and on invoice 1/1; the list filtered to SANTOS is replaced from another database.
TEST_F(ImportaPartes, AFilteredReplacementKeepsTheInvoicedCustomerWithoutADocument)
{
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    poeCliente(o, "C", "OUTRO SEM CPF", "", "RIO CLARO");
    poeCliente(o, "C", "SANTISTA NOVO", "100.007.919-89", "SANTOS");
    for (const auto& [nome, cidade, cpf] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"CAMPINEIRO 1", "CAMPINAS", "11.222.333/0001-81"}, {"CAMPINEIRO 2", "CAMPINAS", ""},
             {"CAMPINEIRO 3", "CAMPINAS", "11.444.777/0001-61"}, {"SANTISTA 4", "SANTOS", ""},
             {"SANTISTA 5", "SANTOS", "52998224725"}, {"SANTISTA 6", "SANTOS", "6"}}) {
        const qlonglong cd = poeAqui("C", nome, cpf);
        banco->Execute("update clientes set cidade = ? where cdcli = ?", {Q(cidade), cd});
    }
    const qlonglong quatro = col("cdcli", "nmcli = 'SANTISTA 4'").toLongLong();
    banco->Execute("insert into nf_dados (nfnr, serie, cdcli) values ('1', '1', ?)", {quatro});
    frmcadcliente w;
    filtra(w, "2", "SANTOS");
    ASSERT_EQ(w.DBGrid1->rowCount(), 3);
    escolhe(w, "outro.mdb", 2, 0);
    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
        .expectMsg(Q("Confirma a substituição da lista filtrada?"), dlg::vbYes)
        .expectMsg(Q("Importação concluída!"));
    w.Frame1->Command5_Click();
    dialogs.verify();
    EXPECT_EQ(col("nmcli", "cdcli = ?", {quatro}).toString(), "SANTISTA 4");
    EXPECT_EQ(col("cidade", "cdcli = ?", {quatro}).toString(), "SANTOS");
    EXPECT_EQ(col("count(*)", "nmcli = 'OUTRO SEM CPF'").toInt(), 1);
    // The CAMPINAS customer without a document is outside the list and no match either.
    EXPECT_EQ(col("cidade", "nmcli = 'CAMPINEIRO 2'").toString(), "CAMPINAS");
    EXPECT_EQ(conta("C"), 3 + 1 + 2);
}

TEST_F(ImportaPartes, OneDocumentAsksBeforeWritingAndANoStopsThere)
{
    const qlonglong ja = poeAqui("C", "JA EXISTE", "11.222.333/0001-81");
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    poeCliente(o, "C", "DA ORIGEM", "11.222.333/0001-81");
    const auto linhas = importapartes::LeClientesOrigem(origens + "outro.mdb", "C", QString("11.222.333/0001-81"));
    ASSERT_EQ(linhas.size(), 1u);

    int perguntas = 0;
    auto r = importapartes::Grava(banco, "C", importapartes::Modo::Especifico, linhas, [&] {
        ++perguntas;
        return false;
    });
    EXPECT_TRUE(r.parado);
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(col("nmcli", "cdcli = ?", {ja}).toString(), "JA EXISTE");

    r = importapartes::Grava(banco, "C", importapartes::Modo::Especifico, linhas, [] { return true; });
    EXPECT_FALSE(r.parado);
    EXPECT_EQ(r.atualizados, 1);
    EXPECT_EQ(col("nmcli", "cdcli = ?", {ja}).toString(), "DA ORIGEM");
    EXPECT_EQ(conta("C"), 1);
}

TEST_F(ImportaPartes, AFailureMidwayUndoesTheWholeImport)
{
    poeAqui("C", "ANTIGO", "1");
    poeAqui("C", "OUTRO ANTIGO", "2");
    banco->Execute("CREATE TRIGGER falha BEFORE INSERT ON clientes WHEN new.nmcli = 'QUEBRA' "
                   "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END");
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    poeCliente(o, "C", "PRIMEIRO", "1");
    poeCliente(o, "C", "QUEBRA", "2");
    EXPECT_THROW(importapartes::Grava(banco, "C", importapartes::Modo::Substituir,
                                      importapartes::LeClientesOrigem(origens + "outro.mdb", "C")),
                 db::DbError);
    EXPECT_EQ(conta("C"), 2);
    EXPECT_EQ(col("count(*)", "nmcli = 'ANTIGO'").toInt(), 1);
    EXPECT_EQ(col("count(*)", "nmcli = 'PRIMEIRO'").toInt(), 0);
}

TEST_F(ImportaPartes, SourcesOfAnotherKindAreRefusedBeforeAnythingIsRead)
{
    criaOrigem("semcoluna.mdb", "CREATE TABLE clientes (tipo TEXT, nmcli TEXT, cpf TEXT);");
    criaOrigem("semtabela.mdb", "CREATE TABLE produtos (cdpro TEXT);");
    QFile jet(origens + "jet.mdb");
    ASSERT_TRUE(jet.open(QIODevice::WriteOnly));
    jet.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048, '\0'));
    jet.close();
    ASSERT_TRUE(text::WriteAllLines(origens + "texto.mdb", {"nada"}));
    const struct {
        const char* arquivo;
        db::ErrorKind tipo;
    } casos[] = {{"semcoluna.mdb", db::ErrorKind::NoSuchColumn},
                 {"semtabela.mdb", db::ErrorKind::NoSuchTable},
                 {"jet.mdb", db::ErrorKind::JetFile},
                 {"texto.mdb", db::ErrorKind::NotADatabase}};
    for (const auto& c : casos) {
        try {
            importapartes::LeClientesOrigem(origens + c.arquivo, "C");
            ADD_FAILURE() << c.arquivo;
        } catch (const db::DbError& e) {
            EXPECT_EQ(e.kind(), c.tipo) << c.arquivo << ": " << e.message().toStdString();
        }
    }
    EXPECT_THROW(importapartes::LeFornecedoresAntigos(origens + "semtabela.mdb"), db::DbError);
}

TEST_F(ImportaPartes, LegacySuppliersAreMappedAndCopiedUnchanged)
{
    auto o = criaOrigem("vendas.mdb", kFornecedorOrigem);
    const QString ruaLonga = QString("AVENIDA DOS BANDEIRANTES DO ESTADO DE SAO PAULO");
    o->Execute("insert into fornecedor (razao, fantasia, cpf, RG, rua, nr, bairro, cep, cidade, uf, fone, contato) "
               "values ('beta ltda', 'Beta', '11222333000181', 'ISENTO', ?, '5', 'b', '1', 'c', 'sp', 'f', null)",
               {ruaLonga});
    o->Execute("insert into fornecedor (razao, cpf, rua) values ('ALFA', '1', null)");
    const auto linhas = importapartes::LeFornecedoresAntigos(origens + "vendas.mdb");
    ASSERT_EQ(linhas.size(), 2u);
    EXPECT_EQ(linhas[0][0].toString(), "ALFA");  // by razao
    EXPECT_EQ(linhas[1][8].toString(), ruaLonga.left(40));
    EXPECT_TRUE(linhas[0][8].isNull());

    poeAqui("F", "VELHO", "11222333000181");
    poeAqui("C", "CLIENTE", "x");
    importapartes::Grava(banco, "F", importapartes::Modo::Incluir, linhas);
    EXPECT_EQ(conta("F"), 3);  // an already registered supplier is added once more
    EXPECT_EQ(col("cpf", "nmcli = 'beta ltda'").toString(), "11222333000181");
    for (const char* c : {"CDcid", "cdUF", "CDpais", "complemento"})
        EXPECT_EQ(col(c, "nmcli = 'beta ltda'").toString(), "") << c;
    EXPECT_FALSE(col("CDcid", "nmcli = 'beta ltda'").isNull());
    EXPECT_TRUE(col("contato", "nmcli = 'beta ltda'").isNull());

    importapartes::Grava(banco, "F", importapartes::Modo::Substituir, linhas);
    EXPECT_EQ(conta("F"), 2);
    EXPECT_EQ(conta("C"), 1);
}

// ---- the frame in the windows ----

TEST_F(ImportaPartes, F2OpensTheFrameAndIniciarChecksTheChoice)
{
    QFile::copy(inst.dados() + "dados.mdb", inst.programa() + "outro.mdb");
    ASSERT_TRUE(text::WriteAllLines(inst.programa() + "lista.txt", {"E|x"}));
    frmcadcliente w;
    w.Load();
    ASSERT_TRUE(qtenv::showActive(&w));
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
    qtenv::keyClick(w.txtCdCli, Qt::Key_F2);
    FrameImportacao& f = *w.Frame1;
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.Dir1->text(), inst.programa());
    EXPECT_EQ(f.File1Pattern(), "*.mdb");
    EXPECT_EQ(f.File1->findItems("outro.mdb", Qt::MatchFixedString).size(), 1);
    EXPECT_TRUE(f.File1->findItems("lista.txt", Qt::MatchFixedString).isEmpty());

    f.txtl->setCurrentIndex(3);  // "04-Parvolen TXT"
    f.txtl_Click();
    EXPECT_EQ(f.File1Pattern(), "*.txt");
    EXPECT_EQ(f.File1->findItems("lista.txt", Qt::MatchFixedString).size(), 1);
    EXPECT_TRUE(f.File1->findItems("outro.mdb", Qt::MatchFixedString).isEmpty());

    dialogs.expectMsg("Dados incompletos!");  // no import type
    f.Command5_Click();
    f.txtp->setCurrentIndex(0);
    f.File1->setCurrentRow(-1);
    f.File1->clearSelection();
    dialogs.expectMsg(Q("Arquivo não encontrado!"));
    f.Command5_Click();
    f.txtl->setCurrentIndex(0);
    f.txtl_Click();
    f.File1->setCurrentRow(0);
    dialogs.expectMsg("Em desenvolvimento!");
    f.Command5_Click();
    EXPECT_EQ(dialogs.messages().back().title, Q("ATENÇÃO"));
    EXPECT_TRUE(f.isVisible());
    f.Command4_Click();
    EXPECT_FALSE(f.isVisible());
    w.close();
}

TEST_F(ImportaPartes, EachWindowOffersItsOwnLayouts)
{
    frmcadfornecedor forn;
    frmcadtransportadora transp;
    EXPECT_EQ(forn.Frame1->txtl->itemText(3), "04-Quorvelta 1.2");
    EXPECT_EQ(transp.Frame1->txtl->count(), 3);
    // The supplier list shows databases whatever the layout.
    forn.Frame1->txtl->setCurrentIndex(3);
    forn.Frame1->txtl_Click();
    EXPECT_EQ(forn.Frame1->File1Pattern(), "*.mdb");
}

// The other database replaces the window's list as it is when Iniciar is pressed: a keyword
// filter leaves the customers outside it, and the question says how many leave.
TEST_F(ImportaPartes, ClientWindowReplacesItsListFromAnotherDatabase)
{
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    poeCliente(o, "C", "D'AVILA & FILHOS", "11.222.333/0001-81");
    poeCliente(o, "F", "SO FORNECEDOR", "11.444.777/0001-61");
    // The document of a customer outside the filter, stored here without its mask.
    poeCliente(o, "C", "SANTISTA NOVO", "529.982.247-25", "SANTOS");
    poeAqui("C", "CAMPINEIRO", "1");
    poeAqui("C", "CAMPINEIRO COM NOTA", "3");
    banco->Execute("insert into nf_dados (nfnr, serie, cdcli) values ('1', '1', (select max(cdcli) from clientes))");
    const qlonglong santista = poeAqui("C", "SANTISTA", "52998224725");
    poeAqui("C", "SANTISTA DOIS", "2");
    frmcadcliente w;
    filtra(w, "1", "CAMP");
    ASSERT_EQ(w.DBGrid1->rowCount(), 2);
    escolhe(w, "outro.mdb", 2, 0);

    dialogs.expectMsg("Confirma a abertura do banco " + origens + "outro.mdb", dlg::vbNo);
    w.Frame1->Command5_Click();
    EXPECT_EQ(conta("C"), 4);
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));

    // A No to the question changes nothing.
    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
        .expectMsg(Q("Somente os 2 registro(s) da lista filtrada serão substituidos pelo que será importado; os "
                     "outros 2 ficam.\r1 registro(s) serão excluídos (1 com notas fiscais ou compras serão mantidos).\r"
                     "Confirma a substituição da lista filtrada?"),
                   dlg::vbNo);
    w.Frame1->Command5_Click();
    EXPECT_EQ(dialogs.messages()[2].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(conta("C"), 4);

    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
        .expectMsg(Q("Confirma a substituição da lista filtrada?"), dlg::vbYes)
        .expectMsg(Q("Importação concluída!\r1 registro(s) fora da lista filtrada foram atualizados pelo mesmo "
                     "CPF/CNPJ."));
    w.Frame1->Command5_Click();
    dialogs.verify();
    QStringList nomes;
    for (auto rs = banco->OpenRecordset("select nmcli from clientes where tipo = 'C' order by nmcli"); !rs.Eof();
         rs.MoveNext())
        nomes << rs["nmcli"].toString();
    EXPECT_EQ(nomes, (QStringList{"CAMPINEIRO COM NOTA", "D'AVILA & FILHOS", "SANTISTA DOIS", "SANTISTA NOVO"}));
    EXPECT_EQ(col("nmcli", "cdcli = ?", {santista}).toString(), "SANTISTA NOVO");
    // The CNPJ the other database kept masked is kept here in the register's one form; a CPF as it came.
    EXPECT_EQ(col("cpf", "nmcli like 'D%AVILA%'").toString(), "11222333000181");
    EXPECT_EQ(col("cpf", "cdcli = ?", {santista}).toString(), "529.982.247-25");
    EXPECT_EQ(conta("F"), 0);
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));

    // Without a filter the whole register is replaced, as it says.
    frmcadcliente todos;
    todos.Load();
    escolhe(todos, "outro.mdb", 2, 0);
    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
        .expectMsg(Q("3 registro(s) serão excluídos (1 com notas fiscais ou compras serão mantidos).\rConfirma a substituição de "
                     "todo o atual cadastro?"),
                   dlg::vbYes)
        .expectMsg(Q("Importação concluída!"));
    todos.Frame1->Command5_Click();
    dialogs.verify();
    EXPECT_EQ(conta("C"), 3);
    EXPECT_EQ(col("count(*)", "nmcli = 'SANTISTA DOIS'").toInt(), 0);
}

TEST_F(ImportaPartes, OneDocumentFromTheWindowRefusesAnInvalidNumber)
{
    auto o = criaOrigem("outro.mdb", kClientesOrigem);
    poeCliente(o, "T", "TRANSPORTES NOVOS", "11.222.333/0001-81");
    const qlonglong ja = poeAqui("T", "TRANSPORTES VELHOS", "11.222.333/0001-81");
    frmcadtransportadora w;
    w.Load();
    escolhe(w, "outro.mdb", 2, 2);

    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
        .queueInput("11222333000182")
        .expectMsg(Q("CNPJ/CPF inválido!"));
    w.Frame1->Command5_Click();
    EXPECT_EQ(dialogs.inputs().back().title, Q("Importação de cadastro"));
    EXPECT_EQ(dialogs.inputs().back().prompt, Q("Informe o CNPJ/CPF do cliente que deseja importar:"));

    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
        .queueInput("11222333000181")
        .expectMsg(Q("Confirma a importação do CNPJ/CPF11.222.333/0001-81?"), dlg::vbYes)
        .expectMsg(Q("CNPJ/CPF já existente! Deseja Substituir?"), dlg::vbNo);
    w.Frame1->Command5_Click();
    EXPECT_EQ(col("nmcli", "cdcli = ?", {ja}).toString(), "TRANSPORTES VELHOS");
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));

    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
        .queueInput("11222333000181")
        .expectMsg(Q("Confirma a importação do CNPJ/CPF"), dlg::vbYes)
        .expectMsg(Q("CNPJ/CPF já existente! Deseja Substituir?"), dlg::vbYes)
        .expectMsg(Q("Importação concluída!"));
    w.Frame1->Command5_Click();
    EXPECT_EQ(col("nmcli", "cdcli = ?", {ja}).toString(), "TRANSPORTES NOVOS");
    EXPECT_EQ(conta("T"), 1);
}

TEST_F(ImportaPartes, AJetFileIsRefusedWithItsMessage)
{
    QFile jet(origens + "antigo.mdb");
    ASSERT_TRUE(jet.open(QIODevice::WriteOnly));
    jet.write(QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2048, '\0'));
    jet.close();
    poeAqui("F", "FICA", "1");
    frmcadfornecedor w;
    w.Load();
    escolhe(w, "antigo.mdb", 3, 0);
    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes).expectMsg("Access/Jet");
    w.Frame1->Command5_Click();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains("Nada foi importado."));
    EXPECT_EQ(conta("F"), 1);
}

TEST_F(ImportaPartes, SupplierWindowTakesTheLegacyTable)
{
    auto o = criaOrigem("vendas.mdb", kFornecedorOrigem);
    o->Execute("insert into fornecedor (razao, cpf) values ('NOVO', '11222333000181')");
    poeAqui("F", "VELHO", "11.222.333/0001-81");
    frmcadfornecedor w;
    w.Load();
    escolhe(w, "vendas.mdb", 3, 1);  // "02": added beside the registered ones
    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes).expectMsg(Q("Concluído!"));
    w.Frame1->Command5_Click();
    EXPECT_EQ(dialogs.messages().back().title, Q("Atenção"));
    EXPECT_EQ(conta("F"), 2);
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));

    w.Frame1->txtp->setCurrentIndex(0);
    dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
        .expectMsg(Q("Confirma a substituição de todo o atual cadastro?"), dlg::vbYes)
        .expectMsg(Q("Concluído!"));
    w.Frame1->Command5_Click();
    EXPECT_EQ(conta("F"), 1);
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
}

// A supplier named only by a purchase keeps its code through a replacement from either source,
// refreshed by the source's row of its document: the purchase still finds its supplier.
TEST_F(ImportaPartes, SupplierReplacementKeepsTheSuppliersOfPurchases)
{
    criaOrigem("outro.mdb", kClientesOrigem)->Execute(
        "insert into clientes (tipo, nmcli, cpf) values ('F', 'COMPRADO NOVO', '11222333000181'), "
        "('F', 'OUTRO', '22.333.444/0001-05')");
    criaOrigem("vendas.mdb", kFornecedorOrigem)->Execute(
        "insert into fornecedor (razao, cpf) values ('COMPRADO NOVO', '11.222.333/0001-81'), "
        "('OUTRO', '22333444000105')");
    const struct {
        const char* arquivo;
        int layout;  // row of the layout list: "03" another database, "04" the legacy table
    } casos[] = {{"outro.mdb", 2}, {"vendas.mdb", 3}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo);
        banco->Execute("delete from clientes");
        banco->Execute("delete from entrada");
        const qlonglong comprado = poeAqui("F", "COMPRADO", "11.222.333/0001-81");
        poeAqui("F", "SEM DOCUMENTOS", "33.444.555/0001-90");
        banco->Execute("insert into entrada (cdfor, nmfor, nrnf, serie, ok) values (?, 'COMPRADO', '123', '1', 'S')",
                       {comprado});
        frmcadfornecedor w;
        w.Load();
        escolhe(w, c.arquivo, c.layout, 0);
        dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
            .expectMsg(Q("1 registro(s) serão excluídos (1 com notas fiscais ou compras serão mantidos)"), dlg::vbYes)
            .expectMsg(Q("onclu"));  // "Importação concluída!" or "Concluído!"
        w.Frame1->Command5_Click();
        EXPECT_EQ(conta("F"), 2);
        EXPECT_EQ(col("nmcli", "cdcli = ?", {comprado}).toString(), "COMPRADO NOVO");
        EXPECT_EQ(banco->Scalar("select count(*) from entrada join clientes on clientes.cdcli = entrada.cdfor "
                                "where clientes.tipo = 'F'").toInt(), 1);
        EXPECT_FALSE(col("cdcli", "nmcli = 'SEM DOCUMENTOS'").isValid());
    }
}

TEST_F(ImportaPartes, TextFileReplacesTheClientsButKeepsThoseWithInvoices)
{
    const QStringList linhas = {
        Q("H|cabeçalho ignorado"),
        Q("E|1|11222333000181|José d'Ávila ltda|ISENTO|sala 2|rua das acácias|10|x|centro|3550308|São Paulo|sp|01310100"),
        Q("E|3|52998224725|maria|456789|c|rua b|2|x|vila|3509502|campinas|sp|13000000"),
        Q("e|4|11444777000161|minúscula|1|c|r|1|x|b|3550308|c|sp|1"),
        "",
    };
    ASSERT_TRUE(text::WriteAllLines(origens + "clientes.txt", linhas));
    poeAqui("C", "ANTIGO", "1");
    poeAqui("F", "FORNECEDOR", "2");
    // Two customers an invoice names: one the file brings again, one it does not.
    const qlonglong maria = poeAqui("C", "MARIA VELHA", "529.982.247-25");
    const qlonglong outro = poeAqui("C", "COM NOTA", "9");
    for (qlonglong cd : {maria, outro})
        banco->Execute("insert into nf_dados (nfnr, serie, cdcli) values (?, '1', ?)", {cd, cd});
    frmcadcliente w;
    w.Load();
    w.txtFone->setText("LIXO DA TELA");
    w.txtOI->setText("OUTRA COISA");
    escolhe(w, "clientes.txt", 3, 1);

    dialogs.expectMsg(Q("Confirma a importação do arquivo:") + origens + "clientes.txt", dlg::vbYes)
        .expectMsg(Q("Todo o cadastro será substituido pelo o que será importa!\r1 cliente(s) serão excluídos "
                     "(2 com notas fiscais ou compras serão mantidos). Continua?"),
                   dlg::vbYes)
        .expectMsg(Q("Concluído!\r2 cliente(s) com notas fiscais ou compras foram mantidos."));
    w.Frame1->Command5_Click();

    EXPECT_EQ(conta("F"), 1);
    ASSERT_EQ(conta("C"), 3);
    const char* jose = "nmcli like 'JOSE%'";
    EXPECT_EQ(col("nmcli", jose).toString(), "JOSE D'AVILA LTDA");
    EXPECT_EQ(col("nmfant", jose).toString(), "JOSE D'AVILA LTDA");
    EXPECT_EQ(col("cpf", jose).toString(), "11222333000181");
    EXPECT_EQ(col("RG", jose).toString(), "");  // not a number
    EXPECT_EQ(col("rua", jose).toString(), "RUA DAS ACACIAS");
    EXPECT_EQ(col("complemento", jose).toString(), "SALA 2");
    EXPECT_EQ(col("CDcid", jose).toString(), "50308");
    EXPECT_EQ(col("cdUF", jose).toString(), "35");
    EXPECT_EQ(col("CDpais", jose).toString(), "1058");
    EXPECT_EQ(col("cidade", jose).toString(), "SAO PAULO");
    EXPECT_EQ(col("uf", jose).toString(), "SP");
    EXPECT_EQ(col("cep", jose).toString(), "01310100");
    // Nothing left on screen before the import is saved with the first customer.
    EXPECT_EQ(col("fone", jose).toString(), "");
    EXPECT_EQ(col("outinf", jose).toString(), "");
    // The invoiced customers keep their codes; the one the file brings takes its data.
    EXPECT_EQ(col("nmcli", "cdcli = ?", {maria}).toString(), "MARIA");
    EXPECT_EQ(col("cidade", "cdcli = ?", {maria}).toString(), "CAMPINAS");
    EXPECT_EQ(col("nmcli", "cdcli = ?", {outro}).toString(), "COM NOTA");
    EXPECT_EQ(col("count(*)", "nmcli = 'ANTIGO'").toInt(), 0);
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
    EXPECT_EQ(w.DBGrid1->rowCount(), 3);
    EXPECT_EQ(w.txtNmCli->text(), "");
}

// The text file replaces the customers of the window's list: with a keyword filter on (town,
// name or address) only the filtered ones go, and the question says how many.
TEST_F(ImportaPartes, TextFileReplacesOnlyTheFilteredCustomers)
{
    ASSERT_TRUE(text::WriteAllLines(origens + "clientes.txt",
                                    {Q("E|1|11222333000181|Novo|1|c|rua nova|1|x|b|3550308|São Paulo|sp|01310100")}));
    struct Caso {
        const char* nome;
        QString tipoFiltro, palavra;  // "" = no filter
        QString pergunta;
        QStringList ficam;            // the old customers left, by name
    };
    const Caso casos[] = {
        {"sem filtro", "", "",
         Q("Todo o cadastro será substituido pelo o que será importa!\r4 cliente(s) serão excluídos "
           "(1 com notas fiscais ou compras serão mantidos). Continua?"),
         {"COM NOTA A"}},
        {"municipio", "2", "cidade a",
         Q("Somente os 3 cliente(s) da lista filtrada serão substituidos pelo que será importado; os outros 2 "
           "ficam.\r2 cliente(s) serão excluídos (1 com notas fiscais ou compras serão mantidos). Continua?"),
         {"BETA B", "COM NOTA A", "GAMA B"}},
        {"razao social", "1", "beta",
         Q("Somente os 1 cliente(s) da lista filtrada serão substituidos pelo que será importado; os outros 4 "
           "ficam.\r1 cliente(s) serão excluídos. Continua?"),
         {"ALFA A", "COM NOTA A", "DELTA A", "GAMA B"}},
        {"endereco", "3", "rua das flores",
         Q("Somente os 2 cliente(s) da lista filtrada serão substituidos pelo que será importado; os outros 3 "
           "ficam.\r2 cliente(s) serão excluídos. Continua?"),
         {"BETA B", "COM NOTA A", "GAMA B"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco->Execute("delete from clientes");
        banco->Execute("delete from nf_dados");
        for (const auto& [nome, cidade, rua] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"ALFA A", "CIDADE A", "RUA DAS FLORES"}, {"DELTA A", "CIDADE A", "RUA DAS FLORES, 10"},
                 {"BETA B", "CIDADE B", "AVENIDA"}, {"GAMA B", "CIDADE B", "AVENIDA"},
                 {"COM NOTA A", "CIDADE A", "PRACA"}}) {
            const qlonglong cd = poeAqui("C", nome, "9");
            banco->Execute("update clientes set cidade = ?, rua = ? where cdcli = ?", {Q(cidade), Q(rua), cd});
            if (QString(nome) == "COM NOTA A")
                banco->Execute("insert into nf_dados (nfnr, serie, cdcli) values ('1', '1', ?)", {cd});
        }
        poeAqui("F", "FORNECEDOR", "2");
        frmcadcliente w;
        w.Load();
        if (!c.tipoFiltro.isEmpty()) {
            dialogs.queueInput(c.tipoFiltro).queueInput(c.palavra);
            w.Command10_Click();
        }
        escolhe(w, "clientes.txt", 3, 1);
        dialogs.expectMsg(Q("Confirma a importação do arquivo:"), dlg::vbYes)
            .expectMsg(c.pergunta, dlg::vbYes)
            .expectMsg(Q("Concluído!"));
        w.Frame1->Command5_Click();
        dialogs.verify();
        QStringList nomes;
        for (auto rs = banco->OpenRecordset("select nmcli from clientes where tipo = 'C' and nmcli <> 'NOVO' "
                                            "order by nmcli");
             !rs.Eof(); rs.MoveNext())
            nomes << rs["nmcli"].toString();
        EXPECT_EQ(nomes, c.ficam);
        EXPECT_EQ(col("count(*)", "nmcli = 'NOVO'").toInt(), 1);
        EXPECT_EQ(conta("F"), 1);
    }

    // A No to the question deletes nothing.
    const int antes = conta("C");
    frmcadcliente w;
    w.Load();
    escolhe(w, "clientes.txt", 3, 1);
    dialogs.expectMsg(Q("Confirma a importação do arquivo:"), dlg::vbYes)
        .expectMsg(Q("cliente(s) serão excluídos"), dlg::vbNo);
    w.Frame1->Command5_Click();
    dialogs.verify();
    EXPECT_EQ(conta("C"), antes);
}

// A customer outside the filtered list whose CPF/CNPJ the file brings is updated, whatever the
// mask of either side, and never registered a second time; a supplier of the same document is
// another party and stays apart.
TEST_F(ImportaPartes, TextFileUpdatesACustomerOutsideTheFilterThatHoldsItsDocument)
{
    struct Caso {
        const char* nome;
        const char* guardado;  // the CAMPINAS customer's document as stored
        const char* noArquivo;  // as the file writes it
        const char* tipoDeFora;  // the kind of the party outside the list holding it
    };
    const Caso casos[] = {
        {"ambos com mascara", "100.007.919-89", "100.007.919-89", "C"},
        {"guardado sem mascara", "10000791989", "100.007.919-89", "C"},
        {"arquivo sem mascara", "100.007.919-89", "10000791989", "C"},
        {"CNPJ guardado sem mascara", "11222333000181", "11.222.333/0001-81", "C"},
        {"fornecedor do mesmo CPF", "100.007.919-89", "10000791989", "F"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        banco->Execute("delete from clientes");
        ASSERT_TRUE(text::WriteAllLines(
            origens + "clientes.txt",
            {Q("E|1|%1|Vindo do arquivo|1|c|rua nova|1|x|b|3548500|Santos|sp|11000000").arg(c.noArquivo),
             Q("E|2|52998224725|Novo de Santos|1|c|rua b|2|x|b|3548500|Santos|sp|11000000")}));
        qlonglong doDocumento = 0;
        for (const auto& [nome, cidade, cpf] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
                 {"CAMPINEIRO 1", "CAMPINAS", c.guardado}, {"CAMPINEIRO 2", "CAMPINAS", "2"},
                 {"CAMPINEIRO 3", "CAMPINAS", "3"}, {"SANTISTA 1", "SANTOS", "4"}, {"SANTISTA 2", "SANTOS", "5"},
                 {"SANTISTA 3", "SANTOS", "6"}}) {
            const bool deFora = QString(cpf) == c.guardado;
            const qlonglong cd = poeAqui(deFora ? c.tipoDeFora : "C", nome, cpf);
            banco->Execute("update clientes set cidade = ? where cdcli = ?", {Q(cidade), cd});
            if (deFora)
                doDocumento = cd;
        }
        frmcadcliente w;
        filtra(w, "2", "SANTOS");
        escolhe(w, "clientes.txt", 3, 1);
        const bool cliente = QString(c.tipoDeFora) == "C";
        dialogs.expectMsg(Q("Confirma a importação do arquivo:"), dlg::vbYes)
            .expectMsg(Q("Somente os 3 cliente(s) da lista filtrada"), dlg::vbYes)
            .expectMsg(cliente ? Q("Concluído!\r1 cliente(s) fora da lista filtrada foram atualizados pelo mesmo "
                                   "CPF/CNPJ.")
                               : Q("Concluído!"));
        w.Frame1->Command5_Click();
        dialogs.verify();
        EXPECT_EQ(col("count(*)", "nmcli like 'SANTISTA%'").toInt(), 0);
        EXPECT_EQ(col("count(*)", "nmcli = 'NOVO DE SANTOS'").toInt(), 1);
        // The party of the document keeps its code, and a customer holds it once.
        EXPECT_EQ(banco->Scalar("select count(*) from clientes where tipo = 'C' and replace(replace(replace(cpf, '.', "
                                "''), '-', ''), '/', '') = ?",
                                {rotinas::TiraMascara(Q(c.noArquivo))})
                      .toInt(),
                  1);
        if (cliente) {
            EXPECT_EQ(col("nmcli", "cdcli = ?", {doDocumento}).toString(), "VINDO DO ARQUIVO");
            EXPECT_EQ(col("cidade", "cdcli = ?", {doDocumento}).toString(), "SANTOS");
            EXPECT_EQ(conta("C"), 4);
        } else {
            EXPECT_EQ(col("nmcli", "cdcli = ?", {doDocumento}).toString(), "CAMPINEIRO 1");
            EXPECT_EQ(col("count(*)", "nmcli = 'VINDO DO ARQUIVO' and tipo = 'C'").toInt(), 1);
            EXPECT_EQ(conta("C"), 4);
        }
    }
}

// Another installation's database through F2 (layout "03"), in the customer, supplier and carrier
// windows alike: a party whose municipality the one rule refuses (Campinas's code with a wrong check
// digit; Belo Horizonte's under UF SP) stops the import before anything is asked or written, naming
// the database, the row (in the order read, by CPF/CNPJ), the party and the code, as the text import
// names its line. The same database with the party corrected is imported.
TEST_F(ImportaPartes, AnotherDatabaseWithAMunicipalityTheRuleRefusesImportsNothing)
{
    struct Caso {
        const char *nome, *cdUF, *cdCid;
        QString motivo;
    };
    const Caso casos[] = {
        {"digito", "35", "09503", Q("O código IBGE do município 3509503 ") + tabibge::ForaDaTabela("3509503") + "."},
        {"outro estado", "31", "06200",
         Q("O código IBGE do município 3106200 é de um município de MG, não da UF SP.")},
    };
    const struct {
        const char* tipo;
        int modo;  // the type row: "02" (update), "01" (replace)
    } janelas[] = {{"C", 1}, {"F", 1}, {"T", 0}};
    int n = 0;
    for (const Caso& c : casos)
        for (const auto& j : janelas) {
            SCOPED_TRACE(std::string(c.nome) + " " + j.tipo);
            const QString arquivo = QStringLiteral("errado%1.mdb").arg(++n);
            auto o = criaOrigem(arquivo, kClientesOrigem);
            poeCliente(o, j.tipo, "CAMPINEIRO CERTO", "11.222.333/0001-81");
            poeCliente(o, j.tipo, "MUNICIPIO ERRADO", "529.982.247-25");
            o->Execute("update clientes set cdUF = ?, CDcid = ? where nmcli = 'MUNICIPIO ERRADO'",
                       {Q(c.cdUF), Q(c.cdCid)});
            poeAqui(j.tipo, "ANTIGO", "1");
            std::unique_ptr<frmcadparte> w;
            if (QString(j.tipo) == QLatin1String("C"))
                w = std::make_unique<frmcadcliente>();
            else if (QString(j.tipo) == QLatin1String("F"))
                w = std::make_unique<frmcadfornecedor>();
            else
                w = std::make_unique<frmcadtransportadora>();
            w->Load();
            escolhe(*w, arquivo, 2, j.modo);
            dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
                .expectMsg(Q("Erro no registro 2 da tabela clientes do banco ") + origens + arquivo +
                           Q(": MUNICIPIO ERRADO (529.982.247-25): ") + c.motivo + Q("\rNada foi importado."));
            w->Frame1->Command5_Click();
            dialogs.verify();
            EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
            EXPECT_EQ(conta(j.tipo), 1);
            EXPECT_EQ(col("nmcli", "tipo = ?", {Q(j.tipo)}).toString(), "ANTIGO");
            // The routine the import writes through refuses the same rows, whatever road reaches it.
            const auto linhas = importapartes::LeClientesOrigem(origens + arquivo, j.tipo);
            EXPECT_THROW(importapartes::Grava(banco, j.tipo, importapartes::Modo::Incluir, linhas), db::DbError);
            EXPECT_EQ(conta(j.tipo), 1);
            // Corrected, it is imported.
            o->Execute("update clientes set cdUF = '35', CDcid = '09502' where nmcli = 'MUNICIPIO ERRADO'");
            escolhe(*w, arquivo, 2, 1);
            dialogs.expectMsg("Confirma a abertura do banco", dlg::vbYes)
                .expectMsg(Q("Confirma a atualização de todo o atual cadastro?"), dlg::vbYes)
                .expectMsg(Q("Importação concluída!"));
            w->Frame1->Command5_Click();
            dialogs.verify();
            EXPECT_EQ(conta(j.tipo), 3);
            banco->Execute("delete from clientes");
        }
}

TEST_F(ImportaPartes, TextFileLinesAreCheckedBeforeAnythingIsWritten)
{
    const QString bom = Q("E|1|11222333000181|UM|1|c|R|1|x|B|3550308|C|SP|1");
    struct Caso {
        QString linha;
        QString motivo;
    } casos[] = {
        {Q("E|2|11222333000182|CNPJ ERRADO|1|c|R|1|x|B|3550308|C|SP|1"), Q("CPF/CNPJ inválido (11222333000182).")},
        {Q("E|2||SEM DOCUMENTO|1|c|R|1|x|B|3550308|C|SP|1"), Q("CPF/CNPJ não informado.")},
        {Q("E|3|52998224725|maria|1|c|rua b|2|x|vila|3509502|campinas|sp"), Q("Dados incompletos! Falta: CEP.")},
        {Q("E|3|52998224725| |1|c| |2|x|vila|3509502|campinas|sp|1"), Q("Dados incompletos! Falta: razão social, rua.")},
        {Q("E|3|52998224725|M|1|c|R|2|x|V|355030|C|SP|1"), Q("Código IBGE do município inválido ou não informado (355030).")},
        {Q("E|3|52998224725|M|1|c|R|2|x|V|35A0308|C|SP|1"), Q("Código IBGE do município inválido ou não informado (35A0308).")},
        {Q("E|3|52998224725|M|1|c|R|2|x|V|3550308|C|S<|1"), Q("UF inválida (S<).")},
        {Q("E|3|52998224725|M|1|c|R|2|x|V|3550308|C|SPX|1"), Q("UF inválida (SPX).")},
        // A code of no municipality, or of another state's: the invoice's rules would refuse it later.
        {Q("E|3|52998224725|M|1|c|R|2|x|V|3599999|C|SP|1"),
         Q("O código IBGE do município 3599999 ") + tabibge::ForaDaTabela("3599999") + "."},
        {Q("E|3|52998224725|M|1|c|R|2|x|V|3550308|C|MG|1"),
         Q("O código IBGE do município 3550308 é de um município de SP, não da UF MG.")},
        {Q("E|3|52998224725|M|1|c|R|2|x|V|9999999|C|SP|1"),
         Q("O código IBGE do município 9999999 ") + tabibge::ForaDaTabela("9999999") + "."},
        // Campinas's code with a wrong check digit, and Belo Horizonte's under SP.
        {Q("E|3|52998224725|M|1|c|R|2|x|V|3509503|C|SP|1"),
         Q("O código IBGE do município 3509503 ") + tabibge::ForaDaTabela("3509503") + "."},
        {Q("E|3|52998224725|M|1|c|R|2|x|V|3106200|C|SP|1"),
         Q("O código IBGE do município 3106200 é de um município de MG, não da UF SP.")},
    };
    for (const Caso& c : casos) {
        const auto r = importapartes::LeClientesTexto({Q("H|x"), bom, c.linha, bom});
        ASSERT_TRUE(r.falha.has_value()) << c.linha.toStdString();
        EXPECT_EQ(r.falha->numero, 3) << c.linha.toStdString();
        EXPECT_EQ(r.falha->motivo, c.motivo);
        EXPECT_TRUE(r.linhas.empty());
    }
    const auto ok = importapartes::LeClientesTexto({bom, Q("e|minúscula"), "", bom});
    EXPECT_FALSE(ok.falha.has_value());
    EXPECT_EQ(ok.linhas.size(), 2u);
    // The smallest and the largest code of the list, a municipality installed in 2025, and a
    // customer abroad.
    for (const QString& linha : {Q("E|4|52998224725|M|1|c|R|2|x|V|1100015|C|RO|1"),
                                 Q("E|4|52998224725|M|1|c|R|2|x|V|5300108|C|DF|1"),
                                 Q("E|4|52998224725|M|1|c|R|2|x|V|5101837|C|mt|1"),
                                 Q("E|4|52998224725|M|1|c|R|2|x|V|9999999|C|EX|1")}) {
        const auto aceito = importapartes::LeClientesTexto({linha});
        EXPECT_FALSE(aceito.falha.has_value()) << linha.toStdString() << ": " << aceito.falha->motivo.toStdString();
    }

    // From the window: the message names the line and the register stays as it was.
    ASSERT_TRUE(text::WriteAllLines(origens + "ruim.txt", {bom, casos[0].linha}));
    poeAqui("C", "ANTIGO", "1");
    frmcadcliente w;
    w.Load();
    escolhe(w, "ruim.txt", 3, 0);
    dialogs.expectMsg("Confirma", dlg::vbYes)
        .expectMsg("Todo o cadastro", dlg::vbYes)
        .expectMsg(Q("Erro na linha 2 do arquivo: CPF/CNPJ inválido (11222333000182).\rNada foi importado."));
    w.Frame1->Command5_Click();
    EXPECT_EQ(conta("C"), 1);
    EXPECT_EQ(col("nmcli", "tipo = 'C'").toString(), "ANTIGO");
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
}

// A client file saved as UTF-8 with its byte-order mark keeps its first client, accents read as
// UTF-8; a file whose reading fails midway (the shared folder dropped) changes nothing.
TEST_F(ImportaPartes, TextFileWithAMarkOrAFailedReadLosesNoClient)
{
    const QStringList linhas = {
        Q("E|1|11222333000181|José|1|c|R|1|x|B|3550308|C|SP|1"),
        Q("E|3|52998224725|Maria|1|c|R|2|x|V|3509502|C|SP|1"),
        Q("E|4|11444777000161|Ana|1|c|R|2|x|V|3509502|C|SP|1"),
    };
    QFile f(origens + "clientes.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF" + linhas.join("\r\n").toUtf8() + "\r\n");
    f.close();
    poeAqui("C", "ANTIGO", "9");
    frmcadcliente w;
    w.Load();
    escolhe(w, "clientes.txt", 3, 0);
    dialogs.expectMsg("Confirma", dlg::vbYes).expectMsg("Todo o cadastro", dlg::vbYes).expectMsg(Q("Concluído!"));
    w.Frame1->Command5_Click();
    EXPECT_EQ(conta("C"), 3);
    EXPECT_EQ(col("nmcli", "cpf = '11222333000181'").toString(), "JOSE");

    ASSERT_TRUE(text::WriteAllLines(origens + "clientes.txt", linhas.mid(1)));
    {
        text::ReadFault falha(origens + "clientes.txt", linhas[1].size() + 2);
        frmcadcliente w2;
        w2.Load();
        escolhe(w2, "clientes.txt", 3, 0);
        dialogs.expectMsg("Confirma", dlg::vbYes)
            .expectMsg("Todo o cadastro", dlg::vbYes)
            .expectMsg(Q("Erro! Não foi possível ler o arquivo ") + origens +
                       Q("clientes.txt até o fim: Erro de entrada/saída\rNada foi importado."));
        w2.Frame1->Command5_Click();
        EXPECT_EQ(conta("C"), 3);
        EXPECT_EQ(col("count(*)", "nmcli = 'JOSE'").toInt(), 1);
    }

    // A binary file chosen by mistake: its first line runs past any record (a sparse file of
    // 2 GiB, no disk spent) and is refused naming the file, instead of ending the program.
    QFile binario(origens + "clientes.txt");
    ASSERT_TRUE(binario.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(binario.resize(qint64(2) << 30));
    binario.close();
    frmcadcliente w3;
    w3.Load();
    escolhe(w3, "clientes.txt", 3, 0);
    dialogs.expectMsg("Confirma", dlg::vbYes)
        .expectMsg("Todo o cadastro", dlg::vbYes)
        .expectMsg(Q("Erro! Não foi possível ler o arquivo ") + origens + Q("clientes.txt até o fim: a linha 1 passa de"));
    w3.Frame1->Command5_Click();
    EXPECT_EQ(conta("C"), 3);
}

// A replacement whose source holds no party of the register (a report picked by mistake, an
// empty file, an empty table) leaves the register as it was and says why.
TEST_F(ImportaPartes, AReplacementFromASourceWithoutPartiesChangesNothing)
{
    // Without a window: nothing deleted, also with parties no invoice names.
    poeAqui("C", "ANTIGO", "1");
    poeAqui("F", "FORNECEDOR", "2");
    const auto r = importapartes::Grava(banco, "C", importapartes::Modo::Substituir, {});
    EXPECT_TRUE(r.semLinhas);
    EXPECT_EQ(r.excluidos, 0);
    EXPECT_EQ(conta("C"), 1);

    ASSERT_TRUE(text::WriteAllLines(origens + "relatorio.txt",
                                    {Q("RELAÇÃO DE CLIENTES           20/03/2026"), "Codigo  Nome            Cidade",
                                     "1       ANTIGO          CAMPINAS", Q("e|minúscula não é cliente"), "Total: 1"}));
    ASSERT_TRUE(text::WriteAllLines(origens + "vazio.txt", {}));
    criaOrigem("semclientes.mdb", kClientesOrigem)->Execute("insert into clientes (tipo, nmcli) values ('F', 'SO F')");
    criaOrigem("semfornecedor.mdb", kFornecedorOrigem);
    const struct {
        bool fornecedor;
        const char* arquivo;
        int layout;
        QStringList perguntas;
        const char* erro;
    } casos[] = {
        {false, "relatorio.txt", 3, {"Confirma", "Todo o cadastro"}, "nenhuma linha de cliente"},
        {false, "vazio.txt", 3, {"Confirma", "Todo o cadastro"}, "nenhuma linha de cliente"},
        {false, "semclientes.mdb", 2, {"Confirma a abertura do banco"}, "nenhum registro deste cadastro"},
        {true, "semfornecedor.mdb", 3, {"Confirma a abertura do banco"}, "nenhum fornecedor"},
    };
    for (const auto& c : casos) {
        std::unique_ptr<frmcadparte> w;
        if (c.fornecedor)
            w = std::make_unique<frmcadfornecedor>();
        else
            w = std::make_unique<frmcadcliente>();
        w->Load();
        escolhe(*w, c.arquivo, c.layout, 0);
        for (const QString& p : c.perguntas)
            dialogs.expectMsg(p, dlg::vbYes);
        dialogs.expectMsg(Q(c.erro));
        w->Frame1->Command5_Click();
        EXPECT_TRUE(dialogs.messages().back().prompt.contains(Q("Nada foi importado"))) << c.arquivo;
        EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical) << c.arquivo;
        EXPECT_EQ(conta("C"), 1) << c.arquivo;
        EXPECT_EQ(conta("F"), 1) << c.arquivo;
        EXPECT_TRUE(w->Frame1->isVisibleTo(w.get())) << c.arquivo;
    }
}

TEST_F(ImportaPartes, TextFileWithDuplicatesAndAFailingSaveKeepsNothingHalfDone)
{
    // Two lines with the same CNPJ both become customers, as two typed entries would.
    ASSERT_TRUE(text::WriteAllLines(origens + "dup.txt",
                                    {"E|1|11222333000181|UM|1|c|R|1|x|B|3550308|C|SP|1",
                                     "E|2|11222333000181|DOIS|1|c|R|1|x|B|3550308|C|SP|1"}));
    frmcadcliente w;
    w.Load();
    escolhe(w, "dup.txt", 3, 0);
    dialogs.expectMsg("Confirma", dlg::vbYes).expectMsg("Todo o cadastro", dlg::vbYes).expectMsg(Q("Concluído!"));
    w.Frame1->Command5_Click();
    EXPECT_EQ(conta("C"), 2);

    // A database failure undoes the import: the clients stay as they were.
    ASSERT_TRUE(text::WriteAllLines(origens + "um.txt", {"E|1|11444777000161|TRES|1|c|R|1|x|B|3550308|C|SP|1"}));
    escolhe(w, "um.txt", 3, 0);
    banco->Execute("CREATE TRIGGER falha BEFORE INSERT ON clientes BEGIN SELECT RAISE(ABORT, 'sem acesso'); END");
    dialogs.expectMsg("Confirma", dlg::vbYes)
        .expectMsg("Todo o cadastro", dlg::vbYes)
        .expectMsg(Q("A importação falhou e foi desfeita"));
    w.Frame1->Command5_Click();
    EXPECT_EQ(conta("C"), 2);
    EXPECT_EQ(col("count(*)", "nmcli = 'TRES'").toInt(), 0);
    EXPECT_TRUE(w.Frame1->isVisibleTo(&w));
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);
}

}  // namespace
