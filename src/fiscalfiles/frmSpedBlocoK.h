// "Sped Fiscal - Geração somente do bloco K200": the stock of every product as an EFD
// ICMS/IPI file of block K (SPED/<cnpj>_<mmyyyy>_K.txt), saved or handed to an e-mail window.
#pragma once

#include "platform/forms.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmSpedBlocoK : public Form {
    Q_OBJECT
public:
    explicit frmSpedBlocoK(QWidget* parent = nullptr);

    QLineEdit* txtVersao;
    QComboBox* cboTpArq;
    QComboBox* cboPerfil;
    QComboBox* cboTpAtiv;
    QDateEdit* txtDTi;
    QDateEdit* txtDTf;
    QLineEdit* txtCnpj;
    QLineEdit* txtNmEmp;
    QLineEdit* txtIE;
    QLineEdit* txtUF;
    QLineEdit* txtCdMun;
    QPushButton* Command1;  // "Processar"
    QListWidget* List1;

    void Command1_Click();

protected:
    void Form_Load() override;
};
