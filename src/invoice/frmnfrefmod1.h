// Referenced paper invoice of model 1 or 1A: series, number, state, year and month, CNPJ.
#pragma once

#include "invoice/nfref_dialogo.h"

class frmnfrefmod1 : public saida::DialogoReferencia {
    Q_OBJECT
public:
    explicit frmnfrefmod1(QWidget* parent = nullptr);

    QLineEdit* txtSerie;   // "Serie", 3
    QLineEdit* txtNF;      // "NF No", 10
    QComboBox* txtUF;      // "UF": the state list ("SP-35")
    QLineEdit* txtmesano;  // "Ano/Mês", 4 (AAMM)
    QLineEdit* txtcpf;     // "Cnpj", 14

    void Command1_Click() override;

protected:
    // The producer dialog labels the CNPJ field "Cnpj/Cpf".
    frmnfrefmod1(QWidget* parent, const QString& rotuloCnpj);
    QString condicaoModelo() const override;
    QVariantList modelos() const override;
    // Builds the five fields shared with the producer dialog.
    void criaCamposNota(const QString& rotuloCnpj);
    // The check of the five fields; false after the message.
    bool camposCompletos() const;
    // The state's IBGE code: characters 4 and 5 of the chosen entry.
    QString codigoUF() const;
};
