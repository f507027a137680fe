// The purchase entry window: a clerk keys in a supplier's invoice, header first, then its
// items, one row of entrada each. Saving an item whose CFOP moves stock raises the product's
// stock and replaces its cost; "Excluir Item" gives that stock back; "Encerrar Lançamento"
// posts the invoice. The XML capture window fills the items of this window through Data5 and
// reads its header boxes by these names.
#pragma once

#include "invoice/controle_dados.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

class frmentrada : public Form {
    Q_OBJECT
public:
    explicit frmentrada(QWidget* parent = nullptr);

    // Header.
    QComboBox* txtcdfor;      // "Fornecedor": name in 40 characters, "|", code
    QLabel* lbldadosfor;      // supplier's CNPJ, city and state
    QLineEdit* txtnfnr;       // "Nf nº"
    QLineEdit* txtSerie;      // "Serie"
    QDateEdit* txtdte;        // "Dt Emissão"
    QDateEdit* txtdts;        // "Dt.Saída"
    QDateEdit* txtdtl;        // "Dt.Lançamento"
    QLineEdit* txtcfop;       // "CFOP" of the invoice
    QLineEdit* txtipop;       // "Tipo Op"
    QLineEdit* txtmovimenta;  // "Movimenta Est."
    QComboBox* txtCdCli;      // "Cliente (remessa)"
    // Item.
    QLineEdit* txtCdPro;      // "Código"
    QLineEdit* txtDsPro;      // "Descrição"
    QLineEdit* txtUn;         // "Un"
    QLineEdit* txtcfopnf;     // "CFOP" of the item
    QLineEdit* txticms;       // "ICMS"
    QLineEdit* txtipi;        // "IPI"
    QLineEdit* txtQtde;       // "Qtde"
    QLineEdit* txtvru;        // "Vr Unit Final"
    QLineEdit* txtvrt;        // "Vr Total"
    QLineEdit* txtmovimentaprod;  // "Mov.Est."
    // Totals.
    QLineEdit* txtlitem;      // "Tl itens"
    QLineEdit* txtlqtde;      // "Tl Qtde"
    QLineEdit* txtlnf;        // "Vr Total"
    produtos::GradeLista* DBGrid1;  // items of the invoice (Data5)

    QPushButton* Command1;  // "Salvar Item"
    QPushButton* Command2;  // "Excluir Item"
    QPushButton* Command3;  // "Encerrar Lançamento"
    QPushButton* Command4;  // "Cadastrar Fornecedor"
    QPushButton* Command5;  // "Cadastrar Cliente"
    QPushButton* Command6;  // "Cadastrar Produto"
    QPushButton* Command7;  // "F3 Produtos"
    QPushButton* Command8;  // "MNT BASE"
    QPushButton* Command9;  // "Capturar XML NFe"

    // The rows of the invoice in the header; the capture window adds rows through it.
    saida::ControleDados Data5;

    // The state ok of the invoice in the header; "" until the series first changed.
    QString StatusNota;

    void txtcdfor_Click();
    void txtSerie_Change();
    void txtSerie_LostFocus();
    void txtcfop_Change();
    void txtCdPro_Change();
    void txtcfopnf_Change();
    void txtvru_LostFocus();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command6_Click();
    void Command7_Click();
    void Command8_Click();
    void Command9_Click();
    void DBGrid1_DblClick();
    void CalculaTotalItem();

protected:
    void Form_Load() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    void PreencheFornecedores();
    void PreencheClientes();
    QString CodigoFornecedor() const;
    void HabilitaItens(bool sim);
    // Binds the item list to the invoice of that supplier code and the number and series boxes.
    void VinculaItens(const QString& codigoFornecedor);

    struct Nota {
        QString codigo, nrnf, serie;
    };
    Nota NotaItens;  // the invoice the item list shows

    // Kept from the last product lookup.
    QString CdProItem, CdBarraItem, CfopProItem;
};
