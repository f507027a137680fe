#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasImportacaoPartes()
{
    // The party imports open from the register windows' own frame (F2): nothing to register.
}

}  // namespace janelas
