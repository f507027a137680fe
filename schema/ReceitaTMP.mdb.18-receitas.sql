-- The hand-over that the prescription printer reads: the heading of the last issue, its crops
-- and one row per product prescribed. The issue empties and refills the three tables.
CREATE TABLE IdRec (
    nrrec TEXT, dtems TEXT, nrart TEXT, cidems TEXT, ruaems TEXT, nmcli TEXT, ruacli TEXT,
    cidcli TEXT, ufcli TEXT, cepcli TEXT
);
CREATE TABLE Culturas (
    nmcultura TEXT COLLATE NOCASE
);
CREATE TABLE receitas (
    cdpro TEXT, nmcultura TEXT COLLATE NOCASE, dsprincat TEXT, dsdiag TEXT, dspro TEXT COLLATE NOCASE,
    dosagem TEXT, nrapl TEXT, carencia TEXT, Area TEXT, qtde TEXT, modoapl TEXT, epoca TEXT, nrrec TEXT
);
