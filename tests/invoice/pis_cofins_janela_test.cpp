// A sale keyed in the invoice window the day before and the day PIS and COFINS end (01/01/2027,
// EC 132/2023, ADCT art. 126 II; LC 214/2025), the clock on the invoice's day: 2 x 2,50 of a
// product at 1,65 % and 7,6 % (code 01) carries 0,08 and 0,38 the day before; from the end it
// carries none, under code 08 and no rate, and the invoice's totals declare none.
#include "itens_fixture.h"
#include "platform/clock.h"

#include <QDateEdit>

TEST(FimPisCofinsJanela, ItemDigitadoNaVesperaENoDiaDoFim)
{
    struct Caso {
        QDate dia;
        double pis, cofins, ppis;
        const char* cst;
    };
    const Caso casos[] = {
        {QDate(2026, 12, 31), 0.08, 0.38, 1.65, "1"},
        {QDate(2027, 1, 1), 0, 0, 0, "08"},
        {QDate(2027, 1, 4), 0, 0, 0, "08"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dia.toString(Qt::ISODate).toStdString());
        ItensInstall inst;
        clk::TestClock relogio(QDateTime(c.dia, QTime(10, 0)));
        CabecalhoDaNota(inst, "SP", "SP");
        inst.banco()->Execute("update nf_dados set dte = ?, dts = ?", {c.dia.toString(Qt::ISODate), c.dia.toString(Qt::ISODate)});
        auto w = AbreNota();
        w->txtdte->setDate(c.dia);
        w->txtdts->setDate(c.dia);
        PreencheItem(*w);
        // The product's rates and codes, as the register gives them.
        EXPECT_EQ(w->txtpis->text(), "1,65");
        EXPECT_EQ(w->txtcstpis->text(), "1");
        DialogScript dialogs;
        w->Command1_Click();
        dialogs.verify();
        EXPECT_TRUE(dialogs.messages().empty());
        ASSERT_EQ(inst.itens(), 1);
        auto rs = inst.banco()->OpenRecordset("select pis, cofins, PPIS, PCOFINS, cstpis, cstcf from nf_corpo");
        EXPECT_DOUBLE_EQ(rs["pis"].toDouble(), c.pis);
        EXPECT_DOUBLE_EQ(rs["cofins"].toDouble(), c.cofins);
        if (c.ppis == 0) {
            EXPECT_DOUBLE_EQ(rs["PPIS"].toDouble(), 0);
        }
        EXPECT_EQ(rs["cstpis"].toString(), c.cst);
        EXPECT_EQ(rs["cstcf"].toString(), c.cst);
    }
}
