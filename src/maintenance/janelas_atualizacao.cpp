// The update windows opened by name: the version check and the release notes at start-up,
// the tool and table downloads (Util menu, IBPT window) and the switch of the version check
// (behind the support code).
#include "maintenance/atualizaversao.h"
#include "maintenance/frmatual.h"
#include "maintenance/frmconfigupdate.h"
#include "maintenance/frmostratualizacao.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasAtualizacao()
{
    Registra("AtualizaVersao", Modal<AtualizaVersao>());
    Registra("frmatual", Modal<frmatual>());
    Registra("frmostratualizacao", Modal<frmostratualizacao>());
    Registra("frmconfigupdate", Modal<frmconfigupdate>());
}

}  // namespace janelas
