#include "fiscalfiles/bloco_k.h"

#include "fiscalfiles/efd_registro.h"
#include "platform/vb.h"

#include <algorithm>

namespace blocok {

QString VersaoLeiaute(const QDate& inicio)
{
    // Block K came with "010" (2016); the latest version this system knows is 2026's "020".
    const int ano = std::clamp(inicio.year(), 2016, 2026);
    return QStringLiteral("%1").arg(10 + ano - 2016, 3, 10, QLatin1Char('0'));
}

QStringList Linhas(db::Database& dados, const Cabecalho& c, QStringList* negativos)
{
    const QString ini = efd::Data(c.inicio), fim = efd::Data(c.fim);
    QStringList l;
    l << efd::Registro(QStringLiteral("0000"),
                       {VersaoLeiaute(c.inicio), c.finalidade.left(1), ini, fim, c.nome, efd::Digitos(c.cnpj),
                        QString(), c.uf, efd::Digitos(c.ie), c.codMun, QString(), QString(), c.perfil.left(1),
                        c.atividade.left(1)});
    l << QStringLiteral("|0001|0|") << QStringLiteral("|K001|0|");
    l << efd::Registro(QStringLiteral("K100"), {ini, fim});
    int linhasK = 2;
    db::Recordset rs = dados.OpenRecordset(QStringLiteral("select cdbarra, qtde from produtos order by cdbarra"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant qtde = rs["qtde"].value();
        if (!qtde.isNull() && qtde.toDouble() < 0) {
            if (negativos)
                *negativos << rs["cdbarra"].toString() + QStringLiteral(" (") +
                                  efd::Valor(qtde, QStringLiteral("####0.00")) + u')';
            continue;
        }
        // A product without a quantity keeps the field empty, as it is in the register.
        const QString q = qtde.isNull() ? QString() : efd::Valor(qtde, QStringLiteral("####0.00"));
        l << efd::Registro(QStringLiteral("K200"), {fim, rs["cdbarra"].toString(), q, QStringLiteral("0"), QString()});
        ++linhasK;
    }
    rs.Close();
    l << efd::Registro(QStringLiteral("K990"), {QString::number(linhasK + 1)});
    return l;
}

QString NomeArquivo(const QString& cnpj, const QDate& inicio)
{
    return efd::Digitos(cnpj) + u'_' + inicio.toString(QStringLiteral("MMyyyy")) + QStringLiteral("_K.txt");
}

}  // namespace blocok
