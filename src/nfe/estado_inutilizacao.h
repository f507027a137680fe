// The state of an NF-e number as its voiding sees it, and the only writer of a voided number:
// whether a number may be voided (asked before the request leaves and before the voiding is
// recorded), and its recording, once the authority's acceptance is filed, with the stock and the
// links the number held given back in the same transaction.
#pragma once

#include "nfe/entregas_nfe.h"
#include "nfe/inutilizacao.h"
#include "platform/db.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

namespace nfe::inut {

// Where the number stands, from its NF-e's state: no invoice at all; begun (its header or only its
// items saved, never handed over, or handed over and refused); handed over and not yet answered
// (the monitor holds the request, the authority's batch is in processing, or it was signed in
// contingency); authorised (also confirmed by hand), cancelled, denied, voided; and the voiding
// of the number handed over and not answered (Solicitada: the owner's record of it); a number
// with no invoice given up by the clerk where the authority no longer voids numbers (NaoUtilizado:
// a gap of the numbering, never used).
enum class Situacao { Livre, Iniciada, Aguardando, Autorizada, Cancelada, Denegada, Inutilizada, Solicitada, NaoUtilizado };

enum class Acao {
    Solicitar,  // the request handed to the monitor
    Registrar,  // the accepted voiding recorded
    Abandonar,  // the number given up, without a voiding, where the authority no longer voids
};

// "" when allowed; otherwise the refusal in the clerk's words with the authority's rule (241:
// a number already used, or that may be; 256: one already voided), as the NF-e's owner words it.
// A number whose own voiding is out may be asked again: the authority answers the duplicate.
// Only a number with no invoice at all is given up (a begun invoice is still to be sent on it),
// or one whose voiding is out (asked only where the state ended the service, which answers it no
// more: RegistraNaoUtilizado); a number given up is neither voided nor given up again.
QString Permite(Situacao s, Acao a, const QString& serie, const QString& numero);

// The end of the voiding in the company's state (inut::InutilizacaoEncerrada) for a request of
// that day in the environment set (Var.Ambiente). Throws db::DbError.
std::optional<ServicoEncerrado> InutilizacaoEncerradaNaEmpresa(db::Database& dados, const QDate& dia);

// The number's state read afresh: an answer filed meanwhile for its invoice is recorded first.
// Throws db::DbError.
Situacao SituacaoDoNumero(const db::DatabasePtr& banco, const QString& serie, const QString& numero);

// Asks for the number's state and answers for it, as Permite does.
QString Recusa(const db::DatabasePtr& banco, Acao a, const QString& serie, const QString& numero);

// Hands the voiding of the number over: asked again under the write lock (another workstation
// may have handed its NF-e or its voiding over since the window asked), then grava writes the
// request (returning "" when written, or why not) and the owner's record of the hand-over is
// written in the same transaction. id names the request (Identificador). Returns the refusal or
// grava's failure ("" when handed over). Throws db::DbError.
// Where the company's state ended the voiding (on today's date, in the environment set) nothing is
// handed over: the refusal says so (AvisoInutilizacaoEncerrada). What earlier requests left under
// the identifier is read before anything of it goes: an error report or a refusal put aside; an
// answer that the number is voided recorded as the number voided, and nothing handed over
// (kInutilizadaAntes); one still being written, or that the number is used by an NF-e, left for
// the wait of the request handed over.
inline const QString kInutilizadaAntes =
    QStringLiteral("A SEFAZ já registrou a inutilização deste número num pedido anterior: o número foi gravado como "
                   "inutilizado. Nenhum novo pedido foi enviado.");
QString Entrega(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& id,
                const std::function<QString()>& grava);

// Whether the clerk gave the number up (RegistraNaoUtilizado). Throws db::DbError.
bool NumeroNaoUtilizado(db::Database& dados, const QString& serie, const QString& numero);

// Records the number as given up, a gap of its series, where the company's state ended the
// voiding on hoje (in the environment set) and its state allows it (Permite ... Abandonar): in one
// transaction the owner's record of it, a numbering row written closed for it while its voiding
// was out saying so, and, when it is the next number of the series, its numbering row written
// closed (so that the next invoice takes the one after it). No invoice row is written: the
// number is used by no document, and the fiscal files declare none. A voiding of the number
// still out (handed over before the state ended the service, never answered) is the way out of
// its wait: its record ends (its answer, should one land, is recorded as the authority gave it,
// with the clerk's notice: RegistraRespostas), and the number given up names it; on a number
// with a begun invoice nothing is given up: its numbering row opens again for the invoice
// (retomada). Returns the refusal ("" when recorded). Throws db::DbError with nothing written.
QString RegistraNaoUtilizado(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                             const QDate& hoje, const QString& operador, bool* retomada = nullptr);

// The voidings whose wait was given up where the state ended the service (RegistraNaoUtilizado),
// whose answer is still looked for: their files in the monitor's folders are kept. Throws
// db::DbError.
QList<estado::Entrega> PedidosSemRetorno(db::Database& dados);

// The number's voiding still out, as the way out of its wait is offered where the state ended the
// service: the clerk's words for it, and whether an invoice was begun on the number (the wait
// then ends without giving the number up). nullopt when none is out. Throws db::DbError.
struct Espera {
    QString texto;
    bool iniciada = false;
};
std::optional<Espera> EsperaSemRetorno(db::Database& dados, const QString& serie, const QString& numero);

// How a reader tells an answer under the identifier whole: a wait passes its own look
// (estado::RespostaParada); empty, the one rule (estado::RespostaInteira). Every reader of the
// voiding's answers reads nothing before it is whole: a first pass is no answer yet.
using JulgaInteira = std::function<bool(const QString&)>;

// The answers the monitor filed for the voiding request e (the owner's record of it), as the
// owners' table reads their status (estado::DesfechoDoStatus): Continua while there is none; an
// error report ends it, unless an answer of the authority says the number is voided.
// A refusal or an error report ends only the request it answers (estado::RelatorioDaEntrega):
// none does while the request's own file still lies in the monitor's send folder, nor while an
// earlier request of the number is owed its answer (estado::Entrega::anteriores).
estado::Desfecho DesfechoDaResposta(const estado::Entrega& e, const JulgaInteira& inteira = {});

// The monitor's answer to the voiding request id of the number in the return folder, as its
// window reads it: its error report (which wins over a text answer that does not void the
// number), or its text answer; "" while there is none. An answer that the number is voided
// stands, whichever request it answers. Any other is an earlier request's of the identifier when
// it is found while the request's own file still lies in the send folder, or when the owner's
// record of the hand-over says an earlier request the monitor had taken was still owed its
// answer (estado::Entrega::anteriores, then charged): it is read, put aside once it is whole, and
// "" returned (anteriorDescartada, when given, set once one went); one still being written stays,
// and "" is returned. An answer that the number was used by an NF-e (241) holds whichever request
// it answers, as one that it is voided. inteira, when given (a wait's RespostaParada), tells a
// report or an answer whole by the one rule (without it, by estado::RespostaInteira): one not
// whole yet counts as not there. Throws db::DbError.
QString RespostaDoPedido(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& id,
                         bool* anteriorDescartada = nullptr, const JulgaInteira& inteira = {});

// What the answers of the number's voiding still out did.
struct RespostaLida {
    estado::Desfecho desfecho = estado::Desfecho::Continua;
    QString status;        // the authority's code ("" for an error report, or nothing read)
    bool gravada = false;  // the number recorded voided now
};
// Reads the answers of the number's voiding still out and does what they say: the accepted
// voiding filed (102), or an answer that the number is voided already (563: a voiding of the
// range registered; 256: the number voided), records the number voided, as Registra does; an
// error report, 241 (the number used by an NF-e, not voided) or any other code ends the wait.
// Only answers whole by inteira (the one rule, when empty) are read: a report the monitor is still
// writing ends nothing, and is left for the wait it belongs to. An answer that the number is voided
// stating no day of the authority's protocol records nothing (a day is never this machine's): the
// clerk is told once (estado::AvisaUmaVez) and the wait goes on. hoje only bounds the months a filed
// acceptance is looked for in. Throws db::DbError.
RespostaLida RegistraResposta(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                              const QDate& hoje, const JulgaInteira& inteira = {});

// RegistraResposta for every voiding still out, as the start and the pending list read them, and
// the answers landed for the voidings whose wait was given up where the state ended the service
// (RegistraNaoUtilizado): recorded as the authority gave them, with the clerk's notice. Returns
// how many numbers were recorded voided. Throws db::DbError.
int RegistraRespostas(const db::DatabasePtr& banco, const QDate& hoje);

// Records the number as voided when its state allows it (Recusa ... Registrar), in one
// transaction: the invoice row (a begun invoice's, or one added) marked voided (ok and processada
// "I", motivo "NF Inutilizada") and dated the day of the authority's protocol (protocolo; hoje, the
// day its answer is read, where the answer states none); its numbering row closed when open (ok "S", nmcli "NF Inutilizada"); a begun
// invoice's items (saved with or without its header) giving back the stock they took; the next
// number of the series, when it is this one, closed where numbers are taken (so the next invoice
// takes the one after it); the
// cooperative's requisitions loaded on it made available again and its cash-book entries
// removed. Returns the refusal ("" when recorded). Throws db::DbError with nothing written.
QString Registra(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QDate& hoje,
                 const QDate& protocolo = QDate());

// The authority's acceptance of the voiding request id of the number, where the monitor filed it
// (its path; "" when none is filed): looked for as the owner's reading of the answers does, in the
// month the request was handed over (the owner's record of it, while it is out), today's, and the
// months of the identifier's year (with the January after it): a monitor may file it under the
// receipt's month, the one after the hand-over's. Throws db::DbError.
QString AceitacaoDoPedido(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& id,
                          const QDate& hoje);

// Records the voiding filed at caminho when it is the authority's acceptance of the voiding of
// that number of the company (InutilizacaoArquivadaAceita) in the company's environment, as
// Registra does, dated by its protocol (DiaDoProtocoloArquivado; refused when it states no day).
// Returns the refusal ("" when recorded). Throws db::DbError.
QString RegistraArquivada(const db::DatabasePtr& banco, const QString& caminho, const QString& serie,
                          const QString& numero, const QDate& hoje);

// Writes closed the numbering rows of the series' next numbers while they are voided (as the
// recording of a voiding does), their voiding is out, or they were given up, each row saying
// which ("NF Inutilizada" only for a number voided), so that the next invoice takes the first
// number it may issue. Returns how many. Throws db::DbError.
int FechaProximosInutilizados(db::Database& dados, const QString& serie);

// Closes (as the recording of a voiding does) every numbering row still open whose invoice row is
// voided, as numbers voided by earlier versions were left. Returns how many. Throws db::DbError.
int FechaNumerosInutilizados(db::Database& dados);

}  // namespace nfe::inut
