// The stock, inventory and register listings of the product register: their reports against
// golden files (content cases and the page boundaries), and the F5 key of the register window
// as the clerk uses it.
#include "estoque_golden.h"

#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "registers/frmcadproduto.h"
#include "shell/janelas.h"
#include "shell/variaveis.h"
#include "stock/listagens_estoque.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QKeyEvent>
#include <QVariantMap>

class ListagensEstoque : public ::testing::Test {
protected:
    TempInstall inst;
    db::DatabasePtr dados = inst.banco();
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(10, 20, 30))};
    const QString titulo = QStringLiteral("LOJA MODELO 1133334444 Crt.:1");

    void produto(const QVariantMap& colunas)
    {
        auto rs = dados->OpenRecordset("select * from produtos where cdpro = -1");
        rs.AddNew();
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
    }
    // n plain products, described so that they list in creation order.
    void produtos(int n, double qtde)
    {
        for (int i = 1; i <= n; ++i)
            produto({{"cdbarra", QString::number(1000 + i)},
                     {"dspro", QStringLiteral("PRODUTO %1").arg(i, 3, 10, QChar('0'))},
                     {"un", "UN"},
                     {"ncm", "22021000"},
                     {"origem", "0"},
                     {"st", "00"},
                     {"cfop", "102"},
                     {"qtde", qtde},
                     {"custo", 2.5},
                     {"venda", 4.0}});
    }
    // The products of the content cases: the cuts, the masks and the empty columns.
    void variados()
    {
        produto({{"cdbarra", "78912345678901234"},
                 {"dspro", "DESCRICAO MUITO LONGA DE UM PRODUTO QUE PASSA DE CINQUENTA CARACTERES NO TOTAL"},
                 {"un", "CXA"},
                 {"ncm", "220210001"},
                 {"cest", "0300100"},
                 {"origem", "0"},
                 {"st", "60"},
                 {"cfop", "500"},
                 {"Icms", 12.25},
                 {"rbcicms", 33.33},
                 {"iva", 40.5},
                 {"ipi", 5},
                 {"cstpis", 1},
                 {"pis", 1.65},
                 {"cstcf", 1},
                 {"cofins", 7.6},
                 {"pfcp", 2},
                 {"qtde", 123456.789},
                 {"custo", 12.5},
                 {"venda", 1234567890.5}});
        produto({{"cdbarra", "B3"}, {"dspro", "BISCOITO"}, {"un", "PC"}, {"ncm", "19053100"}, {"origem", "0"},
                 {"cfop", "102"}, {"qtde", 3}, {"custo", 0.33333}, {"venda", 1}});
        produto({{"cdbarra", "C0"}, {"dspro", "CANETA ZERADA"}, {"un", "UN"}, {"qtde", 0}, {"custo", 1}});
        produto({{"cdbarra", "D-"}, {"dspro", "DETERGENTE NEGATIVO"}, {"un", "UN"}, {"qtde", -2.5}, {"custo", 3}});
        // Every optional column empty; inactive.
        produto({{"dspro", "ESPONJA SEM DADOS"}, {"qtde", 10}, {"cf", "1"}});
        produto({{"cdbarra", "G1"}, {"dspro", "GRANEL"}, {"un", "KG"}, {"qtde", 0.125}, {"custo", 8.9999}});
    }
};

TEST_F(ListagensEstoque, EstoquePorFiltro)
{
    variados();
    for (QChar f : {u'0', u'1', u'2', u'3'})
        EstoqueConfereGolden(QStringLiteral("estoque_filtro") + f, estoque::RelatorioEstoque(*dados, f, titulo, clk::Now()),
                             inst.programa());
}

TEST_F(ListagensEstoque, InventarioECadastro)
{
    variados();
    EstoqueConfereGolden("inventario", estoque::RelatorioInventario(*dados, titulo), inst.programa());
    EstoqueConfereGolden("cadastro", estoque::RelatorioCadastro(*dados, titulo, clk::Now()), inst.programa());
}

TEST_F(ListagensEstoque, InventarioSomaOsValoresGuardados)
{
    // 3 x 0,33333 is 1,00 to the cent; a stock of a hundred thousand whose printed quantity and
    // value lose digits still adds its whole value.
    produto({{"cdbarra", "A"}, {"dspro", "A"}, {"qtde", 3}, {"custo", 0.33333}});
    produto({{"cdbarra", "B"}, {"dspro", "B"}, {"qtde", 123456.78}, {"custo", 10}});
    const QStringList r = estoque::RelatorioInventario(*dados, titulo);
    EXPECT_TRUE(r[7].endsWith("|    3,00|    0,3333|     1,00")) << r[7].toStdString();
    EXPECT_TRUE(r[8].endsWith("|123456,7|   10,0000|1234567,8")) << r[8].toStdString();
    EXPECT_EQ(r.last(), "Valor Total............:1234568,80");
    EXPECT_EQ(r[r.size() - 2], "Quantidade de itens....: 2 ");
}

// Each listing at its page boundaries: nothing to list, a first page exactly full and one
// product more.
TEST_F(ListagensEstoque, LimitesDePagina)
{
    struct Caso {
        const char* nome;
        int produtos;
        std::function<QStringList(db::Database&)> lista;
    };
    const QDateTime agora = clk::Now();
    const std::vector<Caso> casos{
        {"estoque_vazio", 0, [&](db::Database& d) { return estoque::RelatorioEstoque(d, u'1', titulo, agora); }},
        {"estoque_46", 46, [&](db::Database& d) { return estoque::RelatorioEstoque(d, u'1', titulo, agora); }},
        {"estoque_47", 47, [&](db::Database& d) { return estoque::RelatorioEstoque(d, u'1', titulo, agora); }},
        {"inventario_vazio", 0, [&](db::Database& d) { return estoque::RelatorioInventario(d, titulo); }},
        {"inventario_47", 47, [&](db::Database& d) { return estoque::RelatorioInventario(d, titulo); }},
        {"inventario_48", 48, [&](db::Database& d) { return estoque::RelatorioInventario(d, titulo); }},
        {"cadastro_vazio", 0, [&](db::Database& d) { return estoque::RelatorioCadastro(d, titulo, agora); }},
        {"cadastro_46", 46, [&](db::Database& d) { return estoque::RelatorioCadastro(d, titulo, agora); }},
        {"cadastro_47", 47, [&](db::Database& d) { return estoque::RelatorioCadastro(d, titulo, agora); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        dados->Execute("delete from produtos");
        produtos(c.produtos, 1);
        const QStringList r = c.lista(*dados);
        EstoqueConfereGolden(c.nome, r, inst.programa());
        // Only the stock and register listings mark a new page with a form feed.
        const bool novaPagina = c.produtos == 47 && !QString(c.nome).startsWith("inventario");
        EXPECT_EQ(std::count(r.begin(), r.end(), QString(QChar(12))), novaPagina ? 1 : 0);
    }
}

TEST_F(ListagensEstoque, RespostaDoFiltro)
{
    for (const char* r : {"0", "1", "2", "3", "4", "5"})
        EXPECT_EQ(estoque::FiltroDaResposta(QString(r)), QChar::fromLatin1(r[0]));
    for (const char* r : {"", "6", " 1", "1 ", "01", "a"})
        EXPECT_FALSE(estoque::FiltroDaResposta(QString(r))) << r;
    EXPECT_FALSE(estoque::FiltroDaResposta(std::nullopt));
}

// F5 in the register window: the prompt, each report file in the program folder and the
// wizard on the right page size; an invalid answer writes nothing.
TEST_F(ListagensEstoque, F5DaJanelaDeProdutos)
{
    variados();
    struct Caso {
        QString resposta;
        QString arquivo;
        int pagina;
    };
    const std::vector<Caso> casos{{"0", "estoque", 2}, {"3", "estoque", 2}, {"4", "Inventario", 0},
                                  {"5", "LstCadProduto", 2}};
    frmcadproduto w;
    ASSERT_TRUE(w.Load());
    ASSERT_TRUE(qtenv::showActive(&w));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta.toStdString());
        QFile::remove(inst.programa() + c.arquivo + ".txt");
        DialogScript s;
        int pagina = -1;
        QString entrada, saida;
        s.queueInput(c.resposta);
        s.onModal<frmgerapdfp>([&](frmgerapdfp& g) {
            pagina = g.cmbPageSize->currentIndex();
            entrada = g.txtFilename->text();
            saida = g.txtOutputFile->text();
            return 0;
        });
        qtenv::keyClick(w.txtcdbarra, Qt::Key_F5);
        s.verify();
        ASSERT_EQ(s.inputs().size(), 1u);
        EXPECT_EQ(s.inputs()[0].title, Q("IMPRESSÃO DO ESTOQUE"));
        EXPECT_EQ(pagina, c.pagina);
        EXPECT_EQ(QDir::cleanPath(entrada), QDir::cleanPath(inst.programa() + c.arquivo + ".txt"));
        EXPECT_EQ(QDir::cleanPath(saida), QDir::cleanPath(inst.programa() + c.arquivo + ".pdf"));
        EXPECT_TRUE(QFile::exists(inst.programa() + c.arquivo + ".txt"));
    }
    // The register window still finds every product afterwards.
    EXPECT_EQ(w.Data1.RecordCount(), 6);

    QFile::remove(inst.programa() + "estoque.txt");
    for (bool cancela : {false, true}) {
        DialogScript s;
        if (cancela)
            s.queueInputCancel();
        else
            s.queueInput("7");
        s.expectMsg("Erro! Filtro inválido!");
        qtenv::keyClick(w.txtcdbarra, Qt::Key_F5);
        s.verify();
        EXPECT_EQ(s.messages().at(0).title, Q("Atenção"));
        EXPECT_TRUE(s.modals().empty());
    }
    EXPECT_FALSE(QFile::exists(inst.programa() + "estoque.txt"));
}

// A program folder that cannot take the report stops the listing with its reason and no wizard.
TEST_F(ListagensEstoque, ArquivoQueNaoGravaNaoAbreOAssistente)
{
    QDir().mkpath(inst.programa() + "estoque.txt/bloqueio");
    DialogScript s;
    s.queueInput("0");
    s.expectMsg("");
    janelas::Abre("ImprimeEstoque");
    s.verify();
    EXPECT_EQ(s.messages().at(0).title, Q("OPERAÇÃO ABORTADA"));
    EXPECT_TRUE(s.modals().empty());
}
