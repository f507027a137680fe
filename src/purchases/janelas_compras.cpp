#include "purchases/frmEntradaCapXML.h"
#include "purchases/frmentrada.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasCompras()
{
    Registra("frmentrada", Modal<frmentrada>());
    Registra("frmEntradaCapXML", Modal<frmEntradaCapXML>());
}

}  // namespace janelas
