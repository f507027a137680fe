// The text of an XML file from outside (a supplier's NF-e, a mirror), read before it is parsed:
// its encoding told from its bytes, its size held to what a fiscal document can be.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace xmltexto {

// The text of a file's bytes: UTF-8 when they are valid UTF-8, else Windows-1252; a leading
// byte-order mark is dropped.
QString Decodifica(const QByteArray& bytes);
// The largest file read as an XML document. An NF-e with its thousands of items stays within a
// few megabytes; a file far larger is a wrong pick (a backup, a video) and is refused with a
// message, not read whole and parsed.
inline constexpr qint64 kMaiorArquivoXml = 50LL * 1024 * 1024;

// The file's text (Decodifica); nullopt when it cannot be read or is larger than
// kMaiorArquivoXml, with the reason in *erro.
std::optional<QString> LeArquivo(const QString& caminho, QString* erro = nullptr);
// The same text in UTF-8, as a parser takes it.
std::optional<QByteArray> LeArquivoUtf8(const QString& caminho, QString* erro = nullptr);

}  // namespace xmltexto
