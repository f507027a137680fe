// The purchase a return to the supplier gives back, as the EFD-Contribuições reverses its
// credit: a return undoes the operation it names, so the credit reversed is the one that
// purchase took, at its rates and under its code (an import's, 108/208/308, at the import
// rates, not the domestic 101 at the return's own).
#pragma once

#include "platform/db.h"

#include <QString>
#include <optional>

namespace compradevolvida {

// The PIS and COFINS the purchase's item of the product kept: its codes and rates, and whether
// it came from abroad (CFOP of group 3).
struct ItemComprado {
    QString cstPis, cstCofins;
    double aliquotaPis = 0, aliquotaCofins = 0;
    bool importacao = false;
};

// The item of the product in the first document the return (series and number, with or without
// the zeros in front) references by a whole access key ("NF Referênciada") that is an incoming
// invoice of this program, as it stored it: an import is documented by the importer's own
// entry NF-e, which alone keeps the contributions paid on the import. nullopt when none is.
std::optional<ItemComprado> ItemDaCompraDevolvida(db::Database& banco, const QString& serie, const QString& nfnr,
                                                  const QString& produto);

}  // namespace compradevolvida
