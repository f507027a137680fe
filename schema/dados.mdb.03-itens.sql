-- Invoice items: product rows (tipoprod "P") and service rows ("S").
-- Only the columns in use so far; the item-entry windows complete the table.
CREATE TABLE nf_corpo (
    nfnr TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    tipoprod TEXT COLLATE NOCASE,
    cdbarra TEXT COLLATE NOCASE,
    dspro TEXT COLLATE NOCASE,
    pis REAL,
    cofins REAL,
    CstPis REAL,
    CstCf REAL
);
CREATE INDEX nf_corpo_nota ON nf_corpo (nfnr, serie);
CREATE INDEX nf_corpo_cdbarra ON nf_corpo (cdbarra);
