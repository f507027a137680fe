#include "platform/dialogs.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("TarvonelBkp");
    dlg::SetAppTitle("TarvonelBkp");

    // The backup windows open from this one; until they exist it stands alone.
    QMainWindow w;
    w.setWindowTitle("Sistema de Backup - Tarvonel Diduzezuvuv");
    w.show();
    return app.exec();
}
