#include "fiscalfiles/bloco_k.h"

#include "fiscalfiles/efd_registro.h"
#include "fiscalfiles/estoque_na_data.h"
#include "fiscalfiles/verificador_efd.h"
#include "platform/vb.h"

#include <algorithm>

namespace blocok {

namespace {

// The layout versions of the EFD ICMS/IPI (table 3.1.1 of the layout's manual), each from the
// first day of the periods it takes, in the order they came. A new layout is a new row with
// its act.
struct VersaoBlocoK {
    QDate desde;
    const char* codigo;
};
const VersaoBlocoK kVersoesBlocoK[] = {
    // Block K came with "010" (Ato COTEPE/ICMS 44/2015), one layout a year after it.
    {QDate(2016, 1, 1), "010"}, {QDate(2017, 1, 1), "011"}, {QDate(2018, 1, 1), "012"},
    {QDate(2019, 1, 1), "013"}, {QDate(2020, 1, 1), "014"}, {QDate(2021, 1, 1), "015"},
    {QDate(2022, 1, 1), "016"}, {QDate(2023, 1, 1), "017"}, {QDate(2024, 1, 1), "018"},
    {QDate(2025, 1, 1), "019"},
    // NT EFD ICMS IPI 2025.001, Ato COTEPE/ICMS 79/2025.
    {QDate(2026, 1, 1), "020"},
    // NT EFD ICMS IPI 2026.001 v1.0, Ato COTEPE/ICMS 69/2026: valid from 01/01/2027.
    {QDate(2027, 1, 1), "021"},
};

}  // namespace

QString VersaoLeiaute(const QDate& inicio)
{
    // A period before block K is written in its first layout.
    const VersaoBlocoK* v = &kVersoesBlocoK[0];
    for (const VersaoBlocoK& linha : kVersoesBlocoK)
        if (inicio >= linha.desde)
            v = &linha;
    return QString::fromLatin1(v->codigo);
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
        {"Inscr.Estadual", efd::Inscricao(c.ie, c.uf)},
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
                        QString(), c.uf, efd::Inscricao(c.ie, c.uf), c.codMun, QString(), QString(), c.perfil.left(1),
                        c.atividade.left(1)});
    l << QStringLiteral("|0001|0|") << QStringLiteral("|K001|0|");
    int linhasK = 2;
    // From the layout of 2023 the block says which of the guide's layouts it follows, right
    // after K001 when the block has data: this file is the stock balances alone (K100 and K200),
    // the layout restricted to them.
    if (VersaoLeiaute(c.inicio) >= QLatin1String(verificaefd::kVersaoK010)) {
        l << efd::Registro(QStringLiteral("K010"), {QStringLiteral("2")});
        ++linhasK;
    }
    l << efd::Registro(QStringLiteral("K100"), {ini, fim});
    // K200 declares the stock on DT_EST, the period's last day, not the register's today: a file
    // made in the next month would otherwise carry that month's movements.
    const estoquedata::EstoqueNaData naData(dados, c.fim);
    db::Recordset rs = dados.OpenRecordset(QStringLiteral("select cdbarra, qtde from produtos order by cdbarra"));
    for (; !rs.Eof(); rs.MoveNext()) {
        const QVariant qtde = naData.quantidade(rs["cdbarra"].toString(), rs["qtde"].value());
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
