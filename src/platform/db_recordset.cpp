// Record sets. A single-table record set is a keyset of rowids in the query's order (rowid
// breaks ties, so every statement below sees the same order). While it is read forward the
// rows come straight from the open statement; any other move, and every move after the stream
// was set aside, fetches the row by its rowid.
#include "platform/db_internal.h"
#include "platform/vb.h"

#include <QtCore/QLocale>

#include <array>
#include <limits>
#include <map>
#include <unordered_set>

namespace db {
namespace detail {

namespace {
constexpr qint64 kTomb = std::numeric_limits<qint64>::min();  // a deleted row's place

// The rowid is the last column of every statement that selects it: a column added to the table
// meanwhile ("select *" prepared again by SQLite) comes before it.
int KeyColumn(sqlite3_stmt* s) { return sqlite3_column_count(s) - 1; }

QString Quote(const QString& name) {
  return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

}  // namespace

// The keys of a record set. Chunks, not one vector: a growing vector of a million keys would
// be copied again and again. Freed chunks are kept for the next list (a Requery, the next
// window), since touching fresh memory costs as much as reading the rows. Not file-local:
// RecordsetImpl, which other files see, holds one.
class KeyList {
public:
  static constexpr size_t kChunk = 8192;
  KeyList() = default;
  KeyList(const KeyList&) = delete;
  KeyList& operator=(const KeyList&) = delete;
  ~KeyList() { clear(); }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  qint64& operator[](size_t i) { return chunks_[i / kChunk][i % kChunk]; }
  qint64 operator[](size_t i) const { return chunks_[i / kChunk][i % kChunk]; }
  void push_back(qint64 k) {
    if (size_ == chunks_.size() * kChunk) {
      auto& pool = Pool();
      if (pool.empty()) {
        chunks_.emplace_back(new qint64[kChunk]);  // not zeroed: written before read
      } else {
        chunks_.push_back(std::move(pool.back()));
        pool.pop_back();
      }
    }
    (*this)[size_++] = k;
  }
  void clear() {
    auto& pool = Pool();
    for (auto& c : chunks_)
      if (pool.size() < 256) pool.push_back(std::move(c));  // up to 16 MB kept
    chunks_.clear();
    size_ = 0;
  }

private:
  using Chunk = std::unique_ptr<qint64[]>;
  static std::vector<Chunk>& Pool() {
    thread_local std::vector<Chunk> pool;
    return pool;
  }
  std::vector<Chunk> chunks_;
  size_t size_ = 0;
};

namespace {

// A column declared with one of these types holds numbers (SQLite's own affinity rules).
char NumericType(const char* declared) {
  const QByteArray t = QByteArray(declared).toUpper();
  if (t.contains("CHAR") || t.contains("CLOB") || t.contains("TEXT") || t.contains("BLOB")) return 0;
  return t.contains("INT") || t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") ||
         t.contains("NUM") || t.contains("DEC") || t.contains("CURR");
}

QString VariantText(const QVariant& v) {
  if (!v.isValid() || v.isNull()) return QString();
  if (v.typeId() == QMetaType::Double)
    return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
  return v.toString();
}
}  // namespace

struct RecordsetImpl {
  DatabasePtr db;
  DatabaseImpl* dbi = nullptr;
  DatabasePtr writer;  // where the rows are written when db may only read (WriteThrough)
  QString sql;  // without trailing semicolons
  QVariantList params;
  SelectParts parts;
  bool keyed = false;
  bool closed = false;

  int ncols = 0;
  QStringList names;
  QHash<QString, int> byName, byFolded;
  std::vector<QString> origin;  // table column behind each field; empty when not writable
  std::vector<char> numeric;    // the table column is declared as a number
  std::vector<QString> declared;  // the table column's declared type
  struct NameSlot {
    const char* p = nullptr;
    QByteArray text;
    int index = -1;
  };
  std::array<NameSlot, 16> nameSlots;

  bool bof = true, eof = true;
  qint64 pos = -1;
  bool floating = false;  // on floatKey, place in the keyset not worked out yet
  qint64 floatKey = 0;
  bool noMatch = false;

  // keyed
  Stmt stream;
  bool streamLive = false;
  qint64 streamIdx = -1;
  KeyList keys;
  qint64 tombs = 0;
  bool complete = false;
  std::unordered_map<qint64, qint64> index;
  bool indexValid = false;
  Stmt pointStmt, keysStmt, countStmt;
  bool keysFull = false;  // keysStmt is the full statement (rowid in the last column)
  std::vector<QVariant> row;
  qint64 rowKey = kTomb;
  quint64 rowGen = 0;
  quint64 openGen = 0;
  bool pristine = true;  // no row added or deleted through this record set since (re)query
  std::map<QString, Stmt> findFast, findAll;

  // snapshot
  QList<QVariant> cells;  // QList: grows by realloc, where a vector would move every QVariant one by one
  qint64 nrows = 0;

  enum class Mode { None, Edit, Add } mode = Mode::None;
  std::vector<QVariant> buf;
  std::vector<char> dirty;
  qint64 editKey = kTomb;

  ~RecordsetImpl() { stopStream(); }

  // --- helpers ---------------------------------------------------------------------------------
  void checkOpen() const {
    if (closed) Throw(ErrorKind::InvalidOperation, QStringLiteral("O conjunto de registros está fechado."));
  }
  [[noreturn]] void fail(int rc, const QString& text) { ThrowSqlite(dbi->h, rc, dbi->path, text); }
  Stmt prepare(const QString& text) { return Prepare(*dbi, text); }
  QString rowidExpr() const { return parts.qualifier + QStringLiteral(".rowid"); }
  QString orderWithRowid() const {
    return parts.orderBy.isEmpty() ? rowidExpr() : parts.orderBy + QStringLiteral(", ") + rowidExpr();
  }
  QString selectWithRowid() const {
    return QStringLiteral("SELECT ") + parts.selectList + QStringLiteral(", ") + rowidExpr() +
           QStringLiteral(" FROM ") + parts.from;
  }
  int offSel() const { return 0; }
  int offFrom() const { return parts.nSelect; }
  int offWhere() const { return parts.nSelect + parts.nFrom; }
  int offOrder() const { return offWhere() + parts.nWhere; }
  int offLimit() const { return offOrder() + parts.nOrder; }

  void stopStream() {
    if (!streamLive) return;
    sqlite3_reset(stream.get());
    streamLive = false;
    if (dbi) dbi->streamClosed(this);
  }
  void suspend() {  // called by the connection, which forgets this stream itself
    sqlite3_reset(stream.get());
    streamLive = false;
  }

  // --- opening ---------------------------------------------------------------------------------
  void open() {
    while (sql.endsWith(u';') || (!sql.isEmpty() && sql.back().isSpace())) sql.chop(1);
    parts = AnalyzeSelect(sql);
    if (parts.singleTable) {
      const QByteArray schema = parts.schemaName.toUtf8(), table = parts.tableName.toUtf8();
      dbi->rearma();
      const int rc = sqlite3_table_column_metadata(dbi->h, schema.isEmpty() ? nullptr : schema.constData(),
                                                   table.constData(), "rowid", nullptr, nullptr, nullptr,
                                                   nullptr, nullptr);
      // Only "no such table" (a view, a table function) makes it a list that is only read: a
      // lookup that could not read the schema (the file held past the wait, a failing disk)
      // would make a table's list refuse every change.
      if (rc != SQLITE_OK && rc != SQLITE_ERROR) fail(rc, sql);
      keyed = rc == SQLITE_OK;
    }
    if (keyed) {
      QString text = selectWithRowid();
      if (!parts.where.isEmpty()) text += QStringLiteral(" WHERE ") + parts.where;
      text += QStringLiteral(" ORDER BY ") + orderWithRowid();
      if (!parts.limit.isEmpty()) text += u' ' + parts.limit;
      try {
        stream = prepare(text);
      } catch (const DbError&) {
        keyed = false;  // the plain statement below reports the real fault, if there is one
      }
    }
    Stmt plain;
    if (!keyed) plain = prepare(sql);
    sqlite3_stmt* s = keyed ? stream.get() : plain.get();
    CheckParamCount(s, int(params.size()));
    readColumns(s);
    if (keyed) requery();
    else readSnapshot(plain.get());
  }

  void readColumns(sqlite3_stmt* s) {
    names.clear();
    byName.clear();
    byFolded.clear();
    nameSlots = {};
    origin.clear();
    numeric.clear();
    ncols = 0;
    addColumns(s);
  }

  // Takes the statement's columns after the ones the record set has.
  void addColumns(sqlite3_stmt* s) {
    const int n = sqlite3_column_count(s) - (keyed ? 1 : 0);
    origin.resize(n);
    numeric.resize(n);
    declared.resize(n);
    for (int i = ncols; i < n; ++i) {
      const QString name = QString::fromUtf8(sqlite3_column_name(s, i));
      names << name;
      if (!byName.contains(name)) byName.insert(name, i);
      if (!byFolded.contains(name.toLower())) byFolded.insert(name.toLower(), i);
      if (keyed) {
        const char* t = sqlite3_column_table_name(s, i);
        const char* o = sqlite3_column_origin_name(s, i);
        if (t && o && parts.tableName.compare(QString::fromUtf8(t), Qt::CaseInsensitive) == 0)
          origin[i] = QString::fromUtf8(o);
        if (const char* d = sqlite3_column_decltype(s, i)) {
          numeric[i] = NumericType(d);
          declared[i] = QString::fromUtf8(d);
        }
      }
    }
    ncols = n;
  }

  // A field the list lacks that the layer adds to an older data file (AcrescentaColunaEncontrada):
  // once added, a list over the whole table ("select *") takes it as the last of its fields, the
  // row being added or edited included, so that a window that opened its list before the column
  // was there still writes it. Waits for other workstations only while a row is added or edited.
  bool takeAddedColumn(const QString& name) {
    if (!keyed || closed || !AcrescentaColunaEncontrada(*dbi, parts.tableName, name, mode != Mode::None))
      return false;
    Stmt s = prepare(selectWithRowid() + QStringLiteral(" WHERE 0"));
    const int antes = ncols;
    if (sqlite3_column_count(s.get()) - 1 <= antes) return false;
    for (int i = 0; i < antes; ++i)
      if (names[i] != QString::fromUtf8(sqlite3_column_name(s.get(), i))) return false;
    stopStream();  // its statement still has the fields it had
    addColumns(s.get());
    rowKey = kTomb;
    if (mode == Mode::None) return true;
    buf.resize(ncols);
    dirty.resize(ncols, 0);
    if (mode == Mode::Edit && loadRow(editKey))
      for (int i = antes; i < ncols; ++i) buf[i] = row[i];
    return true;
  }

  void readSnapshot(sqlite3_stmt* s) {
    BindRange(s, 1, params, 0, int(params.size()));
    cells.clear();
    nrows = 0;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      if (dbi->maxLinhas > 0 && nrows >= dbi->maxLinhas) {
        dbi->cortada = true;
        rc = SQLITE_DONE;
        break;
      }
      for (int i = 0; i < ncols; ++i) cells.push_back(ColumnValue(s, i));
      ++nrows;
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) fail(rc, sql);
    pos = nrows > 0 ? 0 : -1;
    bof = eof = nrows == 0;
    floating = false;
  }

  void requery() {
    mode = Mode::None;
    floating = false;
    if (!keyed) {
      Stmt s = prepare(sql);
      readSnapshot(s.get());
      return;
    }
    stopStream();
    keys.clear();
    tombs = 0;
    complete = false;
    index.clear();
    indexValid = false;
    rowKey = kTomb;
    pristine = true;
    openGen = dbi->writeGen;
    sqlite3_reset(stream.get());
    BindRange(stream.get(), 1, params, 0, int(params.size()));
    streamLive = true;
    streamIdx = -1;
    dbi->streamOpened(this);
    const bool any = streamTo(0);
    if (sqlite3_column_count(stream.get()) - 1 != ncols) readColumns(stream.get());  // table altered
    if (any) {
      pos = 0;
      bof = eof = false;
    } else {
      complete = true;
      pos = -1;
      bof = eof = true;
    }
  }

  // --- the keyset ------------------------------------------------------------------------------

  // Steps the open stream onto row i when it stands on row i-1; true when it did.
  bool streamTo(qint64 i) {
    if (!streamLive || streamIdx != i - 1) return false;
    const int rc = sqlite3_step(stream.get());
    if (rc == SQLITE_ROW) {
      const qint64 k = sqlite3_column_int64(stream.get(), KeyColumn(stream.get()));
      if (i < qint64(keys.size())) {
        if (keys[i] != k) {  // the data moved under a restarted stream: go by key from here
          stopStream();
          return false;
        }
      } else {
        keys.push_back(k);
        if (indexValid) index.emplace(k, i);
      }
      streamIdx = i;
      return true;
    }
    stopStream();
    if (rc == SQLITE_DONE) {
      if (i >= qint64(keys.size())) complete = true;
      return false;
    }
    fail(rc, sql);
  }

  bool ensureKey(qint64 i) {
    while (i >= qint64(keys.size()) && !complete)
      if (!streamTo(qint64(keys.size())) && !complete) completeKeys();
    return i < qint64(keys.size());
  }

  // Reads the rest of the keys at once. Keys already known keep their places.
  void completeKeys() {
    if (complete) return;
    if (!keysStmt) {
      QString text = QStringLiteral("SELECT ") + rowidExpr() + QStringLiteral(" FROM ") + parts.from;
      if (!parts.where.isEmpty()) text += QStringLiteral(" WHERE ") + parts.where;
      text += QStringLiteral(" ORDER BY ") + orderWithRowid();
      if (!parts.limit.isEmpty()) text += u' ' + parts.limit;
      try {
        keysStmt = prepare(text);
        keysFull = false;
      } catch (const DbError&) {  // e.g. ORDER BY names a column alias of the select list
        text = selectWithRowid();
        if (!parts.where.isEmpty()) text += QStringLiteral(" WHERE ") + parts.where;
        text += QStringLiteral(" ORDER BY ") + orderWithRowid();
        if (!parts.limit.isEmpty()) text += u' ' + parts.limit;
        keysStmt = prepare(text);
        keysFull = true;
      }
    }
    sqlite3_stmt* s = keysStmt.get();
    if (keysFull) BindRange(s, 1, params, 0, int(params.size()));
    else BindRange(s, 1, params, offFrom(), parts.nFrom + parts.nWhere + parts.nOrder + parts.nLimit);
    std::unordered_set<qint64> seen;
    seen.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) seen.insert(keys[i]);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
      const qint64 k = sqlite3_column_int64(s, keysFull ? KeyColumn(s) : 0);
      if (seen.empty() || !seen.count(k)) keys.push_back(k);
    }
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) fail(rc, sql);
    complete = true;
    indexValid = false;
  }

  void buildIndex() {
    if (indexValid) return;
    index.clear();
    index.reserve(keys.size());
    for (qint64 i = 0; i < qint64(keys.size()); ++i)
      if (keys[i] != kTomb) index.emplace(keys[i], i);
    indexValid = true;
  }

  // Places a floating current row (after FindFirst) in the keyset.
  void resolveFloating() {
    if (!floating) return;
    completeKeys();
    buildIndex();
    auto it = index.find(floatKey);
    if (it == index.end()) {  // found by SQL but outside the keyset (added meanwhile)
      keys.push_back(floatKey);
      index.emplace(floatKey, qint64(keys.size()) - 1);
      it = index.find(floatKey);
    }
    pos = it->second;
    floating = false;
  }

  bool loadRow(qint64 k) {
    if (!pointStmt) {
      pointStmt = prepare(selectWithRowid() + QStringLiteral(" WHERE ") + rowidExpr() + QStringLiteral(" = ?"));
    }
    sqlite3_stmt* s = pointStmt.get();
    dbi->holdRead();
    int p = BindRange(s, 1, params, offSel(), parts.nSelect + parts.nFrom);
    sqlite3_bind_int64(s, p, k);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW) {
      row.resize(ncols);
      for (int i = 0; i < ncols; ++i) row[i] = ColumnValue(s, i);
      rowKey = k;
      rowGen = dbi->writeGen;
    }
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, sql);
    return rc == SQLITE_ROW;
  }

  void tomb(qint64 i) {
    if (keys[i] == kTomb) return;
    if (indexValid) index.erase(keys[i]);
    keys[i] = kTomb;
    ++tombs;
  }

  // Lands on the first live row from `start` going in `dir`; sets BOF/EOF past either end.
  void moveTo(qint64 start, int dir, bool fromBof, bool fromEof) {
    floating = false;
    for (qint64 i = start;; i += dir) {
      if (i < 0) {
        bof = true;
        eof = fromEof;  // nothing at all from the end down: empty
        pos = -1;
        return;
      }
      bool onStream = keyed ? streamTo(i) : false;
      if (keyed && !onStream && !ensureKey(i)) {
        eof = true;
        bof = fromBof;  // nothing at all from the start up: empty
        pos = qint64(keys.size());
        return;
      }
      if (!keyed) {
        if (i >= nrows) {
          eof = true;
          bof = fromBof;
          pos = nrows;
          return;
        }
        pos = i;
        bof = eof = false;
        return;
      }
      if (keys[i] == kTomb) continue;
      onStream = onStream || (streamLive && streamIdx == i);
      if (onStream || loadRow(keys[i])) {
        pos = i;
        bof = eof = false;
        return;
      }
      tomb(i);  // deleted by another workstation: it drops out
    }
  }

  // A stream read again from the top, when nothing was written since the keyset was read.
  void restartStream() {
    if (!keyed || streamLive || keys.empty() || !pristine || dbi->writeGen != openGen) return;
    sqlite3_reset(stream.get());
    BindRange(stream.get(), 1, params, 0, int(params.size()));
    streamLive = true;
    streamIdx = -1;
    dbi->streamOpened(this);
    streamTo(0);  // verifies the first key; stops the stream on a difference
  }

  void cancelEdit() { mode = Mode::None; }

  qint64 currentKey() {
    checkOpen();
    if (bof || eof) Throw(ErrorKind::NoCurrentRecord, QStringLiteral("Não há registro corrente."));
    const qint64 k = floating ? floatKey : keys[pos];
    if (k == kTomb) Throw(ErrorKind::RowDeleted, QStringLiteral("O registro corrente foi excluído."));
    return k;
  }

  // --- reading fields --------------------------------------------------------------------------
  enum class Src { Stream, Row, Snapshot, Buffer };
  Src source() {
    if (mode != Mode::None) return Src::Buffer;
    checkOpen();
    if (bof || eof) Throw(ErrorKind::NoCurrentRecord, QStringLiteral("Não há registro corrente."));
    if (!keyed) return Src::Snapshot;
    if (!floating && streamLive && streamIdx == pos) return Src::Stream;
    const qint64 k = currentKey();
    if ((rowKey != k || rowGen != dbi->writeGen) && !loadRow(k))
      Throw(ErrorKind::RowDeleted, QStringLiteral("O registro corrente foi excluído por outra estação."));
    return Src::Row;
  }
  void checkIndex(int i) const {
    if (i < 0 || i >= ncols)
      Throw(ErrorKind::NoSuchColumn, QStringLiteral("Campo inexistente no conjunto de registros: %1").arg(i));
  }
  const QVariant& stored(Src src, int i) const {
    switch (src) {
      case Src::Row: return row[i];
      case Src::Snapshot: return cells[pos * ncols + i];
      default: return buf[i];
    }
  }
  QVariant value(int i) {
    const Src src = source();
    if (src == Src::Stream) return ColumnValue(stream.get(), i);
    return stored(src, i);
  }
  QString text(int i) {
    const Src src = source();
    if (src == Src::Stream) return ColumnText(stream.get(), i);
    return VariantText(stored(src, i));
  }
  bool isNull(int i) {
    const Src src = source();
    if (src == Src::Stream) return sqlite3_column_type(stream.get(), i) == SQLITE_NULL;
    const QVariant& v = stored(src, i);
    return !v.isValid() || v.isNull();
  }
  double number(int i) {
    const Src src = source();
    if (src == Src::Stream) {
      switch (sqlite3_column_type(stream.get(), i)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT: return sqlite3_column_double(stream.get(), i);
        case SQLITE_NULL: return 0;
        default: break;
      }
      return ColumnValue(stream.get(), i).toDouble();
    }
    return stored(src, i).toDouble();
  }

  qint64 integer(int i) {
    const Src src = source();
    if (src == Src::Stream) {
      switch (sqlite3_column_type(stream.get(), i)) {
        case SQLITE_INTEGER: return sqlite3_column_int64(stream.get(), i);
        case SQLITE_NULL: return 0;
        case SQLITE_FLOAT: return qRound64(sqlite3_column_double(stream.get(), i));
        default: break;
      }
      return ColumnValue(stream.get(), i).toLongLong();
    }
    const QVariant& v = stored(src, i);
    if (v.typeId() == QMetaType::Double) return qRound64(v.toDouble());
    return v.toLongLong();
  }

  int column(const QString& name) {
    for (bool tentou = false;; tentou = true) {
      auto it = byName.constFind(name);
      if (it != byName.cend()) return *it;
      it = byFolded.constFind(name.toLower());
      if (it != byFolded.cend()) return *it;
      if (tentou || !takeAddedColumn(name)) break;
    }
    Throw(ErrorKind::NoSuchColumn, QStringLiteral("Campo inexistente no conjunto de registros: %1").arg(name));
  }
  // Field names are nearly always literals: remember them by address, checked by content.
  int column(const char* name) {
    NameSlot& slot = nameSlots[(quintptr(name) >> 3) % nameSlots.size()];
    if (slot.p == name && qstrcmp(slot.text, name) == 0) return slot.index;
    const int i = column(QString::fromUtf8(name));
    slot = {name, QByteArray(name), i};
    return i;
  }

  void assign(int i, const QVariant& v) {
    checkOpen();
    if (mode == Mode::None)
      Throw(ErrorKind::InvalidOperation,
            QStringLiteral("O campo %1 só pode ser alterado depois de AddNew ou Edit.").arg(names[i]));
    if (origin[i].isEmpty())
      Throw(ErrorKind::ReadOnly, QStringLiteral("O campo %1 não pode ser alterado.").arg(names[i]));
    buf[i] = numeric[i] ? ToNumber(i, v) : v;
    dirty[i] = 1;
  }

  // --- finding ---------------------------------------------------------------------------------
  enum class Find { First, Next, Previous, Last };

  void find(Find how, const QString& criteria, const QVariantList& cp) {
    checkOpen();
    cancelEdit();
    if (keyed) findKeyed(how, criteria, cp);
    else findSnapshot(how, criteria, cp);
  }

  void findKeyed(Find how, const QString& criteria, const QVariantList& cp) {
    if (how == Find::First && pristine && dbi->writeGen == openGen && parts.limit.isEmpty()) {
      // The first match in the record set's order is the first row of the same query with the
      // criteria added: one indexed lookup, whatever the size of the table.
      Stmt& st = findFast[criteria];
      if (!st) {
        QString text = selectWithRowid() + QStringLiteral(" WHERE ");
        if (!parts.where.isEmpty()) text += u'(' + parts.where + QStringLiteral(") AND ");
        text += u'(' + criteria + QStringLiteral(") ORDER BY ") + orderWithRowid() + QStringLiteral(" LIMIT 1");
        st = prepare(text);
      }
      sqlite3_stmt* s = st.get();
      CheckParamCount(s, int(params.size() + cp.size()));
      int p = BindRange(s, 1, params, 0, parts.nSelect + parts.nFrom + parts.nWhere);
      p = BindRange(s, p, cp, 0, int(cp.size()));
      BindRange(s, p, params, offOrder(), parts.nOrder);
      const int rc = sqlite3_step(s);
      if (rc == SQLITE_ROW) {
        const qint64 k = sqlite3_column_int64(s, KeyColumn(s));
        row.resize(ncols);
        for (int i = 0; i < ncols; ++i) row[i] = ColumnValue(s, i);
        rowKey = k;
        rowGen = dbi->writeGen;
      }
      sqlite3_reset(s);
      if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, criteria);
      noMatch = rc != SQLITE_ROW;
      if (noMatch) return;
      bof = eof = false;
      if (indexValid) {
        auto it = index.find(rowKey);
        if (it != index.end()) {
          pos = it->second;
          floating = false;
          return;
        }
      }
      if (streamLive && keys[streamIdx] == rowKey) {
        pos = streamIdx;
        floating = false;
        return;
      }
      floating = true;
      floatKey = rowKey;
      return;
    }

    // Otherwise: every matching row by SQL, then the nearest one in the keyset.
    Stmt& st = findAll[criteria];
    if (!st) st = prepare(selectWithRowid() + QStringLiteral(" WHERE (") + criteria + u')');
    sqlite3_stmt* s = st.get();
    CheckParamCount(s, parts.nSelect + parts.nFrom + int(cp.size()));
    int p = BindRange(s, 1, params, 0, parts.nSelect + parts.nFrom);
    BindRange(s, p, cp, 0, int(cp.size()));
    std::vector<qint64> matches;
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) matches.push_back(sqlite3_column_int64(s, KeyColumn(s)));
    sqlite3_reset(s);
    if (rc != SQLITE_DONE) fail(rc, criteria);
    resolveFloating();
    completeKeys();
    buildIndex();
    const qint64 n = qint64(keys.size());
    qint64 cur = bof ? -1 : eof ? n : pos;
    if (how == Find::First) cur = -1;
    if (how == Find::Last) cur = n;
    const bool forward = how == Find::First || how == Find::Next;
    qint64 best = forward ? n : -1;
    for (qint64 k : matches) {
      auto it = index.find(k);
      if (it == index.end()) continue;
      if (forward && it->second > cur && it->second < best) best = it->second;
      if (!forward && it->second < cur && it->second > best) best = it->second;
    }
    noMatch = best < 0 || best >= n;
    if (noMatch) return;
    if (!(streamLive && streamIdx == best) && !loadRow(keys[best])) {
      noMatch = true;
      return;
    }
    pos = best;
    bof = eof = false;
  }

  void findSnapshot(Find how, const QString& criteria, const QVariantList& cp) {
    // Rows are numbered in the record set's order and searched with the criteria by SQL.
    QString text = QStringLiteral("SELECT __n FROM (SELECT row_number() OVER () AS __n, * FROM (") + sql +
                   QStringLiteral(")) WHERE (") + criteria + u')';
    const bool forward = how == Find::First || how == Find::Next;
    qint64 bound = -1;
    if (how == Find::Next) bound = bof ? 0 : eof ? nrows + 1 : pos + 1;
    if (how == Find::Previous) bound = bof ? 0 : eof ? nrows + 1 : pos + 1;
    if (bound >= 0) text += forward ? QStringLiteral(" AND __n > ?") : QStringLiteral(" AND __n < ?");
    text += forward ? QStringLiteral(" ORDER BY __n LIMIT 1") : QStringLiteral(" ORDER BY __n DESC LIMIT 1");
    Stmt st = prepare(text);
    sqlite3_stmt* s = st.get();
    CheckParamCount(s, int(params.size() + cp.size()) + (bound >= 0 ? 1 : 0));
    int p = BindRange(s, 1, params, 0, int(params.size()));
    p = BindRange(s, p, cp, 0, int(cp.size()));
    if (bound >= 0) sqlite3_bind_int64(s, p, bound);
    const int rc = sqlite3_step(s);
    qint64 found = -1;
    if (rc == SQLITE_ROW) found = sqlite3_column_int64(s, 0) - 1;
    sqlite3_reset(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc, criteria);
    noMatch = found < 0 || found >= nrows;
    if (noMatch) return;
    pos = found;
    bof = eof = false;
  }

  // --- changing --------------------------------------------------------------------------------
  bool updatable() const {
    return !closed && keyed && (!dbi->consulta || writer) &&
           std::any_of(origin.begin(), origin.end(), [](const QString& o) { return !o.isEmpty(); });
  }
  void requireUpdatable() {
    checkOpen();
    if (!updatable())
      Throw(ErrorKind::ReadOnly, QStringLiteral("Este conjunto de registros não pode ser alterado."));
  }
  // The connection that writes, and the table's name as it writes it. A guarded reading
  // connection first lets go of the file, or its open read would keep the writer waiting.
  Database& writing() {
    if (!writer) return *db;
    dbi->beforeWrite();
    return *writer;
  }
  QString writtenTable() const {
    return writer ? QStringLiteral("main.") + Quote(parts.tableName) : parts.table;
  }

  void edit() {
    requireUpdatable();
    cancelEdit();
    const qint64 k = currentKey();
    std::vector<QVariant> values(ncols);
    for (int i = 0; i < ncols; ++i) values[i] = value(i);
    buf = std::move(values);
    dirty.assign(ncols, 0);
    editKey = k;
    mode = Mode::Edit;
  }

  void addNew() {
    requireUpdatable();
    buf.assign(ncols, QVariant());
    dirty.assign(ncols, 0);
    mode = Mode::Add;
  }

  // Texts written into a number column are converted as the workstation reads numbers
  // ("12,5" is 12.5), an empty text becomes Null; any other text is refused, not stored.
  QVariant ToNumber(int i, const QVariant& v) const {
    if (v.typeId() != QMetaType::QString) return v;
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return QVariant();
    if (!vb::IsNumeric(t))
      Throw(ErrorKind::Other, QStringLiteral("Tipo de dado incompatível no campo %1: \"%2\".").arg(names[i], t));
    return vb::CDbl(t);
  }

  void update() {
    checkOpen();
    if (mode == Mode::None)
      Throw(ErrorKind::InvalidOperation, QStringLiteral("Update sem AddNew ou Edit."));
    QStringList cols;
    QVariantList values;
    for (int i = 0; i < ncols; ++i)
      if (dirty[i]) {
        cols << Quote(origin[i]);
        values << buf[i];
      }
    if (mode == Mode::Edit) {
      if (cols.isEmpty()) {
        mode = Mode::None;
        return;
      }
      const QString text = QStringLiteral("UPDATE ") + writtenTable() + QStringLiteral(" SET ") +
                           cols.join(QStringLiteral(" = ?, ")) + QStringLiteral(" = ? WHERE rowid = ?");
      values << editKey;
      const int changed = writing().Execute(text, values);
      mode = Mode::None;
      if (changed == 0)
        Throw(ErrorKind::RowDeleted, QStringLiteral("O registro foi excluído por outra estação; a alteração não foi gravada."));
      return;
    }
    completeKeys();  // the new row goes after every row of the query
    QString text = QStringLiteral("INSERT INTO ") + writtenTable();
    if (cols.isEmpty()) {
      text += QStringLiteral(" DEFAULT VALUES");
    } else {
      QStringList marks;
      for (qsizetype i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
      text += QStringLiteral(" (") + cols.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') + u')';
    }
    Database& w = writing();
    w.Execute(text, values);
    const qint64 k = sqlite3_last_insert_rowid(w.impl().h);
    keys.push_back(k);
    if (indexValid) index.emplace(k, qint64(keys.size()) - 1);
    pristine = false;
    mode = Mode::None;
  }

  void remove() {
    requireUpdatable();
    cancelEdit();
    currentKey();
    resolveFloating();
    const qint64 k = keys[pos];
    writing().Execute(QStringLiteral("DELETE FROM ") + writtenTable() + QStringLiteral(" WHERE rowid = ?"), {k});
    tomb(pos);
    pristine = false;
  }

  int recordCount() {
    checkOpen();
    if (!keyed) return int(nrows);
    if (!complete && parts.limit.isEmpty() && pristine && dbi->writeGen == openGen) {
      // Counting by SQL leaves a stream that is being read undisturbed.
      if (!countStmt) {
        QString text = QStringLiteral("SELECT count(*) FROM ") + parts.from;
        if (!parts.where.isEmpty()) text += QStringLiteral(" WHERE ") + parts.where;
        try {
          countStmt = prepare(text);
        } catch (const DbError&) {
        }
      }
      if (countStmt) {
        sqlite3_stmt* s = countStmt.get();
        BindRange(s, 1, params, offFrom(), parts.nFrom + parts.nWhere);
        const int rc = sqlite3_step(s);
        const qint64 n = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
        sqlite3_reset(s);
        if (rc != SQLITE_ROW) fail(rc, sql);
        return int(n);
      }
    }
    completeKeys();
    return int(qint64(keys.size()) - tombs);
  }

  void close() {
    if (closed) return;
    stopStream();
    stream = Stmt();
    pointStmt = Stmt();
    keysStmt = Stmt();
    countStmt = Stmt();
    findFast.clear();
    findAll.clear();
    keys.clear();
    index.clear();
    cells.clear();
    row.clear();
    closed = true;
  }
};

void DatabaseImpl::releaseStreams() {
  if (holding) {
    sqlite3_reset(holder.get());
    holding = false;
  }
  auto open = std::move(streams);
  streams.clear();
  for (RecordsetImpl* rs : open) rs->suspend();
}

}  // namespace detail

using detail::RecordsetImpl;

// --- Field -----------------------------------------------------------------------------------

QVariant Field::value() const { return rs_->value(index_); }
QString Field::toString() const { return rs_->text(index_); }
double Field::toDouble() const { return rs_->number(index_); }
int Field::toInt() const { return int(toLongLong()); }
qlonglong Field::toLongLong() const { return rs_->integer(index_); }
bool Field::IsNull() const { return rs_->isNull(index_); }
QString Field::name() const { return rs_->names[index_]; }
Field& Field::operator=(const QVariant& v) {
  rs_->assign(index_, v);
  return *this;
}

// --- Recordset -------------------------------------------------------------------------------

Recordset::Recordset() = default;
Recordset::Recordset(std::unique_ptr<RecordsetImpl> impl) : d_(std::move(impl)) {}
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::~Recordset() = default;

RecordsetImpl& Recordset::impl() const {
  if (!d_) detail::Throw(ErrorKind::InvalidOperation, QStringLiteral("O conjunto de registros está fechado."));
  return *d_;
}

bool Recordset::Eof() const {
  impl().checkOpen();
  return d_->eof;
}
bool Recordset::Bof() const {
  impl().checkOpen();
  return d_->bof;
}

void Recordset::MoveFirst() {
  auto& r = impl();
  r.checkOpen();
  r.cancelEdit();
  r.restartStream();
  r.moveTo(0, +1, true, r.eof && r.bof);
}

void Recordset::MoveNext() {
  auto& r = impl();
  r.checkOpen();
  r.cancelEdit();
  r.resolveFloating();
  if (r.eof) return;
  r.moveTo(r.bof ? 0 : r.pos + 1, +1, r.bof, false);
}

void Recordset::MovePrevious() {
  auto& r = impl();
  r.checkOpen();
  r.cancelEdit();
  r.resolveFloating();
  if (r.bof) return;
  qint64 start = r.pos - 1;
  if (r.eof) {
    if (r.keyed) r.completeKeys();
    start = (r.keyed ? qint64(r.keys.size()) : r.nrows) - 1;
  }
  r.moveTo(start, -1, false, r.eof);
}

void Recordset::MoveLast() {
  auto& r = impl();
  r.checkOpen();
  r.cancelEdit();
  r.floating = false;
  if (r.keyed) r.completeKeys();
  r.moveTo((r.keyed ? qint64(r.keys.size()) : r.nrows) - 1, -1, false, true);
}

int Recordset::RecordCount() const { return impl().recordCount(); }

void Recordset::FindFirst(const QString& c, const QVariantList& p) { impl().find(RecordsetImpl::Find::First, c, p); }
void Recordset::FindNext(const QString& c, const QVariantList& p) { impl().find(RecordsetImpl::Find::Next, c, p); }
void Recordset::FindPrevious(const QString& c, const QVariantList& p) { impl().find(RecordsetImpl::Find::Previous, c, p); }
void Recordset::FindLast(const QString& c, const QVariantList& p) { impl().find(RecordsetImpl::Find::Last, c, p); }
bool Recordset::NoMatch() const { return impl().noMatch; }

void Recordset::AddNew() { impl().addNew(); }
void Recordset::Edit() { impl().edit(); }
void Recordset::Update() { impl().update(); }
void Recordset::CancelUpdate() {
  impl().checkOpen();
  d_->cancelEdit();
}
void Recordset::Delete() { impl().remove(); }
bool Recordset::Updatable() const { return impl().updatable(); }

void Recordset::WriteThrough(const DatabasePtr& writer) {
  auto& r = impl();
  r.checkOpen();
  r.writer.reset();
  auto recusa = [] {
    detail::Throw(ErrorKind::ReadOnly, QStringLiteral("Só se alteram pela grade os registros de uma tabela comum do banco de dados."));
  };
  if (!writer || writer->impl().consulta || writer->path() != r.dbi->path || !r.keyed ||
      std::none_of(r.origin.begin(), r.origin.end(), [](const QString& o) { return !o.isEmpty(); }))
    recusa();
  // SQLite's own tables (the schema among them) and other files' are never written from here;
  // nor views and virtual tables, whose rows are not where they seem.
  if ((!r.parts.schemaName.isEmpty() && r.parts.schemaName.compare(QLatin1String("main"), Qt::CaseInsensitive) != 0) ||
      r.parts.tableName.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
    recusa();
  Recordset tipo = writer->OpenRecordset(
      QStringLiteral("SELECT type, sql FROM main.sqlite_master WHERE lower(name) = lower(?)"), {r.parts.tableName});
  if (tipo.Eof() || tipo[0].toString() != QLatin1String("table") ||
      tipo[1].toString().trimmed().startsWith(QLatin1String("CREATE VIRTUAL"), Qt::CaseInsensitive))
    recusa();
  r.writer = writer;
}

void Recordset::Requery() {
  impl().checkOpen();
  d_->requery();
}

void Recordset::Close() {
  if (d_) d_->close();
}

Field Recordset::operator[](const QString& name) {
  auto& r = impl();
  r.checkOpen();
  return Field(&r, r.column(name));
}
Field Recordset::operator[](const char* name) {
  auto& r = impl();
  r.checkOpen();
  return Field(&r, r.column(name));
}
Field Recordset::operator[](int index) {
  auto& r = impl();
  r.checkOpen();
  r.checkIndex(index);
  return Field(&r, index);
}
int Recordset::FieldCount() const { return impl().ncols; }
QString Recordset::FieldName(int index) const {
  impl().checkIndex(index);
  return d_->names[index];
}

QString Recordset::FieldOrigin(int index) const {
  impl().checkIndex(index);
  return d_->origin[size_t(index)];
}

QString Recordset::SourceTable() const {
  return Updatable() ? d_->parts.tableName : QString();
}

QString Recordset::FieldDeclaredType(int index) const {
  impl().checkIndex(index);
  return d_->declared[size_t(index)];
}

Recordset Database::OpenRecordset(const QString& sql, const QVariantList& params) {
  auto impl = std::make_unique<RecordsetImpl>();
  impl->db = shared_from_this();
  impl->dbi = d_.get();
  impl->sql = sql;
  impl->params = params;
  impl->open();
  return Recordset(std::move(impl));
}

}  // namespace db
