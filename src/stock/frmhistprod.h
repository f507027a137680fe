// "Histórico do Produto": one product's movement over a period, or the best sellers, as lines
// of a fixed-pitch list (historico_produto.h), printed through the report wizard (F5) or
// exported to a spreadsheet (F6), which may then be mailed. Opened from Relatórios >
// "Histórico do Produto".
#pragma once

#include "platform/forms.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmhistprod : public Form {
    Q_OBJECT
public:
    explicit frmhistprod(QWidget* parent = nullptr);

    QComboBox* txtfiltro;   // the listing, by its first character
    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QLineEdit* txtCdPro;
    QLineEdit* txtDsPro;
    QPushButton* Command2;  // "F10 Produtos"
    QPushButton* Command1;  // "Gerar"
    QListWidget* List1;

    void Command1_Click();
    void Command2_Click();
    void txtCdPro_Change();
    void txtfiltro_Click();
    void ImprimeTela();
    void ExportaExcel();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;
};
