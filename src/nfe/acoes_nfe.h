// The question every road asks before it writes into a saved invoice, sends it, sends an event
// for it, records something of it by hand or releases what it holds: answered from the NF-e's
// state, read afresh (an answer the monitor filed meanwhile is recorded first).
#pragma once

#include "nfe/entregas_nfe.h"
#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace nfe {

enum class AcaoNota {
    Editar,           // write into the invoice or its items, references, instalments
    Enviar,           // write its request and hand it over (normal or contingency)
    Recuperar,        // hand its request over for the retrieval of an NF-e in processing
    CartaCorrecao,    // the correction letter
    Cancelar,         // the cancellation event
    ConfirmarManual,  // mark it processed by hand
    LiberarPedido,    // release the order it carries to be billed again
};

// "" when the action is allowed on the invoice of that series and number; otherwise the refusal
// in the clerk's words, with the authority's rule where it has one. A paper invoice (the
// installation's layout not NF-e) may always be written into. Throws db::DbError.
QString RecusaAcao(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao);

// Asks as RecusaAcao does, then again inside one write transaction, in which entrega (writing the
// request into the send folder) runs only when the action is still allowed: no other workstation
// records an outcome of the number, or of a manifest carrying it, between the answer and the
// hand-over. Returns the refusal ("" when entrega ran). entrega's exceptions roll back and pass
// on. Throws db::DbError.
QString EntregaSePermitida(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao,
                           const std::function<void()>& entrega);

// EntregaSePermitida as a window runs it after the clerk's Yes: a database error or the refusal
// is shown in a box titled `titulo`. True when entrega ran.
bool EntregaNaJanela(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao,
                     const std::function<void()>& entrega, const QString& titulo);

// What an earlier request left under a request's name put aside by poe (an owner's
// PoeDeLadoNaEntrega) as a window runs it before the hand-over: a database error, or an answer
// charged that cannot be removed (nothing may then be handed over under the name), is shown in a
// box titled titulo. True when the hand-over may go on.
bool PostasDeLadoNaJanela(const std::function<estado::PostasDeLado()>& poe, const QString& titulo);

// The same, told to the clerk: true when refused (a database error is told and refuses too,
// so that what cannot be read is not written over).
bool AcaoRecusada(const db::DatabasePtr& banco, const QString& serie, const QString& numero, AcaoNota acao);

inline QString RecusaEdicao(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    return RecusaAcao(banco, serie, numero, AcaoNota::Editar);
}
inline bool EdicaoRecusada(const db::DatabasePtr& banco, const QString& serie, const QString& numero)
{
    return AcaoRecusada(banco, serie, numero, AcaoNota::Editar);
}

// The series a clerk typed as the invoices store it: "001", as the invoice window shows it, is
// series "1". Text that is no series is returned as typed (trimmed), to be found nowhere.
QString SerieDaNotaDigitada(const QString& digitada);

// Why the NF-e whose keys are chaves may not be cancelled for what the program's own manifests
// say ("" when nothing stops it): an MDF-e of the company not cancelled carries it, authorised
// (open or closed: the authority refuses with rule 690 until it is cancelled) or still waiting
// for its answer. What the monitor filed for those manifests is recorded first. Throws
// db::DbError.
QString RecusaCancelamentoPorManifesto(db::Database& banco, const QStringList& chaves);

// Told where a denial, a cancellation or a voiding is recorded: the requisitions and cash-book
// entries an outcome could not let go, the cooperative's database being out of reach, wait for
// it and are named to the clerk (nothing when none waits). Never throws.
void AvisaLiberacoesPendentes(const db::DatabasePtr& banco);

// Told wherever an outcome may have been recorded: an invoice the owner put back to what the
// authority answered after its wait was ended, and the later requests of its number that this
// ended, each told once (estado::AvisosNaoMostrados). Never throws.
void AvisaDesfechosTardios(const db::DatabasePtr& banco);

}  // namespace nfe
