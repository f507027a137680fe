#include "fiscalfiles/periodo_digitado.h"

#include "platform/clock.h"
#include "platform/forms.h"

#include <QtCore/QRegularExpression>

namespace periodo {

std::optional<QString> MesAno(const QString& digitado)
{
    static const QRegularExpression forma(QStringLiteral("^(0[1-9]|1[0-2])/?([0-9]{4})$"));
    const auto m = forma.match(digitado.trimmed());
    if (!m.hasMatch() || !::AnoAceito(m.captured(2).toInt()))
        return std::nullopt;
    return m.captured(1) + m.captured(2);
}

}  // namespace periodo
