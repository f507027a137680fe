// The product register window: one product at a time above a grid of all products.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/produtos.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

class frmcadproduto : public Form {
    Q_OBJECT
public:
    explicit frmcadproduto(QWidget* parent = nullptr);
    ~frmcadproduto() override;

    // Row 1
    QLineEdit* txtCdPro;
    QLineEdit* txtcdbarra;
    QLineEdit* txtcdgtin;
    QLineEdit* txtDsPro;
    QLineEdit* txtUn;
    QComboBox* Combo2;  // origin
    // Row 2
    QLineEdit* txtncm;
    QLineEdit* txtcest;
    QLineEdit* txtcsosn;
    QLineEdit* txtST;
    QLineEdit* txticms;
    QLineEdit* txtrbc;
    QLineEdit* txtiva;
    QLineEdit* txtipi;
    QLineEdit* txtcstpis;
    QLineEdit* txtpis;
    QLineEdit* txtcstcofins;
    QLineEdit* txtcofins;
    QLineEdit* txtperibt;
    QLineEdit* txtcusto;
    QLineEdit* txtmargem;
    QLineEdit* txtvenda;
    // Row 3
    QLineEdit* txtQtde;
    QComboBox* cboGenero;
    QLineEdit* txtpFCP;
    QLineEdit* txtNrConv;
    QLineEdit* txtpl;
    QLineEdit* txtpb;
    QLineEdit* txtnatrec;
    // Rows 4 and 5: fuel data
    QLineEdit* txtcdanp;
    QLineEdit* txtufanp;
    QLineEdit* txtDescANP;
    QLineEdit* txtpGLPp;
    QLineEdit* txtpGNn;
    QLineEdit* txtpGNi;
    QLineEdit* txtVPart;
    QLineEdit* txtqTribIcm;
    QLineEdit* txtIcmAdRem;

    QPushButton* Command1;   // Salvar
    QPushButton* Command14;  // Kit de Produtos
    QPushButton* Command3;   // Criar Unidades Filhas
    QPushButton* Command13;  // TABELA CÓD. ANP
    QPushButton* cmdHttp;    // banner over the grid while the shopping list is posted
    QPushButton* Command2;   // Novo Cadastro
    QPushButton* Command10;  // Excluir
    QPushButton* Command11;  // Mnt Preço N/G
    QPushButton* Command6;   // Busca Cod.Interno
    QPushButton* Command8;   // Filtra Descrição
    QPushButton* Command9;   // Capturar Arquivo TXT (the text import)
    QPushButton* Command12;  // Alterar Preço Venda
    QPushButton* Command7;   // Busca Cód. Produto

    QLabel* lblDBGrid1;      // the grid's caption
    QTableWidget* DBGrid1;

    db::Recordset Data1;  // the product on screen
    db::Recordset Data8;  // the grid
    db::Recordset Data3;  // indibt
    db::Recordset Data9;  // ncmmono (monophasic switch on)

    // Handlers.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command6_Click();
    void Command9_Click();
    void Command7_Click();
    void Command8_Click();
    void Command10_Click();
    void Command11_Click();
    void Command12_Click();
    void Command13_Click();
    void Command14_Click();
    void DBGrid1_DblClick();
    void txtCdPro_Change();
    void txtCdPro_LostFocus();
    void txtcdbarra_LostFocus();
    void txtcdgtin_LostFocus();
    void txtcusto_LostFocus();
    void txtmargem_LostFocus();
    void txtvenda_LostFocus();
    void txtncm_Change();
    void txtncm_LostFocus();

    // The fields as the save stores them.
    produtos::CamposProduto Campos() const;
    // Grid row of a product (-1 when not listed).
    int LinhaDaGrade(qint64 cdpro) const;

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;
    void Form_KeyDown(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PreencheGrade();
    // After an import: the record sets and the grid read the register again.
    void ReleCadastro();
    void PosicionaGrade();
    void ColocaBanner();
    db::DatabasePtr db_;
    qint64 cdproCarregado_ = 0;  // the product the load brought on screen; 0 for none
    bool temMonofasico_ = false;
};
