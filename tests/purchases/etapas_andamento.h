// What a capture's progress showed, checked stage by stage: every stage seen, in order; a counted
// stage (its text ending in " de <total>") seen at least three times, from 250 up to its total.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

inline void ConfereEtapasDoAndamento(const QStringList& vistos,
                                     const std::vector<std::pair<QString, QString>>& etapas, const QString& total)
{
    qsizetype desde = 0;
    for (const auto& [etapa, fim] : etapas) {
        SCOPED_TRACE(etapa.toStdString());
        QStringList daEtapa;
        for (qsizetype i = desde; i < vistos.size(); ++i)
            if (vistos[i].startsWith(etapa)) {
                daEtapa << vistos[i];
                desde = i;
            }
        ASSERT_FALSE(daEtapa.isEmpty()) << vistos.join(" | ").toStdString();
        if (!fim.isEmpty()) {
            EXPECT_GE(daEtapa.size(), 3) << daEtapa.join(" | ").toStdString();
            EXPECT_EQ(daEtapa.front(), etapa + QLocale().toString(250) + fim);
            EXPECT_EQ(daEtapa.back(), etapa + total + fim);
        }
    }
}
