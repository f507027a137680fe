// The field readers the EFD ICMS/IPI checks share (verificador_efd.cpp, verificador_efd_cupons.cpp):
// a year of printer coupons runs to millions of lines, read as bytes without a copy.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace verificaefd {

// The field i after REG of a line as its bytes (empty past the last field).
QByteArrayView CampoDaLinhaGuia(QByteArrayView linha, int i);

// An amount of the guide in cents (digits, a decimal comma, two decimals at most, no sign);
// nullopt for any other text, the empty field included.
std::optional<qint64> CentavosBytes(QByteArrayView v);

// Cents as the guide writes an amount ("1234,50").
QString ReaisGuia(qint64 centavos);

}  // namespace verificaefd
