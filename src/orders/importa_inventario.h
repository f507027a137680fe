// The inventory file import of the order-billing windows ("Importa Arquivo do Inventário"):
// every line of a fixed-column inventory listing (product code, unit value, quantity) becomes a
// product item of the invoice open in the invoice window, all under one typed CFOP, in place
// of the product items the invoice had.
//
// Each line's product data and rates come from the invoice window's own item entry: its code
// and the CFOP are written into the entry fields, whose lookups fill the rest. The whole file
// is read and every line resolved before the invoice is touched; the old items then go (their
// stock given back as their own deletion would) and the new ones come in one transaction. The
// imported items move no stock and are not marked as having moved it.
#pragma once

#include "invoice/item_nota.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class frmsaida;
class QLineEdit;

namespace pedidos {

// One used line of the file.
struct LinhaInventario {
    int numero = 0;    // line of the file, from 1
    QString codigo;    // columns 1-13, blanks around removed
    double valor = 0;  // columns 51-60: unit value, four decimals
    double qtde = 0;   // columns 62-71: quantity, four decimals
};

struct LeituraInventario {
    bool lido = false;                      // false: the file could not be opened
    QList<LinhaInventario> linhas;          // the lines whose quantity columns hold a number
    std::optional<int> valorInvalido;       // the first such line whose unit value is no number
    // The first line with a unit value whose quantity is no number or is cut short (the line
    // ends before column 71, where a quantity ends): an item line that cannot be read as typed.
    std::optional<int> quantidadeInvalida;
    // The first used line whose unit value, or its total, no currency amount holds.
    std::optional<int> foraDoLimite;
    // The last line when it is not blank and the file ends without its line end: cut short
    // wherever it stops, even where no column above tells.
    std::optional<int> linhaCortada;
    QString erroLeitura;                    // why a read failed midway (lido is false)
};

// Reads the file (Windows-1252; lines end at CR, CR LF or LF). A line is used when columns
// 62-71, as they stand, hold a number in the regional format and the line reaches column 71;
// a line with a unit value (columns 51-60) that is not so is an item line cut short or
// misspelt (quantidadeInvalida); every other line (titles, blank lines) is skipped. A last
// line that is not blank and has no line end is cut (linhaCortada). A file that cannot be
// read to its end is not lido.
LeituraInventario LeInventario(const QString& caminho);

// Replaces the product items of the invoice by the items given, in one transaction: each old
// item is deleted with its stock given back and its import declaration, then the new ones are
// saved in order. An NF-e handed over or settled is left as it is: returns the refusal ("" when
// replaced). Throws db::DbError (nothing changed) when the database fails.
QString SubstituiItensNota(const QString& serie, const QString& nfnr, const QList<saida::ItemNovo>& itens);

// The import run from a billing window: asks the file and the CFOP, resolves every line through
// the invoice window's item entry and replaces the invoice's product items. txtcfop is the
// billing window's box that keeps the CFOP's switches; progresso shows the step under way.
// True when the invoice got the file's items ("Concluído!" shown): the billing window closes.
bool ImportaArquivoInventario(frmsaida& nota, QLineEdit* txtcfop, const std::function<void(const QString&)>& progresso);

}  // namespace pedidos
