#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasEmail()
{
}

}  // namespace janelas
