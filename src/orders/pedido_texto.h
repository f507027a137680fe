// The order text files that the furniture-trade system leaves in the issuing company's folder,
// one order a file, free of widgets. Lines by their first character (case counts): "P" the
// order number (characters 2 to 11), "C" the customer code (characters 2 to 11 of the first
// "|" field), "I" an item: the product reference (characters 2 to 16 of the first field), the
// quantity (field 3) and the unit value (field 4) in the regional number format. Other lines
// are skipped; a later "P" or "C" line replaces an earlier one. Every line ends with its line
// end: a file whose last line stops without it was cut there (a copy or a transfer that
// stopped), and that line may have lost the end of its last field ("12" of "1250").
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace pedidos {

struct ItemPedidoTexto {
    int linha = 0;      // line of the file, from 1
    QString ref;        // as read (not trimmed)
    double qtde = 0;
    double vrun = 0;
};

struct PedidoTexto {
    bool lido = false;                // false: the file could not be opened or read to its end
    QString erroLeitura;              // why a read failed midway
    std::optional<QString> numero;    // the "P" line's order number, as read
    std::optional<QString> cliente;   // the "C" line's customer code, as read
    QList<ItemPedidoTexto> itens;
    // "I" lines without a quantity and unit value of their own (fewer than five fields, or
    // fields that hold no number): they are not items. One whose field holds something that
    // does not read also refuses the order (recusa).
    QList<int> itensIncompletos;
    // The first item line whose quantity, unit value or total no currency amount holds.
    std::optional<int> foraDoLimite;
    // What refuses the whole order: the first item line whose quantity or unit value is written
    // but does not read as a number ("1O"), or else the last line cut (the file ends in it
    // without its line end). The line, from 1, and why, as the clerk is told.
    struct Recusa {
        int linha = 0;
        QString motivo;
    };
    std::optional<Recusa> recusa;
};

PedidoTexto LePedidoTexto(const QString& caminho);

// The order file named, when it lies right in the folder: a name with a folder part is refused,
// so nothing outside the company's folder is ever deleted. None when refused.
std::optional<QString> ArquivoNaPasta(const QString& pasta, const QString& nome);

}  // namespace pedidos
