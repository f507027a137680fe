// A second copy of a test program started by one of its own tests (another workstation, another
// clerk). It is given the caller's environment without what the test framework set for this run:
// a sharded run's shard and status file, a filter, an output file. Passed on, they would make the
// child run its own share of the tests in place of the one it is started for (or none) and never
// report ready, or overwrite the parent's report.
#pragma once

#include <QProcessEnvironment>
#include <QString>

inline QProcessEnvironment AmbienteDoFilho()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& nome : env.keys())
        if (nome.startsWith(QLatin1String("GTEST_")))
            env.remove(nome);
    return env;
}
