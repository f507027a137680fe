// "GNRE - Parametros": the folder of the GNRE batch files and the portal's address, kept in
// GNREpath.txt of the data folder. Opened from the GNRE window's menu "Parametros".
#pragma once

#include "platform/forms.h"

class QLineEdit;
class QPushButton;

class frmGNRE_Param : public Form {
    Q_OBJECT
public:
    explicit frmGNRE_Param(QWidget* parent = nullptr);

    QLineEdit* txtpathnfe;  // "Pasta"
    QPushButton* Command1;  // "Buscar..."
    QLineEdit* txtpath;     // "URL"
    QPushButton* Command3;  // "Salvar"
    QPushButton* Command2;  // "Cancelar"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;
};
