// The fixed-width export of one month's authorised invoices ("SAIDAS_" + MMYYYY + ".txt" in
// the data folder), in the layout of one customer firm.
#pragma once

#include "fiscalfiles/saidas_lumo.h"
#include "platform/forms.h"

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;

class frmefdlumo : public Form {
    Q_OBJECT
public:
    explicit frmefdlumo(QWidget* parent = nullptr);

    QLabel* Label1;
    QLineEdit* txtdtbase;
    QPushButton* Command1;  // Gerar
    QPushButton* Command2;  // Fechar
    QListWidget* List1;
    QProgressBar* ProgressBar1;

    void Command1_Click();
    void Command2_Click();

    // The issuer as read on opening (nullopt when empresa has no row).
    const std::optional<lumo::Emitente>& emitente() const { return emitente_; }

protected:
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

private:
    std::optional<lumo::Emitente> emitente_;
    bool processando_ = false;
};
