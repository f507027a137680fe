// A month of a fiscal file as the clerk types it in a text box.
#pragma once

#include <QtCore/QString>

#include <optional>

namespace periodo {

// The longest text a month box takes ("MM/AAAA"), so that a typed period is never cut into
// another one.
constexpr int kTamanhoMesAno = 7;

// "MMAAAA" for a month and year typed as "MMAAAA" or "MM/AAAA" (blanks around taken off),
// month 01 to 12, a year AnoAceito (platform/forms.h) takes; nullopt for any other text.
std::optional<QString> MesAno(const QString& digitado);

}  // namespace periodo
