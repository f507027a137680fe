-- Fiscal registers: CFOP, fiscal classification, services and reference lists, payment terms,
-- invoice messages and the authority's return codes. (Icms_Partilha stays in the main file.)

-- CFOP of outgoing invoices. Switches hold the option text; readers look at its first character.
CREATE TABLE cfops (
    cfop TEXT COLLATE NOCASE,
    natop TEXT COLLATE NOCASE,
    tipo TEXT COLLATE NOCASE,
    movimenta TEXT COLLATE NOCASE,
    st TEXT COLLATE NOCASE,
    estado TEXT COLLATE NOCASE,
    venda TEXT COLLATE NOCASE,
    ipi TEXT COLLATE NOCASE,
    iss TEXT COLLATE NOCASE,
    Icms TEXT COLLATE NOCASE,
    retrem TEXT COLLATE NOCASE,
    rement TEXT COLLATE NOCASE,
    sn TEXT COLLATE NOCASE,
    -- The share of the ICMS the operation defers, percent ("% Diferimento"): taken by the items
    -- of CST 51 billed under this CFOP on every road.
    pdif REAL DEFAULT 0
);
CREATE INDEX cfops_cfop ON cfops (cfop);

-- CFOP of incoming invoices: no Simples Nacional switch; rement marks a remittance for delivery.
CREATE TABLE cfops2 (
    cfop TEXT COLLATE NOCASE,
    natop TEXT COLLATE NOCASE,
    tipo TEXT COLLATE NOCASE,
    movimenta TEXT COLLATE NOCASE,
    st TEXT COLLATE NOCASE,
    estado TEXT COLLATE NOCASE,
    venda TEXT COLLATE NOCASE,
    ipi TEXT COLLATE NOCASE,
    iss TEXT COLLATE NOCASE,
    Icms TEXT COLLATE NOCASE,
    retrem TEXT COLLATE NOCASE,
    rement TEXT COLLATE NOCASE
);
CREATE INDEX cfops2_cfop ON cfops2 (cfop);

-- Fiscal classification codes.
CREATE TABLE tabcf (
    cf TEXT COLLATE NOCASE,
    nrcf TEXT COLLATE NOCASE,
    dscf TEXT COLLATE NOCASE
);
CREATE INDEX tabcf_cf ON tabcf (cf);

-- Services (labour) for service items; rates in percent.
CREATE TABLE servicos (
    cdsrv INTEGER PRIMARY KEY AUTOINCREMENT,
    nmsrv TEXT COLLATE NOCASE,
    un TEXT COLLATE NOCASE,
    cfop TEXT COLLATE NOCASE,
    lc TEXT COLLATE NOCASE,
    pis REAL,
    cofins REAL,
    -- The nature of the revenue without PIS/COFINS (CST 04 to 09), three digits of the
    -- EFD-Contribuicoes table: what M410/M810 declare for the service.
    natrec TEXT COLLATE NOCASE
);
CREATE INDEX servicos_nmsrv ON servicos (nmsrv);

-- The LC 116/03 service list (tipo 'LC') and the NCM/SH list (tipo 'NCM'), one line per row.
CREATE TABLE tabncmelc (
    tipo TEXT COLLATE NOCASE,
    texto TEXT COLLATE NOCASE
);
CREATE INDEX tabncmelc_tipo ON tabncmelc (tipo);

-- Payment terms: instalment count and the days of each instalment separated by ';'.
CREATE TABLE fpagto (
    cdfp INTEGER PRIMARY KEY AUTOINCREMENT,
    qtp REAL,
    intervalo TEXT COLLATE NOCASE
);
CREATE INDEX fpagto_qtp ON fpagto (qtp);

-- Standard invoice messages.
CREATE TABLE msgnf (
    cdmsg INTEGER PRIMARY KEY AUTOINCREMENT,
    msg TEXT COLLATE NOCASE
);
CREATE INDEX msgnf_msg ON msgnf (msg);

-- The authority's status codes and their texts.
CREATE TABLE tabcodret (
    cdret TEXT COLLATE NOCASE,
    dserro TEXT COLLATE NOCASE
);
CREATE INDEX tabcodret_cdret ON tabcodret (cdret);
