#include "shell/xml_texto.h"

#include "platform/text.h"

#include <QFile>
#include <QStringDecoder>

namespace xmltexto {

QString Decodifica(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString texto = utf8.decode(bytes);
    if (utf8.hasError())
        texto = text::DecodeCp1252(bytes);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

namespace {

std::optional<QByteArray> LeBytesXml(const QString& caminho, QString* erro)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erro)
            *erro = QStringLiteral("o arquivo não pôde ser lido");
        return std::nullopt;
    }
    // Read up to one byte past the limit: a file that grows meanwhile is caught as well.
    const qint64 tamanho = f.size();
    const QByteArray bytes = tamanho > kMaiorArquivoXml ? QByteArray() : f.read(qMin(tamanho, kMaiorArquivoXml) + 1);
    if (bytes.size() > kMaiorArquivoXml || tamanho > kMaiorArquivoXml) {
        if (erro)
            *erro = QStringLiteral("o arquivo tem %1 MB, muito mais do que qualquer NF-e (o limite é de %2 MB)")
                        .arg(qMax(tamanho, qint64(bytes.size())) / (1024 * 1024))
                        .arg(kMaiorArquivoXml / (1024 * 1024));
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<QString> LeArquivo(const QString& caminho, QString* erro)
{
    const auto bytes = LeBytesXml(caminho, erro);
    if (!bytes)
        return std::nullopt;
    return Decodifica(*bytes);
}

std::optional<QByteArray> LeArquivoUtf8(const QString& caminho, QString* erro)
{
    auto bytes = LeBytesXml(caminho, erro);
    if (!bytes)
        return std::nullopt;
    // Valid UTF-8 is taken as it stands: the usual file is not decoded and encoded again.
    if (QByteArrayView(*bytes).isValidUtf8())
        return bytes->startsWith("\xEF\xBB\xBF") ? bytes->mid(3) : *bytes;
    return Decodifica(*bytes).toUtf8();
}

}  // namespace xmltexto
