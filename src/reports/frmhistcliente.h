// "Histórico de NF do cliente": what one customer was invoiced over a period, in one of six
// listings (historico_cliente.h), printed through the report wizard (relatorio.txt and
// relatorio.pdf in the program folder). Opened from Relatórios > "Histórico do Cliente".
#pragma once

#include "platform/forms.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmhistcliente : public Form {
    Q_OBJECT
public:
    explicit frmhistcliente(QWidget* parent = nullptr);

    QLineEdit* txtCdCli;
    QLineEdit* txtNmCli;
    QPushButton* Command3;  // "F2 Clientes"
    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QComboBox* txtipo;      // the listing type, by its first character
    QComboBox* txtop;       // "0 - Saída", "1 - Entrada"
    QPushButton* Command1;  // "Gerar"
    QPushButton* Command2;  // "Imprimir"
    QListWidget* List1;
    QGroupBox* Frame1;      // "Aguarde...."
    QLabel* Label4;

    void txtCdCli_Change();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;
};
