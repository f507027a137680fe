// The purchase entries of entrada, free of widgets: one row per item of a supplier's invoice,
// every row repeating the header. An invoice is the rows of one supplier code, number and
// series. Saving an item whose CFOP moves stock raises the product's stock and replaces its
// cost; deleting it gives the stock back. Row and stock are one unit of work, and the stock is
// moved by an increment in the statement itself, so two workstations entering purchases of the
// same product never lose each other's quantities.
#pragma once

#include "invoice/impostos_item.h"
#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>

namespace compras {

// The data folder's place for the suppliers' NF-e XML files, ending in '/'.
QString PastaXmlCompras(const QString& pastaDados);

// A party list entry: the name cut or padded to 40 characters, "|", the code. The name is
// characters 1 to 40, the code the 50 characters from position 42.
QString EntradaParte(const QString& nome, const QVariant& codigo);
QString NomeDaEntrada(const QString& entrada);
QString CodigoDaEntrada(const QString& entrada);

// A movimenta text ("1 - Sim") whose first character is "1": the item moves stock.
bool MovimentaEstoque(const QString& movimenta);

// An SQL condition with its values.
struct Condicao {
    QString sql;
    QVariantList params;
};
// The rows of one invoice: the supplier code as the list gives it (a plain code, or a pattern
// with the old wildcards), the number and the whole series.
Condicao CondicaoNota(const QString& codigoFornecedor, const QString& nrnf, const QString& serie);

// The header of the first row of an invoice found by supplier, number and the first three
// characters of the stored series; nullopt when the invoice has no rows.
struct CabecalhoNota {
    QString ok;
    QDate dte, dts, dtl;
    QString cfop;
    QVariant cdcli;
};
std::optional<CabecalhoNota> ProcuraNota(db::Database& d, const QString& codigoFornecedor,
                                         const QString& nrnf, const QString& serie);

// The record source of the invoice's item list (rows with their rowid as rid).
Condicao FonteItens(const QString& codigoFornecedor, const QString& nrnf, const QString& serie);

struct TotaisNota {
    int itens = 0;
    double qtde = 0;
    double valor = 0;
};
// Counts the rows of the record set and adds up qtde and vrt.
TotaisNota SomaItens(db::Recordset& rs);

// One item as the window saves it; every column of entrada.
struct ItemEntrada {
    QString cfop;
    qlonglong cdfor = 0;
    QString nmfor, nrnf, serie;
    QDate dte, dts, dtl;
    QVariant cdpro;
    QString cdbarra, dspro, un, cfopro, cfopnf;
    QVariant icms, ipi;
    double qtde = 0, vru = 0, vrt = 0;
    QString movimenta;
    qlonglong cdcli = 0;
    // The cost is set whatever the quantity (a captured NF-e's item); a keyed item sets it only
    // for a quantity above zero (a return keeps the cost).
    bool custoSempre = false;
    // The ICMS-ST the supplier's NF-e declared on the item (a captured file's), for its whole
    // quantity; nullopt on an item keyed by hand or without ST.
    std::optional<saida::StRetido> st;
    // What the supplier's NF-e declared of the item's own ICMS (a captured file's), for its whole
    // quantity: the base as declared (vBC), the ICMS and the share of the base reduced (pRedBC);
    // nullopt on an item keyed by hand. And the NF-e's access key ("" when none is known).
    struct IcmsDeclarado {
        double base = 0, valor = 0, reducao = 0;
    };
    std::optional<IcmsDeclarado> icmsDeclarado;
    QString chave;
};

struct ItemGravado {
    qint64 linha = 0;
    bool produtoAchado = true;  // false: the item moves stock but its product is not there
};
// Adds the row (ok "N") and, when the item moves stock, raises the product's stock by the
// quantity and, for a quantity above zero (any, with custoSempre), sets its cost to the unit value, in one
// transaction. A row whose product is not there moved nothing and is stored with movimenta
// "0 - Não". Throws db::DbError when nothing was saved.
ItemGravado GravaItemEntrada(const ItemEntrada& item);

struct ItemExcluido {
    bool excluido = false;      // false: the row was no longer there (another workstation)
    bool produtoAchado = true;
    QString cdpro, dspro;       // of the deleted row, for the message when no product was found
};
// Deletes the row and gives back exactly the stock its save added (the row's own movimenta
// and quantity, read again inside the transaction). The cost the save replaced comes back
// when the product still carries the save's cost and no later purchase row of it set a cost;
// otherwise the product keeps the cost of its latest purchase.
ItemExcluido ExcluiItemEntrada(qint64 linha);

// Posts every row of the invoice (ok "S"); the number of rows posted.
int EncerraNota(db::Database& d, const QString& codigoFornecedor, const QString& nrnf,
                const QString& serie);

// The invoice number column as a text column without a width: numbers of any length keep
// every character, leading zeros included. True when it changed the table.
bool AmpliaNumeroNF(db::Database& d);

}  // namespace compras
