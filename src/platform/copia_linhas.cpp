#include "platform/copia_linhas.h"

#include <QLocale>
#include <QSet>
#include <algorithm>

namespace copia {

namespace {

QString Aspas(const QString& n) { return QLatin1Char('"') + QString(n).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The table's columns as kept: every one but its rowid alias, which a row put back takes anew.
QStringList ColunasCopiadas(db::Database& banco, const QString& tabela)
{
    QStringList colunas;
    QString alias;
    int chaves = 0;
    auto rs = banco.OpenRecordset(QStringLiteral("select name, type, pk from pragma_table_info(?) order by cid"), {tabela});
    for (; !rs.Eof(); rs.MoveNext()) {
        const QString nome = rs["name"].toString();
        if (rs["pk"].value().toInt() > 0) {
            ++chaves;
            if (rs["type"].toString().trimmed().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                alias = nome;
        }
        colunas << nome;
    }
    if (chaves == 1 && !alias.isEmpty())
        colunas.removeOne(alias);
    return colunas;
}

// The expression that writes one row of the table as a JSON object of those columns: a function
// takes so many arguments only, so a wide table's further columns are inserted into the object.
QString ObjetoDaLinha(const QStringList& colunas)
{
    constexpr qsizetype kPorChamada = 60;
    QString objeto;
    for (qsizetype i = 0; i < colunas.size(); i += kPorChamada) {
        QStringList pares;
        for (const QString& c : colunas.mid(i, kPorChamada)) {
            const QString nome = QString(c).replace(u'\'', QStringLiteral("''"));
            pares << (i == 0 ? QStringLiteral("'%1', %2") : QStringLiteral("'$.\"%1\"', %2")).arg(nome, Aspas(c));
        }
        objeto = i == 0 ? QStringLiteral("json_object(%1)").arg(pares.join(QStringLiteral(", ")))
                        : QStringLiteral("json_insert(%1, %2)").arg(objeto, pares.join(QStringLiteral(", ")));
    }
    return objeto;
}

QString Onde(const Tabela& t) { return QStringLiteral(" where %1 = ? and %2 = ?").arg(Aspas(t.serie), Aspas(t.numero)); }

QVariantMap Objeto(db::Database& banco, const QString& json)
{
    QVariantMap o;
    auto rs = banco.OpenRecordset(QStringLiteral("select key, value from json_each(?)"), {json});
    for (; !rs.Eof(); rs.MoveNext())
        o.insert(rs["key"].toString(), rs["value"].value());
    return o;
}

bool Numero(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt: return true;
    default: return false;
    }
}

bool Vazio(const QVariant& v) { return !v.isValid() || v.isNull() || (!Numero(v) && v.toString().isEmpty()); }

// Two values of a column are the same: a number typed again ("3" over 3.0) or an empty text
// over none is no change.
bool Igual(const QVariant& a, const QVariant& b)
{
    if (Vazio(a) || Vazio(b))
        return Vazio(a) && Vazio(b);
    if (Numero(a) || Numero(b)) {
        bool oka = false, okb = false;
        const double da = a.toString().replace(u',', u'.').toDouble(&oka);
        const double dbl = b.toString().replace(u',', u'.').toDouble(&okb);
        if (oka && okb)
            return da == dbl;
    }
    return a.toString() == b.toString();
}

QStringList Textos(db::Database& banco, const QString& sql, const QVariantList& params)
{
    QStringList out;
    auto rs = banco.OpenRecordset(sql, params);
    for (; !rs.Eof(); rs.MoveNext())
        out << rs[0].toString();
    return out;
}

// What is in a and not in b, each row as often as it is there more.
QStringList LinhasQueSobram(QStringList a, const QStringList& b)
{
    for (const QString& s : b)
        a.removeOne(s);
    return a;
}

}  // namespace

void Guarda(db::Database& banco, const QString& destino, qint64 entrega, const QList<Tabela>& tabelas,
            const QString& serie, const QString& numero)
{
    for (const Tabela& t : tabelas) {
        const QStringList colunas = ColunasCopiadas(banco, t.nome);
        if (colunas.isEmpty())
            continue;  // a table an older file lacks holds no row of the document
        banco.Execute(QStringLiteral("insert into %1 (entrega, tabela, linha) select ?, ?, %2 from %3")
                              .arg(Aspas(destino), ObjetoDaLinha(colunas), Aspas(t.nome)) +
                          Onde(t) + QStringLiteral(" order by rowid"),
                      {entrega, t.nome, serie.trimmed(), numero.trimmed()});
    }
}

std::optional<Reposicao> Repoe(db::Database& banco, const QString& destino, qint64 entrega,
                               const QList<Tabela>& tabelas, const QString& serie, const QString& numero,
                               const QStringList& fixas)
{
    if (tabelas.isEmpty())
        return std::nullopt;
    const QString guardadas =
        QStringLiteral("select linha from %1 where entrega = ? and tabela = ? order by rowid").arg(Aspas(destino));
    const Tabela& cab = tabelas.front();
    const QStringList cabecalho = Textos(banco, guardadas + QStringLiteral(" limit 1"), {entrega, cab.nome});
    if (cabecalho.isEmpty())
        return std::nullopt;
    const QVariantList doc{serie.trimmed(), numero.trimmed()};
    Reposicao r;
    {
        const QVariantMap antes = Objeto(banco, cabecalho.front());
        QSet<QString> fixo;
        for (const QString& f : fixas)
            fixo.insert(f.toLower());
        QStringList nomes;
        QVariantList valores;
        auto rs = banco.OpenRecordset(QStringLiteral("select * from %1").arg(Aspas(cab.nome)) + Onde(cab) +
                                          QStringLiteral(" order by rowid limit 1"),
                                      doc);
        if (!rs.Eof()) {
            for (int i = 0; i < rs.FieldCount(); ++i) {
                const QString c = rs.FieldName(i);
                if (fixo.contains(c.toLower()) || !antes.contains(c))
                    continue;
                const QVariant agora = rs[i].value(), guardado = antes.value(c);
                if (Igual(agora, guardado))
                    continue;
                r.cabecalho.append({c, agora, guardado});
                nomes << Aspas(c) + QStringLiteral(" = ?");
                valores << guardado;
            }
        }
        rs.Close();
        if (!nomes.isEmpty())
            banco.Execute(QStringLiteral("update %1 set %2 where rowid = (select rowid from %1")
                                  .arg(Aspas(cab.nome), nomes.join(QStringLiteral(", "))) +
                              Onde(cab) + QStringLiteral(" order by rowid limit 1)"),
                          valores + doc);
    }
    for (qsizetype i = 1; i < tabelas.size(); ++i) {
        const Tabela& t = tabelas[i];
        const QStringList colunas = ColunasCopiadas(banco, t.nome);
        if (colunas.isEmpty())
            continue;
        const QStringList agora =
            Textos(banco, QStringLiteral("select %1 from %2").arg(ObjetoDaLinha(colunas), Aspas(t.nome)) + Onde(t) +
                              QStringLiteral(" order by rowid"),
                   doc);
        const QStringList antes = Textos(banco, guardadas, {entrega, t.nome});
        QStringList a = agora, b = antes;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        if (a == b)
            continue;
        Linhas l{t.nome, {}, {}};
        for (const QString& s : LinhasQueSobram(agora, antes))
            l.saem << Objeto(banco, s);
        for (const QString& s : LinhasQueSobram(antes, agora))
            l.voltam << Objeto(banco, s);
        r.linhas << l;
        banco.Execute(QStringLiteral("delete from %1").arg(Aspas(t.nome)) + Onde(t), doc);
        QStringList nomes, valores;
        for (const QString& c : colunas) {
            nomes << Aspas(c);
            valores << QStringLiteral("json_extract(linha, '$.%1')").arg(Aspas(c).replace(u'\'', QStringLiteral("''")));
        }
        banco.Execute(QStringLiteral("insert into %1 (%2) select %3 from %4 where entrega = ? and tabela = ? order by rowid")
                          .arg(Aspas(t.nome), nomes.join(QStringLiteral(", ")), valores.join(QStringLiteral(", ")),
                               Aspas(destino)),
                      {entrega, t.nome});
    }
    return r;
}

QString Mostra(const QVariant& valor)
{
    if (Vazio(valor))
        return QStringLiteral("(vazio)");
    if (valor.typeId() == QMetaType::Double || valor.typeId() == QMetaType::Float) {
        // Two places at least, as amounts are read; more only when the value has them.
        QString t = QString::number(valor.toDouble(), 'f', 4);
        while (t.endsWith(u'0') && t.indexOf(u'.') >= 0 && t.size() - t.indexOf(u'.') > 3)
            t.chop(1);
        const int casas = int(t.size() - t.indexOf(u'.') - 1);
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor.toDouble(), 'f', casas);
    }
    return valor.toString().trimmed();
}

}  // namespace copia
