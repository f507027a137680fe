// Client register: the parties of kind "C", with the CPF/CNPJ entry that fills a new client
// from the public CNPJ registry and the CEP service.
#pragma once

#include "registers/frmcadparte.h"

class QLabel;

class frmcadcliente : public frmcadparte {
    Q_OBJECT
public:
    explicit frmcadcliente(QWidget* parent = nullptr);

    QLineEdit* txtcomplemento;
    QLineEdit* txtcdcid;
    QLineEdit* txtcduf;
    QLineEdit* txtcdpais;
    QLineEdit* txtemail;
    QLineEdit* txtOI;
    QLineEdit* txtativProd;
    QLabel* lblCnpj;           // "Cnpj * - Ajuda Estrangeiro"
    QPushButton* Command2;     // "F1 = Busca Municipios"
    QPushButton* Command3;     // "Buscar Pelo CEP"
    QPushButton* Command6;     // "Imprimir Cadastro Selecionado"
    QPushButton* Command7;     // "Imprimir Todo Cadastro"
    QPushButton* Command8;     // "Localizar Pelo CNPJ/CPF"
    QPushButton* Command9;     // "Localizar Pela Razão Social"
    QPushButton* Command10;    // "Filtro por Palavra Chave"
    QPushButton* Command11;    // "Novo Cadastro"
    QPushButton* Command12;    // "Ordem da Listagem de Clientes"

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void Command10_Click();
    void Command11_Click() { LimpaCampos(); }
    void Command12_Click();
    void txtcpf_LostFocus();
    void txtnmfant_GotFocus();
    void lblCnpj_DblClick();
    void LimpaCampos();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void CodigosEditaveis(bool sim);
    void BuscaCep();
};
