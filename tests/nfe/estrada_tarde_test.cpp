// The late answer on the clerk's own road: the invoice keyed and sent through its window, the
// monitor answering after the wait was given up. A window left open never writes over what was
// recorded meanwhile; a filed file is recorded by what it says; the first key of a number is not
// lost to its contingency twin; a voided or denied begun number gives its stock back, once.
#include "estrada_janela.h"

#include "nfe/frmconsitnfe.h"
#include "nfe/frmnfe_erro.h"
#include "nfe/danfe.h"

#include "invoice/chave_acesso.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/frmnfpendente.h"
#include "nfe/inutilizacao.h"
#include "nfe/monitor_pastas.h"
#include "registers/gradeproduto.h"
#include "support/qt_env.h"

#include <QRegularExpression>

namespace emissao {

namespace {

// The invoice keyed and sent, the monitor's error coming after the clerk gave the wait up. Its key.
QString EnviadaComErroTardio(EstradaJanela& e, frmsaida& w, DialogScript& d)
{
    standin::RespostaEmissao erro;
    erro.erro = true;
    erro.atraso = 70;
    e.monitor->DefinePadrao(erro);
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    return chave;
}

int PendentesListadas()
{
    frmnfpendente w;
    w.Load();
    return w.DBGrid1->rowCount();
}

}  // namespace

// The monitor answers only after the follow-up's wait: the clerk keys the invoice, sends it,
// gives the wait up and leaves, and the answer is filed later. Wherever the program next looks
// at the invoice (reopened in the invoice window, the pending list, the next start, the status
// query) the answer is recorded as the follow-up records it, whatever processada the invoice
// window left.
TEST(EmissaoEstrada, AnswerFiledAfterTheWaitIsRecordedWhereTheProgramNextLooks)
{
    enum Onde { Reabre, Pendentes, Reinicio, Consulta };
    struct Caso {
        Onde onde;
        const char* cStat;
    } casos[] = {{Reabre, "100"},   {Reabre, "302"},   {Pendentes, "100"}, {Pendentes, "303"},
                 {Reinicio, "301"}, {Reinicio, "100"}, {Consulta, "100"},  {Consulta, "110"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.onde) + " " + c.cStat);
        EstradaJanela e;
        standin::RespostaEmissao r;
        r.cStat = QString::fromLatin1(c.cStat);
        r.atraso = 70;  // each answer after the 60 seconds the follow-up waits
        e.monitor->DefinePadrao(r);
        DialogScript d;
        QString chave;
        {
            frmsaida w;
            chave = e.digita(w);
            ASSERT_EQ(chave.size(), 44);
            e.enviaEDesiste(w, d);
        }
        EXPECT_EQ(e.nota("ok"), "N");
        const bool autorizada = r.cStat == "100";
        if (c.onde != Consulta) {
            ASSERT_TRUE(e.respondeDepois(autorizada ? nfe::ArquivoAutorizado("062026", chave)
                                                    : nfe::ArquivoDenegado("062026", chave)));
        }
        if (c.onde == Reabre) {
            d.expectMsg(autorizada ? "A AUTORIZAÇÃO DA SEFAZ FOI GRAVADA NESTA NOTA FISCAL." : "NOTA FISCAL DENEGADA!");
            frmsaida w;
            w.Load();
            Var.LayoutNota = "00";
            w.txtSerie->setText("1");
            w.txtnfnr->setText("1");
            ASSERT_EQ(w.ChaveNota, chave);
            w.txtnfnr_LostFocus();
            EXPECT_TRUE(w.isUnloaded());
        } else if (c.onde == Pendentes) {
            frmnfpendente w;
            w.Load();
            EXPECT_EQ(w.DBGrid1->rowCount(), 0);
        } else if (c.onde == Reinicio) {
            e.reinicia(d);
        } else {
            // "CONSULTAR NFe": the authority's answer to the query is what is recorded.
            e.monitor->Inicia();
            e.respostas->situacao.cStat = r.cStat;
            frmconsitnfe w;
            w.Load();
            w.txtchave->setText(chave);
            w.Command1_Click();
            EXPECT_TRUE(temLinha(w.List1, autorizada ? "NF-e AUTORIZADA: resultado gravado na nota fiscal."
                                                     : "NF-e DENEGADA: resultado gravado na nota fiscal."));
        }
        EXPECT_EQ(e.nota("ok || processada || st"), (autorizada ? "SS" : "DS") + r.cStat);
        if (c.onde != Consulta) {
            EXPECT_EQ(e.nota("idnf"), autorizada ? chave + "-procNFe.xml" : QString());
        }
        EXPECT_EQ(e.inst.banco()->Scalar("select ok || nmcli from nf_controle where nfnr = '1'").toString(),
                  autorizada ? QString("SMERCADO BOA VISTA LTDA") : QString("SDENEGADA"));
    }
}

// A request the rules refuse never reaches the monitor: the invoice is not marked handed over,
// is not listed as waiting, and the next "Iniciar" does not ask to continue it; once mended and
// sent, it is marked, and its late answer found.
TEST(EstradaTarde, ARequestTheRulesRefuseIsNotMarkedHandedOver)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString chave = e.digita(w);
    const QVariant ie = e.inst.banco()->Scalar("select RG from empresa");
    e.inst.banco()->Execute("update empresa set RG = '111222333444'");  // fails SP's check digit
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.expectMsg("Regra 209");
    w.Command6->click();
    d.verify();
    EXPECT_TRUE(QDir(e.pastas.envio).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(e.nota("ok || '/' || coalesce(processada, 'NULL') || '/' || coalesce(tpems, 'NULL')"), "N/NULL/NULL");
    EXPECT_EQ(PendentesListadas(), 0);

    e.inst.banco()->Execute("update empresa set RG = ?", {ie});
    // Marks that cannot be recorded keep the request from leaving: it would go out unfollowed.
    e.inst.banco()->Execute("CREATE TRIGGER trava BEFORE UPDATE OF tpems ON nf_dados "
                            "BEGIN SELECT RAISE(ABORT, 'sem acesso'); END");
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.expectMsg("Erro! Não foi possível gravar o modo de emissão da NF-e");
    w.Command6->click();
    d.verify();
    EXPECT_TRUE(QDir(e.pastas.envio).entryList(QDir::Files).isEmpty());
    e.inst.banco()->Execute("DROP TRIGGER trava");
    e.enviaEDesiste(w, d);
    EXPECT_EQ(e.nota("ok || processada || tpems"), "NN1");
    EXPECT_EQ(PendentesListadas(), 1);
    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    EXPECT_EQ(PendentesListadas(), 0);
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");

    // Reopened once the list recorded it, the invoice no longer sends the clerk to that list.
    d.expectMsg("A AUTORIZAÇÃO DA SEFAZ JÁ ESTÁ GRAVADA NESTA NOTA FISCAL: IMPRIMA-A EM F2 - NF-e EMITIDAS.");
    frmsaida outra;
    outra.Load();
    Var.LayoutNota = "00";
    outra.txtSerie->setText("1");
    outra.txtnfnr->setText("1");
    ASSERT_EQ(outra.ChaveNota, chave);
    outra.txtnfnr_LostFocus();
    EXPECT_TRUE(outra.isUnloaded());
    for (const auto& m : d.messages())
        EXPECT_FALSE(m.prompt.contains("NF PENDENTES")) << m.prompt.toStdString();
}

// The window that sent the invoice stays open after No to the wait. While the monitor still
// holds the request nothing is saved or sent; once the authorisation is recorded elsewhere,
// F3, the item, the payment and "SALVAR NOTA FISCAL" are refused naming it, and the invoice
// stays authorised, unsent again.
TEST(EstradaTarde, AWindowLeftOpenNeverWritesOverTheOutcome)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    EXPECT_EQ(e.nota("ok || processada"), "NN");

    const auto recusa = [&](QPushButton* b, const char* motivo) {
        SCOPED_TRACE(b->objectName().toStdString());
        b->setEnabled(true);
        const auto antes = d.messages().size();
        d.expectMsg(QString::fromUtf8(motivo));
        b->click();
        EXPECT_EQ(d.messages().size(), antes + 1);
    };
    // Waiting: the monitor holds the request.
    recusa(w.Command2, "Nota Fiscal aguardando o retorno da SEFAZ!");
    recusa(w.Command6, "Nota Fiscal aguardando o retorno da SEFAZ!");

    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    EXPECT_EQ(PendentesListadas(), 0);  // recorded by the pending list
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");

    const double estoque = e.inst.estoque("7891");
    const auto pedidos = e.monitor->atendidos().size();
    recusa(w.Command2, "Nota Fiscal Já Autorizada Pela SEFAZ!");
    PreencheItem(w);
    recusa(w.Command1, "Nota Fiscal Já Autorizada Pela SEFAZ!");
    w.txtVrMP->setText("5,00");
    w.cboMeioPagto->setCurrentIndex(0);
    recusa(w.Command7, "Nota Fiscal Já Autorizada Pela SEFAZ!");
    recusa(w.Command5, "Nota Fiscal Já Autorizada Pela SEFAZ!");
    recusa(w.Command6, "Nota Fiscal Já Autorizada Pela SEFAZ!");
    e.monitor->Processa();
    EXPECT_EQ(e.monitor->atendidos().size(), pedidos);  // nothing sent again
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    EXPECT_EQ(e.inst.itens(), 1);
    EXPECT_EQ(e.inst.estoque("7891"), estoque);
}

// What the monitor filed under the invoice's name is read: only this key's protocol with an
// authorisation (100, 150) or a denial records it; an empty file, one cut before its protocol,
// another key's authorisation or a refusal records nothing, and the pending list names it.
TEST(EstradaTarde, AFiledAnswerIsRecordedByWhatItSays)
{
    struct Caso {
        const char* nome;
        const char* conteudo;  // {CHAVE}: the invoice's key; {OUTRA}: another invoice's
        const char* pasta;     // "A" authorised folder, "D" denied folder
        const char* gravado;   // ok, processada, st after the pending list ("" : still pending)
    } casos[] = {
        {"vazio", "", "A", ""},
        {"cortado", "<?xml version=\"1.0\"?><nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe{CHAVE}\">", "A", ""},
        {"outra chave", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>{OUTRA}</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>", "A", ""},
        {"rejeicao", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>{CHAVE}</chNFe><cStat>539</cStat></infProt></protNFe></nfeProc>", "A", ""},
        {"sem protocolo", "<nfeProc><NFe/></nfeProc>", "A", ""},
        {"denegada entre as autorizadas", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>{CHAVE}</chNFe><cStat>302</cStat></infProt></protNFe></nfeProc>", "A", "DS302"},
        {"fora de prazo", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>{CHAVE}</chNFe><cStat>150</cStat></infProt></protNFe></nfeProc>", "A", "SS150"},
        {"autorizada", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>{CHAVE}</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>", "A", "SS100"},
        {"outro ambiente", "<nfeProc><protNFe><infProt><tpAmb>1</tpAmb><chNFe>{CHAVE}</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>", "A", ""},
        {"sem ambiente", "<nfeProc><protNFe><infProt><chNFe>{CHAVE}</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>", "A", ""},
        {"denegada rejeitada", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>{CHAVE}</chNFe><cStat>100</cStat></infProt></protNFe></nfeProc>", "D", ""},
        {"denegada", "<nfeProc><protNFe><infProt><tpAmb>2</tpAmb><chNFe>{CHAVE}</chNFe><cStat>110</cStat></infProt></protNFe></nfeProc>", "D", "DS110"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EstradaJanela e(100000);  // the monitor never answers in time
        DialogScript d;
        QString chave;
        {
            frmsaida w;
            chave = e.digita(w);
            e.enviaEDesiste(w, d);
        }
        e.monitor->Para();
        const QString outra = saida::ChaveComTipoEmissao(chave.left(25) + "9" + chave.mid(26), "1");
        const QString arquivo = fs::Resolve(QString(c.pasta) == "A" ? nfe::ArquivoAutorizado("062026", chave)
                                                                     : nfe::ArquivoDenegado("062026", chave));
        ASSERT_TRUE(fs::CreateFolder(QFileInfo(arquivo).path(), true));
        ASSERT_TRUE(text::WriteFileAtomic(arquivo, QString::fromUtf8(c.conteudo)
                                                       .replace("{CHAVE}", chave)
                                                       .replace("{OUTRA}", outra)
                                                       .toUtf8()));
        const bool grava = *c.gravado != '\0';
        if (!grava)
            d.expectMsg(arquivo);
        const int listadas = PendentesListadas();
        EXPECT_EQ(listadas, grava ? 0 : 1);
        EXPECT_EQ(e.nota("ok || processada || coalesce(st, '')"), grava ? QString(c.gravado) : QString("NN"));
    }
}

// A request sent under the first key, the monitor reporting an error while the authority did
// authorise it: written again in contingency (mode 2) the number would get its twin key. The
// first key's authorisation, filed before the second writing, stops it; filed after, it is
// still found under the first key and recorded, the invoice carrying the key authorised.
TEST(EstradaTarde, TheFirstKeysAuthorisationIsNotLostToItsContingencyTwin)
{
    for (const bool antes : {true, false}) {
        SCOPED_TRACE(antes ? "antes da contingencia" : "depois da contingencia");
        EstradaJanela e;
        DialogScript d;
        frmsaida w;
        const QString chave = EnviadaComErroTardio(e, w, d);
        ASSERT_TRUE(e.respondeDepois(nfe::ArquivoErroNfe(chave)));
        e.monitor->Inicia();
        const QByteArray pedido;  // the archive is read by its protocol alone
        EXPECT_EQ(e.nota("ok"), "N");
        // What the authority gave the first key, filed by the monitor.
        const auto arquiva = [&] {
            ASSERT_TRUE(e.monitor->Grava(nfe::ArquivoAutorizado("062026", chave),
                                         e.monitor->NfeProcessada(pedido, chave, "100", "Autorizado o uso da NF-e")));
        };
        const QString gemea = saida::ChaveComTipoEmissao(chave, "2");
        if (antes) {
            arquiva();
            d.expectMsg("Nota Fiscal Já Autorizada Pela SEFAZ!");
            w.Command6->setEnabled(true);
            w.Command6->click();
            EXPECT_FALSE(fs::FileExists(Var.PastaValidar + gemea + "-nfe.xml"));
        } else {
            d.queueInput("2");
            d.onModal<frmnfe>([&](frmnfe& m) {
                EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }));
                m.Command4->click();
                return 0;
            });
            d.onModal<frmPergunta>([](frmPergunta& p) {
                p.cmdNao->click();
                return 0;
            });
            w.Command6->setEnabled(true);
            w.Command6->click();
            ASSERT_EQ(e.nota("Chave"), gemea);  // the contingency writing took the twin
            arquiva();
            EXPECT_EQ(PendentesListadas(), 0);
        }
        EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
        EXPECT_EQ(e.nota("Chave"), chave);
        EXPECT_EQ(e.nota("idnf"), chave + "-procNFe.xml");
    }
}

// Sent, the monitor's error after the wait: the clerk gives the invoice a new emission date and
// a new key ("GERA CHAVE DE ACESSO", F3). The authority had authorised the first key: filed
// late, its answer is still found and recorded, and the invoice carries the key authorised.
TEST(EstradaTarde, TheFirstKeyOfANumberGivenANewDateIsStillRecorded)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString primeira = EnviadaComErroTardio(e, w, d);
    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoErroNfe(primeira)));
    w.txtdte->setDate(QDate(2026, 5, 29));
    w.txtdts->setDate(QDate(2026, 5, 29));
    w.Command30->click();
    const QString segunda = w.txtchave->text();
    ASSERT_NE(segunda, primeira);
    w.Command2->click();
    ASSERT_EQ(e.nota("Chave"), segunda);
    EXPECT_EQ(e.nota("ok"), "N");

    ASSERT_TRUE(e.monitor->Grava(nfe::ArquivoAutorizado("062026", primeira),
                                 e.monitor->NfeProcessada({}, primeira, "100", "Autorizado o uso da NF-e")));
    EXPECT_EQ(PendentesListadas(), 0);
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    EXPECT_EQ(e.nota("Chave"), primeira);
    EXPECT_EQ(e.nota("idnf"), primeira + "-procNFe.xml");
}

// A begun invoice whose item took 2 of 100: denied after the wait, or its number voided, the
// stock comes back once, however often the outcome is met again; a voiding file that does not
// void it (empty, refused, another company's) leaves the invoice and the stock alone.
TEST(EstradaTarde, AVoidedOrDeniedBegunNumberGivesItsStockBackOnce)
{
    enum Desfecho { Denegada, Inutilizada, ArquivosQueNaoInutilizam };
    for (const Desfecho c : {Denegada, Inutilizada, ArquivosQueNaoInutilizam}) {
        SCOPED_TRACE(static_cast<int>(c));
        EstradaJanela e;
        DialogScript d;
        QString chave;
        {
            frmsaida w;
            chave = e.digita(w);
            ASSERT_EQ(e.inst.estoque("7891"), 98);
            if (c == Denegada) {
                standin::RespostaEmissao r;
                r.cStat = "301";
                r.atraso = 70;
                e.monitor->DefinePadrao(r);
                e.enviaEDesiste(w, d);
            }
        }
        if (c == Denegada) {
            ASSERT_TRUE(e.respondeDepois(nfe::ArquivoDenegado("062026", chave)));
            EXPECT_EQ(PendentesListadas(), 0);
            EXPECT_EQ(e.nota("ok || st"), "D301");
            EXPECT_EQ(PendentesListadas(), 0);
            e.reinicia(d);
        } else if (c == Inutilizada) {
            frminutilizanfe v;
            v.Load();
            v.txtSerie->setText("1");
            v.txtnfi->setText("1");
            v.Command1_Click();
            d.expectMsg("Inutilização Concluída Com Sucesso!");
            v.Command2_Click();
            EXPECT_EQ(e.nota("ok || processada"), "II");
            e.reinicia(d);  // the archive is met again at the start
        } else {
            // Named as this company's voiding of number 1 of series 1, or another company's.
            const QString mes = Var.PastaAutorizados + "062026/";
            // State, year, CNPJ, model, series, first and last number.
            const QString nosso = "3526" "12345678000195" "55" "001" "000000001" "000000001";
            const QString deles = "3526" "98765432000110" "55" "001" "000000001" "000000001";
            const QByteArray outraEmpresa =
                "<ProcInutNFe><inutNFe><infInut><CNPJ>98765432000110</CNPJ><serie>1</serie><nNFIni>1</nNFIni>"
                "<nNFFin>1</nNFFin></infInut></inutNFe><retInutNFe><infInut><cStat>102</cStat><CNPJ>98765432000110"
                "</CNPJ><serie>1</serie><nNFIni>1</nNFIni><nNFFin>1</nNFFin></infInut></retInutNFe></ProcInutNFe>";
            QByteArray recusada = outraEmpresa;
            recusada.replace("98765432000110", "12345678000195").replace("<cStat>102", "<cStat>241");
            ASSERT_TRUE(fs::CreateFolder(mes, true));
            ASSERT_TRUE(e.monitor->Grava(mes + nosso + "-ProcInutNfe.xml", QByteArray()));
            e.reinicia(d);
            ASSERT_TRUE(e.monitor->Grava(mes + nosso + "-ProcInutNfe.xml", recusada));
            e.reinicia(d);
            ASSERT_TRUE(e.monitor->Grava(mes + nosso + "-ProcInutNfe.xml", outraEmpresa));
            e.reinicia(d);
            ASSERT_TRUE(e.monitor->Grava(mes + deles + "-ProcInutNfe.xml", outraEmpresa));
            e.reinicia(d);
            EXPECT_EQ(e.nota("ok"), "N");
            EXPECT_EQ(e.inst.banco()->Scalar("select ok from nf_controle where nfnr = '1'").toString(), "N");
            EXPECT_EQ(e.inst.estoque("7891"), 98);
            continue;
        }
        EXPECT_EQ(e.inst.estoque("7891"), 100);
    }
}

}  // namespace emissao

namespace emissao {

// The window that sent the invoice stays open; the pending list records its authorisation.
// F3 pressed from whichever box the clerk is in is refused and writes nothing: the invoice
// stays authorised, listed nowhere as pending.
TEST(EstradaTarde, F3InAWindowLeftOpenKeepsTheAuthorisation)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    ASSERT_TRUE(qtenv::showActive(&w));
    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    EXPECT_EQ(PendentesListadas(), 0);
    ASSERT_EQ(e.nota("ok || '/' || processada || '/' || st"), "S/S/100");

    QWidget* caixas[] = {w.txtfp, w.txtpb, w.txtCdCli, w.txtdts, w.txtdte, w.txtNatOp, w.txtmsg2};
    for (QWidget* c : caixas) {
        SCOPED_TRACE(c->objectName().toStdString());
        for (int aba = 0; aba < w.SSTab1->count(); ++aba)
            if (w.SSTab1->widget(aba)->isAncestorOf(c))
                w.SSTab1->setCurrentIndex(aba);
        c->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        d.expectMsg("Nota Fiscal Já Autorizada Pela SEFAZ!");
        qtenv::keyOnScreen(c, Qt::Key_F3);
        QApplication::processEvents();
        EXPECT_EQ(e.nota("ok || '/' || processada || '/' || st"), "S/S/100");
        EXPECT_EQ(e.inst.banco()->Scalar("select ok from nf_controle where nfnr = '1'").toString(), "S");
    }
    // The same window as a program whose invoice window was never activated (shown without the
    // focus) holds it: the installation's layout, read on activation, is not in the program. F3
    // still finds an authorised NF-e (the row had become N/S/100).
    Var.LayoutNota.clear();
    d.expectMsg("Nota Fiscal Já Autorizada Pela SEFAZ!");
    w.Command2->click();
    EXPECT_EQ(e.nota("ok || '/' || processada || '/' || st"), "S/S/100");
    d.verify();
    EXPECT_EQ(PendentesListadas(), 0);
}

}  // namespace emissao

namespace emissao {

// The follow-up read the batch number, gave the wait up, and the authority's 539 came after it
// under that batch. The invoice sent again, the monitor numbering its batches from 1 again: the
// follow-up waits for the new request's own receipt and result, and records its authorisation.
TEST(EstradaTarde, ASecondRequestUnderTheSameBatchNumberIsAnsweredByItsOwnResult)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    standin::RespostaEmissao rejeitada;
    rejeitada.cStat = "539";
    rejeitada.atraso = 40;  // the batch within the wait, its receipt and result after it
    rejeitada.linhaLote = "1;2026-06-01T09:30:40";
    e.monitor->DefinePadrao(rejeitada);
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    EXPECT_FALSE(fs::FileExists(nfe::ArquivoLote(chave)));  // read by the follow-up
    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoResultado("2")));
    ASSERT_TRUE(fs::FileExists(nfe::ArquivoRecibo("1")));
    EXPECT_EQ(e.nota("ok"), "N");

    standin::RespostaEmissao autorizada;
    autorizada.atraso = 15;
    autorizada.linhaLote = "1;2026-06-01T09:40:15";
    e.monitor->DefinePadrao(autorizada);
    e.monitor->Inicia();
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.onModal<frmnfe>([&](frmnfe& m) {
        EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }));
        EXPECT_TRUE(temLinha(m.List1, "NF-e AUTORIZADA!"));
        m.Command4->click();
        return 0;
    });
    e.semEmail(d);
    w.Command6->click();
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    // Its own result read, the numbers kept for it are forgotten.
    EXPECT_TRUE(QDir(Var.PastaDados + "/respostasnfe").entryList(QDir::Files).isEmpty());
}

}  // namespace emissao

namespace emissao {

// While the follow-up waits for the authority, an empty authorised XML of the key is filed. The
// watch says once that it proves nothing and offers no IMPRIMIR for it; the countdown goes on,
// and the answer that comes later is recorded, printed and offered as any other.
TEST(EstradaTarde, AnArchiveThatProvesNothingLeavesTheFollowUpWaiting)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    standin::RespostaEmissao tarde;
    tarde.atraso = 15;  // batch, receipt and result within the wait
    e.monitor->DefinePadrao(tarde);
    const QString chave = e.digita(w);
    const QString arquivo = nfe::ArquivoAutorizado("062026", chave);
    // The print action's own recording from the listed file; its printing only counted.
    nfe::Ganchos().imprimir = [&](frmnfe& m) {
        if (!danfe::RegistraAutorizacaoListada(m))
            return;
        ++e.impressoes;
        Var.EmitirNfe = QStringLiteral("N");
    };
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.onModal<frmnfe>([&](frmnfe& m) {
        const auto mensagens = d.messages().size();
        EXPECT_TRUE(QDir().mkpath(QFileInfo(arquivo).absolutePath()));
        EXPECT_TRUE(text::WriteFileAtomic(arquivo, QByteArray()));
        d.expectMsg(QString::fromUtf8("não comprova a autorização da NF-e"));
        EXPECT_TRUE(esperaAte([&] { return d.messages().size() > mensagens; }));
        const float contagem = m.SegundosRestantes;
        EXPECT_FALSE(m.Command3->isEnabled());
        EXPECT_TRUE(esperaAte([&] { return m.SegundosRestantes < contagem - 3 || !m.Acompanhando(); }));
        EXPECT_LT(m.SegundosRestantes, contagem);
        EXPECT_EQ(e.nota("ok"), "N");
        EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando() && e.impressoes > 0; }));
        EXPECT_TRUE(temLinha(m.List1, "NF-e AUTORIZADA!"));
        EXPECT_TRUE(m.Command3->isEnabled());
        m.Command4->click();
        return 0;
    });
    e.semEmail(d);
    w.Command6->click();
    d.verify();
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    EXPECT_EQ(e.impressoes, 1);
}

}  // namespace emissao

namespace emissao {

// The follow-up read the batch number and gave the wait up; the monitor let the request out of
// processing. The invoice stays handed over: the clerk's correction is refused until the status
// query answers that the authority does not hold the key. Corrected and sent again under its key,
// the monitor gives the new request the same batch number and lets it out as well. The earlier
// request's receipt and its 539 come first: the follow-up tells that result from the new
// request's by the digest kept in the program's own record of the hand-over (the monitor keeps
// no file of either), leaves it, says so, and shows and records the new request's own
// authorisation: no error viewer, no success told as a refusal.
TEST(EstradaTarde, AnEarlierRequestsLateAnswerUnderTheSameBatchNumberIsNotTakenForTheNewOnes)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    standin::RespostaEmissao rejeitada;
    rejeitada.cStat = "539";
    rejeitada.atraso = 32;  // the batch within the wait; its receipt and result after the new send
    rejeitada.linhaLote = "1;2026-06-01T09:30:32";
    rejeitada.liberaNoLote = true;
    e.monitor->DefinePadrao(rejeitada);
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    EXPECT_FALSE(fs::FileExists(nfe::ArquivoRecibo("1")));  // nothing of it came yet
    EXPECT_FALSE(fs::FileExists(nfe::ArquivoEmProcessamento(chave)));
    EXPECT_EQ(e.nota("ok"), "N");
    // The clerk corrects the invoice (its nature of operation): refused while the request is out.
    w.txtNatOp->setText("VENDA DE MERCADORIA ADQUIRIDA");
    d.expectMsg("Nota Fiscal aguardando o retorno da SEFAZ!");
    w.Command2->click();
    // "CONSULTAR NFe": the authority does not hold the key.
    e.naoConsta(chave);
    const auto mensagens = d.messages().size();
    w.Command2->click();
    EXPECT_EQ(d.messages().size(), mensagens);

    standin::RespostaEmissao autorizada;
    autorizada.atraso = 14;
    autorizada.linhaLote = "1;2026-06-01T09:31:14";
    autorizada.liberaNoLote = true;
    e.monitor->DefinePadrao(autorizada);
    QString erroMostrado;
    d.onModal<frmNfe_Erro>([&](frmNfe_Erro& v) {
        erroMostrado = v.WB->toPlainText();
        return 0;
    });
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    QString digestoEnviado, reciboAnterior;
    d.onModal<frmnfe>([&](frmnfe& m) {
        EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }, 60000));
        digestoEnviado = nfe::DigestoAssinatura(
            text::ReadAllBytes(nfe::ArquivoAutorizado("062026", chave)).value_or(QByteArray()), chave);
        // The receipts as the stand-in numbered them: the earlier request's first, then this one's.
        for (int i = 0; i < m.List1->count(); ++i) {
            static const QRegularExpression ignorado(
                QStringLiteral(R"(^Retorno de um envio anterior ignorado \(recibo (\d{15}), status 539\)$)"));
            if (const auto c = ignorado.match(m.List1->item(i)->text()); c.hasMatch())
                reciboAnterior = c.captured(1);
        }
        EXPECT_FALSE(reciboAnterior.isEmpty());
        const QString recibo = QString::number(reciboAnterior.toLongLong() + 1).rightJustified(15, u'0');
        EXPECT_TRUE(temLinha(m.List1, "Retorno deste envio (lote 1, recibo " + recibo + ")"));
        EXPECT_TRUE(temLinha(m.List1, "NF-e AUTORIZADA!"));
        m.Command4->click();
        return 0;
    });
    e.semEmail(d);
    w.Command6->click();
    EXPECT_EQ(erroMostrado, "");
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    // The earlier request's result is left where the monitor wrote it; it named another digest.
    const auto anterior = text::ReadAllBytes(nfe::ArquivoResultado(reciboAnterior));
    ASSERT_TRUE(anterior.has_value());
    EXPECT_TRUE(anterior->contains("<cStat>539</cStat>"));
    ASSERT_FALSE(digestoEnviado.isEmpty());
    EXPECT_FALSE(anterior->contains(digestoEnviado.toLatin1()));
}

}  // namespace emissao
