// The issuer company row (`empresa`): the tax regime list.
#pragma once

#include <QString>
#include <QStringList>

namespace db { class Database; }

namespace empresa {

// The entries of the tax regime list, in order; the column keeps the first character.
const QStringList& ListaCrt();

}  // namespace empresa
