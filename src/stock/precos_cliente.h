// The prices one product was billed to one customer (frmhistprod_1), opened by the invoice
// window's "HST PRODUTO": the authorised invoices' items of that product for that customer,
// copied into the workstation's scratch table hstprod and shown newest first.
#pragma once

#include "platform/db.h"

#include <QString>

namespace precocli {

// What the invoice window hands over: the customer and the product, codes and names.
struct Pedido {
    QString cdcli;
    QString nmcli;
    QString cdpro;
    QString dspro;
};

// The program folder's scratch database, with hstprod added to one installed before it.
db::DatabasePtr BancoTrabalho();
// Empties hstprod.
void Limpa(db::Database& trabalho);
// Copies into hstprod every item of the product on an authorised invoice of the customer;
// returns how many. A code that is not a whole number names no customer and copies nothing.
int Preenche(db::Database& dados, db::Database& trabalho, const QString& cdcli, const QString& cdpro);

// Opens the window by its name with the hand-over; false when it is not registered.
bool Abre(const Pedido& p);
// The hand-over left for the window, removed as it is taken (empty when it was opened
// otherwise).
Pedido TomaPedido();

}  // namespace precocli
