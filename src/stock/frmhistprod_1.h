// "Histórico do produto": the prices one product was billed to one customer, newest first
// (precos_cliente.h). Opened by the invoice window's "HST PRODUTO".
#pragma once

#include "platform/forms.h"

class QLineEdit;
class QPushButton;
namespace produtos {
class GradeLista;
}

class frmhistprod_1 : public Form {
    Q_OBJECT
public:
    explicit frmhistprod_1(QWidget* parent = nullptr);

    QLineEdit* txtCdCli;
    QLineEdit* txtNmCli;
    QLineEdit* txtCdPro;
    QLineEdit* txtDsPro;
    produtos::GradeLista* DBGrid1;
    QPushButton* Command1;  // "Fechar"

    void Command1_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;

private:
    void mostra();
};
