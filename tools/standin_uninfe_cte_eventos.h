// The signing monitor's stand-in answers to the transport document's events: the cancellation
// (K-env-canc.xml holding an eventoCTe) answered with K-eve.xml or the error report K-eve.err,
// and the correction letter (K-NN-env-cce.xml holding an eventoCTe) answered with K-NN-eve.xml
// or K-NN-eve.err. A registered event (135) is filed as K_<type>_<NN>-procEventoCTe.xml in the
// month folder of the event's date (or of anoMes), just before the answer. A cancellation
// request left in the sent folder's in-processing sub-folder, as the confirmation of a
// cancellation leaves it before the status query, is filed as the registered event when the
// cancellation's answer is 135. The answers are the authority's layout 4.00 (retEventoCTe; the
// archive procEventoCTe wraps the request in its own layout, 4.00 or 3.00). The status query of a
// CT-e is answered by AtendeEventos (RetornoConsultaCte).
#pragma once

#include "standin_uninfe_cte.h"

#include <QString>
#include <memory>

namespace standin {

struct RespostaEventoCte {
    QString cStat = QStringLiteral("135");  // "135" registered; anything else refused
    QString xMotivo;                        // empty: the usual text of the code
    bool erro = false;                      // answer with the error report instead
    QString textoErro = QStringLiteral("Rejeicao: Falha no Schema XML do evento;Elemento nao esperado");
    bool responde = true;                   // false: the request is taken and never answered
    int atraso = 0;                         // seconds before the answer
    bool arquiva = true;                    // file the registered event
    QString anoMes;                         // month folder of the archive; empty: the event's own month
    // Seconds after it is taken up at which the request, held in the sent folder's
    // EmProcessamento, leaves it ahead of its answer (-1: it is not held there).
    int liberaApos = -1;
};
struct RespostasEventosCte {
    RespostaEventoCte cancelamento;
    RespostaEventoCte carta;
};
std::shared_ptr<RespostasEventosCte> RegistraEventosCte(StandInUniNfe& s);

// The archive of a registered event: the request wrapped with the authority's answer.
QByteArray EventoCteProcessado(const QByteArray& pedido, const QByteArray& retorno);

// The authority's answer to a CT-e's status query (retConsSitCTe 4.00): the CT-e's protocol when
// the authority holds it (any status but 217, "not found"), then the events it registered for it
// (procEventoCTe), on one line.
QByteArray RetornoConsultaCte(const QString& chave, const QString& cStat, const QString& xMotivo, const QString& nProt,
                              const QByteArray& eventos);

}  // namespace standin
