// Checks every element of a written request against the one table of element forms: each
// element the table has a rule for carries a value of the rule's form.
#pragma once

#include "nfe/forma_xml.h"

#include <QByteArray>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace formasxml {

inline void ConfereFormas(nfe::Leiaute leiaute, const QByteArray& bytes)
{
    QXmlStreamReader r(bytes);
    QStringList pilha;
    QString texto;
    int conferidos = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            pilha << r.name().toString();
            texto.clear();
        } else if (r.isCharacters()) {
            texto += r.text();
        } else if (r.isEndElement()) {
            const QString tag = pilha.takeLast();
            const QString grupo = pilha.isEmpty() ? QString() : pilha.back();
            if (const nfe::RegraElemento* regra = nfe::RegraDe(leiaute, grupo, tag)) {
                ++conferidos;
                EXPECT_TRUE(nfe::TemForma(*regra, texto)) << (grupo + "/" + tag + " = \"" + texto + "\"").toStdString();
            }
            texto.clear();
        }
    }
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_GT(conferidos, 0);
}

}  // namespace formasxml
