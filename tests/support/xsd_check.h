// Checks XML the system writes against the authorities' public schemas kept in the checkout
// (data/xsd/, one folder per layout, the ones the program ships), with xmllint:
//
//     EXPECT_TRUE(xsdcheck::Valida({pedido}));
//
// The schema is picked from each document's root element and namespace (an NF-e event by its
// tpEvento). A request as handed to the signing monitor carries no signature yet and the
// schemas require one: a placeholder Signature (structurally valid, cryptographically
// meaningless) goes before the closing tag of every signed element that lacks one, in a copy.
// The modal group, which the main MDF-e schema leaves open, is checked against its modal schema.
// A missing xmllint or schema, an unknown root and a file not in UTF-8 are failures: the check
// never passes by not running.
#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace xsdcheck {

// The folder of the layout folders.
QString PastaEsquemas();

// "" when every file validates; else, for each that does not, its name and the complaints.
QString Problemas(const QStringList& arquivos);

testing::AssertionResult Valida(const QStringList& arquivos);

}  // namespace xsdcheck
