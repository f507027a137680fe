#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasFiscais()
{
}

}  // namespace janelas
