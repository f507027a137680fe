-- folder: data
-- The transport-document database: the CT-e (model 57), their child rows and the interstate
-- ICMS rates. A CT-e is the pair serie + ctenr, both digit texts without leading zeros; every
-- child row carries the pair. Dates are ISO texts (hrc a time as HH:MM:SS); amounts, rates and
-- quantities are numbers.

-- Header, one row per CT-e. ok: "P" begun, "A" authorised, "C" cancelled.
CREATE TABLE cte (
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    ctenumero INTEGER,
    ok TEXT COLLATE NOCASE,
    dte TEXT,
    Chave TEXT COLLATE NOCASE,
    finems TEXT COLLATE NOCASE,
    fpagto TEXT COLLATE NOCASE,
    cfop TEXT COLLATE NOCASE,
    natop TEXT COLLATE NOCASE,
    nmcidems TEXT COLLATE NOCASE,
    nmcidini TEXT COLLATE NOCASE,
    nmcidfim TEXT COLLATE NOCASE,
    ufcidems TEXT COLLATE NOCASE,
    ufcidini TEXT COLLATE NOCASE,
    ufcidfim TEXT COLLATE NOCASE,
    CpfRem TEXT COLLATE NOCASE,
    rgrem TEXT COLLATE NOCASE,
    nmrem TEXT COLLATE NOCASE,
    ruarem TEXT COLLATE NOCASE,
    nrrem TEXT COLLATE NOCASE,
    complrem TEXT COLLATE NOCASE,
    bairrorem TEXT COLLATE NOCASE,
    ceprem TEXT COLLATE NOCASE,
    cidaderem TEXT COLLATE NOCASE,
    ufrem TEXT COLLATE NOCASE,
    cdmunrem TEXT COLLATE NOCASE,
    cpfdest TEXT COLLATE NOCASE,
    rgdest TEXT COLLATE NOCASE,
    NmDest TEXT COLLATE NOCASE,
    ruadest TEXT COLLATE NOCASE,
    nrdest TEXT COLLATE NOCASE,
    compldest TEXT COLLATE NOCASE,
    bairrodest TEXT COLLATE NOCASE,
    cepdest TEXT COLLATE NOCASE,
    cidadedest TEXT COLLATE NOCASE,
    ufdest TEXT COLLATE NOCASE,
    cdmundest TEXT COLLATE NOCASE,
    tpreceb TEXT COLLATE NOCASE,
    cpfreceb TEXT COLLATE NOCASE,
    rgreceb TEXT COLLATE NOCASE,
    Nmreceb TEXT COLLATE NOCASE,
    ruareceb TEXT COLLATE NOCASE,
    nrreceb TEXT COLLATE NOCASE,
    complreceb TEXT COLLATE NOCASE,
    bairroreceb TEXT COLLATE NOCASE,
    cepreceb TEXT COLLATE NOCASE,
    cidadereceb TEXT COLLATE NOCASE,
    ufreceb TEXT COLLATE NOCASE,
    codmunreceb TEXT COLLATE NOCASE,
    cpftoma TEXT COLLATE NOCASE,
    rgtoma TEXT COLLATE NOCASE,
    NmToma TEXT COLLATE NOCASE,
    ruaToma TEXT COLLATE NOCASE,
    nrToma TEXT COLLATE NOCASE,
    complToma TEXT COLLATE NOCASE,
    bairroToma TEXT COLLATE NOCASE,
    cepToma TEXT COLLATE NOCASE,
    cidadeToma TEXT COLLATE NOCASE,
    ufToma TEXT COLLATE NOCASE,
    cdmunToma TEXT COLLATE NOCASE,
    VrCte REAL,
    VROUT REAL,
    Cst TEXT COLLATE NOCASE,
    bcicms REAL,
    Icms REAL,
    vricms REAL,
    cpfmot TEXT COLLATE NOCASE,
    nmmot TEXT COLLATE NOCASE,
    nmresp TEXT COLLATE NOCASE,
    nmseg TEXT COLLATE NOCASE,
    noap TEXT COLLATE NOCASE,
    noav TEXT COLLATE NOCASE,
    vrav REAL,
    dtfrete TEXT,
    lota TEXT COLLATE NOCASE,
    ciot TEXT COLLATE NOCASE,
    rntrc_emit TEXT COLLATE NOCASE,
    obscte TEXT COLLATE NOCASE,
    DtEntr TEXT,
    entregue TEXT COLLATE NOCASE,
    boleto TEXT COLLATE NOCASE,
    fatura TEXT COLLATE NOCASE,
    dtc TEXT,
    hrc TEXT,
    motc TEXT COLLATE NOCASE,
    NmUsuC TEXT COLLATE NOCASE
);
-- One header per CT-e: a number is taken once per series, also by two workstations at once.
CREATE UNIQUE INDEX cte_numero ON cte (serie, ctenr);
CREATE INDEX cte_ctenumero ON cte (serie, ctenumero);
CREATE INDEX cte_valor ON cte (serie, cast(ctenumero as integer) collate binary);
CREATE INDEX cte_dte ON cte (dte);
CREATE INDEX cte_ok ON cte (ok, dte);
CREATE INDEX cte_cpftoma ON cte (cpftoma, dte);
-- A CT-e is looked up by its key as the key is stored (some with spaces).
CREATE INDEX IF NOT EXISTS cte_chave ON cte (trim(Chave));

-- Freight components.
CREATE TABLE CteFrete (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    dte TEXT,
    dspro TEXT COLLATE NOCASE,
    valor REAL,
    vrliq REAL
);
CREATE INDEX CteFrete_cte ON CteFrete (serie, ctenr);

-- Cargo lines.
CREATE TABLE CteCarga (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    dte TEXT,
    vrcarga REAL,
    dspro TEXT COLLATE NOCASE,
    dscarga TEXT COLLATE NOCASE,
    un TEXT COLLATE NOCASE,
    dsun TEXT COLLATE NOCASE,
    qtde REAL
);
CREATE INDEX CteCarga_cte ON CteCarga (serie, ctenr);

-- NF-e keys carried, with their tracking columns.
CREATE TABLE CteNfs (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    dt TEXT,
    codoc TEXT COLLATE NOCASE,
    obsoc TEXT COLLATE NOCASE,
    dtoc TEXT,
    hroc TEXT,
    obs TEXT COLLATE NOCASE,
    entregue TEXT COLLATE NOCASE,
    devdoc TEXT COLLATE NOCASE,
    entredi TEXT COLLATE NOCASE,
    DtEntr TEXT,
    NMArq TEXT COLLATE NOCASE
);
CREATE INDEX CteNfs_cte ON CteNfs (serie, ctenr);
-- The other CT-e that carry a key are looked up by the key.
CREATE INDEX CteNfs_chave ON CteNfs (Chave);

-- Vehicles, with the owner of one that is not the issuer's own.
CREATE TABLE CteVeiculos (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    idveiculo TEXT COLLATE NOCASE,
    placa TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE,
    renavam TEXT COLLATE NOCASE,
    tara TEXT COLLATE NOCASE,
    capkg TEXT COLLATE NOCASE,
    capm TEXT COLLATE NOCASE,
    tprodado TEXT COLLATE NOCASE,
    tpcarr TEXT COLLATE NOCASE,
    tpveic TEXT COLLATE NOCASE,
    PROPr TEXT COLLATE NOCASE,
    cpf TEXT COLLATE NOCASE,
    RG TEXT COLLATE NOCASE,
    rntrc TEXT COLLATE NOCASE,
    nome TEXT COLLATE NOCASE,
    ufdono TEXT COLLATE NOCASE,
    tpdono TEXT COLLATE NOCASE
);
CREATE INDEX CteVeiculos_cte ON CteVeiculos (serie, ctenr);

-- Instalments.
CREATE TABLE CteVct (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    nrdoc TEXT COLLATE NOCASE,
    dtv TEXT,
    valor REAL
);
CREATE INDEX CteVct_cte ON CteVct (serie, ctenr, dtv);

-- Keys of the CT-e complemented or annulled.
CREATE TABLE CteCompl (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE
);
CREATE INDEX CteCompl_cte ON CteCompl (serie, ctenr);
-- The complements of a CT-e are counted by its key, as typed (some with spaces).
CREATE INDEX IF NOT EXISTS CteCompl_chave ON CteCompl (trim(Chave));

-- Collection orders.
CREATE TABLE ctecoleta (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    nocol TEXT COLLATE NOCASE,
    dte TEXT,
    cpf TEXT COLLATE NOCASE,
    rg TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE
);
CREATE INDEX ctecoleta_cte ON ctecoleta (serie, ctenr);

-- Interstate ICMS rate in percent per pair of states (origin, destination).
CREATE TABLE TAbIcm (
    uf TEXT COLLATE NOCASE,
    ufdest TEXT COLLATE NOCASE,
    aliqicm REAL
);
CREATE UNIQUE INDEX TAbIcm_par ON TAbIcm (uf, ufdest);

-- Correction letters: one row per corrected field; a letter is the rows of one serie, nf and
-- nrev (its event sequence number, 1, 2, ...).
CREATE TABLE IF NOT EXISTS CTEcartacorr (
    serie TEXT COLLATE NOCASE,
    nf TEXT COLLATE NOCASE,
    nrev INTEGER,
    idgrupo TEXT COLLATE NOCASE,
    idtag TEXT COLLATE NOCASE,
    texto TEXT COLLATE NOCASE,
    iditem TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS CTEcartacorr_cte ON CTEcartacorr (serie, nf, nrev);

-- The requests of this file's documents handed to the signing monitor, kept by their owner: one
-- row per hand-over. evento: "" the document itself, "110111" cancellation, "110112" closing,
-- "110110" correction letter (seq its sequence); digesto: the digest of the signed element the
-- authority echoes; lote: the batch number once the monitor gives one; quando: the moment of the
-- hand-over. desfecho stays empty while the request waits for its outcome, whatever the monitor
-- does with its files; then the status that ended the wait (dtdesfecho its moment). serie and
-- numero: the document a document request was written from (as its kept copy names it), so that
-- the requests of one document are found without reading those of every other.
-- anteriores:
-- the answers still owed, when an event was handed over, to the earlier events of the same name
-- (the key and the answer's files) the monitor had taken and not answered: the first answers found
-- under that name are theirs; descontadas: how many answers found under its name were taken so;
-- respondida: its own answer was read at a later request's hand-over (it is owed nothing more).
CREATE TABLE EntregasTransporte (
    Chave TEXT COLLATE NOCASE,
    evento TEXT COLLATE NOCASE,
    seq INTEGER,
    digesto TEXT,
    lote TEXT COLLATE NOCASE,
    quando TEXT,
    desfecho TEXT COLLATE NOCASE,
    dtdesfecho TEXT,
    serie TEXT COLLATE NOCASE,
    numero TEXT COLLATE NOCASE,
    anteriores INTEGER,
    descontadas INTEGER,
    respondida INTEGER
);
CREATE INDEX EntregasTransporte_chave ON EntregasTransporte (Chave, evento, desfecho);
CREATE INDEX IF NOT EXISTS EntregasTransporte_numero ON EntregasTransporte (serie, numero, evento);
CREATE INDEX IF NOT EXISTS EntregasTransporte_desfecho ON EntregasTransporte (desfecho, evento);

-- The answers a hand-over read under an event request's name and charged to the earlier requests
-- owed them, each by its file as it was read (caminho, its size and the moment it was written, in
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

-- The document's rows as each request was written from them, kept with that request (entrega:
-- the rowid of its EntregasTransporte row): one row per row of each of the document's tables
-- (tabela), its columns and values as a JSON object (linha). Should the authority authorise a
-- request whose wait was ended early, the document is put back to what was authorised from here;
-- forgotten once the outcome is recorded or the request can no longer be answered.
CREATE TABLE EntregasTransporteCopia (
    entrega INTEGER,
    tabela TEXT COLLATE NOCASE,
    linha TEXT
);
CREATE INDEX EntregasTransporteCopia_entrega ON EntregasTransporteCopia (entrega);
CREATE INDEX IF NOT EXISTS EntregasTransporteCopia_tabela ON EntregasTransporteCopia (tabela, entrega);
