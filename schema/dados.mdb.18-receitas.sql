-- Prescription templates of the agronomic-prescription module: one row per product code and
-- crop. concen is also the text the invoice item takes as its additional information. Text
-- columns are written as texts, never null; areare is the area one unit of the product covers.
CREATE TABLE receitas (
    codemp TEXT COLLATE NOCASE,
    codigo TEXT COLLATE NOCASE,
    nomcom TEXT COLLATE NOCASE,
    cultur TEXT COLLATE NOCASE,
    diagno TEXT COLLATE NOCASE,
    grquim TEXT COLLATE NOCASE,
    classe TEXT COLLATE NOCASE,
    uniare TEXT COLLATE NOCASE,
    areare REAL,
    concen TEXT COLLATE NOCASE,
    dosage TEXT COLLATE NOCASE,
    carenc TEXT COLLATE NOCASE,
    formul TEXT COLLATE NOCASE,
    modali TEXT COLLATE NOCASE,
    antid1 TEXT COLLATE NOCASE,
    antid2 TEXT COLLATE NOCASE,
    antid3 TEXT COLLATE NOCASE,
    preca1 TEXT COLLATE NOCASE,
    preca2 TEXT COLLATE NOCASE,
    socor1 TEXT COLLATE NOCASE,
    socor2 TEXT COLLATE NOCASE,
    adver1 TEXT COLLATE NOCASE,
    adver2 TEXT COLLATE NOCASE,
    sobra1 TEXT COLLATE NOCASE,
    sobra2 TEXT COLLATE NOCASE,
    prote1 TEXT COLLATE NOCASE,
    prote2 TEXT COLLATE NOCASE
);
CREATE INDEX receitas_codigo ON receitas (codigo);
-- One template per product and crop, whatever the capitals.
CREATE UNIQUE INDEX receitas_chave ON receitas (codigo, cultur);
