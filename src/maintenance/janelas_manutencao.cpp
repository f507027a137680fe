// The maintenance windows opened by name: the folder backup (F4 and the toolbar) and the
// period XML package (the issued NF-e manager and the CT-e list).
#include "maintenance/frmbackupendrive.h"
#include "maintenance/frmcompactapasta.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasManutencao()
{
    Registra("frmbackupendrive", Modal<frmbackupendrive>());
    Registra("frmcompactapasta", Modal<frmcompactapasta>());
}

}  // namespace janelas
