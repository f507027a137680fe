#include "nfe/eventos_consultados.h"

#include "invoice/estoque_item.h"
#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/xml.h"
#include "shell/variaveis.h"

#include <QFileInfo>

#include <algorithm>

namespace nfe::estado {

namespace {

// An event the answer lists as registered.
struct Evento {
    QString tipo;   // tpEvento
    int nSeq = 0;
    QString dhEvento;
    QString detalhe;  // xJust of a cancellation, xCorrecao of a letter
};

}  // namespace

QStringList EventosConsultados::Linhas() const
{
    QStringList l;
    if (cancelamentoGravado)
        l << QStringLiteral("CANCELAMENTO REGISTRADO NA SEFAZ: cancelamento gravado na nota fiscal.");
    if (cancelamentoSemDia)
        l << QStringLiteral("CANCELAMENTO REGISTRADO NA SEFAZ, MAS A RESPOSTA NÃO TRAZ O EVENTO COM O DIA DO "
                            "CANCELAMENTO: nada foi gravado; consulte novamente.");
    if (cancelamentoEncerrado)
        l << QStringLiteral("CANCELAMENTO NÃO CONSTA NA SEFAZ: o pedido não chegou a ela; o cancelamento pode ser "
                            "solicitado novamente.");
    for (const int n : cartasGravadas)
        l << QStringLiteral("CARTA DE CORREÇÃO Nº %1 REGISTRADA NA SEFAZ: gravada com o texto registrado.").arg(n);
    for (const int n : cartasEncerradas)
        l << QStringLiteral("CARTA DE CORREÇÃO Nº %1 NÃO CONSTA NA SEFAZ: o pedido não chegou a ela; a carta pode "
                            "ser enviada novamente.")
                 .arg(n);
    return l;
}

EventosConsultados RegistraEventosConsultados(const db::DatabasePtr& banco, const QString& chave,
                                              const QString& resposta)
{
    EventosConsultados feito;
    const auto numero = NumeroDaChave(banco, chave);
    if (!numero)
        return feito;
    xml::Document doc;
    if (!CarregaResposta(doc, resposta))
        return feito;
    const xml::Node raiz = doc.SelectSingleNode(QStringLiteral("//retConsSitNFe"));
    const QString status = raiz.child(QStringLiteral("cStat")).text().trimmed();
    if (status.isEmpty() || !RecusaEmpresa(*banco, chave.trimmed(), raiz.child(QStringLiteral("tpAmb")).text().trimmed())
                                 .isEmpty())
        return feito;
    // The events registered for one of the number's keys in the company's environment.
    const QStringList chaves = ChavesDoNumero(banco, numero->serie, numero->numero);
    QList<Evento> eventos;
    for (const xml::Node& proc : doc.SelectNodes(QStringLiteral("//procEventoNFe"))) {
        const xml::Node inf = proc.SelectSingleNode(QStringLiteral("evento/infEvento"));
        const xml::Node ret = proc.SelectSingleNode(QStringLiteral("retEvento/infEvento"));
        const QString st = ret.child(QStringLiteral("cStat")).text().trimmed();
        const QString tipo = inf.child(QStringLiteral("tpEvento")).text().trimmed();
        if (tipo != QLatin1String("110110") && tipo != QLatin1String("110111") && tipo != QLatin1String("110112"))
            continue;
        const Pedido pedido = tipo == QLatin1String("110110") ? Pedido::CartaCorrecao : Pedido::Cancelamento;
        if (!chaves.contains(inf.child(QStringLiteral("chNFe")).text().trimmed()) ||
            !RecusaEmpresa(*banco, chave.trimmed(), ret.child(QStringLiteral("tpAmb")).text().trimmed()).isEmpty() ||
            DesfechoDoStatus(pedido, st) != Desfecho::Registra)
            continue;
        const xml::Node det = inf.child(QStringLiteral("detEvento"));
        eventos.append({tipo, inf.child(QStringLiteral("nSeqEvento")).text().trimmed().toInt(),
                        inf.child(QStringLiteral("dhEvento")).text().trimmed(),
                        det.child(tipo == QLatin1String("110110") ? QStringLiteral("xCorrecao") : QStringLiteral("xJust"))
                            .text()});
    }
    const Situacao s = LeSituacao(banco, numero->serie, numero->numero);
    const bool autorizada = s.estado == Estado::Autorizada;

    // The cancellation: its event (or cancellation by substitution), or the status 101.
    const Evento* canc = nullptr;
    for (const Evento& e : eventos)
        if (e.tipo == QLatin1String("110111") || e.tipo == QLatin1String("110112"))
            canc = &e;
    if (autorizada && (canc || DesfechoDoStatus(Pedido::Cancelamento, status) == Desfecho::JaRegistrado)) {
        const QDate dia = canc ? QDate::fromString(canc->dhEvento.left(10), Qt::ISODate) : QDate();
        feito.cancelamentoGravado = cancelamento::RegistraCancelamentoConsultado(
            *banco, saida::CadastroProdutos::Atual(), s.serie, s.numero,
            canc ? canc->detalhe.trimmed() : cancelamento::kMotivoRegistrado, dia);
        feito.cancelamentoSemDia = !dia.isValid();
    } else if (autorizada && StatusAutorizada(status) && s.cancelamentoFora &&
               !nfe::PedidoNoMonitor(QFileInfo(cancelamento::ArquivoPedido(chave)).fileName(),
                                    &cancelamento::CopiaDeRecuperacao::Guardada)) {
        feito.cancelamentoEncerrado =
            db::Repete(banco, [&] {
                return EncerraEntregas(*banco, Pedido::Cancelamento, s.serie, s.numero,
                                       QStringLiteral("SEFAZ: cancelamento não consta (consulta)"));
            }) > 0;
    }

    // The monitor may file no archive of it: the owner keeps the event the answer lists, the
    // authority's own record of it, also for a cancellation recorded earlier from the monitor's
    // answer alone (which holds no event the package could carry).
    if (canc && (feito.cancelamentoGravado || s.estado == Estado::Cancelada))
        cancelamento::GuardaEventoConsultado(*banco, s.serie, s.numero, resposta, chaves);

    // The letters: each listed one recorded with the text the authority holds, each one out and
    // not listed ended once the monitor no longer holds it.
    // An installation where no letter was ever written lacks their table until the first one.
    if (std::any_of(eventos.begin(), eventos.end(), [](const Evento& e) { return e.tipo == QLatin1String("110110"); }))
        cce::CriaTabelaCartaCorr(*banco);
    for (const Evento& e : eventos)
        if (e.tipo == QLatin1String("110110") && e.nSeq >= 1 && e.nSeq <= cce::kSequenciaMaxima &&
            !cce::CartaGravada(*banco, s.serie, s.numero, e.nSeq) &&
            cce::GravaCarta(*banco, s.serie, s.numero, e.nSeq, QDate::fromString(e.dhEvento.left(10), Qt::ISODate),
                            e.dhEvento.mid(11, 8), e.detalhe))
            feito.cartasGravadas << e.nSeq;
    if (StatusAutorizada(status) || DesfechoDoStatus(Pedido::Cancelamento, status) == Desfecho::JaRegistrado)
        for (int n = 1; n <= cce::kSequenciaMaxima; ++n) {
            const auto fora = EntregaAberta(*banco, Pedido::CartaCorrecao, s.serie, s.numero, n);
            if (!fora || nfe::PedidoNoMonitor(QFileInfo(cce::ArquivoPedido(fora->chave, n)).fileName(),
                                                &cancelamento::CopiaDeRecuperacao::Guardada))
                continue;
            if (db::Repete(banco, [&] {
                    return EncerraEntregas(*banco, Pedido::CartaCorrecao, s.serie, s.numero,
                                           QStringLiteral("SEFAZ: carta não consta (consulta)"), n);
                }) > 0)
                feito.cartasEncerradas << n;
        }
    return feito;
}

}  // namespace nfe::estado
