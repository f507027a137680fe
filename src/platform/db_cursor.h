// A forward-only reading of a query's rows that keeps none of them: for a long result read
// once, in order (a fiscal file of a month's items), where a record set would hold every cell.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace db {

class Cursor {
public:
  Cursor(Cursor&&) noexcept;
  Cursor& operator=(Cursor&&) noexcept;
  ~Cursor();
  bool Next();                       // to the next row (the first on the first call); false past the last
  QVariant value(int col) const;     // NULL -> invalid QVariant
  QString toString(int col) const;   // NULL -> ""
  double toDouble(int col) const;    // NULL or not a number -> 0
  qlonglong toLongLong(int col) const;
  bool IsNull(int col) const;
  // Reads the same statement again from its first row with other parameters: a lookup made
  // for every row of another reading, prepared once.
  void Rebind(const QVariantList& params);

  struct Impl;
  explicit Cursor(std::unique_ptr<Impl> impl);

private:
  std::unique_ptr<Impl> d_;
};

// Columns by their position in the select list. A statement that writes is refused.
Cursor OpenCursor(Database& db, const QString& sql, const QVariantList& params = {});

}  // namespace db
