// The listings of the product history window: the movement of one product over a period and
// the best-seller ranking. Each gives the lines the window shows in its list, prints and
// exports; none touches a widget. The closing message ("Concluído!" or "OK") is the window's.
#pragma once

#include "platform/db.h"
#include "reports/historico_nfs.h"

#include <QString>
#include <QStringList>

namespace movprod {

using Periodo = histnfs::Periodo;

// Purchase entries of the product (filter "0"): posted entries of the period by date.
QStringList ListaCompras(db::Database& dados, const QString& codigo, const Periodo& p);
// Outgoing (filter "1") and incoming (filter "3") product items of authorised invoices.
// Both first bring every item's state letter in line with its invoice header.
QStringList ListaSaidasNfe(db::Database& dados, const QString& codigo, const Periodo& p);
QStringList ListaEntradasNfe(db::Database& dados, const QString& codigo, const Periodo& p);
// Every item of the period's authorised invoices (filter "4"), of one product or, when the
// code is blank, of all, by product, CFOP and date.
QStringList ListaNfeDetalhada(db::Database& dados, const QString& codigo, const Periodo& p);
// Best-seller ranking (filter "2"): quantity and value sold per product code, largest
// quantity first, then the totals. produtos is the window's product source (the data
// folder's database, or the external one).
QStringList ResumoTotalVendido(db::Database& dados, db::Database& produtos, const Periodo& p);

// Copies each invoice header's state letter onto its items (one transaction).
void AtualizaSituacaoItens(db::Database& dados);

}  // namespace movprod
