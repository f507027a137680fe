// Natural (room temperature) and chilled prices per product, in TabPrecoNG; the natural price
// becomes the product's sale price.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QLineEdit;
class QPushButton;

namespace produtos {
// Writes the product's two prices (one row per code) and makes the natural one the sale
// price of the product, both or neither.
void GravaPrecoNG(const db::DatabasePtr& d, const QString& codigo, double natural, double gelado);
}  // namespace produtos

class frmTabelaPrecoNG : public Form {
    Q_OBJECT
public:
    explicit frmTabelaPrecoNG(QWidget* parent = nullptr);

    QLineEdit* txtCdPro;
    QLineEdit* txtDsPro;
    QLineEdit* txtUn;
    QLineEdit* txtVN;
    QLineEdit* txtVG;
    QPushButton* Command1;  // Salvar
    QPushButton* Command2;  // F3 Produtos
    produtos::GradeLista* DBGrid1;
    db::Recordset Data1;  // the price rows with their products

    void txtCdPro_LostFocus();
    void Command1_Click();
    void Command2_Click();
    void DBGrid1_DblClick();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void Atualiza();
    db::DatabasePtr db_;
};
