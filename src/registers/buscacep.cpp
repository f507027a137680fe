/*
 * Turns a CEP into an address by asking the CEP service for XML. The request takes its base
 * address and time limit from the lookup settings, picks the text encoding from the body's own
 * declaration and hands the text to the XML reader, which fills the address. A failure at either
 * step comes back as one text that starts with a number.
 */
#include "registers/buscacep.h"

#include "platform/net.h"
#include "platform/xml.h"
#include "registers/consultacnpj.h"

namespace buscacep {

bool LeRespostaCep(const QString& xml, Endereco& e, QString* erro)
{
    e = Endereco{};
    xml::Document doc;
    // The platform reader skips any DOCTYPE: nothing outside the answer is fetched.
    if (!doc.LoadString(xml) || doc.root().isNull()) {
        if (erro)
            *erro = doc.errorText().isEmpty() ? QStringLiteral("Resposta inválida do serviço de CEP.") : doc.errorText();
        return false;
    }
    // True says that the XML was read, not that an address was found: a root with none of these
    // elements leaves the address empty and still succeeds.
    for (const xml::Node& n : doc.root().children()) {
        const QString nome = n.name();
        QString* destino = nullptr;
        if (nome == QStringLiteral("tipo_logradouro"))
            destino = &e.tipoLogradouro;
        else if (nome == QStringLiteral("logradouro"))
            destino = &e.logradouro;
        else if (nome == QStringLiteral("bairro"))
            destino = &e.bairro;
        else if (nome == QStringLiteral("localidade") || nome == QStringLiteral("cidade"))
            destino = &e.cidade;
        else if (nome == QStringLiteral("uf"))
            destino = &e.uf;
        else if (nome == QStringLiteral("ibge"))
            destino = &e.ibge;
        // An empty element does not erase a value already set, so if both localidade and cidade
        // come, the last one with text gives the city.
        if (destino && !n.text().isEmpty())
            *destino = n.text().toUpper();
    }
    return true;
}

Resultado ConsultaCepXml(const QString& cep)
{
    Resultado r;
    const consulta::Servicos s = consulta::EnderecosServicos();
    const net::Response resp = net::Get(s.cep + QStringLiteral("/ws/") + cep + QStringLiteral("/xml/"), s.tempo);
    if (!resp.ok) {
        // The HTTP status leads the text, as in "503 Falha na consulta."; -1 further down marks an
        // answer that arrived but could not be read.
        r.falha = QString::number(resp.status) + QStringLiteral(" ") +
                  (resp.timedOut ? QStringLiteral("O serviço não respondeu a tempo.")
                                 : (resp.error.isEmpty() ? QStringLiteral("Falha na consulta.") : resp.error));
        return r;
    }
    QString erro;
    // The service may answer in Latin-1, as its declaration then says.
    const QByteArray declaracao = resp.body.left(120).toLower();
    const bool latin1 = declaracao.contains("iso-8859-1") || declaracao.contains("windows-1252");
    const QString texto = latin1 ? QString::fromLatin1(resp.body) : QString::fromUtf8(resp.body);
    if (!LeRespostaCep(texto, r.endereco, &erro)) {
        r.falha = QStringLiteral("-1 ") + erro;
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace buscacep
