#include "backup/frmprincipal.h"

#include "backup/acesso.h"
#include "backup/frmbackupendrive.h"
#include "backup/frmconfig.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QTimer>

namespace bkp {

frmprincipal::frmprincipal(QWidget* parent) : MainForm(parent)
{
    setObjectName(QStringLiteral("frmprincipal"));
    setWindowTitle(QStringLiteral("Sistema de Backup - Tarvonel Diduzezuvuv"));
    mnuin = menuBar()->addMenu(QStringLiteral("Iniciar"));
    mnuin->setObjectName(QStringLiteral("mnuin"));
    bkp = mnuin->addAction(QStringLiteral("Backup"));
    bkp->setObjectName(QStringLiteral("bkp"));
    config = mnuin->addAction(QStringLiteral("Configuração"));
    config->setObjectName(QStringLiteral("config"));
    fim = menuBar()->addAction(QStringLiteral("Sair"));
    fim->setObjectName(QStringLiteral("fim"));
    connect(bkp, &QAction::triggered, this, [this] { bkp_Click(); });
    connect(config, &QAction::triggered, this, [this] { config_Click(); });
    connect(fim, &QAction::triggered, this, [this] { fim_Click(); });
    resize(800, 600);
}

void frmprincipal::Form_Activate()
{
    agendaBackup();
}

bool frmprincipal::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate)
        agendaBackup();
    return MainForm::event(e);
}

// Queued, so that the window opens from the event loop and not inside the activation of the
// window that is just closing.
void frmprincipal::agendaBackup()
{
    if (agendado_ || encerrando_)
        return;
    agendado_ = true;
    QTimer::singleShot(0, this, [this] {
        agendado_ = false;
        // Another modal window (the folder list) keeps its place until it closes.
        if (!QApplication::activeModalWidget())
            bkp_Click();
    });
}

void frmprincipal::bkp_Click()
{
    if (abrindo_ || encerrando_ || !isVisible())
        return;
    abrindo_ = true;
    frmbackupendrive w(this);
    dlg::ShowModal(&w);
    abrindo_ = false;
    if (w.ProgramaEncerrado()) {
        encerrando_ = true;
        Unload();
        return;
    }
    agendaBackup();
}

void frmprincipal::config_Click()
{
    if (!PedeAcesso())
        return;
    frmconfig w(this);
    dlg::ShowModal(&w);
    agendaBackup();
}

void frmprincipal::fim_Click()
{
    encerrando_ = true;
    Unload();
}

}  // namespace bkp
