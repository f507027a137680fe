// Referenced coupon of a fiscal printer (ECF): printer number, COO and model.
#pragma once

#include "invoice/nfref_dialogo.h"

class frmnfrefecf : public saida::DialogoReferencia {
    Q_OBJECT
public:
    explicit frmnfrefecf(QWidget* parent = nullptr);

    QLineEdit* txtnrecf;    // "NR ECF", 20
    QLineEdit* txtnrcoo;    // "COO No", 10
    QComboBox* txtmodelo;   // "Modelo": "2B", "2C", "2D"

    void Command1_Click() override;

protected:
    QString condicaoModelo() const override;
    QVariantList modelos() const override;
};
