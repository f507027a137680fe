#include "reports/relatorio_janela.h"

#include "output/frmgerapdfp.h"
#include "platform/dialogs.h"
#include "shell/variaveis.h"

#include <QListWidget>

namespace relatorio {

QStringList Linhas(const QListWidget* lista)
{
    QStringList out;
    for (int i = 0; i < lista->count(); ++i)
        out << lista->item(i)->text();
    return out;
}

void EntregaAoAssistente(const QString& nomeTexto, const QString& nomePdf,
                         const std::function<bool(const QString&, QString*)>& escreve, const QString& titulo,
                         int indiceTamanhoPagina)
{
    const QString texto = Var.PastaPrograma + nomeTexto;
    QString erro;
    if (!escreve(texto, &erro)) {
        dlg::MsgBox(QStringLiteral("Não foi possível gravar o arquivo ") + texto + QStringLiteral("\r\n") + erro,
                    dlg::vbExclamation, titulo);
        return;
    }
    Var.CaminhoArquivo = texto;
    Var.CaminhoArquivoSaida = Var.PastaPrograma + nomePdf;
    gerapdf::MostraAssistente(indiceTamanhoPagina);
}

}  // namespace relatorio
