#include "purchases/frmEntradaCapXML.h"
#include "purchases/frmImporta.h"
#include "purchases/frmImportaCliXmlNFe.h"
#include "purchases/frmentrada.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasCompras()
{
    Registra("frmentrada", Modal<frmentrada>());
    Registra("frmEntradaCapXML", Modal<frmEntradaCapXML>());
    Registra("frmImporta", Modal<frmImporta>());
    Registra("frmImportaCliXmlNFe", Modal<frmImportaCliXmlNFe>());
}

}  // namespace janelas
