// The signing monitor's stand-in as the demo runs it: every document and event it knows
// answered, NF-e, manifests and transport documents with the same status, every answer after
// the default's delay (padrao.atraso seconds).
#pragma once

#include "standin_uninfe.h"

namespace standin {

void AtendeComoNaDemo(StandInUniNfe& monitor, const RespostaEmissao& padrao = {});

// The demo program's command line (its arguments after the program's name):
// [--atraso SECONDS] [--libera] PROGRAM_FOLDER [STATUS], the options anywhere. nullopt with the
// reason in erro when it does not read so. --libera: every NF-e and NF-e cancellation leaves the
// processing folder as soon as it is sent, before its answer (liberaNoLote).
struct ArgumentosDemo {
    int atraso = 0;
    bool libera = false;
    QString pasta;
    QString status = QStringLiteral("100");
};
std::optional<ArgumentosDemo> LeArgumentosDemo(QStringList args, QString* erro);

}  // namespace standin
