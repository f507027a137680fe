#include "fiscalfiles/frmarqdigitalmod1.h"
#include "fiscalfiles/frmcancelaredf.h"
#include "fiscalfiles/frmefdlumo.h"
#include "fiscalfiles/frmspedpis.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasArquivosFiscais()
{
    Registra("frmspedpis", Modal<frmspedpis>());
    Registra("frmarqdigitalmod1", Modal<frmarqdigitalmod1>());
    Registra("frmcancelaredf", Modal<frmcancelaredf>());
    Registra("frmefdlumo", Modal<frmefdlumo>());
}

}  // namespace janelas
