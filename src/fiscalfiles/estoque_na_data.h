// The stock a product held at the end of a past day, as the fiscal files that declare a stock
// "at" a date take it (block K's K200 on DT_EST, Sintegra's inventory record 74). The program
// keeps no dated record of each stock movement: the register holds the stock as it stands now,
// and the documents that moved it hold the movement with their date. The stock at the end of
// the day is the register's now less what the documents dated after it moved:
// - the product items of the company's own invoices (sales, returns both ways, transfers; a
//   row that moved stock, movest "1", out under tipop "0" and in under "1", in the stock unit it
//   was saved with), dated by their invoice's dte, but those whose stock was given back
//   (cancelled "C", denied "D", voided "I"); a deleted item gave its stock back with its row;
// - the purchase entries that moved stock (movimenta "1"), dated by their entry date (dtl,
//   "Dt.Lançamento"), not by the supplier's issue date: goods issued on 29/12 and entered on
//   04/01 are January's. A row kept without an entry date is dated by its issue date (dte).
// The invoices move the register the invoice window moves: only the own one is followed here
// (the external base of an integration keeps a stock of its own, which these files do not read).
// A quantity typed straight into the register has no date: it counts where it stands now.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

namespace estoquedata {

class EstoqueNaData {
public:
    // Reads once what the documents dated after dia moved, by product.
    EstoqueNaData(db::Database& dados, const QDate& dia);
    // The stock at the end of dia of the product whose register holds atual now. A product with
    // no quantity and no movement since keeps none (Null).
    QVariant quantidade(const QString& codigo, const QVariant& atual) const;

private:
    // Product code (as the register's key compares it, case aside) -> the movement after dia.
    QHash<QString, double> depois_;
};

}  // namespace estoquedata
