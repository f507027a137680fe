// A sale keyed in the invoice window the day before and the day PIS and COFINS end (01/01/2027,
// EC 132/2023, ADCT art. 126 II; LC 214/2025), the clock on the invoice's day: 2 x 2,50 of a
// product at 1,65 % and 7,6 % (code 01) carries 0,08 and 0,38 the day before; from the end it
// carries none, under code 08 and no rate, and the invoice's totals declare none. The item's
// boxes show, once the product is picked, the codes and rates the row will keep.
#include "itens_fixture.h"
#include "platform/clock.h"

#include <QDateEdit>

TEST(FimPisCofinsJanela, ItemDigitadoNaVesperaENoDiaDoFim)
{
    struct Caso {
        QDate dia;
        double pis, cofins, ppis;
        const char* cst;
        const char *caixaCst, *caixaPis, *caixaCofins;
    };
    const Caso casos[] = {
        {QDate(2026, 12, 31), 0.08, 0.38, 1.65, "1", "1", "1,65", "7,6"},
        {QDate(2027, 1, 1), 0, 0, 0, "08", "08", "0", "0"},
        {QDate(2027, 1, 4), 0, 0, 0, "08", "08", "0", "0"},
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
        // The register's rates and codes before the end; from it, what the row will keep.
        EXPECT_EQ(w->txtcstpis->text(), QString(c.caixaCst));
        EXPECT_EQ(w->txtcstcf->text(), QString(c.caixaCst));
        EXPECT_EQ(w->txtpis->text(), QString(c.caixaPis));
        EXPECT_EQ(w->txtcofins->text(), QString(c.caixaCofins));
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

// The boxes the window fills again while the item is keyed, the day before and the day of the
// end: the single-phase codes an NCM typed brings (4 and no rate) stand before the end, 08 from
// it; a code and a rate the clerk types before the end are what the row keeps.
TEST(FimPisCofinsJanela, CaixasRefeitasEDigitadasNaVesperaENoDiaDoFim)
{
    struct Caso {
        QDate dia;
        const char *cstMono, *aliqMono, *cstGravado;
    };
    const Caso casos[] = {
        {QDate(2026, 12, 31), "4", "0,65", "6"},
        {QDate(2027, 1, 1), "08", "0", "08"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dia.toString(Qt::ISODate).toStdString());
        ItensInstall inst;
        clk::TestClock relogio(QDateTime(c.dia, QTime(10, 0)));
        inst.linha("ncmmono", {{"ncm", "7318"}});
        CabecalhoDaNota(inst, "SP", "SP");
        inst.banco()->Execute("update nf_dados set dte = ?, dts = ?", {c.dia.toString(Qt::ISODate), c.dia.toString(Qt::ISODate)});
        auto w = AbreNota();
        w->txtdte->setDate(c.dia);
        w->txtdts->setDate(c.dia);
        PreencheItem(*w);
        Var.LeiMonofasica = "1";
        Var.CstPisMono = Var.CstCofinsMono = "4";
        Var.PPisMono = Var.PCofinsMono = "0,65";
        w->txtncm->setText(QString());
        Digita(w->txtncm, "73181500");
        EXPECT_EQ(w->txtcstpis->text(), QString(c.cstMono));
        EXPECT_EQ(w->txtcstcf->text(), QString(c.cstMono));
        EXPECT_EQ(w->txtpis->text(), QString(c.aliqMono));
        EXPECT_EQ(w->txtcofins->text(), QString(c.aliqMono));

        // The clerk's own code and rate.
        for (QLineEdit* e : {w->txtcstpis, w->txtcstcf}) {
            e->clear();
            Digita(e, "6");
        }
        for (QLineEdit* e : {w->txtpis, w->txtcofins}) {
            e->clear();
            Digita(e, "0");
        }
        DialogScript dialogs;
        w->Command1_Click();
        dialogs.verify();
        ASSERT_EQ(inst.itens(), 1);
        auto rs = inst.banco()->OpenRecordset("select pis, cofins, PPIS, PCOFINS, cstpis, cstcf from nf_corpo");
        EXPECT_EQ(rs["cstpis"].toString(), QString(c.cstGravado));
        EXPECT_EQ(rs["cstcf"].toString(), QString(c.cstGravado));
        EXPECT_DOUBLE_EQ(rs["PPIS"].toDouble(), 0);
        EXPECT_DOUBLE_EQ(rs["pis"].toDouble(), 0);
    }
}
