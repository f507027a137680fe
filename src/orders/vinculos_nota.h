// What an invoice holds beside its items and their stock: the cooperative's requisitions it
// loaded (with the invoice's cash-book entry) and the orders it billed (Nf_Pedido). An invoice
// that bills nothing (cancelled, denied, voided) lets all of them go, and an item deleted lets go
// the requisitions it carried, in the same transaction as the outcome or the deletion, so that
// the requisitions and orders can be billed again and the cash book keeps no amount that no
// invoice holds.
#pragma once

#include "invoice/item_nota.h"
#include "orders/importacao_requisicoes.h"
#include "platform/db.h"

#include <QString>

namespace vinculos {

class VinculosDaNota {
public:
    // Made before the caller's transaction: it attaches the cooperative's database, which a
    // transaction cannot do.
    explicit VinculosDaNota(db::Database& dados);

    // Inside the caller's transaction: every requisition loaded on the invoice available again
    // and the invoice's cash-book entries removed, and every order link of the invoice gone.
    // The invoice is named by its series and number, with or without leading zeros; an empty
    // number names none. Returns how many requisitions and orders were released.
    int LiberaNota(const QString& serie, const QString& nfnr);

    // Inside the caller's transaction, once an item of product codigo left the invoice: when no
    // item of that product is left on it, the product's requisitions loaded on the invoice are
    // available again, their links gone, and the invoice's cash-book entry takes the amount of the
    // requisitions still loaded (removed when none is). Returns how many were released.
    int LiberaProduto(const QString& serie, const QString& nfnr, const QString& codigo);

private:
    db::Database& dados_;
    importacoes::CooperativaAnexa cooperativa_;
};

// The invoice window's item deletion ("EXCLUI O ITEM ABAIXO"): the product item deleted with its
// stock given back (saida::ExcluiItemProduto) and the requisitions it carried released, in one
// transaction. Throws db::DbError with nothing changed.
saida::ItemExcluido ExcluiItemComVinculos(const QString& serie, const QString& nfnr, double nrItem);

// The requisitions of product codigo loaded on the invoice whose item the invoice window could
// not save: released as LiberaProduto does, in a transaction of their own. Throws db::DbError.
int LiberaRequisicoesSemItem(const QString& serie, const QString& nfnr, const QString& codigo);

}  // namespace vinculos
