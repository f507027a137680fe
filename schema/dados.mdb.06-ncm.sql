-- NCM codes, or their leading parts, whose PIS/COFINS is monophasic.
CREATE TABLE ncmmono (
    ncm TEXT COLLATE NOCASE
);
CREATE INDEX ncmmono_ncm ON ncmmono (ncm);
