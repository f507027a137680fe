-- The month packages' exit: its verdict on each file it checked (motivo: '' when the file goes,
-- else why not), for the file as it was read (its folder and name as the package listed them, its
-- size, its write time in ns, its inode and its content's SHA-1), the company (cnpj, tpamb) and
-- the check that gave it (versao: the exit's rules and the shipped schemas). A verdict answers only
-- for a file found again the same in all of these. dado: the day it was given or last renewed; one
-- left unused for months is dropped.
CREATE TABLE pacote_vereditos (
    pasta TEXT,
    nome TEXT,
    cnpj TEXT,
    tpamb TEXT,
    versao INTEGER,
    tamanho INTEGER,
    escrita INTEGER,
    inode INTEGER,
    sha1 BLOB,
    motivo TEXT,
    dado TEXT
);
CREATE UNIQUE INDEX pacote_vereditos_arquivo ON pacote_vereditos (pasta, nome, cnpj, tpamb);
CREATE INDEX pacote_vereditos_dado ON pacote_vereditos (dado);
