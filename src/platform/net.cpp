#include "platform/net.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <curl/curl.h>
#include <mutex>

namespace net {
namespace {

QString g_caTeste;  // TrustForTests

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared by the libcurl callbacks of one transfer.
struct Transfer {
    const Request* request = nullptr;
    QElapsedTimer sinceTick;
    qint64 dlNow = 0, dlTotal = 0;
    qint64 progressOffset = 0;  // bytes already on disk when resuming
    bool aborted = false;
    QByteArray body;
    bool tooLarge = false;  // the body went over the request's cap

    // Keeps a body in memory up to the cap; false (and the transfer ends) beyond it.
    bool Keep(const char* data, size_t bytes)
    {
        if (body.size() + qint64(bytes) > request->maxBodyBytes) {
            tooLarge = true;
            return false;
        }
        body.append(data, qsizetype(bytes));
        return true;
    }

    // Download only.
    QFile* file = nullptr;
    qint64 resumeFrom = 0;
    bool sinkDecided = false;
    bool toFile = false;
    bool writeFailed = false;
    bool badRange = false;
    QByteArray contentRange;
    CURL* easy = nullptr;

    // Reports progress or pumps the event loop. False when the caller asked to abort.
    bool Tick(bool fromLoop)
    {
        if (request->progress) {
            if (fromLoop && sinceTick.isValid() && sinceTick.elapsed() < 100)
                return !aborted;
            sinceTick.restart();
            if (!request->progress(progressOffset + dlNow, dlTotal > 0 ? progressOffset + dlTotal : 0))
                aborted = true;
            return !aborted;
        }
        if (!sinceTick.isValid() || sinceTick.elapsed() >= 100) {
            sinceTick.restart();
            QCoreApplication::processEvents();
        }
        return true;
    }
};

int XferInfo(void* p, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t)
{
    auto* t = static_cast<Transfer*>(p);
    t->dlNow = dlnow;
    t->dlTotal = dltotal;
    return t->Tick(false) ? 0 : 1;
}

size_t HeaderLine(char* data, size_t size, size_t n, void* p)
{
    auto* t = static_cast<Transfer*>(p);
    const QByteArray line = QByteArray(data, qsizetype(size * n)).trimmed();
    if (line.startsWith("HTTP/")) {  // a new response (after a redirect) starts over
        t->contentRange.clear();
        t->sinkDecided = false;
    } else if (line.toLower().startsWith("content-range:")) {
        t->contentRange = line.mid(14).trimmed();
    }
    return size * n;
}

size_t WriteToBody(char* data, size_t size, size_t n, void* p)
{
    return static_cast<Transfer*>(p)->Keep(data, size * n) ? size * n : 0;
}

// "bytes 100-199/200" -> first byte 100; "bytes */200" -> -1 with total 200.
qint64 RangeStart(const QByteArray& contentRange, qint64* total)
{
    QByteArray v = contentRange;
    if (v.startsWith("bytes "))
        v = v.mid(6);
    const qsizetype slash = v.indexOf('/');
    if (total)
        *total = slash >= 0 ? v.mid(slash + 1).toLongLong() : -1;
    if (v.startsWith('*'))
        return -1;
    return v.left(v.indexOf('-')).toLongLong();
}

// Chooses where the final response's body goes: error answers never touch the file.
bool DecideSink(Transfer* t)
{
    t->sinkDecided = true;
    long code = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
    t->toFile = false;
    if (code == 206 && t->resumeFrom > 0) {
        if (RangeStart(t->contentRange, nullptr) != t->resumeFrom) {
            t->badRange = true;
            return false;
        }
        if (!t->file->isOpen() && !t->file->open(QIODevice::ReadWrite)) {
            t->writeFailed = true;
            return false;
        }
        t->file->resize(t->resumeFrom);
        t->file->seek(t->resumeFrom);
        t->progressOffset = t->resumeFrom;
        t->toFile = true;
    } else if (code >= 200 && code < 300) {
        // The whole file comes again (a server without ranges answers 200): start over.
        if (t->file->isOpen())
            t->file->close();
        if (!t->file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            t->writeFailed = true;
            return false;
        }
        t->progressOffset = 0;
        t->toFile = true;
    }
    return true;
}

size_t WriteToFile(char* data, size_t size, size_t n, void* p)
{
    auto* t = static_cast<Transfer*>(p);
    if (!t->sinkDecided && !DecideSink(t))
        return 0;
    if (!t->toFile)
        return t->Keep(data, size * n) ? size * n : 0;
    if (t->file->write(data, qint64(size * n)) != qint64(size * n)) {
        t->writeFailed = true;
        return 0;
    }
    return size * n;
}

QString CurlMessage(CURLcode rc, const QString& host)
{
    switch (rc) {
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tempo esgotado aguardando a resposta do servidor %1.").arg(host);
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível conectar ao servidor %1.").arg(host);
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor %1 não encontrado. Verifique a conexão com a internet.").arg(host);
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("Servidor proxy não encontrado.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return QStringLiteral("O certificado de segurança do servidor %1 não é válido.").arg(host);
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Falha na conexão segura com o servidor %1.").arg(host);
    case CURLE_ABORTED_BY_CALLBACK:
        return QStringLiteral("Transferência cancelada.");
    case CURLE_TOO_MANY_REDIRECTS:
        return QStringLiteral("O servidor %1 redirecionou a requisição vezes demais.").arg(host);
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("Endereço inválido.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("A conexão com o servidor %1 foi interrompida.").arg(host);
    default:
        return QStringLiteral("Falha na comunicação com o servidor %1: %2")
            .arg(host, QString::fromUtf8(curl_easy_strerror(rc)));
    }
}

QString StatusMessage(long status)
{
    if (status == 401 || status == 403)
        return QStringLiteral("Acesso negado pelo servidor (HTTP %1). Verifique usuário e senha.").arg(status);
    if (status == 404)
        return QStringLiteral("Endereço não encontrado no servidor (HTTP 404).");
    if (status >= 500)
        return QStringLiteral("Erro interno no servidor (HTTP %1). Tente novamente mais tarde.").arg(status);
    return QStringLiteral("O servidor respondeu com o código HTTP %1.").arg(status);
}

// The one place a request goes out. file is null for Send.
Response Perform(const Request& request, QFile* file, qint64 resumeFrom)
{
    GlobalInit();
    Response response;
    const QUrl url(request.url, QUrl::TolerantMode);
    const QString host = url.host();
    if (request.url.trimmed().isEmpty() || !url.isValid()) {
        response.error = QStringLiteral("Endereço inválido: %1").arg(request.url);
        return response;
    }

    Transfer t;
    t.request = &request;
    t.file = file;
    t.resumeFrom = resumeFrom;

    curl_slist* headers = nullptr;
    bool hasExpect = false;
    for (const auto& [name, value] : request.headers) {
        // A line break would let a value add headers of its own.
        if (name.isEmpty() || name.contains('\r') || name.contains('\n') || name.contains(':') ||
            value.contains('\r') || value.contains('\n')) {
            curl_slist_free_all(headers);
            response.error = QStringLiteral("Cabeçalho HTTP inválido: %1").arg(QString::fromLatin1(name));
            return response;
        }
        hasExpect = hasExpect || name.compare("Expect", Qt::CaseInsensitive) == 0;
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    }
    if (!hasExpect)  // no "100-continue" round trip before a large body
        headers = curl_slist_append(headers, "Expect:");

    CURL* easy = curl_easy_init();
    t.easy = easy;
    const QByteArray urlBytes = url.toEncoded();
    const QByteArray method = request.method.trimmed().toUpper().toLatin1();
    const QByteArray user = request.user.toUtf8();
    const QByteArray password = request.password.toUtf8();
    const QByteArray range = QByteArray::number(resumeFrom) + "-";

    curl_easy_setopt(easy, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // A secure request is never followed onto a plain connection.
    const bool seguro = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, seguro ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caTeste = g_caTeste.toLocal8Bit();
    if (!caTeste.isEmpty() && host == QLatin1String("127.0.0.1"))
        curl_easy_setopt(easy, CURLOPT_CAINFO, caTeste.constData());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Nordelix");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(qMax(0, request.connectTimeoutSec)));
    if (request.timeoutSec > 0) {
        if (file) {
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(request.timeoutSec));
        } else {
            curl_easy_setopt(easy, CURLOPT_TIMEOUT, long(request.timeoutSec));
        }
    }
    if (!request.user.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    }
    if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.constData());
        if (method == "POST" || !request.body.isEmpty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.constData());
        }
    }
    if (file && resumeFrom > 0)
        curl_easy_setopt(easy, CURLOPT_RANGE, range.constData());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderLine);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, file ? WriteToFile : WriteToBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, XferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &t);

    // The multi interface lets this loop wake every 100 ms even while name lookup or the
    // connection is still pending, when libcurl does not call the progress function.
    CURLM* multi = curl_multi_init();
    curl_multi_add_handle(multi, easy);
    CURLcode rc = CURLE_OK;
    bool finished = false;
    int running = 1;
    while (!finished) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            rc = CURLE_OUT_OF_MEMORY;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                rc = msg->data.result;
                finished = true;
            }
        }
        if (finished)
            break;
        if (!t.Tick(true)) {
            rc = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 100, nullptr);
    }
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);

    response.body = std::move(t.body);
    response.timedOut = rc == CURLE_OPERATION_TIMEDOUT;
    if (file) {
        if (rc == CURLE_OK && !t.sinkDecided)  // an empty body never reached the write function
            DecideSink(&t);
        if (file->isOpen() && !file->flush())
            t.writeFailed = true;
        file->close();
        if (t.writeFailed) {
            response.error = QStringLiteral("Não foi possível gravar o arquivo %1.").arg(file->fileName());
            return response;
        }
        if (t.badRange) {
            response.error = QStringLiteral("O servidor %1 enviou um trecho do arquivo diferente do pedido.").arg(host);
            return response;
        }
    }
    if (t.tooLarge) {
        response.error = QStringLiteral("A resposta do servidor %1 é grande demais (mais de %2 MB).")
                             .arg(host)
                             .arg(request.maxBodyBytes / (1024 * 1024));
        return response;
    }
    if (rc == CURLE_UNSUPPORTED_PROTOCOL && seguro) {  // https itself is supported: a redirect left it
        response.error = QStringLiteral("O servidor %1 redirecionou a requisição para um endereço sem segurança.").arg(host);
        return response;
    }
    if (rc != CURLE_OK) {
        response.error = CurlMessage(rc, host);
        return response;
    }
    if (file && response.status == 416 && resumeFrom > 0) {
        // Asked for the bytes after the end: the partial file is already the whole file.
        qint64 total = -1;
        RangeStart(t.contentRange, &total);
        if (total == resumeFrom) {
            response.ok = true;
            return response;
        }
    }
    if (response.status < 200 || response.status >= 300) {
        response.error = StatusMessage(response.status);
        return response;
    }
    response.ok = true;
    return response;
}

}  // namespace

TrustForTests::TrustForTests(const QString& pemFile) { g_caTeste = pemFile; }
TrustForTests::~TrustForTests() { g_caTeste.clear(); }

Response Send(const Request& request)
{
    return Perform(request, nullptr, 0);
}

Response Get(const QString& url, int timeoutSec)
{
    Request request;
    request.url = url;
    request.timeoutSec = timeoutSec;
    return Send(request);
}

Response Post(const QString& url, const QByteArray& body, const QString& contentType)
{
    Request request;
    request.url = url;
    request.method = "POST";
    request.body = body;
    if (!contentType.isEmpty())
        request.headers.append({"Content-Type", contentType.toLatin1()});
    return Send(request);
}

Response Download(const Request& request, const QString& filePath, bool resume)
{
    QFile file(filePath);
    const qint64 have = resume && file.exists() ? QFileInfo(filePath).size() : 0;
    return Perform(request, &file, have);
}

}  // namespace net
