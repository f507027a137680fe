// The "% IVA" box of the item being entered: the register's ICMS-ST margin, adjusted for an exit
// to another state by the item-tax routine's own rule, so that the clerk sees the margin the item
// will be taxed with.
#include "invoice/frmsaida.h"

#include "invoice/cargas_interestaduais.h"
#include "invoice/controle_dados.h"
#include "invoice/impostos_item.h"
#include "platform/vb.h"

#include <QComboBox>
#include <QLineEdit>

double frmsaida::MargemDoCadastro() const
{
    return IvaCadastroItem > 0 && !txtiva->isModified() && txtiva->text() == IvaMostrado ? IvaCadastroItem : 0.0;
}

void frmsaida::MostraMargemSt()
{
    if (MargemDoCadastro() <= 0)
        return;
    saida::ContextoNota c;
    c.ufEmitente = vb::Trim(txtufemite->text()).toUpper();
    c.ufDestinatario = vb::Trim(txtufcli->text()).toUpper();
    const double entre = saida::AliquotaDaOperacao(c, txtcfop->text(), Combo2->currentText().left(1));
    double margem = IvaCadastroItem;
    if (entre > 0) {
        // The rate the item's own ICMS is taxed at, and the destination's the ST is taxed at.
        const double propria = vb::NumeroDigitado(txticms->text()).value_or(0);
        const auto interna =
            saida::AliquotaIcmsSt(*saida::BancoDados(), c.ufEmitente, c.ufDestinatario, txtncm->text());
        margem = saida::MargemStDaOperacao(IvaCadastroItem, txtST->text(), propria > entre ? entre : propria,
                                           interna.value_or(0));
    }
    IvaMostrado = vb::CStr(QVariant(margem));
    txtiva->setText(IvaMostrado);
}
