// An answer the monitor finished writing a while ago, as a hand-over finds one that settled: its
// modification time set back. A file written just now is one still being written, and a
// hand-over leaves it alone.
#pragma once

#include "platform/fs.h"

#include <QDateTime>
#include <QFile>
#include <QString>

namespace assentada {

inline bool Assenta(const QString& caminho, int segundos = 60)
{
    QFile f(fs::Resolve(caminho));
    return f.open(QIODevice::ReadWrite) &&
           f.setFileTime(QDateTime::currentDateTime().addSecs(-segundos), QFileDevice::FileModificationTime);
}

// An answer the monitor is writing just now: its modification time the present.
inline bool Fresca(const QString& caminho)
{
    return Assenta(caminho, 0);
}

}  // namespace assentada
