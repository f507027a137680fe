// The signing monitor's stand-in answers to the transport document (K-cte.xml in the send
// folder), in the monitor's three steps: the batch K-num-lot.txt (the batch number and one
// more character), the receipt <batch(15)>-rec.xml, the result <receipt(15)>-pro-rec.xml with
// the batch's status and then the CT-e's; or the error twin of any one step (K-cte.err,
// <batch>-rec.err, <receipt>-pro-rec.err). An authorised CT-e is filed as K-procCTe.xml in the
// month folder of its emission, just before the result. The request is signed as the monitor
// signs it (AssinaStandIn) and held in the sent folder's EmProcessamento until its last answer;
// the protocol echoes its digest (digVal). RegistraCte registers the answer writer
// on a stand-in and returns the answer it gives, which the caller may change at any time.
#pragma once

#include "standin_uninfe.h"

#include <QString>
#include <memory>

namespace standin {

inline const QByteArray kNsCte = "http://www.portalfiscal.inf.br/cte";

struct RespostaCte {
    QString cStat = QStringLiteral("100");  // the CT-e's status ("100" authorised, or a rejection)
    QString xMotivo;                        // empty: the usual text of the code
    // The step answered with its error twin instead: 0 none, 1 the request (K-cte.err),
    // 2 the batch (-rec.err), 3 the receipt (-pro-rec.err).
    int erroNaEtapa = 0;
    QString textoErro = QStringLiteral("Rejeicao: Falha no Schema XML do CTe;Elemento nao esperado");
    // How many steps are answered: 0 none (a monitor that never answers), 1 the batch, 2 also
    // the receipt, 3 also the result.
    int etapas = 3;
    int atraso = 0;        // seconds before each answer
    bool arquiva = true;   // file the authorised copy
    // When set, the batch number given instead of the next one: a monitor that reuses a number
    // gives it to two requests.
    QString lote;
    // The signed request leaves EmProcessamento once its batch answer is written, not with its
    // last answer: the CT-e may then be sent again while this request's answers are to come.
    bool liberaNoLote = false;
};

std::shared_ptr<RespostaCte> RegistraCte(StandInUniNfe& s);

// The authorised copy of a CT-e: the request wrapped with its protocol.
QByteArray CteProcessado(const QByteArray& cte, const QString& chave, const QString& cStat, const QString& xMotivo,
                         const QString& nProt);

}  // namespace standin
