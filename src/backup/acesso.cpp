#include "backup/acesso.h"

#include "platform/dialogs.h"
#include "shell/chavesuporte.h"
#include "shell/settings.h"

namespace bkp {

QString PastaPrograma()
{
    return settings::ProgramFolder();
}

bool PedeAcesso()
{
    const QString resposta = dlg::InputBox(QStringLiteral("ACESSO RESTRITO - DIGITE O CHAVE"),
                                           QStringLiteral("ACESSO RESTRITO"), QString());
    if (chavesuporte::Confere(PastaPrograma(), resposta))
        return true;
    dlg::MsgBox(QStringLiteral("--- ERRO ---"), dlg::vbExclamation, QStringLiteral("Atenção"));
    return false;
}

}  // namespace bkp
