// The transport windows opened by name: the manifest list (from the main menu), the manifest
// entry and the history (from the manifest list), the transmission window (from the entry and
// history windows), the status query, the cancellation and the closing (from the history
// window) and the vehicle-owner window (from the manifest and the transport-document entries).
#include "shell/janelas.h"
#include "transport/frmCte_EMSS_Prop.h"
#include "transport/frmMDF_Cancela.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/frmMDF_Encerra.h"
#include "transport/frmMDF_EMS.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/frmMDF_XML.h"

namespace janelas {

void RegistraJanelasTransporte()
{
    Registra("frmMDF_EMS", Modal<frmMDF_EMS>());
    Registra("frmMDF_EMSS", Modal<frmMDF_EMSS>());
    Registra("frmMDF_XML", Modal<frmMDF_XML>());
    Registra("frmMDF_Reimp", Modal<frmMDF_Reimp>());
    Registra("frmMDF_Consulta", Modal<frmMDF_Consulta>());
    Registra("frmMDF_Cancela", Modal<frmMDF_Cancela>());
    Registra("frmMDF_Encerra", Modal<frmMDF_Encerra>());
    Registra("frmCte_EMSS_Prop", Modal<frmCte_EMSS_Prop>());
}

}  // namespace janelas
