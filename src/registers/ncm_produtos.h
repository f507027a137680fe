// Bulk changes of the tax data of products chosen by their NCM code: the selections (exact
// code, or a code prefix) and the ICMS CST <-> CSOSN correspondences.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>

namespace ncmprod {

struct Selecao {
    QString where;  // the condition, with ? parameters
    QVariantList params;
};

// Products whose NCM is exactly the text.
Selecao NcmIgual(const QString& ncm);
// Products whose NCM begins with the text (the text is bound, its LIKE wildcards escaped).
// An empty prefix selects every product with an NCM.
Selecao NcmComeca(const QString& prefixo);

// "select *, rowid as rid from produtos where <selection> order by <ordem>".
QString SqlLista(const Selecao& s, const QString& ordem);

using Valores = std::vector<std::pair<QString, QVariant>>;  // column, value

// Writes the values into every selected product in one transaction; the rows changed.
// The column names come from the code, never from the clerk.
int Atualiza(const db::DatabasePtr& banco, const Selecao& s, const Valores& valores);

// Simples Nacional: the ICMS CST that goes with a CSOSN; nullopt leaves the CST as it is.
std::optional<QString> CstDoCsosn(const QString& csosn);
// Other regimes: the CSOSN that goes with an ICMS CST.
QString CsosnDoCst(const QString& cst);


}  // namespace ncmprod
