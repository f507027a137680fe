#include "fiscalfiles/frmspedpis.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasArquivosFiscais()
{
    Registra("frmspedpis", Modal<frmspedpis>());
}

}  // namespace janelas
