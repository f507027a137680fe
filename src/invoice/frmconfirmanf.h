// Confirmation by hand of pending invoice numbers: the open rows of the numbering box and of
// the invoice headers, each marked processed ("S") by a double click.
#pragma once

#include "invoice/controle_dados.h"
#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QPushButton;

class frmconfirmanf : public Form {
    Q_OBJECT
public:
    explicit frmconfirmanf(QWidget* parent = nullptr);
    ~frmconfirmanf() override;

    saida::ControleDados Data1;  // nf_controle rows still open
    saida::ControleDados Data2;  // nf_dados rows still open
    produtos::GradeLista* DBGrid1;
    produtos::GradeLista* DBGrid2;
    QPushButton* Command2;       // "Sair"

    void DBGrid1_DblClick();
    void DBGrid2_DblClick();
    void Command2_Click();

protected:
    void Form_Load() override;

private:
    void Confirma(saida::ControleDados& dados, produtos::GradeLista* grade);
};
