// The support access code that guards the backup program's folder list.
#pragma once

#include <QString>

namespace bkp {

// The backup program's program folder, where pastas.txt, TempBkp and the access code live.
QString PastaPrograma();

// Asks "ACESSO RESTRITO - DIGITE O CHAVE"; true for the right code. A wrong, empty or
// cancelled answer shows "--- ERRO ---" and gives false.
bool PedeAcesso();

}  // namespace bkp
