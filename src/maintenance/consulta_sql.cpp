#include "maintenance/consulta_sql.h"

#include "platform/fs.h"

#include <QDir>
#include <QFileInfo>

namespace consultasql {

namespace {

bool Dentro(const QString& pasta, const QString& caminho)
{
    return caminho == pasta || caminho.startsWith(pasta + u'/');
}

}  // namespace

QString CaminhoNaPastaDados(const QString& pastaDados, const QString& nome)
{
    const QString n = fs::FromWindowsPath(nome);
    // "C:/x", "/x" and "//server/x" name places of their own.
    if (n.startsWith(u'/') || (n.size() > 1 && n.at(1) == u':'))
        return {};
    const QString pasta = QDir::cleanPath(QDir(pastaDados).absolutePath());
    const QString caminho = QDir::cleanPath(pasta + u'/' + n);
    if (!Dentro(pasta, caminho))
        return {};
    // Links are followed to where they lead.
    const QString real = QFileInfo(fs::Resolve(caminho)).canonicalFilePath();
    const QString pastaReal = QFileInfo(pasta).canonicalFilePath();
    if (!real.isEmpty() && !pastaReal.isEmpty() && !Dentro(pastaReal, real))
        return {};
    return fs::Resolve(caminho);
}

bool ColunaDeData(const QString& coluna, const QString& tipoDeclarado)
{
    if (tipoDeclarado.trimmed().compare(QLatin1String("TEXT"), Qt::CaseInsensitive) != 0)
        return false;
    return coluna.startsWith(QLatin1String("dt"), Qt::CaseInsensitive) ||
           coluna.compare(QLatin1String("dvenc"), Qt::CaseInsensitive) == 0;
}

}  // namespace consultasql
