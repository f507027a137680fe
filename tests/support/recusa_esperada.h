// A check's answer held against what a case expects: no refusal when no text is given, else a
// refusal holding every text given.
#pragma once

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

inline void ConfereRecusa(const QString& recusa, const QStringList& textos)
{
    EXPECT_EQ(recusa.isEmpty(), textos.isEmpty()) << recusa.toStdString();
    for (const QString& t : textos)
        EXPECT_TRUE(recusa.contains(t)) << recusa.toStdString() << "\n  sem: " << t.toStdString();
}
