#include "maintenance/manutencao_banco.h"

#include "platform/db_erros.h"
#include "platform/db.h"
#include "platform/fs.h"

#include <QFile>

#include <cstdio>

namespace manutencao {

namespace {

// The first line of SQLite's integrity check; "ok" for a sound file.
QString Verifica(db::Database& d)
{
    return d.Scalar(QStringLiteral("pragma integrity_check")).toString();
}

ResultadoManutencao Erro(int numero, const QString& texto)
{
    ResultadoManutencao r;
    r.numero = numero;
    r.descricao = texto;
    return r;
}

}  // namespace

QString PastaCopias(const QString& pastaDados)
{
    return fs::Join(pastaDados, QStringLiteral("bkp"));
}

ResultadoManutencao ReparaECompacta(const QString& pastaDados, const QString& nome)
{
    const QString caminho = fs::Join(pastaDados, nome);
    const QString pastaBkp = PastaCopias(pastaDados);
    try {
        db::DatabasePtr d = db::OpenDatabase(caminho);
        const QString antes = Verifica(*d);
        if (antes.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
            return Erro(3049, QStringLiteral("O banco de dados está danificado e foi mantido como estava: ") + antes);

        if (!fs::FolderExists(pastaBkp))
            return Erro(76, QStringLiteral("Caminho não encontrado: ") + pastaBkp);
        // The copy of an earlier run is replaced only by a complete new one.
        const QString copia = fs::Join(pastaBkp, nome);
        const QString nova = fs::TempPath(copia);
        try {
            db::CopiaBanco(caminho, nova);
        } catch (...) {
            QFile::remove(nova);
            throw;
        }
        if (std::rename(QFile::encodeName(nova).constData(), QFile::encodeName(copia).constData()) != 0) {
            QFile::remove(nova);
            return Erro(75, QStringLiteral("Não foi possível gravar a cópia em ") + copia);
        }

        d->Execute(QStringLiteral("VACUUM"));
        const QString depois = Verifica(*d);
        if (depois.compare(QLatin1String("ok"), Qt::CaseInsensitive) != 0)
            return Erro(3049, QStringLiteral("A verificação após a compactação falhou: ") + depois);
    } catch (const db::DbError& e) {
        ResultadoManutencao r = Erro(db::NumeroErro(e), e.message());
        r.emUso = e.kind() == db::ErrorKind::Locked;
        // Held by another workstation: the number the clerk's support knows for a database
        // another user keeps open exclusively.
        if (r.emUso)
            r.numero = 3356;
        return r;
    }
    ResultadoManutencao r;
    r.ok = true;
    return r;
}

}  // namespace manutencao
