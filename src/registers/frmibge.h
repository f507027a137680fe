// The IBGE table window: shows tab_ibge and replaces it from tabela.xls in the data folder.
#pragma once

#include "platform/forms.h"

class QLabel;
class QPushButton;
class QTableWidget;

class frmibge : public Form {
    Q_OBJECT
public:
    explicit frmibge(QWidget* parent = nullptr);

    QTableWidget* DBGrid1;
    QLabel* Label1;
    QPushButton* Command1;  // "Atualizar"
    QPushButton* Command2;  // "Fechar"

    void Command1_Click();
    void Command2_Click() { Unload(); }

protected:
    void Form_Load() override;

private:
    void AtualizaGrade();
};
