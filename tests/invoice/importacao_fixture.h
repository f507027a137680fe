// The import declaration of an item filled in as a clerk types it (a valid one).
#pragma once

#include "invoice/frmSaidaImportacao.h"

#include <QComboBox>
#include <QLineEdit>

inline void PreencheDeclaracao(frmSaidaImportacao& w)
{
    w.txtNVE->setText(QStringLiteral("AA0001"));
    w.txtnDI->setText(QStringLiteral("2400012345"));
    w.txtdtDI->setText(QStringLiteral("10/01/2024"));
    w.txtLocDesemb->setText(QStringLiteral(" SANTOS "));
    w.txtufDesemb->setText(QStringLiteral("SP"));
    w.txtdtDesemb->setText(QStringLiteral("12/01/2024"));
    w.cboTpVia->setCurrentIndex(0);
    w.cboTpVia_Click();
    w.txtVrAfrmm->setText(QStringLiteral("12,34"));
    w.cboFI->setCurrentIndex(0);
    w.txtCnpjIMP->setText(QStringLiteral("11.222.333/0001-81"));
    w.txtUFImp->setText(QStringLiteral("SP"));
    w.txtCdEXP->setText(QStringLiteral("EXP'1"));
    w.txtCdEstr->setText(QStringLiteral("FAB-9"));
    w.txtBCImp->setText(QStringLiteral("1.000,50"));
    w.txtVRAD->setText(QStringLiteral("3"));
    w.txtVrImp->setText(QStringLiteral("4,2"));
    w.txtVrIOF->setText(QStringLiteral("0"));
}
