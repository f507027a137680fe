// Supplier register: the parties of kind "F".
#pragma once

#include "registers/frmcadparte.h"

class frmcadfornecedor : public frmcadparte {
    Q_OBJECT
public:
    explicit frmcadfornecedor(QWidget* parent = nullptr);

    void Command1_Click();
    void txtcpf_LostFocus();
    void LimpaCampos();
};
