#include "shell/janelas.h"

#include "orders/frmFaturaCupom.h"
#include "orders/frmImportaOP.h"
#include "orders/frmSaidaImportaPedido.h"
#include "orders/frmimportabrumazel.h"
#include "orders/frmimpclivelmorafilial.h"

namespace janelas {

void RegistraJanelasImportacoes()
{
    // The coupon picker of the invoice window's coupon import.
    Registra("frmFaturaCupom", Modal<frmFaturaCupom>());
    // The calling program's order, at the invoice header's save in command-line mode.
    Registra("frmSaidaImportaPedido", Modal<frmSaidaImportaPedido>());
    // The production order of a kit assembly, from the invoice window's button.
    Registra("frmImportaOP", Modal<frmImportaOP>());
    // A companion system's customer into the customer register, from the customer picker.
    Registra("frmimpclivelmorafilial", Modal<frmimpclivelmorafilial>());
    // A cooperative's requisitions of the product typed in the invoice window.
    Registra("frmimportabrumazel", Modal<frmimportabrumazel>());
}

}  // namespace janelas
