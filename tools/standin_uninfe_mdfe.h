// The signing monitor's stand-in answer to the cargo manifest (K-mdfe.xml in the send folder):
// the result K-pro-rec.xml with the manifest's status, or the error report K-pro-rec.err, and
// for an authorised manifest its copy K-procMDFe.xml in the month folder of its emission
// (filed just before the result, as the monitor does). RegistraMdfe registers the answer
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
};

std::shared_ptr<RespostaMdfe> RegistraMdfe(StandInUniNfe& s);

// The authorised copy of a manifest: the request wrapped with its protocol.
QByteArray MdfeProcessado(const QByteArray& mdfe, const QString& chave, const QString& cStat, const QString& xMotivo,
                          const QString& nProt);

}  // namespace standin
