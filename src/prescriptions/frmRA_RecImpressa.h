// The prescriptions already issued, from the log, for one invoice or all; reopens the PDF copy
// the prescription printer left for an invoice. Opened from the prescription issue window.
#pragma once

#include "platform/forms.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

class frmRA_RecImpressa : public Form {
    Q_OBJECT
public:
    explicit frmRA_RecImpressa(QWidget* parent = nullptr);

    QLineEdit* txtNF;
    QTableWidget* DBGrid1;
    QPushButton* Command1;  // Listar
    QPushButton* Command2;  // Reimprimir

    void Command1_Click();
    void Command2_Click();
    void DBGrid1_DblClick();
};
