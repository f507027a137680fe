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

// A paper invoice keyed up to its final save: recipient 7, header saved (F3), one item of
// 2 x 2,50 with IPI 10 % whose CFOP charges it, no freight, paid in cash.
static void NotaAteOPagamento(NotaCompleta& inst, frmsaida& w)
{
    inst.escreveDados("nf.ini", {"20", "01 - Modelo 1"});
    inst.escrevePrograma("porta.ini", {inst.programa() + "impressao.txt"});
    inst.banco()->Execute("update produtos set ipi = 10 where cdbarra = '7891'");
    inst.banco()->Execute("update cfops set ipi = '1 - x' where cfop = '5102'");
    // A contributor: the header's save leaves "Cons. Final" at 0.
    inst.banco()->Execute("update clientes set RG = '110042490114' where cdcli = 7");
    w.Load();
    Var.LayoutNota = "01";
    IniciaNotaNova(w);
    w.txtufemite->setText("SP");
    w.txtform->setText("3");
    w.txtCdCli->setText("7");
    w.Command2->click();
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w);
    w.Command1->click();
    SemFreteEPagamento(w);
}

// A header box changed after the header's save (F3) is not left on the screen alone: the final
// save names it and asks. "Sim" saves the header with the invoice, the items taxed again for
// it (a final consumer's ICMS base takes the IPI); "Não" saves and prints nothing. Every box the
// header's save writes is held to the same rule.
TEST(NotaCompleta, CaixaDoCabecalhoMudadaDepoisDoF3EhSalvaComANotaOuNadaSai)
{
    struct Caso {
        const char* caixa;
        std::function<void(frmsaida&)> muda;
        const char* coluna;
        const char* guardado;
    };
    const Caso casos[] = {
        {"Cons. Final", [](frmsaida& w) { w.txtpcons->setCurrentIndex(w.txtpcons->findText("1 - Sim")); }, "tpcons", "1"},
        // A sale at a distance also says whether an intermediary took it.
        {"Presença, Intermediador", [](frmsaida& w) { w.txtpatend->setCurrentIndex(w.txtpatend->findText("3 - Telefone")); }, "tpatend", "3"},
        {"Emissão", [](frmsaida& w) { w.txtdte->setDate(QDate(2026, 5, 29)); }, "dte", "2026-05-29"},
        {"Destino", [](frmsaida& w) { w.cboIdDest->setCurrentIndex(w.cboIdDest->findText("2 - Op.Interestadual")); }, "tpop", "2"},
        {"Saída", [](frmsaida& w) { w.txtdts->setDate(QDate(2026, 6, 3)); }, "dts", "2026-06-03"},
        {"Hora", [](frmsaida& w) { w.txthr->setText("17:45"); }, "substr(hr, 1, 5)", "17:45"},
        {"Nome", [](frmsaida& w) { w.txtNmCli->setText("MERCADO BOA VISTA EIRELI"); }, "nmcli", "MERCADO BOA VISTA EIRELI"},
        {"Endereço", [](frmsaida& w) { w.txtruacli->setText("AV. PAULISTA"); }, "rua", "AV. PAULISTA"},
        {"CEP", [](frmsaida& w) { w.txtcepcli->setText("01310-100"); }, "cep", "01310-100"},
        {"Telefone", [](frmsaida& w) { w.txtfonecli->setText("1140041234"); }, "fone", "1140041234"},
        // Its registration taken away, the buyer becomes a final consumer: both boxes named.
        {"Cons. Final, RG/IE", [](frmsaida& w) { w.txtrgcli->setText("ISENTO"); }, "RG", "ISENTO"},
    };
    for (const Caso& c : casos) {
        for (const bool salva : {true, false}) {
            SCOPED_TRACE(std::string(c.caixa) + (salva ? ", Sim" : ", Não"));
            NotaCompleta inst;
            DialogScript dialogs;
            frmsaida w;
            NotaAteOPagamento(inst, w);
            auto d = inst.banco();
            const QString antes = d->Scalar(QString("select %1 from nf_dados where nfnr = '1'").arg(c.coluna)).toString();
            ASSERT_NE(antes, c.guardado);
            const double icmsAntes = d->Scalar("select vricms from nf_corpo").toDouble();

            c.muda(w);
            dialogs.expectMsg(QString::fromUtf8("O cabeçalho foi alterado depois de salvo (F3): ") + QString::fromUtf8(c.caixa) + ".",
                              salva ? dlg::vbYes : dlg::vbNo);
            if (salva)
                dialogs.expectMsg("Imprimir?", dlg::vbYes);
            w.Command6->click();
            dialogs.verify();
            EXPECT_EQ(d->Scalar(QString("select %1 from nf_dados where nfnr = '1'").arg(c.coluna)).toString(),
                      salva ? QString(c.guardado) : antes);
            EXPECT_EQ(d->Scalar("select ok from nf_dados where nfnr = '1'").toString(), salva ? "S" : "N");
            if (QString(c.coluna) == "tpcons") {
                // 18 % of 5,00, and of 5,50 once the consumer's base takes the IPI of 0,50.
                EXPECT_DOUBLE_EQ(icmsAntes, 0.9);
                EXPECT_DOUBLE_EQ(d->Scalar("select vricms from nf_corpo").toDouble(), salva ? 0.99 : 0.9);
            }
        }
    }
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
