// "Importação - Cliente": lists the customers of a companion system's papel.mdb (three known
// systems; the third keeps rural properties per customer), finds one by name or CPF/CNPJ and
// copies it, or one of its properties, into the customer register window, where the clerk
// completes and saves it. Reads the companion database only.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QComboBox;
class QLabel;
class QPushButton;
class frmcadcliente;
namespace fiscal {
class GradeFiscal;
}

namespace importacoes {
// The digits of a punctuated CPF or CNPJ by their positions: a CNPJ when the third character
// is ".", a CPF otherwise (what follows position 14, such as " CPF", is dropped).
QString DigitosDocumento(const QString& cpf);
}  // namespace importacoes

class frmimpclivelmorafilial : public Form {
    Q_OBJECT
public:
    explicit frmimpclivelmorafilial(QWidget* parent = nullptr);
    ~frmimpclivelmorafilial() override;

    QLabel* Label1;
    QComboBox* Combo1;
    QPushButton* Command1;  // "F2 = Nome"
    QPushButton* Command2;  // "F3 = CPF/CNPJ"
    fiscal::GradeFiscal* DBGrid1;
    fiscal::GradeFiscal* DBGrid2;

    // The source chosen: 0, 1 or 2; -1 none.
    int Fonte() const;

    void Combo1_Click();
    void Command1_Click();
    void Command2_Click();
    void ImportaCliente();
    void CarregaPropriedades();
    void DBGrid2_DblClick();

protected:
    void Form_KeyDown(QKeyEvent* e) override;

private:
    QString CaminhoPapel() const;
    void VaiPara(qint64 rid);
    // The current customer row, read again from the companion database; empty when none.
    QVariantMap ClienteAtual();
    void MostraCadastro(const std::function<void(frmcadcliente&)>& preenche);
    db::DatabasePtr papel_;
};
