-- The captured items of suppliers' NF-e files are matched to products by their GTIN.
CREATE INDEX produtos_cdgtin ON produtos (cdgtin);
