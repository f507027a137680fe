// Referenced NF-e of the invoice: the 44-digit access key (checked), the supplier key lookup,
// and the FunRural contribution written into the invoice's message.
#pragma once

#include "invoice/nfref_dialogo.h"

class QLabel;

class frmnfrefeletro : public saida::DialogoReferencia {
    Q_OBJECT
public:
    explicit frmnfrefeletro(QWidget* parent = nullptr);

    QLineEdit* txtchave;     // "Informe a chave de acesso", 44
    QPushButton* Command2;   // "Localizar Chave de Acesso Pelo CNPJ"

    void Command1_Click() override;
    void Command2_Click();

protected:
    QString condicaoModelo() const override;
    QVariantList modelos() const override;
};
