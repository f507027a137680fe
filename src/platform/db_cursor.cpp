#include "platform/db_cursor.h"

#include "platform/db_internal.h"

namespace db {

struct Cursor::Impl {
  DatabasePtr db;  // the connection outlives its statement
  detail::Stmt stmt;
  QString sql;
  bool done = false;
};

Cursor::Cursor(std::unique_ptr<Impl> impl) : d_(std::move(impl)) {}
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;
Cursor::~Cursor() = default;

bool Cursor::Next() {
  if (!d_ || d_->done) return false;
  const int rc = sqlite3_step(d_->stmt.get());
  if (rc == SQLITE_ROW) return true;
  d_->done = true;
  sqlite3_reset(d_->stmt.get());
  if (rc != SQLITE_DONE) detail::ThrowSqlite(d_->db->impl().h, rc, d_->db->impl().path, d_->sql);
  return false;
}

QVariant Cursor::value(int col) const { return detail::ColumnValue(d_->stmt.get(), col); }
QString Cursor::toString(int col) const { return detail::ColumnText(d_->stmt.get(), col); }
double Cursor::toDouble(int col) const { return sqlite3_column_double(d_->stmt.get(), col); }
qlonglong Cursor::toLongLong(int col) const { return sqlite3_column_int64(d_->stmt.get(), col); }
bool Cursor::IsNull(int col) const { return sqlite3_column_type(d_->stmt.get(), col) == SQLITE_NULL; }

void Cursor::Rebind(const QVariantList& params) {
  sqlite3_stmt* st = d_->stmt.get();
  sqlite3_reset(st);
  sqlite3_clear_bindings(st);
  detail::CheckParamCount(st, int(params.size()));
  detail::BindRange(st, 1, params, 0, int(params.size()));
  d_->done = false;
}

Cursor OpenCursor(Database& db, const QString& sql, const QVariantList& params) {
  auto impl = std::make_unique<Cursor::Impl>();
  impl->db = db.shared_from_this();
  impl->sql = sql;
  impl->stmt = detail::Prepare(db.impl(), sql);
  if (!sqlite3_stmt_readonly(impl->stmt.get()))
    detail::Throw(ErrorKind::InvalidOperation, QStringLiteral("Uma leitura em sequência não grava."));
  detail::CheckParamCount(impl->stmt.get(), int(params.size()));
  detail::BindRange(impl->stmt.get(), 1, params, 0, int(params.size()));
  return Cursor(std::move(impl));
}

}  // namespace db
