// A request spoiled in one element, as a test needs it to show what the schema check does.
#pragma once

#include <QByteArray>
#include <gtest/gtest.h>

namespace trocaxml {

// The value of the first <tag> after the first "<grupo" (any element when grupo is empty)
// replaced; a null valor removes the element.
inline QByteArray Troca(QByteArray xml, const char* grupo, const char* tag, const char* valor)
{
    const qsizetype g = *grupo ? xml.indexOf(QByteArray("<") + grupo) : 0;
    const QByteArray abre = QByteArray("<") + tag + ">";
    const QByteArray fecha = QByteArray("</") + tag + ">";
    const qsizetype i = g < 0 ? -1 : xml.indexOf(abre, g);
    const qsizetype f = i < 0 ? -1 : xml.indexOf(fecha, i);
    EXPECT_TRUE(i >= 0 && f > i) << grupo << "/" << tag;
    if (i < 0 || f < 0)
        return xml;
    if (!valor)
        return xml.remove(i, f + fecha.size() - i);
    return xml.replace(i + abre.size(), f - i - abre.size(), valor);
}

}  // namespace trocaxml
