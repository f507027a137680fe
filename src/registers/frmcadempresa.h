// The issuer company window: keeps the one row of `empresa`, fills it from the public CNPJ
// registry and CEP service, and takes the IBGE codes from the municipality picker.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <utility>
#include <vector>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class frmcadempresa : public Form {
    Q_OBJECT
public:
    explicit frmcadempresa(QWidget* parent = nullptr);

    QLineEdit *txtNmCli, *txtnmfant, *txtcpf, *txtrg, *txtRua, *txtNr, *txtBairro, *txtCEP, *txtcnae, *txtCidade,
        *txtUF, *txtFone, *txtim, *txties, *txtcdcid, *txtcduf, *txtcdpais;
    QComboBox* txtcrt;
    QGroupBox* Frame1;  // "DADOS DO CONTADOR * Obrigatório para o SPED"
    QLineEdit *txtnmcont, *txtcpfcont, *txtcrc, *txtCnpjCont, *txtruacont, *txtnrcont, *txtCompl, *txtbairrocont,
        *txtcepcont, *txtcidadecont, *txtufcont, *txtcdcidcont, *txtfonecont, *txtemail;
    QPushButton* Command1;  // "Salvar"
    QPushButton* Command2;  // "Localizar"
    QPushButton* Command3;  // "Pesquisa CNPJ"
    db::Recordset Data1;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void txtcpf_LostFocus();
    // The CNPJ registry and CEP lookups; fills boxes only. False when nothing was filled.
    bool BuscaReceita();

protected:
    void Form_Load() override;

private:
    QLineEdit* campo(const char* nome, int limite);
    // Column -> box, in the order the save writes them (the regime aside).
    std::vector<std::pair<QString, QLineEdit*>> colunas_;
    db::DatabasePtr banco_;
};
