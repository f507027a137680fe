// The windows of the invoice entry.
#include "shell/janelas.h"

#include "invoice/frmNfEletroBuscaChave.h"
#include "invoice/frmNfRefProd.h"
#include "invoice/frmnfrefecf.h"
#include "invoice/frmnfrefeletro.h"
#include "invoice/frmnfrefmod1.h"
#include "invoice/frmsaida.h"
#include "invoice/frmNfeImpEspelho.h"
#include "invoice/frmSaidaImportacao.h"
#include "invoice/frminfocomplementar.h"
#include "invoice/frmsaidamultipla.h"
#include "invoice/frmconfirmanf.h"

namespace janelas {

void RegistraJanelasNota()
{
    Registra("frmsaida", Modal<frmsaida>());
    Registra("frmNfeImpEspelho", Modal<frmNfeImpEspelho>());
    Registra("frminfocomplementar", Modal<frminfocomplementar>());
    Registra("frmSaidaImportacao", Modal<frmSaidaImportacao>());
    Registra("frmsaidamultipla", Modal<frmsaidamultipla>());
    Registra("frmconfirmanf", Modal<frmconfirmanf>());
    // The reference dialogs and the supplier key lookup (opened from the invoice window).
    Registra("frmnfrefeletro", Modal<frmnfrefeletro>());
    Registra("frmnfrefmod1", Modal<frmnfrefmod1>());
    Registra("frmNfRefProd", Modal<frmNfRefProd>());
    Registra("frmnfrefecf", Modal<frmnfrefecf>());
    Registra("frmNfEletroBuscaChave", Modal<frmNfEletroBuscaChave>());
}

}  // namespace janelas
