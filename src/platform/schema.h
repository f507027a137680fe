// The empty databases the system ships, compiled into the program as SQL text.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Database; }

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
// Returns true when it created the file; false when it was there, also when another
// workstation created it meanwhile. Throws db::DbError on a broken schema.
bool CreateIfMissing(const QString& fileName, const QString& path);

// One table as a shipped database defines it: what brings an older file of that database up
// to the shipped layout.
struct ShippedTable {
    QString name;           // as the schema spells it
    QString createSql;      // CREATE TABLE ...
    QStringList indexSql;   // CREATE [UNIQUE] INDEX IF NOT EXISTS ..., in schema order
    QStringList indexNames; // the name of each
    // A column's definition for ALTER TABLE ADD COLUMN ("vfcp REAL DEFAULT 0",
    // "cest TEXT COLLATE NOCASE"); empty when the table has no such column (case ignored).
    QString columnSql(const QString& column) const;

    QStringList columns;      // names as spelled
    QStringList columnDefs;   // definitions, one per column
};

// The table (case ignored) of a shipped database; nothing when the schema has no such table.
std::optional<ShippedTable> Table(const QString& fileName, const QString& table);

// Makes the index nome by createSql in a database file that lacks it (one made before a release
// added the index), on its first use: once per file and program, under the write lock's retries.
// Throws db::DbError.
void EnsureIndex(db::Database& banco, const QString& nome, const QString& createSql);
// The same for an index a later release added to a shipped database, as its schema defines it
// ("CREATE [UNIQUE] INDEX [IF NOT EXISTS] nome ON ..."): the file must hold the index's table.
void EnsureShippedIndex(db::Database& banco, const QString& nome);

// Brings an older file of a shipped database (known by its file name) up to the columns later
// releases added and the program writes wherever it writes that table: each one missing from a
// table the file has is added as the shipped schema defines it. Every connection that may write
// runs it when it is opened (db::OpenDatabase), so that no route meets a missing column
// because another window was never opened. Columns that an upgrade step fills for the rows
// already stored are not among them: they stay with that step. True when it added one.
bool AddLaterColumns(db::Database& banco, bool* todasAsTabelas = nullptr);

// True when column (case ignored) is one of those AddLaterColumns adds to table of the shipped
// database fileName; an empty table stands for any of its tables.
bool IsLaterColumn(const QString& fileName, const QString& table, const QString& column);

}  // namespace schema
