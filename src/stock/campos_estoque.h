// How the stock listings turn a stored value into the text of a field.
#pragma once

#include "platform/vb.h"

#include <QVariant>

namespace estoque {

// The value as text: numbers with the workstation's decimal sign and no fixed decimals; an
// empty (Null) column gives an empty field and stops nothing.
inline QString ValorCampo(const QVariant& v)
{
    return v.isNull() ? QString() : vb::CStr(v);
}

// The value through a format mask ("Currency" included); empty for an empty column.
inline QString MascaraCampo(const QVariant& v, const QString& mascara)
{
    return v.isNull() ? QString() : vb::Format(v, mascara);
}

}  // namespace estoque
