// The responsible professional: the agronomist or technician under whose CREA registration
// the prescriptions are issued, kept as the one row of ProfResp.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QLineEdit;
class QPushButton;

class frmRA_ProfResp : public Form {
    Q_OBJECT
public:
    explicit frmRA_ProfResp(QWidget* parent = nullptr);

    QLineEdit* txtNome;
    QLineEdit* txtcpf;
    QLineEdit* txtCrea;
    QLineEdit* txtRua;
    QPushButton* Command1;  // Salvar
    QPushButton* Command2;  // Cancelar

    void Command1_Click();
    void Command2_Click();
    void txtcpf_LostFocus();

protected:
    void Form_Load() override;

private:
    db::DatabasePtr db_;
};
