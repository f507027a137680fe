// A run of the program killed midway, for the tests of what it leaves behind: a child process
// of the same user does the work and dies by SIGKILL, so no destructor and no cleanup runs.
#pragma once

#include "platform/fs.h"
#include "support/como_usuario.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <csignal>
#include <functional>
#include <optional>

namespace morta {

// corpo runs in the child, which is killed where corpo returns (or sooner, when corpo kills
// itself); what corpo returned comes back. nullopt when the child ended in any other way.
inline std::optional<QByteArray> Executa(const std::function<QByteArray()>& corpo)
{
    const auto fim = comousuario::EmFilho(corpo, [] { ::raise(SIGKILL); });
    if (!fim || !WIFSIGNALED(fim->estado) || WTERMSIG(fim->estado) != SIGKILL)
        return std::nullopt;
    return fim->resposta;
}

// The path of the file a killed run left half written beside target, under the program's
// temporary name (an atomic write's, a copy's), holding conteudo; "" when it could not be made.
inline QString Temporario(const QString& target, const QByteArray& conteudo)
{
    const auto caminho = Executa([&] {
        const auto f = fs::OpenTempBeside(target);
        if (!f || f->write(conteudo) != conteudo.size() || !f->flush())
            return QByteArray();
        return QFile::encodeName(f->fileName());
    });
    return caminho ? QFile::decodeName(*caminho) : QString();
}

// The same temporary as a process still running (pid) names it, or as another machine does.
inline QString DoProcesso(const QString& temporario, qint64 pid)
{
    static const QRegularExpression processo(QStringLiteral("-[0-9]+(-[0-9a-z]{6}\\.tmp)$"));
    return QString(temporario).replace(processo, QStringLiteral("-%1\\1").arg(pid));
}
inline QString DeOutraMaquina(const QString& temporario)
{
    static const QRegularExpression maquina(QStringLiteral("~nordelix-([0-9a-f]{8})-"));
    const QString esta = maquina.match(temporario).captured(1);
    return QString(temporario).replace(maquina, esta == "00000000" ? "~nordelix-ffffffff-" : "~nordelix-00000000-");
}

}  // namespace morta
