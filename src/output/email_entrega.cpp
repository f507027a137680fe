#include "output/email_comum.h"

#include "output/frmenviaemail.h"
#include "output/frmenvioemail2.h"
#include "output/monitor_acbr.h"
#include "platform/dialogs.h"
#include "shell/variaveis.h"

#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace email {

void EntregaAnexos(const QStringList& anexos, const QString& padrao, const QString& assunto,
                   const QString& mensagem, const QString& pasta, bool aoCliente)
{
    const QString lista = pasta.isEmpty() ? acbr::PastaPdf() : pasta;
    if (CanalClienteEmail()) {
        frmenvioemail2 w;
        w.Load();
        w.File1->setPath(lista);
        w.File1->setPattern(padrao);
        w.File1->Refresh();
        // The files were moved out of the monitor's folder: the client gets the files made.
        w.Anexos = anexos;
        dlg::ShowModal(&w);
        return;
    }
    frmenviaemail w;
    w.Load();
    w.List1->clear();
    w.List1->addItems(anexos);
    w.txtassunto->setText(assunto);
    if (!mensagem.isEmpty())
        w.txtmsg->setPlainText(mensagem);
    if (aoCliente)
        w.txtpara->setText(Var.EmailCliente);
    w.File1->setPath(lista);
    w.File1->setPattern(padrao);
    w.File1->Refresh();
    dlg::ShowModal(&w);
}

}  // namespace email
