#include "registers/frmcadproduto.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasProdutos()
{
    Registra("frmcadproduto", Modal<frmcadproduto>());
}

}  // namespace janelas
