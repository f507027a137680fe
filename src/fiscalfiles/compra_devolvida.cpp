#include "fiscalfiles/compra_devolvida.h"

#include "invoice/impostos_item.h"
#include "nfe/estado_nfe.h"

namespace compradevolvida {

std::optional<ItemComprado> ItemDaCompraDevolvida(db::Database& banco, const QString& serie, const QString& nfnr,
                                                  const QString& produto)
{
    const QString codigo = produto.trimmed(), numero = nfnr.trimmed();
    if (codigo.isEmpty() || numero.isEmpty())
        return std::nullopt;
    for (const QString& chave : saida::ChavesReferenciadasDaNota(banco, serie, numero)) {
        const auto nota = nfe::estado::NumeroDaChave(banco.shared_from_this(), chave);
        if (!nota)
            continue;
        db::Recordset it = banco.OpenRecordset(
            QStringLiteral("select cstpis, cstcf, PPIS, PCOFINS, cfop from nf_corpo where cdbarra = ? and serie = ? and "
                           "cast(nfnr as integer) = ? and tipoprod = 'P' and tipop like '1%' order by NrItemNF limit 1"),
            {codigo, nota->serie, nota->numero.toLongLong()});
        if (it.Eof())
            continue;
        ItemComprado c;
        c.cstPis = it["cstpis"].toString();
        c.cstCofins = it["cstcf"].toString();
        c.aliquotaPis = it["PPIS"].toDouble();
        c.aliquotaCofins = it["PCOFINS"].toDouble();
        c.importacao = it["cfop"].toString().trimmed().startsWith(u'3');
        return c;
    }
    return std::nullopt;
}

}  // namespace compradevolvida
