// The CEP window of the client register: fills the open client window's address from the
// CEP service's XML answer.
#pragma once

#include "platform/forms.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

class frmBsucaCEP : public Form {
    Q_OBJECT
public:
    explicit frmBsucaCEP(QWidget* parent = nullptr);

    QLabel* Label1;       // "CEP"
    QLineEdit* txtCep;
    QPushButton* Command1;  // "Buscar"
    QPushButton* Command2;  // "Sair"
    QLabel* Label2;       // "Aguarde..."
    QTimer* Timer1;

    void Command1_Click();
    void Command2_Click() { Unload(); }
    void Timer1_Timer();
};
