#include "nfe/tabela_ncm.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace tabela_ncm {

namespace {

struct VigenciaNcm {
    QDate inicio, fim;
};

struct TabelaNcmPublicada {
    QHash<QString, QList<VigenciaNcm>> codigos;
    QDate primeiroInicio;
    QDate edicao;
};

// Read once: about ten thousand codes. Header line "codigo inicio fim" and the edition, then one line per code
// and period, the dates as the publication gives them (dd/mm/yyyy, 31/12/9999 for no end).
const TabelaNcmPublicada& TabelaCarregada()
{
    static const TabelaNcmPublicada tabela = [] {
        TabelaNcmPublicada t;
        QFile f(QStringLiteral(":/data/ncm.tsv"));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return t;
        // The header, with the edition it was taken from: its first date is the edition's day.
        const QString cabecalho = QString::fromUtf8(f.readLine());
        static const QRegularExpression data(QStringLiteral("(\\d{2}/\\d{2}/\\d{4})"));
        if (const auto m = data.match(cabecalho); m.hasMatch())
            t.edicao = QDate::fromString(m.captured(1), QStringLiteral("dd/MM/yyyy"));
        while (!f.atEnd()) {
            const QString linha = QString::fromUtf8(f.readLine()).trimmed();
            const QStringList c = linha.split(u'\t');
            if (c.size() < 3 || c[0].size() != 8)
                continue;
            const QDate inicio = QDate::fromString(c[1], QStringLiteral("dd/MM/yyyy"));
            const QDate fim = QDate::fromString(c[2], QStringLiteral("dd/MM/yyyy"));
            t.codigos[c[0]].append({inicio, fim});
            if (inicio.isValid() && (!t.primeiroInicio.isValid() || inicio < t.primeiroInicio))
                t.primeiroInicio = inicio;
        }
        return t;
    }();
    return tabela;
}

}  // namespace

bool EmVigor(const QString& ncm, const QDate& dia)
{
    const QString codigo = ncm.trimmed();
    if (codigo.size() != 8)
        return false;
    const auto it = TabelaCarregada().codigos.constFind(codigo);
    if (it == TabelaCarregada().codigos.constEnd())
        return false;
    for (const VigenciaNcm& v : *it)
        if ((!v.inicio.isValid() || !dia.isValid() || v.inicio <= dia) && (!v.fim.isValid() || !dia.isValid() || dia <= v.fim))
            return true;
    return false;
}

bool Cobre(const QDate& dia)
{
    const TabelaNcmPublicada& t = TabelaCarregada();
    return !t.codigos.isEmpty() && (!dia.isValid() || !t.primeiroInicio.isValid() || t.primeiroInicio <= dia);
}

QDate Edicao()
{
    return TabelaCarregada().edicao;
}

namespace {

QString DataBr(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate DataIso(const QVariant& v)
{
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

}  // namespace

ConsultaNcm::ConsultaNcm(const db::DatabasePtr& dados, const QDate& dia) : dados_(dados), dia_(dia)
{
    if (!dados_)
        return;
    try {
        ibptVazia_ = !dados_->Scalar(QStringLiteral("select 1 from indibt limit 1")).isValid();
        if (!ibptVazia_) {
            const QString d = dia_.toString(Qt::ISODate);
            ibptVigente_ = dados_->Scalar(QStringLiteral("select 1 from indibt where vigenciainicio <= ? and "
                                                         "substr(vigenciafim, 1, 10) >= ? limit 1"),
                                          {d, d})
                               .isValid();
            ibptAte_ = DataIso(dados_->Scalar(QStringLiteral("select max(vigenciafim) from indibt")));
        }
    } catch (const db::DbError&) {
        dados_.reset();  // no IBPT table to read: the published one alone answers
        ibptVazia_ = true;
    }
}

QList<ConsultaNcm::LinhaIbpt> ConsultaNcm::LinhasIbpt(const QString& ncm)
{
    QList<LinhaIbpt> linhas;
    if (!dados_ || ibptVazia_)
        return linhas;
    try {
        auto rs = dados_->OpenRecordset(
            QStringLiteral("select vigenciainicio, vigenciafim from indibt where ncm = ?"), {ncm});
        for (; !rs.Eof(); rs.MoveNext()) {
            LinhaIbpt l;
            l.inicio = DataIso(rs[0].toString());
            l.fim = DataIso(rs[1].toString());
            // A row that ends before it starts came from a damaged file the import once let in:
            // it tells that the code existed, as an undated row does, not when.
            l.datada = l.inicio.isValid() && l.fim.isValid() && l.inicio <= l.fim;
            linhas.append(l);
        }
    } catch (const db::DbError&) {
    }
    return linhas;
}

Parecer ConsultaNcm::Confere(const QString& ncmLido)
{
    const QString ncm = ncmLido.trimmed();
    if (const auto it = vistos_.constFind(ncm); it != vistos_.constEnd())
        return *it;
    const TabelaNcmPublicada& t = TabelaCarregada();
    const QString nomenclatura = QStringLiteral("tabela de NCM");
    const bool cobre = Cobre(dia_);
    Parecer p;
    const auto responde = [&](Parecer::Tipo tipo, const QDate& data, const QString& tabela) {
        p = {tipo, data, tabela};
        vistos_.insert(ncm, p);
        return p;
    };
    // The published nomenclature, for the days it speaks for: a code in force, ended, or not
    // yet in force by the acts it lists.
    if (cobre) {
        if (EmVigor(ncm, dia_))
            return responde(Parecer::Conhecido, {}, nomenclatura);
        if (const auto it = t.codigos.constFind(ncm); it != t.codigos.constEnd() && dia_.isValid()) {
            QDate ultimo, primeiro;
            for (const VigenciaNcm& v : *it) {
                if (v.fim.isValid() && (!ultimo.isValid() || v.fim > ultimo))
                    ultimo = v.fim;
                if (v.inicio.isValid() && (!primeiro.isValid() || v.inicio < primeiro))
                    primeiro = v.inicio;
            }
            if (primeiro.isValid() && dia_ < primeiro)
                return responde(Parecer::AindaNao, primeiro, nomenclatura);
            if (ultimo.isValid() && ultimo < dia_)
                return responde(Parecer::Extinto, ultimo, nomenclatura);
        }
    }
    // The IBPT table: a row vouches for its own validity; a dated row that ended while the
    // table as a whole still runs is a code that ended.
    const QString ibpt = QStringLiteral("tabela IBPT");
    QDate fimIbpt;
    for (const LinhaIbpt& l : LinhasIbpt(ncm)) {
        if (!l.datada || !dia_.isValid() || (l.inicio <= dia_ && dia_ <= l.fim))
            return responde(Parecer::Conhecido, {}, ibpt);
        if (l.fim < dia_ && (!fimIbpt.isValid() || l.fim > fimIbpt))
            fimIbpt = l.fim;
    }
    if (fimIbpt.isValid() && ibptVigente_)
        return responde(Parecer::Extinto, fimIbpt, ibpt);
    if (ibptVigente_)
        return responde(Parecer::Inexistente, {}, ibpt);
    // Only a table that is not older than the document proves that the code does not exist.
    if (cobre && (!t.edicao.isValid() || !dia_.isValid() || dia_ <= t.edicao))
        return responde(Parecer::Inexistente, {}, nomenclatura);
    if (!cobre && ibptVazia_)  // before the shipped edition's days, with no IBPT table, nothing is known
        return responde(Parecer::Conhecido, {}, {});
    QString tabelas;
    if (cobre)
        tabelas = QStringLiteral("na tabela de NCM do programa (edição de %1)").arg(DataBr(t.edicao));
    if (!ibptVazia_) {
        const QString sobreIbpt = ibptAte_.isValid()
                                      ? QStringLiteral("na tabela IBPT da instalação (vigente até %1)").arg(DataBr(ibptAte_))
                                      : QStringLiteral("na tabela IBPT da instalação (importada sem as datas de vigência)");
        tabelas = tabelas.isEmpty() ? sobreIbpt : tabelas + QStringLiteral(" nem ") + sobreIbpt;
    }
    return responde(Parecer::Incerto, {}, tabelas);
}

}  // namespace tabela_ncm
