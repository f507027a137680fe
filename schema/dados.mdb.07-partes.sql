-- Customers ("C"), suppliers ("F") and carriers ("T"): one row per party and kind.
CREATE TABLE clientes (
    cdcli INTEGER PRIMARY KEY AUTOINCREMENT,
    tipo TEXT COLLATE NOCASE,
    nmcli TEXT COLLATE NOCASE,
    nmfant TEXT COLLATE NOCASE,
    cpf TEXT COLLATE NOCASE,
    RG TEXT COLLATE NOCASE,
    rua TEXT COLLATE NOCASE,
    nr TEXT COLLATE NOCASE,
    complemento TEXT COLLATE NOCASE,
    bairro TEXT COLLATE NOCASE,
    cep TEXT COLLATE NOCASE,
    cidade TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE,
    CDcid TEXT COLLATE NOCASE,
    cdUF TEXT COLLATE NOCASE,
    CDpais TEXT COLLATE NOCASE,
    fone TEXT COLLATE NOCASE,
    contato TEXT COLLATE NOCASE,
    email TEXT COLLATE NOCASE,
    OutInf TEXT COLLATE NOCASE,
    ativprod TEXT COLLATE NOCASE
);
-- The register windows list one kind in name or code order; the CPF/CNPJ entry looks a
-- number up within one kind.
CREATE INDEX clientes_tipo_nmcli ON clientes (tipo, nmcli);
CREATE INDEX clientes_tipo_cpf ON clientes (tipo, cpf);

-- The issuing company: exactly one row, shipped empty; the company window only edits it.
-- The accountant's columns (nmcont...cnpjcont) are also added to older databases when they
-- are opened.
CREATE TABLE empresa (
    nmemp TEXT COLLATE NOCASE,
    nmfant TEXT COLLATE NOCASE,
    cpf TEXT COLLATE NOCASE,
    RG TEXT COLLATE NOCASE,
    rua TEXT COLLATE NOCASE,
    nr TEXT COLLATE NOCASE,
    bairro TEXT COLLATE NOCASE,
    cep TEXT COLLATE NOCASE,
    cnae TEXT COLLATE NOCASE,
    cidade TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE,
    fone TEXT COLLATE NOCASE,
    inscmun TEXT COLLATE NOCASE,
    ies TEXT COLLATE NOCASE,
    CDcid TEXT COLLATE NOCASE,
    cdUF TEXT COLLATE NOCASE,
    CDpais TEXT COLLATE NOCASE,
    Crt TEXT COLLATE NOCASE,
    nmcont TEXT COLLATE NOCASE,
    cpfcont TEXT COLLATE NOCASE,
    crc TEXT COLLATE NOCASE,
    ruacont TEXT COLLATE NOCASE,
    nrcont TEXT COLLATE NOCASE,
    compl TEXT COLLATE NOCASE,
    bairrocont TEXT COLLATE NOCASE,
    cepcont TEXT COLLATE NOCASE,
    cidadecont TEXT COLLATE NOCASE,
    ufcont TEXT COLLATE NOCASE,
    cdcidcont TEXT COLLATE NOCASE,
    fonecont TEXT COLLATE NOCASE,
    email TEXT COLLATE NOCASE,
    cnpjcont TEXT COLLATE NOCASE
);
INSERT INTO empresa DEFAULT VALUES;

-- IBGE territorial division: one row per district; codes are digit texts.
CREATE TABLE tab_ibge (
    cdUF TEXT COLLATE NOCASE,
    nmuf TEXT COLLATE NOCASE,
    CDcid TEXT COLLATE NOCASE,
    cidade TEXT COLLATE NOCASE,
    cddist TEXT COLLATE NOCASE,
    distrito TEXT COLLATE NOCASE,
    pais TEXT COLLATE NOCASE
);
-- The municipality picker lists and searches by municipality and by district.
CREATE INDEX tab_ibge_cidade ON tab_ibge (cidade, cdUF, distrito);
CREATE INDEX tab_ibge_distrito ON tab_ibge (distrito, cdUF);
