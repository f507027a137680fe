-- Invoice items: product rows (tipoprod "P") and service rows ("S"), each carrying every tax
-- field of the item. Amount columns default to 0: the histories and the NF-e writer add them up.
CREATE TABLE nf_corpo (
    NrItemNF REAL,
    nfnr TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    tipoprod TEXT COLLATE NOCASE,
    xNPed TEXT COLLATE NOCASE,
    xnitped TEXT COLLATE NOCASE,
    cest TEXT COLLATE NOCASE,
    cdanp TEXT COLLATE NOCASE,
    ufanp TEXT COLLATE NOCASE,
    cf TEXT COLLATE NOCASE,
    cdgtin TEXT COLLATE NOCASE,
    PPIS REAL DEFAULT 0,
    PCOFINS REAL DEFAULT 0,
    cstpis TEXT COLLATE NOCASE,
    cstcf TEXT COLLATE NOCASE,
    pis REAL DEFAULT 0,
    cofins REAL DEFAULT 0,
    ok TEXT COLLATE NOCASE,
    icmSN REAL DEFAULT 0,
    vrcred REAL DEFAULT 0,
    dte TEXT,
    dts TEXT,
    infocompl TEXT COLLATE NOCASE,
    ncm TEXT COLLATE NOCASE,
    pesob REAL DEFAULT 0,
    pesol REAL DEFAULT 0,
    lc TEXT COLLATE NOCASE,
    st TEXT COLLATE NOCASE,
    origem TEXT COLLATE NOCASE,
    cdpro TEXT COLLATE NOCASE,
    cdbarra TEXT COLLATE NOCASE,
    dspro TEXT COLLATE NOCASE,
    un TEXT COLLATE NOCASE,
    cfop TEXT COLLATE NOCASE,
    Icms REAL DEFAULT 0,
    calcicms TEXT COLLATE NOCASE,
    rbcicms REAL DEFAULT 0,
    bcicms REAL DEFAULT 0,
    vricms REAL DEFAULT 0,
    pfcp REAL DEFAULT 0,
    vfcp REAL DEFAULT 0,
    ipi REAL DEFAULT 0,
    calcipi TEXT COLLATE NOCASE,
    vripi REAL DEFAULT 0,
    calcst TEXT COLLATE NOCASE,
    iva REAL DEFAULT 0,
    bcicmsst REAL DEFAULT 0,
    vricmsst REAL DEFAULT 0,
    calciss TEXT COLLATE NOCASE,
    iss REAL DEFAULT 0,
    vriss REAL DEFAULT 0,
    exigiss TEXT COLLATE NOCASE,
    incfisciss TEXT COLLATE NOCASE,
    movest TEXT COLLATE NOCASE,
    tipop TEXT COLLATE NOCASE,
    vda TEXT COLLATE NOCASE,
    retrem TEXT COLLATE NOCASE,
    rement TEXT COLLATE NOCASE,
    qtde REAL DEFAULT 0,
    qtum REAL,
    vru REAL DEFAULT 0,
    vrt REAL DEFAULT 0,
    peribt REAL DEFAULT 0,
    vrimp REAL DEFAULT 0,
    pIbtEstado REAL DEFAULT 0,
    pIbtFed REAL DEFAULT 0,
    pIbtMun REAL DEFAULT 0,
    VRFRETE REAL DEFAULT 0,
    VRSEG REAL DEFAULT 0,
    VRDESC REAL DEFAULT 0,
    VROUT REAL DEFAULT 0,
    -- Whether the freight and the other expenses spread on the item are in its ICMS base ("S"
    -- when the clerk answered "Destacar no ICMS?" with Yes): a later spread or discount taxes
    -- the item again from all of its shares.
    bcfrete TEXT COLLATE NOCASE,
    bcout TEXT COLLATE NOCASE,
    -- The order an item came from (null for the items keyed by hand): the number of a
    -- production order or "PV" followed by the number of the calling program's order.
    -- Concluding or importing that order again replaces its own items only.
    nrop TEXT COLLATE NOCASE,
    -- The ICMS-ST rate of the item (pICMSST): the destination state's internal rate on an exit
    -- to another state, where the item's own rate (Icms) is the interstate one; 0 or null
    -- within the state, where Icms serves both.
    picmsst REAL DEFAULT 0,
    -- The FCP on the ICMS-ST (pFCPST, vFCPST): the destination state's fund where it falls on
    -- the goods, on the ST base; 0 where it does not.
    pfcpst REAL DEFAULT 0,
    vfcpst REAL DEFAULT 0,
    -- The share of the operation's ICMS deferred (pDif), percent, from the item's CFOP: under
    -- CST 51 the item's vricms is the ICMS due, the operation's less the deferred part.
    pdif REAL DEFAULT 0,
    -- The base the item's IPI (vripi) was computed on: the value with its shares in the base,
    -- an import's customs value plus its import tax; what the request and the fiscal files
    -- declare. Null on the rows of earlier releases, taxed on the value with the shares their
    -- marks put in the base.
    bcipi REAL,
    -- The share of the goods a return gives back (pDevol): its quantity over the quantity of
    -- the item in the document returned (all its rows of the product), percent; 100 where that document is not on file.
    -- 0 on other items; null on the rows of earlier releases (a return then declares 100).
    pdevol REAL,
    -- The ICMS-ST withheld before on goods sold under CST 60 or CSOSN 500 to a buyer who is not
    -- a final consumer (vBCSTRet, pST, vICMSSubstituto, vICMSSTRet): the latest purchase's, shared
    -- out by the item's quantity. 0 where no purchase of the product declared it.
    bcstret REAL DEFAULT 0,
    pst REAL DEFAULT 0,
    vicmssubst REAL DEFAULT 0,
    vicmsstret REAL DEFAULT 0,
    -- The register's ICMS-ST margin the item's margin (iva) comes from, adjusted for each
    -- operation to another state (Convênio ICMS 142/2018 cl. 11ª); null or 0 where the clerk
    -- typed the margin, iva then standing as typed.
    ivacad REAL,
    -- The document the item's taxes were copied from, where they are that document's and not
    -- the program's: "ESPELHO" for an item of an import invoice's mirror. A later retaxing of
    -- the invoice leaves such an item as it was copied. Null on every item the program taxes.
    procedencia TEXT COLLATE NOCASE,
    -- The PIS and COFINS codes and rates the item was keyed with (the register's, the
    -- single-phase table's, the operation's, or the clerk's), whatever its document's day: cstpis,
    -- cstcf, PPIS and PCOFINS are what the day declares (08 and no rate from the day the
    -- contributions ended), and moving the invoice to another day taxes the item from these.
    -- Null on the rows of earlier releases and on the rows copied from a mirror.
    cstpisdig TEXT COLLATE NOCASE,
    cstcfdig TEXT COLLATE NOCASE,
    ppisdig REAL,
    pcofinsdig REAL,
    -- The rate of the issuer's own fund the item was keyed with (the register's pfcp, or the
    -- clerk's), whatever its document's day: pfcp and vfcp are what the day charges (none on a
    -- day outside the term of the fund's act), and moving the invoice into the term charges the
    -- fund from this. Null on the rows of earlier releases and on the rows copied from a mirror.
    pfcpdig REAL,
    -- The fund's rate the clerk typed in the item's fund box for this sale, apart from the
    -- register's the box was filled with: another state's fund on goods of the items of its act
    -- not read is this, never the register's. Null where nothing was typed (every road but the
    -- invoice window's item) and on the rows of earlier releases.
    pfcpvenda REAL,
    -- The base the item's PIS and COFINS were taxed on (the same for both): the value less the
    -- unconditional discount, an import's the customs value; a mirror's as it declared it. Null on
    -- the rows of earlier releases, whose base was their value less their discount.
    bcpiscofins REAL
);
CREATE INDEX nf_corpo_nota ON nf_corpo (nfnr, serie, tipoprod);
CREATE INDEX nf_corpo_cdbarra ON nf_corpo (cdbarra);
-- Two workstations adding items to one invoice can never give two products the same number
-- (service rows carry none).
CREATE UNIQUE INDEX nf_corpo_item ON nf_corpo (serie, nfnr, tipoprod, NrItemNF);

-- Import declaration of an invoice item (one row per item, no key: several declarations of one
-- item are several rows), found by series, number, product code and item number.
CREATE TABLE nf_importacao (
    Serie TEXT COLLATE NOCASE,
    NfNr TEXT COLLATE NOCASE,
    CdPro TEXT COLLATE NOCASE,
    IdPro REAL,
    nve TEXT COLLATE NOCASE,
    NrDocImp TEXT COLLATE NOCASE,
    DtDocImp TEXT,
    LocDesemb TEXT COLLATE NOCASE,
    ufDesemb TEXT COLLATE NOCASE,
    DtDesemb TEXT,
    TpVia TEXT COLLATE NOCASE,
    VrAfrmm REAL DEFAULT 0,
    tpimp TEXT COLLATE NOCASE,
    cnpjimp TEXT COLLATE NOCASE,
    ufimp TEXT COLLATE NOCASE,
    cdexp TEXT COLLATE NOCASE,
    bcimp REAL DEFAULT 0,
    vrad REAL DEFAULT 0,
    vrimp REAL DEFAULT 0,
    vriof REAL DEFAULT 0,
    cdfab TEXT COLLATE NOCASE
);
CREATE INDEX nf_importacao_item ON nf_importacao (NfNr, Serie, CdPro);
