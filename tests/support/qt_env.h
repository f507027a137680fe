// The test executables' main (qt_env.cpp): one QApplication on the offscreen platform for the
// whole run, a fixed locale, and a dialog script that fails any dialog a test did not script.
// Small helpers to drive windows as a clerk would.
#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

#include <functional>

class QWidget;

namespace qtenv {

// Shows the window (if hidden) and waits until it is the active window, so that focus moves
// and focus events happen as on a screen. False when it did not become active in time.
bool showActive(QWidget* w, int timeoutMs = 2000);
// Runs pending events, for ms milliseconds at least when ms > 0.
void processEvents(int ms = 0);
// Runs events until done() holds, for timeoutMs at most (however much one pass of events does
// on a loaded machine); whether it held.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

// Key press and release sent to w, as typed with w holding the focus (w gets it first).
// text defaults to the key's character (Enter "\r", Esc, Tab, letters and digits).
void keyClick(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier,
              const QString& text = {});
// Types each character of text into w.
void keyClicks(QWidget* w, const QString& text);

// As a display delivers them: the events enter through the window system into w's window
// (QWindow), which hands them on as the running program sees them. A click goes to whatever
// control is under the point and gives it the focus with the mouse as the reason; keys go to
// the control holding the focus, after the shortcut check. pos is in w's coordinates (its
// middle by default).
void clickOnScreen(QWidget* w, QPoint pos = {});
// Turns the mouse wheel by notches (negative: towards the user, scrolling down) with the
// pointer over w at pos (its middle by default), as a display delivers it.
void wheelOnScreen(QWidget* w, int notches, QPoint pos = {});
// Types each character of text into w's window as its keyboard would ("\r" is Enter, "\t" Tab,
// "\x1b" Esc).
void typeOnScreen(QWidget* w, const QString& text);
// A key that types nothing (F3, Ctrl+S) pressed and released on w's window's keyboard, as a
// display delivers it: the shortcut check first, then the control holding the focus.
void keyOnScreen(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

}  // namespace qtenv
