// Files in tests: written in one call, read back whole, and zip archives checked by `unzip -t`.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

namespace arquivosteste {

// Creates the folders above it as needed. False when it could not be written.
inline bool Escreve(const QString& path, const QByteArray& conteudo)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(conteudo) == conteudo.size();
}

inline QByteArray Le(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

// "" when `unzip -t` finds the archive sound, else its output.
inline QString UnzipTest(const QString& zip)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("unzip"), {QStringLiteral("-t"), zip});
    if (!p.waitForFinished(30000))
        return QStringLiteral("unzip did not run: ") + p.errorString();
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

}  // namespace arquivosteste
