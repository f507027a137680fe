// "Exportar" of the emission monitor: the DANFE PDF, made by the command-file monitor while
// the user chooses where to save it, and a copy of the XML beside it.
#include "nfe/danfe.h"
#include "nfe/danfe_interno.h"
#include "nfe/frmnfe.h"
#include "nfe/monitor_pastas.h"
#include "output/email_comum.h"
#include "output/monitor_acbr.h"
#include "platform/dialogs.h"
#include "platform/fs.h"

#include <QLineEdit>

namespace danfe {

using namespace interno;

void ExportaDanfe(frmnfe& w)
{
    if (!ConfereMonitorPdf())
        return;
    for (int i = 0; i < w.File1->count(); ++i)
        w.File1->setCurrentRow(i);
    ExportaDanfe(XmlSelecionado(w), w.txtchave->text(), w.txtSerie->text(), w.txtNF->text());
}

void ExportaDanfe(const QString& xml, const QString& chave, const QString& serie, const QString& numero)
{
    const QString kErro = QStringLiteral("--- ERRO --- Problemas ao exportar NF-e em PDF! Tenta novamente!");
    if (!ConfereMonitorPdf())
        return;
    if (xml.isEmpty()) {
        // No authorised XML: there is nothing the monitor could turn into a DANFE.
        dlg::MsgBox(kErro, dlg::vbCritical, kAtencao);
        return;
    }
    // A cancelled NF-e is exported with its cancellation's PDF, never as a valid DANFE.
    const auto cancelada = PdfDaCancelada(xml.left(xml.lastIndexOf(u'/') + 1), chave, dlg::vbExclamation);
    // The exchange is kept while the clerk chooses where to save, the monitor making the PDF.
    std::optional<acbr::Pedido> pedido;
    if (cancelada ? cancelada->isEmpty() : !(pedido = PedeDanfePdf(xml, dlg::vbExclamation)))
        return;

    QString escolhido = dlg::GetSaveFileName(QStringLiteral("ONDE SALVAR O ARQUIVO"), NomeExportacaoPdf(serie, numero),
                                             QStringLiteral("Arquivos PDF|*.pdf"), QStringLiteral("pdf"));
    if (escolhido.isEmpty())
        return;
    escolhido = fs::FromWindowsPath(escolhido);
    if (fs::FileExists(escolhido)
        && dlg::MsgBox(QStringLiteral("Já existe um arquivo com esse mesmo nome no caminho informado! Deseja prosseguir?"),
                       dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, kAtencao)
               != dlg::vbYes)
        return;

    const QString gerado = cancelada ? *cancelada : PdfDanfeMonitor(chave);
    const bool completo = acbr::PdfCompleto(gerado);
    pedido.reset();
    if (!completo) {
        // The user's file of that name, if any, is left as it was.
        dlg::MsgBox(kErro, dlg::vbCritical, kAtencao);
        return;
    }
    // An export killed midway into this folder (a pen drive) left its temporaries there: this
    // machine's dead runs' go with this one.
    const QString pasta = escolhido.left(escolhido.lastIndexOf(u'/') + 1);
    fs::RemoveLeftovers(pasta);
    // The chosen file is replaced in one step, only now that the new PDF is there; the owner of
    // the archives copies it (a cancellation's PDF is kept beside its archive).
    if (!Passo([&] { return nfe::CopiaArquivado(gerado, escolhido, true); }, escolhido, dlg::vbExclamation))
        return;
    // The PDF the monitor made now goes; a cancellation's, kept beside its archive, stays.
    if (!cancelada)
        fs::DeleteFile(PdfDanfeMonitor(chave));
    const QString copiaXml = pasta + NomeExportacaoXml(serie, numero);
    if (!Passo([&] { return nfe::CopiaArquivado(xml, copiaXml, true); }, copiaXml, dlg::vbExclamation))
        return;
    dlg::MsgBox(QStringLiteral("Procedimento concluído com sucesso!"), dlg::vbInformation, kAtencao);
}

}  // namespace danfe
