// The payment terms register: keeps fpagto (instalment count and the days of each instalment,
// separated by ";"), from which the invoice window builds an invoice's instalments.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>

class QLineEdit;
class QPushButton;

namespace fiscal {
class GradeFiscal;
// Whether the interval text has as many parts as the count box says: the parts are the ";"
// plus one (an empty part counts). A count that is no number agrees with nothing but is not
// reported: the save refuses it anyway.
bool IntervaloConfere(const QString& qtp, const QString& intervalo);
// Why a term cannot make an invoice's instalments, or "" when it can: the count a whole number
// from 1 on, and the interval one whole number of days (0 on) per instalment, separated by ";".
QString PrazoRecusado(const QString& qtp, const QString& intervalo);
}  // namespace fiscal

class frmcadfpagto : public Form {
    Q_OBJECT
public:
    explicit frmcadfpagto(QWidget* parent = nullptr);

    QLineEdit* txtcdfp;
    QLineEdit* txtqtp;
    QLineEdit* txtinter;
    QPushButton* Command1;  // "Salvar"
    QPushButton* Command2;  // "Novo Cadastro"
    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

    void txtcdfp_Change();
    void txtinter_LostFocus();
    void DBGrid1_DblClick();
    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    bool gravaLinhaGrade(int linha);
    db::DatabasePtr db_;
};
