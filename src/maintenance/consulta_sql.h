// The database a support query runs on: named by the clerk relative to the data folder, and
// kept inside it.
#pragma once

#include <QString>

namespace consultasql {

// The full path of nome inside pastaDados; empty when the name leads out of the data folder
// (an absolute path, a step up past it, a link that points elsewhere). An empty name gives
// the data folder itself, which the database layer then refuses to open.
QString CaminhoNaPastaDados(const QString& pastaDados, const QString& nome);

// Whether a table column keeps a date (as ISO text): the shipped databases declare their date
// columns as plain TEXT, without the collation of the other texts, and name them dt... (dte,
// dts, dtv, DtVct...) or dvenc.
bool ColunaDeData(const QString& coluna, const QString& tipoDeclarado);

}  // namespace consultasql
