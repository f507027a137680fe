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

QStringList CamposSemValor(const Cabecalho& c)
{
    QStringList faltam;
    const std::pair<const char*, QString> campos[] = {
        {"Tipo Arquivo", vb::Trim(c.finalidade.left(1))},
        {"Perfil", vb::Trim(c.perfil.left(1))},
        {"Tipo de Atividade", vb::Trim(c.atividade.left(1))},
        {"Razão Social", vb::Trim(c.nome)},
        {"Cnpj", efd::Documento(c.cnpj)},
        {"Inscr.Estadual", efd::Digitos(c.ie)},
        {"UF", vb::Trim(c.uf)},
        {"Cod.Municipio", vb::Trim(c.codMun)},
    };
    for (const auto& [rotulo, valor] : campos)
        if (valor.isEmpty())
            faltam << QString::fromUtf8(rotulo);
    return faltam;
}

QStringList Linhas(db::Database& dados, const Cabecalho& c, QStringList* negativos)
{
    const QString ini = efd::Data(c.inicio), fim = efd::Data(c.fim);
    QStringList l;
    l << efd::Registro(QStringLiteral("0000"),
                       {VersaoLeiaute(c.inicio), c.finalidade.left(1), ini, fim, c.nome, efd::Documento(c.cnpj),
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
        // A product without a quantity has none in stock: the layout requires the field.
        const QString q = efd::Valor(qtde.isNull() ? QVariant(0.0) : qtde, QStringLiteral("####0.00"));
        l << efd::Registro(QStringLiteral("K200"), {fim, rs["cdbarra"].toString(), q, QStringLiteral("0"), QString()});
        ++linhasK;
    }
    rs.Close();
    l << efd::Registro(QStringLiteral("K990"), {QString::number(linhasK + 1)});
    return l;
}

QString NomeArquivo(const QString& cnpj, const QDate& inicio)
{
    return efd::Documento(cnpj) + u'_' + inicio.toString(QStringLiteral("MMyyyy")) + QStringLiteral("_K.txt");
}

}  // namespace blocok
