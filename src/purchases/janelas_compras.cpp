#include "purchases/frmentrada.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasCompras()
{
    Registra("frmentrada", Modal<frmentrada>());
}

}  // namespace janelas
