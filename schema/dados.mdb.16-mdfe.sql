-- Cargo manifests (MDF-e, model 58). A manifest is the pair serie + mdfnr (MdfCtrl: serie +
-- ctenr), both digit texts without leading zeros; nothing but the pair ties the child rows to
-- the header, and child rows may exist before the header is first saved.

-- Header, one row per manifest. ok: "N" saved, "S" authorised, "C" cancelled; openc "S" once
-- closed. Dates are ISO texts, hrv and HRenc times as HH:MM:SS.
CREATE TABLE mdf (
    serie TEXT COLLATE NOCASE,
    mdfnr TEXT COLLATE NOCASE,
    ok TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    dte TEXT,
    dtv TEXT,
    hrv TEXT,
    ufini TEXT COLLATE NOCASE,
    cidini TEXT COLLATE NOCASE,
    ufdesc TEXT COLLATE NOCASE,
    ciddesc TEXT COLLATE NOCASE,
    vrcarga REAL,
    peso REAL,
    un TEXT COLLATE NOCASE,
    obs TEXT COLLATE NOCASE,
    placa TEXT COLLATE NOCASE,
    ufplaca TEXT COLLATE NOCASE,
    tara TEXT COLLATE NOCASE,
    tprod INTEGER,
    tpcarr INTEGER,
    placar TEXT COLLATE NOCASE,
    ufplacar TEXT COLLATE NOCASE,
    tarar TEXT COLLATE NOCASE,
    capkgr TEXT COLLATE NOCASE,
    tpcarrR INTEGER,
    dtc TEXT,
    motc TEXT COLLATE NOCASE,
    openc TEXT COLLATE NOCASE,
    dtenc TEXT,
    HRenc TEXT,
    -- Carrier, insurance, toll voucher and predominant product (the later columns).
    RNTRC TEXT COLLATE NOCASE,
    CnpjCont TEXT COLLATE NOCASE,
    RespSeg TEXT COLLATE NOCASE,
    CnpjSeg TEXT COLLATE NOCASE,
    CnpjSegur TEXT COLLATE NOCASE,
    NmSegur TEXT COLLATE NOCASE,
    NoAP TEXT COLLATE NOCASE,
    NoAV TEXT COLLATE NOCASE,
    CnpjFVP TEXT COLLATE NOCASE,
    CnpjPVP TEXT COLLATE NOCASE,
    nCompraVP TEXT COLLATE NOCASE,
    ValorVP REAL,
    TpEmit TEXT COLLATE NOCASE,
    TpTransp TEXT COLLATE NOCASE,
    TpVP TEXT COLLATE NOCASE,
    CbVeic TEXT COLLATE NOCASE,
    TpCarga TEXT COLLATE NOCASE,
    DsPro TEXT COLLATE NOCASE,
    cBar TEXT COLLATE NOCASE,
    NCM TEXT COLLATE NOCASE,
    CepCar TEXT COLLATE NOCASE,
    CepDes TEXT COLLATE NOCASE
);
-- One header per manifest, whichever workstation saves it first.
CREATE UNIQUE INDEX mdf_manifesto ON mdf (serie, mdfnr);
CREATE INDEX mdf_dte ON mdf (dte);
CREATE INDEX IF NOT EXISTS mdf_ok ON mdf (ok);
-- A manifest is looked up by its key as the key is stored (some with spaces).
CREATE INDEX IF NOT EXISTS mdf_chave ON mdf (trim(Chave));

-- Numbering box: one row per manifest number taken; ok "N" until the manifest is authorised.
CREATE TABLE MdfCtrl (
    serie TEXT COLLATE NOCASE,
    ctenr TEXT COLLATE NOCASE,
    dte TEXT,
    hre TEXT,
    nmusu TEXT COLLATE NOCASE,
    ok TEXT COLLATE NOCASE
);
-- A number is taken once per series, also by two workstations at the same moment.
CREATE UNIQUE INDEX MdfCtrl_numero ON MdfCtrl (serie, ctenr);
CREATE INDEX MdfCtrl_ok ON MdfCtrl (ok, dte);
CREATE INDEX MdfCtrl_valor ON MdfCtrl (serie, cast(ctenr as integer) collate binary);

-- The child rows of a manifest. seq keeps the order in which the rows were added: route states
-- and drivers are written to the manifest in that order, so their readers order by seq.

-- Documents carried (NF-e and CT-e keys), with the unloading place of each.
CREATE TABLE MDFNF (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    mdfnr TEXT COLLATE NOCASE,
    Chave TEXT COLLATE NOCASE,
    serienfe TEXT COLLATE NOCASE,
    nrnfe TEXT COLLATE NOCASE,
    valor REAL,
    qtde REAL,
    uf TEXT COLLATE NOCASE,
    nmcid TEXT COLLATE NOCASE
);
CREATE INDEX MDFNF_manifesto ON MDFNF (serie, mdfnr);
-- The manifests carrying a document are looked up by its key, as the key is stored (some with spaces).
CREATE INDEX IF NOT EXISTS MDFNF_chave ON MDFNF (trim(Chave));

-- Drivers.
CREATE TABLE MDFmot (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    mdfnr TEXT COLLATE NOCASE,
    cpf TEXT COLLATE NOCASE,
    nmmot TEXT COLLATE NOCASE
);
CREATE INDEX MDFmot_manifesto ON MDFmot (serie, mdfnr);

-- Owners of the traction vehicle (tpveic "Tração") and of the trailer ("Reboque") when they
-- are not the issuer; the transport documents keep theirs here under their own pair.
CREATE TABLE MDFPropV (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    mdfnr TEXT COLLATE NOCASE,
    cpf TEXT COLLATE NOCASE,
    RG TEXT COLLATE NOCASE,
    rntrc TEXT COLLATE NOCASE,
    nome TEXT COLLATE NOCASE,
    uf TEXT COLLATE NOCASE,
    tpdono TEXT COLLATE NOCASE,
    tpveic TEXT COLLATE NOCASE
);
CREATE INDEX MDFPropV_manifesto ON MDFPropV (serie, mdfnr);

-- States crossed on the route, in route order.
CREATE TABLE mdfufper (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    mdfnr TEXT COLLATE NOCASE,
    ufper TEXT COLLATE NOCASE
);
CREATE INDEX mdfufper_manifesto ON mdfufper (serie, mdfnr);

-- Payment of the freight, one row per manifest: who pays (xNome, doc: CPF or CNPJ), the
-- contract value, paid at once (indPag "0") or in instalments ("1"), and where it is paid: bank
-- and agency, the payment institution's CNPJ or a PIX key. The CIOT of a self-employed
-- driver's vehicle (the code, when there is one, and who generated it) goes with it.
CREATE TABLE MDFPag (
    serie TEXT COLLATE NOCASE,
    mdfnr TEXT COLLATE NOCASE,
    xNome TEXT COLLATE NOCASE,
    doc TEXT COLLATE NOCASE,
    vContrato REAL,
    indPag TEXT COLLATE NOCASE,
    codBanco TEXT COLLATE NOCASE,
    codAgencia TEXT COLLATE NOCASE,
    CNPJIPEF TEXT COLLATE NOCASE,
    PIX TEXT COLLATE NOCASE,
    CIOT TEXT COLLATE NOCASE,
    docCIOT TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX MDFPag_manifesto ON MDFPag (serie, mdfnr);

-- The payment's components (tipo "C": the component code in codigo, descr for "99 - Outros")
-- and instalments (tipo "P": the instalment number in codigo, due date dvenc).
CREATE TABLE MDFPagItem (
    seq INTEGER PRIMARY KEY,
    serie TEXT COLLATE NOCASE,
    mdfnr TEXT COLLATE NOCASE,
    tipo TEXT COLLATE NOCASE,
    codigo TEXT COLLATE NOCASE,
    descr TEXT COLLATE NOCASE,
    dvenc TEXT,
    valor REAL
);
CREATE INDEX MDFPagItem_manifesto ON MDFPagItem (serie, mdfnr);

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
