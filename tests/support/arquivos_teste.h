// Files in tests: written in one call, read back whole, and zip archives checked by the zip
// readers users have.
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

// "" when every zip reader the users have at hand reads the archive through, checking each
// entry against its CRC: unzip, 7-Zip, libarchive's bsdtar and Python's zipfile; else the
// output of the first that did not.
inline QString UnzipTest(const QString& zip)
{
    static const char* const kPython = "import sys, zipfile\n"
                                       "ruim = zipfile.ZipFile(sys.argv[1]).testzip()\n"
                                       "sys.exit('CRC errado em %s' % ruim if ruim else 0)\n";
    // Debian's interpreter starts at once, where a version manager's shim may take seconds.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                              : QStringLiteral("python3");
    const std::pair<QString, QStringList> leitores[] = {
        {QStringLiteral("unzip"), {QStringLiteral("-tq"), zip}},
        {QStringLiteral("7z"), {QStringLiteral("t"), QStringLiteral("-bd"), zip}},
        {QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), zip}},
        {python, {QStringLiteral("-c"), QString::fromLatin1(kPython), zip}},
    };
    for (const auto& [programa, argumentos] : leitores) {
        QProcess p;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(ambiente);
        if (programa == QStringLiteral("bsdtar"))
            p.setStandardOutputFile(QProcess::nullDevice());  // the entries' data; its messages go to stderr
        else
            p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(programa, argumentos);
        if (!p.waitForFinished(60000))
            return programa + QStringLiteral(" did not run: ") + p.errorString();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return programa + QStringLiteral(": ") + QString::fromUtf8(p.readAll() + p.readAllStandardError()).right(4000);
    }
    return {};
}

}  // namespace arquivosteste
