// The item entry of the invoice window under a deferral of the ICMS (CST 51) and a discount, as
// the clerk keys them: the CFOP's "% Diferimento" leaves the item owing only the ICMS not
// deferred, and an F7 discount comes off the PIS and COFINS base as it comes off the ICMS base.
// Every value below is worked by hand from the rates typed.
#include "invoice/impostos_item.h"
#include "itens_fixture.h"

#include <QTabWidget>

namespace {

double Coluna(const ItensInstall& inst, const char* coluna, const QString& codigo)
{
    return inst.banco()->Scalar(QString("select %1 from nf_corpo where cdbarra = ?").arg(coluna), {codigo}).toDouble();
}

// F7 with a discount in money over the invoice's sale items.
void Desconto(frmsaida& w, DialogScript& dialogs, const QString& valor)
{
    w.SSTab1->setTabEnabled(3, true);
    w.SSTab1->setCurrentIndex(3);
    dialogs.queueInput("1").queueInput(valor);
    w.Command18_Click();
}

}  // namespace

// 10 units of 185,00 under CST 51, CFOP 5101 deferring 33,33 %: ICMS of the operation
// 1.850,00 x 18 % = 333,00; deferred 333,00 x 33,33 % = 110,9889 -> 110,99; due 222,01.
// An F7 discount of 50,00: base 1.800,00, operation 324,00, deferred 107,9892 -> 107,99, due
// 216,01; PIS 1.800,00 x 1,65 % = 29,70 and COFINS x 7,6 % = 136,80.
TEST(ItensDiferimento, Cst51DeixaDevidoSoOIcmsNaoDiferido)
{
    ItensInstall inst;
    inst.produto({{"cdbarra", "7895"}, {"dspro", "FARELO DE SOJA"}, {"un", "SC"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "23040010"}, {"st", "51"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 0}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 185}, {"qtde", 100}, {"origem", "0"}});
    inst.linha("indibt", {{"ncm", "23040010"}, {"tribnac", 0}});
    inst.cfop("5101", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
    inst.banco()->Execute("update cfops set pdif = 33.33 where cfop = '5101'");
    DialogScript dialogs;
    auto w = AbreNota();
    w->show();
    w->txtCdPro->setText("7895");
    w->txtcfop->setText("5101");
    w->txtQtde->setText("10");
    w->txtvru->setText("185,00");
    w->txtvrt->setText("1.850,00");
    w->Command1->click();
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicms", "7895"), 1850);
    EXPECT_DOUBLE_EQ(Coluna(inst, "pdif", "7895"), 33.33);
    EXPECT_NEAR(Coluna(inst, "vricms", "7895"), 222.01, 1e-9);
    EXPECT_NEAR(Coluna(inst, "pis", "7895"), 30.53, 1e-9);  // 30,525

    Desconto(*w, dialogs, "50");
    EXPECT_DOUBLE_EQ(Coluna(inst, "VRDESC", "7895"), 50);
    EXPECT_DOUBLE_EQ(Coluna(inst, "bcicms", "7895"), 1800);
    EXPECT_NEAR(Coluna(inst, "vricms", "7895"), 216.01, 1e-9);
    EXPECT_NEAR(Coluna(inst, "pis", "7895"), 29.7, 1e-9);
    EXPECT_NEAR(Coluna(inst, "cofins", "7895"), 136.8, 1e-9);
}

// The clerk's F7 discount of 50,00 on an item of 1.000,00: PIS and COFINS on 950,00 (an
// unconditional discount is outside their base): 950,00 x 1,65 % = 15,675 -> 15,68 and
// 950,00 x 7,6 % = 72,20. A CFOP without deferral leaves a CST 51 item owing all of its ICMS.
TEST(ItensDiferimento, DescontoF7SaiDaBaseDoPisEDaCofins)
{
    ItensInstall inst;
    DialogScript dialogs;
    auto w = AbreNota();
    w->show();
    PreencheItem(*w);
    w->txtQtde->setText("40");
    w->txtvru->setText("25,00");
    w->txtvrt->setText("1.000,00");
    w->Command1->click();
    ASSERT_EQ(inst.itens(), 1);
    EXPECT_NEAR(Coluna(inst, "pis", "7891"), 16.5, 1e-9);
    EXPECT_NEAR(Coluna(inst, "cofins", "7891"), 76, 1e-9);

    Desconto(*w, dialogs, "50");
    EXPECT_DOUBLE_EQ(Coluna(inst, "VRDESC", "7891"), 50);
    EXPECT_NEAR(Coluna(inst, "pis", "7891"), 15.68, 1e-9);
    EXPECT_NEAR(Coluna(inst, "cofins", "7891"), 72.2, 1e-9);
    EXPECT_NEAR(Coluna(inst, "vricms", "7891"), 171, 1e-9);  // 950,00 x 18 %
}

// A row saved before the PIS and COFINS codes were kept (no code, a rate) keeps being taxed when
// a share taxes it again: 1.000,00 less 50,00 at 1,65 % and 7,6 % gives 15,68 and 72,20; a row
// without code nor rate stays untaxed.
TEST(ItensDiferimento, LinhaSemCodigoDoPisContinuaTributadaPelaAliquota)
{
    ItensInstall inst;
    inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000123"}, {"tipoprod", "P"}, {"NrItemNF", 1}, {"cdbarra", "7891"},
                            {"qtde", 40}, {"vru", 25}, {"vrt", 1000}, {"VRDESC", 50}, {"st", "00"}, {"calcicms", "1"},
                            {"Icms", 18}, {"PPIS", 1.65}, {"pis", 16.5}, {"PCOFINS", 7.6}, {"cofins", 76}});
    inst.linha("nf_corpo", {{"serie", "001"}, {"nfnr", "000123"}, {"tipoprod", "P"}, {"NrItemNF", 2}, {"cdbarra", "7892"},
                            {"qtde", 1}, {"vru", 10}, {"vrt", 10}, {"st", "00"}});
    auto rs = inst.banco()->OpenRecordset("select * from nf_corpo order by NrItemNF");
    for (; !rs.Eof(); rs.MoveNext()) {
        rs.Edit();
        saida::RecalculaImpostos(rs);
        rs.Update();
    }
    EXPECT_NEAR(Coluna(inst, "pis", "7891"), 15.68, 1e-9);
    EXPECT_NEAR(Coluna(inst, "cofins", "7891"), 72.2, 1e-9);
    EXPECT_DOUBLE_EQ(Coluna(inst, "pis", "7892"), 0);
}
