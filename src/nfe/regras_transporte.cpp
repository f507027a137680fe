#include "nfe/regras_pedido.h"

namespace nfe {

const std::vector<RegraPedido>& RegrasTransporte()
{
    static const std::vector<RegraPedido> regras = {};
    return regras;
}

}  // namespace nfe
