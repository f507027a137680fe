// The backup program's main window: only a menu bar. Whenever it becomes the active window it
// opens the backup window modally, so that window is what the user sees from the start.
#pragma once

#include "platform/forms.h"

class QAction;
class QMenu;

namespace bkp {

class frmprincipal : public MainForm {
    Q_OBJECT
public:
    explicit frmprincipal(QWidget* parent = nullptr);

    QMenu* mnuin;    // "Iniciar"
    QAction* bkp;    // "Backup"
    QAction* config; // "Configuração"
    QAction* fim;    // "Sair"

    void bkp_Click();
    void config_Click();
    void fim_Click();

protected:
    void Form_Activate() override;
    bool event(QEvent* e) override;

private:
    void agendaBackup();
    bool abrindo_ = false;
    bool agendado_ = false;
    bool encerrando_ = false;
};

}  // namespace bkp
