// "GNRE - Aliquotas": the GNRE rate of each recipient state, one row per state code.
// Opened from the GNRE window's menu "Tabela Aliquota".
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QComboBox;
class QLineEdit;
class QPushButton;
namespace produtos {
class GradeLista;
}

class frmGnre_CadAliq : public Form {
    Q_OBJECT
public:
    explicit frmGnre_CadAliq(QWidget* parent = nullptr);
    ~frmGnre_CadAliq() override;

    QComboBox* cboOrig;     // "UF"
    QLineEdit* txtICM;      // "ALIQUOTA"
    QPushButton* Command1;  // "Salvar"
    produtos::GradeLista* DBGrid1;  // "Aliquotas"

    void Command1_Click();
    void DBGrid1_DblClick();

protected:
    void Form_Load() override;

private:
    void relista();

    db::DatabasePtr db_;
    db::Recordset Data1;
};
