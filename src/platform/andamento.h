// The progress of a long run on the window's thread, shown a few times a second rather than at
// every step: a repaint per file of a backup costs more than packing the file. A step only
// keeps what it would show (the caller stores it) and says so; the display runs once the
// interval has passed since the last one, and the window answers (the event loop runs) at
// shorter intervals. What came after the last display is shown once the interval has passed and
// the loop runs, or at once by Mostra when the run is over: the display ends on the latest step.
#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <functional>

namespace andamento {

class Periodico : public QObject {
public:
    // Milliseconds between two displays, and between two turns of the event loop.
    static constexpr int kMostraMs = 250;
    static constexpr int kRespondeMs = 50;

    // mostra shows what the caller stored last. eventos: what the turns of the loop take (a run
    // the clerk must not start twice keeps the clicks waiting: ExcludeUserInputEvents).
    explicit Periodico(std::function<void()> mostra, QObject* parent = nullptr,
                       QEventLoop::ProcessEventsFlags eventos = QEventLoop::AllEvents);

    // A step stored what it would show: shown now when the interval has passed (the first step
    // at once), else when it has; the event loop runs when its own interval has passed.
    void Passo();
    // Shows at once what is stored when a display is still due (the run is over).
    void Mostra();

private:
    void mostraAgora();

    std::function<void()> mostra_;
    QEventLoop::ProcessEventsFlags eventos_;
    QTimer pendente_;
    QElapsedTimer desdeMostra_;
    QElapsedTimer desdeLaco_;
};

}  // namespace andamento
