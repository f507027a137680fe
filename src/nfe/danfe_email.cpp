// "ENVIAR EMAIL" of the emission monitor: the authorised XML and its DANFE PDF handed to the
// e-mail windows, which do the sending.
#include "nfe/danfe.h"
#include "nfe/danfe_interno.h"
#include "nfe/danfe_monitor.h"
#include "nfe/frmnfe.h"
#include "output/email_comum.h"
#include "output/frmenviaemail.h"
#include "output/frmenviaemailporcliente.h"
#include "output/frmenvioemail2.h"
#include "output/frmnfeenviamailacbr.h"
#include "output/monitor_acbr.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>

namespace danfe {

using namespace interno;

void EnviaEmailNfeAcbr(frmnfe& w)
{
    frmNfeEnviaMailAcbr janela;
    janela.Load();
    for (int i = 0; i < w.File1->count(); ++i) {
        w.File1->setCurrentRow(i);
        janela.List1->addItem(fs::Join(fs::Resolve(w.PastaMostrada()), w.File1->List(i)));
    }
    dlg::ShowModal(&janela);
}

void EnviaEmailNfe(frmnfe& w)
{
    QPointer<frmnfe> monitor(&w);
    // Set at once: whatever happens, leaving the monitor does not offer the e-mail again.
    w.EmailEnviado = QStringLiteral("S");
    if (Var.TipoEnvioEmail == QLatin1String("2")) {
        EnviaEmailNfeAcbr(w);
        return;
    }
    w.IniciaAoAtivar = QStringLiteral("N");
    FerramentasMonitor& f = Ferramentas(w);
    f.MostraAguarde();
    if (!monitor)
        return;

    QStringList anexos;
    if (w.File1->count() == 0)
        w.File1->Refresh();
    if (w.File1->count() > 0)
        w.File1->setCurrentRow(0);
    const QString xml = XmlSelecionado(w);
    if (xml.isEmpty()) {
        f.EscondeAguarde();
        dlg::MsgBox(QStringLiteral("Erro! XML autorizado da NF-e não encontrado!"), dlg::vbExclamation, kAtencao);
        return;
    }
    if (!acbr::Instalado()) {
        f.EscondeAguarde();
        dlg::MsgBox(kNaoInstalado, dlg::vbExclamation, kAtencao);
        return;
    }
    const QString chave = w.txtchave->text();
    const QString pdf = PdfAoLado(w);
    if (!fs::FileExists(pdf)) {
        const auto comando = ComandoDanfePdf(xml);
        QString erro;
        if (!comando) {
            f.EscondeAguarde();
            dlg::MsgBox(QStringLiteral("Erro! Caminho inválido para o gerador do PDF:\r\n") + xml, dlg::vbExclamation,
                        kAtencao);
            return;
        }
        auto pedido = EnviaComando(*comando, &erro);
        if (!pedido) {
            f.EscondeAguarde();
            dlg::MsgBox(QStringLiteral("70 ") + erro, dlg::vbExclamation, kAtencao);
            return;
        }
        const bool chegou = AguardaAteVirarMinuto([&] { return acbr::PdfCompleto(PdfDanfeMonitor(chave)); }, [] {
            return dlg::MsgBox(QStringLiteral("Falha ao anexar NF-e! Tentar novamente?"),
                               dlg::vbYesNo + dlg::vbQuestion, kAtencao)
                   == dlg::vbYes;
        });
        if (!monitor)
            return;
        if (!chegou) {
            pedido->Desiste();
            f.EscondeAguarde();
            return;
        }
        const QString gerado = PdfDanfeMonitor(chave);
        if (!Passo([&] { return fs::MoveFile(gerado, pdf); }, gerado, dlg::vbExclamation)) {
            f.EscondeAguarde();
            return;
        }
    }
    anexos << xml << fs::Resolve(pdf);
    f.EscondeAguarde();

    const nfe::JanelaNota j = nfe::LeJanelaNota();
    // The program folder's email.ini only chooses the mail-client window; without it the SMTP
    // window serves, as when its first character is not "1".
    if (email::CanalClienteEmail()) {
        if (!j.txtemail.trimmed().isEmpty())
            Var.EmailCliente = j.txtemail.trimmed();
        frmenvioemail2 janela;
        janela.Load();
        janela.File1->setPath(acbr::PastaPdf());
        janela.File1->setPattern(QStringLiteral("*.xml"));
        janela.File1->Refresh();
        // The NF-e's own two files go with the message, not whatever the PDF folder holds.
        janela.Anexos = anexos;
        dlg::ShowModal(&janela);
        return;
    }
    frmenviaemail janela;
    janela.Load();
    janela.List1->clear();
    janela.List1->addItems(anexos);
    janela.txtpara->setText(j.txtemail);
    janela.txtassunto->setText(QStringLiteral("Nota Fiscal Eletronica"));
    janela.txtmsg->setPlainText(QStringLiteral("Notificacao de emissao de Nota Fiscal Eletronica - ")
                                + email::TituloPrincipal().left(40));
    janela.File1->setPath(acbr::PastaPdf());
    janela.File1->Refresh();
    dlg::ShowModal(&janela);
}

}  // namespace danfe
