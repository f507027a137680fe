-- Log of the authorised NF-e XML files sent by e-mail: one row per file and recipient.
CREATE TABLE envio_email (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    Chave TEXT COLLATE NOCASE,
    dt TEXT,
    hr TEXT,
    Para TEXT COLLATE NOCASE,
    nmusu TEXT COLLATE NOCASE
);
CREATE INDEX envio_email_chave ON envio_email (Chave, dt, hr);
