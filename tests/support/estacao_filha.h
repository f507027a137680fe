// Another workstation as another process on the same data folder: this test program run again on
// one disabled test (`filtro`), with the variables given, to the end. Gives what it printed;
// fails the calling test when it did not end well or did not print `pronto`, so that a filter
// that matches nothing is not taken for a workstation that wrote.
#pragma once

#include "support/processo_filho.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

inline QByteArray RodaEstacaoFilha(const QString& filtro, const QMap<QString, QString>& variaveis,
                                   const QByteArray& pronto)
{
    QProcess p;
    auto env = AmbienteDoFilho();
    for (auto it = variaveis.begin(); it != variaveis.end(); ++it)
        env.insert(it.key(), it.value());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filtro});
    EXPECT_TRUE(p.waitForFinished(120000)) << filtro.toStdString();
    const QByteArray saida = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << saida.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(saida.contains(pronto)) << saida.toStdString();
    return saida;
}
