// The one source of the current date and time, so that tests can fix it.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <functional>

namespace clk {

// Local time in whole seconds, as the keys, folders and file names that carry it expect.
QDateTime Now();
QDate Date();
QTime Time();

// This copy's own clock for how long something has stood as it was seen: never set back nor
// forward with the date and time, and no file server's. While a TestClock is active it is that
// one's time, and each TestClock is a clock of its own (epoca tells them apart: instants of two
// clocks are never compared).
struct Instante {
    quint64 epoca = 0;
    qint64 ms = 0;
};
Instante Monotonic();

// While alive, Now/Date/Time give its time, which moves only when the test moves it.
// Clocks nest; the innermost one counts.
class TestClock {
public:
    explicit TestClock(const QDateTime& start);
    ~TestClock();
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    void Set(const QDateTime& now);
    void Advance(qint64 seconds);
    // Runs after every Advance: a test looks at what a window shows while it waits.
    void OnAdvance(std::function<void()> f) { onAdvance_ = std::move(f); }
    QDateTime Now() const { return now_; }

    // With fast timers on, a PollCountdown ticks at once instead of every second and each
    // tick moves this clock on by one second, so a test waits for no real time.
    void SetFastTimers(bool on) { fast_ = on; }
    bool FastTimers() const { return fast_; }

    static TestClock* active();
    quint64 Epoca() const { return epoca_; }

private:
    TestClock* previous_;
    quint64 epoca_;
    QDateTime now_;
    bool fast_ = false;
    std::function<void()> onAdvance_;
};

}  // namespace clk
