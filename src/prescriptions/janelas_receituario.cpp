// The prescription windows opened by name: those of the "Receita Agronômica" menu, the
// template import, which the template window opens, and the printed and pending lists, which
// the issue window opens.
#include "prescriptions/frmRA_ArquivoCrea.h"
#include "prescriptions/frmRA_Arts.h"
#include "prescriptions/frmRA_CadReceita.h"
#include "prescriptions/frmRA_ImpReceita.h"
#include "prescriptions/frmRA_Importa.h"
#include "prescriptions/frmRA_ProfResp.h"
#include "prescriptions/frmRA_RecImpressa.h"
#include "prescriptions/frmRA_RecPendente.h"
#include "prescriptions/frmRA_TabPreco.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasReceituario()
{
    Registra("frmRA_ProfResp", Modal<frmRA_ProfResp>());
    Registra("frmRA_CadReceita", Modal<frmRA_CadReceita>());
    Registra("frmRA_Importa", Modal<frmRA_Importa>());
    Registra("frmRA_ImpReceita", Modal<frmRA_ImpReceita>());
    Registra("frmRA_ArquivoCrea", Modal<frmRA_ArquivoCrea>());
    Registra("frmRA_TabPreco", Modal<frmRA_TabPreco>());
    Registra("frmRA_RecPendente", Modal<frmRA_RecPendente>());
    Registra("frmRA_RecImpressa", Modal<frmRA_RecImpressa>());
    // The booklets stay open beside the other windows: the menu does not wait for them, and a
    // second click brings the open one forward.
    Registra("frmRA_Arts", [] {
        if (frmRA_Arts* aberta = Forms::find<frmRA_Arts>()) {
            aberta->raise();
            aberta->activateWindow();
            return;
        }
        auto* w = new frmRA_Arts;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    });
}

}  // namespace janelas
