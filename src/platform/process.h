// Outside programs: started with an argument list (never through a shell), the
// process-running test, and documents opened with the desktop's handler.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace proc {

struct StartOptions {
    bool maximized = false;  // kept for the record; X11/Wayland give a started program no such hint
    bool wait = false;       // wait for the program to end; windows still repaint meanwhile
    int timeoutMs = -1;      // with wait: give up waiting after this long (-1: no limit)
    QString workDir;
};

// True when the program started (with wait: and ended within the time-out; its exit code
// is not judged). A program still running at the time-out is left running.
bool Start(const QString& program, const QStringList& args, const StartOptions& options = {});
// A helper program of the system's own (not an outside program: never recorded, also in tests)
// run to its end, its standard output taken and its error output dropped.
struct HelperRun {
    enum Status { NotStarted, Finished, Crashed, TimedOut };
    Status status = NotStarted;
    int exitCode = -1;  // with Finished
    QByteArray output;
};
// A helper still running at the time-out is killed.
HelperRun RunHelper(const QString& program, const QStringList& args, int timeoutMs);
// The file of a helper program that lies beside the running program.
QString HelperPath(const QString& name);

// Whether a process of that name runs: compared without regard to case, with any ".exe"
// ignored, against each process's name and the file name of its first command-line word.
bool IsRunning(const QString& exeName);
// A local file (must exist) or a URL with a scheme ("https://...", "mailto:...").
bool OpenDocument(const QString& pathOrUrl);
// A web page in the desktop's browser: only an http or https address with a host is handed
// over (an address read from a file or typed must not open a program or a local file).
bool OpenWebPage(const QString& address);

// While alive, Start and OpenDocument are recorded instead of run, and IsRunning answers
// from the names the test sets. Recorders nest; the innermost one records.
class Recorder {
public:
    struct Call {
        enum Kind { Start, OpenDocument };
        Kind kind;
        QString program;  // the program, or the document for OpenDocument
        QStringList args;
        StartOptions options;
    };
    // Decides what Start/OpenDocument return and may act like the program (e.g. write its
    // answer file). Without one every call succeeds.
    using Handler = std::function<bool(const Call&)>;

    Recorder();
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }
    void setHandler(Handler h) { handler_ = std::move(h); }
    void setRunning(const QStringList& exeNames) { running_ = exeNames; }

    static Recorder* active();
    bool record(Call call);
    bool isRunning(const QString& exeName) const;

private:
    Recorder* previous_;
    std::vector<Call> calls_;
    Handler handler_;
    QStringList running_;
};

}  // namespace proc
