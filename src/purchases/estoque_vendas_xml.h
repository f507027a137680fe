// A captured NF-e posted into the sibling sales system instead of the purchase entry: one
// purchase line per item in compras and one stock movement in hstmovest of the sales
// database papel.mdb (data folder), the item's quantity added to its product's stock, and the
// invoice's identity handed to the other XML windows in xmlimport.txt. Free of widgets.
#pragma once

#include "platform/db.h"

#include <QString>

namespace compras {

// The invoice as the capture window shows it.
struct NotaVendasXml {
    QString codFornecedor;  // the supplier's code in the sales system
    QString nomeFornecedor;
    QString nf, serie, modelo;
    QString dte;            // the emission date as shown
    QString usuario;        // the user logged in
};

// The supplier as the sales system's compras keeps it: the code in six digits, "|", the first
// 30 characters of the name.
QString NomeForVendas(const QString& codigo, const QString& nome);

// Posts every item of nfitem; the stock table is named by line 1 of banconfe.txt of the data
// folder ("NT...": estoque of dados.mdb by cdpro; otherwise produtos of the dados.mdb in the
// folder it names, by cdbarra). The sales rows and the stock are written in one transaction
// of papel.mdb with the stock's file attached, and committed as one: a failure at any point,
// the commit included, posts nothing in either file.
// Returns "" when done, else the message to show; throws db::DbError when a database fails.
QString AtualizaEstoqueXml(db::Database& tmp, const NotaVendasXml& nota);

}  // namespace compras
