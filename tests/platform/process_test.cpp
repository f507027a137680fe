/*
 * Checks how programs are started, documents opened and running processes looked up, first against
 * a recorder and then against the real system. While a proc::Recorder is in scope, the proc
 * functions log their calls in it and answer from its handler or list, so nothing is launched. The
 * ProcReal tests create no recorder, so their calls reach the operating system and depend on its
 * tools.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

TEST(ProcRecorder, RecordsCallsInsteadOfRunningThem)
{
    proc::Recorder rec;
    // Spaces, shell characters and an empty last item would be split, expanded or lost if the list
    // were ever joined into one command line.
    const QStringList args{"-f", "c:/temp/nota 1.xml", "x; rm -rf /tmp/y", "$(reboot)", ""};
    proc::StartOptions opt;
    opt.maximized = true;
    opt.workDir = "/opt/unidanfe";
    EXPECT_TRUE(proc::Start("/opt/unidanfe/unidanfe", args, opt));
    EXPECT_TRUE(proc::OpenDocument("/tmp/nao-existe.pdf")) << "recorded, not checked";

    // Must stop the test here on a mismatch, because the lines below index both entries.
    ASSERT_EQ(rec.calls().size(), 2u);
    const auto& s = rec.calls()[0];
    EXPECT_EQ(s.kind, proc::Recorder::Call::Start);
    EXPECT_EQ(s.program, "/opt/unidanfe/unidanfe");
    EXPECT_EQ(s.args, args) << "each argument arrives whole";
    EXPECT_TRUE(s.options.maximized);
    EXPECT_EQ(s.options.workDir, "/opt/unidanfe");
    EXPECT_EQ(rec.calls()[1].kind, proc::Recorder::Call::OpenDocument);
    EXPECT_EQ(rec.calls()[1].program, "/tmp/nao-existe.pdf");
}

TEST(ProcRecorder, HandlerDecidesTheResultAndRecordersNest)
{
    proc::Recorder outer;
    int seen = 0;
    // The handler's return value becomes the caller's result, but a refused call is still
    // recorded.
    outer.setHandler([&](const proc::Recorder::Call& c) {
        ++seen;
        return c.program != "falta";
    });
    EXPECT_FALSE(proc::Start("falta", {}));
    EXPECT_TRUE(proc::Start("acbr", {}));
    {
        // Takes over from outer until this block ends, so the call to "dentro" never reaches
        // outer's handler.
        proc::Recorder inner;
        proc::Start("dentro", {"1"});
        EXPECT_EQ(inner.calls().size(), 1u);
    }
    proc::OpenDocument("https://exemplo.invalid/");
    // The three are "falta", "acbr" and the document.
    EXPECT_EQ(outer.calls().size(), 3u) << "the inner recorder took its call";
    EXPECT_EQ(seen, 3);
    outer.clear();
    EXPECT_TRUE(outer.calls().empty());
}

TEST(ProcRecorder, IsRunningAnswersFromTheTestsList)
{
    proc::Recorder rec;
    EXPECT_FALSE(proc::IsRunning("UniNFe.exe"));
    rec.setRunning({"UNINFE.EXE", "/usr/bin/acbrmonitorplus"});
    struct Case {
        const char* name;
        bool running;
    } cases[] = {
        {"uninfe", true},         {"UniNFe.exe", true},   {"c:\\unimake\\UniNFe.exe", true},
        {"ACBrMonitorPLUS", true}, {"unidanfe.exe", false}, {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(proc::IsRunning(c.name), c.running) << c.name;
}

TEST(ProcReal, ArgumentsReachTheProgramUnchangedWithoutAShell)
{
    const QString touch = QStandardPaths::findExecutable("touch");
    if (touch.isEmpty()) GTEST_SKIP() << "no touch program";
    QTemporaryDir dir;
    const QString odd = "nota 1; touch injetado";
    proc::StartOptions opt;
    // Without the wait, the folder could be listed before touch has made its files.
    opt.wait = true;
    opt.workDir = dir.path();
    ASSERT_TRUE(proc::Start(touch, {odd, "$(touch sub)"}, opt));
    // A shell would have split the first name at the semicolon and expanded the second; here each
    // argument becomes one file name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{"$(touch sub)", odd}));
}

TEST(ProcReal, FailuresAndTimeOut)
{
    EXPECT_FALSE(proc::Start("/nordelix/nao/existe", {}));
    proc::StartOptions wait;
    wait.wait = true;
    EXPECT_FALSE(proc::Start("/nordelix/nao/existe", {}, wait));
    EXPECT_FALSE(proc::Start(QString(), {}));
    EXPECT_FALSE(proc::OpenDocument("/nordelix/nao/existe.pdf")) << "a missing file opens nothing";
    EXPECT_FALSE(proc::OpenDocument(QString()));

    const QString sleep = QStandardPaths::findExecutable("sleep");
    if (sleep.isEmpty()) GTEST_SKIP() << "no sleep program";
    wait.timeoutMs = 200;
    // False is the time-out itself: a wait that lasted until the program ended would give true.
    EXPECT_FALSE(proc::Start(sleep, {"3"}, wait)) << "still running at the time-out";
}

TEST(ProcReal, IsRunningSeesThisProcess)
{
    const QString self = QFileInfo(QFileInfo("/proc/self/exe").symLinkTarget()).fileName();
    ASSERT_FALSE(self.isEmpty());
    EXPECT_TRUE(proc::IsRunning(self.toUpper() + ".EXE"));
    EXPECT_FALSE(proc::IsRunning("nordelix-processo-que-nao-existe"));
}
