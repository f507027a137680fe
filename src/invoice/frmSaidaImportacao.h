// "NFe de Importação - Dados da Importação": the import declaration of the product item being
// saved on an import invoice. "Salvar" hands it to the invoice window (DeclaracaoItem); the
// item save writes its nf_importacao row together with the item.
#pragma once

#include "platform/forms.h"

class QComboBox;
class QLineEdit;
class QPushButton;

class frmSaidaImportacao : public Form {
    Q_OBJECT
public:
    explicit frmSaidaImportacao(QWidget* parent = nullptr);

    QLineEdit* txtNVE;
    QLineEdit* txtnDI;
    QLineEdit* txtdtDI;
    QLineEdit* txtLocDesemb;
    QLineEdit* txtufDesemb;
    QLineEdit* txtdtDesemb;
    QComboBox* cboTpVia;
    QLineEdit* txtVrAfrmm;
    QComboBox* cboFI;
    QLineEdit* txtCnpjIMP;
    QLineEdit* txtUFImp;
    QLineEdit* txtCdEXP;
    QLineEdit* txtCdEstr;
    QLineEdit* txtBCImp;
    QLineEdit* txtVRAD;
    QLineEdit* txtVrImp;
    QLineEdit* txtVrIOF;
    QPushButton* Command1;  // "Salvar"

    void cboTpVia_Click();
    void Command1_Click();
};
