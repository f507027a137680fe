/*
 * Keeps name and value pairs in one small text file, read whole and rewritten whole at each
 * change. Grava loads the present entries, alters or appends one and puts a new file in place of
 * the old; Le loads the same list and decodes a single entry. Nothing is remembered between calls.
 * Var.PastaPrograma must be set first, or both refuse.
 */
#include "shell/segredos.h"

#include "platform/fs.h"
#include "shell/variaveis.h"

#include <QFile>
#include <QFileInfo>
#include <utility>
#include <vector>

namespace segredos {

namespace {

using Entradas = std::vector<std::pair<QString, QByteArray>>;  // name, base64 text

constexpr QFileDevice::Permissions kSoDono = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool nomeValido(const QString& nome)
{
    // The first "=" ends a name and a line break ends an entry, so a name holding either could not
    // be read back.
    return !nome.isEmpty() && !nome.contains(u'=') && !nome.contains(u'\r') && !nome.contains(u'\n');
}

// nullopt when the file exists and cannot be read; an empty list when there is no file.
std::optional<Entradas> leArquivo(const QString& caminho)
{
    Entradas entradas;
    if (!QFileInfo::exists(caminho))
        return entradas;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray conteudo = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    for (QByteArray linha : conteudo.split('\n')) {
        if (linha.endsWith('\r'))
            linha.chop(1);
        // Only the first "=" separates, because base64 padding uses the same sign: "a=YQ==" gives
        // the name "a" and the value "YQ==".
        const qsizetype igual = linha.indexOf('=');
        // Skips lines with no "=" or no name, such as the empty piece after the final line break.
        if (igual <= 0)
            continue;
        entradas.emplace_back(QString::fromUtf8(linha.left(igual)), linha.mid(igual + 1));
    }
    return entradas;
}

}  // namespace

QString Arquivo()
{
    if (Var.PastaPrograma.isEmpty())
        return {};
    return fs::Join(Var.PastaPrograma, QStringLiteral("segredos.dat"));
}

bool Grava(const QString& nome, const QString& valor)
{
    const QString caminho = Arquivo();
    if (caminho.isEmpty() || !nomeValido(nome))
        return false;
    auto entradas = leArquivo(caminho);
    // Going on with an empty list here would replace all the stored entries with this single one.
    if (!entradas)
        return false;

    const QByteArray codificado = valor.toUtf8().toBase64();
    bool achou = false;
    for (auto& [n, v] : *entradas) {
        if (n == nome) {
            v = codificado;
            achou = true;
        }
    }
    if (!achou)
        entradas->emplace_back(nome, codificado);

    QByteArray conteudo;
    for (const auto& [n, v] : *entradas)
        conteudo += n.toUtf8() + '=' + v + '\n';

    // Created owner-only, so no other account can open it before the secrets are in it.
    const std::unique_ptr<QFile> temp = fs::OpenTempBeside(caminho, nullptr, kSoDono);
    if (!temp)
        return false;
    // The creation mask may have taken bits away, never added: set them exactly.
    if (!temp->setPermissions(kSoDono) || temp->write(conteudo) != conteudo.size()) {
        temp->close();
        temp->remove();
        return false;
    }
    return fs::CommitTemp(*temp, caminho, nullptr, false);
}

std::optional<QString> Le(const QString& nome)
{
    const QString caminho = Arquivo();
    if (caminho.isEmpty() || !nomeValido(nome))
        return std::nullopt;
    const auto entradas = leArquivo(caminho);
    if (!entradas)
        return std::nullopt;
    for (const auto& [n, v] : *entradas) {
        if (n != nome)
            continue;
        // Strict decoding makes a damaged value count as none instead of coming back partly
        // decoded.
        const auto r = QByteArray::fromBase64Encoding(v, QByteArray::AbortOnBase64DecodingErrors);
        if (!r)
            return std::nullopt;
        return QString::fromUtf8(*r);
    }
    return std::nullopt;
}

}  // namespace segredos
