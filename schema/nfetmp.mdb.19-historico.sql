-- The prices one product was billed to one customer, rebuilt by each opening of the customer's
-- product history from the invoice window; read newest first.
CREATE TABLE hstprod (
    dte TEXT,
    serie TEXT COLLATE NOCASE,
    nfnr TEXT COLLATE NOCASE,
    cfop TEXT COLLATE NOCASE,
    qtde REAL DEFAULT 0,
    vrun REAL DEFAULT 0
);
CREATE INDEX hstprod_dte ON hstprod (dte);
