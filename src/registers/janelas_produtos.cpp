#include "registers/frmCadProdutoKit.h"
#include "registers/frmCadProdutoSinc.h"
#include "registers/frmCadTabPre.h"
#include "registers/frmTabelaPrecoNG.h"
#include "registers/frmbuscaproduto.h"
#include "registers/frmcadproduto.h"
#include "registers/frmcadunidades.h"
#include "registers/frmcadunidmedida.h"
#include "registers/frmgeratxtcarga.h"
#include "registers/frmntbuscaprod.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasProdutos()
{
    Registra("frmcadproduto", Modal<frmcadproduto>());
    Registra("frmbuscaproduto", Modal<frmbuscaproduto>());
    Registra("frmntbuscaprod", Modal<frmntbuscaprod>());
    Registra("frmcadunidades", Modal<frmcadunidades>());
    Registra("frmcadunidmedida", Modal<frmcadunidmedida>());
    Registra("frmTabelaPrecoNG", Modal<frmTabelaPrecoNG>());
    Registra("frmCadTabPre", Modal<frmCadTabPre>());
    Registra("frmgeratxtcarga", Modal<frmgeratxtcarga>());
    Registra("frmCadProdutoKit", Modal<frmCadProdutoKit>());
    Registra("frmCadProdutoSinc", Modal<frmCadProdutoSinc>());
}

}  // namespace janelas
