-- What the XML windows of the purchases read out of suppliers' NF-e files before the clerk
-- acts on it. A workspace, not a record: emptied when a capture starts, is cancelled or used.
-- Numbers are stored as numbers, converted from the file's decimal-point text.

-- The header of one captured file; the totals are the sums of its items.
CREATE TABLE nfdados (
    nf TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    dte TEXT,
    Chave TEXT COLLATE NOCASE,
    NMArq TEXT,
    BcIcm REAL,
    VrIcm REAL,
    bcicmst REAL,
    vricmst REAL,
    vripi REAL,
    VRFRETE REAL,
    VRSEG REAL,
    vroutro REAL,
    VRDESC REAL,
    vrprod REAL,
    vrnf REAL
);

-- One item of a captured file, in file order; cditem counts from 1 in each file.
CREATE TABLE nfitem (
    cditem INTEGER,
    cdproi TEXT COLLATE NOCASE,
    dsproi TEXT COLLATE NOCASE,
    cdpro TEXT COLLATE NOCASE,
    cean TEXT COLLATE NOCASE,
    cdgtin TEXT COLLATE NOCASE,
    dspro TEXT COLLATE NOCASE,
    ncm TEXT COLLATE NOCASE,
    cfop TEXT COLLATE NOCASE,
    un TEXT COLLATE NOCASE,
    qtde REAL,
    vrun REAL,
    vrtl REAL,
    VRFRETE REAL,
    VRDESC REAL,
    vroutro REAL,
    VRSEG REAL,
    orig TEXT COLLATE NOCASE,
    Cst TEXT COLLATE NOCASE,
    bcicms REAL,
    icm REAL,
    vricms REAL,
    bcicmst REAL,
    iva REAL,
    vrst REAL,
    cstipi TEXT COLLATE NOCASE,
    ipi REAL,
    vripi REAL,
    cstpis TEXT COLLATE NOCASE,
    pis REAL,
    vrpis REAL,
    cstcf TEXT COLLATE NOCASE,
    pcf REAL,
    vrcf REAL,
    chave TEXT COLLATE NOCASE,
    -- The item's ST rate (pICMSST) where the supplier withheld the ST, and the ST withheld
    -- before that the supplier declared where it sold goods already under ST (vBCSTRet, pST,
    -- vICMSSubstituto, vICMSSTRet).
    picmsst REAL,
    bcstret REAL,
    pst REAL,
    vicmssubst REAL,
    vicmsstret REAL,
    -- The share of the ICMS base reduced (pRedBC).
    rbcicms REAL
);

-- One recipient of a captured file (not the party register of dados.mdb).
CREATE TABLE Clientes (
    razao TEXT COLLATE NOCASE,
    fantasia TEXT COLLATE NOCASE,
    cpf TEXT COLLATE NOCASE,
    RG TEXT COLLATE NOCASE,
    rua TEXT COLLATE NOCASE,
    nr TEXT COLLATE NOCASE,
    bairro TEXT COLLATE NOCASE,
    cep TEXT COLLATE NOCASE,
    cidade TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE,
    fone TEXT COLLATE NOCASE,
    cmun TEXT COLLATE NOCASE,
    email TEXT COLLATE NOCASE,
    -- The file the recipient was captured from, named when the registration refuses it.
    arquivo TEXT COLLATE NOCASE
);
