// What the windows that report database failures as the old data-access layer did, and the
// support query screen, ask of a database beyond the record-set verbs.
#pragma once

#include "platform/db.h"

namespace db {

// The number the old data-access layer gave a failure of this kind, for the windows that
// report a failure as its number and its text.
int NumeroErro(const DbError& e);

// True when the statement only reads and gives rows (a query a record set can hold); false
// for one that would change the file or its settings. Not run; a bad statement throws.
bool IsQuery(Database& d, const QString& sql);

}  // namespace db
