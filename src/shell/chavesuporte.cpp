#include "shell/chavesuporte.h"

#include "platform/text.h"
#include "shell/settings.h"
#include "shell/usuarios.h"

namespace chavesuporte {

namespace {

// The maintenance code was built into the program; it is a setting now, and an installation
// that has not set it keeps the code its technicians know.
QString Padrao(const QString& arquivo)
{
    return arquivo == ArquivoManutencaoBase ? QStringLiteral("4702") : QString();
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
