#include "output/frmenviaemail.h"
#include "output/frmenviaemailacbr.h"
#include "output/frmenviaemailporcliente.h"
#include "output/frmenvioemail2.h"
#include "output/frmgerapdf.h"
#include "output/frmhistemail.h"
#include "output/frmnfeenviamailacbr.h"
#include "shell/janelas.h"

namespace janelas {

void RegistraJanelasEmail()
{
    Registra(QStringLiteral("frmenviaemail"), Modal<frmenviaemail>());
    Registra(QStringLiteral("frmenvioemail2"), Modal<frmenvioemail2>());
    Registra(QStringLiteral("frmNfeEnviaMailAcbr"), Modal<frmNfeEnviaMailAcbr>());
    Registra(QStringLiteral("frmEnviaEmailACBR"), Modal<frmEnviaEmailACBR>());
    Registra(QStringLiteral("frmenviaemailporcliente"), Modal<frmenviaemailporcliente>());
    // Opened by the hidden "Envia somente PDF" button of frmenviaemailporcliente.
    Registra(QStringLiteral("frmgerapdf"), Modal<frmgerapdf>());
    // Opened by the issued-NF-e manager, which writes List1 and Text1 first.
    Registra(QStringLiteral("frmhistemail"), Modal<frmhistemail>());
}

}  // namespace janelas
