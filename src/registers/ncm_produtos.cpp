#include "registers/ncm_produtos.h"

#include "platform/vb.h"

namespace ncmprod {

Selecao NcmIgual(const QString& ncm)
{
    return {QStringLiteral("ncm = ?"), {ncm}};
}

Selecao NcmComeca(const QString& prefixo)
{
    QString p;
    for (const QChar c : prefixo) {
        if (c == u'%' || c == u'_' || c == u'\\')
            p += u'\\';
        p += c;
    }
    return {QStringLiteral("ncm like ? || '%' escape '\\'"), {p}};
}

QString SqlLista(const Selecao& s, const QString& ordem)
{
    return QStringLiteral("select *, rowid as rid from produtos where %1 order by %2").arg(s.where, ordem);
}

int Atualiza(const db::DatabasePtr& banco, const Selecao& s, const Valores& valores)
{
    if (valores.empty())
        return 0;
    QStringList sets;
    QVariantList params;
    for (const auto& [coluna, valor] : valores) {
        sets << coluna + QStringLiteral(" = ?");
        params << valor;
    }
    params << s.params;
    db::Transaction t(banco);
    const int n = banco->Execute(
        QStringLiteral("update produtos set %1 where %2").arg(sets.join(QStringLiteral(", ")), s.where), params);
    t.Commit();
    return n;
}

std::optional<QString> CstDoCsosn(const QString& csosn)
{
    if (csosn == u"101" || csosn == u"102" || csosn == u"103")
        return QStringLiteral("00");
    if (csosn == u"201" || csosn == u"202" || csosn == u"203")
        return QStringLiteral("10");
    if (csosn == u"300" || csosn == u"900")
        return QStringLiteral("90");
    if (csosn == u"400")
        return QStringLiteral("40");
    if (csosn == u"500")
        return QStringLiteral("60");
    return std::nullopt;
}

QString CsosnDoCst(const QString& cst)
{
    if (cst == u"00" || cst == u"20")
        return QStringLiteral("102");
    if (cst == u"10" || cst == u"30" || cst == u"60" || cst == u"70")
        return QStringLiteral("500");
    return QStringLiteral("400");
}

}  // namespace ncmprod
