#include "nfe/vigencia_regras.h"
#include "purchases/leitura_xml.h"

namespace compras {

QString AmbienteDaInstalacao()
{
    return nfe::AmbienteConfigurado();
}

}  // namespace compras
