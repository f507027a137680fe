// The correction letter's window beside a second workstation on the same data folder: what that
// workstation records while the window asks stops the letter; and the invoice named by its
// series as the invoice window shows it ("001") or as it is stored ("1").
#include "eventos_apoio.h"

#include "invoice/estoque_item.h"
#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/frmcartacorr.h"
#include "registers/gradeproduto.h"
#include "support/estacao_filha.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdio>

namespace eventos {

namespace {

const char* const kPastaCartaFilha = "NX_CARTA_ESTACAO_DADOS";
const QString kTextoCartaEstacoes = QStringLiteral("ONDE SE LE PESO BRUTO 10 KG LEIA-SE 12 KG");

}  // namespace

// The other workstation: records the cancellation of NF-e 1/123 as the cancellation window
// records the authority's registration.
TEST(CartaEstacaoFilha, DISABLED_RegistraCancelamento)
{
    const QString pasta = qEnvironmentVariable(kPastaCartaFilha);
    ASSERT_FALSE(pasta.isEmpty());
    Var.PastaDados = pasta;
    auto banco = db::OpenDatabase(pasta + "dados.mdb");
    nfe::cancelamento::CopiaNota c;
    c.serie = "1";
    c.nfnr = "123";
    c.motivo = "ERRO NO DESTINATARIO DA NOTA FISCAL";
    c.dte = QDate(2024, 5, 6);
    ASSERT_EQ(nfe::cancelamento::Grava(*banco, saida::CadastroProdutos::Atual(), c, QDate(2024, 5, 6)).registro,
              nfe::cancelamento::Registro::Gravado);
    std::printf("CANCELADA\n");
    std::fflush(stdout);
}

// While "Confirma a emissão da carta de correção?" stands open another workstation records the
// NF-e's cancellation: Yes then hands nothing over; the refusal is told and no letter recorded.
TEST(CartaEstacoes, ACancellationRecordedDuringTheQuestionStopsTheLetter)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota();
    int pedidos = 0;
    a.monitor->Registra("-env-cce.xml", [&](standin::StandInUniNfe&, const standin::Pedido&) { ++pedidos; });
    frmcartacorr w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtNF->setText("123");
    w.txtNF_LostFocus();
    w.txtexto->setPlainText(kTextoCartaEstacoes);
    w.txtexto_LostFocus();
    // The box's own event loop lets go of what the window read before it; the other workstation
    // then writes as a second process on the same folder.
    d.expectMsg("Confirma a emissão da carta de correção?", dlg::vbYes,
                [&] {
                    QCoreApplication::processEvents();
                    RodaEstacaoFilha("CartaEstacaoFilha.DISABLED_RegistraCancelamento",
                                     {{kPastaCartaFilha, a.inst.dados()}}, "CANCELADA");
                })
        .expectMsg("a carta de correção só pode ser enviada para uma NF-e autorizada!");
    w.Command1_Click();
    d.verify();
    EXPECT_EQ(a.inst.banco()->Scalar("select ok from nf_dados where nfnr = '123'").toString(), "C");
    EXPECT_FALSE(fs::FileExists(nfe::cce::ArquivoPedido(kChave, 1)));
    EXPECT_EQ(pedidos, 0);
    EXPECT_FALSE(w.Frame1->isVisibleTo(&w));
    EXPECT_EQ(a.inst.banco()->Scalar("select count(*) from CartaCorr").toInt(), 0);
}

// The series typed as the invoice window shows it finds the invoice stored under "1"; the letter
// is recorded under the stored series, and the window opened again with "1" lists it.
TEST(CartaEstacoes, TheSeriesTypedWithLeadingZerosFindsTheInvoice)
{
    Ambiente a;
    DialogScript d;
    a.gravaNota();
    a.monitor->Registra("-env-cce.xml", [&](standin::StandInUniNfe& s, const standin::Pedido& p) {
        s.Grava(s.Retorno(p.id + "-ret-env-cce.xml"),
                "<?xml version=\"1.0\"?>\r\n<retEnvEvento><cStat>128</cStat><retEvento><infEvento><cStat>135</cStat>"
                "<xMotivo>Evento registrado</xMotivo></infEvento></retEvento></retEnvEvento>\r\n");
    });
    for (const char* serie : {"001", "01", " 1 "}) {
        SCOPED_TRACE(serie);
        frmcartacorr w;
        w.Load();
        w.txtSerie->setText(serie);
        w.txtNF->setText("123");
        w.txtNF_LostFocus();
        EXPECT_EQ(w.DBGrid1->rowCount(), 1);
        EXPECT_TRUE(w.txtexto->isEnabled());
    }
    frmcartacorr w;
    w.Load();
    w.txtSerie->setText("001");
    w.txtNF->setText("123");
    w.txtNF_LostFocus();
    ASSERT_EQ(w.txtnrev->text(), "1");
    w.txtexto->setPlainText(kTextoCartaEstacoes);
    w.txtexto_LostFocus();
    d.expectMsg("Confirma a emissão da carta de correção?", dlg::vbYes);
    w.Command1_Click();
    d.verify();
    EXPECT_EQ(a.inst.banco()->Scalar("select Serie || '/' || Nf || '/' || cast(NrEv as integer) from CartaCorr").toString(),
              "1/123/1");
    EXPECT_EQ(w.DBGrid2->rowCount(), 1);
    // Series 1 and series 10 are two series: "010" finds neither invoice 1/123 nor its letter.
    frmcartacorr outra;
    outra.Load();
    outra.txtSerie->setText("010");
    outra.txtNF->setText("123");
    outra.txtNF_LostFocus();
    EXPECT_EQ(outra.DBGrid1->rowCount(), 0);
    EXPECT_EQ(outra.DBGrid2->rowCount(), 0);
    EXPECT_FALSE(outra.txtexto->isEnabled());
}

}  // namespace eventos
