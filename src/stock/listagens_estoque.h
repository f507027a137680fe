// The listings of the product register: stock (by stock filter), inventory (products in
// stock with their value) and register data. Each gives the whole text of its report, pages
// and totals included, ready for the report wizard; none touches a widget.
#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <optional>
#include <QString>
#include <QStringList>

namespace estoque {

// Stock filters of the stock listing: '0' every product, '1' positive, '2' negative, '3' zero.
QStringList RelatorioEstoque(db::Database& dados, QChar filtro, const QString& tituloPrincipal,
                             const QDateTime& agora);
// Products with stock above zero, their stock value from the stored quantity and cost, and
// the count and value total.
QStringList RelatorioInventario(db::Database& dados, const QString& tituloPrincipal);
// Every product with its tax codes and rates, and the count of products.
QStringList RelatorioCadastro(db::Database& dados, const QString& tituloPrincipal, const QDateTime& agora);

// The answer to the stock listing's prompt as its filter; nothing when it is none of "0" to "5".
std::optional<QChar> FiltroDaResposta(const std::optional<QString>& resposta);

}  // namespace estoque
