// A throw-away installation for a test: program and data folders from the shipped schema,
// the shared values reset and pointed at them. Header-only, so that only the tests of
// subsystem folders (which link the shell) pull it in.
#pragma once

#include "platform/db.h"
#include "platform/text.h"
#include "shell/instalacao.h"
#include "shell/variaveis.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class TempInstall {
public:
    TempInstall()
    {
        Var = Variaveis{};
        const auto r = instalacao::PreparaInstalacao(dir_.path());
        EXPECT_TRUE(r.ok) << r.erro.toStdString();
        Var.PastaPrograma = r.pastaPrograma;
        Var.PastaDados = r.pastaDados;
        // No test reaches the maker's server: the connection test asks a closed local port.
        escrevePrograma("internet.ini", {"http://127.0.0.1:9/"});
    }
    ~TempInstall()
    {
        Var = Variaveis{};
        qunsetenv("NORDELIX_PROGRAM_DIR");
    }

    QString root() const { return dir_.path() + "/"; }
    QString programa() const { return Var.PastaPrograma; }
    QString dados() const { return Var.PastaDados; }

    // Writes a settings file (Windows-1252, CR LF) into the data or the program folder.
    void escreveDados(const QString& nome, const QStringList& linhas) const
    {
        ASSERT_TRUE(text::WriteAllLines(dados() + nome, linhas));
    }
    void escrevePrograma(const QString& nome, const QStringList& linhas) const
    {
        ASSERT_TRUE(text::WriteAllLines(programa() + nome, linhas));
    }
    db::DatabasePtr banco() const { return db::OpenDatabase(dados() + "dados.mdb"); }

private:
    QTemporaryDir dir_;
};
