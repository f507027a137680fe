// The roads that send, record or release something of an NF-e ask its owner first: the
// correction letter, the manual confirmation, the command-line writer and the release of an
// order, each met with the invoice in the states the clerk's road gives it.
#include "estrada_janela.h"

#include "cancelamento_apoio.h"

#include "invoice/chave_acesso.h"
#include "invoice/frmconfirmanf.h"
#include "nfe/cartacorrecao.h"
#include "nfe/frmcartacorr.h"
#include "nfe/frmnfpendente.h"
#include "nfe/geraxml.h"
#include "nfe/monitor_pastas.h"
#include "orders/pedido_trabalho.h"
#include "shell/janelas.h"

#include <QPlainTextEdit>
#include <QTextStream>

namespace emissao {

namespace {

enum class Estado { Iniciada, Aguardando, Autorizada, Denegada, Cancelada };

const char* Nome(Estado s)
{
    switch (s) {
    case Estado::Iniciada: return "iniciada";
    case Estado::Aguardando: return "aguardando";
    case Estado::Autorizada: return "autorizada";
    case Estado::Denegada: return "denegada";
    case Estado::Cancelada: return "cancelada";
    }
    return "";
}

// Invoice 1/1 keyed in the invoice window and brought to the state by the clerk's road: sent
// (the monitor keeping it, or answering 100 or 301 after the wait), cancelled in the
// cancellation window. Returns its key.
QString Leva(EstradaJanela& e, DialogScript& d, Estado s,
             const std::function<void(frmsaida&)>& antesDeEnviar = {})
{
    QString chave;
    {
        frmsaida w;
        chave = e.digita(w);
        if (antesDeEnviar)
            antesDeEnviar(w);
        if (s == Estado::Iniciada)
            return chave;
        if (s == Estado::Denegada) {
            standin::RespostaEmissao r;
            r.cStat = "301";
            r.atraso = 70;
            e.monitor->DefinePadrao(r);
        }
        e.enviaEDesiste(w, d);
    }
    if (s == Estado::Aguardando) {
        e.monitor->Para();
    } else if (s == Estado::Denegada) {
        EXPECT_TRUE(e.respondeDepois(nfe::ArquivoDenegado("062026", chave)));
    } else {
        EXPECT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    }
    frmnfpendente p;  // the pending list records what was filed
    p.Load();
    if (s == Estado::Cancelada) {
        standin::RegistraCancelamento(*e.monitor);
        e.monitor->Inicia();
        d.onModal<frmnfcancela>([&](frmnfcancela& c) {
            cancela::abreNota(c, "1", "1");
            c.txtMotivo->setText(QString::fromUtf8("ERRO NA DIGITAÇÃO DO CLIENTE"));
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg("Deseja imprimir?", dlg::vbNo);
            c.Command9->click();
            return 0;
        });
        EXPECT_TRUE(janelas::Abre("frmnfcancela"));
        EXPECT_EQ(e.nota("ok"), "C");
    }
    return chave;
}

}  // namespace

// A letter for an NF-e the authority did not authorise, or has cancelled, is refused (rule 580)
// before anything is written or asked; an authorised one is sent.
TEST(EstradaPerguntas, ALetterOnlyForAnAuthorisedNfe)
{
    for (const Estado s : {Estado::Aguardando, Estado::Denegada, Estado::Cancelada, Estado::Autorizada}) {
        SCOPED_TRACE(Nome(s));
        EstradaJanela e;
        DialogScript d;
        const QString chave = Leva(e, d, s);
        e.monitor->Inicia();
        frmcartacorr w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtNF->setText("1");
        w.txtNF_LostFocus();
        w.txtexto->setPlainText("ONDE SE LE PESO BRUTO 10 KG LEIA-SE 12 KG");
        w.txtexto_LostFocus();
        if (s == Estado::Autorizada) {
            d.expectMsg("Confirma a emissão da carta de correção?", dlg::vbYes);
            w.Command1_Click();
            EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from CartaCorr").toInt(), 1);
            continue;
        }
        const auto antes = d.messages().size();
        d.expectMsg("rejeição 580");
        w.Command1_Click();
        EXPECT_EQ(d.messages().size(), antes + 1);
        EXPECT_FALSE(fs::FileExists(nfe::cce::ArquivoPedido(chave, 1)));
        EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from CartaCorr").toInt(), 0);
    }
}

// "Confirmação de processamento": an invoice handed over and not answered is not marked by hand
// (its late denial would never be recorded), neither its header nor its numbering row, also when
// the window is opened from the menu of a program whose invoice window was not opened; the
// denial, filed later, is then recorded with the stock back.
TEST(EstradaPerguntas, AWaitingInvoiceIsNotConfirmedByHand)
{
    EstradaJanela e;
    DialogScript d;
    standin::RespostaEmissao r;
    r.cStat = "301";
    r.atraso = 70;
    e.monitor->DefinePadrao(r);
    QString chave;
    {
        frmsaida w;
        chave = e.digita(w);
        e.enviaEDesiste(w, d);
    }
    e.monitor->Para();
    Var.LayoutNota.clear();  // as a start leaves it until the invoice window shows
    {
        frmconfirmanf c;
        c.Load();
        ASSERT_EQ(c.DBGrid2->rowCount(), 1);
        ASSERT_EQ(c.DBGrid1->rowCount(), 1);
        c.DBGrid2->setCurrentCell(0, 0);
        d.expectMsg("Nota Fiscal aguardando o retorno da SEFAZ!");
        c.DBGrid2_DblClick();
        c.DBGrid1->setCurrentCell(0, 0);
        d.expectMsg("Nota Fiscal aguardando o retorno da SEFAZ!");
        c.DBGrid1_DblClick();
    }
    EXPECT_EQ(e.nota("ok"), "N");
    EXPECT_EQ(e.inst.banco()->Scalar("select ok from nf_controle where nfnr = '1'").toString(), "N");
    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoDenegado("062026", chave)));
    frmnfpendente p;
    p.Load();
    EXPECT_EQ(e.nota("ok || st"), "D301");
    EXPECT_EQ(e.inst.estoque("7891"), 100);
}

// The command-line writer: no second request for an authorised NF-e (nor its contingency twin)
// and none while the monitor still holds the first; processada and the key stay as recorded.
TEST(EstradaPerguntas, TheCommandLineWriterAsksBeforeWriting)
{
    for (const Estado s : {Estado::Autorizada, Estado::Aguardando}) {
        SCOPED_TRACE(Nome(s));
        EstradaJanela e;
        DialogScript d;
        const QString chave = Leva(e, d, s);
        const QString antes = e.nota("ok || processada || coalesce(st, '') || Chave");
        for (const char* modo : {"1", "2"}) {
            SCOPED_TRACE(modo);
            QString entrada, saida;
            QTextStream in(&entrada, QIODevice::ReadOnly), out(&saida, QIODevice::WriteOnly);
            const int rc = nfe::GeraXmlLinhaComando({Var.PastaDados, modo, "1", "1", Var.PastaPrograma}, in, out);
            EXPECT_NE(rc, 0) << saida.toStdString();
            EXPECT_TRUE(saida.contains(s == Estado::Autorizada ? QString::fromUtf8("Autorizada")
                                                               : QString::fromUtf8("aguardando")))
                << saida.toStdString();
            EXPECT_EQ(e.nota("ok || processada || coalesce(st, '') || Chave"), antes);
            EXPECT_FALSE(fs::FileExists(Var.PastaValidar + saida::ChaveComTipoEmissao(chave, "2") + "-nfe.xml"));
        }
    }
}

// Leaving the order billing releases an order only from a number that will never be issued: a
// begun invoice's link is offered, one handed over (waiting for the authority) is not.
TEST(EstradaPerguntas, AnOrderIsReleasedOnlyFromANumberNeverIssued)
{
    for (const Estado s : {Estado::Iniciada, Estado::Aguardando, Estado::Autorizada}) {
        SCOPED_TRACE(Nome(s));
        EstradaJanela e;
        DialogScript d;
        Leva(e, d, s, [&](frmsaida& w) {
            ASSERT_TRUE(e.fatura(EstradaJanela::aberta(w), 1, QStringLiteral("000123")).ok());
            w.Data7.Refresh();
            w.CalculaTotais();
            // The order's 2,50 paid as the rest was.
            w.SSTab1->setCurrentIndex(5);
            w.txtVrMP->setText("2,50");
            w.cboMeioPagto->setCurrentIndex(0);
            w.Command7->click();
        });
        auto b = e.inst.banco();
        const QStringList notas = pedidos::NotasNaoEmitidasDoPedido(*b, "000123");
        if (s == Estado::Iniciada) {
            EXPECT_EQ(notas, QStringList{"1/1"});
            continue;
        }
        EXPECT_TRUE(notas.isEmpty()) << notas.join(",").toStdString();
        EXPECT_EQ(pedidos::LiberaPedidoNaoEmitido(*b, "000123"), 0);
        EXPECT_EQ(b->Scalar("select count(*) from Nf_Pedido where nrv = '000123'").toInt(), 1);
    }
}

}  // namespace emissao
