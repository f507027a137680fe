// The import invoice's mirror through the invoice window, across the end of PIS and COFINS: on
// 31/12/2026 the invoice is begun, the mirror imported with F4 and the header saved again (F3);
// on 04/01/2027 its emission day is moved to that day.
#include "estrada_janela.h"

#include "invoice/frmNfeImpEspelho.h"
#include "platform/xml.h"
#include "support/qt_env.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

namespace {

// The mirror of espelho_linhas.xml with its declaration's registration day written as dDI ("" for
// none), in a file of the installation; with emissao, as one that leaves: IMP-01 alone (its IMP-02
// has no CFOP) and the carrier's registration valid in SP.
QString EspelhoRegistradoEm(EstradaJanela& e, const QString& dDI, bool emissao = false)
{
    QFile f(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/invoice/fixtures/espelho/espelho_linhas.xml"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QString texto = QString::fromUtf8(f.readAll())
                        .replace("<dDI>2024-01-10</dDI>", dDI.isEmpty() ? QString() : "<dDI>" + dDI + "</dDI>");
    if (emissao) {
        const qsizetype inicio = texto.indexOf("<det nItem=\"2\">");
        texto.remove(inicio, texto.indexOf("</det>", inicio) + 6 - inicio);
        texto.replace("<IE>123456789</IE>", "<IE>110042490114</IE>");
    }
    const QString espelho = e.inst.root() + "espelho-" + (dDI.isEmpty() ? QStringLiteral("sem-registro") : dDI) + ".xml";
    QFile g(espelho);
    EXPECT_TRUE(g.open(QIODevice::WriteOnly));
    g.write(texto.toUtf8());
    return espelho;
}

// F4 in the invoice window, the mirror's file chosen in its window.
void ImportaComF4(frmsaida& w, DialogScript& d, const QString& espelho)
{
    d.onModal<frmNfeImpEspelho>([&d, espelho](frmNfeImpEspelho& m) {
        d.queueFile(espelho);
        m.Command1_Click();
        return 0;
    });
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtpb->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
    qtenv::keyOnScreen(w.txtpb, Qt::Key_F4);
    QApplication::processEvents();
}

}  // namespace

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

    ImportaComF4(w, d, EspelhoRegistradoEm(e, QString()));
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

// The mirror's import (F4) leaves the invoice as ready to send as a second F3 would: an import,
// not asked again. On the carrier tab "Outras Despesas" 3,00 typed, "Destacar no ICMS?" No: the
// mirror's IMP-01 keeps ICMS 36,00 on 200,00 and IPI 2,10 (taxed from the register it would have
// become 55,52 / 9,99 and 2,52, with no notice), and "SALVAR NOTA FISCAL" in mode 1 sends it with
// its declaration (no "Regra 525"): the mirror's 213,30 and the 3,00, 216,30.
TEST(EstradaEspelho, EspelhoImportadoSaiComOQueDeclarouEAsOutrasDespesas)
{
    EstradaJanela e{0};
    e.inst.cfop("3102", "1 - Entrada", "1 - Sim", "0 - Não", "101", "1 - Sim");
    e.relogio.Set(QDateTime(QDate(2026, 12, 31), QTime(9, 30)));
    DialogScript d;
    frmsaida w;
    EstradaJanela::cabecalho(w);
    const QString semZeros = QString::number(w.txtnfnr->text().toInt());

    ImportaComF4(w, d, EspelhoRegistradoEm(e, QStringLiteral("2026-12-30"), true));
    d.verify();
    EXPECT_EQ(Var.TipoOperacaoExterior, "I");
    auto item = [&] {
        return e.inst.banco()
            ->Scalar("select bcicms || '|' || vricms || '|' || vripi || '|' || VROUT from nf_corpo where cdbarra = "
                     "'IMP-01' and nfnr = ?",
                     {semZeros})
            .toString();
    };
    ASSERT_EQ(item(), "200.0|36.0|2.1|0.0");

    w.SSTab1->setCurrentIndex(3);
    d.expectMsg("Destacar no ICMS?", dlg::vbNo);
    w.txtoutrasdesp->setText("3,00");
    w.txtoutrasdesp_LostFocus();
    d.verify();
    EXPECT_EQ(item().section('|', 0, 2), "200.0|36.0|2.1");
    w.Command5->click();
    w.SSTab1->setCurrentIndex(5);
    w.cboMeioPagto->setCurrentIndex(0);
    w.txtVrMP->setText(w.txtVrNF->text());
    w.Command7->click();
    QTemporaryDir pasta;
    const QString pedido = e.autoriza(w, d, pasta.path(), {"CHINA"});
    ASSERT_FALSE(pedido.isEmpty());
    xml::Document doc;
    ASSERT_TRUE(doc.LoadFile(pedido));
    const std::pair<const char*, const char*> campos[] = {
        {"//det[@nItem='1']/imposto/ICMS/ICMS00/vBC", "200.00"},
        {"//det[@nItem='1']/imposto/ICMS/ICMS00/vICMS", "36.00"},
        {"//det[@nItem='1']/imposto/IPI/IPITrib/vIPI", "2.10"},
        {"//det[@nItem='1']/prod/DI/dDI", "2026-12-30"},
        {"//ICMSTot/vOutro", "3.00"},
        {"//ICMSTot/vNF", "216.30"},
    };
    for (const auto& [caminho, valor] : campos)
        EXPECT_EQ(doc.SelectSingleNode(caminho).text(), valor) << caminho;
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
}

}  // namespace emissao
