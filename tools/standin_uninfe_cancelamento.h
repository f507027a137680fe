// The signing monitor's stand-in, cancellation requests (K-env-canc.xml): the answer line file
// K-ret-env-canc.txt with the event's status, or one of the two error reports, and, for a
// registered event, the event archive M/K_110111_01-ProcEventoNfe.xml in the authorised
// folder (M: the month of the event's date).
#pragma once

#include "standin_uninfe.h"

#include <QString>

namespace standin {

struct RespostaCancelamento {
    enum class Modo {
        Resposta,      // K-ret-env-canc.txt
        ErroPedido,    // K-env-canc.err (refused before sending)
        ErroResposta,  // K-ret-env-canc.err
        Nenhuma,       // never answers (registered all the same with registraSemResposta)
    };
    Modo modo = Modo::Resposta;
    QString cStat = QStringLiteral("135");  // "135"/"155" registered; anything else refused
    QString xMotivo;                        // empty: the usual text of the code
    QString textoErro = QStringLiteral("Falha na conexao com a SEFAZ");
    bool arquiva = true;  // file the event archive of a registered event
    int atraso = 0;       // seconds before the answer
    // The request is kept in the sent folder's in-processing sub-folder while the authority holds
    // it, and leaves it with its answer; with liberaNoLote it leaves as soon as it is sent, before
    // the answer comes (as the emission's liberaNoLote).
    bool liberaNoLote = false;
    // Modo::Nenhuma: the authority registered the event, and no answer of it ever comes.
    bool registraSemResposta = false;
};

// Registers the answer writer for "-env-canc.xml" on the stand-in (replacing an earlier one).
void RegistraCancelamento(StandInUniNfe& monitor, const RespostaCancelamento& resposta = {});

// The event archive the stand-in files for a request (also used to play a recovery).
QByteArray ProcEventoCancelamento(const QByteArray& pedido, const QString& cStat, const QString& nProt);

}  // namespace standin
