#include "platform/countdown.h"

#include "platform/clock.h"

#include <QEventLoop>
#include <QLabel>

namespace clk {

PollCountdown::PollCountdown(QObject* parent) : QObject(parent)
{
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (TestClock* c = TestClock::active(); c && c->FastTimers()) c->Advance(1);
        tick();
    });
}

void PollCountdown::setLabel(QLabel* label) { label_ = label; }

void PollCountdown::setTicks(int first, int again)
{
    first_ = std::max(first, 1);
    again_ = std::max(again, 1);
}

void PollCountdown::start()
{
    remaining_ = first_;
    active_ = true;
    show();
    runTimer();
}

void PollCountdown::stop()
{
    timer_.stop();
    active_ = false;
}

void PollCountdown::runTimer()
{
    const TestClock* c = TestClock::active();
    timer_.start(c && c->FastTimers() ? 0 : 1000);
}

void PollCountdown::show()
{
    if (show_) show_(remaining_);
    if (!label_) return;
    label_->setText(format_ ? format_(remaining_) : QString::number(remaining_));
}

void PollCountdown::finish(bool done)
{
    stop();
    emit finished(done);
}

void PollCountdown::tick()
{
    // A check or question that runs an event loop must not let a tick in underneath it.
    if (!active_ || busy_) return;
    busy_ = true;
    if (check_ && check_()) {
        busy_ = false;
        if (active_) finish(true);
        return;
    }
    if (!active_) {  // stopped from inside the check
        busy_ = false;
        return;
    }
    --remaining_;
    show();
    if (remaining_ > 0) {
        busy_ = false;
        return;
    }
    timer_.stop();
    const bool goOn = ask_ && ask_();
    busy_ = false;
    if (!active_) return;
    if (!goOn) {
        finish(false);
        return;
    }
    remaining_ = again_;
    show();
    runTimer();
}

namespace {

bool RunCountdown(PollCountdown& cd, PollCountdown::Check check)
{
    if (check && check()) return true;
    cd.setCheck(std::move(check));
    QEventLoop loop;
    bool result = false;
    QObject::connect(&cd, &PollCountdown::finished, &loop, [&](bool done) {
        result = done;
        loop.quit();
    });
    cd.start();
    loop.exec();
    return result;
}

}  // namespace

bool WaitWithCountdown(PollCountdown::Check check, PollCountdown::Ask askContinue, QLabel* label,
                       PollCountdown::Format format, int firstTicks, int againTicks)
{
    PollCountdown cd;
    cd.setAskContinue(std::move(askContinue));
    cd.setLabel(label);
    cd.setFormatter(std::move(format));
    cd.setTicks(firstTicks, againTicks);
    return RunCountdown(cd, std::move(check));
}

bool WaitShowingCountdown(PollCountdown::Check check, PollCountdown::Ask askContinue, PollCountdown::Show show,
                          int firstTicks, int againTicks)
{
    PollCountdown cd;
    cd.setAskContinue(std::move(askContinue));
    cd.setShow(std::move(show));
    cd.setTicks(firstTicks, againTicks);
    return RunCountdown(cd, std::move(check));
}

}  // namespace clk
