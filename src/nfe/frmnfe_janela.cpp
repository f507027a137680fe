// The invoice window's fields the emission monitor reads.
#include "invoice/frmsaida.h"
#include "nfe/frmnfe.h"

#include <QLineEdit>

namespace nfe {

JanelaNota LeJanelaNota()
{
    JanelaNota j;
    frmsaida* w = Forms::find<frmsaida>();
    if (!w)
        return j;
    j.aberta = true;
    j.txtchave = w->txtchave->text();
    j.txtSerie = w->txtSerie->text();
    j.txtnfnr = w->txtnfnr->text();
    j.txtCdCli = w->txtCdCli->text();
    j.txtNmCli = w->txtNmCli->text();
    j.txtemail = w->txtemail->text();
    j.txtVrNF = w->txtVrNF->text();
    return j;
}

}  // namespace nfe
