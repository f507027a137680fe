// "Atualização Automática": the support staff's switch of the version check at start-up,
// kept in nfe_update.txt of the program folder ("0 - Sim" checks, "1 - Não" does not).
#pragma once

#include "platform/forms.h"

class QComboBox;
class QLabel;
class QPushButton;

class frmconfigupdate : public Form {
    Q_OBJECT
public:
    explicit frmconfigupdate(QWidget* parent = nullptr);

    QLabel* Label16;
    QComboBox* Combo6;
    QPushButton* Command1;  // "Salvar"

    void Command1_Click();

protected:
    void Form_Load() override;
};
