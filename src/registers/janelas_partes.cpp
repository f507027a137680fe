#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasPartes()
{
}

}  // namespace janelas
