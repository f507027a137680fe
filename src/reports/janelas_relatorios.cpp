#include "reports/frmHistoricoNfeDsPro.h"
#include "reports/frmHistoricoNfePlaca.h"
#include "reports/frmRel_Monofasico.h"
#include "reports/frmhistcliente.h"
#include "reports/frmhistoriconfe.h"
#include "reports/frmhistoriconfs.h"
#include "reports/frmnfereimprime.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasRelatorios()
{
    Registra(QStringLiteral("frmhistoriconfs"), Modal<frmhistoriconfs>());
    // Relatórios menu entries.
    Registra(QStringLiteral("frmhistcliente"), Modal<frmhistcliente>());
    Registra(QStringLiteral("frmhistoriconfe"), Modal<frmhistoriconfe>());
    Registra(QStringLiteral("frmHistoricoNfePlaca"), Modal<frmHistoricoNfePlaca>());
    Registra(QStringLiteral("frmHistoricoNfeDsPro"), Modal<frmHistoricoNfeDsPro>());
    // The issued-invoice history's filter "C".
    Registra(QStringLiteral("frmRel_Monofasico"), Modal<frmRel_Monofasico>());
    // Main menu "reimprime", F2, the invoice window's F12, the emission queue and the
    // start-up's monthly reminder.
    Registra(QStringLiteral("frmnfereimprime"), Modal<frmnfereimprime>());
}

}  // namespace janelas
