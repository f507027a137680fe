#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasImportacaoPartes()
{
}

}  // namespace janelas
