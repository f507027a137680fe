#include "backup/frmprincipal.h"
#include "platform/aplicacao.h"
#include "platform/dialogs.h"

#include <QApplication>

int main(int argc, char** argv)
{
    Aplicacao app(argc, argv);
    QApplication::setApplicationName("TarvonelBkp");
    dlg::SetAppTitle("TarvonelBkp");

    bkp::frmprincipal w;
    w.showMaximized();
    return app.exec();
}
