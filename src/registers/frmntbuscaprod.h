// Makes products with an unset active flag visible to the pickers again: every product not
// flagged "1" (inactive) becomes "0" (active).
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QPushButton;

namespace produtos {
// Sets cf to "0" on every product whose flag, without blanks around it, is not "1".
// Returns the rows changed. One statement: all rows or, on a failure, none.
int AtivaProdutos(const db::DatabasePtr& d);
}  // namespace produtos

class frmntbuscaprod : public Form {
    Q_OBJECT
public:
    explicit frmntbuscaprod(QWidget* parent = nullptr);

    produtos::GradeLista* DBGrid1;
    QPushButton* Command1;  // Efetuar Manutenção
    QPushButton* Command2;  // Fechar
    db::Recordset Data1;

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;

private:
    db::DatabasePtr db_;
};
