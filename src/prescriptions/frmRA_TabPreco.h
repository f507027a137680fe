// The price table of the products that have a prescription template, shown as a fixed-pitch
// list and printed through the report wizard.
#pragma once

#include "platform/forms.h"

class QLabel;
class QListWidget;
class QPushButton;

class frmRA_TabPreco : public Form {
    Q_OBJECT
public:
    explicit frmRA_TabPreco(QWidget* parent = nullptr);

    QLabel* l_Tit;
    QListWidget* List1;
    QPushButton* Command1;  // Sair
    QPushButton* Command2;  // Imprimir

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
};
