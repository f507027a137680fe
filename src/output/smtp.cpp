#include "output/smtp.h"

#include "platform/text.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <curl/curl.h>
#include <vector>

namespace smtp {

namespace {

int g_semTlsLocal = 0;

// A header value on one line: CR and LF would start a header of the sender's choosing.
QString umaLinha(QString s)
{
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

// RFC 2047 for anything beyond ASCII.
QByteArray cabecalhoTexto(const QString& s)
{
    const QString v = umaLinha(s);
    bool ascii = true;
    for (QChar c : v)
        if (c.unicode() > 126) {
            ascii = false;
            break;
        }
    if (ascii)
        return v.toLatin1();
    return "=?UTF-8?B?" + v.toUtf8().toBase64() + "?=";
}

QByteArray dataRfc2822()
{
    // English names whatever the locale, as the header requires.
    const QDateTime agora = QDateTime::currentDateTime();
    const int minutos = agora.offsetFromUtc() / 60;
    const int a = minutos < 0 ? -minutos : minutos;
    return (QLocale::c().toString(agora, "ddd, dd MMM yyyy HH:mm:ss ")
            + QString("%1%2%3").arg(minutos < 0 ? "-" : "+").arg(a / 60, 2, 10, QChar('0'))
                  .arg(a % 60, 2, 10, QChar('0'))).toLatin1();
}

struct Progressao {
    const Progresso* fn;
};

int xferinfo(void* p, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* pr = static_cast<Progressao*>(p);
    if (pr->fn && *pr->fn)
        (*pr->fn)();
    return 0;
}

}  // namespace

QString Conselho(int numero)
{
    static const QString configuracao = QStringLiteral("Util > \"Configuração\", aba \"E-mail\"");
    switch (CURLcode(numero)) {
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("O endereço do servidor de e-mail não é válido: verifique o servidor SMTP e a porta em ") +
               configuracao + u'.';
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("Servidor de e-mail não encontrado: verifique o nome do servidor SMTP em ") +
               configuracao + QStringLiteral(" e a conexão de rede deste computador.");
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor de e-mail não respondeu: verifique o servidor SMTP e a porta em ") +
               configuracao + QStringLiteral(" e a conexão de rede deste computador.");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O servidor recusou o acesso: verifique o usuário e a senha em ") + configuracao +
               u'.';
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
        return QStringLiteral("Não foi possível estabelecer a conexão segura: verifique o servidor e a porta em ") +
               configuracao + u'.';
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return QStringLiteral("A conexão com o servidor de e-mail caiu: verifique a rede e tente novamente.");
    default:
        return {};
    }
}

PermiteSemTlsLocal::PermiteSemTlsLocal() { ++g_semTlsLocal; }
PermiteSemTlsLocal::~PermiteSemTlsLocal() { --g_semTlsLocal; }

Resultado Envia(const Conta& conta, const Mensagem& msg, const Progresso& progresso)
{
    static const bool iniciado = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Resultado r;
    if (conta.servidor.trimmed().isEmpty()) {
        r.numero = CURLE_URL_MALFORMAT;
        r.descricao = QStringLiteral("O servidor de e-mail (SMTP) não está configurado: informe o servidor, a porta, o "
                                     "usuário e a senha em Util > \"Configuração\", aba \"E-mail\".");
        return r;
    }
    if (!iniciado) {
        r.numero = CURLE_FAILED_INIT;
        r.descricao = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return r;
    }
    // Every attachment is read whole before anything is sent: libcurl's own reading of a file
    // stops at a failed read and sends the piece it got as if it were the file.
    std::vector<QByteArray> conteudos;
    for (const QString& anexo : msg.anexos) {
        QString falha;
        auto bytes = text::ReadAllBytes(anexo, &falha);
        if (!bytes) {
            r.numero = CURLE_READ_ERROR;
            r.descricao = falha + QStringLiteral(" - O e-mail não foi enviado.");
            return r;
        }
        conteudos.push_back(std::move(*bytes));
    }
    CURL* c = curl_easy_init();
    if (!c) {
        r.numero = CURLE_FAILED_INIT;
        r.descricao = QString::fromUtf8(curl_easy_strerror(CURLE_FAILED_INIT));
        return r;
    }

    const QString servidor = conta.servidor.trimmed();
    const bool implicito = conta.porta == 465;
    const QByteArray url = QString("%1://%2:%3").arg(implicito ? "smtps" : "smtp", servidor)
                               .arg(conta.porta).toUtf8();
    const bool semTls = g_semTlsLocal > 0 && !implicito && servidor == QLatin1String("127.0.0.1");

    char erro[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, erro);
    curl_easy_setopt(c, CURLOPT_URL, url.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(c, CURLOPT_USE_SSL, semTls ? long(CURLUSESSL_NONE) : long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(conta.tempoLimiteSeg));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(std::min(conta.tempoLimiteSeg, 30)));
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);

    const QByteArray usuario = conta.usuario.toUtf8();
    const QByteArray senha = conta.senha.toUtf8();
    if (!conta.usuario.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, usuario.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, senha.constData());
    }

    const QByteArray de = "<" + umaLinha(msg.de).toUtf8() + ">";
    const QByteArray para = "<" + umaLinha(msg.para).toUtf8() + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, de.constData());
    curl_slist* rcpt = curl_slist_append(nullptr, para.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);

    curl_slist* cab = nullptr;
    cab = curl_slist_append(cab, ("Date: " + dataRfc2822()).constData());
    cab = curl_slist_append(cab, ("From: " + de).constData());
    cab = curl_slist_append(cab, ("To: " + para).constData());
    cab = curl_slist_append(cab, ("Subject: " + cabecalhoTexto(msg.assunto)).constData());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, cab);

    curl_mime* mime = curl_mime_init(c);
    curl_mimepart* corpo = curl_mime_addpart(mime);
    const QByteArray texto = msg.corpo.toUtf8();
    curl_mime_data(corpo, texto.constData(), size_t(texto.size()));
    curl_mime_type(corpo, "text/plain; charset=UTF-8");
    curl_mime_encoder(corpo, "quoted-printable");
    for (qsizetype i = 0; i < msg.anexos.size(); ++i) {
        const QByteArray nome = cabecalhoTexto(QFileInfo(msg.anexos[i]).fileName());
        curl_mimepart* p = curl_mime_addpart(mime);
        curl_mime_data(p, conteudos[size_t(i)].constData(), size_t(conteudos[size_t(i)].size()));
        curl_mime_filename(p, nome.constData());
        curl_mime_type(p, "application/octet-stream");
        curl_mime_encoder(p, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime);

    Progressao pr{&progresso};
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, xferinfo);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &pr);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

    const CURLcode res = curl_easy_perform(c);
    r.ok = res == CURLE_OK;
    r.numero = int(res);
    if (!r.ok) {
        r.descricao = QString::fromUtf8(curl_easy_strerror(res));
        const QString detalhe = QString::fromUtf8(erro).trimmed();
        if (!detalhe.isEmpty() && detalhe != r.descricao)
            r.descricao += " (" + detalhe + ")";
        if (const QString conselho = Conselho(r.numero); !conselho.isEmpty())
            r.descricao += QStringLiteral(" - ") + conselho;
    }
    curl_mime_free(mime);
    curl_slist_free_all(cab);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(c);
    return r;
}

}  // namespace smtp
