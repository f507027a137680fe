#include "backup/acesso.h"
#include "backup/frmprincipal.h"
#include "backup/pastas.h"
#include "platform/aplicacao.h"
#include "platform/dialogs.h"
#include "platform/zipio.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Aplicacao app(argc, argv);
    QApplication::setApplicationName("TarvonelBkp");
    dlg::SetAppTitle("TarvonelBkp");
    // A restore cut by a power failure is finished or undone before any folder is packed.
    QStringList mantidas;
    zipio::FinishCutRestores(bkp::PastasDaInstalacao(bkp::PastaPrograma()), &mantidas);
    if (!mantidas.isEmpty())
        dlg::MsgBox(mantidas.join(QStringLiteral("\r\n\r\n")), dlg::vbExclamation);

    bkp::frmprincipal w;
    w.showMaximized();
    return app.exec();
}
