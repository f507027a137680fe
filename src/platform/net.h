// Blocking HTTP over libcurl. Calls run on the caller's thread; while they wait, the window
// stays alive through the progress callback (or, without one, through processEvents).
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>
#include <functional>

namespace net {

struct Request {
    QString url;
    QString method = "GET";  // GET, POST, HEAD or any other verb (sent as given)
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString user, password;  // Basic authentication when user is not empty
    // Send: the whole exchange must finish within timeoutSec. Download: the transfer is given
    // up when no data arrives for timeoutSec (a large file may take longer than that in all).
    // 0 means no limit.
    int timeoutSec = 30;
    int connectTimeoutSec = 10;
    // The largest answer kept in memory (Send's body, or an error answer of a download);
    // a larger one ends the transfer with an error. A download's file is not capped.
    qint64 maxBodyBytes = 16 * 1024 * 1024;
    // Called while the transfer runs (bytes received so far and expected, 0 when unknown).
    // Return false to abort. Without it the event loop is pumped every ~100 ms.
    std::function<bool(qint64 done, qint64 total)> progress;
};

struct Response {
    bool ok = false;        // transfer complete and status 2xx
    long status = 0;        // HTTP status of the last response, 0 when none came
    QByteArray body;
    QString error;          // message for the user, empty when ok
    bool timedOut = false;
};

Response Send(const Request& request);
Response Get(const QString& url, int timeoutSec = 30);
Response Post(const QString& url, const QByteArray& body, const QString& contentType);

// Writes the body to filePath. With resume and a partial file present, asks for the rest
// ("Range: bytes=N-"); a server that answers with the whole file (200) restarts the file.
// An error answer (404...) leaves the file as it was; its body goes to Response::body.
Response Download(const Request& request, const QString& filePath, bool resume);

// Tests only: while alive, a server on 127.0.0.1 is checked against the certificates of the
// PEM file instead of the system's authorities. Any other host is checked as always.
class TrustForTests {
public:
    explicit TrustForTests(const QString& pemFile);
    ~TrustForTests();
    TrustForTests(const TrustForTests&) = delete;
    TrustForTests& operator=(const TrustForTests&) = delete;
};

}  // namespace net
