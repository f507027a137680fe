// The NF-e XML writer window.
#include "nfe/geraxml.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasXml()
{
    // Opened by the invoice window's emission and preview steps, with the emission globals set.
    Registra("frmgeraxml", [] { nfe::GeraXmlNota(); });
}

}  // namespace janelas
