// Fills the template fields of the open template window from a template of the library
// ReceitaModelo.mdb in the program folder or from a template already kept in the data folder.
// It only fills fields: the clerk stores them with the template window's "Salvar".
#pragma once

#include "platform/forms.h"
#include "prescriptions/receituario.h"

#include <vector>

class QPushButton;
class QTableWidget;

class frmRA_Importa : public Form {
    Q_OBJECT
public:
    explicit frmRA_Importa(QWidget* parent = nullptr);

    QTableWidget* DBGrid1;
    QPushButton* Command1;  // Voltar
    QPushButton* Command2;  // Selecionar

    void DBGrid1_DblClick();
    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;

private:
    std::vector<receituario::Modelo> lista_;
    int atual_ = -1;
};
