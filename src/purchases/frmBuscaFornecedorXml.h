// The supplier picker of the XML capture: the suppliers of the register whose document or
// name holds the search text; the chosen supplier's code goes back in RetornoBusca.
#pragma once

#include "platform/forms.h"
#include "registers/gradeproduto.h"

class QLineEdit;

class frmBuscaFornecedorXml : public Form {
    Q_OBJECT
public:
    explicit frmBuscaFornecedorXml(QWidget* parent = nullptr);

    QLineEdit* Text2;  // search text: part of the CNPJ or of the name
    produtos::GradeLista* DBGrid1;

    void Text2_Change();
    void DBGrid1_DblClick();

protected:
    void Form_KeyDown(QKeyEvent* e) override;
};
