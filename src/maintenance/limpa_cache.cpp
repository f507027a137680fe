#include "maintenance/limpa_cache.h"

#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "platform/fs.h"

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
            r.notas << QStringLiteral("série %1 nº %2").arg(s.serie, s.numero);
    }
    return r;
}

}  // namespace limpacache
