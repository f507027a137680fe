// The issue of one invoice's prescriptions: the clerk chooses an ART booklet, types the invoice
// number, picks the crop of each item that has a template and confirms; the prescriptions are
// numbered, logged, the booklet charged and the outside printer started. The crop chooser
// frmRA_EscCultur asks the crop of one product.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "prescriptions/emissao_receita.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

class frmRA_EscCultur : public Form {
    Q_OBJECT
public:
    explicit frmRA_EscCultur(QWidget* parent = nullptr);
    // Fills the grid with the crops of the product; the caller then shows the chooser modally.
    void Prepara(db::Database& dados, const QString& descricao, const QString& codigo);

    QLabel* L_Prod;
    QTableWidget* DBGrid1;
    void DBGrid1_DblClick();

protected:
    void Form_Activate() override;
};

class frmRA_ImpReceita : public Form {
    Q_OBJECT
public:
    explicit frmRA_ImpReceita(QWidget* parent = nullptr);

    QWidget* Frame1;
    QComboBox* txtSelNra;
    QTableWidget* DBGrid1;  // Saldo Art
    QLineEdit* txtnra;
    QLineEdit* txtrecnr;
    QLineEdit* txtnfnr;
    QLineEdit* txtdtnf;
    QLineEdit* txtCdCli;
    QLineEdit* txtNmCli;
    QLineEdit* txtRua;
    QLineEdit* txtCidade;
    QLineEdit* txtUF;
    QLineEdit* txtepoca;
    QListWidget* List1;
    QPushButton* Command1;  // CONFIRMAR
    QPushButton* Command2;  // Lista Receitas Já Impressas
    QPushButton* Command3;  // Receitas Pendentes

    void txtSelNra_Click();
    void txtnfnr_Change();
    void txtnfnr_LostFocus();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();

protected:
    void Form_Load() override;

private:
    void EmiteReceitas();
    void MostraArtigo();

    db::DatabasePtr db_;
    receituario::CabecalhoNota nota_;
};
