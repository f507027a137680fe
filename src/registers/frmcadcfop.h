// The CFOP registers: frmcadcfop keeps cfops (outgoing invoices), frmcadcfop2 keeps cfops2
// (incoming invoices). One design built twice: cfops2 has no Simples Nacional switch and its
// rement means a remittance for delivery.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

#include <QString>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace fiscal {
class GradeFiscal;
}

class JanelaCfop : public Form {
    Q_OBJECT
public:
    QLineEdit* txtcfop;
    QLineEdit* txtNatOp;
    QComboBox* txtipo;
    QComboBox* txtmovimenta;
    QComboBox* txtST;
    QComboBox* txtestado;
    QComboBox* txtvenda;
    QComboBox* txtipi;
    QComboBox* txtiss;
    QComboBox* txticms;
    QComboBox* txtretrem;
    QComboBox* txtrement;
    QComboBox* txtsn = nullptr;  // frmcadcfop only
    QLineEdit* txtpdif = nullptr;  // frmcadcfop only: "% Diferimento", the ICMS deferred under CST 51
    QPushButton* Command1;       // "Salvar"
    QPushButton* Command2;       // "Novo Cadastro"
    db::Recordset Data1;
    fiscal::GradeFiscal* DBGrid1;

    void txtcfop_Change();
    void DBGrid1_DblClick();
    void Command1_Click();
    void Command2_Click();

    // The table this window keeps ("cfops" or "cfops2").
    const QString& tabela() const { return tabela_; }

protected:
    JanelaCfop(bool entrada, QWidget* parent);
    void Form_Load() override;

private:
    // Each list with the column it shows, in the order the lookup fills them.
    std::vector<std::pair<QComboBox*, QString>> listas() const;
    void refazGrade();

    QString tabela_;
    db::DatabasePtr db_;
};

class frmcadcfop : public JanelaCfop {
    Q_OBJECT
public:
    explicit frmcadcfop(QWidget* parent = nullptr);
};

class frmcadcfop2 : public JanelaCfop {
    Q_OBJECT
public:
    explicit frmcadcfop2(QWidget* parent = nullptr);
};
