// Carrier register: the parties of kind "T".
#pragma once

#include "registers/frmcadparte.h"

class frmcadtransportadora : public frmcadparte {
    Q_OBJECT
public:
    explicit frmcadtransportadora(QWidget* parent = nullptr);

    void Command1_Click();
    void txtcpf_LostFocus();
    void LimpaCampos();
};
