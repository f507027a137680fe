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

void AtendeComoNaDemo(StandInUniNfe& monitor, const RespostaEmissao& padrao, const QString& statusEventos,
                      int atrasoEventos)
{
    // Every answer comes after the same delay as the NF-e's; the transport events' after their own
    // when given.
    const int atraso = padrao.atraso;
    const int atrasoTransporte = atrasoEventos >= 0 ? atrasoEventos : atraso;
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
    eventosMdfe->cancelamento.atraso = eventosMdfe->encerramento.atraso = atrasoTransporte;
    eventosMdfe->cancelamento.arquiva = eventosMdfe->encerramento.arquiva = padrao.arquiva;
    if (!statusEventos.isEmpty())
        eventosMdfe->cancelamento.cStat = eventosMdfe->encerramento.cStat = statusEventos;
    const auto cte = RegistraCte(monitor);  // transport documents, with the same status
    cte->cStat = padrao.cStat;
    cte->atraso = atraso;
    cte->arquiva = padrao.arquiva;
    const auto eventosCte = RegistraEventosCte(monitor);  // transport documents' cancellation and letters
    eventosCte->cancelamento.atraso = eventosCte->carta.atraso = atrasoTransporte;
    eventosCte->cancelamento.arquiva = eventosCte->carta.arquiva = padrao.arquiva;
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
    // A delay option's value, the option and its value taken off: what is left is the folder and
    // the status.
    auto segundos = [&](const QString& nome, int* valor) {
        const int opcao = args.indexOf(nome);
        if (opcao < 0)
            return true;
        bool ok = false;
        *valor = args.value(opcao + 1).toInt(&ok);
        if (!ok || *valor < 0) {
            *erro = nome + QStringLiteral(" espera um número de segundos (0 ou mais)");
            return false;
        }
        args.remove(opcao, 2);
        return true;
    };
    if (!segundos(QStringLiteral("--atraso-eventos"), &a.atrasoEventos) || !segundos(QStringLiteral("--atraso"), &a.atraso))
        return std::nullopt;
    if (args.isEmpty()) {
        *erro = QStringLiteral("uso: standin_uninfe [--atraso SEGUNDOS] [--atraso-eventos SEGUNDOS] [--libera] [--eventos STATUS] "
                             "[--sem-arquivo] "
                             "PASTA_DO_PROGRAMA [STATUS]");
        return std::nullopt;
    }
    a.pasta = args.at(0);
    if (args.size() > 1)
        a.status = args.at(1).trimmed();
    return a;
}

}  // namespace standin
