// Picks one product of a sibling system's stock table and copies it into a new product of the
// product window, where the clerk completes and saves it. Opened by the product picker.
#pragma once

#include "platform/forms.h"
#include "stock/importacao_produtos.h"

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

class frmimportaproduto : public Form {
    Q_OBJECT
public:
    explicit frmimportaproduto(QWidget* parent = nullptr);

    QLabel* Label1;
    QComboBox* Combo1;       // source system
    QPushButton* Command1;   // F2 = Descrição
    QPushButton* Command2;   // F3 = Código
    QTableWidget* DBGrid1;

    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    // Double-click and Enter on a row: the same copy.
    void CopiaLinha();

protected:
    void Form_KeyDown(QKeyEvent* e) override;

private:
    QString chave() const;
    void Posiciona(int linha);
    std::vector<importacao::LinhaEstoque> linhas_;
};
