// What an exit to another state changes in an item's ICMS besides the rate between the states:
// the ICMS-ST margin adjusted for the two states' rates (Convênio ICMS 142/2018 cl. 11ª) and the
// load Convênio ICMS 52/91 sets by direction for its machines, worked by hand, in the item-tax
// routine and through the invoice window.
#include "invoice/cargas_interestaduais.h"
#include "invoice/impostos_item.h"
#include "invoice/saida_quadro.h"
#include "itens_fixture.h"

#include <string>

namespace {

// 10 x 100,00 (or the value given) of CST 10 with the register's margin, ICMS, ST and IPI computed.
saida::EntradaImpostosItem ItemSt(double valor, double ipi, double margem, const QString& situacao)
{
    saida::EntradaImpostosItem e;
    e.valor = valor;
    e.aliqIcms = 18;
    e.aliqIpi = ipi;
    e.ivaCadastro = margem;
    e.iva = margem;
    e.calculo = "111";
    e.situacao = situacao;
    e.reduzBaseSt = "0";
    e.quantidade = 10;
    return e;
}

// The same item leaving MG for ufDestino, bound by the rate between the states, its ST taxed at
// the destination's internal rate.
saida::EntradaImpostosItem Para(saida::EntradaImpostosItem e, const QString& ufDestino, double entre, double interna)
{
    e.ufOrigem = "MG";
    e.ufDestino = ufDestino;
    e.interestadual = true;
    e.aliqInterestadual = entre;
    e.aliqIcmsSt = interna;
    return e;
}

}  // namespace

// MVA ajustada = [(1 + MVA original) x (1 - ALQ inter) / (1 - ALQ intra)] - 1 (Convênio ICMS
// 142/2018 cl. 11ª; RICMS/SC Anexo 3 art. 159 II b; RICMS/BA art. 289), in percent to two
// decimals; ALQ intra the destination's internal rate without its poverty fund, the rate the ST
// is taxed at (the fund goes apart, as FCP-ST on the same base). An MG company of the normal
// regime sells item 1102 (CST 10, margin 40 %, IPI 10 %) 10 x 100,00 under 6401: the ST base is
// (1.000 + 100 of IPI) x (1 + margin), the ST that base at the destination's rate less the own
// ICMS at the rate between the states.
TEST(CargasInterestaduais, MargemAjustadaPelasAliquotasDosDoisEstados)
{
    struct Caso {
        const char* nome;
        saida::EntradaImpostosItem e;
        double iva, vricms, bcicmsst, vricmsst;
    };
    const auto item1102 = ItemSt(1000, 10, 40, "10");
    // Brake pads (8708.30) to SP at the protocol's 71,78 % (Protocolo ICMS 41/2008), 12 x 100,00
    // with IPI 5 %: 1,7178 x 0,88 / 0,82 = 1,843493 -> 84,35 %; base 1.260 x 1,8435 = 2.322,81,
    // ST 2.322,81 x 18 % - 144,00 = 274,11 (274,1058), where the original margin gave 245,60.
    const auto pastilhas = ItemSt(1200, 5, 71.78, "10");
    const Caso casos[] = {
        // SC 17 %, 12 % between them: 1,4 x 0,88 / 0,83 = 1,484337 -> 48,43 %; 1.100 x 1,4843 =
        // 1.632,73; 1.632,73 x 17 % - 120,00 = 157,56 (157,5641), not 141,80 at the original 40 %.
        {"SC", Para(item1102, "SC", 12, 17), 48.43, 120, 1632.73, 157.56},
        // BA 20,5 % (its 2 % fund apart), 7 % from the Southeast: 1,4 x 0,93 / 0,795 = 1,637736 ->
        // 63,77 %; 1.100 x 1,6377 = 1.801,47; x 20,5 % - 70,00 = 299,30 (299,30135), not 245,70.
        {"BA", Para(item1102, "BA", 7, 20.5), 63.77, 70, 1801.47, 299.30},
        {"pastilhas SP", Para(pastilhas, "SP", 12, 18), 84.35, 144, 2322.81, 274.11},
        // Imported goods at 4 % (Resolução do Senado 13/2012) to SC: 1,4 x 0,96 / 0,83 =
        // 1,619277 -> 61,93 %; 1.100 x 1,6193 = 1.781,23; x 17 % - 40,00 = 262,81 (262,8091).
        {"importada 4%", Para(item1102, "SC", 4, 17), 61.93, 40, 1781.23, 262.81},
        // A Simples Nacional sender (CSOSN 202) applies the original margin (cl. 11ª): 1.540,00 x
        // 17 % less the 120,00 its own operation would carry = 141,80.
        {"Simples", Para(ItemSt(1000, 10, 40, "202"), "SC", 12, 17), 40, 0, 1540, 141.80},
        // Inside MG nothing is adjusted: 1.540,00 x 18 % - 180,00 = 97,20.
        {"dentro de MG", item1102, 40, 180, 1540, 97.20},
        // A destination whose internal rate is not above the rate between the states keeps the
        // original margin: 1.540,00 x 12 % - 120,00 = 64,80.
        {"interna igual", Para(item1102, "SC", 12, 12), 40, 120, 1540, 64.80},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto t = saida::CalculaImpostosItem(c.e);
        EXPECT_DOUBLE_EQ(t.iva, c.iva);
        EXPECT_DOUBLE_EQ(t.vricms, c.vricms);
        EXPECT_DOUBLE_EQ(t.bcicmsst, c.bcicmsst);
        EXPECT_DOUBLE_EQ(t.vricmsst, c.vricmsst);
    }
    // A margin the clerk typed (no register's margin behind it) stands: 1.100 x 1,30 = 1.430,00,
    // x 17 % - 120,00 = 123,10.
    auto digitada = Para(item1102, "SC", 12, 17);
    digitada.ivaCadastro = 0;
    digitada.iva = 30;
    const auto t = saida::CalculaImpostosItem(digitada);
    EXPECT_DOUBLE_EQ(t.iva, 30);
    EXPECT_DOUBLE_EQ(t.vricmsst, 123.10);

    // The formula at its edges: no margin at all still adjusts (0,88 / 0,83 - 1 = 6,02 %); the
    // largest rates keep it; rates out of range leave it.
    EXPECT_DOUBLE_EQ(saida::MargemStAjustada(0, 12, 17), 6.02);
    EXPECT_DOUBLE_EQ(saida::MargemStAjustada(100, 4, 35), 195.38);  // 2 x 0,96 / 0,65 = 2,953846
    EXPECT_DOUBLE_EQ(saida::MargemStAjustada(40, 12, 0), 40);
    EXPECT_DOUBLE_EQ(saida::MargemStAjustada(40, 0, 17), 40);
    EXPECT_DOUBLE_EQ(saida::MargemStAjustada(40, 12, 100), 40);
    EXPECT_DOUBLE_EQ(saida::MargemStDaOperacao(40, "10", 0, 17), 40);  // no rate between states
}

// Convênio ICMS 52/91 cl. 1ª (Anexo I): the load is 5,14 % from the South and Southeast but ES to
// the North, Northeast, Centre-West and ES, 8,80 % in the other interstate operations and inside
// the state. A lathe (8458.11) of 10 x 100,00, CST 20, whose register keeps MG's 18 % and the
// 51,11 % reduction that gives the internal 8,80 %: the reduction of each direction is
// (1 - load / rate) to two decimals (RICMS/MG Anexo IV item 16: 26,67 % at 12 %, 26,57 % at 7 %).
TEST(CargasInterestaduais, MaquinaDoConvenio5291PelaCargaDaDirecao)
{
    struct Caso {
        const char *nome, *de, *para;
        double aliquota, reducao, entre;
        double rbc, bcicms, vricms;
    };
    const Caso casos[] = {
        // MG -> SC at 12 %: 26,67 %, base 733,30, ICMS 88,00 (87,996); the register's 51,11 % would
        // give 58,67.
        {"MG-SC", "MG", "SC", 18, 51.11, 12, 26.67, 733.30, 88.00},
        // MG -> BA at 7 %: 26,57 %, base 734,30, ICMS 51,40 (51,401), not 34,22.
        {"MG-BA", "MG", "BA", 18, 51.11, 7, 26.57, 734.30, 51.40},
        // Inside MG the register's reduction stands: 488,90 x 18 % = 88,00.
        {"MG-MG", "MG", "MG", 18, 51.11, 0, 51.11, 488.90, 88.00},
        // ES to BA is no exit from the South and Southeast of the 5,14 %: 12 %, 8,80 %.
        {"ES-BA", "ES", "BA", 17, 48.24, 12, 26.67, 733.30, 88.00},
        // BA (20,5 %, 57,07 % giving 8,80) to SP: the other interstate operations, 8,80 %.
        {"BA-SP", "BA", "SP", 20.5, 57.07, 12, 26.67, 733.30, 88.00},
        // SP to ES at 7 %: 5,14 %.
        {"SP-ES", "SP", "ES", 18, 51.11, 7, 26.57, 734.30, 51.40},
        // An imported machine at 4 % (Resolução do Senado 13/2012) is below either load: no
        // reduction, 40,00.
        {"importada", "MG", "SC", 18, 51.11, 4, 0, 1000, 40},
        // A row already taxed for SC (12 %, 26,67 %) whose recipient moves to BA: 5,14 % again.
        {"SC depois BA", "MG", "BA", 12, 26.67, 7, 26.57, 734.30, 51.40},
        // A reduction that is no load of the convention (a third off) stays: 666,70 x 12 % = 80,00.
        {"outra reducao", "MG", "SC", 18, 33.33, 12, 33.33, 666.70, 80.00},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        saida::EntradaImpostosItem e;
        e.valor = 1000;
        e.aliqIcms = c.aliquota;
        e.reducao = c.reducao;
        e.calculo = "100";
        e.situacao = "20";
        e.ufOrigem = c.de;
        e.ufDestino = c.para;
        e.interestadual = c.entre > 0;
        e.aliqInterestadual = c.entre;
        const auto t = saida::CalculaImpostosItem(e);
        EXPECT_DOUBLE_EQ(t.reducao, c.rbc);
        EXPECT_DOUBLE_EQ(t.bcicms, c.bcicms);
        EXPECT_DOUBLE_EQ(t.vricms, c.vricms);
    }
    EXPECT_FALSE(saida::CargaDoConvenio5291("MG", "EX", 18, 51.11));
    EXPECT_FALSE(saida::CargaDoConvenio5291("", "SC", 18, 51.11));
    EXPECT_FALSE(saida::CargaDoConvenio5291("MG", "SC", 0, 0));
    EXPECT_DOUBLE_EQ(saida::ReducaoParaCarga(8.80, 8.80), 0);
}

namespace {

// An MG company of the normal regime: item 1102 under ST (margin 40 %, IPI 10 %) and a lathe of
// Convênio ICMS 52/91 (51,11 % off MG's 18 %), with the CFOPs of their sales to other states.
struct InterestadualInstall : ItensInstall {
    InterestadualInstall()
    {
        produto({{"cdbarra", "1102"}, {"dspro", "REGISTRO DE GAVETA"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                 {"ncm", "84818092"}, {"st", "10"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 40},
                 {"ipi", 10}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                 {"peribt", 10}, {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", "1000100"}});
        produto({{"cdbarra", "TORNO"}, {"dspro", "TORNO MECANICO"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                 {"ncm", "84581199"}, {"st", "20"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 51.11}, {"iva", 0},
                 {"ipi", 0}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                 {"peribt", 10}, {"venda", 100}, {"qtde", 100}, {"origem", "0"}});
        for (const char* ncm : {"84818092", "84581199"})
            linha("indibt", {{"ncm", ncm}, {"tribnac", 13.45}, {"tribimp", 20}, {"pestado", 5}, {"pfederal", 8.45},
                             {"pimportado", 15}, {"pmun", 0}});
        cfop("6401", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
        cfop("6101", "0 - Saída", "1 - Sim", "1 - Sim", "100", "1 - Sim");
        cfop("5101", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
    }
    double coluna(const char* nome) const
    {
        return banco()->Scalar(QStringLiteral("select %1 from nf_corpo where tipoprod = 'P'").arg(nome)).toDouble();
    }
};

// 10 x 100,00 of the product keyed and saved ("SALVAR"); the margin typed first where one is given.
void Salva(frmsaida& w, const QString& codigo, const QString& cfop, const QString& margem = {})
{
    w.txtCdPro->setText(codigo);
    w.txtcfop->setText(cfop);
    if (!margem.isEmpty()) {
        w.txtiva->selectAll();
        w.txtiva->del();
        Digita(w.txtiva, margem);
    }
    w.txtQtde->setText("10");
    w.txtvru->setText("100,00");
    w.txtvrt->setText("1.000,00");
    w.Command1_Click();
}

}  // namespace

// The sale to SC keyed in the invoice window: the "% IVA" box shows 48,43 once the CFOP is given,
// the item is taxed at it (ST 157,56) and keeps the register's 40 % to adjust it again; an F7
// discount of 100,00 taxes it again at 48,43 % ((900 + 90) x 1,4843 = 1.469,46, x 17 % - 108,00 =
// 141,81). A margin the clerk types (45 %) is kept: 1.100 x 1,45 = 1.595,00, x 17 % - 120 = 151,15.
TEST(CargasInterestaduais, JanelaMostraEGravaAMargemAjustada)
{
    InterestadualInstall inst;
    CabecalhoDaNota(inst, "MG", "SC");
    {
        DialogScript dialogs;
        auto w = AbreNota();
        w->txtufemite->setText("MG");
        w->txtufcli->setText("SC");
        w->txtCdPro->setText("1102");
        EXPECT_DOUBLE_EQ(saida::ValorTexto(w->txtiva->text()), 40);
        w->txtcfop->setText("6401");
        EXPECT_DOUBLE_EQ(saida::ValorTexto(w->txtiva->text()), 48.43);
        Salva(*w, "1102", "6401");
        dialogs.verify();
        ASSERT_EQ(inst.itens(), 1);
        EXPECT_DOUBLE_EQ(inst.coluna("iva"), 48.43);
        EXPECT_DOUBLE_EQ(inst.coluna("ivacad"), 40);
        EXPECT_DOUBLE_EQ(inst.coluna("picmsst"), 17);
        EXPECT_DOUBLE_EQ(inst.coluna("bcicmsst"), 1632.73);
        EXPECT_DOUBLE_EQ(inst.coluna("vricmsst"), 157.56);
        for (int i = 0; i < w->SSTab1->count(); ++i)
            w->SSTab1->setTabEnabled(i, true);
        w->SSTab1->setCurrentIndex(3);
        dialogs.queueInput("1").queueInput("100");
        w->Command18_Click();
        EXPECT_DOUBLE_EQ(inst.coluna("VRDESC"), 100);
        EXPECT_DOUBLE_EQ(inst.coluna("iva"), 48.43);
        EXPECT_DOUBLE_EQ(inst.coluna("vricmsst"), 141.81);
    }
    inst.banco()->Execute("delete from nf_corpo");
    {
        DialogScript dialogs;
        auto w = AbreNota();
        w->txtufemite->setText("MG");
        w->txtufcli->setText("SC");
        Salva(*w, "1102", "6401", "45");
        dialogs.verify();
        EXPECT_DOUBLE_EQ(inst.coluna("iva"), 45);
        EXPECT_DOUBLE_EQ(inst.coluna("ivacad"), 0);
        EXPECT_DOUBLE_EQ(inst.coluna("vricmsst"), 151.15);
    }
}

// The lathe keyed in the invoice window: to SC the row declares 26,67 % off the 12 % and ICMS
// 88,00; to BA 26,57 % off the 7 % and 51,40; inside MG the register's 51,11 % and 88,00.
TEST(CargasInterestaduais, JanelaTaxaAMaquinaPelaCargaDaDirecao)
{
    InterestadualInstall inst;
    const struct {
        const char *uf, *cfop;
        double icms, rbc, bcicms, vricms;
    } casos[] = {{"SC", "6101", 12, 26.67, 733.30, 88.00},
                 {"BA", "6101", 7, 26.57, 734.30, 51.40},
                 {"MG", "5101", 18, 51.11, 488.90, 88.00}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.uf);
        inst.banco()->Execute("delete from nf_corpo");
        CabecalhoDaNota(inst, "MG", c.uf);
        DialogScript dialogs;
        auto w = AbreNota();
        w->txtufemite->setText("MG");
        w->txtufcli->setText(c.uf);
        Salva(*w, "TORNO", c.cfop);
        dialogs.verify();
        ASSERT_EQ(inst.itens(), 1);
        EXPECT_DOUBLE_EQ(inst.coluna("Icms"), c.icms);
        EXPECT_DOUBLE_EQ(inst.coluna("rbcicms"), c.rbc);
        EXPECT_DOUBLE_EQ(inst.coluna("bcicms"), c.bcicms);
        EXPECT_DOUBLE_EQ(inst.coluna("vricms"), c.vricms);
    }
}
