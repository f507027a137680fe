// One NF-e from the clerk's keys to the authorised copy: the invoice keyed in the invoice
// window, the final save handing it to the XML writer, the request validated against the
// authority's schema, the signing monitor's stand-in answering 100, the emission monitor
// recording the invoice as authorised and printing it.
#include "estrada_janela.h"

#include "nfe/frmgeraxml.h"
#include "nfe/monitor_pastas.h"
#include "registers/ibpt.h"
#include "platform/xml.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

TEST(EstradaNota, DaDigitacaoAoXmlAutorizado)
{
    EstradaJanela base(0);  // the monitor answers at once
    ItensInstall& inst = base.inst;
    int& impressoes = base.impressoes;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    ASSERT_EQ(w.txtnfnr->text(), "1");
    const QString chave = w.txtchave->text();
    ASSERT_EQ(chave.size(), 44);

    w.txtufemite->setText("SP");
    w.txtform->setText("3");
    w.txtCdCli->setText("7");
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w);
    w.Command1->click();
    ASSERT_EQ(inst.itens(), 1);
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.txtpb->setText("3,000");
    w.txtpl->setText("2,500");
    w.Command5->click();
    w.SSTab1->setCurrentIndex(5);
    w.cboMeioPagto->setCurrentIndex(0);
    w.Command7->click();

    // The final save: the mode is asked, the writer writes the request and hands it to the
    // emission monitor, which follows the stand-in's answers to the authorisation.
    // The request as the writer left it for the monitor, kept for the schema check.
    QTemporaryDir guarda;
    const QString pedido = SalvaEEmite(w, dialogs, chave, guarda.path(), [&](frmnfe&) { return impressoes > 0; });

    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select ok || processada || st from nf_dados where nfnr = '1'").toString(), "SS100");
    EXPECT_EQ(d->Scalar("select ok from nf_controle where nfnr = '1'").toString(), "S");
    EXPECT_EQ(impressoes, 1);
    EXPECT_TRUE(fs::FileExists(nfe::ArquivoAutorizado("062026", chave)));

    // The request the monitor took validates against the authority's schema.
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
}

// A firemen's helmet still registered under 6506.10.00, which the nomenclature ended on
// 31 January 2026 when it split it in two, sold on 1 June 2026 with an IBPT table of that half
// year that still lists the old code: "Transmitir" is refused where the request leaves (rule
// 778), naming the code and its last day, and nothing is handed to the monitor, though the
// clerk went on past the warning the item was keyed with.
TEST(EstradaNota, NcmQueANomenclaturaExtinguiuNaoSai)
{
    EstradaJanela e(0);
    ibpt::LinhaIbpt capacete;
    capacete.ncm = QStringLiteral("65061000");
    capacete.pfederal = 13.45;
    capacete.inicio = QDate(2026, 1, 1);
    capacete.fim = QDate(2026, 6, 30);
    ibpt::SubstituiTabela(e.inst.banco(), {capacete});
    e.inst.banco()->Execute("update produtos set ncm = '65061000' where cdbarra = '7891'");
    DialogScript d;
    frmsaida w;
    // Keyed, the item is questioned; the clerk goes on all the same.
    d.expectMsg("NCM INFORMADO INVALIDO E/OU EXTINTO!\r\n(extinto em 31/01/2026", dlg::vbYes);
    e.digita(w);
    d.verify();
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.expectMsg("Regra 778");
    w.Command6->click();
    d.verify();
    const QString recusa = d.messages().back().prompt;
    for (const char* t : {"NCM 65061000 do item 1", "extinto em 31/01/2026"})
        EXPECT_TRUE(recusa.contains(QString::fromUtf8(t))) << recusa.toStdString();
    EXPECT_TRUE(QDir(e.pastas.envio).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(e.pastas.validar).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(e.nota("ok || '/' || coalesce(processada, 'NULL') || '/' || coalesce(tpems, 'NULL')"), "N/NULL/NULL");
}

// A product saved with "Código Barras" left empty, sold in the first two invoices of a new
// installation: each request names it "SEM GTIN" in both GTIN fields, as the authority requires
// of goods without a GTIN (an empty field passes the schema and is refused).
TEST(EstradaNota, ProdutoSemCodigoDeBarrasSaiComSemGtin)
{
    EstradaJanela base(0);
    base.inst.banco()->Execute("update produtos set cdgtin = '' where cdbarra = '7891'");
    DialogScript dialogs;
    frmsaida w;
    QTemporaryDir guarda;
    for (int nota = 1; nota <= 2; ++nota) {
        SCOPED_TRACE(nota);
        const QString chave = base.digita(w, "7", "5102", nota == 1);
        const QString pedido =
            SalvaEEmite(w, dialogs, chave, guarda.path(), [&](frmnfe&) { return base.impressoes >= nota; });
        ASSERT_FALSE(pedido.isEmpty());
        QFile f(pedido);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        EXPECT_EQ(xml.count("<cEAN>SEM GTIN</cEAN>"), 1);
        EXPECT_EQ(xml.count("<cEANTrib>SEM GTIN</cEANTrib>"), 1);
        EXPECT_TRUE(xsdcheck::Valida({pedido}));
        EXPECT_EQ(base.inst.banco()
                      ->Scalar("select ok || st from nf_dados where nfnr = ?", {QString::number(nota)})
                      .toString(),
                  "S100");
    }
}

// Instalments and cash keyed as a clerk keys them: a payment term whose days are not in order
// ("60;30") gives 1A due after 1B, and the customer hands over 100,00 for an invoice of 5,00.
// The request numbers the instalments 001, 002 by due date (rules 852, 867) and writes the change
// (vTroco, rule 866), and the authority's stand-in authorises it.
TEST(EstradaNota, ParcelasForaDeOrdemETrocoEmDinheiro)
{
    EstradaJanela base(0);  // the monitor answers at once
    ItensInstall& inst = base.inst;
    int& impressoes = base.impressoes;
    inst.linha("fpagto", {{"qtp", 2}, {"intervalo", "60;30"}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    const QString chave = w.txtchave->text();
    w.txtufemite->setText("SP");
    w.txtform->setText("3");
    w.txtCdCli->setText("7");
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w);
    w.Command1->click();
    ASSERT_EQ(inst.itens(), 1);
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.Command5->click();
    w.SSTab1->setCurrentIndex(5);
    const int prazo = w.txtfp->findText("002|60;30");
    ASSERT_GE(prazo, 0);
    w.txtfp->setCurrentIndex(prazo);
    w.txtfp_Click();
    auto d = inst.banco();
    ASSERT_EQ(d->Scalar("select group_concat(fatnr, ' ') from (select fatnr from faturas where nfnr = '1' order by fatnr)").toString(), "1A 1B");
    w.cboMeioPagto->setCurrentIndex(0);  // 01-Dinheiro
    w.txtVrMP->setText("100,00");
    w.Command7->click();
    ASSERT_DOUBLE_EQ(d->Scalar("select vrmp from Nf_MP where NfNr = '1'").toDouble(), 100.0);

    QTemporaryDir guarda;
    const QString pedido = SalvaEEmite(w, dialogs, chave, guarda.path(), [&](frmnfe&) { return impressoes > 0; });
    EXPECT_EQ(d->Scalar("select ok || processada || st from nf_dados where nfnr = '1'").toString(), "SS100");
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    xml::Document doc;
    ASSERT_TRUE(doc.LoadFile(pedido));
    const auto dups = doc.SelectNodes("//cobr/dup");
    ASSERT_EQ(dups.size(), 2u);
    EXPECT_EQ(dups[0].child("nDup").text(), "001");
    EXPECT_EQ(dups[0].child("dVenc").text(), "2026-07-01");
    EXPECT_EQ(dups[1].child("nDup").text(), "002");
    EXPECT_EQ(dups[1].child("dVenc").text(), "2026-07-31");
    EXPECT_EQ(doc.SelectSingleNode("//pag/detPag/tPag").text(), "01");
    // Cash in two instalments is cash paid in term.
    EXPECT_EQ(doc.SelectSingleNode("//pag/detPag/indPag").text(), "1");
    EXPECT_EQ(doc.SelectSingleNode("//pag/detPag/vPag").text(), "100.00");
    EXPECT_EQ(doc.SelectSingleNode("//pag/vTroco").text(), "95.00");
    // The stored numbers stay for the receivables.
    EXPECT_EQ(d->Scalar("select fatnr from faturas where nfnr = '1' and dtv = (select min(dtv) from faturas where nfnr = '1')").toString(), "1B");
}

// The payment term belongs to the invoice it was chosen for. After an invoice sold in two
// instalments, F11 in the same window starts the next one with no term chosen; a term shown in the
// list whose instalments were never made stops "SALVAR NOTA FISCAL" before anything is stored or
// sent; and the first invoice shown again shows its own term.
TEST(EstradaNota, PrazoDaNotaNaoPassaParaANotaSeguinte)
{
    EstradaJanela base(0);  // the monitor answers at once
    ItensInstall& inst = base.inst;
    int& impressoes = base.impressoes;
    inst.linha("fpagto", {{"qtp", 2}, {"intervalo", "30;60"}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    Var.LayoutNota = "00";
    auto digita = [&] { base.digita(w, "7", "5102", false); };
    digita();
    const QString chave = w.txtchave->text();
    const int prazo = w.txtfp->findText("002|30;60");
    ASSERT_GE(prazo, 0);
    w.txtfp->setCurrentIndex(prazo);
    w.txtfp_Click();
    QTemporaryDir guarda;
    ASSERT_FALSE(SalvaEEmite(w, dialogs, chave, guarda.path(), [&](frmnfe&) { return impressoes > 0; }).isEmpty());
    auto d = inst.banco();
    ASSERT_EQ(d->Scalar("select fp from nf_dados where nfnr = '1'").toString(), "002|30;60");

    digita();
    ASSERT_EQ(w.txtnfnr->text(), "2");
    EXPECT_EQ(w.txtfp->currentIndex(), -1);
    // The term shown but never applied: the save says so and changes nothing.
    w.txtfp->setCurrentIndex(prazo);
    dialogs.expectMsg("As parcelas da forma de pagamento 002|30;60 não foram geradas! Escolha a forma de pagamento "
                      "novamente.");
    w.Command6->click();
    dialogs.verify();
    EXPECT_EQ(d->Scalar("select coalesce(fp, '') || '/' || coalesce(processada, '') from nf_dados where nfnr = '2'")
                  .toString(),
              "/");
    EXPECT_FALSE(QFile::exists(Var.PastaEnvio + w.txtchave->text() + "-nfe.xml"));

    w.txtnfnr->setText("1");
    EXPECT_EQ(w.txtfp->currentText(), "002|30;60");
}

}  // namespace emissao

namespace emissao {

// "SALVAR NOTA FISCAL" with the message at the request's infCpl limit and beyond it: a message
// over 5000 characters is refused by the save, one the writer cannot carry whole with the taxes'
// estimate it adds is refused by the writer; neither is cut, nor reaches the monitor's folder.
// What fits reaches the monitor whole.
TEST(EstradaNota, MensagemNoLimiteDasInformacoesComplementares)
{
    EstradaJanela base(0);  // the monitor answers at once
    ItensInstall& inst = base.inst;
    int& impressoes = base.impressoes;
    DialogScript dialogs;
    frmsaida w;
    const QString chave = base.digita(w);
    ASSERT_TRUE(w.Command6->isEnabled());  // enabled by the carrier tab's save only
    auto d = inst.banco();
    const QString sql = "select MSG1 || MSG2 || MSG3 || ifnull(msg4, '') from nf_dados where nfnr = '1'";
    const QString antes = d->Scalar(sql).toString();
    auto nadaEntregue = [&] { return QDir(Var.PastaEnvio).entryList(QDir::Files).isEmpty(); };

    w.txtmsg2->setPlainText(QString(5001, 'M'));
    dialogs.expectMsg(QString::fromUtf8("A mensagem da nota tem 5001 caracteres: a NF-e leva no máximo 5000 "
                                        "nas informações complementares. Encurte a mensagem."));
    w.Command6->click();
    dialogs.verify();
    EXPECT_EQ(d->Scalar(sql).toString(), antes);
    EXPECT_TRUE(nadaEntregue());

    w.txtmsg2->setPlainText(QString(5000, 'M'));
    dialogs.queueInput("1");
    dialogs.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    dialogs.expectMsg("Erro! As informações complementares da nota");
    w.Command6->click();
    dialogs.verify();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains(QString::fromUtf8("no máximo 5000")));
    EXPECT_TRUE(nadaEntregue());

    // The clerk shortens the message by what the writer adds (the taxes' estimate).
    const QString mensagem = QString(5000 - 135, 'M');
    w.txtmsg2->setPlainText(mensagem);
    QTemporaryDir guarda;
    const QString pedido = SalvaEEmite(w, dialogs, chave, guarda.path(), [&](frmnfe&) { return impressoes > 0; });
    EXPECT_EQ(d->Scalar(sql).toString(), mensagem);
    ASSERT_FALSE(pedido.isEmpty());
    xml::Document doc;
    ASSERT_TRUE(doc.LoadFile(pedido));
    const QString infCpl = doc.SelectSingleNode("//infAdic/infCpl").text();
    EXPECT_EQ(infCpl.size(), 5000);
    EXPECT_TRUE(infCpl.contains(mensagem));
}

}  // namespace emissao
