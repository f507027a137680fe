// The maintenance windows opened by name: the folder backup (F4 and the toolbar), the period
// XML package (the issued NF-e manager and the CT-e list), and the Util menu's upgrade screen,
// database repair, SQL screen and monitor cache cleaning (the last also from the emission
// monitor).
#include "maintenance/frmConcluiUpdate.h"
#include "maintenance/frmbackupendrive.h"
#include "maintenance/frmcompactapasta.h"
#include "maintenance/frmlimpacache.h"
#include "maintenance/frmntbase.h"
#include "maintenance/frmontaconsulta.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasManutencao()
{
    Registra("frmbackupendrive", Modal<frmbackupendrive>());
    Registra("frmcompactapasta", Modal<frmcompactapasta>());
    Registra("frmConcluiUpdate", Modal<frmConcluiUpdate>());
    Registra("frmntbase", Modal<frmntbase>());
    Registra("frmontaconsulta", Modal<frmontaconsulta>());
    Registra("frmlimpacache", Modal<frmlimpacache>());
}

}  // namespace janelas
