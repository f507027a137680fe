// The transport windows opened by name: the manifest list (from the main menu), the manifest
// entry and the history (from the manifest list), the transmission window (from the entry and
// history windows), the status query, the cancellation and the closing (from the history
// window) and the vehicle-owner window (from the manifest and the transport-document entries);
// the transport-document list (from the main menu), its entry window, its parameters and the
// interstate ICMS rate table (from that list), and the list's cancellation, correction letter
// and status query.
#include "shell/janelas.h"
#include "transport/frmCTE.h"
#include "transport/frmCTE_GeraXML.h"
#include "transport/frmCTE_CartaCorr.h"
#include "transport/frmCTE_ConsultaSIT.h"
#include "transport/frmCTE_Parametros.h"
#include "transport/frmCTe_Cancela.h"
#include "transport/frmCTe_EMSS.h"
#include "transport/frmCte_EMSS_Prop.h"
#include "transport/frmMDF_Cancela.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/frmMDF_Encerra.h"
#include "transport/frmMDF_EMS.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/frmMDF_XML.h"
#include "transport/frmTabelaICM.h"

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
    Registra("frmCTE", Modal<frmCTE>());
    Registra("frmCTE_Parametros", Modal<frmCTE_Parametros>());
    Registra("frmCTe_EMSS", Modal<frmCTe_EMSS>());
    Registra("frmTabelaICM", Modal<frmTabelaICM>());
    Registra("frmCTE_GeraXML", Modal<frmCTE_GeraXML>());
    Registra("frmCTe_Cancela", Modal<frmCTe_Cancela>());
    Registra("frmCTE_CartaCorr", Modal<frmCTE_CartaCorr>());
    Registra("frmCTE_ConsultaSIT", Modal<frmCTE_ConsultaSIT>());
}

}  // namespace janelas
