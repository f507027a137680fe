// An answer the monitor finished writing a while ago, as a hand-over finds one that settled: its
// modification time set back. A file written just now is one still being written, and a
// hand-over leaves it alone.
#pragma once

#include "nfe/entregas_nfe.h"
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

// The folders on a file server whose clock leads this machine's by segundos (lags, when negative):
// it stamps every file written there with its own clock, the report the monitor writes
// (Carimbada, after each pass) and the program's own alike. While alive.
class ServidorComRelogio {
public:
    explicit ServidorComRelogio(int segundos) : segundos_(segundos)
    {
        nfe::estado::SetCarimboDaPastaTestHook([segundos](const QString& c) { Assenta(c, -segundos); });
    }
    ~ServidorComRelogio() { nfe::estado::SetCarimboDaPastaTestHook({}); }
    ServidorComRelogio(const ServidorComRelogio&) = delete;
    ServidorComRelogio& operator=(const ServidorComRelogio&) = delete;
    // A file just written there, as the server stamps it.
    bool Carimbada(const QString& caminho) const { return Assenta(caminho, -segundos_); }

private:
    int segundos_;
};

}  // namespace assentada
