// Runs a piece of a test in a child process as a user without privileges, so that the
// permissions of files and the limits of the system hold as they do for the users of the
// system also when the tests run as root.
#pragma once

#include <QByteArray>
#include <functional>
#include <grp.h>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace comousuario {

// corpo runs in a child process and what it returns comes back through a pipe, with the
// child's end as waitpid tells it; fim ends the child once the answer is written. A child still
// at work after limiteSegundos is ended by the alarm, so that a test whose work hangs fails
// instead of waiting for ever. nullopt when no child could be started.
struct Fim {
    QByteArray resposta;
    int estado = 0;
};
inline std::optional<Fim> EmFilho(const std::function<QByteArray()>& corpo, void (*fim)(), unsigned limiteSegundos = 120)
{
    int canal[2];
    if (::pipe(canal) != 0)
        return std::nullopt;
    const pid_t filho = ::fork();
    if (filho < 0)
        return std::nullopt;
    if (filho == 0) {
        ::close(canal[0]);
        ::alarm(limiteSegundos);
        const QByteArray resposta = corpo();
        for (qsizetype feito = 0; feito < resposta.size();) {
            const ssize_t n = ::write(canal[1], resposta.constData() + feito, size_t(resposta.size() - feito));
            if (n <= 0)
                ::_exit(92);
            feito += n;
        }
        fim();
        ::_exit(93);
    }
    ::close(canal[1]);
    Fim r;
    char bloco[4096];
    for (ssize_t n; (n = ::read(canal[0], bloco, sizeof bloco)) != 0;) {
        if (n < 0)
            break;
        r.resposta.append(bloco, n);
    }
    ::close(canal[0]);
    if (::waitpid(filho, &r.estado, 0) != filho)
        return std::nullopt;
    return r;
}

// corpo runs in a child process and what it returns comes back; nullopt when the child did not
// end normally (a crash, an abort) or was still at work after limiteSegundos.
inline std::optional<QByteArray> NoFilho(const std::function<QByteArray()>& corpo, unsigned limiteSegundos = 120)
{
    const auto fim = EmFilho(corpo, [] { ::_exit(0); }, limiteSegundos);
    if (!fim || !WIFEXITED(fim->estado) || WEXITSTATUS(fim->estado) != 0)
        return std::nullopt;
    return fim->resposta;
}

// corpo runs in a child (NoFilho) as nobody when the tests run as root, with at most
// limiteTarefas processes and threads of that user when given. The folders corpo uses must be
// open to that user.
inline std::optional<QByteArray> Executa(const std::function<QByteArray()>& corpo, rlim_t limiteTarefas = 0,
                                         unsigned limiteSegundos = 120)
{
    return NoFilho(
        [&]() -> QByteArray {
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                ::_exit(90);
            if (limiteTarefas > 0) {
                const struct rlimit limite = {limiteTarefas, limiteTarefas};
                if (::setrlimit(RLIMIT_NPROC, &limite) != 0)
                    ::_exit(91);
            }
            return corpo();
        },
        limiteSegundos);
}

}  // namespace comousuario
