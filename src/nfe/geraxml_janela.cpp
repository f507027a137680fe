// The invoice window's fields the NF-e writer takes, read from the open invoice window.
#include "invoice/frmsaida.h"
#include "nfe/geraxml.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace nfe {

NotaTela LeNotaTela()
{
    NotaTela t;
    frmsaida* w = Forms::find<frmsaida>();
    if (!w)
        return t;
    t.txtchave = w->txtchave->text();
    t.txtSerie = w->txtSerie->text();
    t.txtnfnr = w->txtnfnr->text();
    t.txtNatOp = w->txtNatOp->text();
    t.txtcomplemento = w->txtcomplemento->text();
    t.txtpcons = w->txtpcons->currentText();
    t.txtemis = w->txtemis->currentText();
    t.Text5 = w->Text5->text();
    t.Text6 = w->Text6->text();
    t.Text7 = w->Text7->text();
    t.txtmsg2 = w->txtmsg2->toPlainText();
    t.txtMsgPed = w->txtMsgPed->text();
    t.txtVrNF = w->txtVrNF->text();
    return t;
}

void AtualizaChaveTela(const QString& chave)
{
    if (frmsaida* w = Forms::find<frmsaida>())
        w->txtchave->setText(chave);
}

}  // namespace nfe
