#include "maintenance/backup_pasta.h"

#include "output/monitor_acbr.h"
#include "platform/fs.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

#include <QDir>

namespace manutencao {

QString NomeBackup(const QDateTime& momento)
{
    const QDate d = momento.date();
    const QTime t = momento.time();
    auto dois = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("bkp_") + dois(d.day()) + u'_' + dois(d.month()) + u'_' + QString::number(d.year())
           + u'_' + dois(t.hour()) + u'_' + dois(t.minute()) + QStringLiteral(".zip");
}

QString OrigemBackup(const QString& pastaDados)
{
    if (pastaDados.trimmed().isEmpty())
        return {};
    const QString pasta = QDir::cleanPath(fs::FromWindowsPath(pastaDados.trimmed()));
    const qsizetype barra = pasta.lastIndexOf(u'/');
    // The root of the whole system is no data drive: packing it would walk every mount.
    if (barra <= 0)
        return {};
    return fs::Folder(pasta.left(barra));
}

QString CaminhoBackup(const QString& destino, const QString& nome)
{
    return fs::Join(fs::FromWindowsPath(destino), nome);
}

QString PastaClienteTs(const QString& pastaPrograma)
{
    if (const auto linha = settings::FirstLine(pastaPrograma, QStringLiteral("pastatsclient.txt"));
        linha && !linha->trimmed().isEmpty())
        return settings::AsFolder(linha->trimmed());
    return fs::Folder(QDir::homePath() + QStringLiteral("/thinclient_drives"));
}

QString InicioDestinoBackup(const QString& raiz, const QString& usuario, const QString& home)
{
    const QString r = fs::Folder(raiz);
    QStringList candidatas;
    if (!usuario.isEmpty())
        candidatas << r + QStringLiteral("media/") + usuario << r + QStringLiteral("run/media/") + usuario;
    candidatas << r + QStringLiteral("media");
    for (const QString& c : candidatas)
        if (fs::FolderExists(c))
            return fs::Folder(c);
    return fs::Folder(home);
}

QString InicioDestinoBackup()
{
    QString usuario = qEnvironmentVariable("USER");
    if (usuario.isEmpty())
        usuario = qEnvironmentVariable("LOGNAME");
    return InicioDestinoBackup(RaizDoSistema(), usuario, QDir::homePath());
}

QString& RaizDoSistema()
{
    static QString raiz = QStringLiteral("/");
    return raiz;
}

PacoteXml PacoteXmlDe(const QString& pasta, const QString& tipo)
{
    PacoteXml p;
    p.tipo = tipo.isEmpty() ? QStringLiteral("NFe") : tipo;
    p.pasta = fs::Folder(fs::FromWindowsPath(pasta));
    p.arquivo = p.pasta + p.tipo + QStringLiteral(".zip");
    return p;
}

PacoteXml PacoteXmlPorRetorno(const QVariant& retornoBusca)
{
    if (retornoBusca.toString() == QLatin1String("CTE"))
        return PacoteXmlDe(fs::LastWorkFolder(fs::Join(Var.PastaPrograma, QStringLiteral("TempMovCte/"))),
                           QStringLiteral("CTe"));
    return PacoteXmlDe(acbr::PastaPdf(), QStringLiteral("NFe"));
}

}  // namespace manutencao
