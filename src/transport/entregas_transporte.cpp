#include "transport/entregas_transporte.h"

#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "shell/variaveis.h"
#include "transport/estado_mdfe.h"
#include "transport/mdfe_eventos.h"

#include <QSet>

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

namespace {

// The copies' table, made where an older file lacks it (the statements are the same in both files).
void GaranteTabelaCopias(db::Database& banco)
{
    static const QStringList copia = {
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE TABLE EntregasTransporteCopia")),
        schema::Statement(QStringLiteral("dados.mdb"), QStringLiteral("CREATE INDEX EntregasTransporteCopia_entrega")),
        schema::Statement(QStringLiteral("dados.mdb"),
                          QStringLiteral("CREATE INDEX IF NOT EXISTS EntregasTransporteCopia_tabela"))};
    banco.EnsureSchema(QStringLiteral("select entrega, tabela, linha from EntregasTransporteCopia where 0 = 1"), copia);
}


// The columns every reading of a request takes, and the request they say.
constexpr const char* kCamposEntregas = "select rowid as rid, Chave, evento, seq, digesto, lote, quando, anteriores, "
                                        "descontadas, respondida, dtdesfecho, coalesce(desfecho, '') as desfecho from "
                                        "EntregasTransporte ";

Entrega LeEntrega(db::Recordset& rs)
{
    Entrega e;
    e.chave = rs["Chave"].toString().trimmed();
    e.evento = rs["evento"].toString();
    e.seq = rs["seq"].toInt();
    e.digesto = rs["digesto"].toString();
    e.lote = rs["lote"].toString();
    e.quando = QDateTime::fromString(rs["quando"].toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    e.id = rs["rid"].value().toLongLong();
    e.anteriores = rs["anteriores"].value().toInt();
    e.descontadas = rs["descontadas"].value().toInt();
    return e;
}

// The requests answered under the same files as e (the owners' own names): the document's under
// its key; a letter's under its sequence; the cancellation and the closing under the key alone,
// whichever of them.
QString MesmoNome(const Entrega& e)
{
    if (e.evento.isEmpty())
        return QStringLiteral("evento = ''");
    return e.evento == kPedidoCarta ? QStringLiteral("evento = '110110' and seq = ?")
                                    : QStringLiteral("evento in ('110111', '110112')");
}

}  // namespace

QString NomeGuardado(const Entrega& e)
{
    if (e.evento.isEmpty())
        return e.chave.trimmed() + QStringLiteral("|documento");
    return e.evento == kPedidoCarta ? QStringLiteral("%1|110110|%2").arg(e.chave.trimmed()).arg(e.seq)
                                    : e.chave.trimmed() + QStringLiteral("|110111");
}

namespace {

// Whether a request that ended so (desfecho; "" while out) is still owed its own answer. A
// document request the status query found not at the authority (217) was taken by the monitor,
// which may still answer it; one whose answer or error report was read is owed nothing.
bool AindaDevida(const Entrega& e, const QString& desfecho, bool respondida)
{
    if (e.evento.isEmpty())
        return !respondida && (desfecho.isEmpty() || desfecho == QLatin1String("217"));
    return nfe::estado::RespostaAindaDevida(desfecho, respondida);
}

// The latest request of e's name, with how it ended: whether its own answer is still owed
// (AindaDevida).
struct UltimaDoNome {
    Entrega e;
    QString desfecho;
    bool respondida = false;
    bool propriaDevida(bool substitui) const { return AindaDevida(e, desfecho, respondida) && !(substitui); }
};

std::optional<UltimaDoNome> LeUltimaDoNome(db::Database& banco, const Entrega& e)
{
    QVariantList p{e.chave.trimmed()};
    if (e.evento == kPedidoCarta)
        p << e.seq;
    auto rs = banco.OpenRecordset(QString::fromLatin1(kCamposEntregas) + QStringLiteral("where Chave = ? and ") +
                                      MesmoNome(e) + QStringLiteral(" order by rowid desc limit 1"),
                                  p);
    if (rs.Eof())
        return std::nullopt;
    UltimaDoNome u;
    u.e = LeEntrega(rs);
    u.desfecho = rs["desfecho"].toString().trimmed();
    u.respondida = rs["respondida"].value().toInt() != 0;
    return u;
}


}  // namespace

bool AindaPodeSerRespondido(const QString& desfecho)
{
    const QString d = desfecho.trimmed();
    return d == QLatin1String("217") || d == QLatin1String("erro");
}

void GaranteTabelaEntregas(db::Database& banco, const QString& arquivo)
{
    const QStringList indices{
        schema::Statement(arquivo, QStringLiteral("CREATE INDEX IF NOT EXISTS EntregasTransporte_numero")),
        schema::Statement(arquivo, QStringLiteral("CREATE INDEX IF NOT EXISTS EntregasTransporte_desfecho"))};
    banco.EnsureSchema(QStringLiteral("select desfecho from EntregasTransporte where 0 = 1"),
                       QStringList{schema::Statement(arquivo, QStringLiteral("CREATE TABLE EntregasTransporte")),
                                   schema::Statement(arquivo, QStringLiteral("CREATE INDEX EntregasTransporte_chave"))} +
                           indices);
    banco.EnsureSchema(QStringLiteral("select anteriores, descontadas from EntregasTransporte where 0 = 1"),
                       {QStringLiteral("ALTER TABLE EntregasTransporte ADD COLUMN anteriores INTEGER"),
                        QStringLiteral("ALTER TABLE EntregasTransporte ADD COLUMN descontadas INTEGER")});
    banco.EnsureSchema(QStringLiteral("select respondida from EntregasTransporte where 0 = 1"),
                       {QStringLiteral("ALTER TABLE EntregasTransporte ADD COLUMN respondida INTEGER")});
    GaranteTabelaCopias(banco);
    // An older record names its requests by key alone: each document request still holding its
    // copy takes the series and number that copy names (its first row is the header's; the
    // manifests and the CT-e number theirs in mdfnr and ctenr), and the look-ups by number and by
    // open wait get their indexes. Later requests are named as their copy is kept.
    const QString numero = arquivo.compare(QStringLiteral("bdCTE.mdb"), Qt::CaseInsensitive) == 0
                               ? QStringLiteral("ctenr")
                               : QStringLiteral("mdfnr");
    const QString cabecalho = QStringLiteral("(select c.linha from EntregasTransporteCopia c where c.entrega = "
                                             "EntregasTransporte.rowid order by c.rowid limit 1)");
    banco.EnsureSchema(
        QStringLiteral("select serie, numero from EntregasTransporte where 0 = 1"),
        QStringList{QStringLiteral("ALTER TABLE EntregasTransporte ADD COLUMN serie TEXT COLLATE NOCASE"),
                    QStringLiteral("ALTER TABLE EntregasTransporte ADD COLUMN numero TEXT COLLATE NOCASE"),
                    QStringLiteral("update EntregasTransporte set serie = trim(json_extract(%1, '$.\"serie\"')), "
                                   "numero = trim(json_extract(%1, '$.\"%2\"')) where evento = '' and rowid in "
                                   "(select entrega from EntregasTransporteCopia)")
                        .arg(cabecalho, numero)} +
            indices + QStringList{schema::Statement(
                          arquivo, QStringLiteral("CREATE INDEX IF NOT EXISTS EntregasTransporteCopia_tabela"))});
}

qint64 GravaEntrega(db::Database& banco, const Entrega& e, const nfe::estado::NaEntrega& na)
{
    if (e.chave.trimmed().isEmpty())
        return 0;  // a request without a key names nothing the answer could be told by
    // The answers still owed under the same name come before this request's: those the latest
    // request of that name still owed, and its own while none of it was read, unless its file
    // is the one this request replaces before the monitor took it. The document's answer is told
    // from an earlier request's by the digest its protocol echoes; its error report names nothing.
    int anteriores = 0;
    if (na.lida) {
        if (const auto ultima = LeUltimaDoNome(banco, e); ultima) {
            const bool devida = ultima->propriaDevida(na.substitui && ultima->e.evento == e.evento);
            anteriores =
                nfe::estado::DevidasDepoisDaEntrega(devida ? ultima->e.anteriores + 1 : ultima->e.anteriores, na);
        }
    }
    const QDateTime quando = e.quando.isValid() ? e.quando : clk::Now();
    banco.Execute(QStringLiteral("insert into EntregasTransporte (Chave, evento, seq, digesto, lote, quando, anteriores) "
                                 "values (?, coalesce(?, ''), ?, ?, ?, ?, ?)"),
                  {e.chave.trimmed(), e.evento, e.seq, e.digesto, e.lote,
                   quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), anteriores});
    return banco.Scalar(QStringLiteral("select last_insert_rowid()")).toLongLong();
}

std::optional<Entrega> EntregaPendente(db::Database& banco, const QString& chave, const QString& evento)
{
    if (chave.trimmed().isEmpty())
        return std::nullopt;  // an empty key names no request
    auto rs = banco.OpenRecordset(QString::fromLatin1(kCamposEntregas) +
                                      QStringLiteral("where Chave = ? and evento = coalesce(?, '') and desfecho is null "
                                                     "order by rowid desc limit 1"),
                                  {chave.trimmed(), evento});
    if (rs.Eof())
        return std::nullopt;
    return LeEntrega(rs);
}

std::optional<Entrega> PedidoDoDigesto(db::Database& banco, const QString& chave, const QString& evento, int seq,
                                       const QString& digesto)
{
    if (chave.trimmed().isEmpty() || digesto.trimmed().isEmpty() || evento.isEmpty())
        return std::nullopt;
    auto rs = banco.OpenRecordset(QString::fromLatin1(kCamposEntregas) +
                                      QStringLiteral("where Chave = ? and evento = ? and seq = ? and digesto = ? "
                                                     "order by rowid desc limit 1"),
                                  {chave.trimmed(), evento, seq, digesto.trimmed()});
    if (rs.Eof())
        return std::nullopt;
    return LeEntrega(rs);
}

bool DescontaRespostaAnterior(db::Database& banco, const Entrega& e)
{
    if (e.anteriores <= 0 || e.id <= 0)
        return false;
    return banco.Execute(QStringLiteral("update EntregasTransporte set anteriores = anteriores - 1, descontadas = "
                                        "coalesce(descontadas, 0) + 1 where rowid = ? and desfecho is null and "
                                        "anteriores > 0"),
                         {e.id}) > 0;
}

bool AnteriorDoEventoDevida(db::Database& banco, const Entrega& e, const QString& evento)
{
    if (e.chave.trimmed().isEmpty() || evento.isEmpty() || e.id <= 0)
        return false;
    auto rs = banco.OpenRecordset(QStringLiteral("select coalesce(desfecho, '') as desfecho, respondida from "
                                                 "EntregasTransporte where Chave = ? and evento = ? and rowid < ?"),
                                  {e.chave.trimmed(), evento, e.id});
    for (; !rs.Eof(); rs.MoveNext())
        if (nfe::estado::RespostaAindaDevida(rs["desfecho"].toString().trimmed(), rs["respondida"].value().toInt() != 0))
            return true;
    return false;
}

bool DescartaRespostaAnterior(db::Database& banco, const Entrega& e, const QStringList& respostas, const QString& pedido)
{
    if (e.anteriores <= 0)
        return false;
    const QString primeira = nfe::estado::PrimeiraResposta(respostas);
    if (primeira.isEmpty())
        return false;
    // A registration stands, whichever request of the name the authority registered.
    const auto lido = LeEventoArquivo(primeira);
    if (lido && (mdfe::EventoRegistrado(lido->status) || StatusRegistrado(lido->status)))
        return false;
    // The answer still being written is read once whole: never deleted unread. An error report
    // likewise, by the one rule: its first pass is no report.
    if (!lido && fs::Resolve(primeira) == fs::Resolve(respostas.front())) {
        xml::Document d;
        if (!nfe::CarregaResposta(d, primeira))
            return false;
    } else if (!lido && !nfe::estado::RespostaInteira(primeira)) {
        return false;
    }
    // While this request's own file still lies in the send folder the monitor has not taken it: only
    // an earlier request could own what lies, and it is charged to it (its charge kept before it goes).
    // Its text is kept with this request's record, for the wait to show once as an earlier one's.
    if (nfe::estado::AindaNaPastaDeEnvio(pedido))
        return nfe::estado::RetiraRespostaMostrada(banco, primeira, {QStringLiteral("EntregasTransporte"), e.id, {}},
                                                   [&e](db::Database& b) {
                                                       DescontaRespostaAnterior(b, e);
                                                       return true;
                                                   }) == nfe::estado::Retirada::Retirada;
    // A refusal or an error report names no request of the name: this one, out, and the earlier one
    // owed its answer could each own it. Given to neither: kept with this request's record, shown
    // to the clerk by the wait, and nothing recorded refused or ended on it.
    return nfe::estado::PoeDeLadoRespostaIncerta(banco, QStringLiteral("EntregasTransporte"), e.id, primeira);
}

QList<nfe::estado::RespostaIncerta> MostraRespostasIncertas(db::Database& banco, const QString& chave,
                                                            const QString& evento, int seq)
{
    const Entrega e = EntregaDe(chave, evento, seq);
    QVariantList p{chave.trimmed()};
    if (evento == kPedidoCarta)
        p << seq;
    return nfe::estado::MostraRespostasIncertas(
        banco, QStringLiteral("EntregasTransporte"),
        QStringLiteral("select rowid from EntregasTransporte where Chave = ? and ") + MesmoNome(e), p, NomeGuardado(e));
}

namespace {

// The reading of an answer lying under an event request's name at its hand-over (resposta: the
// answer's path; the others are error reports).
nfe::estado::LeResposta LeituraNaEntrega(const QString& resposta, const QString& chave,
                                         const std::function<nfe::estado::Lida(const EventoLido&)>& grava)
{
    using nfe::estado::Lida;
    return [resposta = fs::Resolve(resposta), k = chave.trimmed(), grava](const QString& caminho) {
            // The monitor's error reports register nothing.
            if (fs::Resolve(caminho) != resposta)
                return Lida::PostaDeLado;
            // Still being written, by the one rule: read again later. Whole, and no event's answer
            // (one that never parses, or past any answer's size, which is never read whole however
            // long it lies there): it registers nothing, and is kept and shown by its start and size.
            if (!nfe::estado::RespostaInteira(caminho))
                return Lida::Incompleta;
            const auto lido = LeEventoArquivo(caminho);
            if (!lido)
                return Lida::PostaDeLado;
            if (!lido->chave.isEmpty() && lido->chave != k)
                return Lida::PostaDeLado;
            // A registration is the owner's word to record. A refusal registers nothing, nor does a
            // duplicate: the event the authority holds is recorded from its archive or the status
            // query.
            if (mdfe::EventoRegistrado(lido->status) || nfe::cce::Registrada(lido->status))
                return grava ? grava(*lido) : Lida::Fica;
            return Lida::PostaDeLado;
    };
}

}  // namespace

nfe::estado::LidasNaEntrega LeRespostasNaEntrega(const QStringList& respostas, const QString& chave,
                                                 const std::function<nfe::estado::Lida(const EventoLido&)>& grava)
{
    if (respostas.isEmpty())
        return {};
    return nfe::estado::LeRespostasNaEntrega(respostas, LeituraNaEntrega(respostas.front(), chave, grava), bool(grava));
}

namespace {

// Of an answer read at a hand-over (its path), the document request its protocol names by the
// digest it echoes, against the digest the owner recorded of each request handed over: nullopt
// when it names none (an error report, an answer without a digest); id 0 when the digest is of no
// request handed over. status: the protocol's.
struct Nomeada {
    qint64 id = 0;
    QString status;
};
using Nomeia = std::function<std::optional<Nomeada>(db::Database&, const QString& caminho)>;

// What an earlier request of e's name left under it, read with le, charged to the latest request
// of the name and removed (PoeDeLadoNaEntrega, PoeDeLadoDocumentoNaEntrega). guarda: the text of
// each one charged is kept with that request's record too (by the owner's routine, in the charge's
// transaction), for the next wait of the name to show.
// nomeia: an answer that names its request by its digest is that request's, whichever came after
// it: its refusal recorded on it, its text kept with its record, and what the latest request owed
// it paid. One naming a request never handed over is given to none (kept with the latest's record,
// shown by the next wait, nothing recorded on any).
nfe::estado::PostasDeLado PoeDeLadoDoNome(const db::DatabasePtr& banco, const Entrega& e, const QString& pedido,
                                          const QStringList& respostas, const nfe::estado::LeResposta& le,
                                          bool guarda = false, const Nomeia& nomeia = {})
{
    std::optional<UltimaDoNome> ultima;
    bool substitui = false;
    QString lida;  // the answer le read last: the one charged next
    std::optional<Nomeada> nomeada;
    bool nomeadaLida = false;
    // The request the answer read last names, read once per reading.
    auto nomeDaLida = [&](db::Database& b) {
        if (!nomeadaLida) {
            nomeada = nomeia && !lida.isEmpty() ? nomeia(b, lida) : std::nullopt;
            // The latest's own file, not taken yet, is replaced: a digest it shares is an earlier
            // request's of the same signed content, read as naming none.
            if (nomeada && ultima && nomeada->id == ultima->e.id && ultima->desfecho.isEmpty() && substitui)
                nomeada.reset();
            nomeadaLida = true;
        }
        return nomeada;
    };
    return nfe::estado::PoeDeLadoNaEntrega(
        banco, respostas,
        [&](const QString& caminho) {
            lida = caminho;
            nomeadaLida = false;
            return le(caminho);
        },
        [&](db::Database& b) {
            ultima = LeUltimaDoNome(b, e);
            substitui = nfe::estado::AindaNaPastaDeEnvio(pedido);
            // A request of the name out and taken has its wait read what lies under the name.
            return ultima && ultima->desfecho.isEmpty() && !(substitui && ultima->e.evento == e.evento);
        },
        [&](db::Database& b, bool cobra) {
            if (!ultima)
                return false;
            if (cobra) {
                if (const auto n = nomeDaLida(b); n && n->id > 0) {
                    const bool devida =
                        b.Scalar(QStringLiteral("select coalesce(respondida, 0) from EntregasTransporte where rowid = ?"),
                                 {n->id})
                            .toInt() == 0;
                    GravaRecusaTardia(b, n->id, n->status);
                    b.Execute(QStringLiteral("update EntregasTransporte set respondida = 1 where rowid = ?"), {n->id});
                    if (n->id == ultima->e.id) {
                        ultima->respondida = true;
                    } else if (devida && n->id < ultima->e.id && ultima->e.anteriores > 0) {
                        b.Execute(QStringLiteral("update EntregasTransporte set anteriores = anteriores - 1, descontadas "
                                                 "= coalesce(descontadas, 0) + 1 where rowid = ?"),
                                  {ultima->e.id});
                        --ultima->e.anteriores;
                        ++ultima->e.descontadas;
                    }
                    return true;
                }
            }
            // What it still owed the ones before it first, as the monitor answers in order; then its own.
            if (ultima->e.anteriores > 0) {
                if (cobra) {
                    b.Execute(QStringLiteral("update EntregasTransporte set anteriores = anteriores - 1, descontadas = "
                                             "coalesce(descontadas, 0) + 1 where rowid = ?"),
                              {ultima->e.id});
                    --ultima->e.anteriores;
                    ++ultima->e.descontadas;
                }
                return true;
            }
            if (!ultima->propriaDevida(substitui && ultima->e.evento == e.evento))
                return false;
            if (cobra) {
                b.Execute(QStringLiteral("update EntregasTransporte set respondida = 1 where rowid = ?"), {ultima->e.id});
                ultima->respondida = true;
            }
            return true;
        },
        [&](db::Database& b) -> std::optional<std::pair<QString, qint64>> {
            if (const auto n = nomeDaLida(b)) {
                // The request it names is charged; a digest of none handed over is no request's.
                if (n->id > 0 || !ultima)
                    return std::nullopt;
                return std::pair{QStringLiteral("EntregasTransporte"), ultima->e.id};
            }
            // The latest still owed its own answer and owing an earlier one's: either could own it.
            if (!ultima || ultima->e.anteriores <= 0 ||
                !ultima->propriaDevida(substitui && ultima->e.evento == e.evento))
                return std::nullopt;
            return std::pair{QStringLiteral("EntregasTransporte"), ultima->e.id};
        },
        // Its text is kept with the request charged: the one it names, else the latest of the name
        // (owed nothing, only to be shown); with none of the name on record, under the name, for the
        // wait of the request handed over now.
        [&](db::Database& b, bool) -> std::optional<nfe::estado::GuardadaCom> {
            if (!guarda)
                return std::nullopt;
            if (!ultima)
                return nfe::estado::GuardadaCom{QStringLiteral("EntregasTransporte"), 0, NomeGuardado(e)};
            const auto n = nomeDaLida(b);
            return nfe::estado::GuardadaCom{QStringLiteral("EntregasTransporte"), n && n->id > 0 ? n->id : ultima->e.id,
                                            {}};
        });
}

}  // namespace

nfe::estado::PostasDeLado PoeDeLadoNaEntrega(const db::DatabasePtr& banco, const Entrega& e, const QString& pedido,
                                             const QStringList& respostas)
{
    if (respostas.isEmpty() || e.evento.isEmpty() || e.chave.trimmed().isEmpty())
        return {};
    // Each one charged is kept with the record, and shown by the next wait of the name.
    return PoeDeLadoDoNome(banco, e, pedido, respostas, LeituraNaEntrega(respostas.front(), e.chave, {}), true);
}

nfe::estado::PostasDeLado PoeDeLadoDocumentoNaEntrega(const db::DatabasePtr& banco, const Entrega& e,
                                                      const QString& pedido, const QStringList& respostas,
                                                      const QString& elementoChave, const QString& cnpj)
{
    if (respostas.isEmpty() || !e.evento.isEmpty() || e.chave.trimmed().isEmpty())
        return {};
    using nfe::estado::Lida;
    const QString resposta = fs::Resolve(respostas.front());
    const QString chave = e.chave.trimmed();
    // Each one put aside is kept with the record, and shown by the wait of the request handed over.
    return PoeDeLadoDoNome(
        banco, e, pedido, respostas,
        [=](const QString& caminho) {
            // The monitor's error reports authorise nothing.
            if (fs::Resolve(caminho) != resposta)
                return Lida::PostaDeLado;
            // Still being written: read again later.
            xml::Document d;
            if (!nfe::CarregaResposta(d, resposta))
                return Lida::Incompleta;
            // An authorisation is the owner's to record, and may be its only record where the monitor
            // files no copy: it stays. Anything else (a refusal, another key's answer) authorises
            // nothing, and is that earlier request's.
            return ProtocoloAutoriza(resposta, elementoChave, chave, cnpj) ? Lida::Fica : Lida::PostaDeLado;
        },
        true,
        [=](db::Database& b, const QString& caminho) -> std::optional<Nomeada> {
            if (fs::Resolve(caminho) != resposta)
                return std::nullopt;
            // A refusal of this company's key and environment that echoes a digest: the request
            // whose signed element had it (the latest so, as the waits read it).
            const auto p = nfe::estado::LeProtocoloArquivado(resposta, {chave}, elementoChave);
            const QString digVal = p ? p->digVal.trimmed() : QString();
            const auto st = StatusDoProtocolo(resposta, elementoChave, chave, cnpj);
            if (digVal.isEmpty() || !st || nfe::StatusAutorizada(*st) || StatusRegistrado(*st))
                return std::nullopt;
            return Nomeada{b.Scalar(QStringLiteral("select rowid from EntregasTransporte where Chave = ? and evento = '' "
                                                   "and digesto = ? order by rowid desc limit 1"),
                                    {chave, digVal})
                               .toLongLong(),
                           *st};
        });
}

bool PoeDeLadoRelatorioDoDocumento(db::Database& banco, const QString& chave, const QString& relatorio,
                                   const QString& pedido)
{
    const auto e = EntregaPendente(banco, chave, kPedidoDocumento);
    if (!e || e->anteriores <= 0 || !fs::FileExists(relatorio))
        return false;
    // Not taken by the monitor yet: only an earlier request could own it, and it is charged to it
    // (its charge kept before it goes).
    if (nfe::estado::AindaNaPastaDeEnvio(pedido)) {
        // Its text kept with the latest earlier request of the key (the wait shows it as that one's).
        const qint64 anterior = banco
                                    .Scalar(QStringLiteral("select coalesce(max(rowid), 0) from EntregasTransporte "
                                                           "where Chave = ? and evento = '' and rowid < ?"),
                                            {e->chave.trimmed(), e->id})
                                    .toLongLong();
        nfe::estado::RetiraRespostaMostrada(banco, relatorio,
                                            {QStringLiteral("EntregasTransporte"), anterior,
                                             anterior > 0 ? QString() : NomeGuardado(*e)},
                                            [&e](db::Database& b) {
                                                DescontaRespostaAnterior(b, *e);
                                                return true;
                                            });
        return true;
    }
    // It names no request: this one and the earlier one owed its answer could each own it. Given
    // to neither: kept with this request's record, shown by the wait, nothing recorded on it. One
    // written anew while it was read, or that cannot be removed, is offered again on the next turn
    // (kept once).
    nfe::estado::PoeDeLadoRespostaIncerta(banco, QStringLiteral("EntregasTransporte"), e->id, relatorio);
    return true;
}

void GravaRecusaTardia(db::Database& banco, qint64 id, const QString& st)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select desfecho from EntregasTransporte where rowid = ?"), {id});
    if (rs.Eof())
        return;
    const bool fora = rs["desfecho"].IsNull();
    const QString antes = rs["desfecho"].toString().trimmed();
    rs.Close();
    if (!fora && !AindaPodeSerRespondido(antes))
        return;
    banco.Execute(QStringLiteral("delete from EntregasTransporteCopia where entrega = ?"), {id});
    banco.Execute(QStringLiteral("update EntregasTransporte set desfecho = ?, dtdesfecho = ? where rowid = ?"),
                  {fora ? st : QStringLiteral("%1 (antes: %2)").arg(st, antes),
                   clk::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), id});
}

namespace {

QList<Entrega> EventosPendentesOnde(db::Database& banco, const QString& condicao, const QVariantList& params)
{
    QList<Entrega> out;
    auto rs = banco.OpenRecordset(QString::fromLatin1(kCamposEntregas) +
                                      QStringLiteral("where evento <> '' and desfecho is null and trim(Chave) <> '' ") +
                                      condicao + QStringLiteral(" order by rowid"),
                                  params);
    for (; !rs.Eof(); rs.MoveNext())
        out.append(LeEntrega(rs));
    return out;
}

}  // namespace

QList<Entrega> EventosPendentes(db::Database& banco) { return EventosPendentesOnde(banco, {}, {}); }

QList<Entrega> EntregasAguardando(db::Database& banco)
{
    QList<Entrega> out;
    auto rs = banco.OpenRecordset(QString::fromLatin1(kCamposEntregas) +
                                  QStringLiteral("where desfecho is null and trim(Chave) <> '' order by rowid"));
    for (; !rs.Eof(); rs.MoveNext())
        out.append(LeEntrega(rs));
    return out;
}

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
    // A document request the authority answered (refused it) can no longer be authorised: its
    // copy goes with its wait.
    if (evento.isEmpty() && !AindaPodeSerRespondido(desfecho)) {
        GaranteTabelaCopias(banco);
        banco.Execute(QStringLiteral("delete from EntregasTransporteCopia where entrega in (select rowid from "
                                     "EntregasTransporte where Chave = ? and evento = '' and desfecho is null)"),
                      {chave.trimmed()});
    }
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

void GuardaCopiaEntrega(db::Database& banco, qint64 entrega, const DocumentoCopiado& doc, const QString& serie,
                        const QString& numero)
{
    if (entrega <= 0)
        return;
    GaranteTabelaCopias(banco);
    copia::Guarda(banco, QStringLiteral("EntregasTransporteCopia"), entrega, doc.tabelas, serie, numero);
    if (doc.tabelas.isEmpty())
        return;
    // The request is named by the document as its copy holds it: what the late authorisation's
    // look-up by number compares.
    const copia::Tabela& cab = doc.tabelas.front();
    // The names are the owner's own, never outside input.
    const QString cabecalho = QStringLiteral("(select linha from EntregasTransporteCopia where entrega = ?1 and "
                                             "tabela = ?2 order by rowid limit 1)");
    banco.Execute(QStringLiteral("update EntregasTransporte set serie = trim(json_extract(%1, '$.\"%2\"')), "
                                 "numero = trim(json_extract(%1, '$.\"%3\"')) where rowid = ?1")
                      .arg(cabecalho, cab.serie, cab.numero),
                  {entrega, cab.nome});
}

void EsqueceCopiasEntregas(db::Database& banco, const QString& chave)
{
    if (chave.trimmed().isEmpty())
        return;
    GaranteTabelaCopias(banco);
    banco.Execute(QStringLiteral("delete from EntregasTransporteCopia where entrega in (select rowid from "
                                 "EntregasTransporte where Chave = ? and evento = '')"),
                  {chave.trimmed()});
}

namespace {

struct PedidoDoDocumento {
    qint64 id = 0;
    QString desfecho;
    QString quando;
};

std::optional<PedidoDoDocumento> PedidoRespondido(db::Database& banco, const QString& chave, const QString& digVal)
{
    const QString sql = QStringLiteral("select rowid as rid, desfecho, quando from EntregasTransporte where Chave = ? "
                                       "and evento = '' %1 order by rowid desc limit 1");
    for (const bool peloDigesto : {true, false}) {
        if (peloDigesto && digVal.trimmed().isEmpty())
            continue;
        auto rs = peloDigesto ? banco.OpenRecordset(sql.arg(QStringLiteral("and digesto = ?")), {chave, digVal.trimmed()})
                              : banco.OpenRecordset(sql.arg(QString()), {chave});
        if (!rs.Eof())
            return PedidoDoDocumento{rs["rid"].value().toLongLong(), rs["desfecho"].toString().trimmed(),
                                     rs["quando"].toString()};
    }
    return std::nullopt;
}

// What was undone, one line each in the clerk's words: a row that came back or left, the header's
// values as written after the request and as put back.
QStringList Desfeito(const DocumentoCopiado& doc, const copia::Reposicao& r)
{
    QStringList out;
    for (const copia::Linhas& l : r.linhas) {
        QStringList saem, voltam;
        for (const QVariantMap& m : l.saem)
            saem << doc.linha(l.tabela, m);
        for (const QVariantMap& m : l.voltam)
            voltam << doc.linha(l.tabela, m);
        for (const QString& v : voltam)
            out << (saem.removeOne(v) ? QStringLiteral("%1 voltou a ser como no envio autorizado").arg(v)
                                      : QStringLiteral("%1 voltou %2").arg(v, doc.ao));
        for (const QString& s : saem)
            out << QStringLiteral("%1 saiu %2").arg(s, doc.do_);
    }
    for (const copia::Coluna& c : r.cabecalho)
        out << QStringLiteral("%1 %2 → %3").arg(doc.rotulo(c.nome), copia::Mostra(c.agora), copia::Mostra(c.guardado));
    out.removeDuplicates();
    return out;
}

// The document stored under another key than the one authorised (its date, and so its key,
// written again after the request's wait ended) takes the key authorised back: the key its
// authorised copy, its events and the documents it carries are known by. The key it had, "" when
// it had that one.
QString RepoeChave(db::Database& banco, const DocumentoCopiado& doc, const QString& serie, const QString& numero,
                   const QString& chave)
{
    const copia::Tabela& cab = doc.tabelas.front();
    // The names are the owner's own, never outside input.
    const QString onde = QStringLiteral(" from %1 where %2 = ? and %3 = ? order by rowid limit 1").arg(cab.nome, cab.serie, cab.numero);
    const QString antes =
        banco.Scalar(QStringLiteral("select trim(coalesce(Chave, ''))") + onde, {serie.trimmed(), numero.trimmed()})
            .toString();
    if (antes == chave)
        return {};
    banco.Execute(QStringLiteral("update %1 set Chave = ? where rowid = (select rowid").arg(cab.nome) + onde + u')',
                  {chave, serie.trimmed(), numero.trimmed()});
    return antes.isEmpty() ? QStringLiteral("(vazio)") : antes;
}

}  // namespace

QList<SaidaSobOutraChave> SaidasSobOutraChave(db::Database& banco, const DocumentoCopiado& doc,
                                              const QString& condicaoAberto, const QString& serie,
                                              const QString& numero)
{
    QList<SaidaSobOutraChave> out;
    if (doc.tabelas.isEmpty())
        return out;
    GaranteTabelaCopias(banco);
    const copia::Tabela& cab = doc.tabelas.front();
    auto kept = [](const QString& coluna) { return QStringLiteral("json_extract(c.linha, '$.\"%1\"')").arg(coluna); };
    // Only the copies kept are read: a request whose outcome was recorded, or that the authority
    // refused, has none, so what is read is bounded by the requests still open to an answer.
    // Both documents keep their emission date in dte.
    struct Lida {
        QVariant serie, numero;
        QString chave, desfecho, dte;
    };
    QList<Lida> lidas;
    {
        // With a number, only that document's requests are read (by the record's index on series
        // and number); without, the kept copies' headers (by the copies' index on their table):
        // never the whole record, which grows with every request of every year.
        const QString colunas =
            QStringLiteral("select %1 as s, %2 as n, %3 as dte, trim(e.Chave) as chave, e.desfecho ")
                .arg(kept(cab.serie), kept(cab.numero), kept(QStringLiteral("dte")));
        auto rs = numero.isEmpty()
                      ? banco.OpenRecordset(colunas + QStringLiteral("from EntregasTransporteCopia c cross join "
                                                                     "EntregasTransporte e on e.rowid = c.entrega where "
                                                                     "c.tabela = ? and e.evento = '' and e.desfecho is "
                                                                     "not null order by e.rowid"),
                                            {cab.nome})
                      : banco.OpenRecordset(colunas + QStringLiteral("from EntregasTransporte e cross join "
                                                                     "EntregasTransporteCopia c on c.entrega = e.rowid "
                                                                     "and c.tabela = ? where e.serie = ? and e.numero = ? "
                                                                     "and e.evento = '' and e.desfecho is not null "
                                                                     "order by e.rowid"),
                                            {cab.nome, serie.trimmed(), numero.trimmed()});
        for (; !rs.Eof(); rs.MoveNext())
            lidas.append({rs["s"].value(), rs["n"].value(), rs["chave"].toString(), rs["desfecho"].toString(),
                          rs["dte"].toString()});
    }
    QSet<QString> vistas;
    for (const Lida& l : lidas) {
        if (!AindaPodeSerRespondido(l.desfecho) || l.chave.isEmpty() || vistas.contains(l.chave))
            continue;
        if (!numero.isEmpty() && (l.serie.toString().trimmed() != serie.trimmed() ||
                                  l.numero.toString().trimmed() != numero.trimmed()))
            continue;
        // The document as stored now, still open to an authorisation and under another key.
        const QVariant agora = banco.Scalar(
            QStringLiteral("select trim(coalesce(Chave, '')) from %1 where %2 = ? and %3 = ? and (%4) order by rowid limit 1")
                .arg(cab.nome, cab.serie, cab.numero, condicaoAberto),
            {l.serie, l.numero});
        if (!agora.isValid() || agora.toString() == l.chave)
            continue;
        const QDate emissao = QDate::fromString(l.dte.trimmed().left(10), Qt::ISODate);
        if (!emissao.isValid())
            continue;
        vistas.insert(l.chave);
        out.append({l.serie.toString().trimmed(), l.numero.toString().trimmed(), l.chave, emissao});
    }
    return out;
}

std::optional<QPair<QString, QString>> DocumentoDaChaveEntregue(db::Database& banco, const QString& tabela,
                                                               const QString& colunaNumero, const QString& chave)
{
    if (chave.trimmed().isEmpty())
        return std::nullopt;  // an empty key names no request
    GaranteTabelaCopias(banco);
    // The names are the owner's own, never outside input.
    auto rs = banco.OpenRecordset(
        QStringLiteral("select json_extract(c.linha, '$.\"serie\"') as s, json_extract(c.linha, '$.\"%1\"') as n "
                       "from EntregasTransporte e cross join EntregasTransporteCopia c on c.entrega = e.rowid and c.tabela = ? "
                       "where e.Chave = ? and e.evento = '' order by e.rowid desc limit 1")
            .arg(colunaNumero),
        {tabela, chave.trimmed()});
    if (rs.Eof())
        return std::nullopt;
    return QPair<QString, QString>{rs["s"].toString().trimmed(), rs["n"].toString().trimmed()};
}

int RegistraAutorizadosSobOutraChave(
    db::Database& banco, const DocumentoCopiado& doc, const QString& condicaoAberto, const QString& serie,
    const QString& numero, const std::function<QString(const QDate&, const QString&)>& arquivo,
    const std::function<bool(const QString&, const QString&, const QString&, const QString&)>& registra)
{
    int n = 0;
    for (const SaidaSobOutraChave& s : SaidasSobOutraChave(banco, doc, condicaoAberto, serie, numero))
        if (const QString caminho = arquivo(s.emissao, s.chave);
            fs::FileExists(caminho) && registra(s.serie, s.numero, s.chave, caminho))
            ++n;
    return n;
}

QList<PedidoAguardando> DescrevePedidosAguardando(db::Database& banco, const QString& doc, const QString& tabela,
                                                  const QString& colunaNumero)
{
    QList<PedidoAguardando> out;
    const QList<Entrega> aguardando = EntregasAguardando(banco);
    if (!aguardando.isEmpty())
        schema::EnsureShippedIndex(banco, tabela + QStringLiteral("_chave"));
    for (const Entrega& e : aguardando) {
        QString documento = QStringLiteral("%1 chave %2").arg(doc, e.chave);
        // The document as its key is stored, blanks around it or not.
        auto rs = banco.OpenRecordset(
            QStringLiteral("select serie, %1 as numero from %2 where trim(Chave) = ? limit 1").arg(colunaNumero, tabela),
            {e.chave.trimmed()});
        if (!rs.Eof())
            documento = QStringLiteral("%1 série %2 nº %3").arg(doc, rs["serie"].toString().trimmed(),
                                                             rs["numero"].toString().trimmed());
        const QString tipo = e.evento == kPedidoCancelamento   ? QStringLiteral("cancelamento do ")
                             : e.evento == kPedidoEncerramento ? QStringLiteral("encerramento do ")
                             : e.evento == kPedidoCarta ? QStringLiteral("carta de correção %1 do ").arg(e.seq)
                                                        : QString();
        out.append({e.chave, tipo + documento});
    }
    return out;
}

void RepoeDocumentoAutorizado(db::Database& banco, const DocumentoCopiado& doc, const QString& serie,
                              const QString& numero, const QString& chave, const QString& digVal)
{
    const QString k = chave.trimmed();
    if (k.isEmpty())
        return;
    GaranteTabelaCopias(banco);
    const auto pedido = PedidoRespondido(banco, k, digVal);
    // A request still waiting was answered as the document stands: it cannot be changed meanwhile.
    if (pedido && !pedido->desfecho.isEmpty()) {
        const auto desfeito = copia::Repoe(banco, QStringLiteral("EntregasTransporteCopia"), pedido->id, doc.tabelas,
                                           serie, numero, doc.colunasDoEstado);
        QStringList linhas = desfeito ? Desfeito(doc, *desfeito) : QStringList();
        if (const QString antes = RepoeChave(banco, doc, serie, numero, k); !antes.isEmpty())
            linhas.prepend(QStringLiteral("chave de acesso %1 → %2").arg(antes, k));
        QStringList aviso;
        if (!desfeito)
            aviso << QStringLiteral("O %1 gravado pode não ser o que a SEFAZ autorizou (o envio não guardou o documento "
                                    "como foi escrito): confira-o com o XML autorizado.")
                         .arg(doc.nome) +
                         (linhas.isEmpty() ? QString() : QStringLiteral("\r\n- ") + linhas.join(QStringLiteral("\r\n- ")));
        else if (!linhas.isEmpty())
            aviso << QStringLiteral("%1 voltou a ser o do envio autorizado; foi desfeito o que foi gravado depois dele:")
                             .arg(doc.sujeito) +
                         QStringLiteral("\r\n- ") + linhas.join(QStringLiteral("\r\n- "));
        if (!aviso.isEmpty()) {
            const QString texto =
                QStringLiteral("%1 %2 série %3 (chave %4): a SEFAZ autorizou o envio de %5, cuja espera tinha sido "
                               "encerrada (%6).\r\n")
                    .arg(doc.nome, numero.trimmed(), serie.trimmed(), k, pedido->quando, pedido->desfecho) +
                aviso.join(QStringLiteral("\r\n"));
            nfe::estado::GaranteTabelaAvisos(banco);
            banco.Execute(QStringLiteral("insert into nf_avisos (serie, nfnr, Chave, texto, gravado) values (?, ?, ?, ?, ?)"),
                          {serie.trimmed(), numero.trimmed(), k, texto, db::DateTimeIso(clk::Now())});
        }
        // The request answered says how it ended after all, and how its wait had ended before.
        banco.Execute(QStringLiteral("update EntregasTransporte set desfecho = ?, dtdesfecho = ? where rowid = ?"),
                      {QStringLiteral("autorizado (antes: %1)").arg(pedido->desfecho),
                       clk::Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), pedido->id});
    }
    EsqueceCopiasEntregas(banco, k);
    // The requests the number went out under other keys can no longer be authorised (the
    // authority refuses a second key of a number, 539): their copies would only be read on every
    // look for a late answer, for good.
    if (!serie.trimmed().isEmpty() && !numero.trimmed().isEmpty())
        banco.Execute(QStringLiteral("delete from EntregasTransporteCopia where entrega in (select rowid from "
                                     "EntregasTransporte where serie = ? and numero = ? and evento = '')"),
                      {serie.trimmed(), numero.trimmed()});
}

namespace {

QString PastaDaRecuperacao() { return fs::Join(Var.PastaEnviados, QStringLiteral("emprocessamento")); }

}  // namespace

QString PoeRecuperacaoEmProcessamento(const QString& nome)
{
    const QString validado = fs::Join(fs::Join(Var.PastaValidar, QStringLiteral("validado")), nome);
    const QString pasta = PastaDaRecuperacao();
    if (!fs::FolderExists(pasta))
        fs::CreateFolder(fs::Resolve(pasta), true);
    const QString movido = fs::Join(fs::Resolve(pasta), nome);
    // A request an earlier recovery left there is this same request: the new one replaces it.
    if (fs::FileExists(movido))
        fs::DeleteFile(fs::Resolve(movido));
    return fs::MoveFile(fs::Resolve(validado), movido) ? movido : QString();
}

void RetiraRecuperacao(const QString& nome)
{
    const QString movido = fs::Join(fs::Resolve(PastaDaRecuperacao()), nome);
    if (fs::FileExists(movido))
        fs::DeleteFile(fs::Resolve(movido));
}

}  // namespace transporte
