-- Invoice header: one row per number and series (nfnr and serie are texts). Only the
-- columns read so far; the invoice subsystem completes the layout.
CREATE TABLE nf_dados (
    nfnr TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    cdcli INTEGER
);
CREATE INDEX nf_dados_cdcli ON nf_dados (cdcli);
