#include "registers/frmcadcliente.h"
#include "registers/frmcadfornecedor.h"
#include "registers/frmcadtransportadora.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasPartes()
{
    Registra("frmcadcliente", Modal<frmcadcliente>());
    Registra("frmcadfornecedor", Modal<frmcadfornecedor>());
    Registra("frmcadtransportadora", Modal<frmcadtransportadora>());
}

}  // namespace janelas
