#include "platform/schema.h"

#include "platform/db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace schema {

// A database's schema is its main file "<db>.sql" followed by the fragments "<db>.<part>.sql"
// in name order, so that each subsystem keeps its own tables in a file of its own.
static QString databaseOf(const QString& entry)
{
    const int i = entry.indexOf(".mdb", 0, Qt::CaseInsensitive);
    return i < 0 ? entry.chopped(4) : entry.left(i + 4);
}

QList<ShippedDatabase> ShippedDatabases()
{
    QList<ShippedDatabase> out;
    const QDir dir(":/schema");
    const QStringList entries = dir.entryList({"*.sql"}, QDir::Files, QDir::Name);
    QStringList names;
    for (const QString& entry : entries)
        if (!names.contains(databaseOf(entry)))
            names << databaseOf(entry);
    for (const QString& name : names) {
        ShippedDatabase s;
        s.fileName = name;
        s.sql = Sql(name);
        s.folder = s.sql.startsWith("-- folder: program") ? Folder::Program : Folder::Data;
        out.append(s);
    }
    return out;
}

QString Sql(const QString& fileName)
{
    const QDir dir(":/schema");
    QString sql;
    QFile main(dir.filePath(fileName + ".sql"));
    if (main.open(QIODevice::ReadOnly))
        sql = QString::fromUtf8(main.readAll());
    for (const QString& entry : dir.entryList({fileName + ".*.sql"}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(entry));
        if (f.open(QIODevice::ReadOnly))
            sql += "\n" + QString::fromUtf8(f.readAll());
    }
    return sql;
}

QString Statement(const QString& fileName, const QString& inicio)
{
    const QString sql = Sql(fileName);
    const int de = sql.indexOf(inicio);
    const int ate = de < 0 ? -1 : sql.indexOf(u';', de);
    return ate < 0 ? QString() : sql.mid(de, ate - de + 1);
}

bool CreateIfMissing(const QString& fileName, const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    db::Database::CreateFromSchema(path, Sql(fileName));
    return true;
}

}  // namespace schema
