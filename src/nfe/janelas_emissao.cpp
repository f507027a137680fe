// The emission monitor and the DANFE copies.
#include "nfe/danfe.h"
#include "nfe/frmnfe.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasEmissao()
{
    // Opened by the NF-e XML window once the request is written: the monitor takes the key,
    // series and number from the invoice window and the answer paths the writer left.
    Registra("frmnfe", [] { nfe::AbreMonitorEmissao(nfe::EntregaDaJanelaNota()); });
    // The monitor's "IMPRIMIR" and "ENVIAR EMAIL".
    nfe::Ganchos().imprimir = [](frmnfe& w) { danfe::ImprimeDanfe(w); };
    nfe::Ganchos().enviarEmail = [](frmnfe& w) { danfe::EnviaEmailNfe(w); };
}

}  // namespace janelas
