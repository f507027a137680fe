#include "shell/chavesuporte.h"

#include "platform/text.h"
#include "shell/settings.h"
#include "shell/usuarios.h"

namespace chavesuporte {

bool Confere(const QString& pastaPrograma, const QString& resposta)
{
    if (resposta.isEmpty())
        return false;
    auto hash = settings::FirstLine(pastaPrograma, "chavesuporte.ini");
    return hash && usuarios::ConfereSenha(resposta, hash->trimmed());
}

bool Define(const QString& pastaPrograma, const QString& chave)
{
    if (chave.isEmpty())
        return false;
    return text::WriteAllLines(settings::PathIn(pastaPrograma, "chavesuporte.ini"),
                               {usuarios::HashSenha(chave)}, true);
}

}  // namespace chavesuporte
