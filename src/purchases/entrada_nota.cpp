#include "purchases/entrada_nota.h"

#include "invoice/controle_dados.h"
#include "invoice/estoque_item.h"
#include "invoice/item_nota.h"
#include "invoice/saida_quadro.h"
#include "platform/fs.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"

namespace compras {

QString PastaXmlCompras(const QString& pastaDados)
{
    return fs::Folder(pastaDados) + QStringLiteral("xml-compras/");
}

QString EntradaParte(const QString& nome, const QVariant& codigo)
{
    return saida::LinhaLista40(nome, vb::CStr(codigo));
}

QString NomeDaEntrada(const QString& entrada) { return vb::Mid(entrada, 1, 40); }

QString CodigoDaEntrada(const QString& entrada) { return vb::Mid(entrada, 42, 50); }

bool MovimentaEstoque(const QString& movimenta) { return movimenta.startsWith(u'1'); }

Condicao CondicaoNota(const QString& codigoFornecedor, const QString& nrnf, const QString& serie)
{
    const auto c = fiscal::CriterioLike(QStringLiteral("cdfor"), codigoFornecedor);
    Condicao r{c.sql + QStringLiteral(" and nrnf = ? and serie = ?"), c.params};
    r.params << nrnf << serie;
    return r;
}

namespace {

QDate Data(const QVariant& v) { return QDate::fromString(v.toString().left(10), Qt::ISODate); }

}  // namespace

std::optional<CabecalhoNota> ProcuraNota(db::Database& d, const QString& codigoFornecedor,
                                         const QString& nrnf, const QString& serie)
{
    const auto c = fiscal::CriterioLike(QStringLiteral("cdfor"), codigoFornecedor);
    QVariantList params = c.params;
    params << nrnf << serie;
    auto rs = d.OpenRecordset(QStringLiteral("select ok, dte, dts, dtl, cfop, cdcli from entrada where ") +
                                  c.sql +
                                  QStringLiteral(" and nrnf = ? and substr(serie, 1, 3) = ? "
                                                 "order by cdfor, nrnf, serie limit 1"),
                              params);
    if (rs.Eof())
        return std::nullopt;
    CabecalhoNota h;
    h.ok = rs["ok"].toString();
    h.dte = Data(rs["dte"].value());
    h.dts = Data(rs["dts"].value());
    h.dtl = Data(rs["dtl"].value());
    h.cfop = rs["cfop"].toString();
    h.cdcli = rs["cdcli"].value();
    return h;
}

Condicao FonteItens(const QString& codigoFornecedor, const QString& nrnf, const QString& serie)
{
    auto c = CondicaoNota(codigoFornecedor, nrnf, serie);
    c.sql = QStringLiteral("select *, rowid as rid from entrada where ") + c.sql +
            QStringLiteral(" order by rowid");
    return c;
}

TotaisNota SomaItens(db::Recordset& rs)
{
    TotaisNota t;
    if (rs.RecordCount() == 0)
        return t;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext()) {
        ++t.itens;
        t.qtde += rs["qtde"].toDouble();
        t.valor += rs["vrt"].toDouble();
    }
    rs.MoveFirst();
    return t;
}

namespace {

ItemGravado GravaItemEntradaUmaVez(const ItemEntrada& item)
{
    // The purchase entry keeps the stock of the own register, where its lookup finds products.
    const auto cadastro = saida::CadastroProdutos::Proprio();
    saida::TransacaoItem t(cadastro);
    db::Database& d = t.dados();
    ItemGravado r;

    const bool movimenta = MovimentaEstoque(item.movimenta);
    const std::optional<double> custo =
        movimenta && (item.qtde > 0 || item.custoSempre) ? std::optional<double>(item.vru) : std::nullopt;
    // The cost the save replaces, kept on the row so that cancelling the item can give it back.
    QVariant custoAnterior;
    if (custo) {
        auto p = cadastro.Abre(item.cdbarra);
        if (!p.Eof())
            custoAnterior = p["custo"].IsNull() ? QVariant(0.0) : QVariant(p["custo"].toDouble());
    }

    auto rs = d.OpenRecordset(QStringLiteral("select * from entrada where 1 = 0"));
    rs.AddNew();
    rs["cfop"] = item.cfop;
    rs["cdfor"] = item.cdfor;
    rs["nmfor"] = item.nmfor;
    rs["nrnf"] = item.nrnf;
    rs["serie"] = item.serie;
    rs["dte"] = db::DateIso(item.dte);
    rs["dts"] = db::DateIso(item.dts);
    rs["dtl"] = db::DateIso(item.dtl);
    rs["cdpro"] = item.cdpro;
    rs["cdbarra"] = item.cdbarra;
    rs["dspro"] = item.dspro;
    rs["un"] = item.un;
    rs["cfopro"] = item.cfopro;
    rs["cfopnf"] = item.cfopnf;
    rs["Icms"] = item.icms;
    rs["ipi"] = item.ipi;
    rs["qtde"] = item.qtde;
    rs["vru"] = item.vru;
    rs["vrt"] = item.vrt;
    rs["movimenta"] = item.movimenta;
    rs["cdcli"] = item.cdcli;
    rs["ok"] = QStringLiteral("N");
    rs["custoant"] = custoAnterior;
    if (item.st) {
        rs["bcstret"] = item.st->base;
        rs["pst"] = item.st->aliquota;
        rs["vicmssubst"] = item.st->icmsSubstituto;
        rs["vicmsstret"] = item.st->valor;
    }
    if (item.icmsDeclarado) {
        rs["bcicms"] = item.icmsDeclarado->base;
        rs["vricms"] = item.icmsDeclarado->valor;
        rs["rbcicms"] = item.icmsDeclarado->reducao;
    }
    if (!item.chave.trimmed().isEmpty())
        rs["chave"] = item.chave.trimmed();
    rs.Update();
    r.linha = d.Scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();

    if (movimenta) {
        r.produtoAchado = t.Movimenta(item.cdbarra, item.qtde, custo);
        // Nothing was moved for a product that is not there: the row says so, or cancelling it
        // once the product is back would take out what was never put in.
        if (!r.produtoAchado)
            d.Execute(QStringLiteral("update entrada set movimenta = ?, custoant = null where rowid = ?"),
                      {QStringLiteral("0 - Não"), r.linha});
    }
    t.Commit();
    return r;
}

ItemExcluido ExcluiItemEntradaUmaVez(qint64 linha)
{
    const auto cadastro = saida::CadastroProdutos::Proprio();
    saida::TransacaoItem t(cadastro);
    db::Database& d = t.dados();
    ItemExcluido r;

    auto rs = d.OpenRecordset(
        QStringLiteral("select cdpro, cdbarra, dspro, movimenta, qtde, vru, custoant from entrada where rowid = ?"),
        {linha});
    if (rs.Eof())
        return r;
    r.cdpro = rs["cdpro"].toString();
    r.dspro = rs["dspro"].toString();
    const QString cdbarra = rs["cdbarra"].toString();
    const bool movimenta = MovimentaEstoque(rs["movimenta"].toString());
    const double qtde = rs["qtde"].toDouble();
    const double vru = rs["vru"].toDouble();
    const QVariant custoAnterior = rs["custoant"].value();
    rs.Close();

    // The cost this save replaced comes back while the product still carries the save's own
    // cost and no later purchase row of the product set a cost of its own.
    std::optional<double> custo;
    if (movimenta && !custoAnterior.isNull()) {
        auto p = cadastro.Abre(cdbarra);
        const bool custoDoItem = !p.Eof() && !p["custo"].IsNull() && p["custo"].toDouble() == vru;
        p.Close();
        if (custoDoItem &&
            !d.Scalar(QStringLiteral("select 1 from entrada where cdbarra = ? and rowid > ? and custoant is not null "
                                     "limit 1"),
                      {cdbarra, linha})
                 .isValid())
            custo = custoAnterior.toDouble();
    }
    if (movimenta)
        r.produtoAchado = t.Movimenta(cdbarra, -qtde, custo);
    d.Execute(QStringLiteral("delete from entrada where rowid = ?"), {linha});
    t.Commit();
    r.excluido = true;
    return r;
}

}  // namespace

// Another workstation's short writes may keep the file a while: each unit of work is tried
// again whole.
ItemGravado GravaItemEntrada(const ItemEntrada& item)
{
    return db::Repete(saida::BancoDados(), [&] { return GravaItemEntradaUmaVez(item); });
}

ItemExcluido ExcluiItemEntrada(qint64 linha)
{
    return db::Repete(saida::BancoDados(), [&] { return ExcluiItemEntradaUmaVez(linha); });
}

int EncerraNota(db::Database& d, const QString& codigoFornecedor, const QString& nrnf, const QString& serie)
{
    const auto c = CondicaoNota(codigoFornecedor, nrnf, serie);
    const QString sql = QStringLiteral("update entrada set ok = 'S' where ") + c.sql;
    return db::Repete(d.shared_from_this(), [&] { return d.Execute(sql, c.params); });
}

bool AmpliaNumeroNF(db::Database& d)
{
    // A text column of SQLite has no width: the number is widened where it is missing only,
    // and no stored number passes through a narrower column on the way.
    return d.EnsureSchema(QStringLiteral("select nrnf from entrada where 0 = 1"),
                          {QStringLiteral("alter table entrada add column Nrnf TEXT COLLATE NOCASE")});
}

}  // namespace compras
