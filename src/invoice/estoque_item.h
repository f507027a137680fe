// The product register behind the item entry of the invoice window and the stock an item
// moves. The register is produtos of dados.mdb, or of the external database of the sales
// system when that is switched on (Var.UsaBaseExterna "S"), in one of its two layouts:
// "00" products keyed by ref with the stock in qtfm, "01" keyed by cdbarra with the stock in
// qtde (Var.TipoIntegracao). Free of widgets.
#pragma once

#include "platform/db.h"

#include <QString>
#include <optional>

namespace saida {

enum class LayoutProdutos { Proprio, Externo00, Externo01, Nenhum };

struct CadastroProdutos {
    LayoutProdutos layout = LayoutProdutos::Nenhum;
    QString chave;    // key column: "cdbarra" or "ref"
    QString estoque;  // stock column: "qtde" or "qtfm"

    // The register the settings name. Nenhum: the external database with a layout code other
    // than "00" and "01", where no product can be found.
    static CadastroProdutos Atual();
    // The own register of dados.mdb, whatever the settings say (the purchase entry keeps its
    // stock and cost there).
    static CadastroProdutos Proprio();

    bool valido() const { return layout != LayoutProdutos::Nenhum; }
    // The database file of the register. Throws db::DbError when it cannot be opened.
    db::DatabasePtr banco() const;
    // The first product with that key (in key order), as an updatable record set positioned on
    // it; Eof() when there is none. One indexed query, whatever the size of the register.
    db::Recordset Abre(const QString& codigo) const;
    // The stock of the first product with that key; nullopt when there is none.
    std::optional<double> Estoque(const QString& codigo) const;
    // Adds delta to the stock of the first product with that key, as one statement (two
    // workstations moving the same product never lose each other's movement), through banco,
    // where the register's produtos are in the schema named: "main" on its own file, or the
    // name under which banco attached it. With custo, the same statement replaces the
    // product's cost (column custo). Returns false when the product is not there.
    bool Movimenta(db::Database& banco, const QString& esquema, const QString& codigo, double delta,
                   std::optional<double> custo = std::nullopt) const;
    // Movimenta's statement (parameters: delta, [custo,] key).
    QString SqlMovimenta(const QString& esquema = QStringLiteral("main"), bool comCusto = false) const;
};

// How many stock units one unit of sale of the product holds: qtum / qtuf of the last unit of
// the product (unidades of dados.mdb, by code) whose name equals un (both trimmed), qtum
// alone when qtuf is empty or not above 0; 1 when the product has no such unit or its qtum is 0. The item save and the item deletion use the
// same rule, so that a deletion gives back exactly what the save took.
double FatorUnidade(const QString& codigo, const QString& un);
// The same factor as an expression on a row of unidades (null when qtum is), for a select.
QString SqlFatorUnidade();

// The stock change of an item: type "0" (outgoing) takes the quantity out, "1" (incoming)
// puts it in; nullopt for any other type (the stock is not moved).
std::optional<double> VariacaoEstoque(const QString& tipoOperacao, double quantidadeEstoque);

}  // namespace saida
