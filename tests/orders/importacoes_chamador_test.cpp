// The calling program's order brought into the invoice: the header save in command-line mode
// opens the import, the class is answered, the order's lines become items with their taxes,
// stock and freight; "REIMPORTAR PEDIDO" replaces them, and a line that cannot be an item
// leaves the invoice as it was.
#include "invoice/saida_quadro.h"
#include "orders/frmSaidaImportaPedido.h"
#include "orders/importacao_chamador.h"
#include "pedidos_fixture.h"
#include "support/captura_compra.h"

#include "platform/vb.h"
#include "shell/janelas.h"

#include <QDateEdit>
#include <QPushButton>

struct ChamadorInstall : JanelaPedidoInstall {
    ChamadorInstall()
    {
        db::Database::CreateFromSchema(
            vendas() + "OrdSrv.mdb",
            "CREATE TABLE corpoos (osnr TEXT, cdpro TEXT, qt REAL, vru REAL, pdesc REAL);"
            "INSERT INTO corpoos VALUES ('123', '7891', 2, 50, 0);"
            "INSERT INTO corpoos VALUES ('123', '7892', 4, 50, 0);"
            "INSERT INTO corpoos VALUES ('124', '7891', 1, 9, 0);");
        escrevePrograma("Caminho.txt", {vendas(), "outra linha"});
        Var.ModoIntegracao = "I";
        Var.AcaoRequisicao = "N";
        Var.SistemaChamador = "MS";
        Var.IdRequisicao = "00123";
        Var.NrDocOrigem = "0";
        Var.VrDocOrigem = 30;
        banco()->Execute("update produtos set peribt = 0 where peribt is null");
    }
    QString itensTexto() const
    {
        return banco()
            ->Scalar("select group_concat(cdbarra || ':' || cfop || ':' || vrt || ':' || VRFRETE, ',') from (select * "
                     "from nf_corpo order by NrItemNF)")
            .toString();
    }
};

// An item of the calling program's order: 10 x 100,00 of the product, taxed PIS/COFINS 01.
static importacoes::ItemChamador ItemDoChamador(const QString& codigo, const QString& ncm, const QString& cfop,
                                               const QString& st, double icms, double iva)
{
    importacoes::ItemChamador it;
    it.codigo = codigo;
    it.un = "UN";
    it.ncm = ncm;
    it.cfop = cfop;
    it.st = st;
    it.icms = icms;
    it.iva = iva;
    it.cstpis = it.cstcf = "1";
    it.pis = 1.65;
    it.cofins = 7.6;
    it.qtde = 10;
    it.vru = 100;
    it.vrt = 1000;
    return it;
}

TEST(ImportacaoChamador, SalvarCabecalhoImportaPedidoComFreteEReimportaSemDobrar)
{
    ChamadorInstall inst;
    DialogScript dialogs;
    // The import runs on its own as the window opens and closes it.
    dialogs.onModal<frmSaidaImportaPedido>([](frmSaidaImportaPedido&) { return 0; });
    frmsaida w;
    // The class prompt does not take an answer with a blank.
    dialogs.queueInput(" 0").queueInput("0");
    inst.iniciaNota(w);
    EXPECT_EQ(dialogs.inputs().size(), 2u);
    EXPECT_TRUE(dialogs.inputs().front().prompt.contains("Modo : 0"));
    EXPECT_EQ(w.Command29->text(), "REIMPORTAR PEDIDO");
    EXPECT_EQ(Var.AcaoRequisicao, "T");

    EXPECT_EQ(inst.itensTexto(), "7891:5102:100.0:10.0,7892:5405:200.0:20.0");
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 18);
    EXPECT_DOUBLE_EQ(inst.item("bcicms", "7891"), 100);
    EXPECT_DOUBLE_EQ(inst.item("pis", "7891"), 1.65);
    EXPECT_DOUBLE_EQ(inst.item("cofins", "7891"), 7.6);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7892"), 0);  // CST 60 carries no own ICMS
    EXPECT_EQ(inst.itemTexto("vda", "7891"), "1");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);
    EXPECT_EQ(w.txtvrfrete->text(), vb::Format(30.0, "Currency"));
    EXPECT_TRUE(w.txtCdPro->text().isEmpty());
    EXPECT_EQ(w.txtvrtlprod->text(), vb::Format(300.0, "Currency"));
    // The invoice row holds what the items make, as the window shows it.
    const auto linha = [&](const char* coluna) {
        return inst.banco()->Scalar(QString("select %1 from nf_dados").arg(coluna)).toDouble();
    };
    EXPECT_DOUBLE_EQ(linha("vrnf"), saida::ValorTexto(w.txtVrNF->text()));
    EXPECT_DOUBLE_EQ(linha("vrtlprod"), 300);

    // The clerk keys a third product by hand, then the order is imported again.
    w.SSTab1->setCurrentIndex(1);
    PreencheItem(w, "7893");
    w.Command1->click();
    ASSERT_EQ(inst.itens(), 3);
    ASSERT_DOUBLE_EQ(inst.estoque("7893"), 8);

    // Class B on the re-import: half the unit values, the order's two items replaced, stock
    // taken once; the hand-keyed item stays with its stock taken.
    dialogs.queueInput("1");
    w.Command29->click();
    EXPECT_EQ(inst.itensTexto(), "7893:5102:5.0:0.0,7891:5102:50.0:10.0,7892:5405:100.0:20.0");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 8);
    EXPECT_EQ(w.txtvrtlprod->text(), vb::Format(155.0, "Currency"));
    EXPECT_DOUBLE_EQ(linha("vrnf"), saida::ValorTexto(w.txtVrNF->text()));
    EXPECT_DOUBLE_EQ(linha("vrtlprod"), 155);

    // "123" is the same order as "00123": its items are replaced, not doubled.
    Var.IdRequisicao = "123";
    dialogs.queueInput("0");
    w.Command29->click();
    EXPECT_EQ(inst.itensTexto(), "7893:5102:5.0:0.0,7891:5102:100.0:10.0,7892:5405:200.0:20.0");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 8);
}

// An order imported before the items were marked: its items carry no mark, and the re-import
// cannot tell them from items keyed by hand. It refuses, naming why, and the invoice and the
// stock stay as they were.
TEST(ImportacaoChamador, ReimportacaoDePedidoImportadoAntesDaMarcaRecusa)
{
    ChamadorInstall inst;
    DialogScript dialogs;
    dialogs.onModal<frmSaidaImportaPedido>([](frmSaidaImportaPedido&) { return 0; });
    frmsaida w;
    dialogs.queueInput("0");
    inst.iniciaNota(w);
    ASSERT_EQ(inst.itensTexto(), "7891:5102:100.0:10.0,7892:5405:200.0:20.0");
    // As the version before the mark left the order's items.
    inst.banco()->Execute("update nf_corpo set nrop = null");
    ASSERT_DOUBLE_EQ(inst.estoque("7891"), 98);

    dialogs.queueInput("0");
    dialogs.expectMsg(QString::fromUtf8(
        "O pedido 00123 já foi importado nesta nota por uma versão anterior do programa, e seus 2 item(ns) não "
        "trazem a marca do pedido: reimportá-lo somaria o pedido outra vez aos itens da nota e baixaria o estoque "
        "duas vezes.\r\nExclua os itens da nota e importe o pedido novamente."));
    w.Command29->click();
    dialogs.verify();
    EXPECT_EQ(inst.itensTexto(), "7891:5102:100.0:10.0,7892:5405:200.0:20.0");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);

    // Another order in the same invoice is not this one: nothing stops it.
    const pedidos::NotaAberta nota{w.txtSerie->text(), w.txtnfnr->text(), w.txtdte->date(), w.txtdts->date(), 0, "SP", "SP"};
    EXPECT_EQ(importacoes::ReimportacaoSemMarca(*inst.banco(), nota, "124"), "");
    EXPECT_NE(importacoes::ReimportacaoSemMarca(*inst.banco(), nota, "123"), "");
}

TEST(ImportacaoChamador, LinhaQueNaoViraItemDeixaANotaComoEstava)
{
    ChamadorInstall inst;
    DialogScript dialogs;
    // The import runs on its own as the window opens and closes it.
    dialogs.onModal<frmSaidaImportaPedido>([](frmSaidaImportaPedido&) { return 0; });
    frmsaida w;
    dialogs.queueInput("0");
    inst.iniciaNota(w);
    ASSERT_EQ(inst.itens(), 2);

    // "QRVL" reads the sales lines of order 000123, the service line 9999 among them: it is no
    // product of the register, so nothing of this run is kept.
    Var.SistemaChamador = "QRVL";
    Var.IdRequisicao = "123";
    dialogs.expectMsg("PRODUTO -> 9999");
    w.Command29->click();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains("PROCESSO DE IMPORTAÇÃO SERÁ ABORTADO!"));
    EXPECT_EQ(inst.itensTexto(), "7891:5102:100.0:10.0,7892:5405:200.0:20.0");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 10);

    // The caller's database missing: said, and nothing changes.
    Var.SistemaChamador = "MSC";
    dialogs.expectMsg("PROCESSO DE IMPORTAÇÃO SERÁ ABORTADO!");
    w.Command29->click();
    EXPECT_EQ(inst.itens(), 2);

    // An order without lines: the class is still asked, the invoice keeps its items.
    Var.SistemaChamador = "MS";
    Var.IdRequisicao = "999";
    dialogs.queueInput("2");
    w.Command29->click();
    EXPECT_EQ(inst.itensTexto(), "7891:5102:100.0:10.0,7892:5405:200.0:20.0");
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 46);
}

TEST(ImportacaoChamador, RegrasPorChamador)
{
    using namespace importacoes;
    EXPECT_EQ(ChamadorDe("ms"), Chamador::Outro);
    EXPECT_EQ(ChamadorDe("QRVL"), Chamador::QRVL);
    for (const auto& [resposta, p] : std::vector<std::pair<QString, double>>{{"0", 100}, {"1", 50}, {"2", 30}, {"3", 20}})
        EXPECT_EQ(PercentualClasse(resposta), p);
    EXPECT_FALSE(PercentualClasse("4"));
    EXPECT_FALSE(PercentualClasse(""));

    struct Caso {
        Chamador c;
        bool fora;
        QString st;
        bool producao, modo1;
        QString cfop;
    } casos[] = {
        {Chamador::MSC, true, "10", true, true, "6917"},     {Chamador::MSC, false, "00", false, false, "5917"},
        {Chamador::MSE, true, "00", false, true, "6949"},    {Chamador::MSE, false, "10", true, false, "5401"},
        {Chamador::MS, true, "500", false, false, "6403"},   {Chamador::MS, false, "060", true, false, "5101"},
        {Chamador::QRVL, true, "10", true, true, "6401"},    {Chamador::QRVL, false, "00", false, false, "5102"},
        {Chamador::QRVL, true, "202", false, false, "6403"}, {Chamador::Outro, true, "60", true, true, "5102"},
        {Chamador::MS, true, "00", false, false, "6102"},
    };
    for (const Caso& k : casos)
        EXPECT_EQ(CfopChamador(k.c, k.fora, k.st, k.producao, k.modo1), k.cfop) << k.st.toStdString();

    LinhaChamador l;
    l.qtde = 3;
    l.vru = 10;
    l.vrbonif = 10;
    // "MSE", class B, bonus: 5910 in the state, half the whole unit value.
    RegraLinha r = AplicaRegra(Chamador::MSE, l, 50, false, "00", false, true);
    EXPECT_EQ(r.cfop, "5910");
    EXPECT_TRUE(r.bonificado);
    EXPECT_DOUBLE_EQ(r.vru, 5);
    EXPECT_DOUBLE_EQ(r.vrt, 15);
    l.vrbonif = 4;
    r = AplicaRegra(Chamador::MSE, l, 100, true, "00", false, true);
    EXPECT_EQ(r.cfop, "6949");
    EXPECT_DOUBLE_EQ(r.vru, 6);
    l.vrbonif = 12;
    EXPECT_DOUBLE_EQ(AplicaRegra(Chamador::MSE, l, 100, false, "00", false, false).vru, 10);
    l.vrbonif = 0;
    l.pdesc = 10;
    EXPECT_DOUBLE_EQ(AplicaRegra(Chamador::MSE, l, 100, false, "00", false, false).descontoUnitario, 1);
    r = AplicaRegra(Chamador::MSE, l, 30, false, "00", false, false);
    EXPECT_DOUBLE_EQ(r.descontoUnitario, 0);
    EXPECT_DOUBLE_EQ(r.vru, 3);
    l.pdesc = 100;
    r = AplicaRegra(Chamador::MS, l, 100, true, "00", false, false);
    EXPECT_EQ(r.cfop, "6910");
    EXPECT_DOUBLE_EQ(r.descontoUnitario, 0);
    l.pdesc = 50;
    EXPECT_EQ(AplicaRegra(Chamador::MS, l, 100, false, "00", false, false).cfop, "5102");
    l.vru = 12.345;
    EXPECT_DOUBLE_EQ(AplicaRegra(Chamador::MSC, l, 100, false, "00", false, false).vru, 12.35);
}

// Freight 10 over three items of 100: the shares add up to the freight; the unit discount is
// the discount of every unit billed.
TEST(ImportacaoChamador, FreteRepartidoSomaOValorEDescontoPorQuantidade)
{
    JanelaPedidoInstall inst;
    Var.SistemaChamador = "MS";
    QList<importacoes::ItemChamador> itens;
    for (int i = 0; i < 3; ++i) {
        importacoes::ItemChamador it;
        it.codigo = "7891";
        it.un = "UN";
        it.cfop = "5102";
        it.st = "00";
        it.icms = 18;
        it.iva = 50;
        it.rbc = 10;
        it.qtde = 4;
        it.vru = 25;
        it.vrt = 100;
        it.descontoUnitario = 0.5;
        itens << it;
    }
    pedidos::NotaAberta nota{"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 1), 0, "SP", "SP"};
    const auto r = importacoes::GravaPedidoChamador(nota, "55", itens, 10.0);
    EXPECT_EQ(r.itens, 3);
    auto d = inst.banco();
    EXPECT_DOUBLE_EQ(d->Scalar("select sum(VRFRETE) from nf_corpo").toDouble(), 10);
    EXPECT_EQ(d->Scalar("select group_concat(VRFRETE, '/') from (select * from nf_corpo order by NrItemNF)").toString(), "3.34/3.33/3.33");
    EXPECT_DOUBLE_EQ(inst.item("VRDESC", "7891"), 2);
    // The base is the value after the item's discount, less the 10 % reduction: (100 - 2) x 0.9.
    EXPECT_DOUBLE_EQ(inst.item("bcicms", "7891"), 88.2);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 15.88);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 88);
    // CST 00 carries no ST: the margin does not give one.
    EXPECT_DOUBLE_EQ(inst.item("vricmsst", "7891"), 0);
}

// The calling program's order for another state: its ST line is taxed at the destination's
// internal rate (MG 18 %), not at the item's interstate 12 %.
TEST(ImportacaoChamador, StParaOutroEstadoPelaAliquotaInternaDoDestino)
{
    JanelaPedidoInstall inst;
    Var.SistemaChamador = "MS";
    inst.cfop("6404", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
    importacoes::ItemChamador it;
    it.codigo = "7891";
    it.un = "UN";
    it.cfop = "6404";
    it.st = "10";
    it.icms = 12;
    it.iva = 40;
    it.qtde = 1;
    it.vru = 100;
    it.vrt = 100;
    pedidos::NotaAberta nota{"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 1), 0, "SP", "MG"};
    EXPECT_EQ(importacoes::GravaPedidoChamador(nota, "55", {it}, 0.0).itens, 1);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 12);
    EXPECT_DOUBLE_EQ(inst.item("picmsst", "7891"), 18);
    EXPECT_DOUBLE_EQ(inst.item("bcicmsst", "7891"), 140);
    EXPECT_DOUBLE_EQ(inst.item("vricmsst", "7891"), 13.2);  // 140 x 18 % - 12
}

// The sales system that passes 0 in the seventh field hands its order's receivables over as the
// invoice's instalments, replacing the invoice's own; any other caller or field keeps them.
TEST(ImportacaoChamador, ParcelasDoSistemaDeVendasComCampoSeteZero)
{
    struct Caso {
        const char* chamador;
        const char* campo7;
        const char* parcelas;
    };
    for (const Caso& c : std::vector<Caso>{{"QRVL", "0", "123-1=66.0@2026-06-15,123-2=66.0@2026-07-01"},
                                           {"QRVL", " 0 ", "123-1=66.0@2026-06-15,123-2=66.0@2026-07-01"},
                                           {"QRVL", "1", "1-1=9.0@2026-06-30"},
                                           {"QRVL", "", "1-1=9.0@2026-06-30"},
                                           {"MS", "0", "1-1=9.0@2026-06-30"}}) {
        SCOPED_TRACE(std::string(c.chamador) + "/" + c.campo7);
        ChamadorInstall inst;
        DialogScript dialogs;
        dialogs.onModal<frmSaidaImportaPedido>([](frmSaidaImportaPedido&) { return 0; });
        Var.SistemaChamador = c.chamador;
        Var.IdRequisicao = "123";
        Var.CamposLinhaComando = QStringList{"123", "", "", "N", "", c.chamador, c.campo7, "", ""};
        inst.linha("faturas", {{"nfnr", "1"}, {"serie", "1"}, {"fatnr", "1-1"}, {"valor", 9}, {"dtv", "2026-06-30"}});
        // The order's service line is no product of the invoice.
        db::OpenDatabase(inst.vendas() + "papel.mdb")->Execute("delete from vendas where codpro = '9999'");
        if (QString(c.chamador) == "MS")
            dialogs.queueInput("0");
        frmsaida w;
        inst.iniciaNota(w);
        EXPECT_EQ(inst.banco()
                      ->Scalar("select group_concat(fatnr || '=' || valor || '@' || dtv, ',') from (select * from "
                               "faturas where nfnr = '1' and serie = '1' order by dtv)")
                      .toString()
                      .toStdString(),
                  c.parcelas);
    }
}

// The calling program's order charges the IPI only where the CFOP's switch says the operation
// charges it, as the invoice window and the order billing do: product 7891 at IPI 10 % sold with
// 5102, first with the switch off, then on (2 x 50,00 = 100,00, IPI 10,00).
TEST(ImportacaoChamador, IpiSoOndeOCfopOCobra)
{
    ChamadorInstall inst;
    inst.banco()->Execute("update produtos set ipi = 10 where cdbarra = '7891'");
    DialogScript dialogs;
    dialogs.onModal<frmSaidaImportaPedido>([](frmSaidaImportaPedido&) { return 0; });
    frmsaida w;
    dialogs.queueInput("0");
    inst.iniciaNota(w);
    ASSERT_EQ(inst.itens(), 2);
    EXPECT_DOUBLE_EQ(inst.item("ipi", "7891"), 10);
    EXPECT_DOUBLE_EQ(inst.item("vripi", "7891"), 0);
    EXPECT_EQ(inst.itemTexto("calcipi", "7891"), "0");

    inst.banco()->Execute("update cfops set ipi = '1 - Sim' where cfop = '5102'");
    dialogs.queueInput("0");
    w.Command29->click();
    EXPECT_DOUBLE_EQ(inst.item("vripi", "7891"), 10);
    EXPECT_EQ(inst.itemTexto("calcipi", "7891"), "1");
}

// The same sale as the invoice window's (ItensParcelas.VendaParaORjNaJanelaComoARotinaDoItem),
// handed over by the calling program: tyres MG->RJ, 10 x 100,00, IPI 10 % under a CFOP that
// charges it, CST 10, MVA 54 %: ST base 1.694,00 with the IPI, ST 218,80, RJ's FECP 33,88 on the
// whole of it. The register's own 2 % fund stays out of a sale between two states.
TEST(ImportacaoChamador, PneuParaORjComoNaJanela)
{
    JanelaPedidoInstall inst;
    Var.SistemaChamador = "MS";
    inst.cfop("6101", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
    importacoes::ItemChamador it = ItemDoChamador("7891", "40111000", "6101", "10", 12, 54);
    it.ipi = 10;
    it.pfcp = 2;
    pedidos::NotaAberta nota{"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 1), 0, "MG", "RJ"};
    ASSERT_EQ(importacoes::GravaPedidoChamador(nota, "56", {it}, 0.0).itens, 1);
    const struct {
        const char* coluna;
        double valor;
    } esperados[] = {{"bcicms", 1000},   {"vricms", 120},      {"vripi", 100}, {"pfcp", 0},
                     {"vfcp", 0},        {"bcicmsst", 1694},   {"vricmsst", 218.8}, {"pfcpst", 2},
                     {"vfcpst", 33.88},  {"pis", 16.5},        {"cofins", 76}};
    for (const auto& e : esperados)
        EXPECT_DOUBLE_EQ(inst.item(e.coluna, "7891"), e.valor) << e.coluna;
}

// The calling program's order of an MG company of the normal regime to an SC contributor: the
// invoice window's lookup gives the line the register's margin of item 1102 (40 %) and the box's
// 48,43 % adjusted for 12 % and SC's 17 % (Convênio ICMS 142/2018 cl. 11ª), as the invoice window
// taxes it (CargasInterestaduais): (1.000 + 100 of IPI) x 1,4843 = 1.632,73, ST x 17 % - 120,00
// = 157,56, and the row's own recomputation keeps it.
TEST(ImportacaoChamador, MargemAjustadaParaOutroEstadoComoNaJanela)
{
    JanelaPedidoInstall inst;
    Var.SistemaChamador = "MS";
    inst.banco()->Execute("update empresa set uf = 'MG'");
    inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "1"}, {"uf", "SC"}, {"RG", "253581563"}, {"tpcons", "0"},
                            {"cpf", "11.222.333/0001-81"}});
    inst.cfop("6401", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
    importacoes::ItemChamador it = ItemDoChamador("7891", "84818092", "6401", "10", 18, 48.43);
    it.ivaCadastro = 40;
    it.ipi = 10;
    pedidos::NotaAberta nota{"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 1), 0, "MG", "SC"};
    ASSERT_EQ(importacoes::GravaPedidoChamador(nota, "57", {it}, 0.0).itens, 1);
    EXPECT_DOUBLE_EQ(inst.item("iva", "7891"), 48.43);
    EXPECT_DOUBLE_EQ(inst.item("ivacad", "7891"), 40);
    EXPECT_DOUBLE_EQ(inst.item("bcicmsst", "7891"), 1632.73);
    EXPECT_DOUBLE_EQ(inst.item("vricmsst", "7891"), 157.56);
}

// An order line of CST 51 under a CFOP whose "% Diferimento" is empty or 0 would owe the whole
// ICMS of a deferred operation: the import stops naming the box, and nothing of the order is
// written, the line before it neither, nor any stock taken. A share of 0,01 % is taken.
TEST(ImportacaoChamador, Cst51SemPercentualDeDiferimentoRecusa)
{
    for (const char* pdif : {"null", "0", "0.01"}) {
        SCOPED_TRACE(pdif);
        JanelaPedidoInstall inst;
        Var.SistemaChamador = "MS";
        inst.banco()->Execute(QString("update cfops set pdif = %1 where cfop = '5102'").arg(pdif));
        const double estoque = inst.estoque("7891");
        importacoes::ItemChamador normal;
        normal.codigo = "7891";
        normal.un = "UN";
        normal.cfop = "5102";
        normal.st = "00";
        normal.icms = 18;
        normal.qtde = 1;
        normal.vru = 100;
        normal.vrt = 100;
        importacoes::ItemChamador diferido = normal;
        diferido.st = "51";
        pedidos::NotaAberta nota{"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 1), 0, "SP", "SP"};
        const bool aceito = QString(pdif) == "0.01";
        try {
            EXPECT_EQ(importacoes::GravaPedidoChamador(nota, "55", {normal, diferido}, 0.0).itens, 2);
            EXPECT_TRUE(aceito) << "importado sem o percentual de diferimento";
        } catch (const vb::Error& e) {
            EXPECT_FALSE(aceito) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("% Diferimento")) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains("CST 51")) << e.description().toStdString();
        }
        EXPECT_EQ(inst.itens(), aceito ? 2 : 0);
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), aceito ? estoque - 2 : estoque);
    }
}

// The calling program's order taxes its items as the invoice window does: a bonus (5910, which
// the register marks as no sale) goes under PIS/COFINS 49 with no contribution, whatever the code
// the order brought; CST 30 deducts no own ICMS (1.000,00 at 18 %, margin 40 %: 252,00).
TEST(ImportacaoChamador, BonificacaoECst30ComoNaJanela)
{
    JanelaPedidoInstall inst;
    Var.SistemaChamador = "MS";
    inst.cfop("5910", "0 - Saída", "0 - Não", "0 - Não", "110", "1 - Sim");
    inst.cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
    auto item = [](const QString& codigo, const QString& cfop, const QString& st, double iva) {
        return ItemDoChamador(codigo, "73181500", cfop, st, 18, iva);
    };
    pedidos::NotaAberta nota{"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 1), 0, "SP", "SP"};
    ASSERT_EQ(importacoes::GravaPedidoChamador(nota, "56", {item("7891", "5910", "00", 0), item("7893", "5403", "30", 40)},
                                               0.0)
                  .itens,
              2);
    EXPECT_EQ(inst.itemTexto("cstpis", "7891"), "49");
    EXPECT_EQ(inst.itemTexto("cstcf", "7891"), "49");
    EXPECT_DOUBLE_EQ(inst.item("pis", "7891"), 0);
    EXPECT_DOUBLE_EQ(inst.item("cofins", "7891"), 0);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 180);
    EXPECT_EQ(inst.itemTexto("cstpis", "7893"), "1");
    EXPECT_DOUBLE_EQ(inst.item("pis", "7893"), 16.5);
    EXPECT_DOUBLE_EQ(inst.item("bcicmsst", "7893"), 1400);
    EXPECT_DOUBLE_EQ(inst.item("vricmsst", "7893"), 252);
}

// The calling program's order taxes PIS and COFINS by the invoice's own day, as the invoice window
// does: 1.000,00 at 1,65 % and 7,6 % on 31/12/2026 (16,50 and 76,00); none, under code 08, on
// 01/01/2027 (EC 132/2023, ADCT art. 126 II; LC 214/2025).
TEST(ImportacaoChamador, PisECofinsPeloDiaDaNota)
{
    for (const QDate& dia : {QDate(2026, 12, 31), QDate(2027, 1, 1)}) {
        SCOPED_TRACE(dia.toString(Qt::ISODate).toStdString());
        const bool contribui = dia.year() == 2026;
        JanelaPedidoInstall inst;
        Var.SistemaChamador = "MS";
        pedidos::NotaAberta nota{"1", "1", dia, dia, 0, "SP", "SP"};
        ASSERT_EQ(importacoes::GravaPedidoChamador(nota, "57", {ItemDoChamador("7893", "73181500", "5102", "00", 18, 0)}, 0.0)
                      .itens,
                  1);
        EXPECT_DOUBLE_EQ(inst.item("pis", "7893"), contribui ? 16.5 : 0);
        EXPECT_DOUBLE_EQ(inst.item("cofins", "7893"), contribui ? 76 : 0);
        EXPECT_EQ(inst.itemTexto("cstpis", "7893") + "|" + inst.itemTexto("cstcf", "7893"), contribui ? "1|1" : "08|08");
    }
}

// The calling program's order declares the ST withheld before on goods of CSOSN 500 as the
// invoice window does: the latest purchase's, shared out by the 10 units sold to a contributor
// (798,76 / 20,00 / 28,00 / 131,75).
TEST(ImportacaoChamador, StRetidoDaCompraComoNaJanela)
{
    JanelaPedidoInstall inst;
    Var.SistemaChamador = "MS";
    inst.cfop("5405", "0 - Saída", "0 - Não", "1 - Sim", "100", "1 - Sim");
    inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "1"}, {"uf", "SP"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "110042490114"}, {"tpcons", "0 - Não"}});
    CompraDoProduto("7891", "7731", QDate(2026, 5, 10), 50, saida::StRetido{3993.80, 20, 140, 658.76});
    pedidos::NotaAberta nota{"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 1), 0, "SP", "SP"};
    ASSERT_EQ(importacoes::GravaPedidoChamador(nota, "57", {ItemDoChamador("7891", "73181500", "5405", "500", 0, 0)}, 0.0)
                  .itens,
              1);
    EXPECT_DOUBLE_EQ(inst.item("bcstret", "7891"), 798.76);
    EXPECT_DOUBLE_EQ(inst.item("pst", "7891"), 20);
    EXPECT_DOUBLE_EQ(inst.item("vicmssubst", "7891"), 28);
    EXPECT_DOUBLE_EQ(inst.item("vicmsstret", "7891"), 131.75);
}

// The calling program's order of a Salvador company for a contributor of Bahia: whisky at the
// register's 25 % and 2 % fund, CST 10, margin 30 %, 5403, 10 x 100,00, taxed as the invoice window
// taxes it (Lei BA 7.014/1996 arts. 16 II b and 16-A): own fund 20,00, ST 1.300 x 25 % - 250 =
// 75,00, the fund on the ST by the same rule 1.300 x 2 % - 20 = 6,00.
TEST(ImportacaoChamador, FundoDaStPelaRegraDoFundoProprio)
{
    JanelaPedidoInstall inst;
    Var.SistemaChamador = "MS";
    inst.banco()->Execute("update empresa set uf = 'BA'");
    inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "1"}, {"uf", "BA"}, {"RG", "12345771"}, {"tpcons", "0"},
                            {"cpf", "11.222.333/0001-81"}});
    inst.cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
    importacoes::ItemChamador it = ItemDoChamador("7891", "22083020", "5403", "10", 25, 30);
    it.pfcp = 2;
    pedidos::NotaAberta nota{"1", "1", QDate(2026, 12, 17), QDate(2026, 12, 17), 0, "BA", "BA"};
    ASSERT_EQ(importacoes::GravaPedidoChamador(nota, "58", {it}, 0.0).itens, 1);
    const struct {
        const char* coluna;
        double valor;
    } esperados[] = {{"vricms", 250}, {"pfcp", 2},      {"vfcp", 20},   {"bcicmsst", 1300},
                     {"vricmsst", 75}, {"pfcpst", 2},   {"vfcpst", 6}};
    for (const auto& e : esperados)
        EXPECT_DOUBLE_EQ(inst.item(e.coluna, "7891"), e.valor) << e.coluna;
}
