// The ways a wait ends, on the clerk's road with a monitor that lets the request out of its
// processing folder once it numbers the batch: a status query's 217 followed by the authorisation
// of that very request, and an error report that names no request.
#include "estrada_janela.h"

#include "invoice/chave_acesso.h"
#include "nfe/cancelamento.h"
#include "nfe/frmnfpendente.h"
#include "nfe/monitor_pastas.h"

namespace emissao {

namespace {

// The invoice keyed and sent, the follow-up given up once the batch is numbered; the monitor
// lets the request out with the batch answer and answers the authority's result late.
QString EnviadaELiberada(EstradaJanela& e, frmsaida& w, DialogScript& d, bool arquiva = true)
{
    standin::RespostaEmissao r;
    r.atraso = 40;
    r.liberaNoLote = true;
    r.arquiva = arquiva;
    e.monitor->DefinePadrao(r);
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    EXPECT_FALSE(fs::FileExists(nfe::ArquivoEmProcessamento(chave)));
    EXPECT_FALSE(fs::FileExists(nfe::ArquivoRecibo("1")));  // nothing of the authority yet
    return chave;
}

// The gross weight typed on the carrier tab and saved there (its own save button).
void PesoBruto(frmsaida& w, const char* peso)
{
    w.SSTab1->setTabEnabled(3, true);
    w.SSTab1->setCurrentIndex(3);
    w.txtpb->setText(QString::fromLatin1(peso));
    w.Command5->click();
}

}  // namespace

// Sent, let out, the wait given up. "CONSULTAR NFe" answers 217: the window says only that the
// authority does not hold the key now. The clerk saves gross weight 9,000 and a second item (2
// more of 7891) and, in the second case, sends the invoice again in contingency under the twin
// key. The first request is then authorised: "NF Pendentes" records the NF-e as the authority
// authorised it (weight 3, one item, 98 in stock, its value), tells the clerk what was undone,
// and ends the contingency request, which the authority refuses with 539.
TEST(EstradaSaidas, ARequestAuthorisedAfterA217PutsTheInvoiceBackToWhatWasAuthorised)
{
    for (const bool contingencia : {false, true}) {
        SCOPED_TRACE(contingencia ? "reenviada em contingencia" : "so alterada");
        EstradaJanela e;
        DialogScript d;
        frmsaida w;
        const QString chave = EnviadaELiberada(e, w, d);
        const QString vrnf = e.nota("vrnf");
        ASSERT_EQ(e.inst.estoque("7891"), 98);
        e.naoConsta(chave);
        PesoBruto(w, "9,000");
        w.SSTab1->setTabEnabled(1, true);
        w.SSTab1->setCurrentIndex(1);
        PreencheItem(w);
        w.Command1->click();
        ASSERT_EQ(e.nota("pb").toDouble(), 9.0);
        ASSERT_EQ(e.inst.itens(), 2);
        ASSERT_EQ(e.inst.estoque("7891"), 96);
        const QString gemea = saida::ChaveComTipoEmissao(chave, "2");
        if (contingencia) {
            // The second item changed the total: the payment is made the invoice's value again.
            d.expectMsg("Deseja refazer o meio de pagamento com o valor da nota?", dlg::vbYes);
            d.expectMsg("Meio de pagamento refeito com o valor da nota.");
            w.Command6->setEnabled(true);
            w.Command6->click();
            e.enviaEmContingencia(w, d);
            ASSERT_EQ(e.nota("Chave"), gemea);
        }
        // The first request's authorisation, filed late.
        ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
        d.expectMsg(QString::fromUtf8("peso bruto: 9,000 → 3,000"));
        {
            frmnfpendente p;
            p.Load();
            EXPECT_EQ(p.DBGrid1->rowCount(), 0);
        }
        d.verify();
        const QString aviso = d.messages().back().prompt;
        EXPECT_TRUE(aviso.contains(chave)) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(QString::fromUtf8("itens: 2 gravado(s) depois do envio → 1 do envio autorizado")))
            << aviso.toStdString();
        EXPECT_EQ(aviso.contains(QStringLiteral("rejeição 539")), contingencia) << aviso.toStdString();
        EXPECT_EQ(aviso.contains(gemea), contingencia) << aviso.toStdString();
        EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
        EXPECT_EQ(e.nota("Chave"), chave);
        EXPECT_EQ(e.nota("pb").toDouble(), 3.0);
        EXPECT_EQ(e.nota("tpems"), "1");
        EXPECT_EQ(e.nota("vrnf"), vrnf);
        EXPECT_EQ(e.inst.itens(), 1);
        EXPECT_EQ(e.inst.estoque("7891"), 98);
        // The record says what the authority holds: the first request authorised, the
        // contingency one refused; nothing is out.
        const auto b = e.inst.banco();
        EXPECT_TRUE(b->Scalar("select desfecho from nf_entregas where Chave = ?", {chave}).toString().startsWith(
            "autorizada 100"));
        if (contingencia) {
            EXPECT_TRUE(b->Scalar("select desfecho from nf_entregas where Chave = ?", {gemea}).toString().startsWith(
                QString::fromUtf8("SEFAZ: rejeição 539")));
        }
        EXPECT_EQ(b->Scalar("select count(*) from nf_entregas where desfecho is null").toInt(), 0);
        // The invoice settled, what its requests were written from is kept no longer.
        for (const char* tabela : {"nf_copia_nf_dados", "nf_copia_nf_corpo", "nf_copia_faturas", "nf_copia_nf_pedido"})
            EXPECT_EQ(b->Scalar(QStringLiteral("select count(*) from ") + tabela).toInt(), 0) << tabela;
        // Told once: the next look at the pending list says nothing more.
        frmnfpendente outra;
        outra.Load();
        d.verify();
    }
}

// Sent, let out with its batch numbered, the wait given up. The monitor then files an error
// report under the key that names neither the batch nor the request's digest: the wait goes on
// (the clerk's change of the gross weight is refused), and the authorisation that comes is
// recorded on the invoice as it was sent.
TEST(EstradaSaidas, AnErrorReportThatNamesNoRequestDoesNotEndTheWait)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    const QString chave = EnviadaELiberada(e, w, d);
    ASSERT_TRUE(e.monitor->Grava(nfe::ArquivoErroNfe(chave), "Rejeicao: Falha no Schema XML da NF-e\r\n"));
    const auto antes = d.messages().size();
    d.expectMsg("Nota Fiscal aguardando o retorno da SEFAZ!");
    PesoBruto(w, "9,000");
    EXPECT_EQ(d.messages().size(), antes + 1);
    EXPECT_EQ(e.nota("pb").toDouble(), 3.0);
    EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from nf_entregas where desfecho is null").toInt(), 1);

    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    frmnfpendente p;
    p.Load();
    d.verify();
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    EXPECT_EQ(e.nota("pb").toDouble(), 3.0);
    EXPECT_EQ(e.inst.banco()->Scalar("select desfecho from nf_entregas").toString(), "autorizada 100");
}

namespace {

// The result the monitor wrote for a request of the key (found from its batch answer), or "".
QString ResultadoDaChave(const QString& chave)
{
    for (const QString& c : nfe::RespostasEmissao(chave))
        if (c.endsWith("-pro-rec.xml", Qt::CaseInsensitive))
            return c;
    return {};
}

}  // namespace

// Sent, let out, the wait given up, "CONSULTAR NFe": 217. The monitor then writes the result
// authorising the request and files no authorised XML. With the key unchanged, read where the
// program next looks ("NF Pendentes"); with the emission date, and so the key, changed after the
// 217, read under the first key all the same; and with the key unchanged, the clerk sending the
// invoice again ("SALVAR NOTA FISCAL"), which would remove that result: it is read first, the
// invoice is authorised under the key the authority authorised, and nothing goes out again.
TEST(EstradaSaidas, AnAuthorisationOnlyInTheResultIsRecordedUnderEveryKeyItWentOutWith)
{
    enum class Caso { ChaveMantida, ChaveMudada, EnviadaDeNovo };
    for (const Caso caso : {Caso::ChaveMantida, Caso::ChaveMudada, Caso::EnviadaDeNovo}) {
        SCOPED_TRACE(caso == Caso::ChaveMantida  ? "chave mantida"
                     : caso == Caso::ChaveMudada ? "chave mudada"
                                                 : "enviada de novo");
        EstradaJanela e;
        DialogScript d;
        frmsaida w;
        const QString chave = EnviadaELiberada(e, w, d, false);
        const QString emissao = e.nota("dte");
        e.naoConsta(chave);
        if (caso == Caso::ChaveMudada) {
            w.txtdte->setDate(QDate(2026, 5, 29));
            w.txtdts->setDate(QDate(2026, 5, 29));
            w.Command30->click();
            ASSERT_NE(w.txtchave->text(), chave);
            w.Command2->click();
            ASSERT_NE(e.nota("Chave"), chave);
        }
        e.monitor->Para();
        for (int etapa = 0; etapa < 6 && ResultadoDaChave(chave).isEmpty(); ++etapa) {
            e.relogio.Advance(70);
            e.monitor->Processa();
        }
        const QString resultado = ResultadoDaChave(chave);
        ASSERT_FALSE(resultado.isEmpty());
        ASSERT_FALSE(fs::FileExists(nfe::ArquivoAutorizado("062026", chave)));
        // The clerk is told, once, what was undone: the dates the first key was written from.
        if (caso == Caso::ChaveMudada)
            d.expectMsg(QString::fromUtf8("data de emissão: 2026-05-29 → ") + emissao.left(10));
        if (caso == Caso::EnviadaDeNovo) {
            d.expectMsg("Nota Fiscal Já Autorizada Pela SEFAZ!");
            w.Command6->setEnabled(true);
            w.Command6->click();
            EXPECT_FALSE(fs::FileExists(Var.PastaEnvio + chave + "-nfe.xml"));
        } else {
            frmnfpendente p;
            p.Load();
            EXPECT_EQ(p.DBGrid1->rowCount(), 0);
        }
        d.verify();
        EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
        EXPECT_EQ(e.nota("Chave"), chave);
        EXPECT_EQ(e.nota("dte"), emissao);
        EXPECT_TRUE(fs::FileExists(resultado));
        EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from nf_entregas where desfecho is null").toInt(), 0);
        // The cancellation reads the authorisation's protocol and moment from the owner's copy
        // once the monitor's result is removed.
        ASSERT_TRUE(QFile::remove(resultado));
        const QString autorizacao = nfe::ArquivoDaAutorizacao("062026", chave);
        EXPECT_EQ(nfe::cancelamento::ProtocoloDoArquivo(autorizacao).size(), 15);
        EXPECT_TRUE(nfe::cancelamento::AutorizadoEm(autorizacao, "0").isValid());
    }
}

// An NCM only tables older than the invoice lack (84713099 on 01/06/2026) makes the writer ask
// the clerk before the request leaves. Sent, let out, the wait given up, "CONSULTAR NFe" answers
// 217; the monitor files no copy. The clerk sends again ("SALVAR NOTA FISCAL", mode 1) and, while
// the question stands open, the first request's authorisation lands in the return folder: it is
// recorded (100, the key kept), the request is not handed over again and the answer stays.
TEST(EstradaSaidas, AnAuthorisationLandingWhileTheClerkAnswersIsRecordedAndNothingIsSentAgain)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    e.inst.banco()->Execute("update produtos set ncm = '84713099' where cdbarra = '7891'");
    const QString pergunta = "Confirma o NCM 84713099 e envia a nota assim mesmo?";
    standin::RespostaEmissao r;
    r.atraso = 40;
    r.liberaNoLote = true;
    r.arquiva = false;
    e.monitor->DefinePadrao(r);
    d.expectMsg("NCM INFORMADO INVALIDO E/OU EXTINTO!", dlg::vbYes);
    const QString chave = e.digita(w);
    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.expectMsg(pergunta, dlg::vbYes).expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
    d.onModal<frmnfe>([&](frmnfe& m) {
        EXPECT_TRUE(esperaAte([&] { return !m.Acompanhando(); }));
        m.Command4->click();
        return 0;
    });
    w.Command6->click();
    d.verify();
    ASSERT_FALSE(fs::FileExists(nfe::ArquivoEmProcessamento(chave)));
    e.naoConsta(chave);
    e.monitor->Para();
    const auto pedidos = e.monitor->atendidos().size();
    ASSERT_TRUE(ResultadoDaChave(chave).isEmpty());

    d.queueInput("1");
    d.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    d.expectMsg(pergunta, dlg::vbYes, [&] {
        for (int etapa = 0; etapa < 6 && ResultadoDaChave(chave).isEmpty(); ++etapa) {
            e.relogio.Advance(70);
            e.monitor->Processa();
        }
    });
    d.expectMsg("A NF-e não foi enviada.");
    w.Command6->setEnabled(true);
    w.Command6->click();
    d.verify();
    const QString resultado = ResultadoDaChave(chave);
    EXPECT_FALSE(resultado.isEmpty());
    EXPECT_FALSE(fs::FileExists(Var.PastaEnvio + chave + "-nfe.xml"));
    e.monitor->Processa();
    EXPECT_EQ(e.monitor->atendidos().size(), pedidos);
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    EXPECT_EQ(e.nota("Chave"), chave);
    EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from nf_entregas where desfecho is null").toInt(), 0);
}

}  // namespace emissao
