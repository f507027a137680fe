#pragma once
// The NCM codes in force, from the published nomenclature shipped with the program
// (data/ncm.tsv), for the authority's rule 778 and the register's warning: a code the
// authority no longer knows stops the emission, so it is told where the clerk keys it.
#include <QDate>
#include <QString>

namespace tabela_ncm {

// Whether the 8-digit code is in the published table on that day (its start and end dates
// included). False for a blank, a code of another length, or one the table never had.
bool EmVigor(const QString& ncm, const QDate& dia);

// Whether the shipped table speaks for that day: it was read, and the day is not before the
// start of its oldest code (an edition knows nothing of the codes in force before it).
bool Cobre(const QDate& dia);

}  // namespace tabela_ncm
