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
    // Every answer comes after the same delay as the NF-e's.
    const int atraso = padrao.atraso;
    monitor.DefinePadrao(padrao);
    const auto eventos = AtendeEventos(monitor);  // correction letter, voiding and the two status queries
    for (RespostaEvento* r : {&eventos->cce, &eventos->inutilizacao, &eventos->situacao, &eventos->servico})
        r->atraso = atraso;
    RespostaCancelamento cancelamento;
    cancelamento.atraso = atraso;
    RegistraCancelamento(monitor, cancelamento);
    const auto mdfe = RegistraMdfe(monitor);  // cargo manifests, with the same status
    mdfe->cStat = padrao.cStat;
    mdfe->atraso = atraso;
    const auto eventosMdfe = RegistraEventosMdfe(monitor);  // their cancellation and closing
    eventosMdfe->cancelamento.atraso = eventosMdfe->encerramento.atraso = atraso;
    const auto cte = RegistraCte(monitor);  // transport documents, with the same status
    cte->cStat = padrao.cStat;
    cte->atraso = atraso;
    const auto eventosCte = RegistraEventosCte(monitor);  // transport documents' cancellation and letters
    eventosCte->cancelamento.atraso = eventosCte->carta.atraso = atraso;
    RegistraCertificado(monitor, clk::Now().addYears(1));  // a certificate valid for a year
}

}  // namespace standin
