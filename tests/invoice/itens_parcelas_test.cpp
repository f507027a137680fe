// The taxes of an item keyed in the invoice window as its shares come and go: the ICMS, IPI and
// ICMS-ST of every item from all of its shares whatever was typed last, and the ST of an exit to
// another state at the destination's internal rate.
#include "itens_fixture.h"
#include "invoice/totais_nota.h"
#include "shell/frmpergunta.h"

#include <QTabWidget>

#include <string>

namespace {

// A product under ST with IPI: R$ 1.000,00, ICMS 18 %, IPI 10 %, CST 10, margin 40 %; the CFOPs
// of its sale inside the state and to another one compute ICMS, ST and IPI.
struct ParcelasInstall : ItensInstall {
    ParcelasInstall()
    {
        produto({{"cdbarra", "ST1"}, {"dspro", "TORNEIRA"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"}, {"ncm", "73181500"},
                 {"st", "10"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 40}, {"ipi", 10}, {"pfcp", 0},
                 {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 10}, {"venda", 1000},
                 {"qtde", 100}, {"origem", "0"}, {"cest", "0100100"}});
        cfop("5405", "0 - Saída", "0 - Não", "1 - Sim", "111", "1 - Sim");
        cfop("6405", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
    }
    double coluna(const char* nome) const
    {
        return banco()->Scalar(QStringLiteral("select %1 from nf_corpo where tipoprod = 'P'").arg(nome)).toDouble();
    }
};

// The item keyed: code, CFOP, quantity and unit value as the clerk types them, "SALVAR".
void Item(frmsaida& w, const QString& cfop, const QString& qtde, const QString& unitario, const QString& total)
{
    w.txtCdPro->setText("ST1");
    w.txtcfop->setText(cfop);
    w.txtQtde->setText(qtde);
    w.txtvru->setText(unitario);
    w.txtvrt->setText(total);
    w.Command1_Click();
}

// The transport tab open, as the clerk reaches the freight box and F7.
void AbaTransporte(frmsaida& w)
{
    for (int i = 0; i < w.SSTab1->count(); ++i)
        w.SSTab1->setTabEnabled(i, true);
    w.Data8.Define(QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ? and tipoprod = ?"),
                   {w.txtnfnr->text(), w.txtSerie->text(), QStringLiteral("S")});
    w.SSTab1->setCurrentIndex(3);
}

}  // namespace

// F freight 100 in the ICMS base, D an F7 discount of 50 in money: whichever comes first, the
// taxed value is 1.050,00, the IPI 105,00, the ST 1.617,00 x 18 % - 189,00 = 102,06, and the
// invoice 1.000 + 100 - 50 + 105 + 102,06.
TEST(ItensParcelas, ImpostosDoItemVemDeTodasAsParcelasEmQualquerOrdem)
{
    struct Caso {
        const char* passos;
        double base, ipi, bcst, st;
        const char* total;
    };
    const Caso casos[] = {
        {"FD", 1050, 105, 1617, 102.06, "R$ 1.257,06"},
        {"DF", 1050, 105, 1617, 102.06, "R$ 1.257,06"},
        {"D", 950, 95, 1463, 92.34, "R$ 1.137,34"},
        {"FDf", 950, 95, 1463, 92.34, "R$ 1.237,34"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passos);
        ParcelasInstall inst;
        DialogScript dialogs;
        auto w = AbreNota();
        Item(*w, "5405", "1", "1.000,00", "1.000,00");
        ASSERT_EQ(inst.itens(), 1);
        AbaTransporte(*w);
        for (const char passo : std::string(c.passos)) {
            if (passo == 'D') {
                dialogs.queueInput("1").queueInput("50");
                w->Command18_Click();
                continue;
            }
            dialogs.expectMsg("Destacar no ICMS?", passo == 'F' ? dlg::vbYes : dlg::vbNo);
            w->txtvrfrete->setText("100");
            w->txtvrfrete_LostFocus();
        }
        dialogs.verify();
        EXPECT_DOUBLE_EQ(inst.coluna("bcicms"), c.base);
        EXPECT_DOUBLE_EQ(inst.coluna("vripi"), c.ipi);
        EXPECT_DOUBLE_EQ(inst.coluna("bcicmsst"), c.bcst);
        EXPECT_DOUBLE_EQ(inst.coluna("vricmsst"), c.st);
        EXPECT_EQ(w->txtVrNF->text(), c.total);
    }
}

// SP to a contributor in MG, the item's 18 % taxed at the 12 % between the states, without a
// question: the ST is taxed at MG's internal 18 %, at the register's 40 % adjusted for the two
// rates (Convênio ICMS 142/2018 cl. 11ª: 1,4 x 0,88 / 0,82 = 1,502439, 50,24 %), and an F7
// discount later keeps that rate and margin. A rate typed at the interstate one is asked nothing either;
// a destination whose internal rate the register lacks refuses the item, naming where to give it.
TEST(ItensParcelas, StDeVendaAOutroEstadoPelaAliquotaInternaDoDestino)
{
    ParcelasInstall inst;
    CabecalhoDaNota(inst, "SP", "MG");
    {
        DialogScript dialogs;
        auto w = AbreNota();
        w->txtufcli->setText("MG");
        Item(*w, "6405", "1", "129,00", "129,00");
        dialogs.verify();
        EXPECT_TRUE(dialogs.messages().empty());
        EXPECT_DOUBLE_EQ(inst.coluna("Icms"), 12);
        EXPECT_DOUBLE_EQ(inst.coluna("picmsst"), 18);
        EXPECT_DOUBLE_EQ(inst.coluna("vricms"), 15.48);
        EXPECT_DOUBLE_EQ(inst.coluna("iva"), 50.24);
        EXPECT_DOUBLE_EQ(inst.coluna("bcicmsst"), 213.19);  // (129 + 12,90 of IPI) x 1,5024
        EXPECT_DOUBLE_EQ(inst.coluna("vricmsst"), 22.89);   // 213,19 x 18 % - 15,48
        AbaTransporte(*w);
        dialogs.queueInput("1").queueInput("29");
        w->Command18_Click();
        EXPECT_DOUBLE_EQ(inst.coluna("picmsst"), 18);
        EXPECT_DOUBLE_EQ(inst.coluna("vricmsst"), 17.75);  // (100 + 10) x 1,5024 x 18 % - 12
    }
    inst.banco()->Execute("delete from nf_corpo");
    {
        // Typed at exactly the interstate rate: no question.
        DialogScript dialogs;
        auto w = AbreNota();
        w->txtufcli->setText("MG");
        w->txtCdPro->setText("ST1");
        w->txticms->setText("12");
        w->txtcfop->setText("6405");
        w->txtQtde->setText("1");
        w->txtvru->setText("129,00");
        w->txtvrt->setText("129,00");
        w->Command1_Click();
        dialogs.verify();
        EXPECT_TRUE(dialogs.messages().empty());
        EXPECT_DOUBLE_EQ(inst.coluna("Icms"), 12);
        EXPECT_DOUBLE_EQ(inst.coluna("picmsst"), 18);
    }
    inst.banco()->Execute("delete from nf_corpo");
    inst.banco()->Execute("update Icms_Partilha set IcmsIE = 0 where uf = 'MG'");
    {
        DialogScript dialogs;
        auto w = AbreNota();
        w->txtufcli->setText("MG");
        dialogs.expectMsg("O estado de destino (MG) não tem alíquota interna de ICMS na tabela de ICMS por estado");
        Item(*w, "6405", "1", "129,00", "129,00");
        dialogs.verify();
        EXPECT_EQ(inst.itens(), 0);
    }
}

namespace {

// Tyres made in MG sold to a contributor in RJ (10 x 100,00, IPI 10 %, CST 10, MVA 54 %) and beer
// of the register's own 2 % FCP sold there too (11 x 100,00, CST 10, MVA 54 %), each under an
// interstate CFOP whose switches compute ICMS, ST and (for the tyres) IPI.
struct VendaRjInstall : ItensInstall {
    VendaRjInstall()
    {
        produto({{"cdbarra", "PN1"}, {"dspro", "PNEU 175/70"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"}, {"ncm", "40111000"},
                 {"st", "10"}, {"Icms", 12}, {"rbcicms", 0}, {"iva", 54}, {"ipi", 10}, {"pfcp", 0}, {"cstpis", 1},
                 {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 10}, {"venda", 100}, {"qtde", 100},
                 {"origem", "0"}, {"cest", "0100100"}});
        produto({{"cdbarra", "CV1"}, {"dspro", "CERVEJA LATA"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"}, {"ncm", "22030000"},
                 {"st", "10"}, {"Icms", 12}, {"rbcicms", 0}, {"iva", 54}, {"ipi", 0}, {"pfcp", 2}, {"cstpis", 1},
                 {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 10}, {"venda", 100}, {"qtde", 100},
                 {"origem", "0"}, {"cest", "0302100"}});
        for (const char* ncm : {"40111000", "22030000"})
            linha("indibt", {{"ncm", ncm}, {"tribnac", 13.45}, {"tribimp", 20}, {"pestado", 5}, {"pfederal", 8.45},
                             {"pimportado", 15}, {"pmun", 0}});
        cfop("6101", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
        cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
    }
    double coluna(const char* nome, const char* codigo) const
    {
        return banco()->Scalar(QStringLiteral("select %1 from nf_corpo where cdbarra = ?").arg(nome), {codigo}).toDouble();
    }
};

}  // namespace

// The same sale keyed in the invoice window gives what the item routine gives (worked by hand in
// ItensImpostos.TabelaDoItemEDosTotaisPelasAliquotasPublicadas): the tyres' ST base carries the
// IPI, (1.000 + 100) x 1,54 = 1.694,00, ST 1.694 x 20 % - 120 = 218,80, RJ's FECP 33,88; the beer
// carries no fund of its own at the 12 % between the states, and RJ's FECP falls on the whole ST
// base: 1.694 x 2 % = 33,88, not 33,88 less an own 22,00.
TEST(ItensParcelas, VendaParaORjNaJanelaComoARotinaDoItem)
{
    VendaRjInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    w->txtufemite->setText("MG");
    w->txtufcli->setText("RJ");
    w->txtCdPro->setText("PN1");
    w->txtcfop->setText("6101");
    w->txtQtde->setText("10");
    w->txtvru->setText("100,00");
    w->txtvrt->setText("1000,00");
    w->Command1_Click();
    w->txtCdPro->setText("CV1");
    w->txtcfop->setText("6403");
    w->txtQtde->setText("11");
    w->txtvru->setText("100,00");
    w->txtvrt->setText("1100,00");
    w->Command1_Click();
    dialogs.verify();
    ASSERT_EQ(inst.itens(), 2);
    const struct {
        const char* coluna;
        double pneu, cerveja;
    } esperados[] = {
        {"bcicms", 1000, 1100},  {"vricms", 120, 132},     {"vripi", 100, 0},    {"pfcp", 0, 0},
        {"vfcp", 0, 0},          {"bcicmsst", 1694, 1694}, {"picmsst", 20, 20},  {"vricmsst", 218.8, 206.8},
        {"pfcpst", 2, 2},        {"vfcpst", 33.88, 33.88},
    };
    for (const auto& e : esperados) {
        SCOPED_TRACE(e.coluna);
        EXPECT_DOUBLE_EQ(inst.coluna(e.coluna, "PN1"), e.pneu);
        EXPECT_DOUBLE_EQ(inst.coluna(e.coluna, "CV1"), e.cerveja);
    }
    // The invoice: goods 2.100,00 + IPI 100,00 + ST 425,60 + FCP-ST 67,76.
    EXPECT_EQ(w->txtVrNF->text(), totais::Moeda(2693.36));
}

// The walk of a new user: NF 1 keyed with one item of 514,40, sold in "002|30;60" with a boleto of
// the whole; the invoice reopened, its item replaced by one of 294,40, "SALVAR NOTA FISCAL". The
// instalments of the old total stop it first; the term chosen again makes two of 147,20; then the
// boleto of 514,40 (which would go out with a change of 220,00) stops it, and Yes re-keys it to
// 294,40. Nothing of the old total is left to send.
TEST(ItensParcelas, NotaReabertaComItensTrocadosRefazParcelasEBoleto)
{
    ItensInstall inst;
    inst.linha("fpagto", {{"qtp", 2}, {"intervalo", "30;60"}});
    inst.linha("nf_dados", {{"nfnr", "1"}, {"serie", "1"}, {"fp", ""}});
    inst.banco()->Execute("update empresa set cdUF = '35', cpf = '12345678000195', uf = 'SP'");
    DialogScript dialogs;
    auto abre = [] {
        auto w = std::make_unique<frmsaida>();
        w->Load();
        Var.LayoutNota = "00";
        w->txtSerie->setText("1");
        w->txtnfnr->setText("1");
        w->txtform->setText("3");
        w->txtufemite->setText("SP");
        w->txtufcli->setText("SP");
        w->txtNmCli->setText("CONSUMIDOR");
        w->Command2_Click();  // the header saved (F3), as before every final save
        for (int i = 0; i < w->SSTab1->count(); ++i)
            w->SSTab1->setTabEnabled(i, true);
        return w;
    };
    auto item = [](frmsaida& w, const QString& valor) {
        w.txtCdPro->setText("7891");
        w.txtcfop->setText("5102");
        w.txtQtde->setText("1");
        w.txtvru->setText(valor);
        w.txtvrt->setText(valor);
        w.Command1_Click();
    };
    auto prazo = [](frmsaida& w) {
        w.txtfp->setCurrentIndex(w.txtfp->findText("002|30;60"));
        w.txtfp_Click();
    };
    {
        auto w = abre();
        item(*w, "514,40");
        ASSERT_DOUBLE_EQ(w->ValorFaturar, 514.4);
        prazo(*w);
        w->cboMeioPagto->setCurrentIndex(w->cboMeioPagto->findText(QString::fromUtf8("15-Boleto Bancário")));
        w->txtVrMP->setText("514,40");
        w->Command7_Click();
    }
    dialogs.verify();
    auto d = inst.banco();
    ASSERT_EQ(d->Scalar("select sum(valor) || '|' || count(*) from faturas").toString(), "514.4|2");

    auto w = abre();
    ASSERT_DOUBLE_EQ(w->ValorFaturar, 514.4);
    dialogs.onModal<frmPergunta>([](frmPergunta& p) {
        p.cmdSim->click();
        return 0;
    });
    w->DBGrid1->setCurrentCell(0, 0);
    w->DBGrid1_DblClick();
    ASSERT_EQ(inst.itens(), 0);
    item(*w, "294,40");
    ASSERT_DOUBLE_EQ(w->ValorFaturar, 294.4);

    dialogs.expectMsg(QString::fromUtf8("As parcelas somam %1, mas o valor a faturar da nota é %2!")
                          .arg(totais::Moeda(514.4), totais::Moeda(294.4)));
    w->Command6_Click();
    dialogs.verify();
    prazo(*w);
    EXPECT_EQ(d->Scalar("select group_concat(valor, ' ') from faturas").toString(), "147.2 147.2");
    dialogs.expectMsg(QString::fromUtf8("Os meios de pagamento somam %1, mas o valor a faturar da nota é %2!")
                          .arg(totais::Moeda(514.4), totais::Moeda(294.4)),
                      dlg::vbYes)
        .expectMsg("Meio de pagamento refeito com o valor da nota.");
    w->Command6_Click();
    dialogs.verify();
    EXPECT_EQ(d->Scalar("select group_concat(cdmp || ':' || vrmp, ' ') from nf_mp").toString(), "15:294.4");
    EXPECT_EQ(d->Scalar("select fp from nf_dados").toString(), "");
    EXPECT_TRUE(w->MeiosPagtoDoTotal());
}

// A Simples Nacional item of CSOSN 101 at 2,56 %, 1 x 1.000,00, then an F7 discount of 100,00 in
// money: the credit is on the 900,00 the operation is worth, 23,04, in the item and in the
// invoice's credit sentence; a discount of all of it leaves no credit.
TEST(ItensParcelas, CreditoDoSimplesSobreOValorDepoisDoDesconto)
{
    ParcelasInstall inst;
    auto w = AbreNota();
    w->txtform->setText("1");
    w->txtCdPro->setText("7891");
    w->txtcfop->setText("5102");
    w->txtST->setText("101");
    w->txtQtde->setText("1");
    w->txtvru->setText("1000,00");
    w->txtvrt->setText("1000,00");
    DialogScript dialogs;
    dialogs.queueInput("2,56");
    w->Command1_Click();
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(inst.coluna("vrcred"), 25.6);
    const struct {
        const char* desconto;
        double credito;
    } casos[] = {{"100", 23.04}, {"0,01", 25.6}, {"1000", 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.desconto);
        AbaTransporte(*w);
        dialogs.queueInput("1").queueInput(c.desconto);
        w->Command18_Click();
        EXPECT_DOUBLE_EQ(inst.coluna("vrcred"), c.credito);
        if (c.credito > 0) {
            EXPECT_TRUE(w->Text6->text().contains(totais::Moeda(c.credito))) << w->Text6->text().toStdString();
        } else {
            EXPECT_FALSE(w->Text6->text().contains("PERMITE O APROVEITAMENTO")) << w->Text6->text().toStdString();
        }
    }
}
