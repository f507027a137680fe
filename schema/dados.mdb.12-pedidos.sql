-- The order billing asks whether an order was billed before by its number.
CREATE INDEX nf_pedido_nrv ON Nf_Pedido (nrv);

-- What an invoice that bills nothing (cancelled, denied, voided) or an item deleted could not let
-- go while the cooperative's database was out of reach: its requisitions and its cash-book entry,
-- released when the database is back. A blank cdpro is the whole invoice, a code that product's
-- requisitions.
CREATE TABLE vinculos_pendentes (
    serie TEXT COLLATE NOCASE,
    nfnr TEXT COLLATE NOCASE,
    cdpro TEXT COLLATE NOCASE,
    desde TEXT
);
CREATE UNIQUE INDEX vinculos_pendentes_nota ON vinculos_pendentes (serie, nfnr, cdpro);
