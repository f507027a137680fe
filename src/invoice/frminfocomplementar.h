// "Produto - Informações Complementares": the free text of the item being entered, left in
// Var.InfAdicionalItem for the next item save.
#pragma once

#include "platform/forms.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class frminfocomplementar : public Form {
    Q_OBJECT
public:
    explicit frminfocomplementar(QWidget* parent = nullptr);

    static constexpr int kMaximo = 500;

    QLineEdit* txtnmpro;
    QPlainTextEdit* Text1;
    QPushButton* Command1;  // "Confirma"
    QPushButton* Command2;  // "Voltar"

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
};
