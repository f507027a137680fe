// The selling units of a product (a box, a pack): how many of the product's own unit each
// holds and its price, kept in `unidades`.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QLineEdit;
class QPushButton;

class frmcadunidades : public Form {
    Q_OBJECT
public:
    explicit frmcadunidades(QWidget* parent = nullptr);

    QLineEdit* txtcdbarra;
    QLineEdit* txtunf;
    QLineEdit* txtqtuf;
    QLineEdit* txtqtum;
    QLineEdit* txtvrun;
    QPushButton* Command3;  // Salvar
    QLineEdit* txtDsPro;
    QLineEdit* txtUn;
    QLineEdit* txtVR;
    QPushButton* Command1;  // F2 Produtos
    produtos::GradeLista* DBGrid1;
    db::Recordset Data1;  // the product of the code typed
    db::Recordset Data2;  // its selling units

    void txtcdbarra_Change();
    void txtvrun_LostFocus();
    void Command1_Click();
    void Command3_Click();
    void DBGrid1_DblClick();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void LeUnidades();
    db::DatabasePtr db_;
};
