// The invoice window's service items, value boxes, totals and spreading, driven as a clerk.
#include "invoice/frmsaida.h"
#include "saida_fixture.h"
#include "platform/aplicacao.h"
#include "shell/frmmsg.h"
#include "support/qt_env.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>

#include <cctype>
#include <cmath>
#include <string>

namespace {

const QString kSerie = QStringLiteral("1");
const QString kNumero = QStringLiteral("123");

// An invoice window on series 1, number 123, without running the reload of the number.
void AbreNota(frmsaida& w)
{
    {
        QSignalBlocker a(w.txtSerie), b(w.txtnfnr);
        w.txtSerie->setText(kSerie);
        w.txtnfnr->setText(kNumero);
    }
    w.Data7.Define(QStringLiteral("select * from nf_corpo where serie = ? and nfnr = ? and "
                                  "tipoprod = ? order by nritemnf"),
                   {kSerie, kNumero, QStringLiteral("P")});
    w.Data8.Define(QStringLiteral("select * from nf_corpo where nfnr = ? and serie = ? and tipoprod = ?"),
                   {kNumero, kSerie, QStringLiteral("S")});
}

// The same, loaded, with every tab open and the totals of the stored rows shown.
void AbreNotaComTotais(frmsaida& w)
{
    w.Load();
    AbreNota(w);
    for (int i = 0; i < w.SSTab1->count(); ++i)
        w.SSTab1->setTabEnabled(i, true);
    w.CalculaTotais();
}

QVariantMap Item(double nr, double qtde, double vru, const QVariantMap& mais = {})
{
    QVariantMap m{{"serie", kSerie}, {"nfnr", kNumero}, {"tipoprod", "P"}, {"NrItemNF", nr},
                  {"qtde", qtde}, {"vru", vru}, {"vrt", qtde * vru}, {"vda", "1"},
                  {"cf", "1 - Sim"}, {"calcicms", "1"}, {"calcst", "1"}, {"calcipi", "1"},
                  {"st", "00"}, {"rement", "0"}};
    for (auto it = mais.begin(); it != mais.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

// The product rows' values of one column, in item order.
std::vector<double> Coluna(const SaidaInstall& inst, const QString& coluna)
{
    std::vector<double> v;
    auto rs = inst.banco()->OpenRecordset(
        "select " + coluna + " from nf_corpo where tipoprod = 'P' order by NrItemNF");
    for (; !rs.Eof(); rs.MoveNext())
        v.push_back(rs[0].toDouble());
    return v;
}

// A CFOP of exit with its state switch ("0" inside the state, "1" outside) and sale switch.
void Cfop(const SaidaInstall& inst, const QString& codigo, const QString& estado, const QString& venda)
{
    inst.linha("cfops", {{"cfop", codigo}, {"natop", "NATUREZA " + codigo}, {"tipo", "0 - Saída"},
                         {"estado", estado + " - x"}, {"venda", venda + " - x"}, {"retrem", "0 - Não"},
                         {"rement", "0 - Não"}, {"Icms", "1 - x"}, {"st", "0 - x"}, {"ipi", "0 - x"},
                         {"movimenta", "1 - Sim"}, {"iss", "1 - Sim"}, {"sn", "0"}});
}

}  // namespace

TEST(TotaisJanela, ServicoProcuradoPeloCodigoESalvoComSeusImpostos)
{
    SaidaInstall inst;
    inst.linha("servicos", {{"cdsrv", 1}, {"nmsrv", "INSTALAÇÃO"}, {"un", "HÓRA"}, {"lc", "7.02"},
                            {"pis", 0.5}, {"cofins", 1}});
    inst.linha("servicos", {{"cdsrv", 12}, {"nmsrv", "MANUTENCAO"}, {"un", "H"}, {"lc", "14.01"},
                            {"pis", 0.65}, {"cofins", 3}});
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    AbreNota(w);

    // Typed one character at a time: 1 is a service of its own until the 2 comes.
    w.txtcdsrv->setText(QStringLiteral("1"));
    EXPECT_EQ(w.Text1->text(), QStringLiteral("7.02"));
    EXPECT_EQ(w.txtunsrv->text(), QStringLiteral("HORA"));
    w.txtcdsrv->setText(QStringLiteral("12"));
    EXPECT_EQ(w.txtdssrv->currentText(), QStringLiteral("MANUTENCAO") + QString(30, ' ') + "|12");
    EXPECT_EQ(w.Text2->text(), QStringLiteral("0,65"));
    EXPECT_EQ(w.Text3->text(), QStringLiteral("3"));
    w.txtcdsrv->setText(QStringLiteral("99"));
    EXPECT_TRUE(w.Text1->text().isEmpty());
    EXPECT_TRUE(w.txtdssrv->currentText().isEmpty());
    w.txtcdsrv->setText(QStringLiteral("*"));  // a pattern: the first service
    EXPECT_EQ(w.Text1->text(), QStringLiteral("7.02"));
    w.txtcdsrv->setText(QStringLiteral("1' or '1'='1"));
    EXPECT_TRUE(w.Text1->text().isEmpty());

    // Choosing in the list puts the code part into the code box.
    w.txtdssrv->setEditText(QStringLiteral("MANUTENCAO") + QString(30, ' ') + "|12");
    w.txtdssrv_Click();
    EXPECT_EQ(w.txtcdsrv->text(), QStringLiteral("12"));

    w.txtufcli->setText(QStringLiteral("SP"));
    w.txtufemite->setText(QStringLiteral("SP"));
    Cfop(inst, "5933", "0", "1");
    w.txtcfopsrv->setText(QStringLiteral("5933"));
    w.txtcalcimp->setText(QStringLiteral("1"));
    w.txtiss->setText(QStringLiteral("5"));
    w.txtqtdesrv->setText(QStringLiteral("3"));
    w.txtvrusrv->setText(QStringLiteral("10"));
    w.txtibt->setText(QStringLiteral("13,5"));
    w.txtvdesc->setText(QStringLiteral("0"));
    Var.InfAdicionalItem = QStringLiteral("OBSERVAÇÃO");
    w.Command4_Click();

    auto rs = inst.banco()->OpenRecordset("select * from nf_corpo where tipoprod = 'S'");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_DOUBLE_EQ(rs["vrt"].toDouble(), 30);
    EXPECT_DOUBLE_EQ(rs["vriss"].toDouble(), 1.5);
    EXPECT_DOUBLE_EQ(rs["pis"].toDouble(), 0.2);  // 0,195 in cents
    EXPECT_NEAR(rs["cofins"].toDouble(), 0.9, 1e-12);
    EXPECT_DOUBLE_EQ(rs["vrimp"].toDouble(), 4.05);
    EXPECT_DOUBLE_EQ(rs["pIbtMun"].toDouble(), 13.5);
    EXPECT_DOUBLE_EQ(rs["pIbtEstado"].toDouble(), 0);
    EXPECT_EQ(rs["st"].toString(), QStringLiteral("040"));
    EXPECT_EQ(rs["ncm"].toString(), QStringLiteral("00"));
    EXPECT_EQ(rs["cdbarra"].toString(), QStringLiteral("12"));
    EXPECT_EQ(rs["dspro"].toString(), QStringLiteral("MANUTENCAO") + QString(30, ' '));
    EXPECT_EQ(rs["infocompl"].toString(), QStringLiteral("OBSERVACAO"));
    EXPECT_EQ(rs["exigiss"].toString(), QStringLiteral("1"));

    // The entry is emptied for the next service; the choices stay.
    EXPECT_TRUE(w.txtcdsrv->text().isEmpty());
    EXPECT_TRUE(w.txtvrusrv->text().isEmpty());
    EXPECT_EQ(w.txtibt->text(), QStringLiteral("0"));
    EXPECT_EQ(w.txtvdesc->text(), QStringLiteral("0"));
    EXPECT_EQ(w.txtvrtlsrv->text(), QStringLiteral("R$ 30,00"));
    EXPECT_EQ(w.CfopEstado, QStringLiteral(" "));
}

// The service is saved with the switches of its own CFOP, whatever the products tab's CFOP box
// holds: a product CFOP of sale inside or outside the state typed after it changes nothing.
TEST(TotaisJanela, ServicoGravadoComOsDadosDoSeuProprioCfop)
{
    SaidaInstall inst;
    inst.linha("servicos", {{"cdsrv", 1}, {"nmsrv", "INSTALACAO"}, {"un", "H"}, {"lc", "7.02"}});
    Cfop(inst, "5949", "0", "0");
    Cfop(inst, "5102", "0", "1");
    Cfop(inst, "6102", "1", "1");
    DialogScript dialogs;
    frmsaida w;
    AbreNotaComTotais(w);
    w.txtufcli->setText(QStringLiteral("SP"));
    w.txtufemite->setText(QStringLiteral("SP"));
    int servicos = 0;
    for (const char* produto : {"5102", "6102"}) {
        SCOPED_TRACE(produto);
        w.txtcdsrv->setText(QStringLiteral("1"));
        w.txtcfopsrv->setText(QStringLiteral("5949"));
        w.txtcfop->setText(QString::fromLatin1(produto));
        w.txtqtdesrv->setText(QStringLiteral("1"));
        w.txtvrusrv->setText(QStringLiteral("100"));
        w.txtiss->setText(QStringLiteral("2"));
        w.txtibt->setText(QStringLiteral("0"));
        w.txtvdesc->setText(QStringLiteral("0"));
        w.Command4_Click();
        ++servicos;
        auto rs = inst.banco()->OpenRecordset("select vda, cfop from nf_corpo where tipoprod = 'S' order by rowid desc");
        ASSERT_EQ(rs.RecordCount(), servicos);
        EXPECT_EQ(rs["vda"].toString(), QStringLiteral("0"));
        EXPECT_EQ(rs["cfop"].toString(), QStringLiteral("5949"));
    }
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST(TotaisJanela, ServicoRecusadoNaoGravaNada)
{
    SaidaInstall inst;
    inst.linha("servicos", {{"cdsrv", 5}, {"nmsrv", "FRETE"}, {"un", "UN"}, {"pis", 0}, {"cofins", 0}});
    Cfop(inst, "6933", "1", "1");
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    AbreNota(w);
    w.txtcdsrv->setText(QStringLiteral("5"));
    auto preenche = [&] {
        w.txtcfopsrv->setText(QStringLiteral("6933"));
        w.txtiss->setText(QStringLiteral("2"));
        w.txtqtdesrv->setText(QStringLiteral("1"));
        w.txtvrusrv->setText(QStringLiteral("10"));
        w.txtibt->setText(QStringLiteral("0"));
        w.txtvdesc->setText(QStringLiteral("0"));
    };
    preenche();
    w.txtvrusrv->setText(QStringLiteral("abc"));
    dialogs.expectMsg(QStringLiteral("Dados incompletos!"));
    w.Command4_Click();

    // A discount above the service's value; the whole value is a discount the service takes.
    preenche();
    w.txtufcli->setText(QStringLiteral("RJ"));
    w.txtufemite->setText(QStringLiteral("SP"));
    w.txtvdesc->setText(QStringLiteral("10,01"));
    dialogs.expectMsg(QStringLiteral("O Desconto (R$ 10,01) é maior que o valor do serviço (R$ 10,00)"));
    w.Command4_Click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_corpo where tipoprod = 'S'").toInt(), 0);

    // A CFOP for another state while the recipient is in the issuer's state ("EX" counts too).
    preenche();
    w.txtufcli->setText(QStringLiteral("SP"));
    w.txtufemite->setText(QStringLiteral("SP"));
    dialogs.expectMsg(QStringLiteral("ATENÇÃO !!! DIVERGÊNCIA DE CFOP!!!"));
    w.Command4_Click();
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);

    // A paper invoice of two items that already holds two.
    inst.escreveDados("nf.ini", {"2", "01 - Modelo 1"});
    inst.linha("nf_corpo", Item(1, 1, 10));
    inst.linha("nf_corpo", Item(2, 1, 10));
    w.txtlitemprod->setText(QStringLiteral("2"));
    w.txtufcli->setText(QStringLiteral("RJ"));
    dialogs.expectMsg(QStringLiteral("Quantidade de itens permitido na nf atingido!"));
    w.Command4_Click();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_corpo where tipoprod = 'S'").toInt(), 0);
}

TEST(TotaisJanela, CaixasDeValorDoItem)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    struct Caso {
        QString vru, esperado;
    };
    for (const Caso& c : {Caso{"10", "10,00"}, Caso{"0,5", "0,50"}, Caso{"12,123", "12,123"},
                          Caso{"1,12345678", "1,123457"}, Caso{"1.234,5", "1234,50"}}) {
        w.txtQtde->setText(QStringLiteral("1"));
        w.txtvru->setText(c.vru);
        w.txtvru_LostFocus();
        EXPECT_EQ(w.txtvru->text(), c.esperado);
    }
    w.txtQtde->setText(QStringLiteral("3"));
    w.txtvru->setText(QStringLiteral("0,333"));
    w.txtQtde_LostFocus();
    EXPECT_EQ(w.txtvrt->text(), QStringLiteral("R$ 1,00"));

    // A quantity that is no number changes nothing; a unit price that is none empties the value.
    w.txtQtde->clear();
    w.txtQtde_LostFocus();
    EXPECT_EQ(w.txtvrt->text(), QStringLiteral("R$ 1,00"));
    dialogs.expectMsg(QStringLiteral("Qtde ou Valor Unitário do Produto incorreto!"));
    w.txtQtde->setText(QStringLiteral("2"));
    w.txtvru->clear();
    w.txtvru_LostFocus();
    EXPECT_TRUE(w.txtvrt->text().isEmpty());

    w.txtvrusrv->setText(QStringLiteral("1500"));
    w.txtvrusrv_LostFocus();
    EXPECT_EQ(w.txtvrusrv->text(), QStringLiteral("R$ 1.500,00"));
    dialogs.expectMsg(QStringLiteral("Valor unitário do serviço incorreto!"));
    w.txtvrusrv->setText(QStringLiteral("abc"));
    w.txtvrusrv_LostFocus();
    EXPECT_EQ(w.txtvrusrv->text(), QStringLiteral("abc"));

    w.txtvdesc->setText(QStringLiteral("10"));
    w.txtvdesc_LostFocus();
    EXPECT_EQ(w.txtvdesc->text(), QStringLiteral("R$ 10,00"));
    dialogs.expectMsg(QStringLiteral("Valor do desconto no serviço incorreto!"));
    w.txtvdesc->setText(QStringLiteral("x"));
    w.txtvdesc_LostFocus();
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Atenção"));
}

TEST(TotaisJanela, SeguroEDescontoDaNotaVoltamComASomaDasLinhas)
{
    SaidaInstall inst;
    inst.linha("nf_corpo", Item(1, 1, 100, {{"VRSEG", 0}}));
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    AbreNota(w);
    // The insurance typed goes to the rows, whose sum the box then shows.
    w.txtvrseg->setText(QStringLiteral("10"));
    w.txtvrseg_LostFocus();
    EXPECT_EQ(w.txtvrseg->text(), QStringLiteral("R$ 10,00"));
    EXPECT_EQ(w.txtVrNF->text(), QStringLiteral("R$ 110,00"));
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select VRSEG from nf_corpo").toDouble(), 10);
    dialogs.expectMsg(QStringLiteral("Valor do desconto incorreto!"));
    w.txtvrdesc->clear();
    w.txtVrNF->setText(QStringLiteral("antes"));
    w.txtvrdesc_LostFocus();
    EXPECT_EQ(w.txtVrNF->text(), QStringLiteral("antes"));
}

TEST(TotaisJanela, FreteRateadoSomaOValorERecalculaOsImpostos)
{
    SaidaInstall inst;
    // 1000 of CST 70 with a 10 % base reduction, ICMS 18, ST margin 40 and a CFOP that reduces
    // the ST base; and 2000 without ICMS, with IPI 5 %.
    inst.linha("nf_corpo", Item(1, 10, 100, {{"rbcicms", 10}, {"Icms", 18}, {"iva", 40},
                                             {"rement", "1"}, {"calcipi", "0"}, {"st", "70"}}));
    inst.linha("nf_corpo", Item(2, 1, 2000, {{"Icms", 0}, {"ipi", 5}}));
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    AbreNota(w);
    w.CalculaTotais();
    ASSERT_EQ(w.txtvrtlprodf->text(), QStringLiteral("R$ 3.000,00"));

    dialogs.expectMsg(QStringLiteral("Destacar no ICMS?"), dlg::vbYes);
    w.txtvrfrete->setText(QStringLiteral("150"));
    w.txtvrfrete_LostFocus();
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("AtençãO"));
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(Coluna(inst, "VRFRETE"), (std::vector<double>{50, 100}));
    EXPECT_EQ(w.txtvrf->text(), QStringLiteral("R$ 150,00"));
    EXPECT_EQ(w.txtvrfrete->text(), QStringLiteral("R$ 150,00"));
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicms")[0], 945);
    EXPECT_NEAR(Coluna(inst, "vricms")[0], 170.1, 1e-9);
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicmsst")[0], 1323);
    EXPECT_NEAR(Coluna(inst, "vricmsst")[0], 68.04, 1e-9);
    // The row without ICMS gets none, and its IPI follows the freight in its base.
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicms")[1], 0);
    EXPECT_DOUBLE_EQ(Coluna(inst, "vripi")[1], 105);

    // Answering No takes the freight out of the bases again.
    dialogs.expectMsg(QStringLiteral("Destacar no ICMS?"), dlg::vbNo);
    w.txtvrfrete_LostFocus();
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicms")[0], 900);
    EXPECT_NEAR(Coluna(inst, "vricms")[0], 162, 1e-9);
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicmsst")[0], 1260);
    EXPECT_NEAR(Coluna(inst, "vricmsst")[0], 64.8, 1e-9);
    EXPECT_DOUBLE_EQ(Coluna(inst, "vripi")[1], 100);

    // An empty box changes nothing.
    dialogs.expectMsg(QStringLiteral("Valor do frete incorreto!"));
    w.txtvrfrete->clear();
    w.txtvrfrete_LostFocus();
    EXPECT_EQ(Coluna(inst, "VRFRETE"), (std::vector<double>{50, 100}));
}

TEST(TotaisJanela, FreteSemQuantidadesZeraACaixa)
{
    SaidaInstall inst;
    inst.linha("nf_corpo", Item(1, 1, 10));
    inst.linha("nf_corpo", Item(2, -1, 10));
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    AbreNota(w);
    dialogs.expectMsg(QStringLiteral("Destacar no ICMS?"), dlg::vbYes)
        .expectMsg(QStringLiteral("Erro! Nota não gera financeiro."));
    w.txtvrfrete->setText(QStringLiteral("100"));
    w.txtvrfrete_LostFocus();
    EXPECT_EQ(w.txtvrfrete->text(), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(Coluna(inst, "VRFRETE"), (std::vector<double>{0, 0}));
}

// dados.mdb turned to garbage under the open invoice: the freight typed and left, and F7, meet a
// database failure, which the program's net tells the clerk at every press; the freight stays
// as typed instead of being taken for an invoice without items.
TEST(TotaisJanela, BancoQuebradoEFalhaDoBancoENaoNotaSemItens)
{
    SaidaInstall inst;
    inst.linha("nf_corpo", Item(1, 2, 50));
    DialogScript dialogs;
    frmsaida w;
    AbreNotaComTotais(w);
    ASSERT_TRUE(qtenv::showActive(&w));
    w.SSTab1->setCurrentIndex(3);
    w.txtvrfrete->setFocus();
    qtenv::typeOnScreen(w.txtvrfrete, QStringLiteral("10,00"));
    {
        QFile f(inst.dados() + "dados.mdb");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray(8192, 'x'));
    }
    // What Aplicacao::notify does with the clerk's key presses.
    const auto pressiona = [&](int tecla) {
        aplicacao::EntregaProtegida([&] { return qtenv::keyClick(QApplication::focusWidget(), tecla), true; }, true);
    };
    // The invoice's state is read before anything is spread over its items: what cannot be
    // read is said and nothing is asked nor written.
    dialogs.expectMsg(QStringLiteral("não é um banco de dados válido do sistema"));
    pressiona(Qt::Key_Tab);
    dialogs.verify();
    EXPECT_EQ(w.txtvrfrete->text(), QStringLiteral("R$ 10,00"));

    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        dialogs.expectMsg(QStringLiteral("não é um banco de dados válido do sistema"));
        pressiona(Qt::Key_F7);
        dialogs.verify();
    }
    EXPECT_EQ(dialogs.messages().back().buttons, dlg::vbCritical);
}

TEST(TotaisJanela, OutrasDespesasRateadasSemPerderCentavos)
{
    SaidaInstall inst;
    for (int i = 1; i <= 3; ++i)
        inst.linha("nf_corpo", Item(i, 10, 100, {{"Icms", 18}, {"ipi", 10}, {"iva", 40}, {"st", "10"}}));
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    AbreNota(w);
    w.CalculaTotais();
    dialogs.expectMsg(QStringLiteral("Destacar no ICMS?"), dlg::vbYes);
    w.txtoutrasdesp->setText(QStringLiteral("10"));
    w.txtoutrasdesp_LostFocus();
    EXPECT_EQ(Coluna(inst, "VROUT"), (std::vector<double>{3.34, 3.33, 3.33}));
    EXPECT_EQ(w.txtoutrasdesp->text(), QStringLiteral("R$ 10,00"));
    // Taxed through the item's own rules (IPI on the value, not on the ICMS base), every
    // amount stored in cents, and the totals the sums of those.
    EXPECT_EQ(Coluna(inst, "bcicms"), (std::vector<double>{1003.34, 1003.33, 1003.33}));
    EXPECT_EQ(Coluna(inst, "vricms"), (std::vector<double>{180.6, 180.6, 180.6}));
    EXPECT_EQ(Coluna(inst, "vripi"), (std::vector<double>{100.33, 100.33, 100.33}));
    EXPECT_EQ(Coluna(inst, "bcicmsst"), (std::vector<double>{1545.14, 1545.12, 1545.12}));
    EXPECT_EQ(Coluna(inst, "vricmsst"), (std::vector<double>{97.52, 97.52, 97.52}));
    EXPECT_EQ(w.txtvricms->text(), QStringLiteral("R$ 541,80"));
    EXPECT_EQ(w.txtvripi->text(), QStringLiteral("R$ 300,99"));
    EXPECT_EQ(w.txtbcicmsst->text(), QStringLiteral("R$ 4.635,38"));
    EXPECT_EQ(w.txtvricmsst->text(), QStringLiteral("R$ 292,56"));

    dialogs.expectMsg(QStringLiteral("Valor de outras despesas incorreto!"));
    w.txtoutrasdesp->setText(QStringLiteral("dez"));
    w.txtoutrasdesp_LostFocus();
    EXPECT_EQ(w.txtoutrasdesp->text(), QStringLiteral("dez"));
}

TEST(TotaisJanela, DescontoF7SobreOsItensDeVenda)
{
    SaidaInstall inst;
    inst.linha("nf_corpo", Item(1, 1, 600, {{"Icms", 18}}));
    inst.linha("nf_corpo", Item(2, 1, 400, {{"Icms", 18}, {"rbcicms", 40}}));
    inst.linha("nf_corpo", Item(3, 1, 500, {{"vda", "0"}, {"VRDESC", 7}}));
    DialogScript dialogs;
    frmsaida w;
    AbreNotaComTotais(w);

    w.SSTab1->setCurrentIndex(1);
    dialogs.expectMsg(QStringLiteral("F7 não pode ser acionado aqui!"));
    w.Command18_Click();

    w.SSTab1->setCurrentIndex(3);
    dialogs.queueInput(QStringLiteral("1")).queueInput(QStringLiteral("50"));
    w.Command18_Click();
    EXPECT_EQ(dialogs.inputs()[0].title, QStringLiteral("DESCONTO"));
    EXPECT_EQ(dialogs.inputs()[0].defaultText, QStringLiteral("2"));
    EXPECT_EQ(Coluna(inst, "VRDESC"), (std::vector<double>{30, 20, 7}));
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicms")[0], 570);
    EXPECT_NEAR(Coluna(inst, "vricms")[0], 102.6, 1e-9);
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicms")[1], 228);  // (400 - 20) less 40 %
    EXPECT_EQ(w.txtvrdesc->text(), QStringLiteral("R$ 57,00"));
    EXPECT_EQ(w.SSTab1->currentIndex(), 3);

    // A percentage above 10 asks first; 10 itself does not.
    dialogs.queueInput(QStringLiteral("2")).queueInput(QStringLiteral("10,01"));
    dialogs.expectMsg(QStringLiteral("PERCENTUAL DE DESCONTO ACIMA DE 10"), dlg::vbNo);
    w.Command18_Click();
    EXPECT_EQ(Coluna(inst, "VRDESC"), (std::vector<double>{30, 20, 7}));
    dialogs.queueInput(QStringLiteral("2")).queueInput(QStringLiteral("10"));
    w.Command18_Click();
    EXPECT_EQ(Coluna(inst, "VRDESC"), (std::vector<double>{60, 40, 7}));

    dialogs.queueInput(QStringLiteral("2")).queueInput(QStringLiteral("x"));
    dialogs.expectMsg(QStringLiteral("Percentual informado incorreto!"));
    w.Command18_Click();
    dialogs.queueInput(QStringLiteral("1")).queueInput(QStringLiteral("x"));
    dialogs.expectMsg(QStringLiteral("Valor informado incorreto!"));
    w.Command18_Click();
}

// The ICMS base of an item is its value plus the freight and other expenses the clerk put into
// it ("Destacar no ICMS?" Yes) less the discount, whatever order they were spread in: F freight
// 100 Yes, f freight 100 No, O other expenses 30 Yes, o the same No, D an F7 discount of 50.
TEST(TotaisJanela, BaseDoIcmsSomaTodasAsParcelasEmQualquerOrdem)
{
    struct Caso {
        const char* passos;
        std::vector<double> itens, bases;
    };
    const std::vector<Caso> casos{
        {"FD", {1000}, {1050}},
        {"DF", {1000}, {1050}},
        {"OF", {1000}, {1130}},
        {"FO", {1000}, {1130}},
        {"ODF", {1000}, {1080}},
        {"fD", {1000}, {950}},
        {"Fo", {1000}, {1100}},
        {"FDf", {1000}, {950}},
        {"DFOD", {700, 300}, {756, 324}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.passos);
        SaidaInstall inst;
        for (size_t i = 0; i < c.itens.size(); ++i)
            inst.linha("nf_corpo", Item(double(i + 1), 1, c.itens[i], {{"Icms", 18}}));
        DialogScript dialogs;
        frmsaida w;
        AbreNotaComTotais(w);
        for (const char passo : std::string(c.passos)) {
            w.SSTab1->setCurrentIndex(3);
            const bool sim = std::isupper(static_cast<unsigned char>(passo));
            if (passo == 'D') {
                dialogs.queueInput(QStringLiteral("1")).queueInput(QStringLiteral("50"));
                w.Command18_Click();
                continue;
            }
            dialogs.expectMsg(QStringLiteral("Destacar no ICMS?"), sim ? dlg::vbYes : dlg::vbNo);
            QLineEdit* caixa = std::tolower(static_cast<unsigned char>(passo)) == 'f' ? w.txtvrfrete : w.txtoutrasdesp;
            caixa->setText(caixa == w.txtvrfrete ? QStringLiteral("100") : QStringLiteral("30"));
            if (caixa == w.txtvrfrete)
                w.txtvrfrete_LostFocus();
            else
                w.txtoutrasdesp_LostFocus();
        }
        dialogs.verify();
        EXPECT_EQ(Coluna(inst, "bcicms"), c.bases);
        std::vector<double> icms;
        for (double b : c.bases)
            icms.push_back(std::round(b * 18) / 100);
        EXPECT_EQ(Coluna(inst, "vricms"), icms);
    }
}

TEST(TotaisJanela, DescontoEmDinheiroRepartidoEmCentavos)
{
    SaidaInstall inst;
    for (int i = 1; i <= 3; ++i)
        inst.linha("nf_corpo", Item(i, 1, 1000));
    DialogScript dialogs;
    frmsaida w;
    AbreNotaComTotais(w);
    w.SSTab1->setCurrentIndex(3);
    dialogs.queueInput(QStringLiteral("1")).queueInput(QStringLiteral("100"));
    w.Command18_Click();
    EXPECT_EQ(Coluna(inst, "VRDESC"), (std::vector<double>{33.34, 33.33, 33.33}));
    EXPECT_EQ(w.txtvrdesc->text(), QStringLiteral("R$ 100,00"));

    // As typed on a numeric keypad, pasted, or beyond what any amount holds.
    struct Caso {
        const char* tipo;
        const char* digitado;
        std::vector<double> gravado;  // empty: refused, the shares stay
        const char* recusa = "";
    };
    const char* valor = "Valor informado incorreto!";
    const char* percentual = "Percentual informado incorreto!";
    const std::vector<Caso> casos{
        {"1", "7.50", {2.5, 2.5, 2.5}},
        {"1", "0.1", {0.04, 0.03, 0.03}},
        {"1", "1.234", {411.34, 411.33, 411.33}},
        {"1", "1.234,56", {411.52, 411.52, 411.52}},
        {"1", "R$ 7,50", {2.5, 2.5, 2.5}},
        {"2", "2.5", {25, 25, 25}},
        {"1", "1e300", {}, valor},
        {"1", "9999999999999999", {}, valor},
        {"1", "7.5.0", {}, valor},
        {"2", "1e300", {}, percentual},
        {"2", "1000000000000", {}, percentual},  // a discount no amount holds
        {"1", "3000", {1000, 1000, 1000}},              // the whole of the products
        {"1", "3000,01", {}, "O Desconto (R$ 3.000,01) é maior que o valor dos produtos de venda (R$ 3.000,00)"},
        {"2", "100,01", {}, "O Desconto (R$ 3.000,30)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.digitado);
        const std::vector<double> antes = Coluna(inst, "VRDESC");
        dialogs.queueInput(QString::fromLatin1(c.tipo)).queueInput(QString::fromLatin1(c.digitado));
        if (QString::fromLatin1(c.digitado) == QStringLiteral("1000000000000") ||
            QString::fromLatin1(c.digitado) == QStringLiteral("100,01"))
            dialogs.expectMsg(QStringLiteral("PERCENTUAL DE DESCONTO ACIMA DE 10"), dlg::vbYes);
        if (*c.recusa)
            dialogs.expectMsg(QString::fromUtf8(c.recusa));
        w.Command18_Click();
        EXPECT_EQ(Coluna(inst, "VRDESC"), c.gravado.empty() ? antes : c.gravado);
    }
}

// Many rows of like value: the half cents do not pile up on the last row. The shares are whole
// cents, none below zero, and the boxes show the amount typed.
TEST(TotaisJanela, RateioEmMuitosItensIguaisNaoFicaNegativo)
{
    SaidaInstall inst;
    for (int i = 1; i <= 40; ++i)
        inst.linha("nf_corpo", Item(i, 1, 0.5));
    DialogScript dialogs;
    frmsaida w;
    AbreNotaComTotais(w);
    auto confere = [&inst](const QString& coluna) {
        SCOPED_TRACE(coluna.toStdString());
        const std::vector<double> partes = Coluna(inst, coluna);
        ASSERT_EQ(partes.size(), 40u);
        for (size_t i = 0; i < partes.size(); ++i)
            EXPECT_DOUBLE_EQ(partes[i], i < 20 ? 0.03 : 0.02) << "item " << i + 1;
    };

    dialogs.expectMsg(QStringLiteral("Destacar no ICMS?"), dlg::vbNo);
    w.txtvrfrete->setText(QStringLiteral("1,00"));
    w.txtvrfrete_LostFocus();
    confere("VRFRETE");
    EXPECT_EQ(w.txtvrf->text(), QStringLiteral("R$ 1,00"));

    dialogs.expectMsg(QStringLiteral("Destacar no ICMS?"), dlg::vbNo);
    w.txtoutrasdesp->setText(QStringLiteral("1"));
    w.txtoutrasdesp_LostFocus();
    confere("VROUT");
    EXPECT_EQ(w.txtoutrasdesp->text(), QStringLiteral("R$ 1,00"));

    // 5 % of 20,00.
    w.SSTab1->setCurrentIndex(3);
    dialogs.queueInput(QStringLiteral("2")).queueInput(QStringLiteral("5"));
    w.Command18_Click();
    confere("VRDESC");
    EXPECT_EQ(w.txtvrdesc->text(), QStringLiteral("R$ 1,00"));
    EXPECT_EQ(w.txtVrNF->text(), QStringLiteral("R$ 21,00"));
}

TEST(TotaisJanela, GtinInvalidoMostraOProdutoEAvisaQuemChamou)
{
    SaidaInstall inst;
    inst.linha("nf_corpo", Item(1, 1, 10));
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    AbreNota(w);
    ASSERT_TRUE(w.CalculaTotais());
    EXPECT_EQ(w.txtVrNF->text(), QStringLiteral("R$ 10,00"));
    inst.linha("nf_corpo", Item(2, 1, 20, {{"cdgtin", "7891234567890"}, {"dspro", "PARAFUSO"}}));
    QString texto;
    dialogs.onModal<frmmsg>([&](frmmsg& m) {
        texto = m.Label2->text();
        return 0;
    });
    EXPECT_FALSE(w.CalculaTotais());
    EXPECT_EQ(texto, QStringLiteral("ERRO NO Cód. CEAN DO PRODUTO ABAIXO:\nPARAFUSO"));  // the window shows CR LF as a line break
    EXPECT_EQ(w.txtVrNF->text(), QStringLiteral("R$ 10,00"));
    EXPECT_DOUBLE_EQ(w.ProximoItemNF, 3);
}
