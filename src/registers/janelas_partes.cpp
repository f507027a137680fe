#include "registers/frmBsucaCEP.h"
#include "registers/frmBuscaCliDetal.h"
#include "registers/frmbuscacli.h"
#include "registers/frmcadcliente.h"
#include "registers/frmcadcliexcluir.h"
#include "registers/frmcadempresa.h"
#include "registers/frmcadfornecedor.h"
#include "registers/frmcadtransportadora.h"
#include "registers/frmibge.h"
#include "registers/frmtabibge.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasPartes()
{
    Registra("frmcadcliente", Modal<frmcadcliente>());
    Registra("frmcadfornecedor", Modal<frmcadfornecedor>());
    Registra("frmcadtransportadora", Modal<frmcadtransportadora>());
    Registra("frmcadempresa", Modal<frmcadempresa>());
    Registra("frmBsucaCEP", Modal<frmBsucaCEP>());
    Registra("frmibge", Modal<frmibge>());
    Registra("frmtabibge", Modal<frmtabibge>());
    Registra("frmbuscacli", Modal<frmbuscacli>());
    Registra("frmbuscadestinatario", [] {
        frmbuscacli w;
        w.listaFornecedores(true);
        dlg::ShowModal(&w);
    });
    Registra("frmBuscaCliDetal", Modal<frmBuscaCliDetal>());
    Registra("frmcadcliexcluir", Modal<frmcadcliexcluir>());
}

}  // namespace janelas
