// The signing monitor's stand-in as the demo runs it: every document and event it knows
// answered, NF-e, manifests and transport documents with the same status, every answer after
// the default's delay (padrao.atraso seconds).
#pragma once

#include "standin_uninfe.h"

namespace standin {

// statusEventos: the status of every answer to a manifest's or CT-e's event (cancellation,
// closing, letter); empty: registered (135).
void AtendeComoNaDemo(StandInUniNfe& monitor, const RespostaEmissao& padrao = {}, const QString& statusEventos = {});

// The demo program's command line (its arguments after the program's name):
// [--atraso SECONDS] [--libera] [--eventos STATUS] PROGRAM_FOLDER [STATUS], the options anywhere.
// nullopt with the reason in erro when it does not read so. --libera: every NF-e and NF-e
// cancellation leaves the processing folder as soon as it is sent, before its answer
// (liberaNoLote). --eventos: the status of every transport event's answer (215 refuses them).
struct ArgumentosDemo {
    int atraso = 0;
    bool libera = false;
    QString eventos;  // empty: registered
    QString pasta;
    QString status = QStringLiteral("100");
};
std::optional<ArgumentosDemo> LeArgumentosDemo(QStringList args, QString* erro);

}  // namespace standin
