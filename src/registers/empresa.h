// The issuer company row (`empresa`): the accountant-columns step and the tax regime list.
#pragma once

#include <QString>
#include <QStringList>

namespace db { class Database; }

namespace empresa {

// Adds the accountant's columns when `nmcont` is missing; each column is probed on its own,
// so a table that holds some of them gets the rest. True when it changed the table.
bool CriaCamposContador(db::Database& banco);

// The entries of the tax regime list, in order; the column keeps the first character.
const QStringList& ListaCrt();

}  // namespace empresa
