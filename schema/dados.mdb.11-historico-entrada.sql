-- The incoming-invoice history reads the purchase entries of a period.
CREATE INDEX entrada_dte ON entrada (dte);
