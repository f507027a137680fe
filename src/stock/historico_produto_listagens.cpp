// The one place where the window's filter meets the listings it runs.
#include "stock/historico_produto.h"

namespace histprod {

std::optional<QStringList> GeraListagem(Listagem l, db::Database& dados, db::Database& produtos,
                                        const Pedido& p)
{
    (void)l;
    (void)dados;
    (void)produtos;
    (void)p;
    return std::nullopt;
}

}  // namespace histprod
