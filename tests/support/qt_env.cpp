#include "support/qt_env.h"

#include "support/dialog_script.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <clocale>
#include <gtest/gtest.h>

namespace qtenv {

bool showActive(QWidget* w, int timeoutMs)
{
    if (!w)
        return false;
    QWidget* window = w->window();
    if (!window->isVisible())
        window->show();
    window->activateWindow();
    QDeadlineTimer deadline(timeoutMs);
    while (QApplication::activeWindow() != window && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return QApplication::activeWindow() == window;
}

void processEvents(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (t.elapsed() < ms);
}

static QString defaultText(int key, Qt::KeyboardModifiers mods)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Tab: return QStringLiteral("\t");
    case Qt::Key_Backspace: return QString(QChar(8));
    default: break;
    }
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return {};
    if (key >= Qt::Key_Space && key <= 0xFF) {
        const QChar c(key);
        return QString(mods & Qt::ShiftModifier ? c : c.toLower());
    }
    return {};
}

void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    if (!w)
        return;
    if (w->window()->focusWidget() != w && w->focusPolicy() != Qt::NoFocus)
        w->setFocus(Qt::OtherFocusReason);
    const QString t = text.isNull() ? defaultText(key, mods) : text;
    QPointer<QWidget> guard(w);
    QKeyEvent press(QEvent::KeyPress, key, mods, t);
    QCoreApplication::sendEvent(w, &press);
    if (!guard)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, mods, t);
    QCoreApplication::sendEvent(w, &release);
}

void keyClicks(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        const QChar u = c.toUpper();
        const int key = u.unicode() >= 0x20 && u.unicode() <= 0xFF ? u.unicode() : 0;
        keyClick(w, key, Qt::NoModifier, QString(c));
    }
}

}  // namespace qtenv

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform warns on every window it sizes; that says nothing about the tests.
void quietMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    if (defaultMessageHandler)
        defaultMessageHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    defaultMessageHandler = qInstallMessageHandler(quietMessageHandler);
    QApplication app(argc, argv);
    // Results must not depend on the machine's regional settings (QApplication has just set
    // the C library's from the environment).
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    testing::InitGoogleTest(&argc, argv);
    // A dialog nobody scripted fails its test instead of waiting for a click.
    DialogScript strict;
    return RUN_ALL_TESTS();
}
