#include "reports/frmhistoriconfs.h"
#include "reports/frmnfereimprime.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasRelatorios()
{
    Registra(QStringLiteral("frmhistoriconfs"), Modal<frmhistoriconfs>());
    // Main menu "reimprime", F2, the invoice window's F12, the emission queue and the
    // start-up's monthly reminder.
    Registra(QStringLiteral("frmnfereimprime"), Modal<frmnfereimprime>());
}

}  // namespace janelas
