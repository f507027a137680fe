// The signing monitor's stand-in as the demo runs it: every document and event it knows
// answered, NF-e, manifests and transport documents with the same status, every answer after
// the default's delay (padrao.atraso seconds).
#pragma once

#include "standin_uninfe.h"

namespace standin {

void AtendeComoNaDemo(StandInUniNfe& monitor, const RespostaEmissao& padrao = {});

}  // namespace standin
