-- GNRE collection guides, one per authorised invoice, grouped in batches by IDLote.
-- SitLote: "A" open, "G" batch file written (waiting for the portal's protocol), "T" confirmed.
-- One guide per access key, whatever its batch or state: a second one would be paid twice.
CREATE TABLE Gnre (
    SitLote TEXT COLLATE NOCASE,
    DtLote TEXT,
    IDLote TEXT COLLATE NOCASE,
    DtVct TEXT,
    Aliq REAL,
    MunCli TEXT COLLATE NOCASE,
    Valor REAL,
    UF TEXT COLLATE NOCASE,
    Serie TEXT COLLATE NOCASE,
    NF TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    Cpf TEXT COLLATE NOCASE,
    Rg TEXT COLLATE NOCASE,
    nmcli TEXT COLLATE NOCASE,
    mes TEXT COLLATE NOCASE,
    ano TEXT COLLATE NOCASE,
    cidadecli TEXT COLLATE NOCASE,
    CodReceita TEXT COLLATE NOCASE,
    ProtoCOlo TEXT COLLATE NOCASE,
    OPg TEXT COLLATE NOCASE,
    OPp TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX gnre_chave ON Gnre (Chave);
CREATE INDEX gnre_lote ON Gnre (SitLote, IDLote, Chave);
CREATE INDEX gnre_idlote ON Gnre (IDLote);
CREATE INDEX gnre_protocolo ON Gnre (ProtoCOlo);

-- The GNRE rate of each recipient state, in percent of the invoice total.
CREATE TABLE GnreAliq (
    Aliq REAL,
    UF TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX gnrealiq_uf ON GnreAliq (UF);
