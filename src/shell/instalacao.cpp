#include "shell/instalacao.h"

#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"

#include <QDir>

namespace instalacao {

static bool writeIfMissing(const QString& path, const QStringList& lines)
{
    if (fs::FileExists(path))
        return true;
    return text::WriteAllLines(path, lines);
}

Resultado PreparaInstalacao(const QString& raiz)
{
    Resultado r;
    const QString root = fs::Folder(QDir(raiz).absolutePath());
    r.pastaPrograma = root + "programa/";
    r.pastaDados = root + "dados/";
    const QString monitor = r.pastaDados + "uninfe/";
    const QStringList pastasMonitor = {monitor + "envio/", monitor + "retorno/", monitor + "autorizados/",
                                       monitor + "validar/", monitor + "enviados/"};
    // The monitor keeps a request it is still processing in its sent folder's EmProcessamento:
    // the forced retrieval of such a request (emission mode 3) writes there.
    const QString emProcessamento = monitor + "enviados/EmProcessamento/";
    for (const QString& p : QStringList{r.pastaPrograma, r.pastaDados} + pastasMonitor + QStringList{emProcessamento}) {
        if (!fs::FolderExists(p) && !fs::CreateFolder(p, true)) {
            r.erro = "Não foi possível criar a pasta " + p;
            return r;
        }
    }
    bool ok = writeIfMissing(r.pastaPrograma + "rede.tvn", {r.pastaDados})
              && writeIfMissing(r.pastaPrograma + "caminhonfe.txt", pastasMonitor)
              && writeIfMissing(r.pastaDados + "ambiente.ini", {"2 - Homologacao"});
    if (!ok) {
        r.erro = "Não foi possível gravar os arquivos de configuração em " + root;
        return r;
    }
    try {
        for (const auto& s : schema::ShippedDatabases()) {
            const QString folder = s.folder == schema::Folder::Program ? r.pastaPrograma : r.pastaDados;
            schema::CreateIfMissing(s.fileName, folder + s.fileName);
        }
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace instalacao
