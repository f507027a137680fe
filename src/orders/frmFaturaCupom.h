// "IMPORTAÇÃO DO CUPOM FISCAL - CFe/NFCe": the clerk picks one coupon (CF-e or NFC-e) of the
// point-of-sale program's database named by pathcupom.ini; the choice goes back to the invoice
// window in the shared pick value, which then reads the coupon's items itself. This window
// writes nothing.
#pragma once

#include "platform/forms.h"

#include <QString>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace fiscal {
class GradeFiscal;
}

namespace cupons {

// The coupon a search found: the last matching row gives the internal number and the key.
struct CupomAchado {
    QString nointerno;
    QString chave;
    bool autorizado = true;  // false: a matching row is not authorised (the search stops there)
};

// The coupons of the device series and number (the number without leading zeros). Throws
// db::DbError when the database cannot be read.
CupomAchado BuscaCupom(const QString& banco, const QString& serie, const QString& numero);

// The hand-over text: type|series|number as typed|internal number|key.
QString RetornoCupom(const QString& tipo, const QString& serie, const QString& numero, const CupomAchado& c);

}  // namespace cupons

class frmFaturaCupom : public Form {
    Q_OBJECT
public:
    explicit frmFaturaCupom(QWidget* parent = nullptr);
    ~frmFaturaCupom() override;

    QComboBox* cboTipo;
    QLineEdit* txtSerie;
    QLineEdit* txtCFe;
    QPushButton* Command1;  // "Carregar"
    QPushButton* Command2;  // "Importar"
    fiscal::GradeFiscal* DBGrid1;

    QString CaminhoBanco;  // empty: no coupon database
    cupons::CupomAchado Cupom;

    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;
};
