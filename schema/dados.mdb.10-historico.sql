-- The invoice histories read the invoices of a period, and the sales of one CPF/CNPJ.
CREATE INDEX nf_dados_dte ON nf_dados (dte);
CREATE INDEX nf_dados_cpf ON nf_dados (cpf);
-- The invoices of chosen recipients in a period, without reading those of other periods.
CREATE INDEX nf_dados_cdcli_dte ON nf_dados (cdcli, dte);
