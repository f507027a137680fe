// The signing monitor's stand-in as the demo runs it: every document and event it knows
// answered, NF-e, manifests and transport documents with the same status, every answer after
// the default's delay (padrao.atraso seconds).
#pragma once

#include "standin_uninfe.h"

namespace standin {

// statusEventos: the status of every answer to a manifest's or CT-e's event (cancellation,
// closing, letter); empty: registered (135). atrasoEventos: the seconds before each of those
// answers; below 0, padrao.atraso. padrao.arquiva false: no authorised copy of an NF-e, manifest
// or CT-e, nor their events' archives, is filed: the answer alone is written.
void AtendeComoNaDemo(StandInUniNfe& monitor, const RespostaEmissao& padrao = {}, const QString& statusEventos = {},
                      int atrasoEventos = -1);

// The demo program's command line (its arguments after the program's name):
// [--atraso SECONDS] [--atraso-eventos SECONDS] [--libera] [--eventos STATUS] [--sem-arquivo]
// PROGRAM_FOLDER [STATUS], the options anywhere. nullopt with the reason in erro when it does not
// read so. --atraso-eventos: the delay of every transport event's answer alone (else --atraso's).
// --libera: every NF-e and NF-e cancellation leaves the processing folder as soon as it is sent,
// before its answer (liberaNoLote). --eventos: the status of every transport event's answer (215
// refuses them). --sem-arquivo: the NF-e, manifests and CT-e and the transport events are answered
// in the return folder alone, nothing filed (as some monitors do).
struct ArgumentosDemo {
    int atraso = 0;
    int atrasoEventos = -1;  // -1: atraso
    bool libera = false;
    bool semArquivo = false;
    QString eventos;  // empty: registered
    QString pasta;
    QString status = QStringLiteral("100");
};
std::optional<ArgumentosDemo> LeArgumentosDemo(QStringList args, QString* erro);

}  // namespace standin
