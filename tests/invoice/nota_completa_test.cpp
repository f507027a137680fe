// A whole invoice keyed as a clerk keys it: begin, recipient, header save, one product item,
// carrier and volumes, payment means, final save and the print on paper.
#include "itens_fixture.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "registers/fiscal_comum.h"
#include "registers/frmbuscamsg.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>

namespace {

struct NotaCompleta : ItensInstall {
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 1), QTime(9, 30, 0))};
    NotaCompleta()
    {
        banco()->Execute("update empresa set cdUF = ?, cpf = ?, CDcid = ?, CDpais = ?, uf = ?",
                         {"35", "12345678000195", "50308", "1058", "SP"});
        linha("clientes", {{"cdcli", 7}, {"tipo", "C"}, {"nmcli", "MERCADO BOA VISTA LTDA"},
                           {"cpf", "11.222.333/0001-81"}, {"RG", "ISENTO"}, {"rua", "RUA DAS FLORES"},
                           {"nr", "100"}, {"bairro", "CENTRO"}, {"cep", "01001-000"},
                           {"cidade", "SAO PAULO"}, {"uf", "SP"}, {"fone", "1133334444"},
                           {"email", "compras@boavista.com.br"}, {"CDcid", "50308"}, {"cdUF", "35"}, {"CDpais", "1058"}});
        Var.UsuarioLogado = "MARIA";
        Var.FormaEmissao = "0";
        Var.ModoIntegracao = "N";
    }
};

}  // namespace

TEST(NotaCompleta, DigitadaDoInicioAoFimEImpressaEmPapel)
{
    NotaCompleta inst;
    // Model-1 paper invoice, printed into a file.
    inst.escreveDados("nf.ini", {"20", "01 - Modelo 1"});
    inst.escrevePrograma("porta.ini", {inst.programa() + "impressao.txt"});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    Var.LayoutNota = "01";

    // Begin: the series chosen in the start panel takes number 1.
    w.Combo1->clear();
    w.Combo1->addItem("001 NOTA FISCAL ELETRONICA");
    w.Combo1->setCurrentIndex(0);
    w.Combo1_Click();
    w.Command11->click();
    ASSERT_EQ(w.txtSerie->text(), "1");  // the series as a number, as the key carries it
    ASSERT_EQ(w.txtnfnr->text(), "1");
    EXPECT_EQ(inst.banco()->Scalar("select ok from nf_controle where serie = '1' and nfnr = '1'").toString(), "N");

    // Recipient by its code, then the header save.
    w.txtufemite->setText("SP");
    w.txtform->setText("3");
    w.txtCdCli->setText("7");
    EXPECT_EQ(w.txtNmCli->text(), "MERCADO BOA VISTA LTDA");
    EXPECT_EQ(w.txtemail->text(), "compras@boavista.com.br");
    w.Command2->click();
    EXPECT_EQ(inst.banco()->Scalar("select nmcli from nf_dados where serie = '1' and nfnr = '1'").toString(),
              "MERCADO BOA VISTA LTDA");
    ASSERT_TRUE(w.SSTab1->isTabEnabled(1));

    // One product item: 2 units of 2,50.
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w);
    w.Command1->click();
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select vricms from nf_corpo").toDouble(), 0.9);
    EXPECT_EQ(w.txtVrNF->text(), vb::Format(5.0, "Currency"));

    // Carrier and volumes: no freight, weights.
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.txtqtdev->setText("1");
    w.txtespecie->setText("CAIXA");
    w.txtpb->setText("3,000");
    w.txtpl->setText("2,500");
    w.Command5->click();
    ASSERT_TRUE(w.Command6->isEnabled());
    EXPECT_EQ(inst.banco()->Scalar("select tipofrete from nf_dados where nfnr = '1'").toString(), "9 - Sem Fr");
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select vrnf from nf_dados where nfnr = '1'").toDouble(), 5.0);

    // Payment: the amount still open is proposed, cash pays it.
    w.SSTab1->setCurrentIndex(5);
    w.cboMeioPagto->setCurrentIndex(0);
    ASSERT_EQ(w.txtVrMP->text(), vb::Format(5.0, "Currency")) << w.txtvrfatura->text().toStdString();
    w.Command7->click();
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select vrmp from Nf_MP where NfNr = '1'").toDouble(), 5.0);
    EXPECT_EQ(inst.banco()->Scalar("select dsmp from Nf_MP where NfNr = '1'").toString(), "Dinheiro");

    // Final save on paper: the invoice is closed, leaves the queue and is printed.
    w.txtmsg2->setPlainText("VENDA DE BALCAO");
    dialogs.expectMsg("Imprimir?", dlg::vbYes);
    w.Command6->click();
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select ok || processada || Chave from nf_dados where nfnr = '1'").toString(), "SSNT");
    EXPECT_EQ(d->Scalar("select ok || nmcli from nf_controle where nfnr = '1'").toString(), "SMERCADO BOA VISTA LTDA");
    const QStringList impresso = text::ReadAllLines(inst.programa() + "impressao.txt").value_or(QStringList{});
    ASSERT_FALSE(impresso.isEmpty());
    EXPECT_TRUE(impresso.join('\n').contains("MERCADO BOA VISTA LTDA"));
    EXPECT_TRUE(impresso.join('\n').contains("PARAFUSO"));
}

// "PESQUISA MSG" opens the message picker, which appends the chosen message to the invoice's.
TEST(NotaCompleta, PesquisaMensagemAnexaAMensagemEscolhida)
{
    SaidaInstall inst;
    inst.linha("msgnf", {{"msg", "ICMS RECOLHIDO POR SUBSTITUICAO TRIBUTARIA"}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.txtmsg2->setPlainText("PEDIDO 55");
    dialogs.onModal<frmbuscamsg>([](frmbuscamsg& b) {
        b.DBGrid1->setCurrentCell(0, 0);
        b.DBGrid1_DblClick();
        return 0;
    });
    w.Command10->click();
    EXPECT_EQ(w.txtmsg2->toPlainText(), "PEDIDO 55;ICMS RECOLHIDO POR SUBSTITUICAO TRIBUTARIA");
}
