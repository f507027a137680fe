// "Pagamento do Frete": the payment of one manifest's freight (SerieDocumento and
// NumeroDocumento, set by the opener) with the CIOT of a self-employed driver's vehicle, edited
// whole and stored by "Salvar" when it is sound.
#pragma once

#include "platform/forms.h"
#include "transport/mdfe_pagamento.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

class frmMDF_Pag : public Form {
    Q_OBJECT
public:
    explicit frmMDF_Pag(QWidget* parent = nullptr);
    ~frmMDF_Pag() override;

    QLineEdit* txtNomePag;
    QLineEdit* txtDocPag;
    QLineEdit* txtContrato;
    QComboBox* cboIndPag;  // "0 - À Vista", "1 - A Prazo"
    QComboBox* cboTpComp;
    QLineEdit* txtVComp;
    QLineEdit* txtXComp;
    QPushButton* cmdComp;  // "Incluir" a component
    QTableWidget* grdComp;
    QDateEdit* txtVenc;
    QLineEdit* txtVParc;
    QPushButton* cmdParc;  // "Incluir" an instalment
    QTableWidget* grdParc;
    QLineEdit* txtBanco;
    QLineEdit* txtAgencia;
    QLineEdit* txtCnpjIpef;
    QLineEdit* txtPix;
    QLineEdit* txtCiot;
    QLineEdit* txtDocCiot;
    QPushButton* Command1;  // "Salvar"
    QPushButton* Command2;  // "Voltar"

    // Set by an opener whose manifest may no longer change: the payment is shown, not saved.
    QString somenteLeitura;  // why the document may not be changed ("" when it may)

    void cmdComp_Click();
    void cmdParc_Click();
    void Command1_Click();

    // The payment as the boxes hold it.
    mdfe::Pagamento Pagamento() const;

protected:
    void Form_Load() override;

private:
    void mostra(const mdfe::Pagamento& p);
    void mostraListas();
    QString serie_, numero_;
    std::vector<mdfe::ComponentePag> componentes_;
    std::vector<mdfe::ParcelaPag> parcelas_;
};
