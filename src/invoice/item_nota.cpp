#include "invoice/item_nota.h"

#include "invoice/impostos_item.h"

#include "invoice/controle_dados.h"
#include "invoice/totais_nota.h"
#include "shell/rotinas.h"

namespace saida {

TransacaoItem::TransacaoItem(const CadastroProdutos& cadastro) : cadastro_(cadastro), dados_(BancoDados())
{
    if (cadastro.valido() && cadastro.layout != LayoutProdutos::Proprio) {
        // Opened first so that a missing or foreign file is refused as any database is.
        const QString externo = cadastro.banco()->path();
        if (externo != dados_->path()) {
            esquema_ = QStringLiteral("produtos_externos");
            const bool anexado =
                dados_->Scalar(QStringLiteral("select count(*) from pragma_database_list where name = ?"), {esquema_})
                    .toInt() > 0;
            if (!anexado)
                anexo_.emplace(*dados_, externo, esquema_);
        }
    }
    t_.emplace(dados_);
}

bool TransacaoItem::Movimenta(const QString& codigo, double delta, std::optional<double> custo)
{
    return cadastro_.Movimenta(*dados_, esquema_, codigo, delta, custo);
}

void TransacaoItem::Commit()
{
    t_->Commit();
}

namespace {

ItemGravado GravaItemProdutoUmaVez(const ItemNovo& item)
{
    const auto cadastro = CadastroProdutos::Atual();
    TransacaoItem t(cadastro);
    db::Database& d = t.dados();
    ItemGravado r;
    const totais::PesosItens pesosAntes = totais::PesosDosItens(d, item.serie, item.nfnr);

    // Read and written under the write lock: no other workstation can take the same number.
    r.nrItem = d.Scalar(QStringLiteral("select coalesce(max(NrItemNF), 0) + 1 from nf_corpo "
                                       "where serie = ? and nfnr = ? and tipoprod = 'P'"),
                        {item.serie, item.nfnr})
                   .toDouble();

    // What is written with the item (an import's declaration) first: the item's taxes read it (its
    // customs values, and the day its contributions fall due on).
    if (item.junto)
        item.junto(d, r.nrItem);
    db::Recordset rs = d.OpenRecordset(QStringLiteral("select * from nf_corpo where 1 = 0"));
    rs.AddNew();
    // The invoice's number first: the item's taxes read its header.
    auto identifica = [&] {
        rs["NrItemNF"] = r.nrItem;
        rs["serie"] = item.serie;
        rs["nfnr"] = item.nfnr;
        rs["tipoprod"] = QStringLiteral("P");
    };
    identifica();
    if (item.preenche)
        item.preenche(rs);
    identifica();
    rs.Update();
    const qint64 linha = d.Scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();
    if (item.gtin && cadastro.layout == LayoutProdutos::Proprio && !rotinas::SemChave(item.codigo))
        d.Execute(QStringLiteral("update produtos set cdgtin = ? where rowid = (select rowid from "
                                 "produtos where cdbarra = ? order by cdbarra, rowid limit 1)"),
                  {*item.gtin, item.codigo});
    if (item.variacao) {
        r.produtoAchado = t.Movimenta(item.codigo, *item.variacao);
        // Nothing was moved for a product that is not there: the row says so, or deleting it once
        // the product is back would give back what was never taken.
        if (!r.produtoAchado)
            d.Execute(QStringLiteral("update nf_corpo set movest = case when length(movest) > 1 then ? else '0' end "
                                     "where rowid = ?"),
                      {QStringLiteral("0 - Não"), linha});
    }
    // The invoice row follows its items in the same unit of work.
    totais::GravaTotaisNota(d, item.serie, item.nfnr, pesosAntes);
    t.Commit();
    return r;
}

ItemExcluido ExcluiItemProdutoUmaVez(const QString& serie, const QString& nfnr, double nrItem)
{
    const auto cadastro = CadastroProdutos::Atual();
    TransacaoItem t(cadastro);
    db::Database& d = t.dados();
    ItemExcluido r;

    db::Recordset rs = d.OpenRecordset(
        QStringLiteral("select rowid as linha, cdbarra, movest, tipop, qtde, qtum, un from nf_corpo "
                       "where serie = ? and nfnr = ? and tipoprod = 'P' and NrItemNF = ? limit 1"),
        {serie, nfnr, nrItem});
    if (rs.Eof())
        return r;
    const totais::PesosItens pesosAntes = totais::PesosDosItens(d, serie, nfnr);
    const QString codigo = rs["cdbarra"].toString();
    const qint64 linha = rs["linha"].toLongLong();
    const auto devolve = DevolucaoEstoqueItem(rs["movest"].toString(), rs["tipop"].toString(),
                                              rs["qtde"].toDouble(), rs["qtum"].toDouble(), codigo,
                                              rs["un"].toString());
    rs.Close();

    if (devolve)
        r.produtoAchado = t.Movimenta(codigo, *devolve);
    d.Execute(QStringLiteral("delete from nf_importacao where serie = ? and nfnr = ? and cdpro = ? and "
                             "idpro = ?"),
              {serie, nfnr, codigo, nrItem});
    d.Execute(QStringLiteral("delete from nf_corpo where rowid = ?"), {linha});
    totais::GravaTotaisNota(d, serie, nfnr, pesosAntes);
    t.Commit();
    r.excluido = true;
    return r;
}

}  // namespace

ItemGravado GravaItemProduto(const ItemNovo& item)
{
    // Another workstation's short writes may keep the file a while: the whole save is tried again.
    return db::Repete(BancoDados(), [&] { return GravaItemProdutoUmaVez(item); });
}

ItemExcluido ExcluiItemProduto(const QString& serie, const QString& nfnr, double nrItem)
{
    return db::Repete(BancoDados(), [&] { return ExcluiItemProdutoUmaVez(serie, nfnr, nrItem); });
}

std::optional<double> DevolucaoEstoqueItem(const QString& movest, const QString& tipop, double qtde,
                                           double qtumGravado, const QString& codigo, const QString& un)
{
    if (!movest.startsWith(u'1'))
        return std::nullopt;
    const double fator = qtumGravado != 0 ? qtumGravado : FatorUnidade(codigo, un);
    if (const auto v = VariacaoEstoque(tipop, qtde * fator))
        return -*v;
    return std::nullopt;
}

ProdutosDaNota::ProdutosDaNota(db::Database& dados, const CadastroProdutos& cadastro)
{
    if (!cadastro.valido())
        return;
    const db::DatabasePtr produtos = cadastro.banco();
    if (produtos.get() != &dados && produtos->path() != dados.path()) {
        esquema_ = QStringLiteral("produtos_externos");
        anexo_.emplace(dados, produtos->path(), esquema_);
    }
}

static QStringList MovimentaEstoqueDaNota(db::Database& dados, const CadastroProdutos& cadastro,
                                          const ProdutosDaNota& produtos, const QString& serie, const QString& nfnr,
                                          double sentido)
{
    struct Item {
        QString codigo, movest, tipop, un;
        double qtde, qtum;
    };
    std::vector<Item> itens;
    {
        db::Recordset rs = dados.OpenRecordset(
            QStringLiteral("select tipoprod, cdbarra, qtde, movest, tipop, qtum, un from nf_corpo where nfnr = ? and "
                           "serie = ? order by tipoprod"),
            {nfnr, serie});
        for (; !rs.Eof(); rs.MoveNext())
            if (rs["tipoprod"].toString() == QLatin1String("P"))
                itens.push_back({rs["cdbarra"].toString(), rs["movest"].toString(), rs["tipop"].toString(),
                                 rs["un"].toString(), rs["qtde"].toDouble(), rs["qtum"].toDouble()});
    }
    QStringList semProduto;
    const QString existe =
        QStringLiteral("select count(*) from %1.produtos where %2 = ?").arg(produtos.esquema(), cadastro.chave);
    const QString movimenta = cadastro.SqlMovimenta(produtos.esquema());
    for (const Item& i : itens) {
        if (!cadastro.valido() || dados.Scalar(existe, {i.codigo}).toInt() == 0) {
            semProduto << i.codigo;
            continue;
        }
        if (const auto delta = DevolucaoEstoqueItem(i.movest, i.tipop, i.qtde, i.qtum, i.codigo, i.un))
            dados.Execute(movimenta, {sentido * *delta, i.codigo});
    }
    return semProduto;
}

QStringList DevolveEstoqueDaNota(db::Database& dados, const CadastroProdutos& cadastro, const ProdutosDaNota& produtos,
                                 const QString& serie, const QString& nfnr)
{
    return MovimentaEstoqueDaNota(dados, cadastro, produtos, serie, nfnr, 1);
}

QStringList RetomaEstoqueDaNota(db::Database& dados, const CadastroProdutos& cadastro, const ProdutosDaNota& produtos,
                                const QString& serie, const QString& nfnr)
{
    return MovimentaEstoqueDaNota(dados, cadastro, produtos, serie, nfnr, -1);
}

}  // namespace saida
