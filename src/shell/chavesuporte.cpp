#include "shell/chavesuporte.h"

#include "platform/text.h"
#include "shell/settings.h"
#include "shell/usuarios.h"

namespace chavesuporte {

namespace {

// The maintenance and import codes were built into the program; they are settings now, and an
// installation that has not set them keeps the codes its technicians know.
QString Padrao(const QString& arquivo)
{
    if (arquivo == ArquivoManutencaoBase)
        return QStringLiteral("4702");
    if (arquivo == ArquivoImportaTexto)
        return QStringLiteral("mordvale5374");
    return QString();
}

}  // namespace

bool Confere(const QString& pastaPrograma, const QString& resposta, const QString& arquivo)
{
    if (resposta.isEmpty())
        return false;
    auto hash = settings::FirstLine(pastaPrograma, arquivo);
    if (!hash && !Padrao(arquivo).isEmpty() && Define(pastaPrograma, Padrao(arquivo), arquivo))
        hash = settings::FirstLine(pastaPrograma, arquivo);
    return hash && usuarios::ConfereSenha(resposta, hash->trimmed());
}

bool Define(const QString& pastaPrograma, const QString& chave, const QString& arquivo)
{
    if (chave.isEmpty())
        return false;
    return text::WriteAllLines(settings::PathIn(pastaPrograma, arquivo), {usuarios::HashSenha(chave)}, true);
}

}  // namespace chavesuporte
