// The field readers the EFD ICMS/IPI checks share (verificador_efd.cpp, verificador_efd_cupons.cpp):
// a year of printer coupons runs to millions of lines, read as bytes without a copy.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace verificaefd {

// The field i after REG of a line as its bytes (empty past the last field).
QByteArrayView CampoDaLinhaGuia(QByteArrayView linha, int i);

// An amount of the guide in cents (digits, a decimal comma, two decimals at most, no sign);
// nullopt for any other text, the empty field included.
std::optional<qint64> CentavosBytes(QByteArrayView v);

// Cents as the guide writes an amount ("1234,50").
QString ReaisGuia(qint64 centavos);

// An ICMS situation of the normal regime (an origin 0 to 8 and table B's code), the only one the
// guide's rule of C490's field 02 ("ICMS Normal") reaches: the Simples Nacional's codes (CSOSN)
// are left out, and with them 300, 400 and 500, which read either way.
bool CstDoRegimeNormal(QStringView cst);
// The ICMS situations whose analytic record carries no base, rate or tax (the last two digits of
// CST_ICMS: 30, 40, 41, 50, 60).
bool CstSemImposto(QStringView fim);

}  // namespace verificaefd
