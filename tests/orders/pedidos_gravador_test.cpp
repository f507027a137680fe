// The item writer of the order billing: every work line through the invoice's item save, its
// taxes, its stock, and the billing as one unit of work.
#include "orders/gravador_itens.h"
#include "orders/pedido_trabalho.h"
#include "pedidos_fixture.h"
#include "invoice/impostos_item.h"
#include "support/captura_compra.h"

struct GravadorInstall : PedidosInstall {
    db::DatabasePtr t = pedidos::BancoTrabalho();
    GravadorInstall()
    {
        cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
        linha("faturas", {{"nfnr", "1"}, {"serie", "1"}, {"fatnr", "1A"}, {"valor", 9}});
    }
    // A work line of product 7891 (CST 00), 1 unit of 100, CFOP 5102, with the columns given.
    void linhaTrabalho(const QVariantMap& colunas) const
    {
        QVariantMap c{{"cdpro", "7891"}, {"dspro", "PARAFUSO"}, {"un", "UN"}, {"ncm", "73181500"}, {"origem", "0"},
                      {"Cst", "00"},     {"cfop", "5102"},      {"Icms", 18},  {"cstpis", "1"},     {"pis", 1.65},
                      {"cstcf", "1"},    {"cofins", 7.6},       {"qtde", 1},   {"vrun", 100},       {"vrtl", 100},
                      {"cdgtin", "7891000100103"}};
        for (auto it = colunas.begin(); it != colunas.end(); ++it)
            c[it.key()] = it.value();
        auto rs = t->OpenRecordset("select * from corponf where 0 = 1");
        rs.AddNew();
        for (auto it = c.begin(); it != c.end(); ++it)
            rs[it.key()] = it.value();
        rs.Update();
    }
    pedidos::Faturamento faturamento(std::optional<QString> pedido = QString("123")) const
    {
        pedidos::Faturamento f;
        f.nota = {"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 2), 1.25, "SP", "SP"};
        f.pedido = pedido;
        f.parcelas = QList<pedidos::Parcela>{{QDate(2026, 7, 1), 100, "123-1"}};
        return f;
    }
    pedidos::ResultadoGravacao fatura() const { return pedidos::FaturaTrabalho(*t, faturamento()); }
    double col(const QString& c, int nr = 1) const
    {
        return banco()->Scalar("select " + c + " from nf_corpo where NrItemNF = ?", {nr}).toDouble();
    }
    QString txt(const QString& c, int nr = 1) const
    {
        return banco()->Scalar("select " + c + " from nf_corpo where NrItemNF = ?", {nr}).toString();
    }
};

// Every layout bills the same taxes as the invoice window: the ST base is the value (with its IPI)
// where the CFOP does not reduce it, whatever the line's own ICMS base; the own ICMS, where there
// is one, is deducted from the ST (none under CST 30, whose own operation bears none).
TEST(PedidosGravador, ImpostosDaLinhaPelaRotinaDoItem)
{
    struct Caso {
        const char* cfop;
        const char* cst;
        double icms, rbc, iva;
        double bc, vicms, bcst, vst;
    };
    // rbc is the share taken off the base, as the invoice's item entry and the NF-e writer read it.
    const std::vector<Caso> casos{
        {"5403", "10", 18, 0, 40, 100, 18, 140, 7.2},
        {"5403", "70", 18, 50, 40, 50, 9, 140, 16.2},             // 25,20 - 9,00
        {"5403", "70", 18, 41.67, 40, 58.33, 10.5, 140, 14.7},    // 41.67 % off: 58.33 stays; 25,20 - 10,4994
        {"5403", "70", 18, 100, 40, 0, 0, 140, 25.2},             // the whole base taken off
        {"5401", "10", 18, 0, 40, 0, 0, 140, 25.2},               // the CFOP computes no ICMS
        {"5403", "10", 0, 0, 40, 0, 0, 140, 0},                   // ICMS rate 0
        {"5403", "30", 18, 0, 40, 0, 0, 140, 25.2},              // an own operation exempt: nothing to deduct
        {"5102", "00", 18, 0, 0, 100, 18, 0, 0},
        {"5102", "00", 0, 0, 0, 0, 0, 0, 0},
        {"5405", "60", 18, 0, 40, 0, 0, 0, 0},
        {"5102", "20", 12, 50, 0, 50, 6, 0, 0},
    };
    struct Layout {
        const char* nome;
        pedidos::ConfigGravador config;
    };
    for (const Layout& layout : {Layout{"1", pedidos::ConfigGravador::Layout1()},
                                 Layout{"2", pedidos::ConfigGravador::Layout2()},
                                 Layout{"3", pedidos::ConfigGravador::Layout3()},
                                 Layout{"4", pedidos::ConfigGravador::Layout4()},
                                 Layout{"5", pedidos::ConfigGravador::Layout5()},
                                 Layout{"6", pedidos::ConfigGravador::Layout6()}}) {
        GravadorInstall inst;
        // ST computed without ICMS.
        inst.cfop("5401", "0 - Saída", "0 - Não", "1 - Sim", "010", "1 - Sim");
        for (const Caso& c : casos)
            inst.linhaTrabalho({{"cfop", c.cfop}, {"Cst", c.cst}, {"Icms", c.icms}, {"rbc", c.rbc}, {"iva", c.iva}});
        pedidos::Faturamento f = inst.faturamento();
        f.config = layout.config;
        ASSERT_TRUE(pedidos::FaturaTrabalho(*inst.t, f).ok()) << layout.nome;
        int nr = 0;
        for (const Caso& c : casos) {
            ++nr;
            const std::string caso = std::string("layout ") + layout.nome + " " + c.cfop + "/" + c.cst + "/" +
                                     std::to_string(c.icms) + "/" + std::to_string(c.rbc);
            EXPECT_DOUBLE_EQ(inst.col("bcicms", nr), c.bc) << caso;
            EXPECT_DOUBLE_EQ(inst.col("vricms", nr), c.vicms) << caso;
            EXPECT_DOUBLE_EQ(inst.col("bcicmsst", nr), c.bcst) << caso;
            EXPECT_DOUBLE_EQ(inst.col("vricmsst", nr), c.vst) << caso;
            EXPECT_DOUBLE_EQ(inst.col("pis", nr), 1.65) << caso;
            EXPECT_DOUBLE_EQ(inst.col("cofins", nr), 7.6) << caso;
            EXPECT_DOUBLE_EQ(inst.col("vripi", nr), 0) << caso;
            EXPECT_DOUBLE_EQ(inst.col("rbcicms", nr), c.rbc) << caso;
        }
    }
}

// Every layout bills PIS and COFINS by the invoice's own day: 100,00 at 1,65 % and 7,6 % (code
// 01) on 31/12/2026; nothing, under code 08 and no rate, on 01/01/2027, when both ended (EC
// 132/2023, ADCT art. 126 II; LC 214/2025).
TEST(PedidosGravador, PisECofinsPeloDiaDaNota)
{
    for (const auto& [nome, config] : {std::pair{"1", pedidos::ConfigGravador::Layout1()},
                                       std::pair{"2", pedidos::ConfigGravador::Layout2()},
                                       std::pair{"3", pedidos::ConfigGravador::Layout3()},
                                       std::pair{"4", pedidos::ConfigGravador::Layout4()},
                                       std::pair{"5", pedidos::ConfigGravador::Layout5()},
                                       std::pair{"6", pedidos::ConfigGravador::Layout6()}}) {
        for (const QDate& dia : {QDate(2026, 12, 31), QDate(2027, 1, 1)}) {
            SCOPED_TRACE(std::string("layout ") + nome + " " + dia.toString(Qt::ISODate).toStdString());
            const bool contribui = dia.year() == 2026;
            GravadorInstall inst;
            inst.linhaTrabalho({});
            pedidos::Faturamento f = inst.faturamento();
            f.nota.dte = f.nota.dts = dia;
            f.config = config;
            ASSERT_TRUE(pedidos::FaturaTrabalho(*inst.t, f).ok());
            EXPECT_DOUBLE_EQ(inst.col("pis"), contribui ? 1.65 : 0);
            EXPECT_DOUBLE_EQ(inst.col("cofins"), contribui ? 7.6 : 0);
            EXPECT_DOUBLE_EQ(inst.col("PPIS"), contribui ? 1.65 : 0);
            EXPECT_EQ(inst.txt("cstpis") + "|" + inst.txt("cstcf"), contribui ? "1|1" : "08|08");
        }
    }
}

TEST(PedidosGravador, ColunasDaLinhaECreditoDoSimples)
{
    GravadorInstall inst;
    inst.linhaTrabalho({{"Cst", "101"}, {"vrtl", 200}, {"qtde", 2}, {"vrun", 1.234567}, {"xNPed", "PC-7"},
                        {"xnitped", "3"}, {"peribt", 10}, {"pibtest", 4}, {"pIbtFed", 6}, {"pesob", 1.5}});
    inst.linhaTrabalho({{"Cst", "102"}, {"vrtl", 10.456}});
    ASSERT_TRUE(inst.fatura().ok());
    EXPECT_DOUBLE_EQ(inst.col("icmSN"), 1.25);
    EXPECT_DOUBLE_EQ(inst.col("vrcred"), 2.5);
    EXPECT_DOUBLE_EQ(inst.col("icmSN", 2), 0);
    EXPECT_DOUBLE_EQ(inst.col("vrcred", 2), 0);
    EXPECT_DOUBLE_EQ(inst.col("vru"), 1.2346);
    EXPECT_DOUBLE_EQ(inst.col("vrt", 2), 10.46);
    EXPECT_DOUBLE_EQ(inst.col("vrimp"), 20);
    EXPECT_EQ(inst.txt("xNPed") + "/" + inst.txt("xnitped"), "PC-7/3");
    EXPECT_EQ(inst.txt("cf") + inst.txt("ok") + inst.txt("tipoprod") + inst.txt("tipop") + inst.txt("movest"),
              "1 - SimNP01");
    EXPECT_EQ(inst.txt("dte") + " " + inst.txt("dts"), "2026-06-01 2026-06-02");
    EXPECT_DOUBLE_EQ(inst.col("pIbtEstado") + inst.col("pIbtFed") * 10 + inst.col("pesob") * 100, 4 + 60 + 150);
    // Numbered after the invoice's own items, as the invoice window numbers them.
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(cast(NrItemNF as integer), ',') from nf_corpo").toString(), "1,2");
}

TEST(PedidosGravador, MonofasicoPorPrefixoDoNcmESemGtin)
{
    for (const bool ligado : {true, false}) {
        GravadorInstall inst;
        inst.linha("ncmmono", {{"ncm", "7318"}});
        Var.LeiMonofasica = ligado ? "1" : "0";
        Var.CstPisMono = "4";
        Var.CstCofinsMono = "4";
        Var.PPisMono = "0";
        Var.PCofinsMono = "0";
        Var.SemGtin = "1";
        inst.linhaTrabalho({{"cdgtin", ""}});
        inst.linhaTrabalho({{"ncm", "84713012"}, {"cdgtin", "7891000100103"}});
        ASSERT_TRUE(inst.fatura().ok());
        EXPECT_EQ(inst.txt("cstpis"), ligado ? "4" : "1");
        EXPECT_DOUBLE_EQ(inst.col("pis"), ligado ? 0 : 1.65);
        EXPECT_DOUBLE_EQ(inst.col("PCOFINS"), ligado ? 0 : 7.6);
        EXPECT_EQ(inst.txt("cstpis", 2), "1");
        EXPECT_EQ(inst.txt("cdgtin"), "SEM GTIN");
        EXPECT_EQ(inst.txt("cdgtin", 2), "7891000100103");
    }
    GravadorInstall inst;
    Var.SemGtin = "0";
    inst.linhaTrabalho({{"cdgtin", ""}});
    ASSERT_TRUE(inst.fatura().ok());
    EXPECT_EQ(inst.txt("cdgtin"), "");
}

TEST(PedidosGravador, EstoquePeloCfop)
{
    GravadorInstall inst;
    inst.linhaTrabalho({{"qtde", 3}});                     // outgoing, moves: 100 - 3
    inst.linhaTrabalho({{"qtde", 5}, {"cfop", "5949"}});  // does not move
    ASSERT_TRUE(inst.fatura().ok());
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 97);
    EXPECT_EQ(inst.txt("movest", 2), "0");
}

TEST(PedidosGravador, FaturamentoGravaParcelasEVinculo)
{
    GravadorInstall inst;
    inst.linhaTrabalho({});
    const auto r = inst.fatura();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.itens, 1);
    auto d = inst.banco();
    EXPECT_EQ(d->Scalar("select group_concat(fatnr || '=' || valor || '@' || dtv || '/' || dte) from faturas").toString(),
              "123-1=100.0@2026-07-01/2026-06-01");
    EXPECT_EQ(d->Scalar("select nrv || nfnr || serie || dtnf from Nf_Pedido").toString(), "000123112026-06-01");
    // The work table is the caller's to empty.
    EXPECT_EQ(inst.linhasTrabalho(), 1);
}

// A line that cannot be written leaves invoice, stock, instalments and order links as they were.
TEST(PedidosGravador, FalhaNoMeioNaoDeixaNada)
{
    GravadorInstall inst;
    inst.linhaTrabalho({{"qtde", 2}});
    inst.linhaTrabalho({{"cfop", "5999"}});
    inst.linhaTrabalho({{"cdpro", "7892"}});
    const auto r = inst.fatura();
    EXPECT_EQ(r.situacao, pedidos::SituacaoGravacao::CfopAusente);
    EXPECT_EQ(r.itens, 1);
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    EXPECT_EQ(inst.banco()->Scalar("select group_concat(fatnr) from faturas").toString(), "1A");
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 0);
    EXPECT_EQ(inst.linhasTrabalho(), 3);
}

// A product the register lacks: its item is written all the same, its stock unmoved (and marked
// so, that its deletion gives nothing back), the lines after it go on, and the clerk is told of
// it whatever the CFOP says of the stock. A layout that keeps no stock looks nothing up.
TEST(PedidosGravador, ProdutoAusenteGravaOItemEAvisaMesmoSemMovimentarEstoque)
{
    struct Caso {
        const char* cfop;
        bool layoutMoveEstoque;
        bool avisa;
        double estoque7891, estoque7892;  // billed 2 and 1 on the first and third lines
    };
    for (const Caso& c : std::vector<Caso>{
             {"5102", true, true, 98, 49},   // the CFOP moves stock
             {"5949", true, true, 98, 49},   // it moves none: told all the same
             {"5102", false, false, 100, 50},
         }) {
        GravadorInstall inst;
        inst.linhaTrabalho({{"qtde", 2}});
        inst.linhaTrabalho({{"cdpro", "0000"}, {"cfop", c.cfop}, {"dspro", "SEM CADASTRO"}});
        inst.linhaTrabalho({{"cdpro", "7892"}});
        pedidos::Faturamento f = inst.faturamento();
        f.config = c.layoutMoveEstoque ? pedidos::ConfigGravador::Layout2() : pedidos::ConfigGravador::Layout4();
        const auto r = pedidos::FaturaTrabalho(*inst.t, f);
        const std::string caso = std::string(c.cfop) + (c.layoutMoveEstoque ? " com estoque" : " sem estoque");
        EXPECT_EQ(r.situacao, pedidos::SituacaoGravacao::Gravado) << caso;
        EXPECT_EQ(r.itens, 3) << caso;
        EXPECT_EQ(r.semEstoque.join(","), c.avisa ? "0000" : "") << caso;
        EXPECT_EQ(inst.itens(), 3) << caso;
        EXPECT_EQ(inst.txt("dspro", 2), "SEM CADASTRO") << caso;
        EXPECT_EQ(inst.txt("movest", 2), "0") << caso;
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), c.estoque7891) << caso;
        EXPECT_DOUBLE_EQ(inst.estoque("7892"), c.estoque7892) << caso;
        EXPECT_EQ(inst.banco()->Scalar("select group_concat(fatnr) from faturas").toString(), "123-1") << caso;
        EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 1) << caso;
    }
}

// Orders billed under ST to Maranhão and Rio de Janeiro, R$ 100,00 each with a 40 % margin: to
// Maranhão at its 23 % (140 x 23 % - 7 = 25,20), no fund on screws; beer to Rio de Janeiro at its
// 20 % (140 x 20 % - 12 = 16,00) and its 2 % FECP on the ST base (2,80).
TEST(PedidosGravador, StPelasAliquotasDoDestinoComSeuFundo)
{
    struct Caso {
        const char *uf, *ncm;
        double icms, pSt, vSt, pFcpSt, vFcpSt;
    };
    for (const Caso& c : {Caso{"MA", "73181500", 7, 23, 25.2, 0, 0}, Caso{"RJ", "22030000", 12, 20, 16, 2, 2.8}}) {
        SCOPED_TRACE(c.uf);
        GravadorInstall inst;
        inst.cfop("6404", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
        inst.linhaTrabalho({{"cfop", "6404"}, {"Cst", "10"}, {"Icms", c.icms}, {"iva", 40}, {"ncm", c.ncm}});
        pedidos::Faturamento f = inst.faturamento();
        f.nota.ufDestino = c.uf;
        ASSERT_TRUE(pedidos::FaturaTrabalho(*inst.t, f).ok());
        EXPECT_DOUBLE_EQ(inst.col("bcicmsst"), 140);
        EXPECT_DOUBLE_EQ(inst.col("picmsst"), c.pSt);
        EXPECT_DOUBLE_EQ(inst.col("vricmsst"), c.vSt);
        EXPECT_DOUBLE_EQ(inst.col("pfcpst"), c.pFcpSt);
        EXPECT_DOUBLE_EQ(inst.col("vfcpst"), c.vFcpSt);
    }
}

// An order billed into an invoice to another state: its ST line is taxed at the destination's
// internal rate (MG 18 %) beside its own interstate 12 %, and kept with it; a destination whose
// rate the register lacks stops the billing, nothing of it written.
TEST(PedidosGravador, StParaOutroEstadoPelaAliquotaInternaDoDestino)
{
    GravadorInstall inst;
    inst.cfop("6404", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
    inst.linhaTrabalho({{"cfop", "6404"}, {"Cst", "10"}, {"Icms", 12}, {"iva", 40}});
    pedidos::Faturamento f = inst.faturamento();
    f.nota.ufDestino = "MG";
    ASSERT_TRUE(pedidos::FaturaTrabalho(*inst.t, f).ok());
    EXPECT_DOUBLE_EQ(inst.col("vricms"), 12);
    EXPECT_DOUBLE_EQ(inst.col("picmsst"), 18);
    EXPECT_DOUBLE_EQ(inst.col("bcicmsst"), 140);
    EXPECT_DOUBLE_EQ(inst.col("vricmsst"), 13.2);  // 140 x 18 % - 12

    inst.banco()->Execute("delete from nf_corpo");
    inst.banco()->Execute("update Icms_Partilha set IcmsIE = null where uf = 'MG'");
    try {
        pedidos::FaturaTrabalho(*inst.t, f);
        ADD_FAILURE() << "faturado sem a alíquota interna do destino";
    } catch (const vb::Error& e) {
        EXPECT_TRUE(e.description().contains("O estado de destino (MG) não tem alíquota interna")) << e.what();
    }
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from nf_corpo").toInt(), 0);
}

// The CFOP's switches and deferral mean on the order billing what they mean on the invoice
// window: its IPI switch charges the line's IPI (or not), and its "% Diferimento" leaves an item
// of CST 51 owing only the ICMS not deferred. Values by hand: 100,00 at IPI 10 % is 10,00; ICMS
// 18 % of 100,00 is 18,00, a third deferred (33,33 %) is 6,00 (5,9994), 12,00 due.
TEST(PedidosGravador, IpiEDiferimentoPeloCfopComoNaJanela)
{
    GravadorInstall inst;
    inst.cfop("5101", "0 - Saída", "0 - Não", "1 - Sim", "101", "1 - Sim");
    inst.banco()->Execute("update cfops set pdif = 33.33 where cfop = '5101'");
    inst.linhaTrabalho({{"cfop", "5102"}, {"ipi", 10}});
    inst.linhaTrabalho({{"cfop", "5101"}, {"ipi", 10}});
    inst.linhaTrabalho({{"cfop", "5101"}, {"Cst", "51"}});
    ASSERT_TRUE(inst.fatura().ok());
    EXPECT_DOUBLE_EQ(inst.col("vripi", 1), 0);
    EXPECT_EQ(inst.txt("calcipi", 1), "0");
    EXPECT_DOUBLE_EQ(inst.col("vripi", 2), 10);
    EXPECT_EQ(inst.txt("calcipi", 2), "1");
    EXPECT_DOUBLE_EQ(inst.col("bcicms", 3), 100);
    EXPECT_DOUBLE_EQ(inst.col("vricms", 3), 12);
    EXPECT_DOUBLE_EQ(inst.col("pdif", 3), 33.33);
}

// A line of CST 51 under a CFOP whose "% Diferimento" is empty or 0 would owe the whole ICMS of a
// deferred operation: the billing stops naming the box, and nothing of it is written.
TEST(PedidosGravador, Cst51SemPercentualDeDiferimentoParaOFaturamento)
{
    for (const char* pdif : {"null", "0"}) {
        SCOPED_TRACE(pdif);
        GravadorInstall inst;
        inst.banco()->Execute(QString("update cfops set pdif = %1 where cfop = '5102'").arg(pdif));
        inst.linhaTrabalho({{"cfop", "5102"}});
        inst.linhaTrabalho({{"cfop", "5102"}, {"Cst", "51"}});
        try {
            inst.fatura();
            ADD_FAILURE() << "faturado sem o percentual de diferimento";
        } catch (const vb::Error& e) {
            EXPECT_TRUE(e.description().contains("% Diferimento")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("CST 51")) << e.description().toStdString();
        }
        EXPECT_EQ(inst.itens(), 0);
        EXPECT_EQ(inst.banco()->Scalar("select count(*) from Nf_Pedido").toInt(), 0);
    }
}

// The same sale as the invoice window's (ItensParcelas.VendaParaORjNaJanelaComoARotinaDoItem),
// billed from an order: tyres MG->RJ, 10 x 100,00, IPI 10 % under a CFOP that charges it, CST 10,
// MVA 54 %. The ST base carries the IPI, (1.000 + 100) x 1,54 = 1.694,00, ST 1.694 x 20 % - 120 =
// 218,80 and RJ's FECP 33,88, in every layout, and the row's shares tax it again the same way.
TEST(PedidosGravador, PneuParaORjComoNaJanela)
{
    for (const auto& config : {pedidos::ConfigGravador::Layout1(), pedidos::ConfigGravador::Layout2(),
                               pedidos::ConfigGravador::Layout4(), pedidos::ConfigGravador::Layout6()}) {
        GravadorInstall inst;
        inst.cfop("6101", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
        inst.linhaTrabalho({{"cfop", "6101"}, {"Cst", "10"}, {"Icms", 12}, {"iva", 54}, {"ipi", 10},
                            {"ncm", "40111000"}, {"qtde", 10}, {"vrun", 100}, {"vrtl", 1000}});
        pedidos::Faturamento f = inst.faturamento();
        f.nota.ufEmitente = "MG";
        f.nota.ufDestino = "RJ";
        f.config = config;
        ASSERT_TRUE(pedidos::FaturaTrabalho(*inst.t, f).ok());
        const struct {
            const char* coluna;
            double valor;
        } esperados[] = {{"bcicms", 1000}, {"vricms", 120},  {"vripi", 100},       {"pfcp", 0},
                         {"vfcp", 0},      {"bcicmsst", 1694}, {"vricmsst", 218.8}, {"pfcpst", 2},
                         {"vfcpst", 33.88}, {"pis", 16.5},   {"cofins", 76}};
        for (const auto& e : esperados)
            EXPECT_DOUBLE_EQ(inst.col(e.coluna), e.valor) << e.coluna;
        // A later share (the F7 discount, the freight) taxes the row from what it stored.
        auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
        rs.Edit();
        saida::RecalculaImpostos(rs);
        rs.Update();
        EXPECT_DOUBLE_EQ(inst.col("bcicmsst"), 1694);
        EXPECT_DOUBLE_EQ(inst.col("vricmsst"), 218.8);
        EXPECT_DOUBLE_EQ(inst.col("vfcpst"), 33.88);
    }
}

// An order billed into an invoice of an MG company of the normal regime to an SC contributor, as
// the invoice window bills it (CargasInterestaduais): item 1102 (10 x 100,00, IPI 10 %, CST 10,
// register's margin 40 %) takes the margin adjusted for 12 % and SC's 17 % (Convênio ICMS
// 142/2018 cl. 11ª: 1,4 x 0,88 / 0,83 -> 48,43 %), ST 1.632,73 x 17 % - 120,00 = 157,56; a lathe
// of Convênio ICMS 52/91 (51,11 % off 18 %) carries the 8,80 % of the direction, 26,67 % off the
// 12 %: ICMS 88,00. In every layout, and the row's shares tax it again the same way.
TEST(PedidosGravador, MargemEConvenio5291ParaOutroEstadoComoNaJanela)
{
    for (const auto& config : {pedidos::ConfigGravador::Layout1(), pedidos::ConfigGravador::Layout2(),
                               pedidos::ConfigGravador::Layout4(), pedidos::ConfigGravador::Layout6()}) {
        GravadorInstall inst;
        inst.banco()->Execute("update empresa set uf = 'MG'");
        inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "1"}, {"uf", "SC"}, {"RG", "253581563"}, {"tpcons", "0"},
                                {"cpf", "11.222.333/0001-81"}});
        inst.cfop("6401", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
        inst.cfop("6101", "0 - Saída", "1 - Sim", "1 - Sim", "100", "1 - Sim");
        inst.linhaTrabalho({{"cfop", "6401"}, {"Cst", "10"}, {"Icms", 18}, {"iva", 40}, {"ipi", 10},
                            {"ncm", "84818092"}, {"qtde", 10}, {"vrun", 100}, {"vrtl", 1000}});
        inst.linhaTrabalho({{"cdpro", "TORNO"}, {"cfop", "6101"}, {"Cst", "20"}, {"Icms", 18}, {"rbc", 51.11},
                            {"ncm", "84581199"}, {"qtde", 10}, {"vrun", 100}, {"vrtl", 1000}});
        pedidos::Faturamento f = inst.faturamento();
        f.nota.ufEmitente = "MG";
        f.nota.ufDestino = "SC";
        f.config = config;
        ASSERT_TRUE(pedidos::FaturaTrabalho(*inst.t, f).ok());
        for (int vez = 0; vez < 2; ++vez) {
            EXPECT_DOUBLE_EQ(inst.col("iva"), 48.43);
            EXPECT_DOUBLE_EQ(inst.col("ivacad"), 40);
            EXPECT_DOUBLE_EQ(inst.col("picmsst"), 17);
            EXPECT_DOUBLE_EQ(inst.col("vricms"), 120);
            EXPECT_DOUBLE_EQ(inst.col("bcicmsst"), 1632.73);
            EXPECT_DOUBLE_EQ(inst.col("vricmsst"), 157.56);
            EXPECT_DOUBLE_EQ(inst.col("rbcicms", 2), 26.67);
            EXPECT_DOUBLE_EQ(inst.col("bcicms", 2), 733.30);
            EXPECT_DOUBLE_EQ(inst.col("vricms", 2), 88);
            // A later share (the F7 discount, the freight) taxes the rows from what they stored.
            auto rs = inst.banco()->OpenRecordset("select * from nf_corpo");
            for (; !rs.Eof(); rs.MoveNext()) {
                rs.Edit();
                saida::RecalculaImpostos(rs);
                rs.Update();
            }
        }
    }
}

// The order roads tax an item as the invoice window does: CST 30 deducts no own ICMS (1.000,00 at
// 18 %, margin 40 %: 252,00), and an operation the CFOP register marks as no sale (a bonus, a
// transfer, a shipment) goes under PIS/COFINS 49 with no contribution, whatever the product's code.
TEST(PedidosGravador, Cst30EOperacaoQueNaoEVendaComoNaJanela)
{
    for (const auto& config : {pedidos::ConfigGravador::Layout1(), pedidos::ConfigGravador::Layout2(),
                               pedidos::ConfigGravador::Layout3(), pedidos::ConfigGravador::Layout4(),
                               pedidos::ConfigGravador::Layout5(), pedidos::ConfigGravador::Layout6()}) {
        GravadorInstall inst;
        for (const char* cfop : {"5910", "5152", "5915"})
            inst.cfop(cfop, "0 - Saída", "0 - Não", "0 - Não", "100", "1 - Sim");
        inst.linhaTrabalho({{"cfop", "5403"}, {"Cst", "30"}, {"iva", 40}, {"qtde", 10}, {"vrtl", 1000}});
        for (const char* cfop : {"5910", "5152", "5915", "5102"})
            inst.linhaTrabalho({{"cfop", cfop}});
        pedidos::Faturamento f = inst.faturamento();
        f.config = config;
        ASSERT_TRUE(pedidos::FaturaTrabalho(*inst.t, f).ok());
        EXPECT_DOUBLE_EQ(inst.col("bcicmsst", 1), 1400);
        EXPECT_DOUBLE_EQ(inst.col("vricmsst", 1), 252);
        for (int nr = 2; nr <= 5; ++nr) {
            SCOPED_TRACE(nr);
            const bool venda = nr == 5;
            EXPECT_EQ(inst.txt("cstpis", nr), venda ? "1" : "49");
            EXPECT_EQ(inst.txt("cstcf", nr), venda ? "1" : "49");
            EXPECT_DOUBLE_EQ(inst.col("pis", nr), venda ? 1.65 : 0);
            EXPECT_DOUBLE_EQ(inst.col("cofins", nr), venda ? 7.6 : 0);
        }
    }
}

// Every layout declares the ST withheld before on goods of CSOSN 500 and CST 60 as the invoice
// window does: the latest purchase that declared it (NF-e 7731: 50 units, base 3.993,80, pST
// 20 %, own ICMS 140,00, ST 658,76), shared out by the 10 units billed (798,76 / 28,00 / 131,75),
// to a buyer who is not a final consumer.
TEST(PedidosGravador, StRetidoDaCompraComoNaJanela)
{
    for (const auto& config : {pedidos::ConfigGravador::Layout1(), pedidos::ConfigGravador::Layout2(),
                               pedidos::ConfigGravador::Layout3(), pedidos::ConfigGravador::Layout4(),
                               pedidos::ConfigGravador::Layout5(), pedidos::ConfigGravador::Layout6()}) {
        GravadorInstall inst;
        inst.cfop("5405", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
        inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "1"}, {"uf", "SP"}, {"cpf", "11.222.333/0001-81"},
                                {"RG", "110042490114"}, {"tpcons", "0 - Não"}});
        CompraDoProduto("7891", "7731", QDate(2026, 5, 10), 50, saida::StRetido{3993.80, 20, 140, 658.76});
        for (const char* st : {"500", "60"})
            inst.linhaTrabalho({{"cfop", "5405"}, {"Cst", st}, {"qtde", 10}, {"vrtl", 1000}});
        pedidos::Faturamento f = inst.faturamento();
        f.config = config;
        ASSERT_TRUE(pedidos::FaturaTrabalho(*inst.t, f).ok());
        for (int nr = 1; nr <= 2; ++nr) {
            SCOPED_TRACE(nr);
            EXPECT_DOUBLE_EQ(inst.col("bcstret", nr), 798.76);
            EXPECT_DOUBLE_EQ(inst.col("pst", nr), 20);
            EXPECT_DOUBLE_EQ(inst.col("vicmssubst", nr), 28);
            EXPECT_DOUBLE_EQ(inst.col("vicmsstret", nr), 131.75);
        }
    }
}
