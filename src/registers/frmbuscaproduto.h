// The product picker: a list of products (the own register, or a sibling system's database
// in the external mode) from which the clerk chooses one; the code goes to Var.RetornoBusca.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

#include <QString>

class QPushButton;

class frmbuscaproduto : public Form {
    Q_OBJECT
public:
    explicit frmbuscaproduto(QWidget* parent = nullptr);

    QPushButton* Command1;  // F2 = Busca Pela Descrição
    QPushButton* Command2;  // F3 = Cadastrar Um Novo Produto
    QPushButton* Command3;  // F4 = Importar Produto
    produtos::GradeLista* DBGrid1;
    db::Recordset Data1;

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void DBGrid1_DblClick();

    // "" own register, "00" or "01" the external layouts; fixed at load.
    QString layout() const { return layout_; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Atualiza();
    QString campoDescricao() const { return layout_ == "00" ? "produto" : "dspro"; }
    QString campoCodigo() const { return layout_ == "00" ? "ref" : "cdbarra"; }
    db::DatabasePtr db_;
    QString layout_;
};
