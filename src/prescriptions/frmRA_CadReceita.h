// The prescription templates: for one product code and one crop, the agronomic data that a
// prescription of that product on that crop carries. Lookups follow the code and the crop as
// they are typed; "Salvar" adds or overwrites the template of the pair.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QStringList>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

class frmRA_CadReceita : public Form {
    Q_OBJECT
public:
    explicit frmRA_CadReceita(QWidget* parent = nullptr);

    QLineEdit* txtCdPro;
    QLineEdit* txtnmpro;
    QLineEdit* txtcultur;
    QLineEdit* txtareab;
    QLineEdit* txtareaun;
    QLineEdit* txtdiagno;
    QLineEdit* txtnmcomer;
    QLineEdit* txtgrq;
    QLineEdit* txtclasse;
    QLineEdit* txtdosage;
    QLineEdit* txtinteraplic;
    QLineEdit* txtconcen;
    QLineEdit* txtformul;
    QLineEdit* txtmodaplic;
    QLineEdit* txtant1;
    QLineEdit* txtant2;
    QLineEdit* txtant3;
    QLineEdit* txtpre1;
    QLineEdit* txtpre2;
    QLineEdit* txtpri1;
    QLineEdit* txtpri2;
    QLineEdit* txtadv1;
    QLineEdit* txtadv2;
    QLineEdit* txtsob1;
    QLineEdit* txtsob2;
    QLineEdit* txtprot1;
    QLineEdit* txtprot2;
    QTableWidget* DBGrid1;  // Culturas Cadastradas
    QPushButton* Command1;  // Salvar
    QPushButton* Command2;  // Excluir
    QPushButton* Command3;  // Novo Cadastro
    QPushButton* Command4;  // Importar

    // The template fields in the order of receituario::ColunasModelo().
    const std::vector<QLineEdit*>& camposModelo() const { return modelo_; }

    void txtCdPro_Change();
    void txtcultur_Change();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();

protected:
    void Form_Load() override;

private:
    void mostraCulturas(const QStringList& culturas);
    void erroBusca(const std::exception& e);
    db::DatabasePtr db_;
    std::vector<QLineEdit*> modelo_;
};
