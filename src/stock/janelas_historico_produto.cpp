#include "shell/janelas.h"
#include "stock/frmhistprod.h"
#include "stock/frmhistprod_1.h"

namespace janelas {

void RegistraJanelasHistoricoProduto()
{
    // Relatórios > "Histórico do Produto".
    Registra(QStringLiteral("frmhistprod"), Modal<frmhistprod>());
    // The invoice window's "HST PRODUTO", through precocli::Abre.
    Registra(QStringLiteral("frmhistprod_1"), Modal<frmhistprod_1>());
}

}  // namespace janelas
