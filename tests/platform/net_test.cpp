#include "platform/net.h"
#include "support/local_http_server.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

namespace {

const char* const kServer = R"PY(
import json, sys, time
from http.server import ThreadingHTTPServer, BaseHTTPRequestHandler
from urllib.parse import urlparse, parse_qs

DATA = bytes(range(256)) * 40

class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, code, body, ctype="text/plain; charset=utf-8", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def echo(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        self.send(200, json.dumps({
            "method": self.command, "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body.decode("utf-8", "replace")}).encode(), "application/json")

    def do_POST(self):
        self.echo()

    def do_GET(self):
        u = urlparse(self.path)
        q = parse_qs(u.query)
        if u.path == "/texto":
            self.send(200, "Olá, mundo".encode())
        elif u.path == "/eco":
            self.echo()
        elif u.path == "/lento":
            time.sleep(float(q.get("s", ["5"])[0]))
            self.send(200, b"tarde")
        elif u.path == "/redir":
            self.send(302, b"", extra=[("Location", "/texto")])
        elif u.path == "/loop":
            self.send(302, b"", extra=[("Location", "/loop")])
        elif u.path in ("/arquivo", "/arquivo-sem-range"):
            r = self.headers.get("Range")
            if r and u.path == "/arquivo":
                start = int(r.split("=")[1].split("-")[0])
                if start >= len(DATA):
                    self.send(416, b"", extra=[("Content-Range", "bytes */%d" % len(DATA))])
                else:
                    self.send(206, DATA[start:], "application/octet-stream",
                              [("Content-Range", "bytes %d-%d/%d" % (start, len(DATA) - 1, len(DATA)))])
            else:
                self.send(200, DATA, "application/octet-stream")
        else:
            self.send(404, "Não encontrado".encode())

ThreadingHTTPServer.daemon_threads = True
ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler).serve_forever()
)PY";

QByteArray Data()
{
    QByteArray d;
    for (int i = 0; i < 40; ++i)
        for (int b = 0; b < 256; ++b)
            d.append(char(b));
    return d;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

QJsonObject Json(const QByteArray& body)
{
    return QJsonDocument::fromJson(body).object();
}

class NetTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        WriteAll(dir_->filePath("server.py"), kServer);
        server_ = new LocalHttpServer(dir_->filePath("server.py"));
    }
    static void TearDownTestSuite()
    {
        delete server_;
        delete dir_;
    }
    void SetUp() override { ASSERT_TRUE(server_->isRunning()) << server_->errorText().toStdString(); }

    static QString Url(const QString& path) { return server_->baseUrl() + path; }
    QString File(const QString& name) const { return dir_->filePath(name); }

    static QTemporaryDir* dir_;
    static LocalHttpServer* server_;
};
QTemporaryDir* NetTest::dir_ = nullptr;
LocalHttpServer* NetTest::server_ = nullptr;

TEST_F(NetTest, GetFollowsRedirectsAndReturnsTheBody)
{
    for (const char* path : {"/texto", "/redir"}) {
        const net::Response r = net::Get(Url(path));
        EXPECT_TRUE(r.ok) << path << ": " << r.error.toStdString();
        EXPECT_EQ(r.status, 200) << path;
        EXPECT_EQ(QString::fromUtf8(r.body), QString::fromUtf8("Olá, mundo")) << path;
        EXPECT_TRUE(r.error.isEmpty()) << path;
    }
}

TEST_F(NetTest, FailuresSayWhatWentWrong)
{
    const quint16 closedPort = LocalHttpServer::FreePort();
    struct Case {
        QString url;
        long status;
        bool timedOut;
        const char* inError;
    } cases[] = {
        {Url("/nada"), 404, false, "404"},
        {QStringLiteral("http://127.0.0.1:%1/texto").arg(closedPort), 0, false, "conectar"},
        {Url("/lento?s=5"), 0, true, "Tempo esgotado"},
        {Url("/loop"), 302, false, "redirecionou"},
        {"ftp://127.0.0.1/x", 0, false, "Endereço inválido"},
    };
    // The slow server's answer comes after 5 s: timedOut says the request gave up at its 1 s.
    for (const Case& c : cases) {
        const net::Response r = net::Get(c.url, 1);
        EXPECT_FALSE(r.ok) << c.url.toStdString();
        EXPECT_EQ(r.status, c.status) << c.url.toStdString();
        EXPECT_EQ(r.timedOut, c.timedOut) << c.url.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.inError))) << r.error.toStdString();
    }
}

TEST_F(NetTest, AnswersLargerThanTheCapAreRefused)
{
    net::Request req;
    req.url = Url("/arquivo");  // 10240 bytes
    struct Caso {
        qint64 cap;
        bool ok;
    } casos[] = {{10240, true}, {10239, false}, {1, false}};
    for (const Caso& c : casos) {
        req.maxBodyBytes = c.cap;
        const net::Response r = net::Send(req);
        EXPECT_EQ(r.ok, c.ok) << c.cap << ": " << r.error.toStdString();
        EXPECT_LE(r.body.size(), c.cap);
        if (c.ok) {
            EXPECT_EQ(r.body.size(), 10240);
        } else {
            EXPECT_TRUE(r.error.contains("grande demais")) << r.error.toStdString();
        }
    }
    // The default keeps an ordinary answer.
    EXPECT_TRUE(net::Get(Url("/arquivo")).ok);
}

TEST_F(NetTest, SendsHeadersBasicAuthAndUserAgent)
{
    net::Request req;
    req.url = Url("/eco");
    req.headers = {{"X-Empresa", "12345678000199"}, {"Accept", "application/json"}};
    req.user = "ana";
    req.password = QString::fromUtf8("s3nh@:ção");
    const net::Response r = net::Send(req);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QJsonObject h = Json(r.body)["headers"].toObject();
    EXPECT_EQ(h["authorization"].toString(),
              "Basic " + QString::fromLatin1(QString::fromUtf8("ana:s3nh@:ção").toUtf8().toBase64()));
    EXPECT_EQ(h["x-empresa"].toString(), "12345678000199");
    EXPECT_EQ(h["accept"].toString(), "application/json");
    EXPECT_EQ(h["user-agent"].toString(), "Nordelix");
}

TEST_F(NetTest, HeaderWithLineBreakIsRefusedBeforeSending)
{
    net::Request req;
    req.url = Url("/eco");
    req.headers = {{"X-Nome", "a\r\nX-Injetado: 1"}};
    const net::Response r = net::Send(req);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.error.contains(QString::fromUtf8("Cabeçalho"))) << r.error.toStdString();
}

TEST_F(NetTest, PostSendsBodyAndContentType)
{
    const QByteArray xml = QString::fromUtf8("<nfe><xNome>Ação & Cia</xNome></nfe>").toUtf8();
    const net::Response r = net::Post(Url("/eco"), xml, "application/soap+xml; charset=utf-8");
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    const QJsonObject o = Json(r.body);
    EXPECT_EQ(o["method"].toString(), "POST");
    EXPECT_EQ(o["body"].toString().toUtf8(), xml);
    EXPECT_EQ(o["headers"].toObject()["content-type"].toString(), "application/soap+xml; charset=utf-8");
}

TEST_F(NetTest, ProgressCallbackIsCalledWhileWaitingAndCanAbort)
{
    // The server is silent for 5 s: the callback is called again and again while it waits, and
    // the request ends at the third call, which says stop (cancelled, not timed out nor answered).
    int calls = 0;
    net::Request req;
    req.url = Url("/lento?s=5");
    req.timeoutSec = 10;
    req.progress = [&](qint64, qint64) { return ++calls < 3; };
    const net::Response r = net::Send(req);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.error, QString::fromUtf8("Transferência cancelada."));
    EXPECT_EQ(calls, 3);
}

TEST_F(NetTest, WithoutCallbackTheEventLoopKeepsRunning)
{
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    const net::Response r = net::Get(Url("/lento?s=1.2"), 10);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_GE(ticks, 5);
}

TEST_F(NetTest, ProgressReportsTheWholeFileWhenResuming)
{
    const QByteArray data = Data();
    const QString path = File("progresso.bin");
    WriteAll(path, data.left(4000));
    qint64 lastDone = 0, lastTotal = 0;
    net::Request req;
    req.url = Url("/arquivo");
    req.progress = [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
        return true;
    };
    const net::Response r = net::Download(req, path, true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(lastDone, data.size());
    EXPECT_EQ(lastTotal, data.size());
}

TEST_F(NetTest, DownloadWritesResumesAndLeavesTheFileAloneOnErrors)
{
    const QByteArray data = Data();
    const QByteArray old = "conteúdo anterior";
    struct Case {
        const char* name;
        QString path;
        QByteArray before;  // empty: no file
        bool resume;
        bool ok;
        long status;
        QByteArray after;
        int timeoutSec = 30;
    } cases[] = {
        {"fresh", "/arquivo", {}, false, true, 200, data},
        {"overwrite", "/arquivo", old, false, true, 200, data},
        {"resume", "/arquivo", data.left(1000), true, true, 206, data},
        {"server without ranges", "/arquivo-sem-range", data.left(1000), true, true, 200, data},
        {"already complete", "/arquivo", data, true, true, 416, data},
        {"404 keeps the file", "/nada", old, false, false, 404, old},
        {"404 creates nothing", "/nada", {}, false, false, 404, "<missing>"},
        {"stalled transfer", "/lento?s=5", old, true, false, 0, old, 1},
    };
    for (const Case& c : cases) {
        const QString file = File(QStringLiteral("baixa-%1.bin").arg(c.name));
        if (!c.before.isEmpty())
            WriteAll(file, c.before);
        net::Request req;
        req.url = Url(c.path);
        req.timeoutSec = c.timeoutSec;
        const net::Response r = net::Download(req, file, c.resume);
        EXPECT_EQ(r.ok, c.ok) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(ReadAll(file), c.after) << c.name;
        EXPECT_EQ(r.error.isEmpty(), c.ok) << c.name;
    }
}

TEST_F(NetTest, ResumeAsksForTheBytesAfterThePartialFile)
{
    const QString file = File("eco-range.json");
    WriteAll(file, "0123456789");
    net::Request req;
    req.url = Url("/eco");
    const net::Response r = net::Download(req, file, true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The echo server ignores the range and answers 200: the file holds just its answer.
    EXPECT_EQ(Json(ReadAll(file))["headers"].toObject()["range"].toString(), "bytes=10-");
}

TEST(NetTls, UntrustedCertificatesAndRedirectsToPlainHttpAreRefused)
{
    const QString openssl = QStandardPaths::findExecutable("openssl");
    if (openssl.isEmpty())
        GTEST_SKIP() << "openssl not installed";
    QTemporaryDir dir;
    QProcess gen;
    gen.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", dir.filePath("key.pem"), "-out",
                        dir.filePath("cert.pem")});
    ASSERT_TRUE(gen.waitForFinished(30000) && gen.exitCode() == 0) << gen.readAllStandardError().toStdString();
    WriteAll(dir.filePath("tls.py"), R"PY(
import ssl, sys
from http.server import HTTPServer, BaseHTTPRequestHandler
class H(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        if self.path == "/ok":
            self.send_response(200); self.send_header("Content-Length", "2"); self.end_headers(); self.wfile.write(b"ok")
            return
        alvo = "https://127.0.0.1:%d/ok" % srv.server_port if self.path == "/seguro" else sys.argv[4]
        self.send_response(302); self.send_header("Location", alvo); self.send_header("Content-Length", "0")
        self.end_headers()
srv = HTTPServer(("127.0.0.1", int(sys.argv[1])), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(sys.argv[2], sys.argv[3])
srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
srv.serve_forever()
)PY");
    WriteAll(dir.filePath("plain.py"), R"PY(
import sys
from http.server import HTTPServer, BaseHTTPRequestHandler
class H(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass
    def do_GET(self):
        self.send_response(200); self.send_header("Content-Length", "5"); self.end_headers(); self.wfile.write(b"claro")
HTTPServer(("127.0.0.1", int(sys.argv[1])), H).serve_forever()
)PY");
    LocalHttpServer claro(dir.filePath("plain.py"));
    ASSERT_TRUE(claro.isRunning()) << claro.errorText().toStdString();
    LocalHttpServer server(dir.filePath("tls.py"),
                           {dir.filePath("cert.pem"), dir.filePath("key.pem"), claro.baseUrl() + "/texto"});
    ASSERT_TRUE(server.isRunning()) << server.errorText().toStdString();
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(server.port());
    const net::Response r = net::Get(base + "/ok", 5);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("certificado")) << r.error.toStdString();

    net::TrustForTests confia(dir.filePath("cert.pem"));
    struct Caso {
        const char* caminho;
        bool ok;
        const char* corpo;
    } casos[] = {{"/ok", true, "ok"}, {"/seguro", true, "ok"}, {"/para-http", false, ""}};
    for (const Caso& c : casos) {
        const net::Response t = net::Get(base + c.caminho, 5);
        EXPECT_EQ(t.ok, c.ok) << c.caminho << ": " << t.error.toStdString();
        EXPECT_EQ(t.body, QByteArray(c.corpo)) << c.caminho;
        if (!c.ok) {
            EXPECT_TRUE(t.error.contains("sem segurança")) << t.error.toStdString();
        }
    }
}

}  // namespace
