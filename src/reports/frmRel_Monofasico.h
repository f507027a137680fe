// "Resumo do Faturamento Monofásico": the sold items of monophasic NCM codes over a period,
// from the invoices and, where the workstation has the SAT coupon program, its coupons;
// printed in pages through the report wizard ("Fat_Mono_" + month + year). Opened by the
// issued-invoice history's filter "C".
#pragma once

#include "platform/forms.h"

class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;

class frmRel_Monofasico : public Form {
    Q_OBJECT
public:
    explicit frmRel_Monofasico(QWidget* parent = nullptr);

    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QPushButton* Command1;  // "Gerar"
    QPushButton* Command2;  // "Imprimir"
    QLabel* lblTit;
    QListWidget* List1;

    void Command1_Click();
    void Command2_Click();

    // "S" when the coupons are read, and the folder of their database.
    QString UsaCupons = QStringLiteral("N");
    QString PastaCupons;

protected:
    void Form_Load() override;

private:
    QString ArquivoCupons() const;
};
