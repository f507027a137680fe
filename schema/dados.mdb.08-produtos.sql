-- Products: one row per product. cdpro is the counter the database gives; cdbarra, typed by
-- the clerk, is the code the rest of the system finds a product by. natrec holds 3 characters
-- of the authority's table for the product's situation code; older databases get it from the
-- product window and the contributions window.
CREATE TABLE produtos (
    cdpro INTEGER PRIMARY KEY AUTOINCREMENT,
    cdbarra TEXT COLLATE NOCASE,
    ref TEXT COLLATE NOCASE,
    cdgtin TEXT COLLATE NOCASE,
    dspro TEXT COLLATE NOCASE,
    un TEXT COLLATE NOCASE,
    ncm TEXT COLLATE NOCASE,
    cest TEXT COLLATE NOCASE,
    origem TEXT COLLATE NOCASE,
    st TEXT COLLATE NOCASE,
    cfop TEXT COLLATE NOCASE,          -- the CSOSN
    Icms REAL,
    rbcicms REAL,
    iva REAL,
    ipi REAL,
    cstpis REAL,
    pis REAL,
    cstcf REAL,
    cofins REAL,
    peribt REAL,
    pfcp REAL,
    qtribicm REAL,
    icmadrem REAL,
    custo REAL,
    margem REAL,
    venda REAL DEFAULT 0,
    genero TEXT COLLATE NOCASE,
    pesob REAL,
    pesol REAL,
    nrconv TEXT COLLATE NOCASE,
    cdanp TEXT COLLATE NOCASE,
    ufanp TEXT COLLATE NOCASE,
    descanp TEXT COLLATE NOCASE,
    pglpp REAL,
    pgnn REAL,
    pgni REAL,
    vpart REAL,
    qtde REAL DEFAULT 0,
    cf TEXT COLLATE NOCASE DEFAULT '0',  -- "0" active; "1" inactive
    natrec TEXT COLLATE NOCASE           -- nature of the revenue without PIS/COFINS (codes 04 to 09)
);
CREATE INDEX produtos_cdbarra ON produtos (cdbarra);
CREATE INDEX produtos_dspro ON produtos (dspro);
CREATE INDEX produtos_ncm ON produtos (ncm);

-- Natural and chilled sale prices per product code (produtos.cdbarra).
CREATE TABLE TabPrecoNG (
    cdpro TEXT COLLATE NOCASE,
    VRn REAL,
    VRg REAL
);
CREATE INDEX TabPrecoNG_cdpro ON TabPrecoNG (cdpro);
