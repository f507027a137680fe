// Golden files of the fiscal-file tests: a written file checked byte for byte against its
// reference in golden/ (NORDELIX_GRAVA_GOLDEN=1 writes the references anew), and the lines
// of a reference to check field by field.
#pragma once

#include "platform/text.h"
#include "support/texto.h"
#include "testpaths.h"

#include <QFile>
#include <gtest/gtest.h>

inline QString CaminhoGolden(const QString& nome)
{
    return QString(NORDELIX_SOURCE_DIR) + "/tests/fiscalfiles/golden/" + nome;
}

inline void ConfereComGolden(const QString& arquivo, const QString& nome)
{
    const QString golden = CaminhoGolden(nome);
    if (qEnvironmentVariableIsSet("NORDELIX_GRAVA_GOLDEN")) {
        QFile::remove(golden);
        QFile::copy(arquivo, golden);
    }
    const QByteArray escrito = lerArquivo(arquivo);
    EXPECT_FALSE(escrito.isEmpty()) << arquivo.toStdString();
    EXPECT_EQ(escrito, lerArquivo(golden)) << nome.toStdString();
}

inline QStringList LinhasGolden(const QString& nome)
{
    const auto l = text::ReadAllLines(CaminhoGolden(nome));
    EXPECT_TRUE(l.has_value()) << nome.toStdString();
    return l.value_or(QStringList());
}
