#include "standin_uninfe_demo.h"

#include "platform/clock.h"
#include "standin_uninfe_cancelamento.h"
#include "standin_uninfe_certificado.h"
#include "standin_uninfe_cte.h"
#include "standin_uninfe_cte_eventos.h"
#include "standin_uninfe_eventos.h"
#include "standin_uninfe_mdfe.h"

namespace standin {

void AtendeComoNaDemo(StandInUniNfe& monitor, const RespostaEmissao& padrao)
{
    monitor.DefinePadrao(padrao);
    AtendeEventos(monitor);  // correction letter, voiding and the two status queries
    RegistraCancelamento(monitor);
    RegistraMdfe(monitor)->cStat = padrao.cStat;  // cargo manifests, with the same status
    RegistraEventosMdfe(monitor);                 // their cancellation and closing
    RegistraCte(monitor)->cStat = padrao.cStat;   // transport documents, with the same status
    RegistraEventosCte(monitor);                  // transport documents' cancellation and letters
    RegistraCertificado(monitor, clk::Now().addYears(1));  // a certificate valid for a year
}

}  // namespace standin
