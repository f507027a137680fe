-- Work list of the product-label window: one row per product entered, every column as text,
-- read in the order the rows were added.
CREATE TABLE TempEtq (
    cdpro TEXT COLLATE NOCASE,
    dspro TEXT COLLATE NOCASE,
    un TEXT COLLATE NOCASE,
    qtde TEXT COLLATE NOCASE,
    valor TEXT COLLATE NOCASE
);
