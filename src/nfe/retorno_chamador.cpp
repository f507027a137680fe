#include "nfe/retorno_chamador.h"

#include "platform/fs.h"
#include "platform/text.h"
#include "shell/variaveis.h"

namespace nfe {

QString PrefixoRetorno(const QString& sistemaChamador)
{
    return sistemaChamador == QLatin1String("MSC") ? QStringLiteral("RetCSD_") : QStringLiteral("Ret_");
}

static bool parteDeNomeSegura(const QString& s)
{
    if (s.contains(QLatin1String("..")))
        return false;
    for (QChar c : s)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    return true;
}

QString CaminhoRetornoChamador(const QString& prefixo, const QString& id)
{
    // The id comes from the caller's command line or from a row of the numbering box: it
    // names a file in the data folder and nothing else.
    if (id.isEmpty() || !parteDeNomeSegura(id) || !parteDeNomeSegura(prefixo) || Var.PastaDados.isEmpty())
        return {};
    return fs::Join(Var.PastaDados, prefixo + id + ".txt");
}

bool GravaRetornoChamador(const QString& prefixo, const QString& id, const QString& serie,
                          const QString& numero, const QString& status)
{
    const QString caminho = CaminhoRetornoChamador(prefixo, id);
    if (caminho.isEmpty())
        return false;
    return text::WriteAllLines(caminho, {id + "|" + serie + "|" + numero + "|" + status}, true);
}

}  // namespace nfe
