// The mirror import (frmNfeImpEspelho, F4), the complementary text of an item
// (frminfocomplementar, F9) and the import declaration (frmSaidaImportacao, from the product
// item save) are windows of their own; the invoice window's keys open them, so there is
// nothing to connect here.
#include "invoice/frmsaida.h"

void frmsaida::ligaEventosEspelho() {}
