// Text in the tests: accented literals written as the clerk reads them, and Qt strings shown
// as text (not as bytes) when a check fails. One definition for every test file, so that files
// compiled together in one batch do not each bring their own.
#pragma once

#include "platform/fs.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <ostream>

inline QString Q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << l.join(" | ").toStdString();
}

// The whole of a file, or nothing when it cannot be read.
inline QByteArray lerArquivo(const QString& caminho)
{
    QFile f(fs::Resolve(caminho));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
