// The service register (the window the menu knows as "frmcadserviço"): keeps servicos, the
// labour an invoice carries as service items.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>
#include <optional>

class QLineEdit;
class QPushButton;

namespace fiscal {
class GradeFiscal;
// A rate as the clerk types it ("1,65"): the number, nullopt for an empty box, and false in
// *ok for a text that is no number.
std::optional<double> TaxaDigitada(const QString& texto, bool* ok);
}

class frmcadservico : public Form {
    Q_OBJECT
public:
    explicit frmcadservico(QWidget* parent = nullptr);

    QLineEdit* txtcdsrv;
    QLineEdit* txtnmsrv;
    QLineEdit* txtUn;
    QLineEdit* txtcfop;
    QLineEdit* txtlc;
    QLineEdit* txtpis;
    QLineEdit* txtcofins;
    QLineEdit* txtnatrec;  // nature of the revenue without PIS/COFINS
    QPushButton* Command1;  // "Salvar"
    QPushButton* Command2;  // "Novo"
    QPushButton* Command3;  // "Ver LC 116/03"
    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

    void txtcdsrv_Change();
    void DBGrid1_DblClick();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;

private:
    db::DatabasePtr db_;
};
