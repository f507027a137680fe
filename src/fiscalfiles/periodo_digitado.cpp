#include "fiscalfiles/periodo_digitado.h"

#include <QtCore/QRegularExpression>

namespace periodo {

std::optional<QString> MesAno(const QString& digitado)
{
    static const QRegularExpression forma(QStringLiteral("^(0[1-9]|1[0-2])/?([0-9]{4})$"));
    const auto m = forma.match(digitado.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) + m.captured(2);
}

}  // namespace periodo
