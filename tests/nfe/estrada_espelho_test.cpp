// The import invoice's mirror through the invoice window, across the end of PIS and COFINS: on
// 31/12/2026 the invoice is begun, the mirror imported with F4 and the header saved again (F3);
// on 04/01/2027 its emission day is moved to that day.
#include "estrada_janela.h"

#include "invoice/frmNfeImpEspelho.h"
#include "support/qt_env.h"

#include <QDateEdit>
#include <QFile>

namespace emissao {

// The mirror's item (IMP-01: ICMS 36,00 on 200,00, PIS 0,44 and COFINS 2,03, its declaration
// without the registration day) keeps what the mirror declared through the second F3 on
// 31/12/2026 (the save that taxed it again from the register, 55,52 / 9,99, before). Moved to
// 04/01/2027, the save first names the item and its values that the new day does not allow: No
// leaves the invoice on 31/12/2026; Yes saves it, the item still as copied (the writer's guard then
// refuses its request).
TEST(EstradaEspelho, ItemDoEspelhoAtravessaOFimDoPisCofinsNaJanela)
{
    EstradaJanela e;
    e.relogio.Set(QDateTime(QDate(2026, 12, 31), QTime(9, 30)));
    DialogScript d;
    frmsaida w;
    EstradaJanela::cabecalho(w);
    const QString numero = w.txtnfnr->text();
    const QString semZeros = QString::number(numero.toInt());

    QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/invoice/fixtures/espelho/espelho_linhas.xml"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString espelho = e.inst.root() + "espelho-sem-registro.xml";
    {
        QFile g(espelho);
        ASSERT_TRUE(g.open(QIODevice::WriteOnly));
        g.write(QString::fromUtf8(f.readAll()).remove("<dDI>2024-01-10</dDI>").toUtf8());
    }
    d.onModal<frmNfeImpEspelho>([&](frmNfeImpEspelho& m) {
        d.queueFile(espelho);
        m.Command1_Click();
        return 0;
    });
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtpb->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    qtenv::keyOnScreen(w.txtpb, Qt::Key_F4);
    QApplication::processEvents();
    auto item = [&] {
        return e.inst.banco()
            ->Scalar("select bcicms || '|' || vricms || '|' || pis || '|' || cofins || '|' || cstpis || '|' || dte "
                     "from nf_corpo where cdbarra = 'IMP-01' and nfnr = ?",
                     {semZeros})
            .toString();
    };
    ASSERT_EQ(item(), "200.0|36.0|0.44|2.03|01|2026-12-31");

    const QString importacao = QString::fromUtf8("Trata-se de uma Nota Fiscal de IMPORTAÇÃO?");
    d.expectMsg(importacao, dlg::vbYes);
    w.Command2->click();
    d.verify();
    EXPECT_EQ(item(), "200.0|36.0|0.44|2.03|01|2026-12-31");

    e.relogio.Set(QDateTime(QDate(2027, 1, 4), QTime(9, 30)));
    w.txtdte->setDate(QDate(2027, 1, 4));
    w.txtdts->setDate(QDate(2027, 1, 4));
    const QString aviso = QString::fromUtf8("- item 1 (IMP-01 - VALVULA DE ACO INOX): PIS 0,44, COFINS 2,03");
    d.expectMsg(importacao, dlg::vbYes);
    d.expectMsg(aviso, dlg::vbNo);
    w.Command2->click();
    d.verify();
    EXPECT_EQ(e.nota("dte", semZeros), "2026-12-31");
    EXPECT_TRUE(d.messages().back().prompt.contains(QString::fromUtf8("Gravar a nota assim mesmo?")));

    d.expectMsg(importacao, dlg::vbYes);
    d.expectMsg(aviso, dlg::vbYes);
    w.Command2->click();
    d.verify();
    EXPECT_EQ(e.nota("dte", semZeros), "2027-01-04");
    EXPECT_EQ(item().section('|', 0, 4), "200.0|36.0|0.44|2.03|01");
}

}  // namespace emissao
