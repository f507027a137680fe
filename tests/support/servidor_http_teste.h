// An HTTP/1.1 server on 127.0.0.1 inside the test process, on a thread of its own (the code
// under test may block the main thread while it downloads). Each path answers as the test
// defines it; anything else is 404. One connection at a time, closed after each answer.
//
//     ServidorHttpTeste s;
//     ServidorHttpTeste::Resposta r;
//     r.corpo = "4.06\r\n...";
//     r.usuario = "u"; r.senha = "p";       // Basic authentication, 401 otherwise
//     s.define("/down/ver.txt", r);
//     net::Get(s.endereco() + "/down/ver.txt");
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

class QThread;

class ServidorHttpTeste {
public:
    struct Resposta {
        int status = 200;
        QByteArray corpo;
        QList<QPair<QByteArray, QByteArray>> cabecalhos;
        bool semContentLength = false;  // the body ends when the connection closes
        qint64 cortaApos = -1;          // closes the connection after this many body bytes
        int atrasoMs = 0;               // waits before the answer (a slow server)
        bool aceitaFaixa = true;        // answers "Range: bytes=N-" with 206 and the rest
        QString usuario, senha;         // required through Basic authentication when usuario is set
    };
    struct Pedido {
        QByteArray metodo, caminho;
        QMap<QByteArray, QByteArray> cabecalhos;  // names in lower case
    };

    // seguro: the server speaks TLS with the certificate of tests/fixtures/tls (made for
    // 127.0.0.1, for tests only); trust it with net::TrustForTests(certificado()).
    explicit ServidorHttpTeste(bool seguro = false);
    static QString certificado();
    ~ServidorHttpTeste();
    ServidorHttpTeste(const ServidorHttpTeste&) = delete;
    ServidorHttpTeste& operator=(const ServidorHttpTeste&) = delete;

    void define(const QByteArray& caminho, const Resposta& resposta);
    void retira(const QByteArray& caminho);
    // "http://127.0.0.1:<port>", or https for a secure server
    QString endereco() const;
    quint16 porta() const { return porta_; }
    std::vector<Pedido> pedidos() const;
    // The requests for one path, in order.
    std::vector<Pedido> pedidosDe(const QByteArray& caminho) const;

private:
    void atende(class QTcpSocket& s);

    mutable QMutex mutex_;
    QMap<QByteArray, Resposta> respostas_;
    std::vector<Pedido> pedidos_;
    std::atomic<bool> parar_{false};
    std::atomic<quint16> porta_{0};
    bool seguro_ = false;
    std::unique_ptr<QThread> thread_;
};
