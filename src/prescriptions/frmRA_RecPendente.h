// The invoice items whose prescription is still owed, for one invoice or all, printed through
// the report wizard. Opened from the prescription issue window.
#pragma once

#include "platform/forms.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class frmRA_RecPendente : public Form {
    Q_OBJECT
public:
    explicit frmRA_RecPendente(QWidget* parent = nullptr);

    QLineEdit* txtmodelo;
    QLineEdit* txtSerie;
    QLineEdit* txtnrnf;
    QPushButton* Command1;  // Consultar
    QPushButton* Command2;  // Imprimir
    QListWidget* List1;

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
};
