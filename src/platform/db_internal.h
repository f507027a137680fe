// Internals shared by the db_*.cpp files; not for use outside the database layer.
#pragma once

#include "platform/db.h"

#include <sqlite3.h>

#include <QtCore/QHash>

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace db::detail {

// Owns one prepared statement.
class Stmt {
public:
  Stmt() = default;
  explicit Stmt(sqlite3_stmt* s) : s_(s) {}
  Stmt(Stmt&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
  Stmt& operator=(Stmt&& o) noexcept {
    if (this != &o) {
      sqlite3_finalize(s_);
      s_ = o.s_;
      o.s_ = nullptr;
    }
    return *this;
  }
  ~Stmt() { sqlite3_finalize(s_); }
  sqlite3_stmt* get() const { return s_; }
  sqlite3_stmt* release() {
    sqlite3_stmt* s = s_;
    s_ = nullptr;
    return s;
  }
  explicit operator bool() const { return s_ != nullptr; }

private:
  sqlite3_stmt* s_ = nullptr;
};

QString TextoEmUso(const QString& file);  // the lock failure's message
QString ArquivoRetido(sqlite3* h);
// Of a connection with other files attached, the attached file it waits for while holding its
// own one for writing; empty otherwise.
QString OutroArquivoEsperado(sqlite3* h);
// The attached file the connection last gave up on for that reason (empty: none), and the note.
QString ArquivoRecusado(sqlite3* h);
void AnotaRecusa(sqlite3* h, const QString& arquivo);
// Waits, holding nothing of it, until no one else holds the file or prazo passes; true when free.
bool EsperaArquivoLivre(const QString& arquivo, std::chrono::steady_clock::time_point prazo);
[[noreturn]] void ThrowSqlite(sqlite3* h, int rc, const QString& dbPath, const QString& sql = {});
[[noreturn]] void Throw(ErrorKind kind, const QString& message);

// Prepares one statement; throws on error or when text follows the first statement.
// The connection's wait for another workstation is set again first (DatabaseImpl::rearma).
struct DatabaseImpl;
Stmt Prepare(DatabaseImpl& d, const QString& sql, bool persistent = false);
void BindValue(sqlite3_stmt* s, int index, const QVariant& v);
// Binds params[from, from+count) at positions pos, pos+1...; returns the next position.
int BindRange(sqlite3_stmt* s, int pos, const QVariantList& params, int from, int count);
void CheckParamCount(sqlite3_stmt* s, int given);
QVariant ColumnValue(sqlite3_stmt* s, int col);
QString ColumnText(sqlite3_stmt* s, int col);  // NULL -> ""

void RegisterFunctions(sqlite3* h);

// A statement or a record set of a connection from OpenDatabase met `coluna` (of `tabela`; empty:
// not known) missing. When it is one of the columns the program adds to an older file of its
// own (schema::AddLaterColumns), they are added now and true is returned, so that the caller
// prepares or reads again. With `espera` the step waits for other workstations as any
// statement does and throws what kept it from writing (another workstation's lock, a full
// disk); without it, it waits for nothing and a step that cannot write gives false.
struct DatabaseImpl;
bool AcrescentaColunaEncontrada(DatabaseImpl& d, const QString& tabela, const QString& coluna, bool espera);

// LEFT( and RIGHT( are join keywords to SQLite; Jet's Left()/Right() calls are quoted so they
// reach the functions registered under those names.
QString RewriteJetCalls(const QString& sql);

// A SELECT taken apart at its top-level clauses, when it reads one table.
struct SelectParts {
  bool singleTable = false;
  QString selectList, from, where, orderBy, limit;  // texts without their keywords, limit with it
  QString qualifier;                                // alias or table, to name its rowid
  QString table;                                    // as written in FROM
  QString tableName, schemaName;                    // unquoted
  int nSelect = 0, nFrom = 0, nWhere = 0, nOrder = 0, nLimit = 0;  // ? parameters in each
  int nParams = 0;                                                 // all of them
};
SelectParts AnalyzeSelect(const QString& sql);

struct RecordsetImpl;

struct DatabaseImpl {
  sqlite3* h = nullptr;
  QString path;
  QString cacheKey;
  int transDepth = 0;
  quint64 writeGen = 1;              // moves on every write through this connection
  quint64 serial = 0;                // this connection's number in the process (Marca)
  std::vector<RecordsetImpl*> streams;  // record sets whose reading statement is open
  bool releasePosted = false;
  std::weak_ptr<Database> self;
  std::unordered_map<std::string, sqlite3_stmt*> cache;  // Execute/Scalar statements
  Stmt holder;           // an open read that spares a walk by key one lock per row
  bool holding = false;
  bool consulta = false;  // opened for statements the user types: read-only and guarded
  bool colunasConferidas = false;  // the shipped file's later columns were looked at (OpenDatabase)
  bool colunasDoPrograma = false;  // opened by OpenDatabase: a later column met missing is added then
  bool conferindo = false;         // the later columns are being looked at through this connection
  bool colunasNaTransacao = false; // added inside an open transaction: a rollback takes them away
  // While a typed query is read under a LimiteConsulta: its streams are not set aside under
  // it (the event loop may run from inside a step), and results in memory stop at maxLinhas.
  bool limitada = false;
  qint64 maxLinhas = 0;
  bool cortada = false;
  int busyMs = 5000;     // how long a statement waits for a lock another workstation holds
  std::chrono::steady_clock::time_point busySince;

  ~DatabaseImpl();
  sqlite3_stmt* cached(const QString& sql);
  void exec(const QString& sql);  // for internal statements without parameters
  // Sets the routine that waits for another workstation's lock (EsperaOcupado). Once a wait was
  // given up (an opening that does not wait, a bounded wait run out), SQLite may skip the
  // routine at the next lock a statement takes and fail it at once: it is set again before
  // each statement is prepared, so that every statement waits its own time.
  void rearma();
  // Before any statement that may write: close open streams so none holds stale rows.
  void beforeWrite();
  void releaseStreams();  // also ends the held read
  void holdRead();
  void scheduleRelease();
  void streamOpened(RecordsetImpl* rs);
  void streamClosed(RecordsetImpl* rs);
};

}  // namespace db::detail
