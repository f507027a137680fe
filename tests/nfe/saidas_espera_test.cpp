// How the wait of a voiding, a cancellation and a correction letter ends, each way out through
// the clerk's own windows against the signing monitor's stand-in: the authority's answer to the
// request (or to the same request sent again), the monitor's error report of it, and the status
// query that lists the events the authority registered. A request nothing answers keeps what it
// holds; each way out ends only the request it names.
#include "saidas_apoio.h"

#include "invoice/numeracao_nota.h"
#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/frmcartacorr.h"
#include "nfe/frmconsitnfe.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/frmnfe.h"
#include "transport/estado_mdfe.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

namespace saidas {

namespace {

using nfe::estado::Pedido;

// What the authority registered while its answer never came: the event as the status query
// lists it (a procEventoNFe), kept where the stand-in keeps the authority's events.
void RegistradoNaSefaz(standin::StandInUniNfe& m, const QString& nome, const QByteArray& evento)
{
    ASSERT_TRUE(m.Grava(m.BaseSefaz(nome), evento));
}

QByteArray Evento(const QString& chave, const char* tipo, int nSeq, const QString& detalhe)
{
    const QByteArray det = QByteArray(tipo) == "110110" ? "<xCorrecao>" + detalhe.toUtf8() + "</xCorrecao>"
                                                        : "<nProt>135240000012345</nProt><xJust>" + detalhe.toUtf8() +
                                                              "</xJust>";
    return "<procEventoNFe versao=\"1.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><evento><infEvento>"
           "<tpAmb>2</tpAmb><chNFe>" + chave.toLatin1() + "</chNFe><dhEvento>2024-05-06T09:30:00-03:00</dhEvento>"
           "<tpEvento>" + QByteArray(tipo) + "</tpEvento><nSeqEvento>" + QByteArray::number(nSeq) +
           "</nSeqEvento><detEvento>" + det + "</detEvento></infEvento></evento><retEvento><infEvento>"
           "<tpAmb>2</tpAmb><cStat>135</cStat><chNFe>" + chave.toLatin1() + "</chNFe><tpEvento>" + QByteArray(tipo) +
           "</tpEvento><nSeqEvento>" + QByteArray::number(nSeq) + "</nSeqEvento><nProt>135240000099999</nProt>"
           "</infEvento></retEvento></procEventoNFe>";
}

}  // namespace

// ---- The voiding ----------------------------------------------------------------------------

// Number 5 of series 1, no NF-e: "Solicitar", the monitor takes it and never answers. The number
// is held (no NF-e may be begun on it, nor after the next start, nor on another number's error
// report) and the same voiding goes again, the
// program refusing nothing itself; the authority's answer to it ends the wait: voided (102 on
// CONFIRMAR, 563 registered by the first request, 256), used by an NF-e (241, not voided), refused,
// or reported not sent by the monitor. A refusal or a report, which may be the first request's,
// ends the wait of the request sent after the one that had it.
TEST(SaidasEspera, AVoidingNeverAnsweredEndsWithTheAnswerToTheSameVoidingSentAgain)
{
    struct Caso {
        const char* nome;
        bool registradaAntes;  // the authority registered the first request
        const char* cStat;     // its answer to the second ("": the stand-in's own)
        bool erro;             // the monitor's error report instead
        const char* mensagem;  // what the clerk is told ("": nothing)
        bool inutilizada;      // the number recorded voided
    } casos[] = {
        {"102", false, "", false, "", true},
        {"563", true, "", false, "A SEFAZ já tinha o número 1/5 inutilizado (retorno 563)", true},
        {"256", false, "256", false, "A SEFAZ já tinha o número 1/5 inutilizado (retorno 256)", true},
        {"241", false, "241", false, "já foi utilizado por uma NF-e (rejeição 241): o número não foi inutilizado", false},
        {"252", false, "252", false, "", false},
        {"erro", false, "", true, "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        eventos::Ambiente a;
        DialogScript d;
        auto b = a.inst.banco();
        SolicitaSemResposta(a, d, "5", c.registradaAntes);
        // Held: no NF-e on the number, also after a restart's reading of the monitor's answers,
        // among them the error report of another number's voiding, which names no request of 5.
        ASSERT_TRUE(a.monitor->Grava(nfe::inut::ArquivoErro(IdInutilizacao("6")), "Falha na conexao\r\n"));
        nfe::inut::RegistraInutilizacoesArquivadas(*b, clk::Date());
        const QString recusa = nfe::estado::RegistraDigitacao(b, "1", "5");
        EXPECT_TRUE(recusa.contains("solicite a mesma inutilização novamente")) << recusa.toStdString();
        EXPECT_TRUE(recusa.contains("recusado pelo sistema, nada foi enviado")) << recusa.toStdString();
        EXPECT_EQ(Fora(b, "INUT"), 1);

        a.respostas->inutilizacao.cStat = QString::fromLatin1(c.cStat);
        a.respostas->inutilizacao.erro = c.erro;
        // A refusal of the request, or the monitor's report, cannot be told from the answer the
        // first request, which the monitor took, still owes: it ends nothing, and the clerk is
        // told. Asked once more, the answer is this request's: the first had one.
        const bool doPedido = !c.inutilizada && QByteArray(c.nome) != "241";
        if (doPedido) {
            Inutiliza i("5");
            d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
            i.v.Command1_Click();
            // Shown labelled as either request's, and not also told as the first one's, put aside.
            const QStringList itens = eventos::itens(i.v.List1);
            EXPECT_TRUE(std::any_of(itens.begin(), itens.end(), [](const QString& l) {
                return l.startsWith(QStringLiteral("Resposta do monitor que não diz a qual pedido responde"));
            })) << itens.join('\n').toStdString();
            EXPECT_FALSE(itens.contains("Retorno de um pedido anterior desta inutilização "
                                        "descartado: o pedido enviado agora continua aguardando."));
            EXPECT_EQ(Fora(b, "INUT"), 1);
        }
        {
            Inutiliza i("5");
            if (*c.mensagem)
                d.expectMsg(QString::fromUtf8(c.mensagem));
            i.v.Command1_Click();
            EXPECT_EQ(a.monitor->atendidos().count("envio/" + IdInutilizacao("5") + "-ped-inu.xml"), doPedido ? 3 : 2);
            if (QByteArray(c.nome) == "102") {
                d.expectMsg("Inutilização Concluída Com Sucesso!");
                i.v.Command2_Click();
            }
        }
        d.verify();
        EXPECT_EQ(Fora(b, "INUT"), 0);
        EXPECT_EQ(b->Scalar("select count(*) from nf_dados where serie = '1' and nfnr = '5' and ok = 'I'").toInt(),
                  c.inutilizada ? 1 : 0);
        // A number not voided is free again; a voided one is refused as such.
        EXPECT_EQ(nfe::estado::RegistraDigitacao(b, "1", "5").isEmpty(), !c.inutilizada);
    }
}

// A number voided ahead of the numbering (2 while 1 is next): the next invoices take 1, then 3.
TEST(SaidasEspera, ANumberVoidedAheadIsSkippedWhenTheNumbersReachIt)
{
    eventos::Ambiente a;
    DialogScript d;
    {
        Inutiliza i("2");
        i.v.Command1_Click();
        d.expectMsg("Inutilização Concluída Com Sucesso!");
        i.v.Command2_Click();
    }
    d.verify();
    saida::NovoNumero n;
    n.serie = "1";
    n.dte = QDate(2024, 5, 6);
    n.hora = QTime(10, 0);
    n.nmcli = "Iniciada...Emitindo...";
    n.operador = "MARIA";
    n.tipo = "NOTA FISCAL ELETRONICA";
    EXPECT_EQ(nfe::estado::AbreNumero(a.inst.banco(), n), 1);
    EXPECT_EQ(nfe::estado::AbreNumero(a.inst.banco(), n), 3);
}

// ---- The cancellation -----------------------------------------------------------------------

// F6, NF-e 1/123, SOLICITAR; no answer comes. RECUPERAR PROTOCOLO DE CANCELAMENTO: the status
// query lists what the authority holds. A cancellation event listed (or the status 101) is
// recorded with the reason it carries; the NF-e authorised with no event, the request let out
// of the monitor's folders, ends the wait and the cancellation goes again; the request still in
// processing keeps it out, and a second one is refused as the program's own refusal.
TEST(SaidasEspera, TheStatusQueryRecordsOrEndsACancellationNeverAnswered)
{
    enum Fim { Gravado, Encerrado, Aguarda };
    struct Caso {
        const char* nome;
        bool registrada;         // the authority registered the first request
        bool libera;             // the monitor let it out of processing at once
        const char* situacao;    // the status query's status
        Fim fim;
        const char* motivo;      // the reason recorded
    } casos[] = {
        // The reason as the request carried it, without accents.
        {"evento listado", true, true, "100", Gravado, "ERRO NA DIGITACAO DO CLIENTE"},
        {"101", false, true, "101", Gravado, "Cancelamento registrado na SEFAZ"},
        {"sem evento, fora do monitor", false, true, "100", Encerrado, ""},
        {"sem evento, em processamento", false, false, "100", Aguarda, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        standin::RespostaCancelamento r;
        r.modo = c.libera ? standin::RespostaCancelamento::Modo::Nenhuma : standin::RespostaCancelamento::Modo::Resposta;
        r.registraSemResposta = c.registrada;
        // Kept in processing, it has not reached the authority yet (which will refuse it).
        if (!c.libera)
            r.cStat = "501";
        b.respostas->situacao.cStat = QString::fromLatin1(c.situacao);
        b.solicitaSemResposta(d, r, [&](frmnfcancela& w) {
            EXPECT_TRUE(w.Command2->isEnabled());
            if (c.fim == Gravado)
                d.expectMsg("Deseja imprimir?", dlg::vbNo);
            w.Command2->click();
            EXPECT_EQ(w.isUnloaded(), c.fim == Gravado);
            EXPECT_EQ(w.Command9->isEnabled(), c.fim == Encerrado);
        });
        d.verify();
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), c.fim == Gravado ? "C" : "S");
        EXPECT_EQ(Fora(banco, "CANC"), c.fim == Aguarda ? 1 : 0);
        if (c.fim == Gravado) {
            EXPECT_EQ(b.e.campo("nf_dados", "motivo"), QString::fromUtf8(c.motivo));
            EXPECT_EQ(b.canceladas(), 1);
            EXPECT_EQ(b.estoque("A1"), 34);
            continue;
        }
        // The cancellation again: it goes and is registered once the first wait ended; refused by
        // the program itself, nothing sent, while the first is out.
        b.solicita({}, [&](frmnfcancela& w) {
            if (c.fim == Aguarda) {
                d.expectMsg("recusado pelo sistema, nada foi enviado; na SEFAZ: rejeição 573");
                w.Command9->click();
                EXPECT_EQ(b.e.monitor->atendidos().count("envio/" + cancela::kChave + "-env-canc.xml"), 1);
                return;
            }
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg("Deseja imprimir?", dlg::vbNo);
            w.Command9->click();
        });
        d.verify();
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), c.fim == Aguarda ? "S" : "C");
    }
}

// The first cancellation never answered, ended by the status query (not registered then); the
// authority registers it after all, and the second one sent is answered 573. The window says the
// authority holds an earlier one, and RECUPERAR PROTOCOLO DE CANCELAMENTO records that one, with
// its own reason.
TEST(SaidasEspera, ADuplicateCancellationIsRecordedAsTheFirstThroughTheStatusQuery)
{
    Cancela b;
    DialogScript d;
    standin::RespostaCancelamento r;
    r.modo = standin::RespostaCancelamento::Modo::Nenhuma;
    b.solicitaSemResposta(d, r, [&](frmnfcancela& w) { w.Command2->click(); });
    ASSERT_EQ(Fora(b.e.inst.banco(), "CANC"), 0);
    RegistradoNaSefaz(*b.e.monitor, cancela::kChave + "_110111_01.xml",
                      Evento(cancela::kChave, "110111", 1, cancela::kJustificativa));
    b.solicita({}, [&](frmnfcancela& w) {
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "A SEFAZ JÁ TEM UM CANCELAMENTO DESTA NF-e REGISTRADO (573)."));
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
        d.expectMsg("Deseja imprimir?", dlg::vbNo);
        w.Command2->click();
    });
    d.verify();
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
    EXPECT_EQ(b.e.campo("nf_dados", "motivo"), cancela::kJustificativa);
    EXPECT_EQ(b.canceladas(), 1);
    EXPECT_EQ(Fora(b.e.inst.banco(), "CANC"), 0);
}

// The first cancellation never answered, ended by the status query (not registered, out of the
// monitor's folders). The second handed over while the monitor is stopped, and the first
// request's report (K-ret-env-canc.err) lands while the second still lies in the send folder: the
// second's wait holds. A third SOLICITAR is refused as the program's own refusal, nothing sent,
// and the manifest's "Incluir" refuses the NF-e whose cancellation is out.
TEST(SaidasEspera, AnEarlierCancellationsReportEndsNothingWhileTheResendLiesInTheSendFolder)
{
    Cancela b;
    DialogScript d;
    auto banco = b.e.inst.banco();
    standin::RespostaCancelamento r;
    r.modo = standin::RespostaCancelamento::Modo::Nenhuma;
    b.respostas->situacao.cStat = "100";
    b.solicitaSemResposta(d, r, [&](frmnfcancela& w) { w.Command2->click(); });
    ASSERT_EQ(Fora(banco, "CANC"), 0);
    b.e.monitor->Para();
    const QString pedido = Var.PastaEnvio + cancela::kChave + "-env-canc.xml";
    b.solicita({}, [&](frmnfcancela& w) {
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbYes,
                       [&] {
                           ASSERT_TRUE(fs::FileExists(pedido));
                           ASSERT_TRUE(b.e.monitor->Grava(Var.PastaRetorno + cancela::kChave + "-ret-env-canc.err",
                                                          "Falha na conexao com a SEFAZ\r\n"));
                       })
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "SEM RESPOSTA DO MONITOR DE NFe!"));
    });
    EXPECT_TRUE(fs::FileExists(pedido));
    EXPECT_EQ(Fora(banco, "CANC"), 1);
    // The report may also land once the window stopped waiting: the owner holds it all the same.
    ASSERT_TRUE(b.e.monitor->Grava(Var.PastaRetorno + cancela::kChave + "-ret-env-canc.err", "Falha\r\n"));
    EXPECT_TRUE(nfe::estado::SituacaoAtual(banco, "1", "123").cancelamentoFora);
    b.solicita({}, [&](frmnfcancela& w) {
        d.expectMsg("recusado pelo sistema, nada foi enviado; na SEFAZ: rejeição 573");
        w.Command9->click();
    });
    d.verify();
    const auto manifesto = mdfe::PermiteNfeNoManifesto(*banco, cancela::kChave);
    EXPECT_FALSE(manifesto.permitida);
    EXPECT_TRUE(manifesto.mensagem.contains("o cancelamento da NF-e foi enviado")) << manifesto.mensagem.toStdString();
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
}

// F6, NF-e 1/123, SOLICITAR; the monitor writes its error report in place in two passes two
// seconds apart. The wait never takes the first pass: the clerk is shown the whole report, its every line.
TEST(SaidasEspera, AnErrorReportWrittenInTwoPassesIsShownWhole)
{
    Cancela b;
    DialogScript d;
    standin::RespostaCancelamento r;
    r.modo = standin::RespostaCancelamento::Modo::Nenhuma;
    const QByteArray relatorio = "Falha na conexao com a SEFAZ\r\nRejeicao: Certificado do emissor revogado\r\n";
    const auto escreve = [](const QByteArray& parte) {
        QFile f(fs::Resolve(nfe::cancelamento::ArquivoErroResposta(cancela::kChave)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(parte);
    };
    b.e.monitor->Agenda(10, [&] { escreve(relatorio.left(30)); });
    b.e.monitor->Agenda(12, [&] { escreve(relatorio); });
    b.e.monitor->Inicia();
    b.solicita(r, [&](frmnfcancela& w) {
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "Rejeicao: Certificado do emissor revogado"))
            << eventos::itens(w.List1).join('|').toStdString();
    });
    d.verify();
    EXPECT_EQ(Fora(b.e.inst.banco(), "CANC"), 0);
}

// The first cancellation never answered, ended by the status query (not registered, out of the
// monitor's folders). The second handed over while the monitor is stopped; the monitor then writes
// the first request's report (K-ret-env-canc.err) and takes the second before anything reads the
// report: the second's wait holds, also for the owner. A third SOLICITAR is refused (573) and the
// manifest's "Incluir" refuses the NF-e. The second's own refusal (501), landing over an hour later,
// names no request while the first is still owed its answer (no clock ends that): given to neither,
// kept to be shown, nothing recorded on it; the status query ends the second's wait.
TEST(SaidasEspera, AnEarlierCancellationsReportReadAfterTheResendWasTakenEndsNothing)
{
    Cancela b;
    DialogScript d;
    auto banco = b.e.inst.banco();
    standin::RespostaCancelamento r;
    r.modo = standin::RespostaCancelamento::Modo::Nenhuma;
    b.respostas->situacao.cStat = "100";
    b.solicitaSemResposta(d, r, [&](frmnfcancela& w) { w.Command2->click(); });
    ASSERT_EQ(Fora(banco, "CANC"), 0);
    b.e.monitor->Para();
    const QString pedido = Var.PastaEnvio + cancela::kChave + "-env-canc.xml";
    standin::RespostaCancelamento recusa;
    recusa.cStat = "501";
    recusa.atraso = 3600;
    b.solicita(recusa, [&](frmnfcancela& w) {
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbYes,
                       [&] {
                           ASSERT_TRUE(fs::FileExists(pedido));
                           ASSERT_TRUE(b.e.monitor->Grava(Var.PastaRetorno + cancela::kChave + "-ret-env-canc.err",
                                                          "Falha na conexao com a SEFAZ\r\n"));
                           b.e.monitor->Processa();
                           ASSERT_FALSE(fs::FileExists(pedido));  // the second taken
                       })
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "SEM RESPOSTA DO MONITOR DE NFe!"));
        EXPECT_FALSE(emissao::temLinha(w.List1, "CANCELAMENTO NAO AUTORIZADO"));
    });
    EXPECT_EQ(Fora(banco, "CANC"), 1);
    EXPECT_TRUE(nfe::estado::SituacaoAtual(banco, "1", "123").cancelamentoFora);
    b.solicita({}, [&](frmnfcancela& w) {
        d.expectMsg("recusado pelo sistema, nada foi enviado; na SEFAZ: rejeição 573");
        w.Command9->click();
    });
    const auto manifesto = mdfe::PermiteNfeNoManifesto(*banco, cancela::kChave);
    EXPECT_FALSE(manifesto.permitida);
    EXPECT_TRUE(manifesto.mensagem.contains("o cancelamento da NF-e foi enviado")) << manifesto.mensagem.toStdString();
    // The second's own answer, refused: either request could own it.
    b.e.relogio.Advance(3700);
    b.e.monitor->Processa();
    const QString resposta = Var.PastaRetorno + cancela::kChave + "-ret-env-canc.txt";
    ASSERT_TRUE(fs::FileExists(resposta));
    EXPECT_TRUE(nfe::estado::SituacaoAtual(banco, "1", "123").cancelamentoFora);
    EXPECT_FALSE(fs::FileExists(resposta));
    EXPECT_EQ(Fora(banco, "CANC"), 1);
    EXPECT_EQ(banco->Scalar("select count(*) from respostas_incertas").toInt(), 2);
    // The status query finds the NF-e authorised with no event: the wait ends, nothing recorded.
    b.e.monitor->Inicia();
    nfe::Ganchos().consultarNfe(cancela::kChave, {});
    EXPECT_FALSE(nfe::estado::SituacaoAtual(banco, "1", "123").cancelamentoFora);
    EXPECT_EQ(Fora(banco, "CANC"), 0);
    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
    d.verify();
}

// ---- The correction letter ------------------------------------------------------------------

// ---- An earlier request's registration ------------------------------------------------------

namespace {

// The monitor's answer to a cancellation request, as it writes it under the key.
QByteArray RespostaCancelamento(const char* cStat)
{
    const bool registrado = QByteArray(cStat) == "135";
    return "2;STANDIN-1.0;" + QByteArray(cStat) + ";" + (registrado ? "Evento registrado e vinculado a NF-e" : "Rejeicao") +
           ";" + cancela::kChave.toLatin1() + ";110111;1;" + (registrado ? "135240000077777" : "") +
           ";2024-05-06T10:00:00\r\n";
}

const QString kJustificativaPrimeira = QStringLiteral("PRIMEIRO PEDIDO DE CANCELAMENTO");

// The event archive of the first request's registration, as the monitor files it with its answer.
void ArquivaPrimeiroCancelamento(Cancela& b)
{
    ASSERT_TRUE(b.e.monitor->Grava(b.arquivoEvento(),
                                   standin::ProcEventoCancelamento(
                                       "<evento><infEvento><tpAmb>2</tpAmb><chNFe>" + cancela::kChave.toLatin1() +
                                           "</chNFe><dhEvento>2024-05-06T09:30:00-03:00</dhEvento><detEvento><xJust>" +
                                           kJustificativaPrimeira.toLatin1() + "</xJust></detEvento></infEvento></evento>",
                                       "135", "135240000077777")));
}

}  // namespace

// The first cancellation of NF-e 1/123 taken and never answered, its wait ended by the status
// query; SOLICITAR again, and while the second waits (taken, not answered), the answer owed to
// the first lands under the key. A registration is read and recorded as the NF-e cancelled, with
// the reason of the event archive when the monitor filed it (else the answer's word), the clerk
// told and the window ended: the second can only be a duplicate. A refusal names neither request:
// shown once, labelled as of this request or an earlier one, and it ends nothing; the registration
// that comes next may have been earned by either, and is recorded with the reason the authority's
// answer carries, never the second request's by assumption.
TEST(SaidasEspera, AnEarlierCancellationsRegistrationInTheResendsWaitIsRecorded)
{
    struct Caso {
        const char* nome;
        const char* cStat;   // the answer owed to the first request
        bool arquivo;        // the monitor filed the first's event archive
        QString motivo;      // the reason recorded
    } casos[] = {
        {"registro sem arquivo", "135", false, nfe::cancelamento::kMotivoRegistrado},
        {"registro com arquivo", "135", true, kJustificativaPrimeira},
        {"recusa", "501", false, nfe::cancelamento::kMotivoRegistrado},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        PrimeiroSemResposta(b, d);
        const bool registro = QByteArray(c.cStat) == "135";
        const QString resposta = Var.PastaRetorno + cancela::kChave + "-ret-env-canc.txt";
        standin::RespostaCancelamento r;
        r.modo = standin::RespostaCancelamento::Modo::Nenhuma;
        b.solicita(r, [&](frmnfcancela& w) {
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
                .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbYes, [&] {
                    EXPECT_EQ(Fora(banco, "CANC"), 1);
                    if (c.arquivo)
                        ArquivaPrimeiroCancelamento(b);
                    ASSERT_TRUE(b.e.monitor->Grava(resposta, RespostaCancelamento(c.cStat)));
                });
            // The refusal put aside, the second's own answer comes.
            if (!registro)
                d.expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbYes, [&] {
                    EXPECT_FALSE(fs::FileExists(resposta));
                    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
                    ASSERT_TRUE(b.e.monitor->Grava(resposta, RespostaCancelamento("135")));
                });
            d.expectMsg("Deseja imprimir?", dlg::vbNo);
            w.Command9->click();
            // Read in the second's wait while the first was owed: either may have earned it.
            EXPECT_TRUE(emissao::temLinha(w.List1, "CANCELAMENTO REGISTRADO PELA SEFAZ NESTE PEDIDO OU NUM ANTERIOR "
                                                   "DESTA NF-e: CANCELAMENTO GRAVADO!"));
            EXPECT_TRUE(emissao::temLinha(w.List1, "O OUTRO PEDIDO DESTA NF-e SERÁ RESPONDIDO PELA SEFAZ COMO "
                                                   "DUPLICIDADE: NADA MAIS A AGUARDAR."));
            EXPECT_EQ(emissao::temLinha(w.List1, "    2;STANDIN-1.0;501;Rejeicao;" + cancela::kChave + ";110111;1;;2024-05-06T10:00:00"), !registro);
            EXPECT_FALSE(emissao::temLinha(w.List1, "CANCELAMENTO NÃO GRAVADO!"));
            EXPECT_TRUE(w.isUnloaded());
        });
        d.verify();
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_EQ(b.e.campo("nf_dados", "motivo"), c.motivo);
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_EQ(b.estoque("A1"), 34);
        EXPECT_EQ(Fora(banco, "CANC"), 0);
    }
}

// The same, the second's wait given up ("Deseja Aguardar" No) before the first's registration
// lands: the owner's reading of the NF-e's state, which every action on it runs first, records it,
// and the NF-e is cancelled before anything else may be done with it. An answer still being
// written is left for the next reading.
TEST(SaidasEspera, AnEarlierCancellationsRegistrationLandingAfterTheWaitIsRecordedByTheOwner)
{
    for (const bool arquivo : {false, true}) {
        SCOPED_TRACE(arquivo ? "com arquivo" : "sem arquivo");
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        PrimeiroSemResposta(b, d);
        standin::RespostaCancelamento r;
        r.modo = standin::RespostaCancelamento::Modo::Nenhuma;
        b.solicita(r, [&](frmnfcancela& w) {
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
                .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
            w.Command9->click();
        });
        d.verify();
        ASSERT_EQ(Fora(banco, "CANC"), 1);
        const QString resposta = Var.PastaRetorno + cancela::kChave + "-ret-env-canc.txt";
        QByteArray inteira = RespostaCancelamento("135");
        ASSERT_TRUE(b.e.monitor->Grava(resposta, inteira.left(inteira.size() - 2)));
        EXPECT_EQ(nfe::estado::SituacaoAtual(banco, "1", "123").estado, nfe::estado::Estado::Autorizada);
        EXPECT_TRUE(fs::FileExists(resposta));
        if (arquivo)
            ArquivaPrimeiroCancelamento(b);
        ASSERT_TRUE(b.e.monitor->Grava(resposta, inteira));
        EXPECT_EQ(nfe::estado::SituacaoAtual(banco, "1", "123").estado, nfe::estado::Estado::Cancelada);
        EXPECT_EQ(b.e.campo("nf_dados", "motivo"), arquivo ? kJustificativaPrimeira : nfe::cancelamento::kMotivoRegistrado);
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_EQ(b.estoque("A1"), 34);
        EXPECT_EQ(Fora(banco, "CANC"), 0);
    }
}

// The first cancellation of NF-e 1/123 taken and never answered, its wait ended by the status
// query; its answer lands with nothing waiting and no event archive filed. SOLICITAR again: the
// answer is read before anything under the key goes. A registration is recorded as the NF-e
// cancelled, the clerk told and nothing handed over; a duplicate (no reason nor day to record)
// points to the status query and nothing is handed over; a refusal is put aside at the hand-over,
// charged to the first request, and the new request goes, its own registration recorded with its
// reason.
TEST(SaidasEspera, AnEarlierCancellationsAnswerLyingAtTheHandOverIsReadFirst)
{
    enum Fim { Gravado, Consulta, Enviado };
    struct Caso {
        const char* cStat;
        Fim fim;
    } casos[] = {{"135", Gravado}, {"573", Consulta}, {"501", Enviado}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cStat);
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        PrimeiroSemResposta(b, d);
        const QString resposta = Var.PastaRetorno + cancela::kChave + "-ret-env-canc.txt";
        ASSERT_TRUE(b.e.monitor->Grava(resposta, RespostaCancelamento(c.cStat)));
        b.solicita({}, [&](frmnfcancela& w) {
            if (c.fim != Gravado)
                d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes);
            if (c.fim != Consulta)
                d.expectMsg("Deseja imprimir?", dlg::vbNo);
            w.Command9->click();
            EXPECT_EQ(emissao::temLinha(w.List1, "CANCELAMENTO REGISTRADO PELA SEFAZ NUM PEDIDO ANTERIOR DESTA NF-e: "
                                                 "CANCELAMENTO GRAVADO!"),
                      c.fim == Gravado);
            EXPECT_EQ(emissao::temLinha(w.List1, "A SEFAZ JÁ TEM UM CANCELAMENTO DESTA NF-e REGISTRADO (573)."),
                      c.fim == Consulta);
            EXPECT_EQ(emissao::temLinha(w.List1, "NENHUM NOVO PEDIDO FOI ENVIADO."), c.fim != Enviado);
            if (c.fim == Consulta) {
                EXPECT_TRUE(w.Command2->isEnabled());
            }
        });
        d.verify();
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), c.fim == Consulta ? "S" : "C");
        EXPECT_EQ(b.canceladas(), c.fim == Consulta ? 0 : 1);
        if (c.fim != Consulta) {
            EXPECT_EQ(b.e.campo("nf_dados", "motivo"), c.fim == Gravado ? nfe::cancelamento::kMotivoRegistrado
                                                                        : QStringLiteral("SEGUNDO PEDIDO DE CANCELAMENTO"));
            EXPECT_EQ(b.estoque("A1"), 34);
        }
        EXPECT_EQ(Fora(banco, "CANC"), 0);
        // Nothing handed over: no request written; the duplicate stays for the query's reading.
        if (c.fim != Enviado) {
            EXPECT_EQ(fs::FileExists(resposta), c.fim == Consulta);
            EXPECT_FALSE(fs::FileExists(nfe::cancelamento::ArquivoPedido(cancela::kChave)));
        }
    }
}

// An authorised NF-e; its cancellation taken by the monitor and never answered, "Aguardar?" No, and
// RECUPERAR PROTOCOLO DE CANCELAMENTO finds it authorised (100) with no event. SOLICITAR again 59
// or 61 minutes later; in the wait the monitor lets the first request go with "Falha na conexao
// com a SEFAZ", which names no request: however late, either could own it. Shown labelled, given
// to neither, nothing recorded on it, and the wait goes on; the authority then registers this
// request (135): recorded as the cancellation.
TEST(SaidasEspera, ALostCancellationsReportAnHourLaterIsShownLabelledAndTheWaitGoesOn)
{
    for (const int minutos : {59, 61}) {
        SCOPED_TRACE(std::to_string(minutos) + " min");
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        PrimeiroSemResposta(b, d);
        b.e.relogio.Advance(minutos * 60);
        const QString erro = nfe::cancelamento::ArquivoErroResposta(cancela::kChave);
        const QString resposta = Var.PastaRetorno + cancela::kChave + "-ret-env-canc.txt";
        standin::RespostaCancelamento r;
        r.modo = standin::RespostaCancelamento::Modo::Nenhuma;
        b.solicita(r, [&](frmnfcancela& w) {
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
                .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbYes, [&] {
                    ASSERT_EQ(Fora(banco, "CANC"), 1);
                    ASSERT_TRUE(b.e.monitor->Grava(erro, "Falha na conexao com a SEFAZ\r\n"));
                })
                .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbYes, [&] {
                    // Read, kept and shown labelled; this request still out, the NF-e authorised.
                    EXPECT_FALSE(fs::FileExists(erro));
                    EXPECT_TRUE(emissao::temLinha(w.List1, "    Falha na conexao com a SEFAZ"));
                    const QStringList linhas = eventos::itens(w.List1);
                    EXPECT_TRUE(std::any_of(linhas.begin(), linhas.end(), [](const QString& l) {
                        return l.startsWith("Resposta do monitor que não diz a qual pedido responde");
                    })) << linhas.join('|').toStdString();
                    EXPECT_EQ(Fora(banco, "CANC"), 1);
                    EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
                    ASSERT_TRUE(b.e.monitor->Grava(resposta, RespostaCancelamento("135")));
                });
            d.expectMsg("Deseja imprimir?", dlg::vbNo);
            w.Command9->click();
            EXPECT_TRUE(emissao::temLinha(w.List1, "CANCELAMENTO REGISTRADO PELA SEFAZ NESTE PEDIDO OU NUM ANTERIOR "
                                                   "DESTA NF-e: CANCELAMENTO GRAVADO!"));
            EXPECT_FALSE(emissao::temLinha(w.List1, "ERRO!"));
        });
        d.verify();
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        EXPECT_EQ(b.canceladas(), 1);
        EXPECT_EQ(Fora(banco, "CANC"), 0);
        EXPECT_EQ(banco->Scalar("select count(*) from nf_entregas where tipo = 'CANC' and desfecho like 'erro%'").toInt(),
                  0);
        EXPECT_EQ(banco->Scalar("select texto from respostas_incertas").toByteArray(),
                  QByteArray("Falha na conexao com a SEFAZ\r\n"));
    }
}

namespace {

QString TextoGravado(const db::DatabasePtr& banco, int nSeq)
{
    return banco->Scalar("select texto from CartaCorr where serie = '1' and nf = '123' and nrev = ?", {nSeq}).toString();
}

// The monitor's answer to letter nSeq of NF-e 1/123, as it writes it under the sequence's name.
QByteArray RespostaCarta(int nSeq, const char* cStat)
{
    return "<?xml version=\"1.0\"?>\r\n<retEnvEvento><cStat>128</cStat><retEvento><infEvento><tpAmb>2</tpAmb>"
           "<cStat>" + QByteArray(cStat) + "</cStat><xMotivo>Retorno</xMotivo><chNFe>" +
           cancela::kChave.toLatin1() + "</chNFe><tpEvento>110110</tpEvento><nSeqEvento>" + QByteArray::number(nSeq) +
           "</nSeqEvento><nProt>135240000088888</nProt></infEvento></retEvento></retEnvEvento>\r\n";
}
QByteArray RespostaCarta1(const char* cStat)
{
    return RespostaCarta(1, cStat);
}

// The same text as the clerk may type it: accents, and a line break.
const QString kTextoBDigitado = QStringLiteral("ONDE SE LÊ PESO LÍQUIDO 8 KG\nLEIA-SE 9 KG");
// ... and as the request writer writes it.
const QString kTextoBEscrito = QStringLiteral("ONDE SE LE PESO LIQUIDO 8 KG\r\nLEIA-SE 9 KG");

// A text with its line breaks as LF, to compare texts read from XML and from the text box.
QString Linhas(QString texto)
{
    return texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

// Letter 1 of NF-e 1/123 sent, no answer comes ("Tempo esgotado! Deseja Abortar?" Yes). The status
// query lists the letters the authority holds: letter 1 listed is recorded with its text, and
// sequence 2 is the next; not listed, its wait ends and sequence 1 is offered again.
TEST(SaidasEspera, TheStatusQueryRecordsOrEndsALetterNeverAnswered)
{
    for (const bool registrada : {true, false}) {
        SCOPED_TRACE(registrada ? "registrada" : "não chegou");
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        b.e.monitor->Inicia();
        b.respostas->cce.responde = false;
        b.respostas->cce.registraSemResposta = registrada;
        {
            Carta j(kTextoA);
            d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
            j.w.Command1_Click();
        }
        ASSERT_EQ(Fora(banco, "CCE"), 1);
        nfe::Ganchos().consultarNfe(cancela::kChave, {});
        d.verify();
        EXPECT_EQ(Fora(banco, "CCE"), 0);
        EXPECT_EQ(TextoGravado(banco, 1), registrada ? kTextoA : QString());
        Carta outra(kTextoB);
        EXPECT_EQ(outra.w.txtnrev->text(), registrada ? "2" : "1");
    }
}

// Letter 1 ended by the status query before the authority registered it; it registers it after
// all, and letter 1 sent again is answered 573. The text the authority holds is the one recorded:
// the status query the window opens records it, and the clerk is told whether it is this text
// (the first was sent with it too) or an earlier one's.
TEST(SaidasEspera, ADuplicateLetterRecordsTheTextTheAuthorityHolds)
{
    struct Caso {
        const char* nome;
        QString primeiro;  // the first request's text, which the authority registered
        QString segundo;   // the text of letter 1 sent again
        const char* aviso;
    } casos[] = {
        {"outro texto", kTextoA, kTextoB,
         "A carta de correção nº 1 desta NF foi gravada com o texto registrado na SEFAZ, de um envio anterior: este "
         "texto não foi registrado."},
        {"o mesmo texto", kTextoBEscrito, kTextoBDigitado,
         "A carta de correção nº 1 desta NF foi gravada: a SEFAZ registrou este texto."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        PrimeiraCartaSemResposta(b, d, c.primeiro);
        RegistradoNaSefaz(*b.e.monitor, cancela::kChave + "_110110_01.xml",
                          Evento(cancela::kChave, "110110", 1, c.primeiro));
        b.respostas->cce = {};
        {
            Carta j(c.segundo);
            ASSERT_EQ(j.w.txtnrev->text(), "1");
            d.expectMsg("Confirma", dlg::vbYes)
                .expectMsg("A SEFAZ já tem a carta de correção nº 1 desta NF registrada (retorno 573)", dlg::vbYes);
            j.w.Command1_Click();
            const QStringList linhas = eventos::itens(j.w.List1);
            EXPECT_TRUE(linhas.contains(QString::fromUtf8(c.aviso))) << linhas.join('|').toStdString();
            EXPECT_FALSE(linhas.join('|').contains(
                c.primeiro == kTextoA ? QStringLiteral("a SEFAZ registrou este texto") : QStringLiteral("envio anterior")));
        }
        d.verify();
        EXPECT_EQ(Linhas(TextoGravado(banco, 1)), Linhas(c.primeiro));
        EXPECT_EQ(Fora(banco, "CCE"), 0);
    }
}

// Letter 1 of NF-e 1/123 recorded with text A (the status query listed it); letter 2 with text B
// taken and never answered, its wait ended by the status query; letter 2 again with B, and while it
// waits the answer owed to the first request lands: the authority registered B as letter 2. The
// clerk is told this text was registered: the text compared is letter 2's own, never letter 1's.
TEST(SaidasEspera, ASecondLettersRegisteredTextIsComparedWithItsOwn)
{
    Cancela b;
    DialogScript d;
    auto banco = b.e.inst.banco();
    b.e.monitor->Inicia();
    b.respostas->cce.responde = false;
    b.respostas->cce.registraSemResposta = true;
    {
        Carta j(kTextoA);
        d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
        j.w.Command1_Click();
    }
    nfe::Ganchos().consultarNfe(cancela::kChave, {});
    ASSERT_EQ(TextoGravado(banco, 1), kTextoA);
    b.respostas->cce.registraSemResposta = false;
    {
        Carta j(kTextoB);
        ASSERT_EQ(j.w.txtnrev->text(), "2");
        d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
        j.w.Command1_Click();
    }
    nfe::Ganchos().consultarNfe(cancela::kChave, {});
    ASSERT_EQ(Fora(banco, "CCE"), 0);
    RegistradoNaSefaz(*b.e.monitor, cancela::kChave + "_110110_02.xml", Evento(cancela::kChave, "110110", 2, kTextoB));
    const QString resposta = Var.PastaRetorno + nfe::cce::NomeResposta(cancela::kChave, 2);
    {
        Carta j(kTextoB);
        ASSERT_EQ(j.w.txtnrev->text(), "2");
        d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbNo, [&] {
            ASSERT_TRUE(fs::CreateFolder(b.e.pastas.autorizados + "052024", true));
            ASSERT_TRUE(b.e.monitor->Grava(b.e.pastas.autorizados + "052024/" + cancela::kChave + "_02-procEventoNfe.xml",
                                           Evento(cancela::kChave, "110110", 2, kTextoB)));
            ASSERT_TRUE(b.e.monitor->Grava(resposta, RespostaCarta(2, "135")));
        });
        j.w.Command1_Click();
        const QStringList linhas = eventos::itens(j.w.List1);
        EXPECT_TRUE(linhas.contains(
            QStringLiteral("A SEFAZ registrou a carta de correção nº 2 desta NF com este texto: a carta foi gravada.")))
            << linhas.join('|').toStdString();
    }
    d.verify();
    EXPECT_EQ(Linhas(TextoGravado(banco, 2)), Linhas(kTextoB));
    EXPECT_EQ(Linhas(TextoGravado(banco, 1)), Linhas(kTextoA));
}

// Letter 1 of NF-e 1/123 with text A taken and never answered, its wait ended by the status query;
// letter 1 again with text B, and while it waits (taken, not answered) the answer owed to the
// first lands. Its registration registered text A: recorded with it from the event archive the
// monitor filed, the clerk told that B was not; had it registered B (the case), the clerk
// is told this text was registered. Without the archive only the status query says the text, and
// the window offers it, which records A and says so. A refusal names neither request and ends
// nothing; the registration that comes next may have been earned by either, so its text is not
// taken to be B's: the status query the window offers records the text the authority holds (B),
// and the clerk is told it is this one.
TEST(SaidasEspera, AnEarlierLettersRegistrationInTheResendsWaitIsRecordedWithItsText)
{
    struct Caso {
        const char* nome;
        const char* cStat;     // the answer owed to the first request
        bool arquivo;          // the monitor filed the registered event's archive
        QString registrado;    // the text the authority holds, and recorded
        QString digitado;      // this request's text, as typed
        const char* aviso;     // what the window says of it
    } casos[] = {
        {"registro com arquivo", "135", true, kTextoA, kTextoB,
         "A SEFAZ registrou a carta de correção nº 1 desta NF com o texto de um envio anterior: a carta foi gravada "
         "com o texto registrado; este texto não foi registrado."},
        // The authority registered this request's text (the first lost, or sent with it too): the
        // text compared as the request writer writes both, accents and line breaks.
        {"registro com arquivo deste texto", "135", true, kTextoBEscrito, kTextoBDigitado,
         "A SEFAZ registrou a carta de correção nº 1 desta NF com este texto: a carta foi gravada."},
        {"registro sem arquivo", "135", false, kTextoA, kTextoB,
         "A carta de correção nº 1 desta NF foi gravada com o texto registrado na SEFAZ, de um envio anterior: este "
         "texto não foi registrado."},
        {"recusa", "594", false, kTextoB, kTextoB,
         "A carta de correção nº 1 desta NF foi gravada: a SEFAZ registrou este texto."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        PrimeiraCartaSemResposta(b, d);
        const bool registro = QByteArray(c.cStat) == "135";
        // What the authority holds.
        RegistradoNaSefaz(*b.e.monitor, cancela::kChave + "_110110_01.xml",
                          Evento(cancela::kChave, "110110", 1, c.registrado));
        const QString resposta = Var.PastaRetorno + nfe::cce::NomeResposta(cancela::kChave, 1);
        {
            Carta j(c.digitado);
            ASSERT_EQ(j.w.txtnrev->text(), "1");
            d.expectMsg("Confirma", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbNo, [&] {
                EXPECT_EQ(Fora(banco, "CCE"), 1);
                if (c.arquivo) {
                    ASSERT_TRUE(fs::CreateFolder(b.e.pastas.autorizados + "052024", true));
                    ASSERT_TRUE(b.e.monitor->Grava(b.e.pastas.autorizados + "052024/" + cancela::kChave +
                                                       "_01-procEventoNfe.xml",
                                                   Evento(cancela::kChave, "110110", 1, c.registrado)));
                }
                ASSERT_TRUE(b.e.monitor->Grava(resposta, RespostaCarta1(c.cStat)));
            });
            if (!registro)
                d.expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbNo, [&] {
                    EXPECT_FALSE(fs::FileExists(resposta));
                    EXPECT_EQ(Fora(banco, "CCE"), 1);
                    ASSERT_TRUE(b.e.monitor->Grava(resposta, RespostaCarta1("135")));
                });
            if (!c.arquivo)
                d.expectMsg("A SEFAZ já tem a carta de correção nº 1 desta NF registrada (retorno 135)", dlg::vbYes);
            j.w.Command1_Click();
            const QStringList linhas = eventos::itens(j.w.List1);
            EXPECT_TRUE(linhas.contains(QString::fromUtf8(c.aviso))) << linhas.join('|').toStdString();
        }
        d.verify();
        EXPECT_EQ(Linhas(TextoGravado(banco, 1)), Linhas(c.registrado));
        EXPECT_EQ(Fora(banco, "CCE"), 0);
        Carta outra(kTextoB);
        EXPECT_EQ(outra.w.txtnrev->text(), "2");
    }
}

// Letter 1 (text A) taken and never answered, its wait ended by the status query; the window
// opened again on sequence 1 with text B, its answer lands. SOLICITAR: the answer is read before
// anything of the sequence goes. Its registration, with the event archive filed, is letter 1 with text A, the
// clerk told that B was not registered and B not sent; without the archive the window offers the
// status query, which records A. A refusal is put aside and B goes, its registration recording B.
TEST(SaidasEspera, AnEarlierLettersAnswerLyingAtTheHandOverIsReadFirst)
{
    struct Caso {
        const char* nome;
        const char* cStat;
        bool arquivo;
        QString texto;
    } casos[] = {
        {"registro com arquivo", "135", true, kTextoA},
        {"registro sem arquivo", "135", false, kTextoA},
        {"recusa", "594", false, kTextoB},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Cancela b;
        DialogScript d;
        auto banco = b.e.inst.banco();
        PrimeiraCartaSemResposta(b, d);
        const bool registro = QByteArray(c.cStat) == "135";
        if (registro)
            RegistradoNaSefaz(*b.e.monitor, cancela::kChave + "_110110_01.xml",
                              Evento(cancela::kChave, "110110", 1, kTextoA));
        b.respostas->cce = {};
        {
            Carta j(kTextoB);
            ASSERT_EQ(j.w.txtnrev->text(), "1");
            // The answer lands while the window stands open on sequence 1 (one opened after it
            // takes the next sequence), and the archive with it.
            const QString resposta = Var.PastaRetorno + nfe::cce::NomeResposta(cancela::kChave, 1);
            ASSERT_TRUE(b.e.monitor->Grava(resposta, RespostaCarta1(c.cStat)));
            if (c.arquivo) {
                ASSERT_TRUE(fs::CreateFolder(b.e.pastas.autorizados + "052024", true));
                ASSERT_TRUE(b.e.monitor->Grava(b.e.pastas.autorizados + "052024/" + cancela::kChave +
                                                   "_01-procEventoNfe.xml",
                                               Evento(cancela::kChave, "110110", 1, kTextoA)));
            }
            if (c.arquivo)
                d.expectMsg("A SEFAZ registrou a carta de correção nº 1 desta NF com o texto de um envio anterior",
                            dlg::vbOK);
            else if (registro)
                d.expectMsg("A SEFAZ já tem a carta de correção nº 1 desta NF registrada (retorno 135)", dlg::vbYes);
            else
                d.expectMsg("Confirma", dlg::vbYes);
            j.w.Command1_Click();
        }
        d.verify();
        EXPECT_EQ(TextoGravado(banco, 1), c.texto);
        EXPECT_EQ(Fora(banco, "CCE"), 0);
        if (registro) {
            EXPECT_FALSE(fs::FileExists(nfe::cce::ArquivoPedido(cancela::kChave, 1)));
        }
        Carta outra(kTextoB);
        EXPECT_EQ(outra.w.txtnrev->text(), "2");
    }
}

// ---- The voiding ----------------------------------------------------------------------------

// Number 5's voiding taken and never answered ("Aguardar?" No); its answer lands while nothing
// waits. "Solicitar" again reads it before anything under the identifier goes: the number voided
// (102) is recorded, the clerk told and nothing handed over; a refusal is put aside and the new
// request goes, its own 102 recording the number.
TEST(SaidasEspera, AnEarlierVoidingsAnswerLyingAtTheHandOverIsReadFirst)
{
    for (const char* status : {"102", "252"}) {
        SCOPED_TRACE(status);
        eventos::Ambiente a;
        DialogScript d;
        auto b = a.inst.banco();
        SolicitaSemResposta(a, d, "5", false);
        const bool registro = QByteArray(status) == "102";
        const QString id = IdInutilizacao("5");
        const QString resposta = nfe::inut::ArquivoResposta(id);
        ASSERT_TRUE(a.monitor->Grava(resposta, "Inutilizacao processada\r\n" + QByteArray(status) +
                                                   ";Retorno;135240000066666;2024-05-06T10:00:00\r\n"));
        {
            Inutiliza i("5");
            if (registro)
                d.expectMsg(nfe::inut::kInutilizadaAntes, dlg::vbOK);
            i.v.Command1_Click();
            EXPECT_EQ(fs::FileExists(nfe::inut::ArquivoPedido(id)), false);
        }
        d.verify();
        EXPECT_EQ(nfe::inut::SituacaoDoNumero(b, "1", "5"), nfe::inut::Situacao::Inutilizada);
        EXPECT_EQ(Fora(b, "INUT"), 0);
        if (registro) {
            EXPECT_FALSE(fs::FileExists(resposta));
        }
    }
}

// Number 5's voiding taken and never answered, and the same voiding sent again; while the second
// waits, the answer owed to the first is written in two steps. Half written it says nothing yet
// and stays; whole, its 102 is the number's, read as the request's own answer.
TEST(SaidasEspera, AnEarlierVoidingsAnswerHalfWrittenStaysToBeRead)
{
    eventos::Ambiente a;
    DialogScript d;
    auto b = a.inst.banco();
    SolicitaSemResposta(a, d, "5", false);
    ASSERT_EQ(Fora(b, "INUT"), 1);
    a.respostas->inutilizacao.responde = false;
    const QString resposta = nfe::inut::ArquivoResposta(IdInutilizacao("5"));
    const QByteArray primeira = "Inutilizacao processada\r\n";
    {
        Inutiliza i("5");
        d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbYes,
                    [&] { ASSERT_TRUE(a.monitor->Grava(resposta, primeira)); })
            .expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbYes, [&] {
                EXPECT_TRUE(fs::FileExists(resposta));
                ASSERT_TRUE(a.monitor->Grava(resposta, primeira + "102;Inutilizacao de numero homologado;"
                                                                  "135240000066666;2024-05-06T10:00:00\r\n"));
            });
        i.v.Command1_Click();
        EXPECT_TRUE(eventos::itens(i.v.List1).contains("102"));
        EXPECT_FALSE(eventos::itens(i.v.List1).contains("Retorno de um pedido anterior desta inutilização "
                                                        "descartado: o pedido enviado agora continua aguardando."));
    }
    d.verify();
    EXPECT_TRUE(fs::FileExists(resposta));
}

}  // namespace saidas
