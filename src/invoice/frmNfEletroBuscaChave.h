// "Localiza Chave de Acesso": the clerk picks a supplier of the sibling sales system (papel.mdb,
// table fornecedor) and one of that supplier's NF-e kept there (sped.mdb, table nfdados,
// newest first); the chosen access key goes back in RetornoBusca ("" on Cancelar).
// Both files lie in the folder named by the last line of caminho.txt in the program folder.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QComboBox;
class QLabel;
class QPushButton;

class frmNfEletroBuscaChave : public Form {
    Q_OBJECT
public:
    explicit frmNfEletroBuscaChave(QWidget* parent = nullptr);

    QLabel* Label1;                  // "Selcione um fornecedor"
    QComboBox* cboFor;               // name in 50, "|", CNPJ digits in 14
    produtos::GradeLista* DBGrid1;   // "NF-e do Fornecedor Selecionado"
    db::Recordset Data1;
    QPushButton* Command1;           // "Selecionar"
    QPushButton* Command2;           // "Cancelar"

    void cboFor_Click();
    void DBGrid1_DblClick();
    void Command1_Click();
    void Command2_Click();

protected:
    void Form_Load() override;

private:
    void semBase();
    QString pasta_;          // the sibling system's data folder
    db::DatabasePtr sped_;   // sped.mdb, opened at the first choice of a supplier
};
