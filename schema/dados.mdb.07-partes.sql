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
