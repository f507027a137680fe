#include "maintenance/limpa_cache.h"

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

}  // namespace limpacache
