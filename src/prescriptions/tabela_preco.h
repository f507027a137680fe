// The price table of the products that have a prescription template: one fixed-width line per
// product and the paged report the report wizard turns into PDF. Free of widgets.
#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace receituario {

// "Produto|UN|Valor|Código|VRC." in the fields' widths.
QString TituloTabelaPreco();
// One line per distinct template code that has a product, in the order the codes are read.
QStringList LinhasTabelaPreco(db::Database& dados);
// The report: pages of nine header lines, 18 body lines (empty ones fill the last page) and a
// closing "_" rule, a form-feed line between pages.
QStringList RelatorioTabelaPreco(const QStringList& linhas, const QString& tituloPrincipal, const QDateTime& agora);

}  // namespace receituario
