// The state of an NF-e number as its voiding sees it, and the only writer of a voided number:
// whether a number may be voided (asked before the request leaves and before the voiding is
// recorded), and its recording, once the authority's acceptance is filed, with the stock and the
// links the number held given back in the same transaction.
#pragma once

#include "nfe/entregas_nfe.h"
#include "platform/db.h"

#include <QDate>
#include <QString>
#include <functional>

namespace nfe::inut {

// Where the number stands, from its NF-e's state: no invoice at all; begun (its header or only its
// items saved, never handed over, or handed over and refused); handed over and not yet answered
// (the monitor holds the request, the authority's batch is in processing, or it was signed in
// contingency); authorised (also confirmed by hand), cancelled, denied, voided; and the voiding
// of the number handed over and not answered (Solicitada: the owner's record of it).
enum class Situacao { Livre, Iniciada, Aguardando, Autorizada, Cancelada, Denegada, Inutilizada, Solicitada };

enum class Acao {
    Solicitar,  // the request handed to the monitor
    Registrar,  // the accepted voiding recorded
};

// "" when allowed; otherwise the refusal in the clerk's words with the authority's rule (241:
// a number already used, or that may be; 256: one already voided), as the NF-e's owner words it.
// A number whose own voiding is out may be asked again: the authority answers the duplicate.
QString Permite(Situacao s, Acao a, const QString& serie, const QString& numero);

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
QString Entrega(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& id,
                const std::function<QString()>& grava);

// The answers the monitor filed for the voiding request e (the owner's record of it), as the
// owners' table reads their status (estado::DesfechoDoStatus): Continua while there is none; an
// error report ends it, unless an answer of the authority says the number is voided.
estado::Desfecho DesfechoDaResposta(const estado::Entrega& e);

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
// Throws db::DbError.
RespostaLida RegistraResposta(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                              const QDate& hoje);

// RegistraResposta for every voiding still out, as the start and the pending list read them.
// Returns how many numbers were recorded voided. Throws db::DbError.
int RegistraRespostas(const db::DatabasePtr& banco, const QDate& hoje);

// Records the number as voided when its state allows it (Recusa ... Registrar), in one
// transaction: the invoice row marked voided (ok and processada "I", motivo "NF Inutilizada"), or
// added dated hoje; its numbering row closed when open (ok "S", nmcli "NF Inutilizada"); a begun
// invoice's items (saved with or without its header) giving back the stock they took; the next
// number of the series, when it is this one, closed where numbers are taken (so the next invoice
// takes the one after it); the
// cooperative's requisitions loaded on it made available again and its cash-book entries
// removed. Returns the refusal ("" when recorded). Throws db::DbError with nothing written.
QString Registra(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QDate& hoje);

// Records the voiding filed at caminho when it is the authority's acceptance of the voiding of
// that number of the company (InutilizacaoArquivadaAceita) in the company's environment, as
// Registra does. Returns the refusal ("" when recorded). Throws db::DbError.
QString RegistraArquivada(const db::DatabasePtr& banco, const QString& caminho, const QString& serie,
                          const QString& numero, const QDate& hoje);

// Writes closed the numbering rows of the series' next numbers while they are voided (as the
// recording of a voiding does), so that the next invoice takes the first number not voided.
// Returns how many. Throws db::DbError.
int FechaProximosInutilizados(db::Database& dados, const QString& serie);

// Closes (as the recording of a voiding does) every numbering row still open whose invoice row is
// voided, as numbers voided by earlier versions were left. Returns how many. Throws db::DbError.
int FechaNumerosInutilizados(db::Database& dados);

}  // namespace nfe::inut
