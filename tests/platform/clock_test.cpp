#include "platform/clock.h"
#include "platform/countdown.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>

namespace {

const QDateTime kStart(QDate(2024, 2, 28), QTime(23, 59, 30));

}  // namespace

TEST(Clock, NowIsTheRealTimeInWholeSeconds)
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QDateTime now = clk::Now();
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime());
    EXPECT_EQ(now.time().msec(), 0);
    EXPECT_EQ(clk::TestClock::active(), nullptr);
}

TEST(Clock, TestClockSetsAdvancesAndNests)
{
    {
        clk::TestClock tc(kStart.addMSecs(700));
        EXPECT_EQ(clk::Now(), kStart);
        tc.Advance(45);  // across midnight and into the leap day
        EXPECT_EQ(clk::Date(), QDate(2024, 2, 29));
        EXPECT_EQ(clk::Time(), QTime(0, 0, 15));
        {
            clk::TestClock inner(QDateTime(QDate(2030, 1, 1), QTime(8, 0)));
            EXPECT_EQ(clk::Date(), QDate(2030, 1, 1));
        }
        EXPECT_EQ(clk::Date(), QDate(2024, 2, 29));
        tc.Set(QDateTime(QDate(2025, 12, 31), QTime(10, 11, 12)));
        EXPECT_EQ(clk::Now(), QDateTime(QDate(2025, 12, 31), QTime(10, 11, 12)));
    }
    EXPECT_EQ(clk::TestClock::active(), nullptr);
    EXPECT_GE(clk::Date().year(), 2024);
}

// Ticks driven by hand: what the label shows, when the question comes, how it ends.
TEST(PollCountdown, CountsDownAsksAndEnds)
{
    struct Case {
        const char* name;
        int first, again;
        int doneAtCheck;            // the check that succeeds (0: never)
        std::vector<bool> answers;  // answers to the question, in turn
        int ticks;                  // ticks given by the test
        std::optional<bool> result;
        int asked;
        QString label;
    } cases[] = {
        {"found on the third tick", 60, 60, 3, {}, 10, true, 0, "58"},
        {"found on the first tick", 60, 60, 1, {}, 1, true, 0, "60"},
        {"not found, user gives up", 60, 60, 0, {false}, 60, false, 1, "0"},
        {"no question: gives up", 3, 60, 0, {}, 3, false, 0, "0"},
        {"waits once more, then found", 30, 60, 40, {true}, 40, true, 1, "51"},
        {"waits twice more, gives up", 2, 3, 0, {true, true, false}, 8, false, 3, "0"},
        {"still counting", 60, 60, 0, {}, 5, std::nullopt, 0, "55"},
    };
    for (const Case& c : cases) {
        QLabel label;
        clk::PollCountdown cd;
        int checks = 0, asked = 0, finishedCount = 0;
        std::optional<bool> result;
        std::vector<QString> askedAt;
        cd.setTicks(c.first, c.again);
        cd.setLabel(&label);
        cd.setCheck([&] { return ++checks == c.doneAtCheck; });
        if (!c.answers.empty())
            cd.setAskContinue([&] {
                askedAt.push_back(label.text());
                return c.answers.at(asked++);
            });
        QObject::connect(&cd, &clk::PollCountdown::finished, [&](bool done) {
            ++finishedCount;
            result = done;
        });
        cd.start();
        EXPECT_EQ(label.text(), QString::number(c.first)) << c.name;
        for (int i = 0; i < c.ticks; ++i) cd.tick();
        if (c.result) cd.tick();  // one more after the end changes nothing
        if (c.result) {
            EXPECT_EQ(finishedCount, 1) << c.name;
            EXPECT_FALSE(cd.isActive()) << c.name;
        } else {
            EXPECT_EQ(finishedCount, 0) << c.name;
            cd.stop();
        }
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
        for (const QString& at : askedAt) EXPECT_EQ(at, "0") << c.name << ": asked at zero";
        EXPECT_EQ(label.text(), c.label) << c.name;
    }
}

TEST(PollCountdown, FormatterAndLabelLifetime)
{
    clk::PollCountdown cd;
    auto* label = new QLabel;
    cd.setLabel(label);
    cd.setFormatter([](int s) { return QStringLiteral("Aguarde... %1 Segundos....").arg(s); });
    cd.start();
    cd.tick();
    EXPECT_EQ(label->text(), QStringLiteral("Aguarde... 59 Segundos...."));
    delete label;  // a window may close its label while the count runs
    cd.tick();
    EXPECT_EQ(cd.remaining(), 58);
    cd.stop();
    cd.tick();
    EXPECT_EQ(cd.remaining(), 58) << "a stopped countdown ignores ticks";
}

TEST(PollCountdown, FastTimersRunOnTheTestClock)
{
    clk::TestClock tc(kStart);
    tc.SetFastTimers(true);
    const QDateTime answerAt = kStart.addSecs(75);
    int asked = 0;
    QLabel label;
    QElapsedTimer real;
    real.start();
    const bool got = clk::WaitWithCountdown([&] { return clk::Now() >= answerAt; },
                                            [&] {
                                                ++asked;
                                                return true;
                                            },
                                            &label);
    EXPECT_TRUE(got);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(clk::Now(), answerAt) << "one second per tick";
    EXPECT_EQ(label.text(), "46");
    // Real seconds would take the 75 s the test clock covered: well under it, whatever the load.
    EXPECT_LT(real.elapsed(), 30000);

    tc.Set(kStart);
    EXPECT_FALSE(clk::WaitWithCountdown([] { return false; }, [] { return false; }, nullptr, {}, 30));
    EXPECT_EQ(clk::Now(), kStart.addSecs(30));

    EXPECT_TRUE(clk::WaitWithCountdown([] { return true; }, {}))
        << "an answer already there ends the wait at once";
    EXPECT_EQ(clk::Now(), kStart.addSecs(30));
}

TEST(PollCountdown, RealTimerTicksOncePerSecond)
{
    int checks = 0;
    QElapsedTimer real;
    real.start();
    // The first check runs at once, the second on the first tick: a second later at least (a
    // load only makes it later), and well before the 60 s countdown would have run out.
    EXPECT_TRUE(clk::WaitWithCountdown([&] { return ++checks == 2; }, {}));
    EXPECT_GE(real.elapsed(), 900);
    EXPECT_LT(real.elapsed(), 30000);
    EXPECT_EQ(checks, 2) << "no polling between ticks";
}
