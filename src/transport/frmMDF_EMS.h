// "MDF-e": the manifest numbers reserved but not yet authorised, newest first. From here the
// clerk begins a new manifest, reopens an open one in the entry window, or goes to the history
// window for everything done with issued manifests.
#pragma once

#include "platform/db.h"
#include "platform/forms.h"

class QPushButton;
namespace produtos {
class GradeLista;
}

class frmMDF_EMS : public Form {
    Q_OBJECT
public:
    explicit frmMDF_EMS(QWidget* parent = nullptr);
    ~frmMDF_EMS() override;

    QPushButton* Command1;  // "F1 Novo MDFe"
    QPushButton* Command2;  // "F2 Outros Serviço"
    QPushButton* Command6;  // "ESC Sair"
    produtos::GradeLista* DBGrid1;

    void Command1_Click();
    void Command2_Click();
    void Command6_Click();
    void DBGrid1_DblClick();
    // Re-reads the open numbers; a database failure is shown.
    void Atualiza();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(QKeyEvent* e) override;

private:
    db::Recordset Data2;
};
