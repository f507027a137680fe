#include "platform/clock.h"

#include <atomic>
#include <chrono>

namespace clk {

namespace {

TestClock* g_active = nullptr;
std::atomic<quint64> g_epocas{0};

QDateTime wholeSeconds(QDateTime t)
{
    const QTime tm = t.time();
    t.setTime(QTime(tm.hour(), tm.minute(), tm.second()));
    return t;
}

}  // namespace

QDateTime Now()
{
    if (g_active) return g_active->Now();
    return wholeSeconds(QDateTime::currentDateTime());
}

Instante Monotonic()
{
    if (g_active)
        return {g_active->Epoca(), g_active->Now().toMSecsSinceEpoch()};
    return {0, std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                   .count()};
}

QDate Date() { return Now().date(); }

QTime Time() { return Now().time(); }

TestClock::TestClock(const QDateTime& start) : previous_(g_active), epoca_(++g_epocas), now_(wholeSeconds(start))
{
    g_active = this;
}

TestClock::~TestClock() { g_active = previous_; }

void TestClock::Set(const QDateTime& now) { now_ = wholeSeconds(now); }

void TestClock::Advance(qint64 seconds)
{
    now_ = now_.addSecs(seconds);
    if (onAdvance_)
        onAdvance_();
}

TestClock* TestClock::active() { return g_active; }

}  // namespace clk
