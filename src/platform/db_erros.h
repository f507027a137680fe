// What the windows that report database failures as the old data-access layer did, and the
// support query screen, ask of a database beyond the record-set verbs.
#pragma once

#include "platform/db.h"

namespace db {

// The number the old data-access layer gave a failure of this kind, for the windows that
// report a failure as its number and its text.
int NumeroErro(const DbError& e);

// A connection of its own to an existing file, for statements the user types: never the one
// the windows share, opened read-only, and guarded before anything is prepared so that only
// reading passes (queries, functions, and the pragmas that describe tables and check the file).
// Pragmas that set something, ATTACH and DETACH, transactions and every write are refused
// while being prepared, before SQLite applies any of them.
DatabasePtr OpenQueryConnection(const QString& path);

// True when the statement only reads and gives rows (a query a record set can hold); false
// for one the guard refuses or that gives no rows. Prepared, never run, and only on a
// connection from OpenQueryConnection (any other throws); a bad statement throws.
bool IsQuery(Database& d, const QString& sql);

}  // namespace db
