// A throw-away program folder for the backup program and folders to back up.
#pragma once

#include "backup/pastas.h"
#include "platform/text.h"
#include "platform/zipio.h"
#include "support/arquivos_teste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class BackupFixture : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QByteArray programaAntes;

    void SetUp() override
    {
        programaAntes = qgetenv("NORDELIX_PROGRAM_DIR");
        QDir().mkpath(caminho("prog"));
        qputenv("NORDELIX_PROGRAM_DIR", caminho("prog").toUtf8());
    }
    void TearDown() override
    {
        if (programaAntes.isEmpty())
            qunsetenv("NORDELIX_PROGRAM_DIR");
        else
            qputenv("NORDELIX_PROGRAM_DIR", programaAntes);
    }

    QString caminho(const QString& rel) const { return tmp.path() + "/" + rel; }
    QString staging() const { return caminho("prog/TempBkp/"); }

    void escreve(const QString& rel, const QByteArray& conteudo)
    {
        ASSERT_TRUE(arquivosteste::Escreve(caminho(rel), conteudo)) << rel.toStdString();
    }
    static QByteArray le(const QString& p) { return arquivosteste::Le(p); }
    void pastas(const QStringList& linhas) { ASSERT_TRUE(text::WriteAllLines(caminho("prog/pastas.txt"), linhas)); }
    QStringList arquivosEm(const QString& rel) const
    {
        return QDir(caminho(rel)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    static QString UnzipTest(const QString& zip) { return arquivosteste::UnzipTest(zip); }
    // Every file of the archive equals the file of the same path below pasta.
    void confereConteudo(const QString& zip, const QString& pasta, const QString& saida)
    {
        ASSERT_TRUE(zipio::ExtractAll(zip, saida));
        for (const QString& nome : zipio::ListEntries(zip)) {
            if (!nome.endsWith('/')) {
                EXPECT_EQ(le(saida + "/" + nome), le(pasta + "/" + nome)) << nome.toStdString();
            }
        }
    }
};
