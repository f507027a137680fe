// The DANFE printer a workstation starts when unidanfe.ini names none: its Windows folder on
// Windows, the program on the search path elsewhere.
#pragma once

#include <QString>

#ifdef Q_OS_WIN
inline const QString kUniDanfePadrao = QStringLiteral("C:\\unimake\\uninfe\\unidanfe.exe");
#else
inline const QString kUniDanfePadrao = QStringLiteral("unidanfe");
#endif
