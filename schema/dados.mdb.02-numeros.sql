-- The NF-e numbers the clerk gave up without a voiding, where the authority of the company's state
-- no longer voids numbers: each stays a gap of its series, which the numbering passes over and
-- the fiscal files do not declare. Written only by the voiding's owner. pedido: the voiding of
-- the number handed over before the state ended the service and never answered, whose wait the
-- clerk gave up so (its nf_entregas.copia).
CREATE TABLE nf_nao_utilizados (
    serie TEXT COLLATE NOCASE,
    nfnr TEXT COLLATE NOCASE,
    registrado TEXT,
    operador TEXT COLLATE NOCASE,
    motivo TEXT,
    pedido TEXT
);
CREATE UNIQUE INDEX nf_nao_utilizados_numero ON nf_nao_utilizados (serie, nfnr);
