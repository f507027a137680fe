// The question every road asks before it writes into a saved invoice, sends it or records
// something of it by hand: the NF-e's owner answers from the invoice's state, read afresh.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>

namespace nfe {

// Why the invoice of that series and number may no longer be written into ("" when it may): a
// paper invoice (the installation's layout not NF-e) always may; an NF-e may only while it is
// begun and not handed over. Throws db::DbError.
QString RecusaEdicao(const db::DatabasePtr& banco, const QString& serie, const QString& numero);

// The same, told to the clerk: true when refused (a database error is told and refuses too,
// so that what cannot be read is not written over).
bool EdicaoRecusada(const db::DatabasePtr& banco, const QString& serie, const QString& numero);

// Why the NF-e whose keys are chaves may not be cancelled for what the program's own manifests
// say ("" when nothing stops it): an authorised MDF-e of the company, not closed, carries it
// (the authority refuses with rule 690 until the manifest is closed or cancelled). Throws
// db::DbError.
QString RecusaCancelamentoPorManifesto(db::Database& banco, const QStringList& chaves);

}  // namespace nfe
