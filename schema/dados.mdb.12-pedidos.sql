-- The order billing asks whether an order was billed before by its number.
CREATE INDEX nf_pedido_nrv ON Nf_Pedido (nrv);
