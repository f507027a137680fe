/*
 * Answers whether a tax is in force on a given day, from a tab-separated table embedded in the
 * program. The table is parsed on first use and kept for the whole run, and the queries scan it in
 * file order. A table that cannot be opened is empty, so every tax then counts as in force.
 */
#include "invoice/vigencia_tributos.h"

#include "platform/clock.h"

#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace saida {

// Text in another form, blank included, gives an invalid date, which DiaNoPeriodo takes as an open
// end.
QDate DiaDaTabela(const QString& texto)
{
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}

// Both ends are inclusive: a period ending 31/12/2030 holds that day but not 01/01/2031.
bool DiaNoPeriodo(const QDate& dia, const QDate& inicio, const QDate& fim)
{
    return (!inicio.isValid() || inicio <= dia) && (!fim.isValid() || dia <= fim);
}

std::vector<VigenciaTributo> LeVigenciasTributos(const QByteArray& texto)
{
    std::vector<VigenciaTributo> t;
    const QList<QByteArray> linhas = texto.split('\n');
    for (qsizetype i = 1; i < linhas.size(); ++i) {  // the first line is the header
        const QStringList c = QString::fromUtf8(linhas.at(i)).split(u'\t');
        if (c.size() < 4 || c[0].trimmed().isEmpty())
            continue;
        // The upper case matters: the PIS lookups below compare the name exactly.
        t.push_back({c[0].trimmed().toUpper(), DiaDaTabela(c[1]), DiaDaTabela(c[2]), c[3].trimmed()});
    }
    return t;
}

const std::vector<VigenciaTributo>& VigenciasTributos()
{
    static const std::vector<VigenciaTributo> tabela = [] {
        QFile f(QStringLiteral(":/data/tributos-vigencia.tsv"));
        return f.open(QIODevice::ReadOnly) ? LeVigenciasTributos(f.readAll()) : std::vector<VigenciaTributo>{};
    }();
    return tabela;
}

bool TributoEmVigor(const QString& tributo, const QDate& dia)
{
    // The first row of the tax decides; later rows for it are not reached.
    for (const VigenciaTributo& v : VigenciasTributos())
        if (v.tributo.compare(tributo, Qt::CaseInsensitive) == 0)
            return DiaNoPeriodo(dia, v.inicio, v.fim);
    return true;
}

bool PisCofinsEmVigor(const QDate& dia)
{
    const QDate d = dia.isValid() ? dia : clk::Date();
    return TributoEmVigor(QStringLiteral("PIS"), d) && TributoEmVigor(QStringLiteral("COFINS"), d);
}

QDate FimDePisCofins()
{
    // The stored end is the last day in force, so the day after it is returned.
    for (const VigenciaTributo& v : VigenciasTributos())
        if (v.tributo == QLatin1String("PIS") && v.fim.isValid())
            return v.fim.addDays(1);
    return {};
}

QDate DiaDasContribuicoes(const QDate& documento, const QString& cfop, const QDate& registro)
{
    return cfop.trimmed().startsWith(u'3') && registro.isValid() ? registro : documento;
}

QString AtoDoFimDePisCofins()
{
    // "Lei X (art. 1)" gives "Lei X"; the copy leaves the shared table intact.
    for (const VigenciaTributo& v : VigenciasTributos())
        if (v.tributo == QLatin1String("PIS"))
            return QString(v.fonte).remove(QRegularExpression(QStringLiteral(" *\\([^)]*\\)"))).trimmed();
    return {};
}

}  // namespace saida
