// The fiscal classification register: keeps tabcf (code, classification number, description).
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QLineEdit;
class QPushButton;

namespace fiscal {
class GradeFiscal;
}

class frmcadtabcf : public Form {
    Q_OBJECT
public:
    explicit frmcadtabcf(QWidget* parent = nullptr);

    QLineEdit* txtcf;
    QLineEdit* txtnrcf;
    QLineEdit* txtdscf;
    QPushButton* Command1;  // "Salvar"
    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

    void txtcf_Change();
    void DBGrid1_DblClick();
    void Command1_Click();

protected:
    void Form_Load() override;

private:
    db::DatabasePtr db_;
};
