// The emission road end to end: the request in the send folder, the stand-in monitor answering,
// the emission monitor following, recording and answering the calling program.
#include "emissao_apoio.h"

#include "nfe/cancelamento.h"
#include "nfe/frmnfe_erro.h"
#include "nfe/frmnfpendente.h"
#include "nfe/monitor_pastas.h"
#include "output/email_comum.h"
#include "registers/gradeproduto.h"
#include "shell/frmpergunta.h"
#include "shell/janelas.h"
#include "shell/usuarios.h"
#include "support/dialog_script.h"
#include "support/inicio_programa.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace emissao {

namespace {

// Turns true as soon as the window stops following, whatever the reason: recorded, refused, given
// up or closed. The tests therefore mostly pair it with a second condition, such as a list line or
// a message, that tells which ending was reached.
bool terminou(const frmnfe& w) { return !w.Acompanhando(); }

// Opens the monitor as the NF-e XML window does (by name), and runs `durante` once it is up.
void abreMonitor(DialogScript& d, std::function<void(frmnfe&)> durante)
{
    // `durante` is captured by value because the handler is stored here and runs only later,
    // inside `Abre`. The tests' own lambdas capture their locals by reference, which holds because
    // those locals outlive this call. An ASSERT inside such a lambda leaves only the lambda, so
    // the test body after abreMonitor still runs.
    d.onModal<frmnfe>([durante](frmnfe& w) {
        durante(w);
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmnfe"));
}

TEST(EmissaoEstrada, AuthorisedIsRecordedPrintedAndAnsweredToTheCaller)
{
    Estrada e;
    e.gravaNota();
    e.abreJanelaNota();
    e.enviaPedido();
    e.monitor->Inicia();
    Var.CaminhoArquivo = Var.PastaRetorno + kChave + "-num-lot.xml";
    Var.CaminhoArquivoSaida = Var.PastaRetorno + kChave + "-NFE.ERR";
    // Mode "I" with an id is what makes the monitor answer a calling program. The id becomes part
    // of the file name and the caller's code picks the prefix: "MS" gives Ret_12.txt, while "MSC"
    // would give RetCSD_12.txt.
    Var.ModoIntegracao = "I";
    Var.IdRequisicao = "12";
    Var.SistemaChamador = "MS";

    DialogScript d;
    d.onModal<frmPergunta>([](frmPergunta& p) {
        EXPECT_EQ(p.cmdTit->text(), "DESEJA ENVIA NF-e NO E-MAIL DO CLIENTE AGORA?");
        p.cmdNao->click();
        return 0;
    });
    abreMonitor(d, [&](frmnfe& w) {
        // The hand-over: key, series and number from the invoice window, paths from the writer.
        EXPECT_EQ(w.txtchave->text(), kChave);
        // The window holds the number padded to 15 digits, while the caller's answer further down
        // carries it as plain 123.
        EXPECT_EQ(w.txtNF->text(), "000000000000123");
        EXPECT_EQ(w.txtSerie->text(), "1");
        EXPECT_EQ(w.txtarqtxt->text(), Var.CaminhoArquivo);
        // The end of the follow-up and the print are awaited together, because the checks below
        // need both and neither is assumed to imply the other.
        ASSERT_TRUE(esperaAte([&] { return terminou(w) && e.impressoes > 0; }));
        EXPECT_TRUE(temLinha(w.List1, "Lote Gerado --> 1"));
        EXPECT_TRUE(temLinha(w.List1, "Recibo gerado --> 000000000000002"));
        EXPECT_TRUE(temLinha(w.List1, "Retorno da sefaz obtido..."));
        EXPECT_TRUE(temLinha(w.List1, "NF-e AUTORIZADA!"));
        EXPECT_EQ(w.CodigoStatus, "100");
        EXPECT_TRUE(w.Command3->isEnabled());
        EXPECT_TRUE(w.Command2->isEnabled());
        EXPECT_EQ(w.lbltempo->text(), "");
        // Every answer read is gone, twins included; only the archive stays.
        EXPECT_EQ(fs::ListFiles(Var.PastaRetorno), QStringList());
        EXPECT_TRUE(fs::FileExists(nfe::ArquivoAutorizado("052024", kChave)));
        w.Command4->click();
    });

    // Counted again after the window has closed, so a second print started on the way out would
    // show here too.
    EXPECT_EQ(e.impressoes, 1);
    EXPECT_EQ(Var.NfeProcessada, "S");
    EXPECT_EQ(Var.EmitirNfe, "N");
    EXPECT_EQ(e.campo("nf_dados", "ok"), "S");
    EXPECT_EQ(e.campo("nf_dados", "processada"), "S");
    EXPECT_EQ(e.campo("nf_dados", "st"), "100");
    // The invoice keeps the bare file name of the archive, not its path; the month folder (052024)
    // is worked out separately when the file is looked up.
    EXPECT_EQ(e.campo("nf_dados", "idnf"), kChave + "-procNFe.xml");
    EXPECT_EQ(e.campo("nf_controle", "ok"), "S");
    // The customer's name is cut to its first 40 characters in the numbering row; kNomeLongo is
    // there to exercise that cut.
    EXPECT_EQ(e.campo("nf_controle", "nmcli"), kNomeLongo.left(40));
    EXPECT_EQ(e.campo("nf_controle", "cdcli"), "7");
    // The caller's answer: one line, replaced at each write.
    EXPECT_EQ(text::ReadAllLines(Var.PastaDados + "Ret_12.txt"), QStringList({"12|1|123|A"}));
    // The file is read again as raw bytes because a reader of lines does not show how the line
    // ends; the caller gets exactly one line closed by CR LF.
    QFile f(Var.PastaDados + "Ret_12.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "12|1|123|A\r\n");
    EXPECT_EQ(Var.StatusRequisicao, "A");
    // The list is compared whole, so an error viewer or a second e-mail question would fail here
    // as well.
    EXPECT_EQ(d.modals(), (std::vector<QString>{"frmnfe", "frmPergunta"}));
}

TEST(EmissaoEstrada, DeniedWaitsForTheCopyAndMarksTheInvoiceDenied)
{
    // These five result codes share one outcome, so each gets a fresh installation and the same
    // checks; a row left by one code cannot satisfy the checks of the next.
    for (const QString cStat : {"110", "205", "301", "302", "303"}) {
        SCOPED_TRACE(cStat.toStdString());
        Estrada e;
        e.gravaNota();
        e.abreJanelaNota();
        e.enviaPedido();
        standin::RespostaEmissao r;
        r.cStat = cStat;
        // Ten seconds stays well inside the 60 second budget, so no time-out question is scripted
        // and the denial message is the only one expected.
        r.atrasoArquivo = 10;  // the denied copy comes a little after the result
        e.monitor->DefinePadrao(r);
        e.monitor->Inicia();
        Var.ModoIntegracao = "I";
        Var.IdRequisicao = "12";

        DialogScript d;
        d.expectMsg("ATENÇÃO!!!! NOTA FISCAL FOI DENEGADA!");
        abreMonitor(d, [&](frmnfe& w) {
            ASSERT_TRUE(esperaAte([&] { return terminou(w) && !d.messages().empty(); }));
            EXPECT_TRUE(temLinha(w.List1, "NF-e DENEGADA!"));
            EXPECT_FALSE(w.Command3->isEnabled());
            // Timer2 still runs here although the follow-up has ended, so its state cannot be used
            // in place of Acompanhando().
            EXPECT_TRUE(w.Timer2->isActive());
            w.Command4->click();  // no e-mail question: nothing is listed
        });
        ASSERT_EQ(d.messages().size(), 1u);
        EXPECT_EQ(d.messages()[0].title, "ATENÇÃO");
        EXPECT_EQ(d.messages()[0].buttons, dlg::vbCritical);
        EXPECT_GE(d.beeps(), 1);
        EXPECT_EQ(e.campo("nf_dados", "ok"), "D");
        EXPECT_EQ(e.campo("nf_dados", "processada"), "S");
        EXPECT_EQ(e.campo("nf_dados", "st"), cStat);
        // A denied invoice has no procNFe archive to point to, so the file name stays empty even
        // though the invoice counts as processed.
        EXPECT_EQ(e.campo("nf_dados", "idnf"), "");
        EXPECT_EQ(e.campo("nf_controle", "nmcli"), "DENEGADA");
        EXPECT_EQ(e.campo("nf_controle", "ok"), "S");
        EXPECT_EQ(e.impressoes, 0);
        // Integration mode is on in this test, yet a denial neither sets NfeProcessada to "S" nor
        // writes an answer file; only the invoice and numbering rows carry the outcome.
        EXPECT_NE(Var.NfeProcessada, "S");
        EXPECT_FALSE(fs::FileExists(Var.PastaDados + "Ret_12.txt"));
        EXPECT_EQ(d.modals(), std::vector<QString>{"frmnfe"});
    }
}

TEST(EmissaoEstrada, DeniedCopyThatNeverComesIsBoundedAndTheDenialStillRecorded)
{
    Estrada e;
    e.gravaNota();
    e.abreJanelaNota();
    e.enviaPedido();
    standin::RespostaEmissao r;
    r.cStat = "110";
    // With no copy ever filed, the wait runs through its whole budget. Answering "No" to the
    // question must still lead to the denial being recorded, which is why the two messages are
    // expected in this order.
    r.arquiva = false;
    e.monitor->DefinePadrao(r);
    e.monitor->Inicia();

    DialogScript d;
    d.expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
    d.expectMsg("ATENÇÃO!!!! NOTA FISCAL FOI DENEGADA!");
    abreMonitor(d, [&](frmnfe& w) {
        ASSERT_TRUE(esperaAte([&] { return d.messages().size() == 2; }));
        w.Command4->click();
    });
    // The wait lasts 60 seconds and beeps about once a second; the bound is one lower so that a
    // tick at the edge does not matter.
    EXPECT_GE(d.beeps(), 59);
    EXPECT_EQ(e.campo("nf_dados", "ok"), "D");
}

TEST(EmissaoEstrada, ErrorAnswerIsShownAndNothingIsRecorded)
{
    Estrada e;
    e.gravaNota();
    e.abreJanelaNota();
    e.enviaPedido();
    standin::RespostaEmissao r;
    r.erro = true;
    r.textoErro = "Rejeicao: CNPJ do emitente invalido";
    e.monitor->DefinePadrao(r);

    DialogScript d;
    QString mostrado;
    // The viewer is a second modal window over the monitor, so its text is copied out here, while
    // it still exists, and checked after both have closed.
    d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
        EXPECT_EQ(v.windowTitle(), "LOGs");
        mostrado = v.WB->toPlainText();
        v.Command1->click();
        return 0;
    });
    abreMonitor(d, [&](frmnfe& w) {
        // The monitor answers once the window is up, so that the viewer opens over it.
        e.monitor->Inicia();
        ASSERT_TRUE(esperaAte([&] { return !mostrado.isEmpty() && terminou(w); }));
        EXPECT_EQ(w.List1->count(), 0);
        EXPECT_EQ(w.lbltempo->text(), "");
        EXPECT_FALSE(w.Timer2->isActive());
        EXPECT_EQ(w.IniciaAoAtivar, "N");
        // The error answer is consumed once shown; left in the folder, it would be found again by
        // the next follow-up of the same key.
        EXPECT_FALSE(fs::FileExists(nfe::ArquivoErroNfe(kChave)));
        w.Command4->click();
    });
    EXPECT_TRUE(mostrado.contains("Rejeicao: CNPJ do emitente invalido"));
    EXPECT_EQ(e.campo("nf_dados", "ok"), "N");
    EXPECT_EQ(e.campo("nf_controle", "ok"), "N");
    // The numbering row keeps its in-progress text, unlike a denial, which replaces it with
    // "DENEGADA". The number therefore stays open for another attempt.
    EXPECT_EQ(e.campo("nf_controle", "nmcli"), "Iniciada...Emitindo...");
}

TEST(EmissaoEstrada, RejectedResultsShowTheAnswerAndLeaveTheInvoicePending)
{
    struct Caso {
        const char* lote;
        const char* nfe;
    };
    // The batch has its own status besides the invoice's. With 104 the invoice's code decides,
    // here 539 or 204; with 225 the batch itself was refused, and the 100 given for the invoice
    // must not count as an authorisation.
    for (const Caso c : {Caso{"104", "539"}, Caso{"104", "204"}, Caso{"225", "100"}}) {
        SCOPED_TRACE(std::string(c.lote) + "/" + c.nfe);
        Estrada e;
        e.gravaNota();
        e.abreJanelaNota();
        e.enviaPedido();
        standin::RespostaEmissao r;
        r.cStatLote = c.lote;
        r.cStat = c.nfe;
        e.monitor->DefinePadrao(r);

        DialogScript d;
        QString mostrado;
        d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
            mostrado = v.WB->toPlainText();
            return 0;
        });
        abreMonitor(d, [&](frmnfe& w) {
            e.monitor->Inicia();
            ASSERT_TRUE(esperaAte([&] { return !mostrado.isEmpty() && terminou(w); }));
            EXPECT_EQ(w.List1->count(), 0);
            w.Command4->click();
        });
        // Picks the code that caused the refusal: 104/539 looks for <cStat>539, while 225/100
        // looks for <cStat>225.
        EXPECT_TRUE(mostrado.contains(QString("<cStat>") + (QString(c.lote) == "104" ? c.nfe : c.lote)));
        // A rejected answer is removed from the return folder after being shown, so sending the
        // corrected invoice again does not meet the old result.
        EXPECT_EQ(fs::ListFiles(Var.PastaRetorno), QStringList());
        EXPECT_EQ(e.campo("nf_dados", "ok"), "N");
        EXPECT_EQ(e.campo("nf_dados", "processada"), "N");
        EXPECT_EQ(e.campo("nf_controle", "ok"), "N");
    }
}

TEST(EmissaoEstrada, NoAnswerAsksAfterSixtySecondsAndWaitsAgainOnYes)
{
    Estrada e;
    e.gravaNota();
    e.abreJanelaNota();
    e.enviaPedido();
    standin::RespostaEmissao r;
    r.etapas = 0;
    e.monitor->DefinePadrao(r);
    e.monitor->Inicia();
    const QDateTime inicio = clk::Now();

    DialogScript d;
    d.expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbYes);
    d.expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
    abreMonitor(d, [&](frmnfe& w) {
        EXPECT_EQ(w.l_Ret->text(), nfe::ArquivoLote(kChave));
        ASSERT_TRUE(esperaAte([&] { return d.messages().size() == 2 && terminou(w); }));
        EXPECT_EQ(w.lbltempo->text(), "");
        EXPECT_FALSE(w.Timer2->isActive());
        w.Command4->click();
    });
    // One budget of 60 seconds, then 60 more after "Yes".
    EXPECT_GE(inicio.secsTo(clk::Now()), 120);
    // The upper bound shows that "No" ended the wait: a third budget would bring the total to
    // about 180 seconds.
    EXPECT_LT(inicio.secsTo(clk::Now()), 130);
    EXPECT_EQ(d.messages()[0].title, "Atenção");
    EXPECT_EQ(d.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion);
    EXPECT_EQ(e.campo("nf_dados", "ok"), "N");
}

TEST(EmissaoEstrada, CountdownStandsStillWhileNoEmissionIsRequested)
{
    Estrada e;
    e.abreJanelaNota();
    Var.EmitirNfe = "N";
    DialogScript d;  // a time-out question would fail the test
    abreMonitor(d, [&](frmnfe& w) {
        // Nothing is expected to change, so there is no condition to wait for; the loop just gives
        // the timers many chances to run before the budget is checked to be still at 60.
        for (int i = 0; i < 400; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(w.Acompanhando());
        EXPECT_EQ(w.SegundosRestantes, 60);
        EXPECT_EQ(w.lbltempo->text(), "Aguarde....");
        w.Command4->click();
    });
}

TEST(EmissaoEstrada, CountdownLabelCountsEachSecond)
{
    Estrada e;
    e.abreJanelaNota();
    e.enviaPedido();
    standin::RespostaEmissao r;
    r.etapas = 0;
    e.monitor->DefinePadrao(r);
    e.monitor->Inicia();
    DialogScript d;
    abreMonitor(d, [&](frmnfe& w) {
        // Waiting for 57 or less first proves that the running timer really counts down, before
        // the label is checked with a tick made by hand.
        ASSERT_TRUE(esperaAte([&] { return w.SegundosRestantes <= 57; }));
        // The timer is stopped so that the direct call is the only tick that counts: 58 is set,
        // one tick takes it to 57, and the label must show the value after the subtraction.
        w.Timer2->stop();
        w.SegundosRestantes = 58;
        w.Timer2_Timer();
        EXPECT_EQ(w.lbltempo->text(), "Aguarde.... 57 Segundo(s) restante(s)....");
        w.Command4->click();
    });
}

TEST(EmissaoEstrada, UnreadableNumbersAskWhetherToTryAgain)
{
    // A batch answer whose first field is no number.
    {
        Estrada e;
        e.abreJanelaNota();
        e.enviaPedido();
        standin::RespostaEmissao r;
        // The batch number is whatever stands before the first semicolon, so this line yields
        // "LOTE"; the 123 in the second field is not looked at.
        r.linhaLote = "LOTE;123";
        e.monitor->DefinePadrao(r);
        e.monitor->Inicia();
        DialogScript d;
        // The same question comes twice because "Yes" reads again and still meets no number; only
        // "No" ends the follow-up.
        d.expectMsg("Falha ao capturar numero do lote! Tentar novamente?", dlg::vbYes);
        d.expectMsg("Falha ao capturar numero do lote! Tentar novamente?", dlg::vbNo);
        abreMonitor(d, [&](frmnfe& w) {
            ASSERT_TRUE(esperaAte([&] { return d.messages().size() == 2 && terminou(w); }));
            EXPECT_FALSE(w.Timer2->isActive());
            w.Command4->click();
        });
        // The second button, "No", is the default here, unlike the time-out question, so pressing
        // Enter does not start another attempt.
        EXPECT_EQ(d.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
        EXPECT_EQ(d.messages()[0].title, "Atenção");
    }
    // A receipt that is no number: the question carries what was read as its title.
    {
        Estrada e;
        e.abreJanelaNota();
        e.enviaPedido();
        standin::RespostaEmissao r;
        r.textoRecibo = "ABC</nRec></infRec>";
        e.monitor->DefinePadrao(r);
        e.monitor->Inicia();
        DialogScript d;
        d.expectMsg("Falha ao capturar numero do recibo! Tentar Novamente?", dlg::vbNo);
        abreMonitor(d, [&](frmnfe& w) {
            ASSERT_TRUE(esperaAte([&] { return d.messages().size() == 1 && terminou(w); }));
            w.Command4->click();
        });
        // The receipt is read as the 15 characters after <nRec>, not up to the closing tag: "ABC"
        // is 3, "</nRec>" brings it to 10 and "</inf" to 15.
        EXPECT_EQ(d.messages()[0].title, "ABC</nRec></inf");
    }
}

TEST(EmissaoEstrada, BatchAndReceiptNumbersAreReadAsTheMonitorWritesThem)
{
    Estrada e;
    e.gravaNota();
    e.abreJanelaNota();
    e.enviaPedido();
    standin::RespostaEmissao r;
    // The batch field ends at the first semicolon, giving 123. The receipt takes exactly 15
    // characters, giving 351000000000777 and dropping the "ABC" that follows.
    r.linhaLote = "123;20240506;lote gerado";
    r.textoRecibo = "351000000000777ABC</nRec></infRec>";
    e.monitor->DefinePadrao(r);
    e.monitor->Inicia();
    DialogScript d;
    d.onModal<frmPergunta>([](frmPergunta& p) {
        p.cmdNao->click();
        return 0;
    });
    abreMonitor(d, [&](frmnfe& w) {
        ASSERT_TRUE(esperaAte([&] { return terminou(w) && temLinha(w.List1, "NF-e AUTORIZADA!"); }));
        EXPECT_TRUE(temLinha(w.List1, "Lote Gerado --> 123"));
        EXPECT_TRUE(temLinha(w.List1, "Recibo gerado --> 351000000000777"));
        w.Command4->click();
    });
    EXPECT_EQ(e.campo("nf_dados", "ok"), "S");
}

TEST(EmissaoEstrada, ErrorAnswerWinsOverABatchAnswer)
{
    Estrada e;
    e.abreJanelaNota();
    DialogScript d;
    QString visto;
    d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
        visto = v.WB->LocationURL();
        return 0;
    });
    abreMonitor(d, [&](frmnfe& w) {
        // Both answers are written by hand, with no events processed in between, so the follow-up
        // finds them together at its first look and has to choose.
        ASSERT_TRUE(text::WriteAllLines(nfe::ArquivoLote(kChave), {"55;x"}));
        ASSERT_TRUE(text::WriteAllLines(nfe::ArquivoErroNfe(kChave), {"Falha"}));
        ASSERT_TRUE(esperaAte([&] { return !visto.isEmpty() && terminou(w); }));
        EXPECT_FALSE(temLinha(w.List1, "Lote Gerado --> 55"));
        w.Command4->click();
    });
    EXPECT_EQ(visto, nfe::ArquivoErroNfe(kChave));
    // The batch answer is left unread in the folder, which shows that the error was taken first
    // and not after the batch stage.
    EXPECT_TRUE(fs::FileExists(nfe::ArquivoLote(kChave)));
}

TEST(EmissaoEstrada, AuthorisedWithoutTheArchiveWaitsForItBounded)
{
    // The archive comes 5 seconds after the result: recorded once it is there.
    {
        Estrada e;
        e.gravaNota();
        e.abreJanelaNota();
        e.enviaPedido();
        standin::RespostaEmissao r;
        r.atrasoArquivo = 5;
        e.monitor->DefinePadrao(r);
        e.monitor->Inicia();
        DialogScript d;
        d.onModal<frmPergunta>([](frmPergunta& p) {
            p.cmdNao->click();
            return 0;
        });
        abreMonitor(d, [&](frmnfe& w) {
            ASSERT_TRUE(esperaAte([&] { return terminou(w) && temLinha(w.List1, "NF-e AUTORIZADA!"); }));
            w.Command4->click();
        });
        EXPECT_EQ(e.campo("nf_dados", "ok"), "S");
        EXPECT_EQ(e.campo("nf_dados", "idnf"), kChave + "-procNFe.xml");
    }
    // Never: after the question the authorisation read is recorded all the same (its result is
    // gone by then), its protocol kept for the cancellation, and the user is told the DANFE waits
    // for the monitor's file. Left with SAIR while the archive is awaited: recorded as well.
    for (const bool sair : {false, true}) {
        SCOPED_TRACE(sair ? "SAIR durante a espera" : "Não no tempo esgotado");
        Estrada e;
        e.gravaNota();
        e.abreJanelaNota();
        e.enviaPedido();
        standin::RespostaEmissao r;
        r.arquiva = false;
        e.monitor->DefinePadrao(r);
        e.monitor->Inicia();
        DialogScript d;
        // Only the time-out path scripts messages. Leaving with SAIR must stay silent, and any
        // question there would be an unexpected one.
        if (!sair)
            d.expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo)
                .expectMsg("XML autorizado não foi encontrado");
        abreMonitor(d, [&](frmnfe& w) {
            ASSERT_TRUE(esperaAte([&] {
                // The conditional applies last: with `sair` only the list line is awaited, so the
                // button is pressed while the archive is still missing; otherwise both messages
                // and the end of the follow-up are required.
                return sair ? temLinha(w.List1, "NF-e AUTORIZADA!") : d.messages().size() == 2 && terminou(w);
            }));
            w.Command4->click();
        });
        EXPECT_EQ(e.campo("nf_dados", "ok"), "S");
        EXPECT_EQ(e.campo("nf_dados", "processada") + e.campo("nf_dados", "st"), "S100");
        EXPECT_EQ(Var.NfeProcessada, "S");
        // The protocol number has 15 digits. Reading it back from the file kept for this
        // authorisation shows that a later cancellation can find it without the monitor's archive.
        EXPECT_EQ(nfe::cancelamento::ProtocoloDoArquivo(nfe::ArquivoDaAutorizacao(Var.AnoMesNota, kChave)).size(), 15);
        EXPECT_EQ(d.messages().size(), sair ? 0u : 2u);
    }
}

TEST(EmissaoEstrada, AnOutcomeThatFindsNoRowIsTold)
{
    struct Caso {
        const char* apaga;     // the row gone before the answer
        const char* mensagem;
        bool processada;
    } casos[] = {
        {"nf_dados", "mas a nota não foi encontrada no banco de dados: o resultado não foi gravado!", false},
        {"nf_controle", "mas o seu número não foi encontrado no controle de numeração", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.apaga);
        Estrada e;
        e.gravaNota();
        // The row is removed before the windows open, so the monitor follows normally and notices
        // only when it comes to record the outcome.
        e.inst.banco()->Execute(QStringLiteral("delete from %1").arg(c.apaga));
        e.abreJanelaNota();
        e.enviaPedido();
        e.monitor->Inicia();
        // Reset just before the follow-up so that the check at the end sees only what this run
        // did.
        Var.NfeProcessada = "N";
        DialogScript d;
        d.onModal<frmPergunta>([](frmPergunta& p) {
            p.cmdNao->click();
            return 0;
        });
        d.expectMsg(QString::fromUtf8(c.mensagem));
        abreMonitor(d, [&](frmnfe& w) {
            ASSERT_TRUE(esperaAte([&] { return terminou(w) && !d.messages().empty(); }));
            w.Command4->click();
        });
        // A missing invoice row means that nothing was recorded, so the invoice does not count as
        // processed; a missing numbering row still leaves the invoice itself recorded, hence "S"
        // with a warning.
        EXPECT_EQ(Var.NfeProcessada == "S", c.processada);
    }
}

TEST(EmissaoEstrada, ContingencyWaitsForTheValidatedFileAndPrintsIt)
{
    Estrada e;
    e.abreJanelaNota();
    // In this mode the answer awaited is not a batch, receipt and result but the copy of the
    // request in the "validado" folder, so the request goes into the validation folder instead of
    // the send folder.
    Var.ModoEmissao = "2";
    Var.ModoIntegracao = "I";
    Var.IdRequisicao = "77";
    Var.SistemaChamador = "MSC";
    ASSERT_TRUE(text::WriteFileAtomic(Var.PastaValidar + kChave + "-NFE.xml", pedido(kChave)));
    standin::RespostaEmissao r;
    r.atraso = 2;
    e.monitor->DefinePadrao(r);
    e.monitor->Inicia();
    DialogScript d;
    d.onModal<frmPergunta>([](frmPergunta& p) {
        p.cmdNao->click();
        return 0;
    });
    abreMonitor(d, [&](frmnfe& w) {
        ASSERT_TRUE(esperaAte([&] { return e.impressoes == 1; }));
        EXPECT_TRUE(temLinha(w.List1, "VALIDANDO XML...."));
        EXPECT_TRUE(temLinha(w.List1, "PROCESSO DE EMISSÃO EM CONTINGENCIA CONCLUIDO COM SUCESSO...."));
        EXPECT_EQ(w.File1->List(0), kChave + "-NFE.xml");
        EXPECT_TRUE(w.Command3->isEnabled());
        w.Command4->click();
    });
    // The validated file counts as authorised for the caller.
    EXPECT_EQ(text::ReadAllLines(Var.PastaDados + "RetCSD_77.txt"), QStringList({"77|1|123|A"}));
}

TEST(EmissaoEstrada, ContingencyWithoutValidationEndsInError)
{
    Estrada e;
    e.abreJanelaNota();
    Var.ModoEmissao = "2";
    standin::RespostaEmissao r;
    r.etapas = 0;
    e.monitor->DefinePadrao(r);
    e.monitor->Inicia();
    ASSERT_TRUE(text::WriteFileAtomic(Var.PastaValidar + kChave + "-NFE.xml", pedido(kChave)));
    DialogScript d;
    abreMonitor(d, [&](frmnfe& w) {
        // No message is scripted: when the validation does not come, contingency ends by itself
        // with an error line instead of asking whether to wait longer.
        ASSERT_TRUE(esperaAte([&] { return terminou(w); }));
        EXPECT_TRUE(temLinha(w.List1, "ERRO NO PROCESSO DE EMISSÃO..."));
        EXPECT_FALSE(temLinha(w.List1, "ASSINANDO XML...."));
        EXPECT_FALSE(w.Command3->isEnabled());
        w.Command4->click();
    });
    EXPECT_EQ(e.impressoes, 0);
}

TEST(EmissaoEstrada, RetrievalOpensTheStatusQueryOnlyWhenTheRequestIsInProcessing)
{
    // In processing: the query window is opened with the key and the two lines; the monitor's
    // fetch then archives the NF-e and the timer prints it.
    {
        Estrada e;
        e.abreJanelaNota();
        Var.ModoEmissao = "3";
        // This file's presence in the processing folder is what decides between the query and the
        // two error lines, so it has to exist before the window opens.
        ASSERT_TRUE(e.monitor->Grava(nfe::ArquivoEmProcessamento(kChave), pedido(kChave)));
        QStringList chamadas;
        nfe::Ganchos().consultarNfe = [&](const QString& chave, const QStringList& linhas) {
            chamadas << chave + " " + linhas.join("/");
        };
        DialogScript d;
        d.onModal<frmPergunta>([](frmPergunta& p) {
            p.cmdNao->click();
            return 0;
        });
        abreMonitor(d, [&](frmnfe& w) {
            EXPECT_TRUE(temLinha(w.List1, "AGUARDE.... CONSULTANDO DADOS...."));
            EXPECT_EQ(w.IniciaAoAtivar, "N");
            e.monitor->Inicia();
            ASSERT_TRUE(esperaAte([&] { return e.impressoes == 1; }));
            w.Command4->click();
        });
        EXPECT_EQ(chamadas, QStringList({kChave + " ### ATENÇÃO ###/CLIQUE NO BOTÃO CONSULTAR NFe"}));
    }
    // Not in processing: two error lines and no query.
    {
        Estrada e;
        e.abreJanelaNota();
        Var.ModoEmissao = "3";
        int chamadas = 0;
        nfe::Ganchos().consultarNfe = [&](const QString&, const QStringList&) { ++chamadas; };
        DialogScript d;
        abreMonitor(d, [&](frmnfe& w) {
            EXPECT_EQ(w.List1->count(), 2);
            EXPECT_TRUE(temLinha(w.List1, "ERRO AO EXECUTAR COMANDO....."));
            EXPECT_TRUE(temLinha(w.List1, "CLIQUE NO BOTÃO TENTAR NOVAMENTE"));
            w.Command4->click();
        });
        EXPECT_EQ(chamadas, 0);
    }
}

TEST(EmissaoEstrada, RetryAlwaysStartsAgainFromTheBatchStage)
{
    Estrada e;
    e.gravaNota();
    e.abreJanelaNota();
    e.enviaPedido();
    standin::RespostaEmissao r;
    r.etapas = 1;  // the batch answer only: the follow-up waits for the receipt
    e.monitor->DefinePadrao(r);
    e.monitor->Inicia();
    DialogScript d;
    abreMonitor(d, [&](frmnfe& w) {
        ASSERT_TRUE(esperaAte([&] { return temLinha(w.List1, "Aguardando numero do recibo..."); }));
        // The user sends the request again and presses "TENTAR NOVAMENTE": all three answers come.
        e.monitor->DefinePadrao(standin::RespostaEmissao{});
        e.enviaPedido();
        w.Command1->click();
        EXPECT_TRUE(temLinha(w.List1, "Aguardando numero de lote..."));
        // The retry clears the list and begins at the batch, even though the follow-up had already
        // reached the receipt; a count of 1 shows that no earlier line remains.
        EXPECT_EQ(w.List1->count(), 1);
        ASSERT_TRUE(esperaAte([&] { return terminou(w) && temLinha(w.List1, "NF-e AUTORIZADA!"); }));
        Var.EmitirNfe = "N";
        w.EmailEnviado = "S";  // already mailed: no question on leaving
        w.Command4->click();
    });
    EXPECT_EQ(e.campo("nf_dados", "ok"), "S");
}

TEST(EmissaoEstrada, LeavingOffersTheEmailOnceAndSkipsItWhenAlreadySent)
{
    Estrada e;
    e.gravaNota();
    e.abreJanelaNota();
    e.enviaPedido();
    e.monitor->Inicia();
    int emails = 0;
    nfe::Ganchos().enviarEmail = [&](frmnfe& w) {
        ++emails;
        // The hook stands in for the mailing and marks the invoice as mailed itself; this is the
        // flag that the leaving step consults.
        w.EmailEnviado = "S";
    };
    DialogScript d;
    d.onModal<frmPergunta>([](frmPergunta& p) {
        p.cmdSim->click();
        return 0;
    });
    abreMonitor(d, [&](frmnfe& w) {
        ASSERT_TRUE(esperaAte([&] { return terminou(w) && e.impressoes == 1; }));
        w.Command4->click();
    });
    EXPECT_EQ(emails, 1);
    EXPECT_EQ(d.modals(), (std::vector<QString>{"frmnfe", "frmPergunta"}));
    // Not in integration mode: no answer file.
    EXPECT_EQ(fs::ListFiles(Var.PastaDados, "Ret*"), QStringList());
}

TEST(EmissaoEstrada, ClosingTheWindowEndsTheWait)
{
    Estrada e;
    e.abreJanelaNota();
    DialogScript d;
    // Built directly instead of through abreMonitor, because the window has to outlive its closing
    // for its state to be checked afterwards.
    frmnfe w;
    w.Load();
    w.txtchave->setText(kChave);
    w.show();
    // The follow-up starts when the window is activated, not when it is loaded or shown, so
    // checking earlier could find it not yet running.
    ASSERT_TRUE(esperaAte([&] { return w.isActivated(); }));
    ASSERT_TRUE(w.Acompanhando());
    w.close();
    EXPECT_FALSE(w.Acompanhando());
    EXPECT_FALSE(w.Timer2->isActive());
    // Closing also withdraws the emission request, so nothing afterwards takes one to be still
    // under way.
    EXPECT_EQ(Var.EmitirNfe, "N");
    // An answer arriving later is left for the next follow-up.
    ASSERT_TRUE(text::WriteAllLines(nfe::ArquivoLote(kChave), {"9;x"}));
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(fs::FileExists(nfe::ArquivoLote(kChave)));
}

TEST(EmissaoEstrada, RegisteredByNameForTheWriter)
{
    // The name is the only link between the opener and this window: abreMonitor relies on it just
    // as the NF-e XML window does, so renaming the registration would break the opening at run
    // time, not at compile time.
    EXPECT_TRUE(janelas::Existe("frmnfe"));
}

}  // namespace

}  // namespace emissao
