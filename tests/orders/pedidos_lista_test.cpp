// The order billing of the list-box layout: the clerk presses F8 in the invoice window with that
// layout chosen, types the order and the CFOP, loads, confirms and picks the billing type; and
// the rules of its load (CFOP checks, client, groups by reference, rates by regime) and of the
// lines it hands the item writer.
#include "orders/frmimportapedido.h"
#include "orders/pedido_lista.h"
#include "orders/pedido_trabalho.h"
#include "pedidos_fixture.h"

#include "nfe/geraxml.h"
#include "support/xsd_check.h"

#include "platform/vb.h"
#include "support/qt_env.h"
#include "support/texto.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>

struct ListaPedidoInstall : JanelaPedidoInstall {
    ListaPedidoInstall()
    {
        escreveDados("imped.ini", {"1"});
        // ICMS and ST computed, in the state, stock moved.
        cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
        cfop("1102", "1 - Entrada", "0 - Não", "0 - Não", "100", "1 - Sim");
        cfop("5949", "0 - Saída", "0 - Não", "0 - Não", "100", "1 - Sim");
        produto({{"cdbarra", "7894"}, {"cdpro", 4}, {"dspro", "BUCHA ÁGIL"}, {"un", "UN"}, {"ncm", "39269090"},
                 {"st", "10"}, {"cfop", "201"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 40}, {"ipi", 0},
                 {"cstpis", 1}, {"pis", 0}, {"cstcf", 1}, {"cofins", 7.6}, {"venda", 50}, {"qtde", 20},
                 {"origem", "0"}, {"cest", "0107400"}});
        linha("indibt", {{"ncm", "39269090"}});  // every product's NCM is in the NCM table
        // The internal rate of the client's state, which does not fit the list's two-character
        // ICMS column; the interstate column (the rate from SP) is not a rate inside any state.
        banco()->Execute("update Icms_Partilha set IcmsIE = 17.5, IcmsP = 12 where uf = 'SP'");
        linha("clientes", {{"cdcli", 8}, {"tipo", "C"}, {"nmcli", "OUTRO CLIENTE"}, {"cpf", "22.333.444/0001-90"},
                           {"uf", "SP"}, {"cidade", "SAO PAULO"}});
    }

    pedidos::CargaPedidoLista carrega(const QString& pedido, const QString& cfop, bool simples = false) const
    {
        auto papel = db::OpenSource(vendas() + "papel.mdb");
        return pedidos::CarregaPedidoLista(*papel, *banco(), pedido, cfop, "SP", simples);
    }
};

static QByteArray ListaLeArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

static const pedidos::LinhaPedidoLista* ListaLinhaDaRef(const pedidos::CargaPedidoLista& c, const QString& ref)
{
    for (const auto& l : c.linhas)
        if (l.ref == ref)
            return &l;
    return nullptr;
}

TEST(PedidoLista, BalconistaFaturaPedidoDiferenciado)
{
    ListaPedidoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    w.txtCdCli->setText("8");

    dialogs.onModal<frmimportapedido>([&](frmimportapedido& p) {
        EXPECT_EQ(p.windowTitle(), "Importação de Pedido");
        EXPECT_EQ(p.txtnfnr->text() + "/" + p.txtSerie->text() + " " + p.txtdte->text(), "1/1 01/06/2026");
        p.txtnrped->setFocus();
        Digita(p.txtnrped, "300");
        qtenv::keyClick(p.txtnrped, Qt::Key_Return);
        Digita(p.txtcfop, "5403");
        p.Command1->click();
        EXPECT_EQ(p.txtnrped->text(), "000300");
        EXPECT_EQ(p.List1->count(), 3);
        EXPECT_EQ(p.List1->item(0)->text(), "Cliente.:MERCADO BOA VISTA Cpf/Cnpj.:11.222.333/0001-81 RG/IE.:ISENTO");
        // Two lines of 7891 are one product; the lines beginning with XXX count for nothing.
        EXPECT_EQ(p.List2->count(), 4);
        EXPECT_EQ(p.Text1->text(), "12");
        EXPECT_EQ(p.Text2->text(), "R$ 275,00");
        EXPECT_EQ(p.CodigoCliente, "7");
        if (p.List2->count() != 4)
            return 0;
        const QStringList campos = p.List2->item(0)->text().split('|');
        EXPECT_EQ(campos.value(0), "7891");
        EXPECT_EQ(campos.value(2), "R$ 11,00");
        EXPECT_EQ(campos.value(3), "17,5");  // shown whole, billed whole
        EXPECT_EQ(campos.value(12), "5   ");
        EXPECT_DOUBLE_EQ(p.linhas().at(0).icms, 17.5);
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.queueInput("2");  // "2 - DIFERENCIADO"
        p.Command2->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    dialogs.verify();

    auto d = inst.banco();
    ASSERT_EQ(inst.itens(), 4);
    // Half of each quantity, whole part: 5 gives 2, 4 gives 2, 1 stays 1, 2 gives 1.
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7891"), 2);
    EXPECT_DOUBLE_EQ(inst.item("vru", "7891"), 11);
    EXPECT_DOUBLE_EQ(inst.item("vrt", "7891"), 22);
    EXPECT_DOUBLE_EQ(inst.item("Icms", "7891"), 17.5);
    EXPECT_DOUBLE_EQ(inst.item("bcicms", "7891"), 22);
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7891"), 3.85);
    EXPECT_DOUBLE_EQ(inst.item("pis", "7891"), 0.36);
    EXPECT_DOUBLE_EQ(inst.item("cofins", "7891"), 1.67);
    EXPECT_DOUBLE_EQ(inst.item("peribt", "7891"), 13.45);
    EXPECT_DOUBLE_EQ(inst.item("vrimp", "7891"), 2.96);
    EXPECT_DOUBLE_EQ(inst.item("pIbtFed", "7891"), 8.45);
    EXPECT_EQ(inst.itemTexto("dspro", "7891"), "PARAFUSO CAO");
    EXPECT_EQ(inst.itemTexto("un", "7891") + inst.itemTexto("cfop", "7891") + inst.itemTexto("cstpis", "7891"),
              "PC54031");
    EXPECT_EQ(inst.itemTexto("cdgtin", "7891"), "");
    EXPECT_DOUBLE_EQ(inst.item("qtde", "7892"), 2);
    EXPECT_EQ(inst.itemTexto("st", "7892"), "60");
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7892"), 0);  // CST 60 carries no ICMS of its own
    EXPECT_DOUBLE_EQ(inst.item("bcicms", "7893"), 50);  // half of the base
    EXPECT_DOUBLE_EQ(inst.item("vricms", "7893"), 8.75);
    // ST on the ICMS base: 50 + 40 % = 70, 17,5 % of it less the own ICMS.
    EXPECT_DOUBLE_EQ(inst.item("bcicmsst", "7894"), 70);
    EXPECT_DOUBLE_EQ(inst.item("vricmsst", "7894"), 3.5);
    EXPECT_EQ(inst.itemTexto("cstpis", "7894") + inst.itemTexto("cstcf", "7894"), "61");
    EXPECT_DOUBLE_EQ(inst.item("pis", "7894"), 0);
    EXPECT_DOUBLE_EQ(inst.item("peribt", "7894"), 0);  // its NCM has no rate: none of another product's
    // The invoice's item numbers, each once.
    EXPECT_EQ(d->Scalar("select group_concat(n) from (select cast(NrItemNF as integer) as n from nf_corpo where nfnr = '1' "
                        "order by n)")
                  .toString(),
              "1,2,3,4");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 98);
    EXPECT_DOUBLE_EQ(inst.estoque("7892"), 48);
    EXPECT_DOUBLE_EQ(inst.estoque("7893"), 9);
    EXPECT_DOUBLE_EQ(inst.estoque("7894"), 19);
    EXPECT_EQ(w.txtCdCli->text(), "7");
    // The invoice's totals are the sums of its items.
    EXPECT_EQ(w.txtvrtlprod->text(), "R$ 182,00");
    EXPECT_EQ(w.txtvricms->text(), "R$ 21,35");
    EXPECT_EQ(w.txtbcicmsst->text(), "R$ 70,00");
    EXPECT_EQ(w.txtvricmsst->text(), "R$ 3,50");
    EXPECT_EQ(d->Scalar("select count(*) from Nf_Pedido").toInt(), 0);  // no order link in this layout

    // Carrier and payment as the clerk finishes an invoice, then the NF-e writer.
    SemFreteEPagamento(w);
    Var.PastaEnvio = inst.root() + "envio/";
    QDir().mkpath(Var.PastaEnvio);
    Var.ModoEmissao = "1";
    nfe::NotaTela tela;
    QString erro;
    ASSERT_TRUE(nfe::NotaTelaDoBanco("1", "1", &tela, &erro)) << erro.toStdString();
    const nfe::ResultadoXml r = nfe::GeraXmlNfe(tela);
    ASSERT_TRUE(r.ok()) << r.erro.toStdString();
    EXPECT_TRUE(xsdcheck::Valida({r.caminho}));
    const QString xml = QString::fromUtf8(ListaLeArquivo(r.caminho));
    EXPECT_TRUE(xml.contains("<vProd>182.00</vProd>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<vICMS>21.35</vICMS>"));
    EXPECT_TRUE(xml.contains("<vST>3.50</vST>"));
    EXPECT_TRUE(xml.contains("<CST>01</CST>"));  // PIS code 1 with a rate
}

// What the window does when nothing is billed: the invoice's client stays as it was.
TEST(PedidoLista, NadaFaturadoNaoMexeNaNota)
{
    ListaPedidoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);
    w.txtCdCli->setText("8");

    // "Cancelar" after a load.
    dialogs.onModal<frmimportapedido>([&](frmimportapedido& p) {
        Digita(p.txtnrped, "300");
        Digita(p.txtcfop, "5403");
        p.Command1->click();
        EXPECT_EQ(p.List2->count(), 4);
        p.Command3->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    // "Confirmar" before any load: the billing type is asked, nothing written, the window closes.
    dialogs.onModal<frmimportapedido>([&](frmimportapedido& p) {
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.queueInput("1");
        p.Command2->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    // A wrong billing type, after "No" once: the loaded order stays for another try.
    dialogs.onModal<frmimportapedido>([&](frmimportapedido& p) {
        Digita(p.txtnrped, "300");
        Digita(p.txtcfop, "5403");
        p.Command1->click();
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbNo);
        p.Command2->click();
        EXPECT_FALSE(p.isUnloaded());
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.queueInput("");  // asked again
        dialogs.queueInput("x");
        dialogs.queueInput("3");
        dialogs.expectMsg("TIPO DE FATURAMENTO INCORRETO!");
        p.Command2->click();
        EXPECT_FALSE(p.isUnloaded());
        EXPECT_EQ(p.List2->count(), 4);
        p.Command3->click();
        return 0;
    });
    w.Command15->click();
    dialogs.verify();
    EXPECT_EQ(inst.itens(), 0);
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);
    EXPECT_EQ(w.txtCdCli->text(), "8");
}

// "Carregar" twice: only the second order is billed. A product the register lacks is billed all
// the same, and the clerk is told that its stock could not be moved.
TEST(PedidoLista, SegundaCargaSubstituiEProdutoAusenteFaturaEAvisa)
{
    ListaPedidoInstall inst;
    DialogScript dialogs;
    frmsaida w;
    inst.iniciaNota(w);

    dialogs.onModal<frmimportapedido>([&](frmimportapedido& p) {
        Digita(p.txtcfop, "5403");
        Digita(p.txtnrped, "300");
        p.Command1->click();
        p.txtnrped->clear();
        Digita(p.txtnrped, "302");
        p.Command1->click();
        EXPECT_EQ(p.List1->count(), 3);
        EXPECT_EQ(p.List2->count(), 1);
        EXPECT_EQ(p.Text2->text(), "R$ 6,00");
        dialogs.expectMsg("Confirma o faturamento?", dlg::vbYes);
        dialogs.queueInput("1");
        dialogs.expectMsg("Não foi possivel atualizar o estoque!\rProduto: 5555");
        p.Command2->click();
        EXPECT_TRUE(p.isUnloaded());
        return 0;
    });
    w.Command15->click();
    dialogs.verify();
    EXPECT_EQ(inst.itens(), 1);
    EXPECT_EQ(inst.banco()->Scalar("select cdbarra || ':' || movest from nf_corpo").toString(), "5555:0");
    EXPECT_DOUBLE_EQ(inst.estoque("7891"), 100);  // of the first order, not billed
}

// The CFOP and client checks of the load, each stopping with its message and what it leaves.
TEST(PedidoLista, RecusasDaCarga)
{
    ListaPedidoInstall inst;
    struct Caso {
        const char* pedido;
        const char* cfop;
        const char* mensagem;
        int icone;
        bool mostraCliente;
        const char* codigo;  // "" : not reached
    };
    const Caso casos[] = {
        {"300", "9999", "CFOP NÃO CADASTRADO!!!!", dlg::vbInformation, false, ""},
        {"300", "1102", "CFOP INFORMADO NÃO E DE VENDA!!!!", dlg::vbCritical, false, ""},
        {"300", "5949", "CFOP INFORMADO NÃO E DE VENDA!!!!", dlg::vbCritical, false, ""},
        {"300", "6102", "CFOP INFORMADO E PARA VENDA FORA DO ESTADO!!!!", dlg::vbExclamation, false, ""},
        // A client the sales system lacks is out of the state, and "NT" is not registered.
        {"301", "5102", "CFOP INFOMADO E PARA VENDA DENTRO DO ESTADO!!!", dlg::vbExclamation, false, ""},
        {"301", "6102", "Cliente não encontrado!", dlg::vbExclamation, true, "0"},
        // An order without lines: no client, so no state.
        {"999", "5102", "CFOP INFOMADO E PARA VENDA DENTRO DO ESTADO!!!", dlg::vbExclamation, false, ""},
        {"999", "6102", "Cliente não encontrado!", dlg::vbExclamation, true, "0"},
        {"303", "5102", "Cliente não encontrado!", dlg::vbExclamation, true, "0"},
        {"304", "5102", "Linha do pedido sem quantidade ou valor unitário!\rRef.: 7891", dlg::vbCritical, true, "7"},
        {"300", "5403", "", 0, true, "7"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.pedido) + " " + c.cfop);
        const auto r = inst.carrega(c.pedido, c.cfop);
        EXPECT_EQ(r.mensagem, QString::fromUtf8(c.mensagem));
        EXPECT_EQ(r.icone, c.icone);
        EXPECT_EQ(r.mostraCliente, c.mostraCliente);
        EXPECT_EQ(r.codigoCliente.value_or(""), c.codigo);
        if (!r.ok()) {
            EXPECT_TRUE(r.linhas.isEmpty());
        }
    }
    const auto nt = inst.carrega("301", "6102");
    EXPECT_EQ(pedidos::LinhasClienteLista(nt.cliente),
              QStringList({"Cliente.:NT Cpf/Cnpj.:NT RG/IE.:NT", "Endereço.:NT NT Bairro.:NT",
                           "CEP.:NT Cidade.:NT/NT"}));
    // The CPF marker cut off; the address line of a known client: five blanks before Bairro.
    const auto cpf = inst.carrega("303", "5102");
    EXPECT_EQ(cpf.cliente.documento, "123.456.789-09");
    EXPECT_EQ(pedidos::LinhasClienteLista(inst.carrega("300", "5403").cliente).at(1),
              "Endereço.:RUA DAS FLORES     Bairro.:CENTRO");
    // The switches of the CFOP are kept once it is found, also when it is refused.
    const auto compra = inst.carrega("300", "1102");
    EXPECT_EQ(compra.calc.value_or("") + "/" + compra.tipomov.value_or("") + "/" + compra.movimenta.value_or(""),
              "100/1/1");
}

// The order's customer is found here by the digits of its document, whatever mask either
// system keeps, and a customer without one is nobody's: never the first local one without a
// document.
TEST(PedidoLista, ClienteDoPedidoPelosDigitosENuncaSemDocumento)
{
    ListaPedidoInstall inst;
    inst.linha("clientes", {{"cdcli", 81}, {"tipo", "C"}, {"nmcli", "SEM DOCUMENTO"}, {"cpf", ""}, {"uf", "SP"}});
    auto papel = db::OpenDatabase(inst.vendas() + "papel.mdb");
    papel->Execute("INSERT INTO clientes VALUES (47, '', '', 'SEM CPF', '', '', '', '', 'SP')");
    papel->Execute("INSERT INTO vendas VALUES ('000305', 'S', 'P', 47, '7891', 1, 10, 10, 'PARAFUSO', 'João', '', '', "
                   "'', '7891')");
    const auto semDocumento = inst.carrega("305", "5102");
    EXPECT_EQ(semDocumento.mensagem, Q("Cliente não encontrado!"));
    EXPECT_EQ(semDocumento.codigoCliente.value_or(""), "0");

    inst.linha("clientes", {{"cdcli", 82}, {"tipo", "C"}, {"nmcli", "JOSE DA SILVA"}, {"cpf", "12345678909"}});
    EXPECT_EQ(inst.carrega("303", "5102").codigoCliente.value_or(""), "82");
}

// The product rows by regime: the state's ICMS rate or the product's, the CSOSN and every rate
// 0 under the Simples Nacional but the ICMS and margin of a CSOSN with ST, a reference not in the
// register with blank data.
TEST(PedidoLista, LinhasDoPedidoPeloRegime)
{
    ListaPedidoInstall inst;
    const auto normal = inst.carrega("300", "5403");
    ASSERT_TRUE(normal.ok());
    const auto* a = ListaLinhaDaRef(normal, "7891");
    ASSERT_TRUE(a);
    EXPECT_DOUBLE_EQ(a->qtde, 5);
    EXPECT_DOUBLE_EQ(a->vrun, 11);  // the line read last
    EXPECT_DOUBLE_EQ(a->vrtl, 55);
    EXPECT_DOUBLE_EQ(a->icms, 17.5);
    EXPECT_DOUBLE_EQ(a->pis, 1.65);
    EXPECT_EQ(a->csosn + "/" + a->ncm + "/" + a->cfop, "00/73181500/5403");
    EXPECT_FALSE(ListaLinhaDaRef(normal, "0001"));
    EXPECT_DOUBLE_EQ(normal.pecas, 12);
    EXPECT_DOUBLE_EQ(normal.total, 275);

    // A state without a rate: the product's own.
    inst.banco()->Execute("delete from Icms_Partilha where uf = 'SP'");
    EXPECT_DOUBLE_EQ(ListaLinhaDaRef(inst.carrega("300", "5403"), "7893")->icms, 12);

    // Under the Simples Nacional a CSOSN with ST (7894's 201) keeps the rate and margin its ST
    // is computed with; the contributions and the IPI are the Simples's.
    const auto simples = inst.carrega("300", "5403", true);
    for (const auto& l : simples.linhas) {
        SCOPED_TRACE(l.ref.toStdString());
        const bool comSt = l.ref == "7894";
        EXPECT_DOUBLE_EQ(l.icms, comSt ? 18 : 0);
        EXPECT_DOUBLE_EQ(l.iva, comSt ? 40 : 0);
        EXPECT_DOUBLE_EQ(l.rbc + l.pis + l.cofins + l.ipi, 0);
    }
    EXPECT_EQ(ListaLinhaDaRef(simples, "7892")->csosn, "500");
    inst.banco()->Execute("update produtos set cfop = null where cdbarra = '7893'");
    EXPECT_EQ(ListaLinhaDaRef(inst.carrega("300", "5403", true), "7893")->csosn, "102");

    const auto avulso = inst.carrega("302", "5102");
    ASSERT_EQ(avulso.linhas.size(), 1);
    const auto& s = avulso.linhas.at(0);
    EXPECT_EQ(s.descricao + s.csosn + s.ncm, "");
    EXPECT_DOUBLE_EQ(s.icms + s.rbc + s.iva + s.pis + s.cofins + s.ipi, 0);
    EXPECT_DOUBLE_EQ(s.vrtl, 6);
}

// A sale inside a state whose law taxes the goods apart from its general rate: Mato Grosso do
// Sul's perfume (extract) at 20 %, the other goods at the register's 17 %.
TEST(PedidoLista, AliquotaDaMercadoriaDentroDoEstado)
{
    ListaPedidoInstall inst;
    db::OpenDatabase(inst.vendas() + "papel.mdb")->Execute("update clientes set uf = 'MS'");  // the sales system's
    auto papel = db::OpenSource(inst.vendas() + "papel.mdb");
    inst.banco()->Execute("update produtos set ncm = '33030010' where cdbarra = '7891'");
    const auto carga = pedidos::CarregaPedidoLista(*papel, *inst.banco(), "300", "5403", "MS", false);
    ASSERT_TRUE(carga.ok());
    EXPECT_DOUBLE_EQ(ListaLinhaDaRef(carga, "7891")->icms, 20);
    EXPECT_DOUBLE_EQ(ListaLinhaDaRef(carga, "7893")->icms, 17);
}

// The list's text: heading and rows line up on 115 characters; a value wider than its column
// widens it instead of being cut.
TEST(PedidoLista, TextoDasLinhasAlinhado)
{
    const QString cab = pedidos::CabecalhoLista();
    EXPECT_EQ(cab, "Ref |Descricao                          |Vr Un   |IC|RBC  |IVA  |PIS  |COFIN|IP|CSO|CFOP|NCM/SH  "
                   "|Qtde|Vr Tl       ");
    EXPECT_EQ(cab.size(), 115);
    pedidos::LinhaPedidoLista l;
    l.ref = "7891";
    l.descricao = QString(40, 'D');
    l.vrun = 2.5;
    l.icms = 7;
    l.rbc = 41.67;
    l.pis = 1.65;
    l.cofins = 7.6;
    l.csosn = "00";
    l.cfop = "5102";
    l.ncm = "73181500";
    l.qtde = 12;
    l.vrtl = 30;
    const QString linha = pedidos::TextoLinhaLista(l);
    EXPECT_EQ(linha.size(), 115);
    for (int i = 0; i < cab.size(); ++i)
        if (cab[i] == '|') {
            EXPECT_EQ(linha[i], '|') << i;
        }
    EXPECT_EQ(linha.split('|').at(2), " R$ 2,50");
    EXPECT_EQ(linha.split('|').at(13), "    R$ 30,00");
    l.icms = 17.5;
    l.qtde = 12345;
    const QStringList largos = pedidos::TextoLinhaLista(l).split('|');
    EXPECT_EQ(largos.at(3), "17,5");
    EXPECT_EQ(largos.at(12), "12345");
}

TEST(PedidoLista, QuantidadePeloTipoDeFaturamento)
{
    const struct {
        const char* tipo;
        double qtde, faturada;
    } casos[] = {{"2", 5, 2}, {"2", 2, 1}, {"2", 1, 1}, {"2", 3, 1}, {"2", 1.5, 1}, {"2", 0.5, 0.5},
                 {"2", 9999, 4999}, {"1", 5, 5}, {"1", 2.755, 2.755}};
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(pedidos::QuantidadeFaturadaLista(c.tipo, c.qtde), c.faturada) << c.tipo << " " << c.qtde;
}

// What the writer receives: PIS/COFINS codes by rate, the IBPT of each line's own NCM (its
// municipal share too), the situation cut to three characters, accents taken out.
TEST(PedidoLista, LinhasEntreguesAoGravador)
{
    ListaPedidoInstall inst;
    inst.linha("indibt", {{"ncm", "11110000"}, {"tribnac", 31.456}, {"tribimp", 40}, {"pestado", 12},
                          {"pfederal", 15}, {"pimportado", 20}, {"pmun", 4.5}});
    pedidos::LinhaPedidoLista a;
    a.ref = "1";
    a.descricao = "CAMARÃO ÇA";
    a.ncm = "11110000";
    a.csosn = " 10 ";
    a.pis = 1.65;
    a.vrun = 10;
    a.qtde = 3;
    pedidos::LinhaPedidoLista b = a;
    b.ncm = "99999999";
    b.pis = 0;
    b.cofins = 7.6;
    const auto f = pedidos::LinhasFaturaLista(*inst.banco(), {a, b}, "1");
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0].dspro, "CAMARAO CA");
    EXPECT_EQ(f[0].cst, "10");
    EXPECT_EQ(f[0].cstpis + f[0].cstcf + f[1].cstpis + f[1].cstcf, "1661");
    EXPECT_DOUBLE_EQ(f[0].peribt, 31.46);
    EXPECT_DOUBLE_EQ(f[0].pIbtMun, 4.5);
    EXPECT_DOUBLE_EQ(f[0].vrtl, 30);
    EXPECT_DOUBLE_EQ(f[1].peribt, 0);
    EXPECT_DOUBLE_EQ(f[1].pIbtMun, 0);
    EXPECT_EQ(f[1].origem + f[1].un, "0PC");
}

// The stock a billed list moves: the register the invoice's own items move (and their deletion
// gives back), also with the sales system's product base; a product the register lacks (or a
// base whose layout names no key) is billed with its stock unmoved and told, whatever the CFOP.
TEST(PedidoLista, EstoqueNoCadastroDaNota)
{
    struct Caso {
        const char* usaExterna;
        const char* integracao;
        const char* cfop;
        const char* ref;  // the order line's reference
        bool semEstoque;  // told that the stock could not be moved
        double proprio, externo;  // stock of 7891 in dados.mdb and in the external base afterwards
    };
    for (const Caso& c : std::vector<Caso>{
             {"", "", "5102", "7891", false, 97, 40},
             {"S", "00", "5102", "7891", false, 100, 37},
             {"S", "01", "5102", "7891", false, 100, 37},
             {"S", "02", "5102", "7891", true, 100, 40},
             {"S", "02", "5910", "7891", true, 100, 40},
             {"", "", "5102", "5555", true, 100, 40},
             {"", "", "5910", "5555", true, 100, 40},
             {"S", "00", "5910", "5555", true, 100, 40},
             {"S", "01", "5910", "7891", false, 100, 40},
         }) {
        const std::string caso = std::string(c.usaExterna) + "/" + c.integracao + "/" + c.cfop + "/" + c.ref;
        ListaPedidoInstall inst;
        inst.cfop("5910", "0 - Saída", "0 - Não", "0 - Não", "100", "0 - Não");
        const QString arquivo = inst.dados() + "externa.mdb";
        const bool l00 = QString(c.integracao) == "00";
        db::Database::CreateFromSchema(
            arquivo, QString("CREATE TABLE produtos (%1 TEXT, %2 REAL); CREATE INDEX p_chave ON produtos (%1);"
                             "INSERT INTO produtos VALUES ('7891', 40);")
                         .arg(l00 ? "ref" : "cdbarra", l00 ? "qtfm" : "qtde"));
        Var.UsaBaseExterna = c.usaExterna;
        Var.CaminhoBaseExterna = arquivo;
        Var.TipoIntegracao = c.integracao;
        pedidos::LinhaPedidoLista l;
        l.ref = c.ref;
        l.descricao = "PARAFUSO";
        l.csosn = "00";
        l.cfop = c.cfop;
        l.icms = 18;
        l.vrun = 10;
        l.qtde = 3;
        pedidos::Faturamento f;
        f.nota = {"1", "1", QDate(2026, 6, 1), QDate(2026, 6, 1), 0, "SP", "SP"};
        f.config = pedidos::ConfigGravador::Layout1();
        const auto r = pedidos::FaturaLinhas(pedidos::LinhasFaturaLista(*inst.banco(), {l}, "1"), f);
        EXPECT_EQ(r.situacao, pedidos::SituacaoGravacao::Gravado) << caso;
        EXPECT_EQ(r.semEstoque.join(","), c.semEstoque ? QString(c.ref) : QString()) << caso;
        EXPECT_EQ(inst.itens(), 1) << caso;
        EXPECT_DOUBLE_EQ(inst.estoque("7891"), c.proprio) << caso;
        EXPECT_DOUBLE_EQ(db::OpenDatabase(arquivo)->Scalar(l00 ? "select qtfm from produtos" : "select qtde from produtos")
                             .toDouble(),
                         c.externo)
            << caso;
    }
}
