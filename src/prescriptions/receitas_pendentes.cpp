#include "prescriptions/receitas_pendentes.h"

#include "platform/vb.h"
#include "reports/historico_nfs.h"

namespace receituario {

namespace {

constexpr int kLarguraPendentes = 80;

QString DataCurta(const QString& iso)
{
    const QDate d = QDate::fromString(iso.left(10), Qt::ISODate);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : iso;
}

QString LinhaPendente(const QString& codigo, const QString& descricao, const QString& nf, const QString& data)
{
    using histnfs::Texto;
    return histnfs::Junta({Texto(codigo, 10), Texto(descricao, 47), Texto(nf, 10), Texto(data, 10)});
}

}  // namespace

QString CabecalhoPendentes() { return LinhaPendente("Cod.Prod.", "Descrição", "Nf No", "Dt.NF."); }

ResultadoPendentes ListaPendentes(db::Database& dados, const ConsultaPendentes& c,
                                  const std::function<void()>& depoisDeCada)
{
    const bool nfe = c.modelo == QLatin1String("55");
    const bool umaNota = vb::IsNumeric(c.nrnf);
    QString sqlNotas;
    QVariantList pNotas;
    if (nfe && umaNota) {
        sqlNotas = "select nfnr, serie from nf_dados where nfnr = ? and coalesce(serie, '') = ?";
        pNotas = {c.nrnf, c.serie};
    } else if (nfe) {
        sqlNotas = "select nfnr, serie from nf_dados where ok in ('S', 'N') order by dte, nfnr";
    } else if (umaNota) {
        sqlNotas = "select nrnf as nfnr, serie from nfcabec where nrnf = ?";
        pNotas = {c.nrnf};
    } else {
        sqlNotas = "select nrnf as nfnr, serie from nfcabec where cfop = '5102' and serie = 'S' and es = 'S' "
                   "order by nrnf";
    }
    // The history is matched by number and product alone: a prescription printed for the same
    // number in another series counts as printed.
    const QString sqlItens =
        nfe ? QStringLiteral(
                  "select c.cdbarra as codigo, c.dspro, c.nfnr, coalesce((select d.dte from nf_dados d where d.serie = "
                  "c.serie and d.nfnr = c.nfnr order by d.rowid limit 1), c.dte) as data, exists (select 1 from "
                  "histimprec h "
                  "where h.nfnr = trim(c.nfnr) and h.codmat = trim(c.cdbarra)) as impresso from nf_corpo c "
                  "where c.nfnr = ? and coalesce(c.serie, '') = coalesce(?, '') and substr(c.vda, 1, 1) = '1' "
                  "and exists (select 1 from receitas r where r.codigo = c.cdbarra) order by c.rowid")
            : QStringLiteral(
                  "select c.cdpro as codigo, c.dspro, c.nrnf as nfnr, c.dt as data, exists (select 1 from histimprec h "
                  "where h.nfnr = c.nrnf and h.codmat = c.cdpro) as impresso from nfcorpo c where c.nrnf = ? "
                  "and exists (select 1 from receitas r where r.codigo = c.cdpro) order by c.rowid");
    ResultadoPendentes r;
    QVariantList notas;
    for (auto rs = dados.OpenRecordset(sqlNotas, pNotas); !rs.Eof(); rs.MoveNext())
        notas << QVariant(QVariantList{rs["nfnr"].value(), rs["serie"].value()});
    for (const QVariant& n : notas) {
        const QVariantList nota = n.toList();
        QVariantList p = {nota[0]};
        if (nfe)
            p << nota[1];
        for (auto it = dados.OpenRecordset(sqlItens, p); !it.Eof(); it.MoveNext()) {
            if (it["impresso"].toInt() != 0)
                ++r.impressos;
            else
                r.linhas << LinhaPendente(it["codigo"].toString(), it["dspro"].toString(), it["nfnr"].toString(),
                                  DataCurta(it["data"].toString()));
        }
        if (depoisDeCada)
            depoisDeCada();
    }
    return r;
}

QStringList RelatorioPendentes(const QStringList& lista, const QString& tituloPrincipal, const QDateTime& agora)
{
    const QString regua(kLarguraPendentes, u'=');
    QStringList out = {tituloPrincipal.left(kLarguraPendentes), regua,
                       "RECEITAS PENDENTES DATA IMPRESSAO.:" + agora.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                       regua};
    out << lista << regua << QString(QChar(12));
    return out;
}

}  // namespace receituario
