// Product kits (ProdutosKIT): kept item by item in maintenance mode; in picker mode (opened
// with Var.RetornoBusca "KITP") a double-click returns the kit's id in Var.RetornoBusca and its
// name in Var.RetornoBusca2.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

#include <QDateTime>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace produtos {
// A kit id from the clock ("yyyymmddhhmmss") that no kit holds yet and that this program has
// not handed out before: the next free second from now.
QString NovoIdKit(const db::DatabasePtr& d, const QDateTime& agora);
}  // namespace produtos

class frmCadProdutoKit : public Form {
    Q_OBJECT
public:
    explicit frmCadProdutoKit(QWidget* parent = nullptr);

    produtos::GradeLista* DBGrid1;  // kits
    QPushButton* Command1;          // Novo
    QFrame* Frame1;
    QLineEdit* txtIdKit;
    QLineEdit* txtNmKit;
    QLabel* lblCbar;                // Código - F10 Pesquisar
    QLineEdit* txtCbar;
    QLineEdit* txtDsPro;
    QLineEdit* txtQT;
    QLineEdit* txtVR;
    QPushButton* Command2;          // Salvar
    produtos::GradeLista* DBGrid2;  // items of the kit
    QPushButton* cmdVR;             // the kit value
    QPushButton* Command5;          // Excluir
    QPushButton* Command6;          // Atualizar Valores
    db::Recordset Data1;            // kits
    db::Recordset Data3;            // items

    bool modoBusca() const { return picker_; }

    void Command1_Click();
    void Command2_Click();
    void Command5_Click();
    void Command6_Click();
    void txtIdKit_LostFocus();
    void txtCbar_LostFocus();
    void lblCbar_DblClick();
    void DBGrid1_DblClick();
    void DBGrid2_DblClick();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
    void Form_KeyDown(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void LeKits();
    void LeItens();
    void RecalculaKit();
    db::DatabasePtr db_;
    bool picker_ = false;
};
