// "Inventário - Sintegra - Registros 74 e 75": the stock inventory as a Sintegra file
// (Sintegra/<cnpj>_<mmyyyy>.txt), saved or handed to an e-mail window.
#pragma once

#include "fiscalfiles/sintegra.h"
#include "platform/forms.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class frmEFD_7475 : public Form {
    Q_OBJECT
public:
    explicit frmEFD_7475(QWidget* parent = nullptr);

    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QLineEdit* txtCnpj;
    QLineEdit* txtFone;
    QLineEdit* txtNmEmp;
    QLineEdit* txtIE;
    QLineEdit* txtUF;
    QLineEdit* txtCdMun;
    QLineEdit* txtRua;
    QLineEdit* txtNr;
    QLineEdit* txtCompl;
    QLineEdit* txtBairro;
    QLineEdit* txtCEP;
    QLineEdit* txtNome;
    QLineEdit* txtFoneNOme;
    QPushButton* Command1;  // "Processar"
    QListWidget* List1;
    QLabel* lST;
    QProgressBar* pBar;

    void Command1_Click();

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    sintegra::Informante informante() const;
    void status(const QString& texto);
    void GeraRegistro10e11(const sintegra::Informante& i);
    void GeraRegistro74(const sintegra::Informante& i);
    void GeraRegistro75(const sintegra::Informante& i);
    void GeraRegistro90(const sintegra::Informante& i);
    // One record per product in stock, made by registro.
    void GeraProdutos(const sintegra::Informante& i,
                      QString (*registro)(const sintegra::Produto&, const sintegra::Informante&));
    void enviaPorEmail(const QString& caminho);

    bool processando_ = false;
};
