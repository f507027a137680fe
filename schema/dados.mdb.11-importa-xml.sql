-- Recipients of NF-e files become customers only when no party of any kind carries their
-- CPF/CNPJ: the import looks each one up by its document alone.
CREATE INDEX clientes_cpf ON clientes (cpf);
