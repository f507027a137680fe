#include "transport/entregas_transporte.h"

#include "platform/clock.h"
#include "platform/schema.h"

namespace transporte {

Entrega EntregaDe(const QString& chave, const QString& evento, int seq, const QString& digesto)
{
    Entrega e;
    e.chave = chave;
    e.evento = evento;
    e.seq = seq;
    e.digesto = digesto;
    return e;
}

void GaranteTabelaEntregas(db::Database& banco, const QString& arquivo)
{
    banco.EnsureSchema(QStringLiteral("select desfecho from EntregasTransporte where 0 = 1"),
                       {schema::Statement(arquivo, QStringLiteral("CREATE TABLE EntregasTransporte")),
                        schema::Statement(arquivo, QStringLiteral("CREATE INDEX EntregasTransporte_chave"))});
}

void GravaEntrega(db::Database& banco, const Entrega& e)
{
    if (e.chave.trimmed().isEmpty())
        return;  // a request without a key names nothing the answer could be told by
    const QDateTime quando = e.quando.isValid() ? e.quando : clk::Now();
    banco.Execute(QStringLiteral("insert into EntregasTransporte (Chave, evento, seq, digesto, lote, quando) "
                                 "values (?, coalesce(?, ''), ?, ?, ?, ?)"),
                  {e.chave.trimmed(), e.evento, e.seq, e.digesto, e.lote,
                   quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}

std::optional<Entrega> EntregaPendente(db::Database& banco, const QString& chave, const QString& evento)
{
    if (chave.trimmed().isEmpty())
        return std::nullopt;  // an empty key names no request
    auto rs = banco.OpenRecordset(QStringLiteral("select Chave, evento, seq, digesto, lote, quando from EntregasTransporte "
                                                 "where Chave = ? and evento = coalesce(?, '') and desfecho is null "
                                                 "order by rowid desc limit 1"),
                                  {chave.trimmed(), evento});
    if (rs.Eof())
        return std::nullopt;
    return Entrega{rs["Chave"].toString(), rs["evento"].toString(), rs["seq"].toInt(), rs["digesto"].toString(),
                   rs["lote"].toString(),
                   QDateTime::fromString(rs["quando"].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
}

namespace {

QList<Entrega> EventosPendentesOnde(db::Database& banco, const QString& condicao, const QVariantList& params)
{
    QList<Entrega> out;
    auto rs = banco.OpenRecordset(QStringLiteral("select Chave, evento, seq, digesto, lote, quando from EntregasTransporte "
                                                 "where evento <> '' and desfecho is null and trim(Chave) <> '' ") +
                                      condicao + QStringLiteral(" order by rowid"),
                                  params);
    for (; !rs.Eof(); rs.MoveNext())
        out.append({rs["Chave"].toString().trimmed(), rs["evento"].toString(), rs["seq"].toInt(),
                    rs["digesto"].toString(), rs["lote"].toString(),
                    QDateTime::fromString(rs["quando"].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    return out;
}

}  // namespace

QList<Entrega> EventosPendentes(db::Database& banco) { return EventosPendentesOnde(banco, {}, {}); }

QList<Entrega> EventosPendentes(db::Database& banco, const QString& chave)
{
    if (chave.trimmed().isEmpty())
        return {};
    return EventosPendentesOnde(banco, QStringLiteral("and Chave = ?"), {chave.trimmed()});
}

QString EventoPendente(db::Database& banco, const QString& chave)
{
    for (const QString& e : {kPedidoCancelamento, kPedidoEncerramento, kPedidoCarta})
        if (EntregaPendente(banco, chave, e))
            return e;
    return {};
}

int EncerraEntregas(db::Database& banco, const QString& chave, const QString& evento, const QString& desfecho)
{
    if (chave.trimmed().isEmpty())
        return 0;
    return banco.Execute(QStringLiteral("update EntregasTransporte set desfecho = ?, dtdesfecho = ? "
                                        "where Chave = ? and evento = coalesce(?, '') and desfecho is null"),
                         {desfecho.isEmpty() ? QStringLiteral("?") : desfecho,
                          clk::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), chave.trimmed(), evento});
}

void GuardaLoteEntrega(db::Database& banco, const QString& chave, const QString& evento, const QString& lote)
{
    if (chave.trimmed().isEmpty() || lote.trimmed().isEmpty())
        return;
    banco.Execute(QStringLiteral("update EntregasTransporte set lote = ? where rowid = (select max(rowid) from "
                                 "EntregasTransporte where Chave = ? and evento = coalesce(?, '') and desfecho is null)"),
                  {lote.trimmed(), chave.trimmed(), evento});
}

QString CondicaoDocumentoEntregue(const QString& colunaChave, const QString& esquema)
{
    // Both names are the caller's own, never outside input.
    const QString p = esquema.isEmpty() ? QString() : esquema + u'.';
    // An empty key names no request.
    return QStringLiteral("(trim(coalesce(%2, '')) <> '' and exists (select 1 from %1EntregasTransporte e "
                          "where e.Chave = trim(%2) and e.evento = '' and e.desfecho is null))")
        .arg(p, colunaChave);
}

bool StatusRegistrado(const QString& status)
{
    const QString s = status.trimmed();
    return s == QLatin1String("204") || s == QLatin1String("631") || s == QLatin1String("563") ||
           s == QLatin1String("573");
}

}  // namespace transporte
