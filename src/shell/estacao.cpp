#include "shell/estacao.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <atomic>
#include <cerrno>
#include <signal.h>

namespace estacao {

QString Nome()
{
    static const QString nome = [] {
        QString n;
        for (const QChar c : QSysInfo::machineHostName())
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
                n += c;
        return n.isEmpty() ? QStringLiteral("estacao") : n;
    }();
    return nome;
}

QString Processo()
{
    return Nome() + u'_' + QString::number(QCoreApplication::applicationPid());
}

bool ProcessoEncerrado(const QString& processo)
{
    const qsizetype i = processo.lastIndexOf(u'_');
    if (i <= 0 || processo.left(i) != Nome())
        return false;  // another workstation's: nothing can be told from here
    bool ok = false;
    const qint64 pid = processo.mid(i + 1).toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

QString IdPedido()
{
    static std::atomic<int> contador{0};
    return Processo() + u'_' + QString::number(++contador);
}

}  // namespace estacao
