// The ART booklets: for each ART number the block of prescription numbers the professional may
// issue under it, the entries it covers, those used and the balance left.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QLineEdit;
class QPushButton;

class frmRA_Arts : public Form {
    Q_OBJECT
public:
    explicit frmRA_Arts(QWidget* parent = nullptr);

    QLineEdit* txtArt;
    QLineEdit* txtDt;
    QLineEdit* txtSaldo;
    QLineEdit* txtRecI;
    QLineEdit* txtRecF;
    QPushButton* Command1;  // Salvar
    produtos::GradeLista* DBGrid1;

    void txtArt_Change();
    void Command1_Click();

protected:
    void Form_Load() override;

private:
    void atualizaLista();
    void dataDeHoje();
    db::DatabasePtr db_;
};
