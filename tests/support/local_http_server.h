// A python3 HTTP server on 127.0.0.1 for the length of a test.
//
// The script gets the port to listen on as its first argument (then any extra arguments) and
// must bind 127.0.0.1 on it. The constructor returns once the port accepts connections (or the
// script died, or 10 s passed: see isRunning()/errorText()); the destructor kills the process.
// The script's stdout and stderr go to a log file (logPath(), read by log()), so a chatty
// server never blocks on a full pipe.
#pragma once

#include <QtCore/QProcess>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>

class LocalHttpServer {
public:
    explicit LocalHttpServer(const QString& scriptPath, const QStringList& extraArgs = {});
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool isRunning() const;
    QString errorText() const { return error_; }
    quint16 port() const { return port_; }
    QString baseUrl() const;  // "http://127.0.0.1:<port>"
    QString logPath() const;
    QString log() const;

    // A port nothing listens on right now (for "connection refused" cases, too).
    static quint16 FreePort();
    // Debian's interpreter when present, else python3 from PATH.
    static QString Python();

private:
    QTemporaryDir logDir_;
    QProcess process_;
    quint16 port_ = 0;
    QString error_;
};
