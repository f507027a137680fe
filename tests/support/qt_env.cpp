#include "support/qt_env.h"

#include "support/dialog_script.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLocale>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <clocale>
#include <gtest/gtest.h>

// The window system's entry points of QtGui: the events they take in go the whole way a
// display's events go (shortcut check, window, focus), delivered at once.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
                                      Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type,
                                      Qt::KeyboardModifiers mods, int timestamp);
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);
class Q_GUI_EXPORT QWindowSystemInterface {
public:
    static bool handleWheelEvent(QWindow* window, const QPointF& local, const QPointF& global, QPoint pixelDelta,
                                 QPoint angleDelta, Qt::KeyboardModifiers mods, Qt::ScrollPhase phase,
                                 Qt::MouseEventSource source);
};
QT_END_NAMESPACE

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

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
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

static QWindow* windowOf(QWidget* w)
{
    QWidget* janela = w ? w->window() : nullptr;
    if (!janela)
        return nullptr;
    if (!janela->windowHandle())
        janela->winId();
    return janela->windowHandle();
}

// Where pos of w (its middle when null) is in its window and on the screen.
struct PontoNaTela {
    QWindow* janela = nullptr;
    QPointF local, global;
};
static PontoNaTela pontoNaTela(QWidget* w, QPoint pos)
{
    PontoNaTela p;
    p.janela = windowOf(w);
    if (!p.janela)
        return p;
    if (pos.isNull())
        pos = w->rect().center();
    p.local = w->mapTo(w->window(), pos);
    p.global = p.janela->mapToGlobal(p.local.toPoint());
    return p;
}

void clickOnScreen(QWidget* w, QPoint pos)
{
    const auto [janela, local, global] = pontoNaTela(w, pos);
    if (!janela)
        return;
    // Each click later than the last by more than a double click's interval.
    static int instante = 0;
    instante += 1000;
    const QPointer<QWindow> guard(janela);
    qt_handleMouseEvent(janela, local, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, instante);
    if (guard)
        qt_handleMouseEvent(janela, local, global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                            Qt::NoModifier, instante + 50);
    QCoreApplication::processEvents();
}

void wheelOnScreen(QWidget* w, int notches, QPoint pos)
{
    const auto [janela, local, global] = pontoNaTela(w, pos);
    if (!janela)
        return;
    // A notch of a mouse wheel is 15 degrees, in eighths of a degree; a positive turn is away
    // from the user (up).
    QWindowSystemInterface::handleWheelEvent(janela, local, global, QPoint(), QPoint(0, 120 * notches), Qt::NoModifier,
                                             Qt::NoScrollPhase, Qt::MouseEventNotSynthesized);
    QCoreApplication::processEvents();
}

void typeOnScreen(QWidget* w, const QString& text)
{
    const QPointer<QWidget> alvo(w);
    for (QChar c : text) {
        QWindow* janela = alvo ? windowOf(alvo) : nullptr;
        if (!janela)
            return;
        const QChar u = c.toUpper();
        int key = u.unicode() >= 0x20 && u.unicode() <= 0xFF ? u.unicode() : 0;
        if (c == u'\r' || c == u'\n') {
            key = Qt::Key_Return;
            c = u'\r';
        } else if (c == u'\t')
            key = Qt::Key_Tab;
        else if (c == QChar(27))
            key = Qt::Key_Escape;
        const QPointer<QWindow> guard(janela);
        qt_handleKeyEvent(janela, QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        if (guard)
            qt_handleKeyEvent(janela, QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::processEvents();
    }
}

void keyOnScreen(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    QWindow* janela = w ? windowOf(w) : nullptr;
    if (!janela)
        return;
    const QPointer<QWindow> guard(janela);
    qt_handleKeyEvent(janela, QEvent::KeyPress, key, mods, QString());
    if (guard)
        qt_handleKeyEvent(janela, QEvent::KeyRelease, key, mods, QString());
    QCoreApplication::processEvents();
}

}  // namespace qtenv

namespace {

QtMessageHandler defaultMessageHandler = nullptr;

// The offscreen platform warns on every window it sizes or raises; that says nothing about the
// tests.
void quietMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("does not support propagateSizeHints")) ||
        message.contains(QLatin1String("does not support raise()")))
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
