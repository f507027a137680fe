// The signing monitor's stand-in answer to the transport document (K-cte.xml in the send
// folder) in layout 4.00, where the authority takes one CT-e per request and answers it at once:
// the answer K-pro-rec.xml (retCTe 4.00 with the CT-e's protocol), or the monitor's report of a
// request it refused before sending (K-cte.err) or of a failed sending (K-pro-rec.err). An
// authorised CT-e is filed as K-procCTe.xml in the month folder of its emission, just before
// the answer. The request is signed as the monitor signs it (AssinaStandIn) and held in the sent
// folder's EmProcessamento until it is answered; the protocol echoes its digest (digVal). A
// request still written in layout 3.00 is answered the same way. RegistraCte registers the
// answer writer on a stand-in and returns the answer it gives, which the caller may change at
// any time.
#pragma once

#include "standin_uninfe.h"

#include <QString>
#include <memory>

namespace standin {

inline const QByteArray kNsCte = "http://www.portalfiscal.inf.br/cte";

struct RespostaCte {
    QString cStat = QStringLiteral("100");  // the CT-e's status ("100" authorised, or a rejection)
    QString xMotivo;                        // empty: the usual text of the code
    // The monitor's report instead of the answer: 0 none, 1 the request refused before it left
    // (K-cte.err), 2 the sending failed (K-pro-rec.err).
    int erroNaEtapa = 0;
    QString textoErro = QStringLiteral("Rejeicao: Falha no Schema XML do CTe;Elemento nao esperado");
    bool responde = true;  // false: the request is taken and never answered
    int atraso = 0;        // seconds before the answer
    bool arquiva = true;   // file the authorised copy
    // Seconds after it is taken up at which the signed request leaves EmProcessamento ahead of
    // its answer (-1: with its answer): the CT-e may then be sent again while this answer is to
    // come.
    int liberaApos = -1;
};

std::shared_ptr<RespostaCte> RegistraCte(StandInUniNfe& s);

// The authorised copy of a CT-e: the request wrapped with its protocol.
QByteArray CteProcessado(const QByteArray& cte, const QString& chave, const QString& cStat, const QString& xMotivo,
                         const QString& nProt);

}  // namespace standin
