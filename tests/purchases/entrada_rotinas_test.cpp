// The purchase entry's routines without the window: party entries, the item save with its
// stock and cost, the deletion that gives the stock back, closing, and the number widening.
#include "entrada_fixture.h"

#include "purchases/entrada_nota.h"
#include "support/texto.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

compras::ItemEntrada Item(const QString& codigo, double qtde, double vru, const QString& movimenta,
                          const QString& nrnf = "000123", qlonglong cdfor = 7)
{
    compras::ItemEntrada i;
    i.cfop = i.cfopnf = movimenta.startsWith('1') ? "1102" : "1910";
    i.cdfor = cdfor;
    i.nmfor = "FORNECEDOR";
    i.nrnf = nrnf;
    i.serie = "1";
    i.dte = i.dts = i.dtl = QDate(2026, 3, 2);
    i.cdbarra = codigo;
    i.dspro = "PRODUTO";
    i.un = "UN";
    i.qtde = qtde;
    i.vru = vru;
    i.vrt = qtde * vru;
    i.movimenta = movimenta;
    return i;
}

}  // namespace

TEST(EntradaPartes, NomeEmQuarentaCaracteresECodigoNaPosicao42)
{
    const struct {
        QString nome;
        QVariant codigo;
        QString nomeLido;
    } casos[] = {
        {"DISTRIBUIDORA PAULISTA DE FERRAGENS E PARAFUSOS LTDA", 7, "DISTRIBUIDORA PAULISTA DE FERRAGENS E PA"},
        {"ATACADO SUL", 123456789012LL, "ATACADO SUL                             "},
        {"", 1, QString(40, ' ')},
        {QString(40, 'X'), 99, QString(40, 'X')},
    };
    for (const auto& c : casos) {
        const QString e = compras::EntradaParte(c.nome, c.codigo);
        EXPECT_EQ(e.mid(40, 1), "|");
        EXPECT_EQ(compras::NomeDaEntrada(e), c.nomeLido);
        EXPECT_EQ(compras::CodigoDaEntrada(e), c.codigo.toString());
    }
    EXPECT_EQ(compras::CodigoDaEntrada("curto"), "");
}

// Each case: save one item on PARAFUSO (stock 5, cost 2,00), then delete it.
TEST(EntradaEstoque, SalvarEExcluirDevolvemExatamenteOEstoque)
{
    const struct {
        double qtde, vru;
        QString movimenta;
        double estoqueSalvo, custoSalvo;
    } casos[] = {
        {10, 2.5, "1 - Sim", 15, 2.5},
        {10, 25.0, "1 - Sim", 15, 25.0},       // 2,50 mistyped as 25,00
        {0, 9.99, "1 - Sim", 5, 2.0},          // no quantity: the cost is not replaced
        {-3, 7.0, "1 - Sim", 2, 2.0},           // a negative quantity takes out, cost kept
        {0.3333, 1.23456789, "1 - Sim", 5.3333, 1.23456789},
        {999999.5, 0.01, "1 - Sim", 1000004.5, 0.01},
        {10, 2.5, "0 - Não", 5, 2.0},           // the CFOP does not move stock
        {10, 2.5, "", 5, 2.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.qtde);
        EntradaInstall inst;
        const auto g = compras::GravaItemEntrada(Item("7891", c.qtde, c.vru, c.movimenta));
        EXPECT_TRUE(g.produtoAchado);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), c.estoqueSalvo);
        EXPECT_DOUBLE_EQ(inst.custo("7891"), c.custoSalvo);
        auto rs = inst.banco()->OpenRecordset("select * from entrada where rowid = ?", {g.linha});
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["ok"].toString(), "N");
        EXPECT_EQ(rs["movimenta"].toString(), c.movimenta);
        EXPECT_EQ(rs["dte"].toString(), "2026-03-02");
        rs.Close();

        const auto x = compras::ExcluiItemEntrada(g.linha);
        EXPECT_TRUE(x.excluido);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 5);
        EXPECT_DOUBLE_EQ(inst.custo("7891"), 2.0);  // the cost the save replaced comes back
        EXPECT_EQ(inst.linhasEntrada(), 0);
        EXPECT_FALSE(compras::ExcluiItemEntrada(g.linha).excluido);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), 5);
    }
}

TEST(EntradaEstoque, OutraEstacaoMovendoOMesmoProdutoNaoSePerde)
{
    EntradaInstall inst;
    const auto a = compras::GravaItemEntrada(Item("7892", 10, 0.4, "1 - Sim"));
    // Another workstation sells 30 between the two purchases.
    inst.banco()->Execute("update produtos set qtde = qtde - 30 where cdbarra = '7892'");
    compras::GravaItemEntrada(Item("7892", 5, 0.45, "1 - Sim", "000124"));
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 100 + 10 - 30 + 5);
    compras::ExcluiItemEntrada(a.linha);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 100 - 30 + 5);
    EXPECT_DOUBLE_EQ(inst.custo("7892"), 0.45);
}

// PARAFUSO (cost 2,00) bought at 25,00, then something else happens, then that item is
// cancelled: the cost it replaced comes back only while nothing else set the cost since.
TEST(EntradaEstoque, ItemCanceladoDevolveOCustoSoSemCompraPosterior)
{
    const struct {
        const char* caso;
        std::function<void(EntradaInstall&)> depois;
        double custo;
    } casos[] = {
        {"nada mais", [](EntradaInstall&) {}, 2.0},
        {"compra posterior ao mesmo preço",
         [](EntradaInstall&) { compras::GravaItemEntrada(Item("7891", 1, 25.0, "1 - Sim", "000124")); }, 25.0},
        {"custo mudado no cadastro",
         [](EntradaInstall& i) { i.banco()->Execute("update produtos set custo = 3 where cdbarra = '7891'"); }, 3.0},
        {"compra posterior já cancelada",
         [](EntradaInstall&) {
             compras::ExcluiItemEntrada(compras::GravaItemEntrada(Item("7891", 1, 30.0, "1 - Sim", "000124")).linha);
         },
         2.0},
        {"devolução posterior sem custo",
         [](EntradaInstall&) { compras::GravaItemEntrada(Item("7891", -1, 9.0, "1 - Sim", "000124")); }, 2.0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        EntradaInstall inst;
        const auto g = compras::GravaItemEntrada(Item("7891", 10, 25.0, "1 - Sim"));
        c.depois(inst);
        compras::ExcluiItemEntrada(g.linha);
        EXPECT_DOUBLE_EQ(inst.custo("7891"), c.custo);
    }
}

// An item saved while its product is missing moves nothing and says so: cancelled once the
// product is registered, it takes nothing out. A product gone between the save and the
// cancellation is reported.
TEST(EntradaEstoque, ProdutoAusenteGravaOItemSemEstoque)
{
    EntradaInstall inst;
    const auto g = compras::GravaItemEntrada(Item("0000", 4, 1, "1 - Sim"));
    EXPECT_FALSE(g.produtoAchado);
    EXPECT_EQ(inst.linhasEntrada(), 1);
    EXPECT_EQ(inst.banco()->Scalar("select movimenta from entrada").toString(), Q("0 - Não"));
    inst.banco()->Execute("insert into produtos (cdbarra, dspro, qtde) values ('0000', 'VOLTOU', 100)");
    const auto volta = compras::ExcluiItemEntrada(g.linha);
    EXPECT_TRUE(volta.excluido);
    EXPECT_TRUE(volta.produtoAchado);
    EXPECT_DOUBLE_EQ(inst.estoque("0000"), 100);

    const auto h = compras::GravaItemEntrada(Item("0000", 4, 1, "1 - Sim"));
    EXPECT_DOUBLE_EQ(inst.estoque("0000"), 104);
    inst.banco()->Execute("delete from produtos where cdbarra = '0000'");
    inst.banco()->Execute("update entrada set cdpro = 55, dspro = 'SUMIU'");
    const auto x = compras::ExcluiItemEntrada(h.linha);
    EXPECT_TRUE(x.excluido);
    EXPECT_FALSE(x.produtoAchado);
    EXPECT_EQ(x.cdpro, "55");
    EXPECT_EQ(x.dspro, "SUMIU");
    EXPECT_EQ(inst.linhasEntrada(), 0);
}

// When the stock cannot be written, the row is not left behind: both or neither.
TEST(EntradaEstoque, FalhaNoEstoqueDesfazALinha)
{
    EntradaInstall inst;
    inst.banco()->Execute("create trigger trava before update on produtos begin select raise(abort, 'travado'); end");
    EXPECT_THROW(compras::GravaItemEntrada(Item("7891", 10, 2.5, "1 - Sim")), db::DbError);
    EXPECT_EQ(inst.linhasEntrada(), 0);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 5);

    inst.banco()->Execute("drop trigger trava");
    const auto g = compras::GravaItemEntrada(Item("7891", 10, 2.5, "1 - Sim"));
    inst.banco()->Execute("create trigger trava before update on produtos begin select raise(abort, 'travado'); end");
    EXPECT_THROW(compras::ExcluiItemEntrada(g.linha), db::DbError);
    EXPECT_EQ(inst.linhasEntrada(), 1);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 15);
}

TEST(EntradaNota, ProcuraEEncerraSoAsLinhasDaNota)
{
    EntradaInstall inst;
    compras::GravaItemEntrada(Item("7891", 1, 1, "1 - Sim"));
    compras::GravaItemEntrada(Item("7892", 2, 1, "0 - Não"));
    compras::GravaItemEntrada(Item("7893", 3, 1, "1 - Sim", "000123", 12));  // same number, other supplier
    compras::GravaItemEntrada(Item("7893", 3, 1, "1 - Sim", "000124"));      // other number
    auto comSerie = Item("7893", 1, 1, "1 - Sim");
    comSerie.serie = "1AB";
    compras::GravaItemEntrada(comSerie);  // a longer series: found by its first three characters only
    auto d = inst.banco();

    const auto h = compras::ProcuraNota(*d, "7", "000123", "1");
    ASSERT_TRUE(h);
    EXPECT_EQ(h->ok, "N");
    EXPECT_EQ(h->dte, QDate(2026, 3, 2));
    EXPECT_EQ(h->cfop, "1102");
    EXPECT_FALSE(compras::ProcuraNota(*d, "", "000123", "1"));
    EXPECT_FALSE(compras::ProcuraNota(*d, "7", "123", "1"));
    EXPECT_TRUE(compras::ProcuraNota(*d, "7", "000123", "1AB"));
    EXPECT_FALSE(compras::ProcuraNota(*d, "7", "000123", "1A"));

    EXPECT_EQ(compras::EncerraNota(*d, "7", "000123", "1"), 2);
    EXPECT_EQ(d->Scalar("select group_concat(ok, '') from (select ok from entrada order by rowid)").toString(),
              "SSNNN");
    EXPECT_EQ(compras::ProcuraNota(*d, "7", "000123", "1")->ok, "S");

    const auto f = compras::FonteItens("7", "000123", "1");
    auto rs = d->OpenRecordset(f.sql, f.params);
    const auto t = compras::SomaItens(rs);
    EXPECT_EQ(t.itens, 2);
    EXPECT_DOUBLE_EQ(t.qtde, 3);
    EXPECT_DOUBLE_EQ(t.valor, 3);
}

// A file from before the wide invoice number: the first purchase entered, with no other window
// opened on the file first, keeps its number.
TEST(EntradaNota, BancoAnteriorAoNumeroGravaAEntrada)
{
    EntradaInstall inst;
    inst.banco()->Execute("drop index entrada_nota");
    inst.banco()->Execute("alter table entrada drop column nrnf");
    compras::GravaItemEntrada(Item("7891", 1, 1, "0 - Não", "0000123456"));
    EXPECT_EQ(inst.banco()->Scalar("select nrnf from entrada").toString(), "0000123456");
}

TEST(EntradaNota, AmpliacaoDoNumeroNaoPerdeNada)
{
    EntradaInstall inst;
    compras::GravaItemEntrada(Item("7891", 1, 1, "0 - Não", "0000123456"));
    auto d = inst.banco();
    EXPECT_FALSE(compras::AmpliaNumeroNF(*d));
    EXPECT_FALSE(compras::AmpliaNumeroNF(*d));
    EXPECT_EQ(d->Scalar("select nrnf from entrada").toString(), "0000123456");
    EXPECT_TRUE(compras::ProcuraNota(*d, "7", "0000123456", "1"));

    // A table without the column gets it, and keeps its rows (the database layer adds it as
    // soon as the step's probe meets it missing).
    d->Execute("drop index entrada_nota");
    d->Execute("alter table entrada drop column nrnf");
    compras::AmpliaNumeroNF(*d);
    EXPECT_EQ(d->Scalar("select count(*) from pragma_table_info('entrada') where name = 'nrnf' collate nocase").toInt(), 1);
    d->Execute("update entrada set nrnf = '12345678901'");
    EXPECT_EQ(d->Scalar("select nrnf from entrada").toString(), "12345678901");
    EXPECT_EQ(d->Scalar("select count(*) from entrada").toInt(), 1);
}
