// "CT-e - Parametros": the series of new CT-e (shared through the data folder) and the folder
// of the printing monitor of this workstation (program folder).
#pragma once

#include "platform/forms.h"

class QLineEdit;
class QPushButton;

class frmCTE_Parametros : public Form {
    Q_OBJECT
public:
    explicit frmCTE_Parametros(QWidget* parent = nullptr);
    ~frmCTE_Parametros() override;

    QLineEdit* txtSerie;
    QLineEdit* txtRedeAcbr;
    QPushButton* Command1;  // "Pesquisar"
    QPushButton* Command2;  // "Salvar"
    QPushButton* Command3;  // "Sair sem Salvar"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;
};
