// The units of measure with their descriptions (CadUnidade), one row per unit code, which the
// contributions file lists for the units its items use.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QLineEdit;
class QPushButton;

namespace produtos {
// Creates CadUnidade when it is missing; true when it did.
bool CriaCadUnidade(const db::DatabasePtr& d);
}  // namespace produtos

class frmcadunidmedida : public Form {
    Q_OBJECT
public:
    explicit frmcadunidmedida(QWidget* parent = nullptr);

    QLineEdit* txtUn;
    QLineEdit* txtDSUn;
    QPushButton* Command1;  // Salvar
    QPushButton* Command2;  // Excluir
    QPushButton* Command3;  // Novo
    produtos::GradeLista* DBGrid1;
    db::Recordset Data1;

    void txtUn_Change();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void DBGrid1_DblClick();

protected:
    void Form_Load() override;

private:
    db::DatabasePtr db_;
};
