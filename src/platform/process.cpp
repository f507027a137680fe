#include "platform/process.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QUrl>

namespace proc {

namespace {

Recorder* g_active = nullptr;

// "C:\\Prog\\UniDanfe.EXE" -> "unidanfe"
QString normalName(QString name)
{
    name = name.trimmed();
    const qsizetype cut = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    name = name.mid(cut + 1);
    if (name.endsWith(u".exe", Qt::CaseInsensitive)) name.chop(4);
    return name.toCaseFolded();
}

QByteArray readSmall(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(4096) : QByteArray();
}

bool startAndWait(const QString& program, const QStringList& args, const StartOptions& o)
{
    auto* p = new QProcess;
    p->setProgram(program);
    p->setArguments(args);
    if (!o.workDir.isEmpty()) p->setWorkingDirectory(o.workDir);
    p->start();
    if (!p->waitForStarted()) {
        delete p;
        return false;
    }
    QEventLoop loop;
    bool ended = false;
    QObject::connect(p, &QProcess::finished, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (o.timeoutMs >= 0) limit.start(o.timeoutMs);
    // Repaints go on, but no click reaches a window while it waits.
    if (p->state() != QProcess::NotRunning) loop.exec(QEventLoop::ExcludeUserInputEvents);
    else ended = true;
    if (ended) {
        delete p;
        return true;
    }
    // Still running: leave it be; a deleted QProcess would kill it.
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    return false;
}

}  // namespace

bool Start(const QString& program, const QStringList& args, const StartOptions& options)
{
    if (Recorder* r = Recorder::active())
        return r->record({Recorder::Call::Start, program, args, options});
    if (program.isEmpty()) return false;
    if (options.wait) return startAndWait(program, args, options);
    return QProcess::startDetached(program, args, options.workDir);
}

HelperRun RunHelper(const QString& program, const QStringList& args, int timeoutMs)
{
    HelperRun r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted()) return r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        r.status = HelperRun::TimedOut;
        return r;
    }
    r.output = p.readAllStandardOutput();
    if (p.exitStatus() == QProcess::CrashExit) {
        r.status = HelperRun::Crashed;
        return r;
    }
    r.status = HelperRun::Finished;
    r.exitCode = p.exitCode();
    return r;
}

QString HelperPath(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

bool IsRunning(const QString& exeName)
{
    if (Recorder* r = Recorder::active()) return r->isRunning(exeName);
    const QString want = normalName(exeName);
    if (want.isEmpty()) return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toUInt(&numeric);
        if (!numeric) continue;
        const QString base = QStringLiteral("/proc/") + pid;
        const QString comm = QString::fromLocal8Bit(readSmall(base + QStringLiteral("/comm"))).trimmed();
        if (!comm.isEmpty() && normalName(comm) == want) return true;
        const QByteArray cmd = readSmall(base + QStringLiteral("/cmdline"));
        const QByteArray first = cmd.left(cmd.indexOf('\0'));
        if (!first.isEmpty() && normalName(QString::fromLocal8Bit(first)) == want) return true;
    }
    return false;
}

bool OpenDocument(const QString& pathOrUrl)
{
    if (Recorder* r = Recorder::active())
        return r->record({Recorder::Call::OpenDocument, pathOrUrl, {}, {}});
    if (pathOrUrl.isEmpty()) return false;
    const QUrl asUrl(pathOrUrl, QUrl::StrictMode);
    // A one-letter scheme is a drive letter, not a URL.
    if (asUrl.isValid() && asUrl.scheme().size() > 1 && !asUrl.isLocalFile())
        return QDesktopServices::openUrl(asUrl);
    const QString local = asUrl.isLocalFile() ? asUrl.toLocalFile() : pathOrUrl;
    const QFileInfo fi(local);
    if (!fi.exists()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath()));
}

bool OpenWebPage(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString esquema = url.scheme().toLower();
    if (!url.isValid() || (esquema != QLatin1String("http") && esquema != QLatin1String("https")) ||
        url.host().isEmpty())
        return false;
    return OpenDocument(url.toString());
}

Recorder::Recorder() : previous_(g_active) { g_active = this; }

Recorder::~Recorder() { g_active = previous_; }

Recorder* Recorder::active() { return g_active; }

bool Recorder::record(Call call)
{
    calls_.push_back(call);
    // The handler gets its own copy: it may start another program or clear the record.
    return handler_ ? handler_(call) : true;
}

bool Recorder::isRunning(const QString& exeName) const
{
    const QString want = normalName(exeName);
    return std::any_of(running_.cbegin(), running_.cend(),
                       [&](const QString& n) { return normalName(n) == want; });
}

}  // namespace proc
