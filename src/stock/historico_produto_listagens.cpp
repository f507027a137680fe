// The one place where the window's filter meets the listings it runs.
#include "stock/historico_produto.h"
#include "stock/movimento_produto.h"

namespace histprod {

// ResumoVendido differs from the others: it reads both databases and is given no product code, so
// p.produto has no effect on it. The empty list after the switch answers a value outside the
// enumeration.
QStringList GeraListagem(Listagem l, db::Database& dados, db::Database& produtos,
                                        const Pedido& p)
{
    switch (l) {
    case Listagem::Compras: return movprod::ListaCompras(dados, p.produto, p.periodo);
    case Listagem::SaidasNfe: return movprod::ListaSaidasNfe(dados, p.produto, p.periodo);
    case Listagem::ResumoVendido: return movprod::ResumoTotalVendido(dados, produtos, p.periodo);
    case Listagem::EntradasNfe: return movprod::ListaEntradasNfe(dados, p.produto, p.periodo);
    case Listagem::NfeDetalhada: return movprod::ListaNfeDetalhada(dados, p.produto, p.periodo);
    }
    return {};
}

}  // namespace histprod
