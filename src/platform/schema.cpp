#include "platform/schema.h"

#include "platform/db.h"
#include "platform/db_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QPair>
#include <QRegularExpression>

#include <functional>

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

namespace {

QString LeSql(const QString& fileName)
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

}  // namespace

QString Sql(const QString& fileName)
{
    // The text is compiled into the program and never changes while it runs, and reading it
    // means listing, opening and decompressing every fragment: it is read once per process.
    static QMutex trava;
    static QHash<QString, QString> lidos;
    const QMutexLocker travado(&trava);
    const auto lido = lidos.constFind(fileName);
    if (lido != lidos.cend())
        return *lido;
    return *lidos.insert(fileName, LeSql(fileName));
}

QString Statement(const QString& fileName, const QString& inicio)
{
    const QString sql = Sql(fileName);
    const int de = sql.indexOf(inicio);
    const int ate = de < 0 ? -1 : sql.indexOf(u';', de);
    return ate < 0 ? QString() : sql.mid(de, ate - de + 1);
}

namespace {

// Makes the index nome, by the statement createSql gives, in a file that lacks it; each file and
// index is asked for once per program.
void GaranteIndice(db::Database& banco, const QString& nome, const std::function<QString()>& createSql)
{
    static QMutex trava;
    static QSet<QString> feitos;
    const QString feito = banco.path() + u'|' + nome.toLower();
    {
        QMutexLocker l(&trava);
        if (feitos.contains(feito))
            return;
    }
    db::Repete(banco.shared_from_this(), [&] {
        if (banco.Scalar(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ? collate nocase"),
                         {nome})
                .toInt() != 0)
            return;
        const QString sql = createSql();
        Q_ASSERT(!sql.isEmpty());
        if (!sql.isEmpty())
            banco.Execute(sql);
    });
    QMutexLocker l(&trava);
    feitos.insert(feito);
}

// The statement of the index nome as a shipped database defines it, empty when none does.
QString IndiceEnviado(const QString& nome)
{
    for (const ShippedDatabase& d : ShippedDatabases())
        for (const QLatin1String inicio : {QLatin1String("CREATE INDEX IF NOT EXISTS "),
                                           QLatin1String("CREATE UNIQUE INDEX IF NOT EXISTS "),
                                           QLatin1String("CREATE INDEX "), QLatin1String("CREATE UNIQUE INDEX ")})
            if (const QString sql = Statement(d.fileName, inicio + nome + QStringLiteral(" ON ")); !sql.isEmpty())
                return sql;
    return {};
}

}  // namespace

void EnsureIndex(db::Database& banco, const QString& nome, const QString& createSql)
{
    GaranteIndice(banco, nome, [&] { return createSql; });
}

void EnsureShippedIndex(db::Database& banco, const QString& nome)
{
    GaranteIndice(banco, nome, [&] { return IndiceEnviado(nome); });
}

bool CreateIfMissing(const QString& fileName, const QString& path)
{
    if (QFileInfo::exists(path))
        return false;
    try {
        db::Database::CreateFromSchema(path, Sql(fileName));
    } catch (const db::DbError&) {
        // Another workstation created it meanwhile: it is there, whole, as this one would be.
        if (QFileInfo::exists(path))
            return false;
        throw;
    }
    return true;
}

QString ShippedTable::columnSql(const QString& column) const
{
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return columnDefs[i];
    return {};
}

namespace {

// The shipped schema built in memory: SQLite itself reads the script, so that a table's
// definition comes out as SQLite understood it, whatever the layout of the text.
class SchemaEmMemoria {
public:
    explicit SchemaEmMemoria(const QString& sql)
    {
        if (sqlite3_open_v2(":memory:", &h_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            return;
        db::detail::RegisterFunctions(h_);
        ok_ = sqlite3_exec(h_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~SchemaEmMemoria() { sqlite3_close_v2(h_); }
    SchemaEmMemoria(const SchemaEmMemoria&) = delete;
    SchemaEmMemoria& operator=(const SchemaEmMemoria&) = delete;

    bool ok() const { return ok_; }

    // Rows of a query with one text parameter, each as its columns' texts.
    QList<QStringList> linhas(const char* sql, const QString& parametro) const
    {
        QList<QStringList> out;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(h_, sql, -1, &st, nullptr) != SQLITE_OK)
            return out;
        const QByteArray p = parametro.toUtf8();
        sqlite3_bind_text(st, 1, p.constData(), int(p.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList l;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                l << (sqlite3_column_type(st, i) == SQLITE_NULL
                          ? QString()
                          : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
            out << l;
        }
        sqlite3_finalize(st);
        return out;
    }

    QString colacao(const QString& tabela, const QString& coluna) const
    {
        const char* col = nullptr;
        if (sqlite3_table_column_metadata(h_, "main", tabela.toUtf8().constData(), coluna.toUtf8().constData(),
                                          nullptr, &col, nullptr, nullptr, nullptr) != SQLITE_OK || !col)
            return {};
        return QString::fromUtf8(col);
    }

private:
    sqlite3* h_ = nullptr;
    bool ok_ = false;
};

}  // namespace

std::optional<ShippedTable> Table(const QString& fileName, const QString& table)
{
    const SchemaEmMemoria m(Sql(fileName));
    if (!m.ok())
        return std::nullopt;
    const auto t = m.linhas("select name, sql from sqlite_master where type = 'table' and name = ?1 collate nocase",
                            table);
    if (t.isEmpty())
        return std::nullopt;
    ShippedTable r;
    r.name = t[0][0];
    r.createSql = t[0][1];
    static const QRegularExpression criaIndice(QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(?!IF\\s)"),
                                               QRegularExpression::CaseInsensitiveOption);
    for (const QStringList& i : m.linhas("select sql, name from sqlite_master where type = 'index' and tbl_name = ?1 "
                                         "and sql is not null order by rowid",
                                         r.name)) {
        QString sql = i[0];
        r.indexNames << i[1];
        const auto achou = criaIndice.match(sql);
        if (achou.hasMatch())
            sql.insert(achou.capturedEnd(), QStringLiteral("IF NOT EXISTS "));
        r.indexSql << sql;
    }
    for (const QStringList& c : m.linhas("select name, type, dflt_value from pragma_table_info(?1)", r.name)) {
        QString def = c[0];
        if (!c[1].isEmpty())
            def += u' ' + c[1];
        const QString col = m.colacao(r.name, c[0]);
        if (!col.isEmpty() && col.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
            def += QStringLiteral(" COLLATE ") + col;
        if (!c[2].isEmpty())
            def += QStringLiteral(" DEFAULT ") + c[2];
        r.columns << c[0];
        r.columnDefs << def;
    }
    return r;
}

namespace {

struct LaterColumns {
    const char* file;
    const char* table;
    std::initializer_list<const char*> columns;
};

// The columns that windows used to add to an older file on their own load, and those later
// releases added.
const LaterColumns kLaterColumns[] = {
    {"dados.mdb", "produtos", {"natrec"}},
    {"dados.mdb", "clientes", {"ativprod"}},
    {"dados.mdb", "nf_controle", {"estacao"}},
    {"dados.mdb", "entrada",
     {"Nrnf", "custoant", "bcstret", "pst", "vicmssubst", "vicmsstret", "bcicms", "vricms", "rbcicms", "chave"}},
    {"dados.mdb", "empresa",
     {"nmcont", "cpfcont", "crc", "ruacont", "nrcont", "compl", "bairrocont", "cepcont", "cidadecont", "ufcont",
      "cdcidcont", "fonecont", "email", "cnpjcont"}},
    {"dados.mdb", "IndIbt", {"orig", "Pestado", "Pmun", "Pfederal", "Pimportado", "vigenciainicio", "vigenciafim"}},
    {"dados.mdb", "nf_dados", {"indintermed", "cnpjintermed", "idintermed"}},
    {"dados.mdb", "nf_corpo",
     {"nrop", "bcfrete", "bcout", "picmsst", "pfcpst", "vfcpst", "pdif", "bcipi", "pdevol", "bcstret", "pst", "vicmssubst",
      "vicmsstret", "ivacad", "procedencia", "cstpisdig", "cstcfdig", "ppisdig", "pcofinsdig", "bcpiscofins",
      "pfcpdig", "pfcpvenda"}},
    {"bdtmpxml.mdb", "nfitem", {"picmsst", "bcstret", "pst", "vicmssubst", "vicmsstret", "rbcicms"}},
    {"bdtmpxml.mdb", "Clientes", {"arquivo"}},
    {"dados.mdb", "cfops", {"pdif"}},
    {"dados.mdb", "servicos", {"natrec"}},
};

}  // namespace

namespace {

// "table column-definition" of each later column the file lacks, its tables' columns read once
// each (a probe per column would be a read of its own). A file without one of the tables has no
// rows of it to write either: *todasAsTabelas says whether every table was there.
QList<QPair<QString, QString>> ColunasQueFaltam(db::Database& banco, bool& todasAsTabelas)
{
    const QString arquivo = QFileInfo(banco.path()).fileName();
    QList<QPair<QString, QString>> faltam;
    todasAsTabelas = true;
    for (const LaterColumns& t : kLaterColumns) {
        if (arquivo.compare(QLatin1String(t.file), Qt::CaseInsensitive) != 0)
            continue;
        const QString tabela = QString::fromLatin1(t.table);
        const QStringList tem =
            banco.Scalar(QStringLiteral("select group_concat(name, ',') from pragma_table_info(?)"), {tabela})
                .toString()
                .split(u',', Qt::SkipEmptyParts);
        if (tem.isEmpty()) {
            todasAsTabelas = false;
            continue;
        }
        std::optional<ShippedTable> enviada;
        for (const char* c : t.columns) {
            const QString coluna = QString::fromLatin1(c);
            if (tem.contains(coluna, Qt::CaseInsensitive))
                continue;
            if (!enviada)
                enviada = Table(QLatin1String(t.file), tabela);
            const QString definicao = enviada ? enviada->columnSql(coluna) : QString();
            Q_ASSERT(!definicao.isEmpty());
            if (!definicao.isEmpty())
                faltam.append({tabela, definicao});
        }
    }
    return faltam;
}

}  // namespace

bool AddLaterColumns(db::Database& banco, bool* todasAsTabelas)
{
    bool todas = true;
    if (ColunasQueFaltam(banco, todas).isEmpty()) {
        if (todasAsTabelas)
            *todasAsTabelas = todas;
        return false;
    }
    // All of them in one transaction: the write lock is taken once, and what another
    // workstation added meanwhile is read again under it.
    db::Transaction t(banco.shared_from_this());
    const auto faltam = ColunasQueFaltam(banco, todas);
    for (const auto& [tabela, definicao] : faltam)
        banco.Execute(QStringLiteral("alter table %1 add column %2").arg(tabela, definicao));
    t.Commit();
    if (todasAsTabelas)
        *todasAsTabelas = todas;
    return !faltam.isEmpty();
}

bool IsLaterColumn(const QString& fileName, const QString& table, const QString& column)
{
    for (const LaterColumns& t : kLaterColumns) {
        if (fileName.compare(QLatin1String(t.file), Qt::CaseInsensitive) != 0 ||
            (!table.isEmpty() && table.compare(QLatin1String(t.table), Qt::CaseInsensitive) != 0))
            continue;
        for (const char* c : t.columns)
            if (column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0)
                return true;
    }
    return false;
}

}  // namespace schema
