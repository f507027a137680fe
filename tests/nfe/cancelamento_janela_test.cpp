// The cancellation window driven as a clerk does, against the signing monitor's stand-in:
// the request and its answers, the confirmation, the recovery, the already-cancelled
// question, the model-1 layouts, and the event copy and its e-mail.
#include "cancelamento_apoio.h"

#include "output/frmenviaemail.h"
#include "output/monitor_acbr.h"
#include "platform/process.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/rotinas.h"
#include "standin_comandos.h"
#include "support/dialog_script.h"
#include "support/estacao_filha.h"
#include "support/qt_env.h"
#include "transport/estado_mdfe.h"
#include "transport/manifesto.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QFontMetrics>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <gtest/gtest.h>
#include <cstdio>

namespace cancela {
using emissao::temLinha;

namespace {

// Opens the window by the name the main menu uses and runs `durante` on it.
void abreJanela(DialogScript& d, std::function<void(frmnfcancela&)> durante)
{
    d.onModal<frmnfcancela>([durante](frmnfcancela& w) {
        durante(w);
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmnfcancela"));
}

// SOLICITAR CANCELAMENTO, Sim, the monitor's answer coming after the minute the window waits
// (letting the request out of processing at once with libera), No: "SEM RESPOSTA DO MONITOR DE
// NFe!"; then depois on the window still open.
void SolicitaSemResposta(Base& b, DialogScript& d, bool libera = false,
                         const std::function<void(frmnfcancela&)>& depois = {})
{
    standin::RespostaCancelamento r;
    r.atraso = 200;
    r.liberaNoLote = libera;
    standin::RegistraCancelamento(*b.e.monitor, r);
    b.e.monitor->Inicia();
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        w.txtMotivo->setText(kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(temLinha(w.List1, "SEM RESPOSTA DO MONITOR DE NFe!"));
        if (depois)
            depois(w);
    });
}

void escreveRetorno(const QString& nome, const QByteArray& conteudo)
{
    ASSERT_TRUE(text::WriteFileAtomic(Var.PastaRetorno + nome, conteudo));
}

TEST(CancelamentoJanela, AuthorisedNfeIsCancelledOnceThroughTheWindow)
{
    Base b;
    b.notaAutorizada();
    b.e.monitor->Inicia();
    // A refusal left by an earlier attempt: put aside at the hand-over, only the new request's
    // answer may end the wait.
    escreveRetorno(kChave + "-ret-env-canc.txt", "2;SVRS;501;Rejeicao: Prazo de cancelamento superior\r\n");

    DialogScript d;
    abreJanela(d, [&](frmnfcancela& w) {
        EXPECT_FALSE(w.Command9->isEnabled());
        EXPECT_FALSE(w.Command6->isEnabled());
        EXPECT_FALSE(w.Command2->isEnabled());
        EXPECT_TRUE(w.Command1->isEnabled());
        abreNota(w);
        EXPECT_EQ(w.txtchave->text(), kChave);
        EXPECT_EQ(w.txtNmCli->text(), "CLIENTE TESTE LTDA");
        EXPECT_EQ(w.txtcidadecli->text(), "CAMPINAS");
        EXPECT_EQ(w.txtdte->date(), QDate(2024, 5, 6));
        EXPECT_EQ(w.DBGrid1->rowCount(), 4);
        EXPECT_TRUE(w.Command9->isEnabled());
        EXPECT_TRUE(w.Command2->isEnabled());
        EXPECT_FALSE(w.Command6->isEnabled());
        // From the authorised archive; the hour of the workstation.
        EXPECT_EQ(w.txtnproc->text(), kProtocolo);
        EXPECT_EQ(w.txthr->text(), "10");
        EXPECT_EQ(w.txthrm->text(), "00");

        w.txtMotivo->setText(kJustificativa);
        // Registered by the authority: recorded at once, without waiting for a click.
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg("Deseja imprimir?", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(temLinha(w.List1, "Enviando Solicitação de Cancelamento...."));
        EXPECT_TRUE(temLinha(w.List1, "Solicitação Enviada Com Sucesso...."));
        EXPECT_TRUE(temLinha(w.List1, "135"));
        EXPECT_TRUE(temLinha(w.List1, "CANCELAMENTO REGISTRADO PELA SEFAZ! GRAVANDO..."));
        EXPECT_EQ(w.List1->item(w.List1->count() - 1)->text(), "CANCELAMENTO GRAVADO!");
        // The answer readable: an access key fits, a longer line wraps.
        EXPECT_TRUE(w.List1->wordWrap());
        EXPECT_GE(w.List1->viewport()->width(), QFontMetrics(w.List1->font()).horizontalAdvance(kChave));
        EXPECT_FALSE(temLinha(w.List1, "501"));
        EXPECT_EQ(Var.CaminhoArquivo, Var.PastaEnvio + kChave + "-env-canc.xml");
        EXPECT_TRUE(b.e.monitor->atendidos().contains("envio/" + kChave + "-env-canc.xml"));
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    EXPECT_EQ(b.e.campo("nf_dados", "motivo"), kJustificativa);
    EXPECT_EQ(b.canceladas(), 1);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 10 + 24);
    EXPECT_DOUBLE_EQ(b.estoque("B2"), 12.5);
    EXPECT_DOUBLE_EQ(b.estoque("C3"), 10);
    EXPECT_EQ(b.e.inst.banco()->Scalar("select dtc from nf_cancelada").toString(), "2024-05-06");

    // Opened again: the already-cancelled question; then F5 cannot record it a second time.
    d.queueInput("");  // not a number: asked again
    d.queueInput("2");
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        EXPECT_EQ(d.inputs().size(), 2u);
        EXPECT_EQ(d.inputs().back().title, "CANCELAMENTO");
        EXPECT_EQ(d.inputs().back().defaultText, "1");
        EXPECT_TRUE(d.inputs().back().prompt.startsWith("ATENÇÃO! NFe JÁ CANCELADA! ESCOLHA UMA OPÇÃO ABAIXO:\r\n"
                                                        "0 - ENVIAR XML DE CANCELAMENTO\r\n"));
        EXPECT_FALSE(w.Command9->isEnabled());
        EXPECT_EQ(w.DBGrid2->rowCount(), 1);
        d.expectMsg("Somente use esta função se já foi efetuada a consulta da NFe", dlg::vbYes);
        d.expectMsg("Cancelamento desta NFe já registrado!");
        // After answer 2 the focus is back in the number box (leaving it would ask again).
        EXPECT_TRUE(w.txtnfnr->hasFocus());
        qtenv::keyClick(w.txtnfnr, Qt::Key_F5);
        EXPECT_FALSE(w.isUnloaded());
        // Nothing waits: Esc closes.
        qtenv::keyClick(w.txtnfnr, Qt::Key_Escape);
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_EQ(b.canceladas(), 1);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
}

// The other workstation, a second process on the same data folder: records what the case
// names, as its own windows record it (the NF-e's cancellation registered, or a manifest
// carrying the NF-e authorised).
TEST(CancelamentoEstacaoFilha, DISABLED_RegistraOutraEstacao)
{
    const QString pasta = qEnvironmentVariable("NX_CANCELA_ESTACAO_DADOS");
    const QString caso = qEnvironmentVariable("NX_CANCELA_ESTACAO_CASO");
    ASSERT_FALSE(pasta.isEmpty());
    Var.PastaDados = pasta;
    auto banco = db::OpenDatabase(pasta + "dados.mdb");
    if (caso == "cancelada") {
        GravaCancelamentoDaNota123(*banco);
    } else {
        ASSERT_EQ(caso, "mdfe");
        const QString mdfe = *mdfe::ChaveMdf("35", "12345678000195", QDate(2024, 5, 6), "1", "1");
        // Its number taken and its header saved as the manifest window does.
        ASSERT_EQ(mdfe::TomaNumeroMdf(banco, "1", "ADMIN", QDateTime(QDate(2024, 5, 6), QTime(9, 0))), 1);
        ASSERT_TRUE(mdfe::GravaCabecalho(banco, "1", "1", {{"dte", "2024-05-06"}, {"Chave", mdfe}}).permitida);
        banco->Execute("insert into MDFNF (serie, mdfnr, Chave, uf, nmcid, valor, qtde) values ('1', '1', ?, "
                       "'41PR', '06902CURITIBA', 10, 1)",
                       {kChave});
        const QString copia = pasta + mdfe + "-procMDFe.xml";
        ASSERT_TRUE(text::WriteFileAtomic(copia, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc><MDFe/>"
                                                 "<protMDFe><infProt><tpAmb>2</tpAmb><chMDFe>" + mdfe.toLatin1() +
                                                     "</chMDFe><nProt>958240000000001</nProt><cStat>100</cStat>"
                                                     "</infProt></protMDFe></mdfeProc>"));
        ASSERT_TRUE(mdfe::RegistraAutorizacao(*banco, "1", "1", mdfe, copia));
    }
    std::printf("REGISTRADO\n");
    std::fflush(stdout);
}

// While "Confirma Cancelamento da NFe ?" stands open another workstation (a second process on
// the same data folder) records the same NF-e's cancellation, or authorises a manifest carrying
// it: Yes then hands nothing over and the owner's refusal is told.
TEST(CancelamentoJanela, WhatAnotherWorkstationRecordsDuringTheQuestionStopsTheRequest)
{
    struct Caso {
        const char* nome;
        const char* outraEstacao;
        const char* recusa;
    };
    const Caso casos[] = {
        {"a mesma NF-e cancelada", "cancelada", "NF-e já cancelada!"},
        {"MDF-e autorizado que a leva", "mdfe", "690"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Base b;
        b.notaAutorizada();
        b.e.monitor->Inicia();
        DialogScript d;
        abreJanela(d, [&](frmnfcancela& w) {
            abreNota(w);
            ASSERT_TRUE(w.Command9->isEnabled());
            w.txtMotivo->setText(kJustificativa);
            // The box's own event loop lets go of what the window read before it.
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes,
                        [&] {
                            QCoreApplication::processEvents();
                            RodaEstacaoFilha("CancelamentoEstacaoFilha.DISABLED_RegistraOutraEstacao",
                                             {{"NX_CANCELA_ESTACAO_DADOS", b.e.inst.dados()},
                                              {"NX_CANCELA_ESTACAO_CASO", c.outraEstacao}},
                                             "REGISTRADO");
                        })
                .expectMsg(QString::fromUtf8(c.recusa));
            w.Command9->click();
            EXPECT_FALSE(w.Frame2->isVisible());
        });
        d.verify();
        EXPECT_FALSE(fs::FileExists(Var.PastaEnvio + kChave + "-env-canc.xml"));
        EXPECT_FALSE(b.e.monitor->atendidos().contains("envio/" + kChave + "-env-canc.xml"));
        EXPECT_LE(b.canceladas(), 1);
    }
}

// The series typed as the invoice window shows it ("001") finds the invoice stored under "1"; its
// cancellation is asked and recorded under the stored series.
TEST(CancelamentoJanela, TheSeriesTypedWithLeadingZerosFindsTheInvoice)
{
    Base b;
    b.notaAutorizada();
    b.e.monitor->Inicia();
    DialogScript d;
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w, "001");
        EXPECT_EQ(w.txtchave->text(), kChave);
        EXPECT_EQ(w.DBGrid1->rowCount(), 4);
        ASSERT_TRUE(w.Command9->isEnabled());
        w.txtMotivo->setText(kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg("Deseja imprimir?", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    EXPECT_EQ(b.canceladas(), 1);
    EXPECT_EQ(b.e.inst.banco()->Scalar("select serie || '/' || nfnr from nf_cancelada").toString(), "1/123");
}

// An authorised NF-e whatever nf.ini says or whether it can be read: F3 (the header's save) and
// the closing of a paper invoice leave its outcome as recorded; a file that cannot be read is
// told. A row being keyed under a paper layout is still reopened and closed as paper.
TEST(LayoutIlegivel, AnAuthorisedNfeIsNeverTakenForPaper)
{
    const struct {
        const char* nome;
        std::function<void(Base&)> nfIni;
        bool avisa;
    } casos[] = {
        {"sem nf.ini", [](Base& b) { ASSERT_TRUE(QFile::remove(b.e.inst.dados() + "nf.ini")); }, true},
        {"nf.ini ilegivel",
         [](Base& b) {
             ASSERT_TRUE(QFile::remove(b.e.inst.dados() + "nf.ini"));
             ASSERT_TRUE(QDir().mkpath(b.e.inst.dados() + "nf.ini"));  // what cannot be read as a file
         },
         true},
        {"nf.ini de papel", [](Base& b) { b.e.inst.escreveDados("nf.ini", {"01 - Modelo 1"}); }, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Base b;
        b.notaAutorizada();
        c.nfIni(b);
        auto banco = b.e.inst.banco();
        const QString recusa = nfe::estado::RegistraDigitacao(banco, "1", "123");
        EXPECT_TRUE(recusa.contains("Autorizada")) << recusa.toStdString();
        EXPECT_EQ(recusa.contains("nf.ini"), c.avisa) << recusa.toStdString();
        const QString papel = nfe::estado::RegistraNotaSemNfe(banco, "1", "123", {7, "CLIENTE TESTE LTDA"});
        EXPECT_FALSE(papel.isEmpty());
        EXPECT_EQ(banco->Scalar("select ok || '/' || processada || '/' || st || '/' || Chave from nf_dados "
                                "where nfnr = '123'").toString(),
                  "S/S/100/" + kChave);
        // A paper invoice being keyed under a paper layout.
        if (!c.avisa) {
            banco->Execute("insert into nf_dados (serie, nfnr, ok) values ('1', '124', 'N')");
            EXPECT_EQ(nfe::estado::RegistraDigitacao(banco, "1", "124"), "");
            EXPECT_EQ(nfe::estado::RegistraNotaSemNfe(banco, "1", "124", {7, "CLIENTE TESTE LTDA"}), "");
            EXPECT_EQ(banco->Scalar("select ok || Chave from nf_dados where nfnr = '124'").toString(), "SNT");
        }
    }
}

// The writer hands a number over after asking; a voiding another workstation recorded in between
// is read again under the hand-over's lock: nothing is marked over it.
TEST(EntregaSobTrava, HandOverReadsTheVoidingRecordedAfterTheQuestion)
{
    Base b;
    b.notaAutorizada("I");
    auto banco = b.e.inst.banco();
    EXPECT_FALSE(nfe::estado::RegistraEntrega(banco, "1", "123", 1, kChave));
    EXPECT_EQ(banco->Scalar("select ok || processada from nf_dados where nfnr = '123'").toString(), "II");
}

// On a laptop's 1366x768 screen the window stays whole once the invoice is read and while the
// monitor's answer is shown beside it: neither its size nor the least its layout takes passes
// the screen (what is left under a title bar and over a task bar), and it never grows, which
// would push its right edge past the screen's.
TEST(CancelamentoJanela, FitsALaptopScreenWithTheInvoiceAndTheMonitorsAnswer)
{
    constexpr int kLargura = 1366, kAltura = 700;
    Base b;
    b.notaAutorizada();
    standin::RespostaCancelamento r;
    r.modo = standin::RespostaCancelamento::Modo::Resposta;
    r.cStat = "573";
    standin::RegistraCancelamento(*b.e.monitor, r);
    b.e.monitor->Inicia();
    DialogScript d;
    abreJanela(d, [&](frmnfcancela& w) {
        qtenv::waitUntil([&] {
            return w.isVisible() && w.frameGeometry().width() <= kLargura && w.frameGeometry().height() <= kAltura;
        });
        const QSize aberta = w.frameGeometry().size();
        auto cabe = [&](const char* quando) {
            QCoreApplication::processEvents();
            EXPECT_EQ(w.frameGeometry().size(), aberta) << quando;
            EXPECT_LE(w.frameGeometry().width(), kLargura) << quando;
            EXPECT_LE(w.frameGeometry().height(), kAltura) << quando;
            EXPECT_LE(w.minimumSizeHint().width(), kLargura) << quando;
            EXPECT_LE(w.minimumSizeHint().height(), kAltura) << quando;
        };
        cabe("aberta");
        abreNota(w);
        EXPECT_EQ(w.txtchave->text(), kChave);
        cabe("com a nota lida");
        w.txtMotivo->setText(kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes);
        w.Command9->click();
        EXPECT_TRUE(w.Frame2->isVisible());
        cabe("com a resposta do monitor");
        qtenv::keyClick(w.txtMotivo, Qt::Key_Escape);
    });
    d.verify();
}

TEST(CancelamentoJanela, RefusedAndFailedRequestsShowTheMonitorsLines)
{
    using Modo = standin::RespostaCancelamento::Modo;
    struct Caso {
        Modo modo;
        QString cStat;
        QStringList linhas;     // expected in List1
        bool confirmacao;       // Command6 after the wait
    };
    const std::vector<Caso> casos = {
        // A duplicate: the authority holds an earlier one, which the status query records.
        {Modo::Resposta, "573", {"573", "A SEFAZ JÁ TEM UM CANCELAMENTO DESTA NF-e REGISTRADO (573)."}, false},
        {Modo::ErroPedido, "", {"ERRO!", "POSSIVEIS CAUSAS", "CARACTERE INVALIDO NA JUSTIFICATIVA OU NO PROTOCOLO",
                                "Falha na conexao com a SEFAZ"}, false},
        {Modo::ErroResposta, "", {"Falha na conexao com a SEFAZ"}, false},
        // A monitor that never answers: after 60 seconds the clerk may stop waiting.
        {Modo::Nenhuma, "", {"SEM RESPOSTA DO MONITOR DE NFe!"}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas.join('|').toStdString());
        Base b;
        b.notaAutorizada();
        standin::RespostaCancelamento r;
        r.modo = c.modo;
        r.cStat = c.cStat;
        standin::RegistraCancelamento(*b.e.monitor, r);
        b.e.monitor->Inicia();
        DialogScript d;
        abreJanela(d, [&](frmnfcancela& w) {
            abreNota(w);
            w.txtMotivo->setText(kJustificativa);
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes);
            if (c.modo == Modo::Nenhuma)
                d.expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbYes)
                    .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
            w.Command9->click();
            for (const QString& l : c.linhas)
                EXPECT_TRUE(temLinha(w.List1, l)) << l.toStdString();
            EXPECT_EQ(temLinha(w.List1, "ERRO!"), c.modo == Modo::ErroPedido);
            EXPECT_EQ(w.Command6->isEnabled(), c.confirmacao);
            EXPECT_FALSE(w.Command9->isEnabled());
            if (!c.confirmacao) {
                // Nothing to confirm: Esc closes even with the panel shown.
                qtenv::keyClick(w.txtMotivo, Qt::Key_Escape);
                EXPECT_TRUE(w.isUnloaded());
            }
        });
        d.verify();
        EXPECT_EQ(b.canceladas(), 0);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
    }
}

TEST(CancelamentoJanela, RegisteredAnswersAreRecordedAtOnceAndAFailedRecordingWaitsForTheButton)
{
    for (const char* cStat : {"135", "155"}) {
        SCOPED_TRACE(cStat);
        Base b;
        b.notaAutorizada();
        // The monitor writes its answer in place: half of it first, the rest a moment later.
        b.e.monitor->Registra("-env-canc.xml", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
            b.arquivaEvento();
            const QByteArray linha = "2;SVRS;" + QByteArray(cStat) + ";Evento registrado;" + p.id.toLatin1() +
                                     ";110111;1;135240000099999;2024-05-06T10:00:00\r\n";
            s.GravaAosPoucos(s.Retorno(p.id + "-ret-env-canc.txt"), linha, 10);
        });
        b.e.monitor->Inicia();
        // The recording fails the first time (the copy cannot be written): nothing is written,
        // the clerk is told, and the confirmation button records it.
        b.e.inst.banco()->Execute("CREATE TRIGGER trava BEFORE INSERT ON nf_cancelada "
                                  "BEGIN SELECT RAISE(ABORT, 'sem acesso'); END");
        DialogScript d;
        abreJanela(d, [&](frmnfcancela& w) {
            abreNota(w);
            w.txtMotivo->setText(kJustificativa);
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg("Não foi possivel salvar os dados!");
            w.Command9->click();
            EXPECT_TRUE(temLinha(w.List1, "Evento registrado"));
            EXPECT_TRUE(temLinha(w.List1, "CANCELAMENTO NÃO GRAVADO!"));
            EXPECT_TRUE(temLinha(w.List1, "CLIQUE NO BOTÃO CONFIRMAR CANCELAMENTO!"));
            EXPECT_TRUE(w.Command6->isEnabled());
            EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
            EXPECT_DOUBLE_EQ(b.estoque("A1"), 10);
            // Registered and not yet recorded: Esc is refused.
            d.expectMsg("Termine o cancelamento ou aguarde a conclusão!");
            qtenv::keyClick(w.txtMotivo, Qt::Key_Escape);
            EXPECT_FALSE(w.isUnloaded());

            b.e.inst.banco()->Execute("DROP TRIGGER trava");
            d.expectMsg("Deseja imprimir?", dlg::vbNo);
            w.Command6->click();
            EXPECT_TRUE(w.isUnloaded());
        });
        d.verify();
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    }
}

TEST(CancelamentoJanela, ChecksStopTheRequestBeforeAnythingIsTouched)
{
    Base b;
    b.notaAutorizada(QStringLiteral("S"), false);  // no archive: protocol and hour boxes empty
    escreveRetorno(kChave + "-ret-env-canc.txt", "2;X;573;x\r\n");
    DialogScript d;
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        EXPECT_EQ(w.txtnproc->text(), "");
        EXPECT_EQ(w.txthr->text(), "");
        w.txtMotivo->setText(kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg("No de protocolo incorreto!");
        w.Command9->click();
        EXPECT_EQ(d.messages().back().title, "ATENÇÃO");
        w.txtnproc->setText(kProtocolo);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg("Erro! Informe o horario de cancelamento!");
        w.Command9->click();
        EXPECT_EQ(d.messages().back().title, "Atenção");
        EXPECT_TRUE(w.Command9->isEnabled());
        EXPECT_FALSE(w.Frame2->isVisible());
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbNo);
        w.Command9->click();
    });
    d.verify();
    EXPECT_TRUE(fs::ListFiles(Var.PastaEnvio).isEmpty());
    EXPECT_TRUE(fs::FileExists(Var.PastaRetorno + kChave + "-ret-env-canc.txt"));
}

// The authority takes an NF-e's cancellation up to 24 hours after its authorisation (the
// protocol's dhRecbto in the authorised archive); without it, up to 24 hours after the end of
// the day of issue (06/05/2024). A later one is refused, naming the limit, before the question.
TEST(CancelamentoJanela, PastTheAuthoritysTwentyFourHoursNothingIsAsked)
{
    struct Caso {
        const char* dhRecbto;  // nullptr: the archive has none
        QDateTime agora;
        const char* recusa;  // nullptr: goes on to the question
    };
    const Caso casos[] = {
        {"2024-05-06T10:00:00-03:00", QDateTime(QDate(2024, 5, 7), QTime(10, 0, 0)), nullptr},
        {"2024-05-06T10:00:00-03:00", QDateTime(QDate(2024, 5, 7), QTime(10, 0, 1)),
         "Erro! Cancelamento fora do prazo: a SEFAZ aceita o cancelamento da NF-e até 24 horas após a autorização, que "
         "foi em 06/05/2024 10:00:00 (prazo encerrado em 07/05/2024 10:00:00)."},
        {"2024-05-06T13:00:00Z", QDateTime(QDate(2024, 5, 7), QTime(10, 0, 1)),
         "prazo encerrado em 07/05/2024 10:00:00"},
        {nullptr, QDateTime(QDate(2024, 5, 7), QTime(23, 59, 59)), nullptr},
        {nullptr, QDateTime(QDate(2024, 5, 8), QTime(0, 0, 0)),
         "a emissão foi em 06/05/2024: o prazo se encerrou, no mais tardar, em 07/05/2024 23:59:59."},
    };
    Base b;
    b.notaAutorizada();
    const QString arquivo = b.e.pastas.autorizados + "052024/" + kChave + "-procNFe.xml";
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.dhRecbto ? c.dhRecbto : "sem dhRecbto") + " " + c.agora.toString().toStdString());
        const QByteArray recebido = c.dhRecbto ? "<dhRecbto>" + QByteArray(c.dhRecbto) + "</dhRecbto>" : QByteArray();
        ASSERT_TRUE(text::WriteFileAtomic(arquivo, "<nfeProc><NFe/><protNFe><infProt>" + recebido + "<nProt>" +
                                                       kProtocolo.toLatin1() + "</nProt><cStat>100</cStat></infProt>"
                                                       "</protNFe></nfeProc>"));
        b.e.relogio.Set(c.agora);
        DialogScript d;
        abreJanela(d, [&](frmnfcancela& w) {
            abreNota(w);
            w.txtMotivo->setText(kJustificativa);
            d.expectMsg(c.recusa ? QString::fromUtf8(c.recusa) : QString("Confirma Cancelamento da NFe ?"),
                        c.recusa ? dlg::vbOK : dlg::vbNo);
            w.Command9->click();
            EXPECT_TRUE(w.Command9->isEnabled());
            qtenv::keyClick(w.txtnfnr, Qt::Key_Escape);
        });
        d.verify();
        EXPECT_TRUE(fs::ListFiles(Var.PastaEnvio).isEmpty());
    }
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
}

TEST(CancelamentoJanela, RecoveryQueriesWithTheRequestInProcessingThenConfirmationLooksForTheArchive)
{
    Base b;
    b.notaAutorizada();
    // A cancellation made in a later month: the archive is filed under the current month.
    b.e.relogio.Set(QDateTime(QDate(2024, 6, 3), QTime(8, 30)));
    const QString copia = Var.PastaEnviados + "emprocessamento/" + kChave + "-env-canc.xml";
    QByteArray visto;
    int consultas = 0;
    nfe::Ganchos().consultarNfe = [&](const QString& chave, const QStringList&) {
        ++consultas;
        EXPECT_EQ(chave, kChave);
        QFile f(fs::Resolve(copia));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        visto = f.readAll();
    };
    DialogScript d;
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        w.txtnproc->clear();  // the recovery writes the request even with empty boxes
        w.Command2->click();
        EXPECT_EQ(consultas, 1);
        EXPECT_TRUE(visto.contains("<dhEvento>2024-06-03T08:30:00-03:00</dhEvento>"));
        EXPECT_TRUE(visto.contains("<nProt></nProt>"));
        EXPECT_FALSE(fs::FileExists(copia));
        EXPECT_EQ(Var.CaminhoArquivo, copia);
        EXPECT_TRUE(w.Command6->isEnabled());
        // The monitor filed nothing: the confirmation refuses and closes.
        d.expectMsg("A SEFAZ NÃO AUTORIZOU O CANCELAMENTO DA NFe!");
        w.Command6->click();
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_EQ(b.canceladas(), 0);

    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        b.arquivaEvento("062024");  // filed while the window shows the invoice
        w.Command2->click();
        d.expectMsg("Deseja imprimir?", dlg::vbNo);
        w.Command6->click();
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_EQ(Var.AnoMesNota, "062024");
    EXPECT_EQ(b.canceladas(), 1);
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
}

TEST(CancelamentoJanela, PrintedModelOneInvoiceIsCancelledOnTheClerksWord)
{
    Base b;
    b.e.inst.escreveDados("nf.ini", {"00 - NFe", "02 - Modelo 1 (2)"});
    b.notaAutorizada();
    DialogScript d;
    abreJanela(d, [&](frmnfcancela& w) {
        EXPECT_EQ(w.LayoutNota, "02");
        abreNota(w);
        EXPECT_FALSE(w.Command9->isEnabled());
        EXPECT_FALSE(w.Command2->isEnabled());
        EXPECT_TRUE(w.Command6->isEnabled());
        d.expectMsg("Confirma ?", dlg::vbNo);
        w.Command6->click();
        EXPECT_FALSE(w.isUnloaded());
        d.expectMsg("Confirma ?", dlg::vbYes).expectMsg("Deseja imprimir?", dlg::vbNo);
        w.Command6->click();
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_EQ(b.canceladas(), 1);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
}

TEST(CancelamentoJanela, OnlyAnAuthorisedInvoiceOpensTheButtons)
{
    for (const auto& [ok, texto] : std::vector<std::pair<QString, QString>>{
             {"N", "NFe NÃO AUTORIZADA"}, {"D", "NFe DENEGADA"}, {"I", "NUMERAÇÃO INUTILIZADA"}}) {
        Base b;
        b.notaAutorizada(ok);
        DialogScript d;
        abreJanela(d, [&](frmnfcancela& w) {
            d.expectMsg(texto);
            abreNota(w);
            EXPECT_FALSE(w.Command9->isEnabled());
            EXPECT_FALSE(w.Command6->isEnabled());
            EXPECT_TRUE(w.txtnfnr->hasFocus());
            // A number that matches nothing: no question, the buttons stay off.
            w.txtnfnr->setText("12");
            EXPECT_EQ(w.txtchave->text(), "");
            EXPECT_EQ(w.txtNmCli->text(), "");
            w.txtMotivo->setFocus();
            QCoreApplication::processEvents();
            EXPECT_FALSE(w.Command9->isEnabled());
        });
        d.verify();
    }
}

// The request's buttons and the protocol follow the number as it is typed: a clerk who types the
// number and never leaves the box finds "SOLICITAR" ready for it, and a number retyped to one that
// names no authorised invoice closes the buttons again at once.
TEST(CancelamentoJanela, TheButtonsFollowTheNumberTypedWithoutLeavingTheBox)
{
    Base b;
    b.notaAutorizada();
    DialogScript d;
    abreJanela(d, [&](frmnfcancela& w) {
        ASSERT_TRUE(qtenv::showActive(&w));
        w.txtSerie->setText("1");
        w.txtnfnr->setFocus(Qt::TabFocusReason);
        qtenv::typeOnScreen(w.txtnfnr, "123");
        EXPECT_TRUE(w.txtnfnr->hasFocus());
        EXPECT_TRUE(w.Command9->isEnabled());
        EXPECT_TRUE(w.Command2->isEnabled());
        EXPECT_FALSE(w.Command6->isEnabled());
        EXPECT_EQ(w.txtnproc->text(), kProtocolo);
        qtenv::typeOnScreen(w.txtnfnr, "4");  // 1234: no invoice
        EXPECT_FALSE(w.Command9->isEnabled());
        EXPECT_FALSE(w.Command2->isEnabled());
        EXPECT_EQ(w.txtnproc->text(), "");
        qtenv::keyOnScreen(w.txtnfnr, Qt::Key_Backspace);
        EXPECT_TRUE(w.Command9->isEnabled());
        EXPECT_EQ(w.txtnproc->text(), kProtocolo);
    });
    d.verify();
}

// The clerk gives the wait up; the monitor files the registered event afterwards. The window
// opened again on the invoice records the cancellation as the wait would have (stock back, a
// copy in nf_cancelada, the justification sent), once.
TEST(CancelamentoJanela, CancellationRegisteredAfterTheWaitIsRecordedWhenTheInvoiceIsShownAgain)
{
    Base b;
    b.notaAutorizada();
    DialogScript d;
    SolicitaSemResposta(b, d);
    d.verify();
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
    b.e.monitor->Para();
    for (int i = 0; i < 3 && !fs::FileExists(b.arquivoEvento()); ++i) {
        b.e.relogio.Advance(100);
        b.e.monitor->Processa();
    }
    ASSERT_TRUE(fs::FileExists(b.arquivoEvento()));

    d.queueInput("2");  // shown cancelled: the already-cancelled question
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        EXPECT_TRUE(temLinha(w.List1, "CANCELAMENTO GRAVADO!"));
        EXPECT_FALSE(w.Command9->isEnabled());
        EXPECT_EQ(w.txtMotivo->text(), rotinas::TiraAcentos(kJustificativa));
    });
    d.verify();
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    EXPECT_EQ(b.canceladas(), 1);
    EXPECT_DOUBLE_EQ(b.estoque("A1"), 34);
    d.queueInput("2");
    abreJanela(d, [&](frmnfcancela& w) { abreNota(w); });  // the question again, nothing recorded twice
    d.verify();
    EXPECT_EQ(b.canceladas(), 1);
}

TEST(CancelamentoJanela, EventArchiveIsMailedFromTheEmissionMonth)
{
    Base b;
    b.notaAutorizada(QStringLiteral("C"));
    DialogScript d;
    d.queueInput("0");
    d.expectMsg("Erro! xml de cancelamento não encontrado!");
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        EXPECT_TRUE(w.txtnfnr->hasFocus());
    });
    d.verify();
    EXPECT_EQ(d.modals().size(), 1u);

    b.arquivaEvento("052024");
    d.queueInput("0");
    d.expectMsg("Conta email");
    QStringList anexos;
    QString assunto, mensagem;
    d.onModal<frmenviaemail>([&](frmenviaemail& m) {
        for (int i = 0; i < m.List1->count(); ++i)
            anexos << m.List1->item(i)->text();
        assunto = m.txtassunto->text();
        mensagem = m.txtmsg->toPlainText();
        EXPECT_EQ(m.txtpara->text(), "");
        return 0;
    });
    abreJanela(d, [&](frmnfcancela& w) { abreNota(w); });
    d.verify();
    EXPECT_EQ(anexos, QStringList({fs::Resolve(b.arquivoEvento())}));
    EXPECT_EQ(assunto, "XML do protocolo de cancelamento da nf-e");
    EXPECT_EQ(mensagem, "Segue xml do protocolo de cancelamento da nf-e n 123 Serie n 1 emitida em 06/05/2024");
}

TEST(CancelamentoJanela, EventCopyIsMadeByTheCommandFileMonitorAndOpened)
{
    Base b;
    b.notaAutorizada();
    b.e.relogio.SetFastTimers(false);
    ASSERT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
    StandInComandos acbrMonitor(acbr::Pasta(), acbr::PastaPdf());
    acbrMonitor.start(5);
    proc::Recorder programas;
    DialogScript d;
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        b.arquivaEvento("052024");  // filed while the window shows the invoice
        // Forced: the NF-e query already shows it cancelled.
        d.expectMsg("Somente use esta função", dlg::vbYes).expectMsg("Deseja imprimir?", dlg::vbYes);
        qtenv::keyClick(w.txtMotivo, Qt::Key_F5);
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_EQ(b.canceladas(), 1);
    ASSERT_EQ(acbrMonitor.linhas().size(), 1);
    EXPECT_EQ(acbrMonitor.linhas().first(),
              "NFe.ImprimirEventoPDF(" + fs::Resolve(b.arquivoEvento()) + ","
                  + fs::Resolve(b.e.pastas.autorizados + "052024/" + kChave + "-procNFe.xml") + ",,true)");
    ASSERT_EQ(programas.calls().size(), 1u);
    EXPECT_EQ(programas.calls()[0].kind, proc::Recorder::Call::OpenDocument);
    EXPECT_EQ(programas.calls()[0].program, fs::Resolve(acbr::PastaPdf() + "110111" + kChave + "01-procEventoNfe.pdf"));
}

TEST(CancelamentoJanela, EventCopyFailuresAreReported)
{
    Base b;
    b.notaAutorizada(QStringLiteral("C"));
    proc::Recorder programas;
    DialogScript d;
    // No command-file monitor on the workstation.
    d.queueInput("1").expectMsg("Erro! Componente Gerador não instalado! Contate o suporte!");
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_EQ(d.messages().back().title, "Atençãi");

    // The event archive missing: the window stays.
    ASSERT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
    d.queueInput("1").expectMsg("ARQUIVO NÃO ENCONTRADO!");
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        EXPECT_FALSE(w.isUnloaded());
    });
    d.verify();
    EXPECT_TRUE(d.messages().back().prompt.startsWith("--- ERRO ---\r\n" + b.arquivoEvento().left(10)));

    // A monitor that never makes the PDF: given up when the clock's minute turns.
    b.arquivaEvento("052024");
    StandInComandos acbrMonitor(acbr::Pasta(), acbr::PastaPdf());
    acbrMonitor.setMudo(true);
    acbrMonitor.start(5);
    d.queueInput("1").expectMsg("Erro! Falha ao imprimir protocolo! Tente a reimpressão depois!");
    abreJanela(d, [&](frmnfcancela& w) {
        abreNota(w);
        EXPECT_TRUE(w.isUnloaded());
    });
    d.verify();
    EXPECT_TRUE(programas.calls().empty());
}

TEST(CancelamentoJanela, MenuOpensTheWindowByName)
{
    EXPECT_TRUE(janelas::Existe("frmnfcancela"));
}

}  // namespace

}  // namespace cancela

namespace cancela {

// SOLICITAR, Sim, the authority's answer late, No to the wait: the cancellation is out, whether
// the monitor keeps its request in processing or lets it out at once. The same again, from a
// new window, is refused as the authority would refuse it (573) and no second request leaves;
// the answer that comes later is recorded once.
TEST(CancelamentoJanela, ASecondCancellationWhileTheFirstIsOutIsRefused)
{
    for (const bool libera : {false, true}) {
        SCOPED_TRACE(libera ? "liberado no envio" : "retido em processamento");
        Base b;
        b.notaAutorizada();
        DialogScript d;
        SolicitaSemResposta(b, d, libera, [&](frmnfcancela& w) {
            EXPECT_FALSE(fs::FileExists(Var.PastaEnvio + kChave + "-env-canc.xml"));  // taken by the monitor
            EXPECT_EQ(fs::FileExists(Var.PastaEnviados + "EmProcessamento/" + kChave + "-env-canc.xml"), !libera);
            qtenv::keyClick(w.txtMotivo, Qt::Key_Escape);
        });
        abreJanela(d, [&](frmnfcancela& w) {
            abreNota(w);
            w.txtMotivo->setText(kJustificativa);
            d.expectMsg("rejeição 573");
            w.Command9->click();
            EXPECT_FALSE(w.Frame2->isVisible());
        });
        d.verify();
        EXPECT_EQ(b.e.monitor->atendidos().count("envio/" + kChave + "-env-canc.xml"), 1);
        // The registration comes: recorded from its archive once, wherever the program next looks.
        b.e.relogio.Advance(210);
        b.e.monitor->Processa();
        ASSERT_TRUE(fs::FileExists(b.arquivoEvento()));
        EXPECT_EQ(nfe::estado::SituacaoAtual(b.e.inst.banco(), "1", "123").estado, nfe::estado::Estado::Cancelada);
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_EQ(b.e.inst.banco()->Scalar("select count(*) from nf_entregas where desfecho is null").toInt(), 0);
    }
}

}  // namespace cancela
