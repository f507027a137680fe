// The support access code that guards the update and backup settings. It is set at
// installation ("Nordelix --definir-chave-suporte") and kept only as a salted hash in
// chavesuporte.ini of the program folder; without that file no code opens the guarded windows.
#pragma once

#include <QString>

namespace chavesuporte {

bool Confere(const QString& pastaPrograma, const QString& resposta);
bool Define(const QString& pastaPrograma, const QString& chave);

}  // namespace chavesuporte
