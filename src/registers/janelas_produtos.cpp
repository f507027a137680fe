#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasProdutos()
{
}

}  // namespace janelas
