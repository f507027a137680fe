#include "output/frmenviaemail.h"
#include "output/frmenviaemailporcliente.h"
#include "output/frmenvioemail2.h"
#include "output/frmnfeenviamailacbr.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasEmail()
{
    Registra(QStringLiteral("frmenviaemail"), Modal<frmenviaemail>());
    Registra(QStringLiteral("frmenvioemail2"), Modal<frmenvioemail2>());
    Registra(QStringLiteral("frmNfeEnviaMailAcbr"), Modal<frmNfeEnviaMailAcbr>());
    Registra(QStringLiteral("frmenviaemailporcliente"), Modal<frmenviaemailporcliente>());
}

}  // namespace janelas
