// The product imports on sources the tests write: another database of the system, the support
// text files, the sibling sales system's two databases and the free emitter's product export.
// Each is checked for what it adds, updates and refuses, and for a broken source changing
// nothing.
#include "platform/text.h"
#include "stock/importacao_produtos.h"
#include "support/temp_install.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Feeds the importacao routines with sources written on the spot and checks the counts they return
// together with the rows left in the register. ImpProdInstall adds the register's helpers to a
// temporary installation, ImpProdRotinas holds one and builds another system's database, and two
// further classes extend it with the writers for their own formats. A source refused as a whole
// arrives as FonteInvalida, after which the register must be as before; a row refused alone is
// counted in recusados. An update skips bad rows, while a replacement is all or nothing.
struct ImpProdInstall : TempInstall {
    // A product of the register; columns not given stay as the table makes them.
    qint64 produto(const QVariantMap& colunas) const
    {
        auto d = banco();
        // No product has this key, so the recordset comes back empty but with the table's columns,
        // ready for AddNew.
        auto rs = d->OpenRecordset("select * from produtos where cdpro = -1");
        rs.AddNew();
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
        // SQLite keeps the last row id per connection, so it is asked on d, the connection that
        // made the insert.
        return d->Scalar("select last_insert_rowid()").toLongLong();
    }
    QVariant valor(const QString& cdbarra, const QString& coluna) const
    {
        // The column name is joined into the statement and must come from the test itself; the
        // code is bound.
        return banco()->Scalar("select " + coluna + " from produtos where cdbarra = ?", {cdbarra});
    }
    int conta() const { return banco()->Scalar("select count(*) from produtos").toInt(); }
    // A database file of another system or installation, from an SQL script.
    QString fonte(const QString& nome, const QString& sql) const
    {
        // mkpath also succeeds when the folder is already there, so a test can build several
        // sources in it.
        QDir().mkpath(root() + "fonte");
        const QString arq = root() + "fonte/" + nome;
        db::Database::CreateFromSchema(arq, sql);
        return arq;
    }
};

class ImpProdRotinas : public ::testing::Test {
protected:
    ImpProdInstall inst;

    // Another database of the system: its produtos table with the columns the import copies.
    QString outroSistema(const QStringList& valores, bool semColunaVenda = false) const
    {
        // Without the venda column the table suits only an empty list of values, because the
        // insert below always names venda.
        QString sql = QString("CREATE TABLE produtos (cdbarra TEXT, dspro TEXT, un TEXT, cf TEXT, st TEXT, "
                              "rbcicms REAL, ncm TEXT, iva REAL, cfop TEXT, Icms REAL, ipi REAL, custo REAL, "
                              "margem REAL%1, qtde REAL);\n")
                          .arg(semColunaVenda ? "" : ", venda REAL");
        // Each entry is one row of 15 SQL literals in the order of this column list, quotes
        // included; NULL is written bare.
        for (const QString& v : valores)
            sql += "INSERT INTO produtos (cdbarra, dspro, un, cf, st, rbcicms, ncm, iva, cfop, Icms, ipi, custo, "
                   "margem, venda, qtde) VALUES (" + v + ");\n";
        return inst.fonte("outro.mdb", sql);
    }
};

TEST_F(ImpProdRotinas, BaseDoSistemaSubstituiAtualizaEUmProduto)
{
    const auto fonteSql = QStringList{
        "'A1', 'ARROZ', 'KG', '0', '00', 0, '10063021', 0, '102', 18, 0, 10, 20, 12, 99",
        "'B2', 'FEIJAO', 'KG', '0', '40', 0, '07133399', 0, '400', 0, 0, 5, 10, 5.5, 99",
        "'B2', 'FEIJAO PRETO', 'KG', '0', '40', 0, '07133399', 0, '400', 0, 0, 5, 10, 6, 99",  // later wins
        "NULL, 'SEM CODIGO', 'UN', '0', '00', 0, '0', 0, '102', 0, 0, 0, 0, 0, 0",
        "'C3', NULL, 'UN', '0', '60', 0, '22021000', 30, '500', 18, 0, 1, 50, 1.5, 99"};
    const QString fonte = outroSistema(fonteSql);

    // update: a product in both keeps its stock and internal code and takes the source's
    // other columns, empty ones included; the match ignores letter case
    const qint64 a1 = inst.produto({{"cdbarra", "a1"}, {"dspro", "VELHO"}, {"qtde", 7}, {"ncm", "1"}});
    // Is not in the source: an update must leave it alone, and the replacement further down must
    // remove it.
    inst.produto({{"cdbarra", "SO-REGISTRO"}, {"dspro", "FICA"}, {"qtde", 3}});
    inst.produto({{"cdbarra", "C3"}, {"dspro", "COM NOME"}, {"qtde", 4}});
    // The five source rows add up as 1 + 3 + 1, because the repeated B2 counts once as added and
    // once as updated.
    auto r = importacao::ImportaBaseSistema(inst.banco(), fonte, importacao::TipoImportacao::Atualizar);
    EXPECT_EQ(r.adicionados, 1);   // B2 added, then updated by its second row
    EXPECT_EQ(r.atualizados, 3);   // a1, B2's second row, C3
    EXPECT_EQ(r.recusados, 1);     // the row without a code
    // The three products put in by hand and B2.
    EXPECT_EQ(inst.conta(), 4);
    EXPECT_EQ(inst.banco()->Scalar("select cdpro from produtos where cdbarra = 'a1'").toLongLong(), a1);
    EXPECT_EQ(inst.valor("a1", "dspro").toString(), "ARROZ");
    EXPECT_EQ(inst.valor("a1", "qtde").toDouble(), 7);
    EXPECT_EQ(inst.valor("a1", "venda").toDouble(), 12);
    EXPECT_EQ(inst.valor("B2", "dspro").toString(), "FEIJAO PRETO");
    EXPECT_EQ(inst.valor("B2", "qtde").toDouble(), 0);  // the source's stock is never read
    EXPECT_TRUE(inst.valor("C3", "dspro").isNull());    // an empty source value is copied
    EXPECT_EQ(inst.valor("C3", "qtde").toDouble(), 4);
    EXPECT_EQ(inst.valor("SO-REGISTRO", "dspro").toString(), "FICA");

    // one product: a code the source lacks changes nothing; an existing one asks first
    int perguntas = 0;
    // Counts the questions and declines each one, which shows whether the import asked and whether
    // it took No for an answer.
    auto nao = [&](const QString&) { ++perguntas; return false; };
    r = importacao::ImportaBaseSistema(inst.banco(), fonte, importacao::TipoImportacao::Especifico, "ZZ", nao);
    EXPECT_EQ(r.adicionados + r.atualizados, 0);
    EXPECT_EQ(perguntas, 0);
    // The update above already gave this product the source's name. Changing it makes a declined
    // import, which keeps MUDOU, differ from an accepted one, which brings ARROZ back.
    inst.banco()->Execute("update produtos set dspro = 'MUDOU' where cdbarra = 'a1'");
    r = importacao::ImportaBaseSistema(inst.banco(), fonte, importacao::TipoImportacao::Especifico, "A1", nao);
    EXPECT_TRUE(r.desistiu);
    EXPECT_EQ(inst.valor("a1", "dspro").toString(), "MUDOU");
    r = importacao::ImportaBaseSistema(inst.banco(), fonte, importacao::TipoImportacao::Especifico, "A1",
                                       [](const QString&) { return true; });
    EXPECT_EQ(r.atualizados, 1);
    EXPECT_EQ(inst.valor("a1", "dspro").toString(), "ARROZ");

    // replace: the register holds only the source's products, each with stock 0
    QStringList semRecusa = fonteSql;
    // Takes out the row without a code, since a replacement refuses the whole source for one such
    // row.
    semRecusa.removeAt(3);
    // outroSistema() uses one fixed file name, so the old database is removed before the new one
    // is built.
    QFile::remove(fonte);
    r = importacao::ImportaBaseSistema(inst.banco(), outroSistema(semRecusa), importacao::TipoImportacao::Substituir);
    // The four products of the update go out. A1, B2 and C3 come in, and B2's second row again
    // counts as an update.
    EXPECT_EQ(r.excluidos, 4);
    EXPECT_EQ(r.adicionados, 3);
    EXPECT_EQ(r.atualizados, 1);
    EXPECT_EQ(r.recusados, 0);
    EXPECT_EQ(inst.conta(), 3);
    // The source states a stock of 99 on its rows, so a sum of 0 shows that none of it was read.
    EXPECT_EQ(inst.banco()->Scalar("select sum(qtde) from produtos").toDouble(), 0);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from produtos where cdbarra = 'SO-REGISTRO'").toInt(), 0);
}

// A replacement from a source without rows, or with a row it would refuse, leaves the
// register as it was and names the row.
TEST_F(ImpProdRotinas, SubstituicaoSemProdutosOuComRecusaNaoMudaNada)
{
    // The stock of 600 is what a lost or rebuilt register would not show again, so it is compared
    // along with the count.
    inst.produto({{"cdbarra", "X"}, {"dspro", "FICA"}, {"qtde", 600}});
    const struct {
        QStringList linhas;
        const char* contem;
    } casos[] = {
        {{}, "nenhum produto"},
        {{"NULL, 'SEM CODIGO', 'UN', '0', '00', 0, '0', 0, '102', 0, 0, 0, 0, 0, 0"}, "Linha 1: produto \"SEM CODIGO\""},
        {{"'A1', 'ARROZ', 'KG', '0', '00', 0, '10063021', 0, '102', 18, 0, 10, 20, 12, 99",
          "'B2', 'FEIJAO', 'KG', '0', '40', 0, '07133399', 0, '400', 0, 0, 5, 10, 5.5, 99",
          "'   ', 'BRANCOS', 'UN', '0', '00', 0, '0', 0, '102', 0, 0, 0, 0, 0, 0"},
         "Linha 1: produto \"BRANCOS\""},  // ordered by code, the blank one comes first
    };
    for (const auto& c : casos) {
        // The cases share one file name, so the previous source is removed first.
        QFile::remove(inst.root() + "fonte/outro.mdb");
        const QString fonte = outroSistema(c.linhas);
        try {
            importacao::ImportaBaseSistema(inst.banco(), fonte, importacao::TipoImportacao::Substituir);
            // Reached only when no exception came, so accepting a bad source fails the test.
            ADD_FAILURE() << "aceitou " << c.contem;
        } catch (const importacao::FonteInvalida& e) {
            EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.contem))) << e.mensagem().toStdString();
        }
        EXPECT_EQ(inst.conta(), 1) << c.contem;
        EXPECT_DOUBLE_EQ(inst.valor("X", "qtde").toDouble(), 600);
    }
}

TEST_F(ImpProdRotinas, BaseDoSistemaRuimNaoMudaNada)
{
    inst.produto({{"cdbarra", "X"}, {"dspro", "FICA"}, {"qtde", 2}});
    QFile lixo(inst.root() + "lixo.mdb");
    ASSERT_TRUE(lixo.open(QIODevice::WriteOnly));
    // These bytes lack SQLite's file header, so the file is found but is not a database, a case
    // apart from the missing file below.
    lixo.write(QByteArray(4096, 'x'));
    lixo.close();
    const QString semTabela = inst.fonte("vazio.mdb", "CREATE TABLE outra (a TEXT);");
    // The table has no rows, so the complaint can come only from the missing column.
    const QString semColuna = outroSistema({}, true);
    const struct {
        QString arquivo;
        const char* contem;
    } casos[] = {
        {inst.dados() + "dados.mdb", "próprio cadastro"},
        {inst.root() + "nao-existe.mdb", "não encontrado"},
        {lixo.fileName(), "não pôde ser aberto"},
        {semTabela, "não existe"},
        {semColuna, "colunas"},
    };
    for (const auto& c : casos) {
        // Both ways of importing must turn the source down, the one that deletes first and the one
        // that does not.
        for (auto tipo : {importacao::TipoImportacao::Substituir, importacao::TipoImportacao::Atualizar}) {
            try {
                importacao::ImportaBaseSistema(inst.banco(), c.arquivo, tipo);
                ADD_FAILURE() << "aceitou " << c.arquivo.toStdString();
            } catch (const importacao::FonteInvalida& e) {
                EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.contem))) << e.mensagem().toStdString();
            }
            EXPECT_EQ(inst.conta(), 1) << c.arquivo.toStdString();
        }
    }
}

TEST_F(ImpProdRotinas, TextoDeSuporte)
{
    // A product the register holds, with stock and a price the file does not carry.
    inst.produto({{"cdbarra", "1001"}, {"dspro", "ARROZ"}, {"un", "KG"}, {"ncm", "10063021"}, {"qtde", 7},
                  {"venda", 3.5}, {"st", "00"}});
    const QString a = inst.programa() + "produto.txt";
    const QString b = inst.programa() + "produtos.txt";
    ASSERT_TRUE(text::WriteAllLines(a, {
        " 789001 |" + QString(" ") + QString(45, 'D') + "|UNIDADE|22021000|sobra|mais",
        "",                       // blank: no product
        "789002|CAFÉ|KG",          // short: refused
        "|SEM CODIGO|UN|1",        // no code: refused
        "1001|ARROZ TIPO 1|FD|10063011",   // held: updated in place
        "789003|AÇÚCAR   |kg |17019900",
        "789004|CHÁ|UN|0902",      // incomplete NCM: refused
        "789005|TAXA|UN|00",
    }));
    ASSERT_TRUE(text::WriteAllLines(b, {"789003|AÇÚCAR CRISTAL|KG|17019900"}));  // in both: the second updates
    // Records each progress call as the pair of lines done and total.
    std::vector<std::pair<int, int>> passos;
    const auto r = importacao::ImportaTextoSuporte(inst.banco(), {a, b, inst.programa() + "falta.txt"},
                                                   [&](int feitos, int total) { passos.push_back({feitos, total}); });
    // The total is 5, the lines that passed the checks: 789001, 1001, 789003 and 789005 from the
    // first file and 789003 from the second. The calls run from 0 to 4, so each comes before its
    // product is counted as done. The path that does not exist is passed over, since other files
    // were found.
    EXPECT_EQ(passos, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
    EXPECT_EQ(r.adicionados, 3);
    EXPECT_EQ(r.recusados, 3);
    EXPECT_TRUE(r.motivos.last().contains("produto.txt, linha 7: NCM \"0902\" incompleto")) << r.motivos.last().toStdString();
    // The held product 1001, and 789003, which the first file adds and the second updates.
    EXPECT_EQ(r.atualizados, 2);
    EXPECT_EQ(inst.conta(), 4);
    EXPECT_EQ(inst.valor("789001", "dspro").toString(), QString(39, 'D'));  // cut to 40, then trimmed
    // The unit is cut to three characters.
    EXPECT_EQ(inst.valor("789001", "un").toString(), "UNI");
    EXPECT_EQ(inst.valor("789001", "ncm").toString(), "22021000");
    EXPECT_EQ(inst.valor("789001", "st").toString(), "40");
    EXPECT_EQ(inst.valor("789001", "cfop").toString(), "400");
    EXPECT_EQ(inst.valor("789001", "origem").toString(), "0");
    EXPECT_EQ(inst.valor("789001", "venda").toDouble(), 0);
    EXPECT_EQ(inst.valor("789001", "qtde").toDouble(), 0);
    for (const char* codigo : {"1001", "789003"})
        EXPECT_EQ(inst.banco()->Scalar("select count(*) from produtos where cdbarra = ?", {codigo}).toInt(), 1)
            << codigo;
    // The files are read in the order given, so the later one decides the name.
    EXPECT_EQ(inst.valor("789003", "dspro").toString(), QString::fromUtf8("AÇÚCAR CRISTAL"));
    EXPECT_EQ(inst.valor("1001", "dspro").toString(), "ARROZ TIPO 1");
    EXPECT_EQ(inst.valor("1001", "un").toString(), "FD");
    EXPECT_EQ(inst.valor("1001", "ncm").toString(), "10063011");
    // The file has no stock, price or tax situation, so an update must leave these three as they
    // were. The fixed values checked above for 789001 belong to new products.
    EXPECT_DOUBLE_EQ(inst.valor("1001", "qtde").toDouble(), 7);
    EXPECT_DOUBLE_EQ(inst.valor("1001", "venda").toDouble(), 3.5);
    EXPECT_EQ(inst.valor("1001", "st").toString(), "00");
}

// A code that names nothing (blank, zeros, punctuation) is no product's: a source row or a
// line with one is refused, never written over the register's product kept under that text.
TEST_F(ImpProdRotinas, CodigoQueNaoNomeiaNadaNaoAtualizaNenhumProduto)
{
    const char* vazios[] = {" ", "0", "000000", "..-"};
    QStringList fonteSql, linhas;
    for (const char* v : vazios) {
        // Each code is stored in the register too, so a routine that matched by the bare text
        // would find a product to overwrite.
        inst.produto({{"cdbarra", v}, {"dspro", "SEM CODIGO"}, {"qtde", 5}});
        fonteSql << QString("'%1', 'DA FONTE', 'UN', '0', '00', 0, '22021000', 0, '102', 0, 0, 1, 1, 1, 1").arg(v);
        linhas << QString("%1|DO ARQUIVO|UN|22021000").arg(v);
    }
    const QString fonte = outroSistema(fonteSql);
    // Taken as the yardstick for the last count, after the four products are in.
    const int antes = inst.conta();
    auto r = importacao::ImportaBaseSistema(inst.banco(), fonte, importacao::TipoImportacao::Atualizar);
    EXPECT_EQ(r.atualizados, 0);
    EXPECT_EQ(r.adicionados, 0);
    EXPECT_EQ(r.recusados, 4);
    for (const char* v : vazios) {
        int perguntas = 0;
        r = importacao::ImportaBaseSistema(inst.banco(), fonte, importacao::TipoImportacao::Especifico, v,
                                           [&](const QString&) {
                                               ++perguntas;
                                               // Says Yes on purpose: had the import asked, it
                                               // would have gone on to write. The refusal therefore
                                               // has to come before the question.
                                               return true;
                                           });
        EXPECT_EQ(r.adicionados + r.atualizados, 0) << "[" << v << "]";
        EXPECT_EQ(perguntas, 0) << "[" << v << "]";
    }
    ASSERT_TRUE(text::WriteAllLines(inst.programa() + "produto.txt", linhas));
    r = importacao::ImportaTextoSuporte(inst.banco(), {inst.programa() + "produto.txt"});
    EXPECT_EQ(r.atualizados, 0);
    EXPECT_EQ(r.recusados, 4);
    EXPECT_EQ(inst.conta(), antes);
    // Name and stock are checked together, so a product changed in either would lower the count of
    // 4.
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from produtos where dspro = 'SEM CODIGO' and qtde = 5").toInt(), 4);
}

// No file to read, or one that fails halfway, is said as such and writes nothing.
TEST_F(ImpProdRotinas, TextoDeSuporteSemArquivoOuLidoPelaMetade)
{
    const QString a = inst.programa() + "produto.txt";
    const QString b = inst.programa() + "produtos.txt";
    try {
        // With neither file present there is nothing to import, and that is an error. One missing
        // file beside others that exist is passed over, as TextoDeSuporte shows.
        importacao::ImportaTextoSuporte(inst.banco(), {a, b});
        ADD_FAILURE() << "sem arquivo, concluiu";
    } catch (const importacao::FonteInvalida& e) {
        EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8("Arquivo não encontrado"))) << e.mensagem().toStdString();
        EXPECT_TRUE(e.mensagem().contains(a) && e.mensagem().contains(b)) << e.mensagem().toStdString();
    }

    QStringList linhas;
    for (int i = 1; i <= 400; ++i)
        linhas << QString("%1|PRODUTO %1|UN|22021000").arg(i);
    ASSERT_TRUE(text::WriteAllLines(b, linhas));
    text::ReadFault falha(b, text::EncodeCp1252(linhas.mid(0, 100).join("\r\n")).size());
    try {
        importacao::ImportaTextoSuporte(inst.banco(), {a, b});
        ADD_FAILURE() << "aceitou um arquivo lido pela metade";
    } catch (const importacao::FonteInvalida& e) {
        // The whole message is compared, so the import must pass on the reader's own wording for
        // this file.
        EXPECT_EQ(e.mensagem(), text::ReadFailureMessage(b, QString::fromUtf8("Erro de entrada/saída")));
    }
    EXPECT_EQ(inst.conta(), 0);
}

// Adds the two databases the conversion reads from one folder: papel() writes the names and
// prices, estoque() the stock and taxes. Their inserts have no column list, so a row needs all the
// values in table order, eight for the first and six for the second.
class ImpProdQuorvelta : public ImpProdRotinas {
protected:
    QString pasta() const { return inst.root() + "fonte"; }
    void papel(const QStringList& valores) const
    {
        QString sql = "CREATE TABLE produtos (ref TEXT COLLATE NOCASE, produto TEXT, un TEXT, indice REAL, "
                      "custo REAL, pav REAL, vpr REAL, cdgtin TEXT);\n";
        for (const QString& v : valores)
            sql += "INSERT INTO produtos VALUES (" + v + ");\n";
        inst.fonte("Papel.mdb", sql);
    }
    void estoque(const QStringList& valores) const
    {
        QString sql = "CREATE TABLE estoque (cdpro TEXT, qtde REAL, Icms REAL, ipi REAL, cf TEXT, st TEXT);\n";
        for (const QString& v : valores)
            sql += "INSERT INTO estoque VALUES (" + v + ");\n";
        inst.fonte("Dados.mdb", sql);
    }
};

TEST_F(ImpProdQuorvelta, ConverteSituacoesEAtualiza)
{
    papel({"'P060', 'ÓLEO DE SOJA " + QString(40, 'X') + "', 'ún', 35, 4, 50, 6, '7891234567895'",
           "'P141', 'P141', 'UN', 0, 1, 2, 3, NULL", "'P220', 'P220', 'UN', 0, 1, 2, 3, NULL",
           "'P051', 'P051', 'UN', 0, 1, 2, 3, NULL", "'P090', 'P090', 'UN', 0, 1, 2, 3, NULL",
           "'P60', 'P60', 'UN', 0, 1, 2, 3, NULL", "'PNUL', 'PNUL', 'UN', 0, 1, 2, 3, NULL",
           "'SEMEST', NULL, 'CX', 0, 1, 2, 3, 'SEM GTIN'", "'D''AGUA', 'D AGUA', 'UN', 0, 1, 2, 3, NULL",
           "NULL, 'SEM REF', 'UN', 0, 0, 0, 0, NULL"});
    // SEMEST has no row in this table, which is the case checked at the end. A doubled quote is
    // SQL's way of writing the one in D'AGUA.
    estoque({"'P060', 12, 18, 5, '15079011', '060'", "'p141', 1, 0, 0, '1', '141'", "'P220', 1, 0, 0, '1', '220'",
             "'P051', 1, 0, 0, '1', '051'", "'P090', 1, 0, 0, '1', '090'", "'P60', 1, 0, 0, '1', '60'",
             "'PNUL', 1, 0, 0, '1', NULL", "'D''AGUA', 9, 0, 0, '1', '000'"});
    const qint64 sem = inst.produto({{"cdbarra", "semest"}, {"dspro", "ANTIGO"}, {"qtde", 8}, {"ncm", "1"},
                                     {"pesob", 2.5}, {"st", "60"}});
    inst.produto({{"cdbarra", "SO-REGISTRO"}, {"dspro", "FICA"}});

    const auto r = importacao::ConverteProdutosQuorvelta(inst.banco(), pasta());
    // Ten source rows: eight new products, the held SEMEST and the one without a code. With
    // SO-REGISTRO the register ends at ten as well.
    EXPECT_EQ(r.adicionados, 8);
    EXPECT_EQ(r.atualizados, 1);
    EXPECT_EQ(r.recusados, 1);
    EXPECT_EQ(inst.conta(), 10);

    // The first character of the source's st is the origin and the rest the situation: "141" gives
    // 1 and 41. A text of two characters is split the same way, so "60" gives 6 and 0, and a
    // situation the conversion does not list takes 900.
    const struct {
        const char* ref;
        const char* origem;
        const char* st;
        const char* cfop;
    } casos[] = {{"P060", "0", "60", "500"}, {"P141", "1", "41", "400"}, {"P220", "2", "20", "102"},
                 {"P051", "0", "51", "900"}, {"P090", "0", "90", "900"}, {"P60", "6", "0", "900"},
                 {"D'AGUA", "0", "00", "102"}};
    for (const auto& c : casos) {
        EXPECT_EQ(inst.valor(c.ref, "origem").toString(), c.origem) << c.ref;
        EXPECT_EQ(inst.valor(c.ref, "st").toString(), c.st) << c.ref;
        EXPECT_EQ(inst.valor(c.ref, "cfop").toString(), c.cfop) << c.ref;
    }
    EXPECT_EQ(inst.valor("D'AGUA", "qtde").toDouble(), 9);  // its own stock row, quote and all
    // A stock row with no situation leaves st null and still takes the 900 of the unlisted ones,
    // unlike a missing stock row, which takes fixed values.
    EXPECT_TRUE(inst.valor("PNUL", "st").isNull());
    EXPECT_EQ(inst.valor("PNUL", "cfop").toString(), "900");
    // The accent is taken off and the text cut to 40 characters: "OLEO DE SOJA " is 13, which
    // leaves room for 27 of the 40 X.
    EXPECT_EQ(inst.valor("P060", "dspro").toString(), "OLEO DE SOJA " + QString(27, 'X'));
    EXPECT_EQ(inst.valor("P060", "un").toString(), "un");
    EXPECT_EQ(inst.valor("P060", "qtde").toDouble(), 12);
    EXPECT_EQ(inst.valor("P060", "ncm").toString(), "15079011");
    // The source uses other names for these: indice 35 becomes iva, pav 50 margem and vpr 6 venda.
    EXPECT_EQ(inst.valor("P060", "iva").toDouble(), 35);
    EXPECT_EQ(inst.valor("P060", "margem").toDouble(), 50);
    EXPECT_EQ(inst.valor("P060", "venda").toDouble(), 6);
    EXPECT_EQ(inst.valor("P060", "cdgtin").toString(), "7891234567895");
    EXPECT_EQ(inst.valor("P060", "cstpis").toDouble(), 99);
    EXPECT_EQ(inst.valor("P141", "qtde").toDouble(), 1);  // the stock row matched without regard to case

    // the existing product without a stock row: the fixed values, its own columns kept
    EXPECT_EQ(inst.banco()->Scalar("select cdpro from produtos where cdbarra = 'SEMEST'").toLongLong(), sem);
    EXPECT_EQ(inst.valor("SEMEST", "dspro").toString(), "ANTIGO");  // null description leaves it
    // The stock of 8 goes to 0, because a product without a stock row gets the fixed values even
    // when the register already held it. Its weight, which the conversion does not write, stays.
    EXPECT_EQ(inst.valor("SEMEST", "qtde").toDouble(), 0);
    EXPECT_EQ(inst.valor("SEMEST", "ncm").toString(), "00000000");
    EXPECT_EQ(inst.valor("SEMEST", "st").toString(), "00");
    EXPECT_EQ(inst.valor("SEMEST", "cfop").toString(), "102");
    EXPECT_EQ(inst.valor("SEMEST", "pesob").toDouble(), 2.5);
    EXPECT_EQ(inst.valor("SO-REGISTRO", "dspro").toString(), "FICA");
}

TEST_F(ImpProdQuorvelta, FonteIncompletaNaoMudaNada)
{
    inst.produto({{"cdbarra", "P1"}, {"dspro", "FICA"}});
    // Only the first of the two databases exists, so the first call must fail although the
    // products themselves can be read.
    papel({"'P1', 'NOVO', 'UN', 0, 1, 2, 3, NULL"});
    EXPECT_THROW(importacao::ConverteProdutosQuorvelta(inst.banco(), pasta()), importacao::FonteInvalida);
    inst.fonte("Dados.mdb", "CREATE TABLE estoque (cdpro TEXT, qtde REAL);");  // lacks columns
    // The second database is there now but lacks the tax columns; being able to open it is not
    // enough.
    EXPECT_THROW(importacao::ConverteProdutosQuorvelta(inst.banco(), pasta()), importacao::FonteInvalida);
    EXPECT_THROW(importacao::ConverteProdutosQuorvelta(inst.banco(), inst.dados()), importacao::FonteInvalida);
    EXPECT_EQ(inst.valor("P1", "dspro").toString(), "FICA");
    EXPECT_EQ(inst.conta(), 1);
}

class ImpProdEmissor : public ImpProdRotinas {
protected:
    // The emitter's product export: a header, then per product its "I" record and the tax
    // records after it.
    QString exporta(const QStringList& linhas) const
    {
        const QString arq = inst.root() + "produtos_emissor.txt";
        // EXPECT is used because an ASSERT needs a function that returns nothing.
        EXPECT_TRUE(text::WriteAllLines(arq, linhas));
        return arq;
    }
};

TEST_F(ImpProdEmissor, SubstituiOCadastro)
{
    // Two different rates for one NCM, so the value in peribt tells which column was read.
    inst.banco()->Execute("insert into indibt (ncm, tribnac, tribimp) values ('22021000', 20, 30)");
    inst.produto({{"cdbarra", "VELHO"}, {"dspro", "SAI"}});
    const QString arq = exporta({
        "PRODUTO|3",
        "I|001|agua mineral|7891234567895|22021000|||un|2.5000|",
        "M|",
        "N|N02|0|0|3|18.00|",           // CST taken from field 1 for regime 3: "N02" is not a CST
        "I|002|refrigerante|SEM GTIN||||cx|10.1234|",
        "N|60|2|",
        "I|   |so brancos||1|||un|1.0000|",   // no code: left out
        "I|004|sem preco||22021000|||un||",   // an empty price is 0, an empty origin 0
        "N|10||",
    });
    const auto r = importacao::ImportaTxtEmissor(inst.banco(), arq, "3", QDate(2026, 5, 4));
    EXPECT_EQ(r.excluidos, 1);
    EXPECT_EQ(r.adicionados, 3);
    EXPECT_EQ(r.recusados, 0);
    EXPECT_EQ(inst.conta(), 3);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from produtos where cdbarra = 'VELHO'").toInt(), 0);
    EXPECT_EQ(inst.valor("001", "dspro").toString(), "AGUA MINERAL");
    EXPECT_EQ(inst.valor("001", "un").toString(), "UN");
    EXPECT_DOUBLE_EQ(inst.valor("001", "venda").toDouble(), 2.5);
    // Origin 0 takes the national rate, 20, and not the 30 for imported goods.
    EXPECT_DOUBLE_EQ(inst.valor("001", "peribt").toDouble(), 20);
    EXPECT_EQ(inst.valor("001", "cdgtin").toString(), "7891234567895");
    EXPECT_EQ(inst.valor("002", "ncm").toString(), "00");
    EXPECT_EQ(inst.valor("002", "st").toString(), "60");
    EXPECT_EQ(inst.valor("002", "cfop").toString(), "500");
    EXPECT_EQ(inst.valor("002", "origem").toString(), "2");
    EXPECT_DOUBLE_EQ(inst.valor("002", "venda").toDouble(), 10.1234);
    // The NCM of this product is empty and no indibt row matches it, yet peribt still gets a
    // value.
    EXPECT_DOUBLE_EQ(inst.valor("002", "peribt").toDouble(), 32.09);
    EXPECT_DOUBLE_EQ(inst.valor("002", "cstpis").toDouble(), 99);
    EXPECT_DOUBLE_EQ(inst.valor("004", "venda").toDouble(), 0);
    // Situation 10 of regime 3 becomes 202, and 60 became 500 above.
    EXPECT_EQ(inst.valor("004", "cfop").toString(), "202");
    EXPECT_EQ(inst.valor("004", "origem").toString(), "0");
}

TEST_F(ImpProdEmissor, RegimesTraduzemASituacao)
{
    // The MEI (CRT 4) states a CSOSN as the Simples Nacional (CRT 1) does.
    const struct {
        // Decides how campo1 is read: as a CSOSN for "1" and "4", as a CST for "2" and "3". A
        // CSOSN of 201 gives st 10 and stays 201, while a CST of 70 stays 70 and gives csosn 202.
        const char* crt;
        const char* campo1;
        const char* st;
        const char* csosn;
        const char* icms;
    } casos[] = {{"1", "101", "00", "101", "0"}, {"1", "201", "10", "201", "0"}, {"1", "400", "40", "400", "0"},
                 {"1", "500", "60", "500", "0"}, {"1", "900", "00", "900", "0"}, {"3", "0", "0", "400", "12"},
                 {"3", "00", "00", "102", "12"}, {"3", "20", "20", "102", "12"}, {"3", "30", "30", "202", "12"},
                 {"3", "70", "70", "202", "12"}, {"3", "60", "60", "500", "12"}, {"3", "41", "41", "400", "12"},
                 {"4", "102", "00", "102", "0"}, {"4", "500", "60", "500", "0"}, {"2", "00", "00", "102", "12"}};
    for (const auto& c : casos) {
        // Origin 8 and rate 12 are the same in each case, so only the regime can change the icms
        // expected: 0 where a CSOSN is read, 12 where a CST is.
        const auto p = importacao::LeTxtEmissor({"I|X|Y||1|||UN|1.0000", QString("N|%1|8|3|12|").arg(c.campo1)},
                                                c.crt, nullptr);
        // An ASSERT, because the lines below index p[0].
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].campos.st, c.st) << c.crt << " " << c.campo1;
        EXPECT_EQ(p[0].campos.csosn, c.csosn) << c.crt << " " << c.campo1;
        EXPECT_EQ(p[0].campos.origem, "8");
        EXPECT_EQ(p[0].campos.icms, c.icms) << c.crt << " " << c.campo1;
    }
}

// A file that is not the export, or one with a product the register refuses, leaves the
// register (and its stock) exactly as it was, and the message names the line at fault.
TEST_F(ImpProdEmissor, ArquivoErradoOuLinhaRecusadaNaoMudaNada)
{
    // The three stocks add up to 600, the sum compared after each case.
    inst.produto({{"cdbarra", "A"}, {"dspro", "ARROZ"}, {"qtde", 100}, {"venda", 5}});
    inst.produto({{"cdbarra", "B"}, {"dspro", "FEIJAO"}, {"qtde", 200}, {"venda", 6}});
    inst.produto({{"cdbarra", "C"}, {"dspro", "CAFE"}, {"qtde", 300}, {"venda", 7}});
    const struct {
        const char* nome;
        QStringList linhas;
        const char* contem;
    } casos[] = {
        {"relatório", {"RELATORIO DE VENDAS    20/03/2026", "Item  Descricao        Qtde   Valor",
                       "  1   ARROZ 5KG          2      R$ 25,90", "Impresso em 20/03/2026 10:15"},
         "nenhum produto"},
        {"vazio", {}, "nenhum produto"},
        {"só linhas em branco", {"", "   ", ""}, "nenhum produto"},
        {"só produtos sem código", {"I|   |SO BRANCOS||1|||UN|1.0000|", "N|00|0|0|18|"}, "nenhum produto"},
        {"sem preço na última", {"PRODUTO|2", "I|001|AGUA||22021000|||UN|2.5000|", "N|00|0|0|18|",
                                 "I|002|SUCO||22021000|||UN"},
         "Linha 4: 002: sem preço"},
        {"sem descrição na primeira", {"I|001|||22021000|||UN|2.5000|", "I|002|SUCO||22021000|||UN|1.0000|"},
         "Linha 1: 001: sem descrição"},
        {"NCM com letras", {"I|001|AGUA||22O21000|||UN|2.5000|"}, "Linha 1: 001: campo numérico"},
        {"NCM incompleto", {"I|001|AGUA||22021000|||UN|2.5000|", "I|002|MAQUINA||84|||UN|9.0000|"},
         "Linha 2: 002: Erro! O NCM \"84\" está incompleto"},
        {"GTIN com dígito errado", {"I|001|CAFE|7891000101118|09012100|||UN|2.5000|"},
         "Linha 1: 001: Erro! O Código Barras (GTIN) 7891000101118 é inválido"},
        {"NCM com letras no meio", {"I|001|AGUA||22021000|||UN|2.5000|", "N|00|0|0|18|",
                                    "I|002|SUCO||2202-1000|||UN|1.0000|", "I|003|CHA||22021000|||UN|3.0000|"},
         "Linha 3: 002: campo numérico"},
    };
    for (const auto& c : casos) {
        try {
            importacao::ImportaTxtEmissor(inst.banco(), exporta(c.linhas), "3", QDate(2026, 3, 20));
            ADD_FAILURE() << "aceitou " << c.nome;
        } catch (const importacao::FonteInvalida& e) {
            EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.contem))) << c.nome << ": " << e.mensagem().toStdString();
        }
        EXPECT_EQ(inst.conta(), 3) << c.nome;
        // The count alone would miss three products written anew with no stock; the sum would not.
        EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select sum(qtde) from produtos").toDouble(), 600) << c.nome;
    }
}

// A product the save itself refuses midway rolls back the deletion and the products before it.
TEST_F(ImpProdEmissor, FalhaNaGravacaoDesfazTudo)
{
    inst.produto({{"cdbarra", "A"}, {"dspro", "ARROZ"}, {"qtde", 100}});
    // raise(abort) undoes just the failing insert and leaves the transaction open, so the deletion
    // and product 001 come back out only if the import rolls back itself.
    inst.banco()->Execute("create trigger recusa_002 before insert on produtos when new.cdbarra = '002' "
                          "begin select raise(abort, 'gravacao recusada'); end");
    try {
        importacao::ImportaTxtEmissor(
            inst.banco(),
            exporta({"I|001|AGUA||22021000|||UN|2.5000|", "I|002|SUCO||22021000|||UN|1.0000|"}), "3",
            QDate(2026, 3, 20));
        ADD_FAILURE() << "aceitou";
    } catch (const importacao::FonteInvalida& e) {
        // The database's refusal has to reach the caller as FonteInvalida with line and code, in
        // the same form as a fault found while reading.
        EXPECT_TRUE(e.mensagem().startsWith("Linha 2: 002")) << e.mensagem().toStdString();
    }
    EXPECT_EQ(inst.conta(), 1);
    EXPECT_DOUBLE_EQ(inst.valor("A", "qtde").toDouble(), 100);
}

TEST_F(ImpProdEmissor, ArquivoIlegivelNaoMudaNada)
{
    inst.produto({{"cdbarra", "FICA"}, {"dspro", "FICA"}});
    EXPECT_THROW(importacao::ImportaTxtEmissor(inst.banco(), inst.root() + "falta.txt", "1", QDate(2026, 5, 4)),
                 importacao::FonteInvalida);
    EXPECT_EQ(inst.conta(), 1);

    // A read that fails after the first quarter, as when the shared folder drops, is no end of
    // the file: the register keeps every product and the message names the file.
    QStringList linhas;
    for (int i = 1; i <= 1000; ++i)
        linhas << QString("I|%1|PRODUTO %1||22021000|||UN|1.0000|").arg(i, 4, 10, QChar('0'))
               << "M|" << "N|00|0|0|18|" << "O|";
    const QString arq = exporta(linhas);
    // A thousand of the 4000 lines make 250 whole products, enough to pass for a shorter file if
    // the failed read were taken for its end.
    text::ReadFault falha(arq, text::EncodeCp1252(linhas.mid(0, 1000).join("\r\n")).size());
    try {
        importacao::ImportaTxtEmissor(inst.banco(), arq, "3", QDate(2026, 5, 4));
        ADD_FAILURE() << "aceitou um arquivo lido pela metade";
    } catch (const importacao::FonteInvalida& e) {
        EXPECT_TRUE(e.mensagem().contains(arq)) << e.mensagem().toStdString();
    }
    EXPECT_EQ(inst.conta(), 1);
}

// A file saved as UTF-8 with its byte-order mark: the mark is no part of the first product's
// code, and the accents are read as UTF-8.
TEST_F(ImpProdEmissor, MarcaDeOrdemDeBytesNaoPerdeOPrimeiro)
{
    const QString arq = inst.root() + "produtos_emissor.txt";
    QFile f(arq);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The literal is split before "car" because a hexadecimal escape runs on over every hex digit
    // that follows, and it would swallow the c and the a. Written as raw bytes, the file gets its
    // mark and its UTF-8 exactly as given.
    f.write("\xEF\xBB\xBFI|001|A\xC3\xA7\xC3\xBA" "car||17019900|||UN|2.5000|\r\n"
            "I|002|CAFE||09012100|||UN|1.0000|\r\nI|003|CHA||09021000|||UN|3.0000|\r\n");
    f.close();
    const auto r = importacao::ImportaTxtEmissor(inst.banco(), arq, "3", QDate(2026, 5, 4));
    // Were the mark left in the text, the first line would not begin with "I" and only two
    // products would come in.
    EXPECT_EQ(r.adicionados, 3);
    EXPECT_EQ(inst.valor("001", "dspro").toString(), "ACUCAR");  // read as UTF-8, accents taken off as always
}

// A code the export repeats keeps one product, with the later line's data.
TEST_F(ImpProdEmissor, CodigoRepetidoFicaUmProduto)
{
    const auto r = importacao::ImportaTxtEmissor(
        inst.banco(),
        exporta({"I|001|AGUA||22021000|||UN|2.5000|", "I|002|SUCO||22021000|||UN|1.0000|",
                 "I|001|AGUA COM GAS||22021000|||UN|3.0000|"}),
        "3", QDate(2026, 5, 4));
    EXPECT_EQ(r.adicionados, 2);
    EXPECT_EQ(r.atualizados, 1);
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from produtos where cdbarra = '001'").toInt(), 1);
    EXPECT_EQ(inst.valor("001", "dspro").toString(), "AGUA COM GAS");
    EXPECT_DOUBLE_EQ(inst.valor("001", "venda").toDouble(), 3);
}

// A file cut in its last line (no line end: a copy or a transfer that stopped there) or a line
// whose number field does not read refuses the whole import, naming the line; the register keeps
// every product as it was. The same lines ended, or read, are imported.
TEST_F(ImpProdRotinas, TextoDeSuporteCortadoOuIlegivelNaoImportaNada)
{
    inst.produto({{"cdbarra", "1001"}, {"dspro", "ARROZ"}, {"ncm", "10063021"}, {"qtde", 7}});
    const QString a = inst.programa() + "produto.txt";
    const QString b = inst.programa() + "produtos.txt";
    // This file is whole and would import on its own: an update of 1001 and a new product. A fault
    // in the second file must hold both back, so the files are checked before anything is written.
    const QByteArray primeiro = "1001|ARROZ TIPO 1|KG|10063011\r\n789001|CAFE|KG|09012100\r\n";
    const struct {
        const char* nome;
        QByteArray segundo;  // produtos.txt as written, after produto.txt whole
        const char* contem;  // "" imported
    } casos[] = {
        {"NCM cortado", "789002|FEIJAO|KG|0713", "produtos.txt, linha 1: a linha está cortada"},
        {"campo a mais cortado", "789002|FEIJAO|KG|07133319|FEIJ", "produtos.txt, linha 1: a linha está cortada"},
        {"cortada na terceira", "789002|FEIJAO|KG|07133319\n789003|SAL|KG|25010020\r789004|OLEO|L|1507",
         "produtos.txt, linha 3: a linha está cortada"},
        {"NCM com letra", "789002|FEIJAO|KG|07133319\r\n789003|SAL|KG|25O10020\r\n",
         "produtos.txt, linha 2: o NCM \"25O10020\" não é um número"},
        {"NCM com espaço no meio", "789003|SAL|KG|2501 0020\r\n", "produtos.txt, linha 1: o NCM \"2501 0020\""},
        {"inteiro", "789002|FEIJAO|KG|07133319\r\n789003|SAL|KG|2501.00.20\r\n", ""},
        {"última linha em branco sem fim", "789002|FEIJAO|KG|07133319\r\n   ", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile fa(a), fb(b);
        // WriteOnly empties the file first, so nothing of the previous case stays. The raw write
        // keeps the missing line end that these cases are about.
        ASSERT_TRUE(fa.open(QIODevice::WriteOnly) && fa.write(primeiro) == primeiro.size());
        fa.close();
        ASSERT_TRUE(fb.open(QIODevice::WriteOnly) && fb.write(c.segundo) == c.segundo.size());
        fb.close();
        if (!*c.contem) {
            const auto r = importacao::ImportaTextoSuporte(inst.banco(), {a, b});
            EXPECT_EQ(r.recusados, 0);
            EXPECT_EQ(inst.valor("1001", "dspro").toString(), "ARROZ TIPO 1");
            EXPECT_EQ(inst.valor("789002", "ncm").toString(), "07133319");
            // An accepted case has changed the register, so it is put back for the next one: the
            // new products go, and 1001 gets its old name and NCM. Its stock needs no repair,
            // since the text import leaves it alone.
            inst.banco()->Execute("delete from produtos where cdbarra <> '1001'");
            inst.banco()->Execute("update produtos set dspro = 'ARROZ', ncm = '10063021'");
            continue;
        }
        try {
            importacao::ImportaTextoSuporte(inst.banco(), {a, b});
            ADD_FAILURE() << "importou";
        } catch (const importacao::FonteInvalida& e) {
            EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.contem))) << e.mensagem().toStdString();
            EXPECT_TRUE(e.mensagem().contains("Nada foi importado")) << e.mensagem().toStdString();
        }
        // Only 1001 may be there: 789001 from the sound first file must not have been added.
        EXPECT_EQ(inst.conta(), 1);
        EXPECT_EQ(inst.valor("1001", "dspro").toString(), "ARROZ");
        EXPECT_EQ(inst.valor("1001", "ncm").toString(), "10063021");
    }
}

// The emitter's export: a last line cut short (its price "1.25" of "1.2500", read as a price
// of its own) and a price or an origin that does not read each refuse the whole replacement,
// naming the line; the register and its stock stay as they were.
TEST_F(ImpProdEmissor, ExportacaoCortadaOuIlegivelNaoMudaNada)
{
    inst.produto({{"cdbarra", "A"}, {"dspro", "ARROZ"}, {"qtde", 100}, {"venda", 5}});
    const QByteArray inicio = "PRODUTO|2\r\nI|001|AGUA||22021000|||UN|2.5000|\r\nN|00|0|0|18|\r\n";
    const struct {
        const char* nome;
        // Two kinds of message are expected. A cut line is named by file and line, while a field
        // that does not read is named by line and product code; for an origin the line is that of
        // its N record, 5, not of the product on 4.
        QByteArray resto;
        const char* contem;  // "" imported
    } casos[] = {
        {"preço cortado", "I|002|SUCO||22021000|||UN|1.25", "produtos_emissor.txt, linha 4: a linha está cortada"},
        {"registro N cortado", "I|002|SUCO||22021000|||UN|1.2500|\r\nN|1", "produtos_emissor.txt, linha 5: a linha está cortada"},
        {"preço com letra", "I|002|SUCO||22021000|||UN|1O.0000|\r\n", "Linha 4: 002: preço de venda \"1O.0000\""},
        {"origem com letra", "I|002|SUCO||22021000|||UN|1.2500|\r\nN|00|X|0|18|\r\n",
         "Linha 5: 002: origem \"X\" não é um código de 0 a 8"},
        {"origem fora da tabela", "I|002|SUCO||22021000|||UN|1.2500|\r\nN|00|9|0|18|\r\n",
         "Linha 5: 002: origem \"9\""},
        {"inteiro", "I|002|SUCO||22021000|||UN|1.2500|\r\nN|00|8|0|18|\r\n", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString arq = inst.root() + "produtos_emissor.txt";
        QFile f(arq);
        // Written as raw bytes, and not through exporta(), so that the file can stop in the middle
        // of a line. The size check makes sure that the cut is where the case puts it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(inicio + c.resto) == inicio.size() + c.resto.size());
        f.close();
        if (!*c.contem) {
            const auto r = importacao::ImportaTxtEmissor(inst.banco(), arq, "3", QDate(2026, 5, 4));
            EXPECT_EQ(r.adicionados, 2);
            // The same "1.25" as in the cut case, read from a line that is complete: what is
            // refused there is the missing line end, not the number.
            EXPECT_DOUBLE_EQ(inst.valor("002", "venda").toDouble(), 1.25);
            EXPECT_EQ(inst.valor("002", "origem").toString(), "8");
            // This import replaced the register and product A is gone. Nothing puts it back, so
            // the accepted case has to stay last in the table, or the checks below would fail for
            // those after it.
            continue;
        }
        try {
            importacao::ImportaTxtEmissor(inst.banco(), arq, "3", QDate(2026, 5, 4));
            ADD_FAILURE() << "importou";
        } catch (const importacao::FonteInvalida& e) {
            EXPECT_TRUE(e.mensagem().contains(QString::fromUtf8(c.contem))) << e.mensagem().toStdString();
        }
        EXPECT_EQ(inst.conta(), 1);
        EXPECT_DOUBLE_EQ(inst.valor("A", "qtde").toDouble(), 100);
    }
}
