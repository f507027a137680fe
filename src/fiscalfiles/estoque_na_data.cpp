#include "fiscalfiles/estoque_na_data.h"

#include "invoice/estoque_item.h"
#include "invoice/item_nota.h"
#include "platform/vb.h"

namespace estoquedata {

namespace {

QString Chave(const QString& codigo)
{
    return vb::Trim(codigo).toLower();
}

}  // namespace

EstoqueNaData::EstoqueNaData(db::Database& dados, const QDate& dia)
{
    // Dates are kept as ISO text, some with the time after them: "after the day" is from the
    // next day's first moment on.
    const QString seguinte = db::DateIso(dia.addDays(1));
    if (saida::CadastroProdutos::Atual().layout == saida::LayoutProdutos::Proprio) {
        db::Recordset rs = dados.OpenRecordset(
            QStringLiteral("select c.cdbarra, c.movest, c.tipop, c.qtde, c.qtum, c.un from nf_dados d join nf_corpo c "
                           "on c.nfnr = d.nfnr and c.serie = d.serie and c.tipoprod = 'P' where d.dte >= ? and "
                           "upper(trim(coalesce(d.ok, ''))) not in ('C', 'D', 'I')"),
            {seguinte});
        for (; !rs.Eof(); rs.MoveNext()) {
            // What saving the row took is what giving it back returns, with the sign turned.
            if (const auto devolve =
                    saida::DevolucaoEstoqueItem(rs["movest"].toString(), rs["tipop"].toString(), rs["qtde"].toDouble(),
                                                rs["qtum"].toDouble(), rs["cdbarra"].toString(), rs["un"].toString()))
                depois_[Chave(rs["cdbarra"].toString())] -= *devolve;
        }
    }
    // A purchase is in the company's stock from the day it was entered (dtl), whatever day the
    // supplier issued it on. A row kept without an entry date counts from its issue date, the day
    // these files always read for it: the stock already declared for past periods stays as
    // declared.
    db::Recordset e = dados.OpenRecordset(
        QStringLiteral("select cdbarra, qtde from entrada where coalesce(nullif(trim(dtl), ''), dte) >= ? and "
                       "trim(coalesce(movimenta, '')) like '1%'"),
        {seguinte});
    for (; !e.Eof(); e.MoveNext())
        depois_[Chave(e["cdbarra"].toString())] += e["qtde"].toDouble();
}

QVariant EstoqueNaData::quantidade(const QString& codigo, const QVariant& atual) const
{
    const auto it = depois_.constFind(Chave(codigo));
    if (it == depois_.constEnd())
        return atual;
    const double agora = atual.isNull() || !atual.isValid() ? 0.0 : atual.toDouble();
    // To the thousandth the files carry: sums of decimal quantities leave binary dust behind.
    return vb::RoundHalfUp(agora - it.value(), 6);
}

}  // namespace estoquedata
