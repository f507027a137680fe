-- IBPT approximate tax rates by NCM, replaced as a whole by the table import. Rates and totals
-- in percent (13.45 = 13,45 %); tribnac/tribimp are the totals for national/imported goods;
-- vigenciainicio/vigenciafim the row's validity as the published file gives it (ISO dates).
CREATE TABLE indibt (
    ncm TEXT COLLATE NOCASE,
    orig TEXT COLLATE NOCASE,
    tribnac REAL,
    tribimp REAL,
    Pfederal REAL,
    Pimportado REAL,
    Pestado REAL,
    Pmun REAL,
    vigenciainicio TEXT,
    vigenciafim TEXT
);
CREATE INDEX indibt_ncm ON indibt (ncm);
