// "Montador de consulta": the support tool that runs a query on a database file of the data
// folder and shows the result in a grid in which rows can be corrected, added and deleted
// (only where the result comes from one table). The query itself only reads: changes go
// through the grid, row by row.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
namespace fiscal {
class GradeFiscal;
}

class frmontaconsulta : public Form {
    Q_OBJECT
public:
    explicit frmontaconsulta(QWidget* parent = nullptr);

    QLabel* Label1;  // "Informe o banco de dados"
    QLineEdit* Text1;
    QLabel* Label2;  // "Digite o SQL"
    QLineEdit* Text2;
    QPushButton* Command1;  // "Executar"
    fiscal::GradeFiscal* DBGrid1;

    void Command1_Click();
    // Deletes the grid's current row from the result (the Delete key in the grid).
    void ExcluiLinha();

protected:
    void Form_KeyDown(QKeyEvent* e) override;

private:
    bool gravaLinha(int linha, qint64* novaChave);
    void preenche();
    bool posiciona(int linha);

    db::DatabasePtr banco_;
    std::optional<db::Recordset> Data1_;
};
