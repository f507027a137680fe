// Referenced rural producer's invoice: the fields of a model-1 reference, the producer's IE,
// the model ("01" or "04"), and the FunRural contribution written into the invoice's message.
#pragma once

#include "invoice/frmnfrefmod1.h"

class frmNfRefProd : public frmnfrefmod1 {
    Q_OBJECT
public:
    explicit frmNfRefProd(QWidget* parent = nullptr);

    QLineEdit* txtIE;       // "IE"
    QComboBox* txtmodelo;   // "Modelo": "01", "04"

    void Command1_Click() override;

protected:
    QString condicaoModelo() const override;
    QVariantList modelos() const override;
    bool dialogoProdutor() const override { return true; }
};
