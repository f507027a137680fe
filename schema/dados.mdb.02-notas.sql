-- Invoice header: one row per number and series (nfnr and serie are texts; nfnr without
-- leading zeros). It holds its own copy of the recipient, the carrier, the volumes, the
-- totals and the message, the access key and the state letters. A sale not made in person keeps
-- its intermediary: indintermed "0" through the business's own channel, "1" through a third
-- party's platform, whose CNPJ (digits, cnpjintermed) and the seller's identification there
-- (idintermed) follow.
CREATE TABLE nf_dados (
    nfnr TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    ok TEXT COLLATE NOCASE,
    processada TEXT COLLATE NOCASE,
    st TEXT COLLATE NOCASE,
    motivo TEXT COLLATE NOCASE,
    idnf TEXT COLLATE NOCASE,
    tpems INTEGER,
    dte TEXT,
    dts TEXT,
    hr TEXT,
    tpop TEXT COLLATE NOCASE,
    finemis INTEGER,
    tpcons TEXT COLLATE NOCASE,
    tpatend TEXT COLLATE NOCASE,
    cdcli INTEGER,
    nmcli TEXT COLLATE NOCASE,
    cpf TEXT COLLATE NOCASE,
    RG TEXT COLLATE NOCASE,
    rua TEXT COLLATE NOCASE,
    NRCLI TEXT COLLATE NOCASE,
    bairro TEXT COLLATE NOCASE,
    cidade TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE,
    cep TEXT COLLATE NOCASE,
    cdUF TEXT COLLATE NOCASE,
    CDCIDADE TEXT COLLATE NOCASE,
    CDpais TEXT COLLATE NOCASE,
    nmpais TEXT COLLATE NOCASE,
    fone TEXT COLLATE NOCASE,
    bcicms REAL DEFAULT 0,
    vricms REAL DEFAULT 0,
    bcicmsst REAL DEFAULT 0,
    vricmsst REAL DEFAULT 0,
    vripi REAL DEFAULT 0,
    vpis REAL DEFAULT 0,
    vcofins REAL DEFAULT 0,
    vriss REAL DEFAULT 0,
    outrasdesp REAL DEFAULT 0,
    vrnf REAL DEFAULT 0,
    vrtlsrv REAL DEFAULT 0,
    vrtlprod REAL DEFAULT 0,
    vrimp REAL DEFAULT 0,
    VRFRETE REAL DEFAULT 0,
    VRSEG REAL DEFAULT 0,
    VRDESC REAL DEFAULT 0,
    tipofrete TEXT COLLATE NOCASE,
    cdtra INTEGER,
    nmtra TEXT COLLATE NOCASE,
    cpftra TEXT COLLATE NOCASE,
    rgtra TEXT COLLATE NOCASE,
    ruatra TEXT COLLATE NOCASE,
    cidadetra TEXT COLLATE NOCASE,
    uftra TEXT COLLATE NOCASE,
    placa TEXT COLLATE NOCASE,
    ufplaca TEXT COLLATE NOCASE,
    placareb TEXT COLLATE NOCASE,
    ufreb TEXT COLLATE NOCASE,
    qtdev TEXT COLLATE NOCASE,
    especie TEXT COLLATE NOCASE,
    marca TEXT COLLATE NOCASE,
    numero TEXT COLLATE NOCASE,
    pb TEXT COLLATE NOCASE,
    pl TEXT COLLATE NOCASE,
    MSG1 TEXT COLLATE NOCASE,
    MSG2 TEXT COLLATE NOCASE,
    MSG3 TEXT COLLATE NOCASE,
    msg4 TEXT COLLATE NOCASE,
    cfop1 TEXT COLLATE NOCASE,
    cfop2 TEXT COLLATE NOCASE,
    tipop TEXT COLLATE NOCASE,
    fp TEXT COLLATE NOCASE,
    natop TEXT COLLATE NOCASE,
    exigiss TEXT COLLATE NOCASE,
    incfisciss TEXT COLLATE NOCASE,
    indintermed TEXT COLLATE NOCASE,
    cnpjintermed TEXT COLLATE NOCASE,
    idintermed TEXT COLLATE NOCASE
);
-- One invoice per series and number, whichever workstation writes it.
CREATE UNIQUE INDEX nf_dados_nota ON nf_dados (serie, nfnr);
CREATE INDEX nf_dados_cdcli ON nf_dados (cdcli);
CREATE INDEX nf_dados_chave ON nf_dados (Chave);
-- The invoices not yet settled are found without reading every year's: only theirs are indexed,
-- so that a look for the settled ones (most of the table) keeps to its date or customer.
CREATE INDEX IF NOT EXISTS nf_dados_aberta ON nf_dados (serie, nfnr) WHERE ok = 'N' OR ok IS NULL;
-- Every other access key an invoice number was written under: a new emission date gives the
-- number a new key, and the monitor may still answer the earlier one. The invoice row keeps the
-- latest; each key it leaves is kept here.
CREATE TABLE nf_chaves (
    serie TEXT COLLATE NOCASE,
    nfnr TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX nf_chaves_numero ON nf_chaves (serie, nfnr, Chave);
-- An answer names its invoice by one of these keys.
CREATE INDEX IF NOT EXISTS nf_chaves_chave ON nf_chaves (Chave);
CREATE TRIGGER nf_dados_guarda_chave AFTER UPDATE OF Chave ON nf_dados
WHEN length(trim(coalesce(old.Chave, ''))) = 44 AND trim(old.Chave) <> trim(coalesce(new.Chave, ''))
BEGIN
    INSERT OR IGNORE INTO nf_chaves (serie, nfnr, Chave) VALUES (old.serie, old.nfnr, trim(old.Chave));
END;

-- Every request the program hands to the signing monitor for an invoice number: the NF-e in any
-- emission form (tipo NFE, modo its tpEmis), the voiding of the number (INUT, Chave its
-- identifier), the cancellation (CANC) and the correction letter (CCE, nseq its sequence). The
-- request is out, whatever the monitor does with its folders, from entregue until desfecho says
-- how it ended (an outcome recorded, a refusal or an error report read, the authority saying it
-- does not hold the key, the request sent again). anteriores: the answers still owed, when it was
-- handed over, to the earlier requests of the same name the monitor had taken and not answered:
-- the first answers found under that name are theirs, not this request's; descontadas: how many
-- answers found under its name were taken so (its own may have been among them); respondida: its
-- own answer was read at a later request's hand-over (it is owed nothing more).
CREATE TABLE nf_entregas (
    tipo TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    nfnr TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    nseq INTEGER,
    modo INTEGER,
    digesto TEXT,
    lote TEXT,
    entregue TEXT,
    desfecho TEXT,
    encerrada TEXT,
    copia TEXT,
    anteriores INTEGER,
    descontadas INTEGER,
    respondida INTEGER
);
CREATE INDEX nf_entregas_numero ON nf_entregas (serie, nfnr, tipo);
CREATE INDEX nf_entregas_chave ON nf_entregas (Chave);
-- The requests still out are found without reading every year's.
CREATE INDEX IF NOT EXISTS nf_entregas_desfecho ON nf_entregas (desfecho, tipo);

-- The answers a hand-over read under a request's name and charged to the earlier requests owed
-- them, each by its file as it was read (caminho, its size and the moment it was written, in
-- milliseconds): the charge is committed before the file goes, and a file found again as it was
-- read (the removal never came) is one charged already.
CREATE TABLE respostas_descontadas (
    caminho TEXT,
    tamanho INTEGER,
    escrita INTEGER
);
CREATE INDEX respostas_descontadas_caminho ON respostas_descontadas (caminho);

-- The refusals and error reports read under a request's name that named no request while two
-- requests of the name could own them: given to neither (nothing recorded refused or ended on
-- them), kept here with the record of the request whose wait or hand-over read them (registro: the
-- record's table; entrega: its rowid), the file as it was read (caminho, tamanho, escrita) and its
-- text; mostrada once the clerk was shown it. The answers a hand-over charged to an earlier
-- request and removed are kept here too (cobrada), with the request charged, for the next wait to
-- show as that request's; so are those a reader removed charged to none, kept only to be shown
-- (cobrada too: they settle nothing). One lying under a name no request of which is on record is
-- kept with entrega 0 under the name itself (nome, as the owner spells it), for the first wait of
-- that name to show.
CREATE TABLE respostas_incertas (
    registro TEXT,
    entrega INTEGER,
    caminho TEXT,
    tamanho INTEGER,
    escrita INTEGER,
    texto BLOB,
    lida TEXT,
    mostrada INTEGER,
    cobrada INTEGER,
    nome TEXT
);
CREATE INDEX respostas_incertas_entrega ON respostas_incertas (registro, entrega);
CREATE INDEX respostas_incertas_nome ON respostas_incertas (registro, nome);

-- The invoice as an NF-e request was written from it is kept under the request's own name
-- (nf_entregas.copia, never given to another request) in a table of copies per invoice table,
-- nf_copia_<table>, of that table's columns: made by the program as the table stands (see
-- entregas_nfe.cpp). Should the authority authorise a request whose wait was ended early, the
-- invoice is put back to what was authorised from there.

-- What the NF-e's owner put back on an invoice when a late answer settled it otherwise than the
-- clerk had left it, kept until a window has told the clerk (mostrado).
CREATE TABLE nf_avisos (
    serie TEXT COLLATE NOCASE,
    nfnr TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    texto TEXT,
    gravado TEXT,
    mostrado TEXT
);
CREATE INDEX nf_avisos_mostrado ON nf_avisos (mostrado);
CREATE INDEX nf_avisos_chave ON nf_avisos (Chave);

-- Numbering box: one row per number taken; ok "N" while the invoice is open, "S" when done.
-- nmcli doubles as a status text while an emission runs; estacao names the program (workstation
-- and process) whose invoice window holds the open invoice, empty when none does.
CREATE TABLE nf_controle (
    nfnr TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    cdcli INTEGER,
    nmcli TEXT COLLATE NOCASE,
    ok TEXT COLLATE NOCASE,
    dt TEXT,
    dte TEXT, operador TEXT COLLATE NOCASE, hora TEXT, tipo TEXT COLLATE NOCASE,
    estacao TEXT
);
CREATE UNIQUE INDEX nf_controle_nota ON nf_controle (serie, nfnr);
CREATE INDEX nf_controle_ok ON nf_controle (ok, serie, nfnr);
-- The highest number of a series by its value (10 above 9), read first without a scan.
CREATE INDEX nf_controle_valor ON nf_controle (serie, cast(nfnr as integer) collate binary);

-- Instalments, numbered with a letter suffix on the invoice number.
CREATE TABLE faturas (
    nfnr TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    fatnr TEXT COLLATE NOCASE,
    dte TEXT,
    dtv TEXT,
    valor REAL DEFAULT 0,
    cdcli INTEGER
);
CREATE INDEX faturas_nota ON faturas (nfnr, serie);

-- Payment means of an invoice.
CREATE TABLE Nf_MP (
    Serie TEXT COLLATE NOCASE,
    NfNr TEXT COLLATE NOCASE,
    cdmp TEXT COLLATE NOCASE,
    dsmp TEXT COLLATE NOCASE,
    vrmp REAL DEFAULT 0
);
CREATE INDEX nf_mp_nota ON Nf_MP (NfNr, Serie);

-- Referenced documents of an invoice.
CREATE TABLE nfref (
    nrnf TEXT COLLATE NOCASE,
    serienf TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE,
    dt TEXT,
    cpf TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    nf TEXT COLLATE NOCASE,
    modelo TEXT COLLATE NOCASE,
    inscest TEXT COLLATE NOCASE,
    nrecf TEXT COLLATE NOCASE,
    nrcoo TEXT COLLATE NOCASE
);
CREATE INDEX nfref_nota ON nfref (nrnf, serienf);

-- Orders of the sibling sales system billed by an invoice.
CREATE TABLE Nf_Pedido (
    nfnr TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    nrped TEXT COLLATE NOCASE,
    cdcli INTEGER,
    nmcli TEXT COLLATE NOCASE,
    dt TEXT,
    vrped REAL DEFAULT 0,
    nrv TEXT COLLATE NOCASE, dtnf TEXT
);
CREATE INDEX nf_pedido_nota ON Nf_Pedido (nfnr, serie);

-- Cancelled invoices: one row per confirmed cancellation, a copy of the invoice's header
-- with the justification and the date of the confirmation (dtc).
CREATE TABLE nf_cancelada (
    nfnr TEXT COLLATE NOCASE,
    serie TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    dt TEXT,
    motivo TEXT COLLATE NOCASE,
    protocolo TEXT COLLATE NOCASE,
    dtc TEXT,
    dte TEXT,
    dts TEXT,
    hrs TEXT COLLATE NOCASE,
    natop TEXT COLLATE NOCASE,
    cfop TEXT COLLATE NOCASE,
    tipop TEXT COLLATE NOCASE,
    cdcli INTEGER,
    nmcli TEXT COLLATE NOCASE,
    cpf TEXT COLLATE NOCASE,
    RG TEXT COLLATE NOCASE,
    rua TEXT COLLATE NOCASE,
    nr TEXT COLLATE NOCASE,
    complemento TEXT COLLATE NOCASE,
    bairro TEXT COLLATE NOCASE,
    cidade TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE,
    cep TEXT COLLATE NOCASE,
    fone TEXT COLLATE NOCASE
);
CREATE INDEX nf_cancelada_nota ON nf_cancelada (nfnr, serie);
