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
// The statement of a shipped database that begins with inicio ("CREATE TABLE corponf"), up to
// and with its closing ");" or ";"; empty when there is none. For tables that later releases
// add to a database already installed.
QString Statement(const QString& fileName, const QString& inicio);
// Creates the database file from its shipped schema unless the file already exists.
// Returns true when it created the file. Throws db::DbError on a broken schema.
bool CreateIfMissing(const QString& fileName, const QString& path);

}  // namespace schema
