-- The fiscal printer's totalizer code of each ICMS rate, written into the coupon items of a
-- reworked EFD ICMS/IPI file.
CREATE TABLE Ecf_Tot (
    aliq REAL,
    cdtot TEXT COLLATE NOCASE
);

-- The rework of a fiscal-printer file looks a product up by ref for every item it meets.
CREATE INDEX produtos_ref ON produtos (ref);
