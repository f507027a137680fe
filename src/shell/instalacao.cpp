#include "shell/instalacao.h"

#include "platform/db.h"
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
    for (const QString& p : QStringList{r.pastaPrograma, r.pastaDados} + pastasMonitor) {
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

Resultado PreparaDemo(const QString& raiz)
{
    Resultado r = PreparaInstalacao(raiz);
    if (!r.ok)
        return r;
    r.ok = false;
    // The command-file monitor's folder (its being there is the monitor installed) and the
    // folder where it leaves its PDFs, both in the program folder; the DANFE copies go to the
    // data folder.
    const QString pastaPdf = r.pastaDados + demo::PastaPdfNfe;
    for (const QString& p : {r.pastaPrograma + "AcbrMonitorPlus/", r.pastaPrograma + "pdf/", pastaPdf}) {
        if (!fs::FolderExists(p) && !fs::CreateFolder(p, true)) {
            r.erro = "Não foi possível criar a pasta " + p;
            return r;
        }
    }
    // NF-e in series 1, as the configuration screen would set it up; the DANFE through the
    // command-file monitor ("1 - Acbr"), which the demo's stand-in answers.
    const bool ok = writeIfMissing(r.pastaDados + "nf.ini", {"990", "00 - NFe"})
                    && writeIfMissing(r.pastaDados + "series.ini", {"001 NOTA FISCAL ELETRONICA"})
                    && writeIfMissing(r.pastaDados + "SisPrintDanfe.txt", {"1 - Acbr"})
                    && writeIfMissing(r.pastaDados + "pastapdf.txt", {pastaPdf});
    if (!ok) {
        r.erro = "Não foi possível gravar os arquivos de configuração em " + r.pastaDados;
        return r;
    }
    try {
        auto banco = db::OpenDatabase(r.pastaDados + "dados.mdb");
        PreencheBancoDemo(banco);
    } catch (const std::exception& e) {
        r.erro = "Não foi possível gravar os dados de demonstração: " + QString::fromUtf8(e.what());
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace instalacao
