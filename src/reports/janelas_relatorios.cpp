#include "reports/frmhistoriconfs.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasRelatorios()
{
    Registra(QStringLiteral("frmhistoriconfs"), Modal<frmhistoriconfs>());
}

}  // namespace janelas
