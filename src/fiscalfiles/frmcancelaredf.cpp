#include "fiscalfiles/frmcancelaredf.h"

#include "platform/dialogs.h"

#include <QDateEdit>
#include <QListWidget>

frmcancelaredf::frmcancelaredf(QWidget* parent)
    : JanelaCat52("frmcancelaredf", "NFP - REDF - Cancelamento de Lote", parent)
{
}

void frmcancelaredf::Command1_Click()
{
    if (!campos::PeriodoValido(txtdti, txtdtf))
        return;
    if (processando())
        return;
    const QString titulo = QStringLiteral("Cancelamento de lote");
    do
        justificativa_ = dlg::InputBoxEx("Justificativa do cancelamento:", titulo).value_or(QString());
    while (justificativa_.isEmpty());
    serie_ = dlg::InputBoxEx("Qual q o nr de série da(s) n.f.(s)?", titulo).value_or(QString());
    const QDate inicio = txtdti->date(), fim = txtdtf->date();
    const QString pergunta = "Confirma o cancelamento do lote:" + inicio.toString("dd/MM/yyyy") + " " +
                             fim.toString("dd/MM/yyyy") + " de serie no " + serie_;
    if (dlg::MsgBox(pergunta, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2, "ATENÇÃO") != dlg::vbYes)
        return;

    List1->clear();
    const QString arquivo = caminho();
    if (arquivo.isEmpty())
        return;
    executa(arquivo, [&](db::Database& dados, const cat52::Progresso& progresso) {
        return cat52::GeraCancelamento(dados, cnpj(), inicio, fim, justificativa_, serie_, arquivo, progresso);
    });
}
