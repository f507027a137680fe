// The signing monitor's stand-in answer to the cargo manifest (K-mdfe.xml in the send folder):
// the result K-pro-rec.xml with the manifest's status, or the error report K-pro-rec.err, and
// for an authorised manifest its copy K-procMDFe.xml in the month folder of its emission
// (filed just before the result, as the monitor does). The request is signed as the monitor
// signs it (AssinaStandIn) and held in the sent folder's EmProcessamento until it is answered;
// the protocol echoes its digest (digVal). RegistraMdfe registers the answer
// writer on a stand-in and returns the answer it gives, which the caller may change at any time.
#pragma once

#include "standin_uninfe.h"

#include <QString>
#include <memory>

namespace standin {

inline const QByteArray kNsMdfe = "http://www.portalfiscal.inf.br/mdfe";

struct RespostaMdfe {
    QString cStat = QStringLiteral("100");  // the manifest's status ("100" authorised, or a rejection)
    QString xMotivo;                        // empty: the usual text of the code
    bool erro = false;                      // answer with the error report instead
    QString textoErro = QStringLiteral("Rejeicao: Falha no Schema XML do MDF-e;Elemento nao esperado");
    bool responde = true;                   // false: the request is taken and never answered
    int atraso = 0;                         // seconds before the answer
    bool arquiva = true;                    // file the authorised copy
    int atrasoArquivo = 0;                  // seconds after the result before the copy (0: just before it)
    // Seconds after it is taken up at which the signed request leaves EmProcessamento ahead of its
    // answer (-1: with its answer): the manifest may then be sent again while this answer is to come.
    int liberaApos = -1;
};

std::shared_ptr<RespostaMdfe> RegistraMdfe(StandInUniNfe& s);

// The manifest events: cancellation (K-env-canc.xml holding an eventoMDFe; an NF-e
// cancellation of the same name end goes to its own writer) and closing (K-ped-eve.xml). The
// answer K-eve.xml with the event's status, or the error report K-eve.err; for a registered
// event (135) its archive K_<type>_01-procEventoMDFe.xml in the month folder of the event's
// date, filed just before the answer. A closing request left in the validate folder is
// validated (moved to its "Validado" sub-folder); one found in the sent folder's
// in-processing sub-folder, as a recovery leaves it before the status query, is filed as the
// registered event when the closing answer is 135.
struct RespostaEventoMdfe {
    QString cStat = QStringLiteral("135");  // "135" registered; anything else refused
    QString xMotivo;                        // empty: the usual text of the code
    bool erro = false;                      // answer with the error report instead
    QString textoErro = QStringLiteral("Rejeicao: Falha no Schema XML do evento;Elemento nao esperado");
    bool responde = true;                   // false: the request is taken and never answered
    int atraso = 0;                         // seconds before the answer
    bool arquiva = true;                    // file the registered event
    bool valida = true;                     // validate the requests of the validate folder
    // Seconds after it is taken up at which the request, held in the sent folder's
    // EmProcessamento, leaves it ahead of its answer (-1: it is not held there).
    int liberaApos = -1;
};
struct RespostasEventosMdfe {
    RespostaEventoMdfe cancelamento;
    RespostaEventoMdfe encerramento;
};
std::shared_ptr<RespostasEventosMdfe> RegistraEventosMdfe(StandInUniNfe& s);

// The archive of a registered manifest event: the request wrapped with the authority's answer.
QByteArray EventoMdfeProcessado(const QByteArray& pedido, const QByteArray& retorno);

// The authorised copy of a manifest: the request wrapped with its protocol.
QByteArray MdfeProcessado(const QByteArray& mdfe, const QString& chave, const QString& cStat, const QString& xMotivo,
                          const QString& nProt);

}  // namespace standin
