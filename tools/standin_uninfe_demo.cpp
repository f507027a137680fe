#include "standin_uninfe_demo.h"

#include "platform/clock.h"

#include <QRegularExpression>
#include "standin_uninfe_cancelamento.h"
#include "standin_uninfe_certificado.h"
#include "standin_uninfe_cte.h"
#include "standin_uninfe_cte_eventos.h"
#include "standin_uninfe_eventos.h"
#include "standin_uninfe_mdfe.h"

namespace standin {

void AtendeComoNaDemo(StandInUniNfe& monitor, const RespostaEmissao& padrao, const QString& statusEventos)
{
    // Every answer comes after the same delay as the NF-e's.
    const int atraso = padrao.atraso;
    monitor.DefinePadrao(padrao);
    const auto eventos = AtendeEventos(monitor);  // correction letter, voiding and the two status queries
    for (RespostaEvento* r : {&eventos->cce, &eventos->inutilizacao, &eventos->situacao, &eventos->servico})
        r->atraso = atraso;
    RespostaCancelamento cancelamento;
    cancelamento.atraso = atraso;
    cancelamento.liberaNoLote = padrao.liberaNoLote;
    RegistraCancelamento(monitor, cancelamento);
    const auto mdfe = RegistraMdfe(monitor);  // cargo manifests, with the same status
    mdfe->cStat = padrao.cStat;
    mdfe->atraso = atraso;
    mdfe->arquiva = padrao.arquiva;
    const auto eventosMdfe = RegistraEventosMdfe(monitor);  // their cancellation and closing
    eventosMdfe->cancelamento.atraso = eventosMdfe->encerramento.atraso = atraso;
    if (!statusEventos.isEmpty())
        eventosMdfe->cancelamento.cStat = eventosMdfe->encerramento.cStat = statusEventos;
    const auto cte = RegistraCte(monitor);  // transport documents, with the same status
    cte->cStat = padrao.cStat;
    cte->atraso = atraso;
    cte->arquiva = padrao.arquiva;
    const auto eventosCte = RegistraEventosCte(monitor);  // transport documents' cancellation and letters
    eventosCte->cancelamento.atraso = eventosCte->carta.atraso = atraso;
    if (!statusEventos.isEmpty())
        eventosCte->cancelamento.cStat = eventosCte->carta.cStat = statusEventos;
    RegistraCertificado(monitor, clk::Now().addYears(1));  // a certificate valid for a year
}

std::optional<ArgumentosDemo> LeArgumentosDemo(QStringList args, QString* erro)
{
    ArgumentosDemo a;
    a.libera = args.removeAll(QStringLiteral("--libera")) > 0;
    a.semArquivo = args.removeAll(QStringLiteral("--sem-arquivo")) > 0;
    const int eventos = args.indexOf(QStringLiteral("--eventos"));
    if (eventos >= 0) {
        static const QRegularExpression status(QStringLiteral("^[0-9]{3}$"));
        a.eventos = args.value(eventos + 1).trimmed();
        if (!status.match(a.eventos).hasMatch()) {
            *erro = QStringLiteral("--eventos espera o status de três dígitos das respostas aos eventos (135, 215...)");
            return std::nullopt;
        }
        args.remove(eventos, 2);
    }
    const int opcao = args.indexOf(QStringLiteral("--atraso"));
    if (opcao >= 0) {
        bool ok = false;
        a.atraso = args.value(opcao + 1).toInt(&ok);
        if (!ok || a.atraso < 0) {
            *erro = QStringLiteral("--atraso espera um número de segundos (0 ou mais)");
            return std::nullopt;
        }
        // The option and its value: what is left is the folder and the status.
        args.remove(opcao, 2);
    }
    if (args.isEmpty()) {
        *erro = QStringLiteral("uso: standin_uninfe [--atraso SEGUNDOS] [--libera] [--eventos STATUS] [--sem-arquivo] "
                             "PASTA_DO_PROGRAMA [STATUS]");
        return std::nullopt;
    }
    a.pasta = args.at(0);
    if (args.size() > 1)
        a.status = args.at(1).trimmed();
    return a;
}

}  // namespace standin
