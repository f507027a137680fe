// The batch cancellation of a period's CAT-52 file: every invoice of the period declared
// cancelled with one justification and one series typed at the run. It changes no invoice.
#pragma once

#include "fiscalfiles/cat52_janela.h"

class frmcancelaredf : public JanelaCat52 {
    Q_OBJECT
public:
    explicit frmcancelaredf(QWidget* parent = nullptr);
    void Command1_Click() override;

    // As typed at the last run.
    QString justificativa() const { return justificativa_; }
    QString serie() const { return serie_; }

private:
    QString justificativa_;
    QString serie_;
};
