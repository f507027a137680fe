// The programs' application object: the last net where Qt delivers events. An exception that a
// window's event handler, timer, activation or slot lets escape (a data folder that cannot be
// read, a share that dropped) would end the program: here it is shown as the database errors
// are shown, the event counts as not handled, and the windows stay as they were.
#pragma once

#include <QApplication>

#include <functional>

namespace aplicacao {

// Runs one delivery of an event; what escapes it is shown (critical icon, "Atenção") and the
// delivery answers false. A failure that repeats the one just shown, as an activation does
// when the box of its own failure closes, goes to standard error instead of a new box; one that
// a clerk's own press (a key, a click) meets is shown again, however soon: daDigitacao says the
// event delivered is such a press, and failures of the events it sets off count as its own.
bool EntregaProtegida(const std::function<bool()>& entrega, bool daDigitacao = false);

// A key, a click or a shortcut: an event by which the clerk starts something.
bool PressaoDoBalconista(const QEvent* evento);

// The message of a failure as the net shows it: a database failure with its number.
QString TextoDaFalha(const std::exception& e);

}  // namespace aplicacao

class Aplicacao : public QApplication {
public:
    Aplicacao(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receptor, QEvent* evento) override;
};
