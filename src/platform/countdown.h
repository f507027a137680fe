// The one-second poll with a visible countdown used while an outside program is awaited.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QLabel;

namespace clk {

// Every second: check(); true ends with finished(true). Otherwise one tick less, shown in
// the label; at 0 the timer stops and askContinue() decides: true starts another round of
// `again` ticks, false (or no askContinue) ends with finished(false).
// The label shows the first count at start(), then one less per tick (59 ... 0).
// Under a TestClock with fast timers the ticks come at once, each moving that clock on by
// one second; tests may also call tick() themselves.
class PollCountdown : public QObject {
    Q_OBJECT
public:
    using Check = std::function<bool()>;
    using Ask = std::function<bool()>;
    using Format = std::function<QString(int)>;
    using Show = std::function<void(int)>;

    explicit PollCountdown(QObject* parent = nullptr);

    void setCheck(Check check) { check_ = std::move(check); }
    void setAskContinue(Ask ask) { ask_ = std::move(ask); }
    // The label is not owned; its visibility is left to the caller.
    void setLabel(QLabel* label);
    // Text of the label from the ticks left; by default the bare number.
    void setFormatter(Format format) { format_ = std::move(format); }
    // Where the count goes when it is not a label (a button's caption): called with the
    // ticks left wherever the label would be set.
    void setShow(Show show) { show_ = std::move(show); }
    // Ticks of the first round and of every round after a "go on" answer.
    void setTicks(int first, int again = 60);

    void start();
    // Stops without finished().
    void stop();
    bool isActive() const { return active_; }
    int remaining() const { return remaining_; }

public slots:
    void tick();

signals:
    void finished(bool done);

private:
    void show();
    void runTimer();
    void finish(bool done);

    QTimer timer_;
    Check check_;
    Ask ask_;
    Format format_;
    Show show_;
    QPointer<QLabel> label_;
    int first_ = 60;
    int again_ = 60;
    int remaining_ = 0;
    bool active_ = false;
    bool busy_ = false;
};

// Runs a local event loop (windows stay live) until check() is true (returns true) or the
// user declines to wait longer (returns false).
bool WaitWithCountdown(PollCountdown::Check check, PollCountdown::Ask askContinue,
                       QLabel* label = nullptr, PollCountdown::Format format = {},
                       int firstTicks = 60, int againTicks = 60);
// The same with the count handed to show() at the start and after every tick.
bool WaitShowingCountdown(PollCountdown::Check check, PollCountdown::Ask askContinue, PollCountdown::Show show,
                          int firstTicks = 60, int againTicks = 60);

}  // namespace clk
