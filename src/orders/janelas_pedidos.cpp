#include "shell/janelas.h"

#include "orders/frmfaturapedido.h"
#include "orders/frmfaturapedido3.h"
#include "orders/frmimportapedido.h"
#include "orders/frmFaturaPedidoCeasa.h"
#include "orders/frmFaturaZelvira.h"
#include "orders/frmfaturapedido4.h"

namespace janelas {

void RegistraJanelasPedidos()
{
    // Layout 1 of the order billing (the order in two list boxes).
    Registra("frmimportapedido", Modal<frmimportapedido>());
    // Layout 2 of the order billing, opened by the invoice window's F8 by imped.ini.
    Registra("frmfaturapedido3", Modal<frmfaturapedido3>());
    // Layout 3 (clothing-trade orders).
    Registra("frmfaturapedido", Modal<frmfaturapedido>());
    // Layouts 4 (order text files), 5 (sales tables) and 6 (produce market).
    Registra("frmfaturapedido4", Modal<frmfaturapedido4>());
    Registra("frmFaturaZelvira", Modal<frmFaturaZelvira>());
    Registra("frmFaturaPedidoCeasa", Modal<frmFaturaPedidoCeasa>());
}

}  // namespace janelas
