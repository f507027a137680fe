-- The CAT-52 file selects the cancellations of a period by their date.
CREATE INDEX nf_cancelada_dtc ON nf_cancelada (dtc);
