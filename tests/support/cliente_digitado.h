// A customer keyed in the customer register window as the clerk keys one: shared by the road
// tests that take a party from the register to a document.
#pragma once

#include "registers/frmcadcliente.h"
#include "support/dialog_script.h"
#include "support/temp_install.h"

#include <QLineEdit>

struct ClienteDigitado {
    QString nome;
    QString documento;
    QString inscricao;
    // Where he lives: São Paulo unless told.
    QString uf = QStringLiteral("SP");
    QString cduf = QStringLiteral("35");
    QString cdcid = QStringLiteral("50308");
    QString cidade = QStringLiteral("SAO PAULO");
    QString cep = QStringLiteral("01310100");
};

// The customer keyed and saved ("Salvar"); his code, 0 when the register kept no row of that
// name. The document as the box shows it once left goes to *documentoNaTela.
inline qlonglong CadastraClienteNaJanela(const TempInstall& inst, DialogScript& dialogs, const ClienteDigitado& c,
                                         QString* documentoNaTela = nullptr)
{
    frmcadcliente w;
    w.Load();
    w.txtNmCli->setText(c.nome);
    w.txtnmfant->setText(c.nome);
    w.txtcpf->setText(c.documento);
    w.txtcpf_LostFocus();
    if (documentoNaTela)
        *documentoNaTela = w.txtcpf->text();
    w.txtrg->setText(c.inscricao);
    w.txtRua->setText("RUA DAS PALMEIRAS");
    w.txtNr->setText("20");
    w.txtBairro->setText("CENTRO");
    w.txtCEP->setText(c.cep);
    w.txtCidade->setText(c.cidade);
    w.txtUF->setText(c.uf);
    w.txtcdcid->setText(c.cdcid);
    w.txtcduf->setText(c.cduf);
    w.txtcdpais->setText("1058");
    w.Command1_Click();
    dialogs.verify();
    return inst.banco()->Scalar("select cdcli from clientes where nmcli = ?", {c.nome}).toLongLong();
}
