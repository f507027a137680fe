// The CAT-52 file of a period: the invoices with their items and totals, and the cancellations.
#pragma once

#include "fiscalfiles/cat52_janela.h"

class frmarqdigitalmod1 : public JanelaCat52 {
    Q_OBJECT
public:
    explicit frmarqdigitalmod1(QWidget* parent = nullptr);
    void Command1_Click() override;
};
