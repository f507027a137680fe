// "Histórico de N.F. de Entrada": the purchase entries of a period, all, of one incoming CFOP
// or of one supplier, the items of a listed entry, and the listing printed through the report
// wizard (relatorio.txt and relatorio.pdf). Opened from Relatórios > "Histórico de NF Entrada".
#pragma once

#include "platform/forms.h"
#include "reports/historico_diversos.h"

#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;

namespace produtos { class GradeLista; }

class frmhistoriconfe : public Form {
    Q_OBJECT
public:
    explicit frmhistoriconfe(QWidget* parent = nullptr);

    QComboBox* Combo1;  // "0 = Nenhum", "1 = Por CFOP", "2 = Por Fornecedor"
    QComboBox* Combo2;  // the CFOP or the supplier
    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QPushButton* Command1;  // "Processar"
    QPushButton* Command2;  // "Imprimir"
    QListWidget* List1;
    QLabel* lblGrade;
    produtos::GradeLista* DBGrid1;

    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void List1_DblClick();
    void DBGrid1_DblClick();

protected:
    void Form_Load() override;

private:
    // The entry of each listing line.
    std::vector<histdiv::Entrada> entradas_;
};
