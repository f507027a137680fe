-- Line counts per register code of the last complete contributions file, in the order the
-- codes first occur in it.
CREATE TABLE blocossped (
    bloco TEXT COLLATE NOCASE,
    qtde INTEGER
);
