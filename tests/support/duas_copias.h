// Two copies of the program on one program folder (two clerks of one remote-desktop server)
// clicking a month's package at once: two child processes forked from the test, each its own
// process as a second copy is. The interleaving is forced, never timed: the first is held in
// its click once its package is gathered and before it is packed (pacote::AntesDeEmpacotar)
// until the second has clicked, gathered and packed; then the first packs. What each child's
// click returned comes back (nullopt: the child did not end well).
#pragma once

#include "nfe/pacote_mes.h"
#include "support/como_usuario.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace duascopias {

inline bool Existe(const QString& sinal) { return QFile::exists(sinal); }

inline void Marca(const QString& sinal)
{
    QFile f(sinal);
    (void)f.open(QIODevice::WriteOnly);
}

// Until sinal exists; the child's alarm (como_usuario) ends a wait that would never end.
inline void Espera(const QString& sinal)
{
    while (!Existe(sinal))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// sinais: an empty folder for the two children's signals.
inline std::pair<std::optional<QByteArray>, std::optional<QByteArray>>
AoMesmoTempo(const std::function<QByteArray()>& primeira, const std::function<QByteArray()>& segunda,
             const QString& sinais)
{
    const QString reuniu = sinais + "primeira-reuniu", segundaFim = sinais + "segunda-terminou";
    std::optional<QByteArray> a, b;
    // The first runs in a thread of the test that waits on its child, so both children run.
    std::thread t([&] {
        a = comousuario::NoFilho([&] {
            pacote::SetAntesDeEmpacotarTestHook([&](const QString&) {
                Marca(reuniu);
                Espera(segundaFim);
            });
            return primeira();
        });
    });
    b = comousuario::NoFilho([&] {
        pacote::SetAntesDeEmpacotarTestHook({});
        Espera(reuniu);
        const QByteArray r = segunda();
        Marca(segundaFim);
        return r;
    });
    // A second that failed before it marked its end must not leave the first waiting.
    Marca(segundaFim);
    t.join();
    return {a, b};
}

}  // namespace duascopias
