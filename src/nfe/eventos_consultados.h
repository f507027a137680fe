// What an NF-e status query says of the events of the NF-e (the cancellation, the correction
// letters), recorded by their owner: the answer lists every event the authority registered for
// the key, so an event listed is recorded from it (its own reason or text, its own day), and a
// request of the NF-e still out that the list does not hold, once the monitor holds it no
// longer, never reached the authority: its wait ends and it may go again.
#pragma once

#include "platform/db.h"

#include <QList>
#include <QString>

namespace nfe::estado {

struct EventosConsultados {
    bool cancelamentoGravado = false;    // the cancellation recorded now
    bool cancelamentoEncerrado = false;  // the cancellation out ended: the authority has none
    // The authority holds the NF-e cancelled but the answer lists no cancellation event stating its
    // day: nothing recorded (a day is never this machine's).
    bool cancelamentoSemDia = false;
    QList<int> cartasGravadas;           // the letters recorded now, by sequence
    QList<int> cartasEncerradas;         // the letters out ended: the authority has none of them
    // The lines that tell the clerk what was recorded or ended (empty: nothing).
    QStringList Linhas() const;
};

// Records what the status query's answer (resposta, a retConsSitNFe) of chave lists, for the
// company's invoice under that key, in its environment: a cancellation event registered records
// the cancellation of the NF-e still authorised, on the event's day (the status 101 with no event
// listed states no day: it is told, and records nothing); letters registered are
// recorded with the text the authority holds; the NF-e authorised (100, 150) with no
// cancellation event ends the cancellation out, and a letter out not listed ends, each only when
// its request is in none of the monitor's folders. Another key's, company's or environment's
// answer, or one that cannot be read, records nothing. Throws db::DbError.
EventosConsultados RegistraEventosConsultados(const db::DatabasePtr& banco, const QString& chave,
                                              const QString& resposta);

}  // namespace nfe::estado
