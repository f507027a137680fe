// Saving and deleting a product item of an invoice with its stock movement, free of widgets.
// Several workstations add items to the shared dados.mdb at once, also to the same invoice:
// the item number is taken inside the write transaction (a unique index backs it), and the
// row, the GTIN write-back and the stock movement are one unit of work, also with the external
// product base in a file of its own.
#pragma once

#include "invoice/estoque_item.h"
#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace saida {

struct ItemNovo {
    QString serie, nfnr;
    // Fills the new nf_corpo row (every column but NrItemNF, serie, nfnr and tipoprod).
    std::function<void(db::Recordset&)> preenche;
    QString codigo;                 // product key in the register
    std::optional<QString> gtin;    // written back to the own register once the row is in
    std::optional<double> variacao; // stock movement in stock units (nullopt: none)
    // Runs inside the same transaction once the item number is known, before the row is written
    // (the item's import declaration, which its taxes read), so that a failed save leaves nothing
    // behind.
    std::function<void(db::Database&, double nrItem)> junto;
};

struct ItemGravado {
    double nrItem = 0;
    bool produtoAchado = true;  // false: the stock could not be moved (no such product)
};

// Throws db::DbError when nothing was saved, with the database's reason. A row whose stock
// could not be moved (no such product) is left with movest "0 - Não" ("0" where the writer
// stored the one-character switch): it records what was moved.
ItemGravado GravaItemProduto(const ItemNovo& item);

// The stock movement that gives back exactly what saving the item took: the stored unit
// factor (qtum, or the product's current one for rows saved before it was kept) and the
// operation's direction. nullopt when the save moved no stock.
std::optional<double> DevolucaoEstoqueItem(const QString& movest, const QString& tipop, double qtde,
                                           double qtumGravado, const QString& codigo, const QString& un);

// The register's produtos as seen through dados: attached under "produtos_externos" while this
// lives when the register is a file of its own, "main" otherwise. Made before the transaction
// it serves (a file cannot be attached inside one).
class ProdutosDaNota {
public:
    ProdutosDaNota(db::Database& dados, const CadastroProdutos& cadastro);
    const QString& esquema() const { return esquema_; }

private:
    QString esquema_ = QStringLiteral("main");
    std::optional<db::Anexo> anexo_;
};

// Gives back, through dados and inside the caller's transaction, the stock every product item
// of the invoice took when it was saved (DevolucaoEstoqueItem). Returns the codes of the items
// whose product is not in the register (their stock could not be given back).
QStringList DevolveEstoqueDaNota(db::Database& dados, const CadastroProdutos& cadastro, const ProdutosDaNota& produtos,
                                 const QString& serie, const QString& nfnr);
// The reverse: takes again what the saves of the invoice's product items took, as rows put back
// whose stock was given back. Returns the same codes.
QStringList RetomaEstoqueDaNota(db::Database& dados, const CadastroProdutos& cadastro, const ProdutosDaNota& produtos,
                                const QString& serie, const QString& nfnr);

struct ItemExcluido {
    bool excluido = false;      // false: the row was no longer there (another workstation)
    bool produtoAchado = true;
};

// Deletes the product item nrItem of the invoice (and its import declaration) and gives its
// stock back, reading the row again inside the transaction.
ItemExcluido ExcluiItemProduto(const QString& serie, const QString& nfnr, double nrItem);

// The transaction of an item's work. With the external product base (another file), that
// file is attached to the dados.mdb connection, so that the item and its stock are committed
// together or not at all; a transaction of this kind that is already open (an import that
// saves its items one by one) lends its attachment to those nested in it.
class TransacaoItem {
public:
    explicit TransacaoItem(const CadastroProdutos& cadastro);
    db::Database& dados() { return *dados_; }
    const db::DatabasePtr& banco() const { return dados_; }
    // The register's stock movement (CadastroProdutos::Movimenta) inside this transaction.
    bool Movimenta(const QString& codigo, double delta, std::optional<double> custo = std::nullopt);
    void Commit();

private:
    CadastroProdutos cadastro_;
    db::DatabasePtr dados_;
    QString esquema_ = QStringLiteral("main");
    // Declared before the transaction: detached only once the transaction has ended.
    std::optional<db::Anexo> anexo_;
    std::optional<db::Transaction> t_;
};

}  // namespace saida
