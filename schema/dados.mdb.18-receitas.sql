-- Prescription models of the agronomic-prescription module, by product code: concen is the
-- text the invoice item takes as its additional information.
CREATE TABLE receitas (
    codigo TEXT COLLATE NOCASE,
    concen TEXT COLLATE NOCASE
);
CREATE INDEX receitas_codigo ON receitas (codigo);
