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
#include <QStringList>

namespace vinculos {

// When the cooperative's database is out of reach (its file on another machine that is off),
// what an outcome or a deletion lets go of it is kept as a pending release in dados.mdb, in the
// same transaction, and done when the database is back: at start-up, when the invoice window or
// the requisitions import opens, and whenever the links are released again. The clerk is told
// what is waiting until then.
class VinculosDaNota {
public:
    // Made before the caller's transaction: it attaches the cooperative's database, which a
    // transaction cannot do. With the database reachable, the releases left waiting are done
    // first, in a transaction of their own.
    explicit VinculosDaNota(db::Database& dados);

    // Inside the caller's transaction: every requisition loaded on the invoice available again
    // and the invoice's cash-book entries removed, and every order link of the invoice gone.
    // The invoice is named by its series and number, with or without leading zeros; an empty
    // number names none. Returns how many requisitions and orders were released. With the
    // cooperative out of reach, the order links go and the requisitions wait.
    int LiberaNota(const QString& serie, const QString& nfnr);

    // Inside the caller's transaction, once an item of product codigo left the invoice: when no
    // item of that product is left on it, the product's requisitions loaded on the invoice are
    // available again, their links gone, and the invoice's cash-book entry takes the amount of the
    // requisitions still loaded (removed when none is). Returns how many were released. With the
    // cooperative out of reach, they wait.
    int LiberaProduto(const QString& serie, const QString& nfnr, const QString& codigo);

    // The cooperative's database is out of reach: what is released now waits.
    bool foraDeAlcance() const { return cooperativa_.foraDeAlcance(); }
    const QString& caminhoCooperativa() const { return cooperativa_.caminho(); }
    // Why what waited is still waiting: the database out of reach, or the release's failure.
    QString motivoPendentes() const { return foraDeAlcance() ? cooperativa_.motivo() : erroPendentes_; }

private:
    void Aguarda(const QString& serie, const QString& nfnr, const QString& codigo);
    void LiberaPendentes();

    db::Database& dados_;
    importacoes::CooperativaAnexa cooperativa_;
    QString erroPendentes_;
};

// The releases left waiting, done now when the cooperative's database is back.
struct Pendencias {
    int liberadas = 0;      // pending releases done now
    QStringList restantes;  // what still waits, one line each in the clerk's words
    QString caminho;        // the cooperative's database as the configuration names it
    QString motivo;         // why it is out of reach
};
Pendencias LiberaPendentes(const db::DatabasePtr& banco);

// What the clerk is told of the releases still waiting; empty when none waits.
QString AvisoPendencias(const Pendencias& p);

// At start-up and when the invoice window or the requisitions import opens: the releases
// waiting are done when the cooperative is back, and what still waits is told (empty when
// nothing does). Never throws: a failure leaves them waiting and is told.
QString LiberaPendentesEAvisa(const db::DatabasePtr& banco);

// The invoice window's item deletion ("EXCLUI O ITEM ABAIXO"): the product item deleted with its
// stock given back (saida::ExcluiItemProduto) and the requisitions it carried released, in one
// transaction. Throws db::DbError with nothing changed.
saida::ItemExcluido ExcluiItemComVinculos(const QString& serie, const QString& nfnr, double nrItem);

// The requisitions of product codigo loaded on the invoice whose item the invoice window could
// not save: released as LiberaProduto does, in a transaction of their own. Throws db::DbError.
int LiberaRequisicoesSemItem(const QString& serie, const QString& nfnr, const QString& codigo);

}  // namespace vinculos
