// An installation for the product history: two products in the register and a frozen clock,
// with the lines of a best-seller ranking as the window lists them.
#pragma once

#include "platform/clock.h"
#include "platform/db.h"
#include "platform/text.h"
#include "shell/variaveis.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <QFile>
#include <gtest/gtest.h>

class HistoricoProdutoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto d = inst.banco();
        d->Execute("insert into produtos (cdbarra, dspro, un) values ('7891', 'PARAFUSO SEXTAVADO', 'UN'), "
                   "('7892', 'PORCA', 'CX')");
    }

    static QString golden(const QString& nome)
    {
        return QStringLiteral(NORDELIX_SOURCE_DIR "/tests/stock/fixtures/") + nome;
    }
    static QByteArray bytes(const QString& caminho)
    {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // n data lines of the movement listings' form.
    static QStringList linhasNumeradas(int n)
    {
        QStringList out{"N.F.No|Se|Emissao   |CFOP", QString(20, u'-')};
        for (int i = 1; i <= n - 2; ++i)
            out << QString::number(i).leftJustified(6) + "|1 |01/03/2024|5102";
        return out;
    }

    static QStringList ranking()
    {
        return {"Código       |Produto                                 |Un |Qtde        |VrTotal     ",
                QString(88, u'-'),
                "7891         |PARAFUSO SEXTAVADO                      |UN |           5|       57,50",
                "7893         |                                        |   |         1,5|        3,00",
                QString(88, u'-'),
                "SubTotal..........:6,5 Valor Total.:R$ 60,50"};
    }

    TempInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(10, 20, 30))};
};
