// A production order of the sales database (opdados: the finished product; opcorpo: the raw
// materials) brought into the open invoice as the stock entries of a kit assembly: CFOP 1926
// puts the finished product into stock, 5926 takes the raw materials out. Free of widgets.
//
// The conclusion is one unit of work: items and stock moves all go in, or none. A product
// that left the register leaves its item unmoved, and the clerk is told. The items an
// earlier conclusion of the same order wrote in this invoice are replaced (their stock given
// back), so that concluding one order twice does not move its stock twice.
#pragma once

#include "orders/gravador_itens.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace importacoes {

// A product of the order that the register does not hold: skipped by the load.
struct ProdutoIgnorado {
    QString cdpro, dspro;
};

struct CargaOrdem {
    int linhas = 0;
    QString produtoFabricado;  // "code - name" of the last header row; empty when none
    QList<ProdutoIgnorado> ignorados;
};

// Empties the work table and loads the order's rows of the type ("1926" the header rows,
// "5926" the body rows in name order; any other type none). simplesNacional: CST 400, else 40.
// Throws db::DbError with the work table as it was.
CargaOrdem CarregaOrdemProducao(db::Database& trabalho, db::Database& vendas, db::Database& dados,
                                const QString& tipo, const QString& nrop, bool simplesNacional);

// The reclassification note of the invoice.
QString NotaOrdemProducao(const QString& tipo, const QString& nrop, const QString& produto, const QString& nf,
                          const QString& serie, const QString& dte);

struct ResultadoOrdem {
    QString recusa;  // why nothing was written: the invoice can no longer be changed ("" when written)
    int itens = 0;
    // The rows whose product left the register, in name order: written all the same, their
    // stock unmoved and the item marked as moving none.
    QStringList semEstoque;
};

// Writes the work rows (in name order) as untaxed items of the invoice with their stock moves,
// numbered on after the invoice's last item and marked with the order number. The items the
// same order wrote of the same type before are replaced, their stock given back; another
// order's items and items keyed by hand stay. An NF-e handed over or settled takes nothing
// (recusa), nor does an invoice holding an item of the other direction, nor rows loaded under
// another type. The items carry PIS/COFINS 49 (an exit) or 98 (an entry): a reclassification is
// no revenue and gives no credit. Throws db::DbError with nothing written.
ResultadoOrdem GravaOrdemProducao(db::Database& trabalho, const pedidos::NotaAberta& nota, const QString& tipo,
                                  const QString& nrop);

}  // namespace importacoes
