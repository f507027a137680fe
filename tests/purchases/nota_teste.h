// A supplier's note as the imports take it: read into its tree and let in by the door, for the
// tests of the readers that follow the door.
#pragma once

#include "purchases/leitura_xml.h"

#include <QString>
#include <gtest/gtest.h>

namespace nota_teste {

inline compras::NotaXml Admitida(std::optional<compras::NotaXml> nota, const QString& erro)
{
    EXPECT_TRUE(nota.has_value()) << erro.toStdString();
    if (!nota)
        return {};
    EXPECT_EQ(compras::RecusaArquivoNfe(*nota, true), QString());
    return std::move(*nota);
}

// The note of a file, let in (a failure when it is not).
inline compras::NotaXml DoArquivo(const QString& caminho)
{
    QString erro;
    auto nota = compras::NotaXml::DoArquivo(caminho, &erro);
    return Admitida(std::move(nota), erro + QStringLiteral(" ") + caminho);
}

// The note of a text, let in (a failure when it is not).
inline compras::NotaXml DoTexto(const QString& texto)
{
    QString erro;
    auto nota = compras::NotaXml::DoTexto(texto, &erro);
    return Admitida(std::move(nota), erro + QStringLiteral(" ") + texto.left(200));
}

}  // namespace nota_teste
