// The fixed layouts of the state files (Sintegra, CAT-52) keep the CNPJ a numeric field of 14
// positions, and no version of either takes the CNPJ the Receita issues with letters since
// July 2026. Such a CNPJ is refused before the file is written, named with the layout: cut
// to its digits it would name another taxpayer.
#pragma once

#include <QString>

namespace leiautecnpj {

inline const QString kLeiauteSintegra = QStringLiteral("do Sintegra (Convênio ICMS 57/95)");
inline const QString kLeiauteCat52 = QStringLiteral("1,00 da CAT-52 (NFP)");

// "" when the document (a CPF or CNPJ, masked or not, or anything else) fits a numeric field;
// for a CNPJ with letters the message that names it and the layout.
QString RecusaCnpjComLetras(const QString& documento, const QString& leiaute);

}  // namespace leiautecnpj
