// "Aliquotas de ICMS": the interstate ICMS rate of each pair of states (origin of the service,
// destination), one row per pair, listed in blocks by origin.
#pragma once

#include "platform/forms.h"
#include "transport/conhecimento.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

class frmTabelaICM : public Form {
    Q_OBJECT
public:
    explicit frmTabelaICM(QWidget* parent = nullptr);
    ~frmTabelaICM() override;

    QComboBox* cboOrig;
    QComboBox* cboDest;
    QLineEdit* txtICM;
    QPushButton* Command1;  // "Salvar"
    QPushButton* Command2;  // "Excluir"
    QListWidget* List1;

    void cboDest_Click();
    void Command1_Click();
    void Command2_Click();
    void MontaListaAliquotas();

protected:
    void Form_Load() override;

private:
    // The pair last found or saved: the one "Excluir" deletes.
    QString atualUf_, atualDest_;
    cte::UltimoListado ultimo_;
};
