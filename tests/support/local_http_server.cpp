#include "support/local_http_server.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in Loopback(quint16 port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool Accepts(quint16 port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return false;
    const sockaddr_in a = Loopback(port);
    const bool ok = ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(s);
    return ok;
}

}  // namespace

quint16 LocalHttpServer::FreePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    sockaddr_in a = Loopback(0);
    socklen_t len = sizeof a;
    quint16 port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(s);
    return port;
}

QString LocalHttpServer::Python()
{
    if (QFile::exists("/usr/bin/python3"))
        return "/usr/bin/python3";
    return QStandardPaths::findExecutable("python3");
}

LocalHttpServer::LocalHttpServer(const QString& scriptPath, const QStringList& extraArgs)
{
    port_ = FreePort();
    const QString python = Python();
    if (port_ == 0 || python.isEmpty()) {
        error_ = port_ == 0 ? "no free port on 127.0.0.1" : "python3 not found";
        return;
    }
    process_.setStandardOutputFile(logPath(), QIODevice::Append);
    process_.setStandardErrorFile(logPath(), QIODevice::Append);
    process_.start(python, QStringList{"-u", scriptPath, QString::number(port_)} + extraArgs);
    if (!process_.waitForStarted(5000)) {
        error_ = "could not start " + python + ": " + process_.errorString();
        return;
    }
    QElapsedTimer timer;
    timer.start();
    while (!Accepts(port_)) {
        if (process_.state() != QProcess::Running || process_.waitForFinished(0)) {
            error_ = "server script exited:\n" + log();
            return;
        }
        if (timer.elapsed() > 10000) {
            error_ = "server did not open port " + QString::number(port_) + " within 10 s";
            return;
        }
        QThread::msleep(20);
    }
}

LocalHttpServer::~LocalHttpServer()
{
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool LocalHttpServer::isRunning() const
{
    return error_.isEmpty() && process_.state() == QProcess::Running;
}

QString LocalHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

QString LocalHttpServer::logPath() const
{
    return logDir_.filePath("server.log");
}

QString LocalHttpServer::log() const
{
    QFile f(logPath());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
