#include "maintenance/limpa_cache.h"

#include "nfe/entregas_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "platform/fs.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"

namespace limpacache {

QString PastaDeErros(const QString& pastaRetorno)
{
    QString p = pastaRetorno;
    while (p.endsWith(u'/') || p.endsWith(u'\\'))
        p.chop(1);
    const qsizetype corte = qMax(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
    const QChar sep = corte >= 0 ? p.at(corte) : QChar(u'/');
    return p.left(qMax<qsizetype>(corte, 0)) + sep + QStringLiteral("xmlcomerro");
}

QStringList ApagaListados(const QString& pasta, const QStringList& nomes)
{
    QStringList falharam;
    for (const QString& nome : nomes) {
        const QString caminho = fs::Join(pasta, nome);
        // A file the monitor took away meanwhile is as good as deleted.
        if (fs::FileExists(caminho) && !fs::DeleteFile(caminho, false))
            falharam << caminho;
    }
    return falharam;
}

NotasAguardando ArquivosDeNotasAguardando(const db::DatabasePtr& banco, const QStringList& pastas)
{
    namespace est = nfe::estado;
    NotasAguardando r;
    // An outcome the monitor left for a number no longer waiting (its wait ended by a 217, an
    // error report) is recorded before its answers may go: a monitor may file no copy of it.
    nfe::RegistraDesfechosArquivados(banco);
    QList<QPair<QString, QString>> numeros;
    {
        auto rs = banco->OpenRecordset(QStringLiteral("select distinct serie, nfnr from nf_dados where ")
                                       + est::CondicaoEstado(est::Estado::Aguardando));
        for (; !rs.Eof(); rs.MoveNext())
            numeros.append({rs["serie"].toString().trimmed(), rs["nfnr"].toString().trimmed()});
    }
    for (const auto& [serie, numero] : numeros) {
        // An answer the monitor filed meanwhile is recorded first: that number waits no more.
        const est::Situacao s = est::SituacaoAtual(banco, serie, numero);
        if (s.estado != est::Estado::Aguardando && s.estado != est::Estado::EmContingencia)
            continue;
        const QStringList chaves = est::ChavesDoNumero(banco, serie, numero);
        int antes = r.caminhos.size();
        for (const QString& chave : chaves) {
            for (const QString& c : nfe::RespostasEmissao(chave))
                r.caminhos.insert(fs::Resolve(c));
            for (const QString& pasta : pastas)
                for (const QString& nome : fs::ListFiles(pasta, chave + QStringLiteral("*")))
                    r.caminhos.insert(fs::Resolve(fs::Join(pasta, nome)));
        }
        if (r.caminhos.size() > antes || s.estado == est::Estado::Aguardando)
            r.notas << QStringLiteral("NF-e série %1 nº %2").arg(s.serie, s.numero);
    }
    // Every other owner's requests still out: the NF-e's voiding, cancellation and letter, the
    // manifests, the CT-e and their events. The monitor names their files after the request's key
    // (the voiding's identifier).
    QList<transporte::PedidoAguardando> pedidos;
    for (const est::Entrega& e : est::EntregasAbertas(*banco)) {
        const QString numero = QStringLiteral("série %1 nº %2").arg(e.serie, e.numero);
        switch (e.tipo) {
        case est::Pedido::Nfe: break;  // the numbers above
        case est::Pedido::Inutilizacao: pedidos.append({e.chave, QStringLiteral("inutilização ") + numero}); break;
        case est::Pedido::Cancelamento:
            pedidos.append({e.chave, QStringLiteral("cancelamento da NF-e ") + numero});
            break;
        case est::Pedido::CartaCorrecao:
            pedidos.append({e.chave, QStringLiteral("carta de correção %1 da NF-e ").arg(e.nSeq) + numero});
            break;
        }
    }
    // A voiding whose wait was given up where the state ended the service: its answer may still land.
    for (const est::Entrega& e : nfe::inut::PedidosSemRetorno(*banco))
        pedidos.append({e.chave, QStringLiteral("inutilização série %1 nº %2 (sem retorno)").arg(e.serie, e.numero)});
    pedidos += mdfe::PedidosAguardando(*banco);
    if (cte::BancoCteExiste())
        pedidos += cte::PedidosAguardando(*cte::BancoCte());
    for (const transporte::PedidoAguardando& p : pedidos) {
        const QString chave = p.chave.trimmed();
        if (chave.isEmpty())
            continue;  // an empty key names no file
        for (const QString& pasta : pastas)
            for (const QString& nome : fs::ListFiles(pasta, chave + QStringLiteral("*")))
                r.caminhos.insert(fs::Resolve(fs::Join(pasta, nome)));
        if (!r.notas.contains(p.descricao))
            r.notas << p.descricao;
    }
    return r;
}

}  // namespace limpacache
