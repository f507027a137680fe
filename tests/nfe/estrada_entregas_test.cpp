// The clerk's road with a monitor that lets a request out of its processing folder before the
// authority answers: the program keeps its own record of what it handed over, so the request
// stays out (nothing of the number is changed, voided, released or sent again) until its answer
// is recorded; a voiding out holds the NF-e of its number, also for another workstation; a
// voided next number is closed where numbers are taken at once.
#include "estrada_janela.h"

#include "nfe/acoes_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/frmconsitnfe.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/frmnfe_erro.h"
#include "nfe/frmnfpendente.h"
#include "nfe/inutilizacao.h"
#include "nfe/monitor_pastas.h"
#include "standin_uninfe_demo.h"
#include "support/estacao_filha.h"

#include <cstdio>

namespace emissao {

namespace {

const char* const kPastaEntregaFilha = "NX_ENTREGA_ESTACAO_DADOS";
const char* const kEnvioEntregaFilha = "NX_ENTREGA_ESTACAO_ENVIO";

void RegistraPendentes()
{
    frmnfpendente w;
    w.Load();
}

// The voiding window on series 1 and the number given.
struct Inutilizacao {
    explicit Inutilizacao(const QString& numero)
    {
        v.Load();
        v.txtSerie->setText("1");
        v.txtnfi->setText(numero);
    }
    frminutilizanfe v;
};

// This company's voiding of number 1 of series 1 in June 2026.
const QString kIdInutilizacao = QStringLiteral("3526" "12345678000195" "55" "001" "000000001" "000000001");

}  // namespace

// Invoice window: one item of 7891, gross weight 3,000, "SALVAR NOTA FISCAL", mode 1. The monitor
// writes the batch number and lets the request out of processing; the clerk answers No to the
// wait. The gross weight, a second item, the header, the sending again (in contingency too),
// the voiding and the order's release are all refused, nothing written. The authorisation then
// arrives and "NF Pendentes" records it on the invoice as it was sent: weight 3, one item, 98 in
// stock, 5,00.
TEST(EstradaEntregas, AnNfeLetOutOfProcessingStaysOutUntilItsAuthorisationIsRecorded)
{
    EstradaJanela e;
    DialogScript d;
    frmsaida w;
    standin::RespostaEmissao r;
    r.atraso = 40;  // the batch within the wait, the request let out with it; receipt and result after
    r.liberaNoLote = true;
    e.monitor->DefinePadrao(r);
    const QString chave = e.digita(w);
    e.enviaEDesiste(w, d);
    ASSERT_FALSE(fs::FileExists(nfe::ArquivoEmProcessamento(chave)));
    ASSERT_FALSE(fs::FileExists(Var.PastaEnvio + chave + "-nfe.xml"));
    ASSERT_FALSE(fs::FileExists(nfe::ArquivoRecibo("1")));  // nothing of the authority yet
    EXPECT_EQ(e.inst.estoque("7891"), 98);
    const QString vrnf = e.nota("vrnf");
    const auto pedidos = e.monitor->atendidos().size();

    const QString motivo = QStringLiteral("Nota Fiscal aguardando o retorno da SEFAZ!");
    const auto recusa = [&](const char* onde, const std::function<void()>& acao) {
        SCOPED_TRACE(onde);
        const auto antes = d.messages().size();
        d.expectMsg(motivo);
        acao();
        EXPECT_EQ(d.messages().size(), antes + 1);
    };
    w.SSTab1->setTabEnabled(3, true);
    w.SSTab1->setCurrentIndex(3);
    w.txtpb->setText("9,000");
    recusa("peso bruto", [&] { w.Command5->click(); });
    w.SSTab1->setTabEnabled(1, true);
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w);
    recusa("segundo item", [&] { w.Command1->click(); });
    w.Command2->setEnabled(true);
    recusa("F3", [&] { w.Command2->click(); });
    w.Command6->setEnabled(true);
    recusa("SALVAR NOTA FISCAL", [&] { w.Command6->click(); });
    {
        Inutilizacao i("1");
        d.expectMsg("rejeição 241");
        i.v.Command1_Click();
        EXPECT_FALSE(fs::FileExists(nfe::inut::ArquivoPedido(kIdInutilizacao)));
    }
    EXPECT_NE(nfe::RecusaAcao(e.inst.banco(), "1", "1", nfe::AcaoNota::LiberarPedido), "");
    e.monitor->Processa();
    EXPECT_EQ(e.monitor->atendidos().size(), pedidos);  // nothing handed over again
    EXPECT_EQ(e.nota("ok"), "N");

    ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
    RegistraPendentes();
    EXPECT_EQ(e.nota("ok || processada || st"), "SS100");
    EXPECT_EQ(e.nota("pb").toDouble(), 3.0);
    EXPECT_EQ(e.inst.itens(), 1);
    EXPECT_EQ(e.inst.estoque("7891"), 98);
    EXPECT_EQ(e.nota("vrnf"), vrnf);
    EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from nf_entregas where desfecho is null").toInt(), 0);
}

// The other workstation: hands over the voiding of number 1 of series 1 as the voiding window
// hands it over, the request written into the monitor's send folder.
TEST(EntregaEstacaoFilha, DISABLED_EntregaInutilizacao)
{
    const QString pasta = qEnvironmentVariable(kPastaEntregaFilha);
    ASSERT_FALSE(pasta.isEmpty());
    Var.PastaDados = pasta;
    Var.PastaEnvio = qEnvironmentVariable(kEnvioEntregaFilha);
    auto banco = db::OpenDatabase(pasta + "dados.mdb");
    ASSERT_EQ(nfe::inut::Entrega(banco, "1", "1", kIdInutilizacao, [] {
                  return text::WriteFileAtomic(nfe::inut::ArquivoPedido(kIdInutilizacao), "<inutNFe/>")
                             ? QString()
                             : QStringLiteral("não gravado");
              }),
              "");
    std::printf("ENTREGUE\n");
    std::fflush(stdout);
}

// Inutilização of number 1 (a keyed invoice), its answer late, No: "SALVAR NOTA FISCAL" of 1/1
// is refused as the authority would refuse the second of the two (206), nothing handed over;
// the same when the voiding was handed over by another workstation. The voiding asked again
// goes. The acceptance that then comes is confirmed and gives the stock back.
TEST(EstradaEntregas, AVoidingOutHoldsTheNfeOfItsNumber)
{
    for (const bool outra : {false, true}) {
        SCOPED_TRACE(outra ? "outra estação" : "esta estação");
        EstradaJanela e;
        DialogScript d;
        frmsaida w;
        const QString chave = e.digita(w);
        EXPECT_EQ(e.inst.estoque("7891"), 98);
        std::optional<Inutilizacao> i;
        if (outra) {
            e.monitor->Para();
            e.respostas->inutilizacao.responde = false;
            RodaEstacaoFilha("EntregaEstacaoFilha.DISABLED_EntregaInutilizacao",
                             {{kPastaEntregaFilha, e.inst.dados()}, {kEnvioEntregaFilha, Var.PastaEnvio}}, "ENTREGUE");
            e.monitor->Processa();  // taken: nothing of it is left in the send folder
            ASSERT_FALSE(fs::FileExists(nfe::inut::ArquivoPedido(kIdInutilizacao)));
        } else {
            e.respostas->inutilizacao.atraso = 200;
            i.emplace("1");
            d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
            i->v.Command1_Click();
            EXPECT_TRUE(temLinha(i->v.List1, "Abortado"));
        }
        const auto pedidos = e.monitor->atendidos().size();
        w.Command6->setEnabled(true);
        const auto antes = d.messages().size();
        d.expectMsg("rejeição 206");
        w.Command6->click();
        EXPECT_EQ(d.messages().size(), antes + 1);  // the refusal alone
        e.monitor->Processa();
        EXPECT_EQ(e.monitor->atendidos().size(), pedidos);
        EXPECT_FALSE(fs::FileExists(Var.PastaEnvio + chave + "-nfe.xml"));
        EXPECT_EQ(e.nota("ok || coalesce(processada, '')"), "N");
        // The reverse road: the same voiding asked again goes (the authority answers it), and
        // the number stays held while no answer comes.
        {
            Inutilizacao outraVez("1");
            d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
            outraVez.v.Command1_Click();
        }
        // Handed over again: taken by the monitor, or lying in its send folder while it is stopped.
        EXPECT_EQ(e.monitor->atendidos().count("envio/" + kIdInutilizacao + "-ped-inu.xml") +
                      int(fs::FileExists(nfe::inut::ArquivoPedido(kIdInutilizacao))),
                  2);
        EXPECT_EQ(e.nota("ok || coalesce(processada, '')"), "N");
        if (outra)
            continue;
        e.relogio.Advance(210);
        e.monitor->Processa();
        d.expectMsg("Inutilização Concluída Com Sucesso!");
        i->v.Command2_Click();
        EXPECT_EQ(e.nota("ok || processada"), "II");
        EXPECT_EQ(e.inst.estoque("7891"), 100);
        d.verify();
    }
}

// Inutilização of the next number, 102, "Inutilização Concluída Com Sucesso!": the invoice window
// then takes the number after it at once, with no word of a voided invoice; and a number voided
// further on leaves the numbers before it to be used.
TEST(EstradaEntregas, AVoidedNextNumberIsClosedWhereNumbersAreTakenAtOnce)
{
    EstradaJanela e;
    DialogScript d;
    {
        Inutilizacao i("1");
        i.v.Command1_Click();
        d.expectMsg("Inutilização Concluída Com Sucesso!");
        i.v.Command2_Click();
    }
    {
        Inutilizacao i("3");
        i.v.Command1_Click();
        d.expectMsg("Inutilização Concluída Com Sucesso!");
        i.v.Command2_Click();
    }
    frmsaida w;
    e.digita(w);
    EXPECT_EQ(w.txtnfnr->text(), "2");
    EXPECT_EQ(e.nota("ok", "2"), "N");
    EXPECT_EQ(e.inst.banco()->Scalar("select ok || nmcli from nf_controle where nfnr = '1'").toString(), "SNF Inutilizada");
    d.verify();
}

// The demo's stand-in lets the requests out before their answers on --libera, wherever it
// stands among the other arguments, and keeps them otherwise.
TEST(EstradaEntregas, TheDemoStandInLetsRequestsOutOnItsOption)
{
    struct Caso {
        QStringList args;
        bool libera;
        int atraso;
    } casos[] = {
        {{"C:/Nordelix"}, false, 0},
        {{"--libera", "C:/Nordelix"}, true, 0},
        {{"--atraso", "40", "--libera", "C:/Nordelix", "100"}, true, 40},
        {{"C:/Nordelix", "100", "--libera"}, true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QString erro;
        const auto a = standin::LeArgumentosDemo(c.args, &erro);
        ASSERT_TRUE(a.has_value()) << erro.toStdString();
        EXPECT_EQ(a->libera, c.libera);
        EXPECT_EQ(a->atraso, c.atraso);
        EXPECT_EQ(a->pasta, "C:/Nordelix");
        EXPECT_EQ(a->status, "100");
    }
}

}  // namespace emissao
