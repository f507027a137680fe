-- Purchase entries, one row per item. Only the columns in use so far (the opening stock of a
-- new product); the purchase windows complete the table.
CREATE TABLE entrada (
    cfop TEXT COLLATE NOCASE,
    cfopro TEXT COLLATE NOCASE,
    cfopnf TEXT COLLATE NOCASE,
    cdfor INTEGER,
    nmfor TEXT COLLATE NOCASE,
    nrnf TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    dte TEXT,
    dts TEXT,
    dtl TEXT,
    cdpro INTEGER,
    cdbarra TEXT COLLATE NOCASE,
    dspro TEXT COLLATE NOCASE,
    un TEXT COLLATE NOCASE,
    Icms REAL,
    ipi REAL,
    qtde REAL,
    vru REAL,
    vrt REAL,
    movimenta TEXT COLLATE NOCASE,
    cdcli INTEGER,
    ok TEXT COLLATE NOCASE
);
CREATE INDEX entrada_cdbarra ON entrada (cdbarra);
