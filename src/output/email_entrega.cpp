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

namespace {

// The e-mail window of the workstation's channel with the files, its list shown by mostra.
void Entrega(const QStringList& anexos, const QString& padrao, const QString& assunto, const QString& mensagem,
             const std::function<void(ListaArquivos&)>& mostra, bool aoCliente)
{
    if (CanalClienteEmail()) {
        frmenvioemail2 w;
        w.Load();
        mostra(*w.File1);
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
    mostra(*w.File1);
    w.File1->setPattern(padrao);
    w.File1->Refresh();
    dlg::ShowModal(&w);
}

}  // namespace

void EntregaAnexos(const QStringList& anexos, const QString& padrao, const QString& assunto,
                   const QString& mensagem, const QString& pasta, bool aoCliente)
{
    const QString lista = pasta.isEmpty() ? acbr::PastaPdf() : pasta;
    Entrega(anexos, padrao, assunto, mensagem, [&](ListaArquivos& l) { l.setPath(lista); }, aoCliente);
}

void EntregaAnexos(const QStringList& anexos, const QString& padrao, const QString& assunto, const QString& mensagem,
                   const std::function<QStringList(const QString& padrao)>& nomes, bool aoCliente)
{
    Entrega(anexos, padrao, assunto, mensagem, [&](ListaArquivos& l) { l.setNomes(nomes); }, aoCliente);
}

}  // namespace email
