// A month's edges for the owners' lists of the month's package (May 2026): its first and last days
// are in, the day before and the day after are not, and a document cancelled since (by the answers
// alone, nothing filed) is in, followed by its cancellation where the package names one.
#pragma once

#include "nfe/pacote_mes.h"

#include <QDate>
#include <QStringList>
#include <gtest/gtest.h>

struct DiaDoPacote {
    const char* numero;  // series 1
    QDate dia;
    bool cancelado;
};
inline const DiaDoPacote kDiasDoPacote[] = {
    {"1", {2026, 4, 30}, false},  // the month before's last day
    {"2", {2026, 5, 1}, false},   // the first day
    {"3", {2026, 5, 31}, false},  // the last day
    {"4", {2026, 6, 1}, false},   // the next month's first day
    {"5", {2026, 5, 20}, true},   // authorised, then cancelled
};
inline const QDate kMesDoPacote(2026, 5, 1);

// What the owner's list of May holds: the documents by number in the order of their days, and
// the cancellations named after them.
inline void ConfereMesDoPacote(const QList<pacote::Autorizado>& lista, const QStringList& cancelamentosEsperados)
{
    QStringList documentos, cancelamentos;
    for (const pacote::Autorizado& a : lista)
        (a.cancelamento ? cancelamentos : documentos) << a.numero;
    EXPECT_EQ(documentos, QStringList({"2", "5", "3"}));
    EXPECT_EQ(cancelamentos, cancelamentosEsperados);
}
