// "Importação de Ordem de Produção": loads one production order of the sales database into the
// work table as stock-entry (1926, the finished product) or stock-exit (5926, the raw
// materials) rows and, on "Concluir Importação", writes them as items of the invoice open in
// the invoice window with the reclassification note (importacao_op.h).
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace fiscal {
class GradeFiscal;
}

class frmImportaOP : public Form {
    Q_OBJECT
public:
    explicit frmImportaOP(QWidget* parent = nullptr);
    ~frmImportaOP() override;

    QComboBox* Combo1;
    QLineEdit* txtnrop;
    QLineEdit* txtnmprod;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLineEdit* txtNF;
    QLineEdit* txtSerie;
    QLineEdit* txtdte;
    fiscal::GradeFiscal* DBGrid1;
    QLabel* lblst;
    QPushButton* Command1;  // "Importar"
    QPushButton* Command2;  // "Cancelar"
    QPushButton* Command3;  // "Concluir Importação"

    QString PastaVendas;  // line 1 of caminho.txt

    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void CalculaTotaisOP();

protected:
    void Form_Load() override;

private:
    QString Tipo() const;
    db::DatabasePtr trabalho_;
    // The order whose rows the work table holds: its items in the invoice carry this number,
    // whatever the box says when the clerk concludes.
    QString ordemCarregada_;
};
