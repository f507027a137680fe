// "Histórico de NFe por Placa": the authorised invoices of a period carried by one vehicle or
// trailer plate, printed in pages through the report wizard (HistPlaca.txt and HistPlaca.pdf).
// Opened from Relatórios > "Histórico de NFe por Placa".
#pragma once

#include "platform/forms.h"

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmHistoricoNfePlaca : public Form {
    Q_OBJECT
public:
    explicit frmHistoricoNfePlaca(QWidget* parent = nullptr);

    QComboBox* cboVeic;  // "0 - Veículos", "1 - Reboque"
    QLineEdit* txtPlaca;
    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QPushButton* Gerar;     // "Gear"
    QPushButton* Command2;  // "Imprimir"
    QLabel* lblTit;
    QListWidget* List1;

    void Gerar_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
};
