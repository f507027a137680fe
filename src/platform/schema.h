// The empty databases the system ships, compiled into the program as SQL text.
#pragma once

#include <QString>
#include <QStringList>

namespace schema {

enum class Folder { Data, Program };

struct ShippedDatabase {
    QString fileName;  // "dados.mdb"
    Folder folder;
    QString sql;
};

QList<ShippedDatabase> ShippedDatabases();
// The SQL text of one shipped database, empty when unknown.
QString Sql(const QString& fileName);
// Creates the database file from its shipped schema unless the file already exists.
// Returns true when it created the file. Throws db::DbError on a broken schema.
bool CreateIfMissing(const QString& fileName, const QString& path);

}  // namespace schema
