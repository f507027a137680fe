// The listings of this folder are compared with the reports kept in fixtures/ (Windows-1252,
// CR LF). Set NORDELIX_REGRAVA_RELATORIOS=1 to write those files again after a deliberate
// change, then read the differences before committing them.
#pragma once

#include "reports/historico_nfs.h"
#include "testpaths.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

inline QByteArray EstoqueBytes(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes the lines as the listing writes its file (into pasta) and compares with the golden.
inline void EstoqueConfereGolden(const QString& nome, const QStringList& linhas, const QString& pasta)
{
    const QString golden = QStringLiteral(NORDELIX_SOURCE_DIR "/tests/stock/fixtures/") + nome + ".txt";
    const QString saida = pasta + nome + ".txt";
    ASSERT_TRUE(histnfs::EscreveLinhas(linhas, saida));
    if (qEnvironmentVariableIntValue("NORDELIX_REGRAVA_RELATORIOS") == 1) {
        QFile::remove(golden);
        ASSERT_TRUE(QFile::copy(saida, golden));
    }
    const QByteArray obtido = EstoqueBytes(saida), esperado = EstoqueBytes(golden);
    ASSERT_FALSE(esperado.isEmpty()) << nome.toStdString();
    EXPECT_EQ(obtido, esperado) << nome.toStdString() << "\n" << obtido.toStdString();
}
