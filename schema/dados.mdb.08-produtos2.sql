-- Selling units of a product: how many of the product's own unit (qtum) one selling unit
-- holds, and its price. Rows are only added and deleted; a product may repeat a unit name.
CREATE TABLE unidades (
    cdbarra TEXT COLLATE NOCASE,
    nmun TEXT COLLATE NOCASE,
    unmae TEXT COLLATE NOCASE,
    qtuf REAL,
    qtum REAL,
    vr REAL
);
CREATE INDEX unidades_cdbarra ON unidades (cdbarra, nmun);

-- Units of measure with their descriptions, one row per code (register 0190 of the
-- contributions file). The window that keeps it creates it when missing.
CREATE TABLE CadUnidade (
    un TEXT COLLATE NOCASE,
    dsun TEXT COLLATE NOCASE
);
CREATE INDEX CadUnidade_un ON CadUnidade (un);

-- Product kits: one row per item, the rows of a kit sharing idkit.
CREATE TABLE ProdutosKIT (
    idkit TEXT COLLATE NOCASE,
    nmkit TEXT COLLATE NOCASE,
    CdPro TEXT COLLATE NOCASE,
    dspro TEXT COLLATE NOCASE,
    qtde REAL,
    valor REAL
);
CREATE INDEX ProdutosKIT_idkit ON ProdutosKIT (idkit);
CREATE INDEX ProdutosKIT_nmkit ON ProdutosKIT (nmkit);
