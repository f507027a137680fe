// SMTP sending through libcurl: one message to one recipient, plain-text body and files
// attached. TLS is always used: implicit on port 465, STARTTLS (required) on any other port,
// with the server's certificate checked against the system's authorities.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace smtp {

struct Conta {
    QString servidor;
    int porta = 25;
    QString usuario;  // empty: no login
    QString senha;
    int tempoLimiteSeg = 120;  // the whole exchange, connection included
};

struct Mensagem {
    QString de;      // bare address
    QString para;    // bare address
    QString assunto;
    QString corpo;
    QStringList anexos;  // full paths
};

struct Resultado {
    bool ok = false;
    int numero = 0;     // libcurl's code; 0 on success
    QString descricao;  // libcurl's text and, when given, the server's last answer
};

// What the clerk should check after a failure with libcurl's code numero, in the system's
// language; empty where there is nothing to add to the code and its text.
QString Conselho(int numero);

// Called now and then while the exchange runs (keep the window alive); may be empty.
using Progresso = std::function<void()>;

Resultado Envia(const Conta& conta, const Mensagem& msg, const Progresso& progresso = {});

// Tests only: while alive, a server on 127.0.0.1 may be talked to without TLS. Any other host
// still gets TLS required.
class PermiteSemTlsLocal {
public:
    PermiteSemTlsLocal();
    ~PermiteSemTlsLocal();
    PermiteSemTlsLocal(const PermiteSemTlsLocal&) = delete;
    PermiteSemTlsLocal& operator=(const PermiteSemTlsLocal&) = delete;
};

}  // namespace smtp
