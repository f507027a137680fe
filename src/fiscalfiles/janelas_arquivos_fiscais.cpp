#include "fiscalfiles/frmarqdigitalmod1.h"
#include "fiscalfiles/frmcancelaredf.h"
#include "fiscalfiles/frmefdlumo.h"
#include "fiscalfiles/frmEFD_7475.h"
#include "fiscalfiles/frmGNRE.h"
#include "fiscalfiles/frmGNRE_Param.h"
#include "fiscalfiles/frmGnre_CadAliq.h"
#include "fiscalfiles/frmgerasped.h"
#include "fiscalfiles/frmSpedBlocoK.h"
#include "fiscalfiles/frmspedpis.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasArquivosFiscais()
{
    Registra("frmspedpis", Modal<frmspedpis>());
    Registra("frmarqdigitalmod1", Modal<frmarqdigitalmod1>());
    Registra("frmcancelaredf", Modal<frmcancelaredf>());
    Registra("frmefdlumo", Modal<frmefdlumo>());
    Registra("frmGNRE", Modal<frmGNRE>());
    Registra("frmGnre_CadAliq", Modal<frmGnre_CadAliq>());
    Registra("frmGNRE_Param", Modal<frmGNRE_Param>());
    Registra("frmgerasped", Modal<frmgerasped>());
    Registra("frmSpedBlocoK", Modal<frmSpedBlocoK>());
    Registra("frmEFD_7475", Modal<frmEFD_7475>());
}

}  // namespace janelas
