-- Purchase entries, one row per item of a supplier's invoice; every row repeats the header.
-- An invoice is the rows of one cdfor, nrnf and serie. ok: "N" open, "S" posted. movimenta:
-- the incoming CFOP's text ("1 - Sim" / "0 - Não"); a first "1" means the row moved stock.
-- nrnf is text of any length (numbers keep their leading zeros).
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
    ok TEXT COLLATE NOCASE,
    -- The cost of the product that the save of the row replaced by its unit value (null when
    -- the save set no cost): a cancelled item gives it back unless a later purchase set another.
    custoant REAL,
    -- The ICMS-ST the supplier's NF-e declared on the item, as captured: the ST base, the rate
    -- the final consumer bears (pST), the substitute's own ICMS and the ST withheld, for the
    -- item's whole quantity. What a later exit of the goods under CST 60 or CSOSN 500 declares
    -- as retained before, shared out by its quantity. Null on rows keyed by hand or without ST.
    bcstret REAL,
    pst REAL,
    vicmssubst REAL,
    vicmsstret REAL,
    -- What the supplier's NF-e declared of the item's own ICMS, as captured: its base (vBC, the
    -- reduction, freight and other expenses in it), the ICMS and the share of the base reduced
    -- (pRedBC), for the item's whole quantity; and the NF-e's access key. A return to the
    -- supplier declares their share. Null on rows keyed by hand.
    bcicms REAL,
    vricms REAL,
    rbcicms REAL,
    chave TEXT COLLATE NOCASE
);
CREATE INDEX entrada_cdbarra ON entrada (cdbarra);
-- The purchase window finds an invoice on every keystroke of its series.
CREATE INDEX entrada_nota ON entrada (cdfor, nrnf, serie);
