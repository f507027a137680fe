/*
 * Looks up companies by CNPJ and addresses by CEP over HTTP, and reads fields out of the JSON that
 * comes back. Each lookup checks its number first, then gets the service addresses and sends one
 * GET through a shared helper that yields a body or an error text. A CNPJ answer needs the
 * validity check before its fields are used, since a refusal can also arrive as JSON.
 */
#include "registers/consultacnpj.h"

#include "platform/net.h"
#include "platform/text.h"
#include "registers/jsonbag.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QUrl>

namespace consulta {

namespace {

QString SoDigitos(const QString& texto)
{
    QString d;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            d.append(c);
    return d;
}

QString SemBarraFinal(QString s)
{
    // The paths added later begin with "/", so a slash left at the end of the base would double
    // it.
    s = s.trimmed();
    while (s.endsWith(u'/'))
        s.chop(1);
    return s;
}

QString Pedido(const QString& url, int tempo, QString* erro)
{
    const net::Response r = net::Get(url, tempo);
    // A 404 is tested before the general failure because it is an answer: the text goes back with
    // *erro untouched, to be worded further up for a CNPJ or a CEP.
    if (r.status == 404 && !r.timedOut)
        return QStringLiteral("404 Error");
    if (!r.ok) {
        if (erro)
            *erro = r.timedOut ? QStringLiteral("O serviço não respondeu a tempo.")
                               : (r.error.isEmpty() ? QStringLiteral("Falha na consulta.") : r.error);
        return {};
    }
    return QString::fromUtf8(r.body);
}

}  // namespace

Servicos EnderecosServicos()
{
    Servicos s;
    s.cnpj = QStringLiteral("https://receitaws.com.br");
    s.cep = QStringLiteral("https://viacep.com.br");
    const auto linhas = settings::Lines(Var.PastaPrograma, QStringLiteral("consultas.ini"));
    if (!linhas)
        return s;
    for (const QString& linha : *linhas) {
        // The first "=" splits the line, so a value may hold more of them.
        const qsizetype i = linha.indexOf(u'=');
        if (i < 0)
            continue;
        const QString nome = linha.left(i).trimmed().toLower();
        const QString valor = linha.mid(i + 1).trimmed();
        // An empty address, or a time that is not a number above 0, leaves the value set so far;
        // of two usable lines with one name the later wins.
        if (nome == QStringLiteral("cnpj") && !valor.isEmpty())
            s.cnpj = SemBarraFinal(valor);
        else if (nome == QStringLiteral("cep") && !valor.isEmpty())
            s.cep = SemBarraFinal(valor);
        else if (nome == QStringLiteral("tempo") && valor.toInt() > 0)
            s.tempo = valor.toInt();
    }
    return s;
}

QString ConsultaCnpjReceita(const QString& cnpj, QString* erro)
{
    // A CPF or anything else must never reach the CNPJ registry.
    const QString digitos = text::DocumentoSemMascara(cnpj);
    if (digitos.size() != 14) {
        if (erro)
            *erro = QStringLiteral("CNPJ inválido.");
        return {};
    }
    const Servicos s = EnderecosServicos();
    const QString url = s.cnpj + QStringLiteral("/v1/cnpj/") + QString::fromLatin1(QUrl::toPercentEncoding(digitos));
    return Pedido(url, s.tempo, erro);
}

QString ConsultaCep(const QString& cep, QString* erro)
{
    const QString digitos = SoDigitos(cep);
    // The second test refuses a mask: "01001-000" has 8 digits but 9 characters, while "01001000"
    // passes.
    if (digitos.size() != 8 || digitos.size() != cep.trimmed().size()) {
        if (erro)
            *erro = QStringLiteral("CEP inválido.");
        return {};
    }
    const Servicos s = EnderecosServicos();
    const QString url = s.cep + QStringLiteral("/ws/") + QString::fromLatin1(QUrl::toPercentEncoding(digitos)) +
                        QStringLiteral("/json/");
    const QString corpo = Pedido(url, s.tempo, erro);
    if (corpo == QStringLiteral("404 Error")) {
        if (erro)
            *erro = QStringLiteral("CEP não encontrado.");
        return {};
    }
    return corpo;
}

QString CampoJson(const QString& json, const QString& key, bool* achou)
{
    // Cleared first, so that an array, a missing key, a value of another type and a JSON error all
    // end as "" with *achou false.
    if (achou)
        *achou = false;
    JsonBag bag;
    try {
        bag.setJSON(json);
        if (bag.IsArray() || !bag.Exists(key))
            return {};
        const QVariant v = bag.Item(key);
        if (v.typeId() == QMetaType::QString) {
            if (achou)
                *achou = true;
            return v.toString();
        }
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::fromType<JsonDecimal>().id()) {
            // The number goes into a one-element array so that the bag writes it as JSON; cutting
            // the brackets off "[12.5]" leaves "12.5".
            auto numero = JsonBag::New();
            numero->setIsArray(true);
            numero->setItem(QVariant(), v);
            const QString t = numero->JSON();
            if (achou)
                *achou = true;
            return t.mid(1, t.size() - 2);
        }
    } catch (const JsonBagError&) {
    }
    return {};
}

bool RespostaCnpjValida(const QString& corpo, QString* erro)
{
    auto falha = [erro](const QString& m) {
        if (erro)
            *erro = m;
        return false;
    };
    // This text is not JSON, so it is caught before the parse, which would report an invalid
    // answer instead of an unknown CNPJ.
    if (corpo == QStringLiteral("404 Error"))
        return falha(QStringLiteral("CNPJ não encontrado na receita!"));
    JsonBag bag;
    try {
        bag.setJSON(corpo);
    } catch (const JsonBagError&) {
        return falha(QStringLiteral("Resposta inválida do serviço de consulta de CNPJ!"));
    }
    if (bag.IsArray())
        return falha(QStringLiteral("Resposta inválida do serviço de consulta de CNPJ!"));
    // A missing status reads as "" and passes; "error" in small letters is refused as well.
    if (CampoJson(corpo, QStringLiteral("status")).compare(QStringLiteral("ERROR"), Qt::CaseInsensitive) == 0) {
        const QString m = CampoJson(corpo, QStringLiteral("message"));
        return falha(m.isEmpty() ? QStringLiteral("CNPJ não encontrado na receita!")
                                 : QStringLiteral("Consulta de CNPJ recusada: %1").arg(m));
    }
    return true;
}

}  // namespace consulta
