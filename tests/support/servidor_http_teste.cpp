#include "support/servidor_http_teste.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutexLocker>
#include <QFile>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <deque>

#include "testpaths.h"

namespace {

QByteArray FraseStatus(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 401: return "Unauthorized";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

// Sleeps in small steps so that the server can be stopped in the middle.
void EsperaServidorHttp(int ms, const std::atomic<bool>& parar)
{
    QElapsedTimer t;
    t.start();
    while (!parar && t.elapsed() < ms)
        QThread::msleep(10);
}

// Keeps the accepted connections' descriptors, so that each can be taken over by a TLS socket.
class ServidorHttpTesteDescritores : public QTcpServer {
public:
    std::deque<qintptr> fila;

protected:
    void incomingConnection(qintptr descritor) override { fila.push_back(descritor); }
};

QByteArray LeArquivoTls(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

QString ServidorHttpTeste::certificado()
{
    return QStringLiteral(NORDELIX_SOURCE_DIR "/tests/fixtures/tls/servidor_teste.pem");
}

ServidorHttpTeste::ServidorHttpTeste(bool seguro) : seguro_(seguro)
{
    QSemaphore pronto;
    thread_.reset(QThread::create([this, &pronto] {
        ServidorHttpTesteDescritores servidor;
        servidor.listen(QHostAddress::LocalHost, 0);
        porta_ = servidor.serverPort();
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (seguro_) {
            tls.setLocalCertificate(QSslCertificate(LeArquivoTls(certificado())));
            tls.setPrivateKey(QSslKey(LeArquivoTls(QString(certificado()).replace(".pem", ".key")), QSsl::Rsa));
            tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        }
        pronto.release();
        while (!parar_) {
            if (servidor.fila.empty() && !servidor.waitForNewConnection(20))
                continue;
            if (servidor.fila.empty())
                continue;
            const qintptr descritor = servidor.fila.front();
            servidor.fila.pop_front();
            if (!seguro_) {
                QTcpSocket s;
                if (s.setSocketDescriptor(descritor))
                    atende(s);
                continue;
            }
            QSslSocket s;
            if (!s.setSocketDescriptor(descritor))
                continue;
            s.setSslConfiguration(tls);
            s.startServerEncryption();
            if (s.waitForEncrypted(5000))
                atende(s);
        }
    }));
    thread_->start();
    pronto.acquire();
}

ServidorHttpTeste::~ServidorHttpTeste()
{
    parar_ = true;
    thread_->wait();
}

void ServidorHttpTeste::define(const QByteArray& caminho, const Resposta& resposta)
{
    QMutexLocker l(&mutex_);
    respostas_[caminho] = resposta;
}

void ServidorHttpTeste::retira(const QByteArray& caminho)
{
    QMutexLocker l(&mutex_);
    respostas_.remove(caminho);
}

QString ServidorHttpTeste::endereco() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(seguro_ ? "https" : "http").arg(porta_.load());
}

std::vector<ServidorHttpTeste::Pedido> ServidorHttpTeste::pedidos() const
{
    QMutexLocker l(&mutex_);
    return pedidos_;
}

std::vector<ServidorHttpTeste::Pedido> ServidorHttpTeste::pedidosDe(const QByteArray& caminho) const
{
    std::vector<Pedido> out;
    for (const Pedido& p : pedidos())
        if (p.caminho == caminho)
            out.push_back(p);
    return out;
}

void ServidorHttpTeste::atende(QTcpSocket& s)
{
    QByteArray pedidoBruto;
    QElapsedTimer t;
    t.start();
    while (!pedidoBruto.contains("\r\n\r\n") && t.elapsed() < 5000 && !parar_) {
        // A TLS socket may hold the request already, decrypted during the handshake.
        if (s.bytesAvailable() > 0 || s.waitForReadyRead(20))
            pedidoBruto += s.readAll();
        else if (s.state() != QAbstractSocket::ConnectedState)
            return;
    }
    const QList<QByteArray> linhas = pedidoBruto.left(pedidoBruto.indexOf("\r\n\r\n")).split('\n');
    if (linhas.isEmpty())
        return;
    Pedido p;
    const QList<QByteArray> primeira = linhas[0].trimmed().split(' ');
    p.metodo = primeira.value(0);
    p.caminho = primeira.value(1);
    for (qsizetype i = 1; i < linhas.size(); ++i) {
        const qsizetype dois = linhas[i].indexOf(':');
        if (dois > 0)
            p.cabecalhos[linhas[i].left(dois).trimmed().toLower()] = linhas[i].mid(dois + 1).trimmed();
    }
    Resposta r;
    bool existe = false;
    {
        QMutexLocker l(&mutex_);
        pedidos_.push_back(p);
        existe = respostas_.contains(p.caminho);
        if (existe)
            r = respostas_.value(p.caminho);
    }
    if (!existe) {
        r = Resposta{};
        r.status = 404;
        r.corpo = "not found";
    }
    EsperaServidorHttp(r.atrasoMs, parar_);
    if (parar_)
        return;

    QByteArray corpo = r.corpo;
    int status = r.status;
    QList<QPair<QByteArray, QByteArray>> cabecalhos = r.cabecalhos;
    if (!r.usuario.isEmpty()) {
        const QByteArray esperado = "Basic " + (r.usuario + u':' + r.senha).toUtf8().toBase64();
        if (p.cabecalhos.value("authorization") != esperado) {
            status = 401;
            corpo = "unauthorized";
            cabecalhos = {{"WWW-Authenticate", "Basic realm=\"teste\""}};
        }
    }
    const QByteArray faixa = p.cabecalhos.value("range");
    if (status == 200 && r.aceitaFaixa && faixa.startsWith("bytes=") && faixa.endsWith('-')) {
        const qint64 inicio = faixa.mid(6, faixa.size() - 7).toLongLong();
        const qint64 total = corpo.size();
        if (inicio >= total && total > 0) {
            status = 416;
            cabecalhos << qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(total));
            corpo.clear();
        } else {
            status = 206;
            cabecalhos << qMakePair(QByteArray("Content-Range"), "bytes " + QByteArray::number(inicio) + '-' +
                                                                     QByteArray::number(qMax<qint64>(total - 1, 0)) +
                                                                     '/' + QByteArray::number(total));
            corpo = corpo.mid(inicio);
        }
    }

    QByteArray cabeca = "HTTP/1.1 " + QByteArray::number(status) + ' ' + FraseStatus(status) + "\r\n";
    for (const auto& [nome, valor] : cabecalhos)
        cabeca += nome + ": " + valor + "\r\n";
    if (!r.semContentLength && status != 204)
        cabeca += "Content-Length: " + QByteArray::number(corpo.size()) + "\r\n";
    cabeca += "Connection: close\r\n\r\n";
    s.write(cabeca);
    if (status != 204)
        s.write(r.cortaApos >= 0 && status / 100 == 2 ? corpo.left(r.cortaApos) : corpo);
    s.flush();
    while (s.bytesToWrite() > 0 && s.state() == QAbstractSocket::ConnectedState)
        s.waitForBytesWritten(100);
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState)
        s.waitForDisconnected(1000);
}
