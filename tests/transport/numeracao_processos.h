// Two processes of this test program taking numbers of one series at the same moment: each
// runs the disabled child test `filtro` with the database path in the variable `variavel` and
// prints "NUMERO n" per number taken. Gives every number printed, failing the test on a
// repeated one or on a child that did not print `porProcesso` numbers.
#pragma once

#include "support/processo_filho.h"
#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline QSet<qint64> NumerosDeDoisProcessos(const char* variavel, const QString& caminho, const QString& filtro,
                                           int porProcesso)
{
    std::vector<std::unique_ptr<QProcess>> filhos;
    for (int i = 0; i < 2; ++i) {
        auto p = std::make_unique<QProcess>();
        auto env = AmbienteDoFilho();
        env.insert(variavel, caminho);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p->setProcessEnvironment(env);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_also_run_disabled_tests", "--gtest_filter=" + filtro});
        filhos.push_back(std::move(p));
    }
    QSet<qint64> vistos;
    for (auto& p : filhos) {
        EXPECT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        int meus = 0;
        for (const QByteArray& l : p->readAllStandardOutput().split('\n'))
            if (l.startsWith("NUMERO ")) {
                const qint64 n = l.mid(7).trimmed().toLongLong();
                EXPECT_FALSE(vistos.contains(n)) << "numero repetido " << n;
                vistos.insert(n);
                ++meus;
            }
        EXPECT_EQ(meus, porProcesso);
    }
    return vistos;
}
