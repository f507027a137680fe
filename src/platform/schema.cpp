#include "platform/schema.h"

#include "platform/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace schema {

QList<ShippedDatabase> ShippedDatabases()
{
    QList<ShippedDatabase> out;
    const QDir dir(":/schema");
    for (const QString& entry : dir.entryList({"*.sql"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(entry));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString sql = QString::fromUtf8(f.readAll());
        ShippedDatabase s;
        s.fileName = entry.chopped(4);
        s.folder = sql.startsWith("-- folder: program") ? Folder::Program : Folder::Data;
        s.sql = sql;
        out.append(s);
    }
    return out;
}

QString Sql(const QString& fileName)
{
    QFile f(":/schema/" + fileName + ".sql");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool CreateIfMissing(const QString& fileName, const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    db::Database::CreateFromSchema(path, Sql(fileName));
    return true;
}

}  // namespace schema
