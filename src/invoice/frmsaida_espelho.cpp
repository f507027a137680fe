// The mirror import (frmNfeImpEspelho, F4), the complementary text of an item
// (frminfocomplementar, F9) and the import declaration (frmSaidaImportacao, from the product
// item save) are windows of their own; the invoice window's keys open them, so there is
// nothing to connect here.
#include "invoice/frmsaida.h"

#include "invoice/espelho_xml.h"
#include "invoice/impostos_item.h"
#include "platform/dialogs.h"
#include "platform/vb.h"

#include <QDateEdit>
#include <QLineEdit>

void frmsaida::ligaEventosEspelho() {}

bool frmsaida::ConfirmaItensDoEspelhoNoDia()
{
    const QString numero = QString::number(vb::CLng(vb::Trim(txtnfnr->text())));
    const QString aviso =
        espelho::AvisoDoDiaDosItens(*saida::BancoDados(), vb::Trim(txtSerie->text()), numero, txtdte->date());
    if (aviso.isEmpty())
        return true;
    return dlg::MsgBox(aviso, dlg::vbYesNo + dlg::vbExclamation + dlg::vbDefaultButton2,
                       QStringLiteral("ATENÇÃO")) == dlg::vbYes;
}
