#include "shell/instalacao.h"

#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"

#include <QDir>

namespace instalacao {

bool GravaSeFaltar(const QString& caminho, const QStringList& linhas)
{
    if (fs::FileExists(caminho))
        return true;
    return text::WriteAllLines(caminho, linhas);
}

QString CriaPastas(const QStringList& pastas)
{
    for (const QString& p : pastas)
        if (!fs::FolderExists(p) && !fs::CreateFolder(p, true))
            return "Não foi possível criar a pasta " + p;
    return {};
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
    // bkp: where the preventive maintenance keeps each database's copy before compacting it;
    // that window expects it and never creates it.
    r.erro = CriaPastas(QStringList{r.pastaPrograma, r.pastaDados, r.pastaDados + "bkp/"} + pastasMonitor);
    if (!r.erro.isEmpty())
        return r;
    bool ok = GravaSeFaltar(r.pastaPrograma + "rede.tvn", {r.pastaDados})
              && GravaSeFaltar(r.pastaPrograma + "caminhonfe.txt", pastasMonitor)
              && GravaSeFaltar(r.pastaDados + "ambiente.ini", {"2 - Homologacao"});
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
