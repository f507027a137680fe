// What the two CAT-52 windows share: the period, the "Gerar" button, the list that shows the
// file after a run, and the issuer CNPJ read once when the window opens.
#pragma once

#include "fiscalfiles/cat52.h"
#include "platform/db.h"
#include "platform/forms.h"

#include <QString>
#include <functional>

class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

class JanelaCat52 : public Form {
    Q_OBJECT
public:
    QLabel* Label1;
    QDateEdit* txtdti;
    QDateEdit* txtdtf;
    QGroupBox* Frame1;
    QPushButton* Command1;  // Gerar
    QListWidget* List1;
    QProgressBar* ProgressBar1;

    virtual void Command1_Click() = 0;

    // The issuer CNPJ as read on opening ("" when empresa has no row).
    QString cnpj() const { return cnpj_; }
    bool processando() const { return processando_; }

protected:
    JanelaCat52(const char* nome, const QString& titulo, QWidget* parent);
    void Form_Load() override;
    void Form_Unload(bool& cancel) override;

    // The path of the file of the period's month, or "" after telling the clerk why there is none.
    QString caminho();
    // Runs gera with the button held and the progress shown, then shows the file or the failure.
    void executa(const QString& arquivo, const std::function<cat52::Resultado(db::Database&, const cat52::Progresso&)>& gera);

private:
    QString cnpj_;
    bool processando_ = false;
};
