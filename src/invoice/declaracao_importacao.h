// The import declaration of a product item of an import invoice (one row of nf_importacao),
// as the declaration window collects it. The item save writes it in the same transaction as
// the item, under the number the item takes, so a declaration never outlives a failed item.
#pragma once

#include <QDate>
#include <QString>

namespace db {
class Database;
}

namespace saida {

// The longest number of an import document the NF-e's nDI takes (DI, DSI, DIRE, DUImp).
inline constexpr int kTamanhoNumeroDeclaracao = 15;

struct DeclaracaoImportacao {
    QString nve, nDI;
    QDate dtDI;
    QString locDesemb, ufDesemb;
    QDate dtDesemb;
    QString tpVia;       // two-digit transport way ("01" sea)
    double vrAfrmm = 0;
    QString tpimp;       // form of import, "1" to "3"
    QString cnpjimp;     // digits only
    QString ufimp, cdexp;
    double bcimp = 0, vrad = 0, vrimp = 0, vriof = 0;
    QString cdfab;
};

// Adds the declaration's row for the item of code cdpro and number nrItem of the invoice.
// Runs inside the caller's transaction; throws db::DbError when the row cannot be written.
void GravaDeclaracaoImportacao(db::Database& banco, const DeclaracaoImportacao& d, const QString& serie,
                               const QString& nfnr, const QString& cdpro, double nrItem);

}  // namespace saida
