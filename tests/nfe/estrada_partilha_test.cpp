// Interstate sales keyed in the invoice window and written by the writer, with the rates the
// states publish: the destination's share of a consumer's sale with its poverty fund apart, the
// ICMS-ST at the destination's internal rate with the fund on the ST where it falls on the goods,
// an issuer outside SP, and a fund percentage the state's table does not admit. Every amount is
// worked out here from the published rates, not read from the program's table.
#include "estrada_janela.h"

#include "fiscalfiles/frmGNRE.h"
#include "invoice/aliquotas_estados.h"
#include "fiscalfiles/gnre.h"
#include "platform/xml.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QDir>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

namespace {

struct ClienteUf {
    int codigo;
    const char *uf, *cdUF, *cdCid, *cidade, *cep, *ie;
};

// A customer of the state: a consumer (a CPF, no registration) or a contributor.
void CadastraClienteUf(ItensInstall& inst, const ClienteUf& c)
{
    const bool consumidor = QString(c.ie).isEmpty();
    inst.linha("clientes", {{"cdcli", c.codigo}, {"tipo", "C"}, {"nmcli", consumidor ? "JOANA DA SILVA" : "EMPORIO LTDA"},
                            {"cpf", consumidor ? "529.982.247-25" : "11.222.333/0001-81"}, {"RG", c.ie},
                            {"rua", "RUA DAS FLORES"}, {"nr", "100"}, {"bairro", "CENTRO"}, {"cep", c.cep},
                            {"cidade", c.cidade}, {"uf", c.uf}, {"fone", "1133334444"}, {"CDcid", c.cdCid},
                            {"cdUF", c.cdUF}, {"CDpais", "1058"}});
}

// The invoice keyed for the customer as the clerk keys it: one item of the product, quantity 1 at
// the value given (taxed at most at the rate between the states on an exit to another one), no
// freight, the payment.
void DigitaVenda(frmsaida& w, DialogScript& dialogs, const QString& emitente, int cliente, const QString& produto,
            const QString& cfop, const QString& valor)
{
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    w.txtufemite->setText(emitente);
    w.txtform->setText("3");
    w.txtCdCli->setText(QString::number(cliente));
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText(produto);
    w.txtcfop->setText(cfop);
    w.txtQtde->setText("1");
    w.txtvru->setText(valor);
    w.txtvrt->setText(valor);
    // Goods the destination's lines read do not take, where a line stands for items of its act not
    // read: the save tells the clerk the state and act, the register's fund not counting there.
    if (cfop.startsWith(u'6') && saida::LinhaNaoLida(w.txtufcli->text(), w.txtncm->text(), w.txtdte->date()))
        dialogs.expectMsg(QStringLiteral("de %1 não foi lido por inteiro").arg(w.txtufcli->text().trimmed()));
    w.Command1->click();
    dialogs.verify();
    SemFreteEPagamento(w);
}

// A consumer's sale keyed in the window and authorised (the value as the only item's, under 6102
// from SP): the request the monitor took, copied into pasta.
QString VendaAutorizada(EstradaJanela& base, int cliente, const QString& produto, const QString& pasta)
{
    DialogScript dialogs;
    frmsaida w;
    DigitaVenda(w, dialogs, "SP", cliente, produto, "6102", "500,00");
    return base.autoriza(w, dialogs, pasta);
}

// The request the monitor took, read.
struct PedidoLido {
    xml::Document doc;
    explicit PedidoLido(const QString& caminho) { EXPECT_TRUE(doc.LoadFile(caminho)) << caminho.toStdString(); }
    QString v(const QString& caminho) { return doc.SelectSingleNode(caminho).text(); }
    bool tem(const QString& caminho) { return !doc.SelectSingleNode(caminho).isNull(); }
};

// Beer's NCM in the table of approximate taxes, as the product register requires it.
void NcmCerveja(ItensInstall& inst)
{
    inst.linha("indibt", {{"ncm", "22030000"}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18},
                          {"pfederal", 12}, {"pimportado", 20}, {"pmun", 0}});
}

// The products: a screw (ordinary goods, no state's fund on them but Rio de Janeiro's), under ST
// with a 54 % margin; and a beer (NCM 2203) under ST with a 40 % margin.
void CadastraProdutosSt(ItensInstall& inst)
{
    inst.produto({{"cdbarra", "ST54"}, {"dspro", "PARAFUSO SEXTAVADO"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "73181500"}, {"st", "10"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 54},
                  {"ipi", 0}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 1000}, {"qtde", 100}, {"origem", "0"}, {"cest", "0100100"}});
    inst.produto({{"cdbarra", "CERV"}, {"dspro", "CERVEJA LATA 350ML"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "22030000"}, {"st", "10"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 40},
                  {"ipi", 0}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 1000}, {"qtde", 100}, {"origem", "0"}, {"cest", "0302100"}});
    NcmCerveja(inst);
    // Sale with ST to another state: ICMS and ST computed, no IPI.
    inst.cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
}

const ClienteUf kRio{21, "RJ", "33", "04557", "RIO DE JANEIRO", "20010-000", ""};
const ClienteUf kMaranhao{22, "MA", "21", "11300", "SAO LUIS", "65010-000", ""};
const ClienteUf kBahia{23, "BA", "29", "27408", "SALVADOR", "40010-000", ""};
const ClienteUf kMinas{24, "MG", "31", "06200", "BELO HORIZONTE", "30110-000", ""};
const ClienteUf kSaoPaulo{25, "SP", "35", "50308", "SAO PAULO", "01001-000", ""};
const ClienteUf kParana{26, "PR", "41", "06902", "CURITIBA", "80010-000", ""};
const ClienteUf kDistrito{27, "DF", "53", "00108", "BRASILIA", "70040-010", ""};
const ClienteUf kCeara{28, "CE", "23", "04400", "FORTALEZA", "60010-000", ""};
const ClienteUf kParaiba{29, "PB", "25", "07507", "JOAO PESSOA", "58010-000", ""};
const ClienteUf kMatoGrossoSul{30, "MS", "50", "02704", "CAMPO GRANDE", "79002-000", ""};

// A product of the NCM sold to consumers (no ST), with its line in the table of approximate
// taxes the product register requires.
void CadastraProdutoNcm(ItensInstall& inst, const QString& codigo, const QString& descricao, const QString& ncm)
{
    inst.produto({{"cdbarra", codigo}, {"dspro", descricao}, {"un", "UN"}, {"cdgtin", "SEM GTIN"}, {"ncm", ncm},
                  {"st", "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0}, {"ipi", 0}, {"pfcp", 0},
                  {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 0}, {"venda", 500},
                  {"qtde", 100}, {"origem", "0"}});
    inst.linha("indibt", {{"ncm", ncm}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18}, {"pfederal", 12},
                          {"pimportado", 20}, {"pmun", 0}});
}

// A company in Belo Horizonte (its registration, in Minas Gerais) with its beer (NCM 2203, the
// register's 25 % and the FEM's 2 % as pfcp, CST 00), keyed in the window on the day: 1 x
// 1.000,00 under 5102 to a consumer of Belo Horizonte.
struct CervejaEmMinas {
    EstradaJanela base{0};
    DialogScript dialogs;
    frmsaida w;
    QDate hoje;  // the clerk's, which never goes back

    explicit CervejaEmMinas(const QDate& dia) : hoje(dia)
    {
        base.relogio.Set(QDateTime(dia, QTime(9, 30)));
        base.inst.banco()->Execute("update empresa set cdUF = '31', CDcid = '06200', uf = 'MG', "
                                   "cidade = 'BELO HORIZONTE', cep = '30110000', RG = '0623079040081'");
        NcmCerveja(base.inst);
        base.inst.produto({{"cdbarra", "CERV"}, {"dspro", "CERVEJA LATA 350ML"}, {"un", "UN"},
                           {"cdgtin", "SEM GTIN"}, {"ncm", "22030000"}, {"st", "00"}, {"cfop", "102"},
                           {"Icms", 25}, {"rbcicms", 0}, {"iva", 0}, {"ipi", 0}, {"pfcp", 2}, {"cstpis", 1},
                           {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 0}, {"venda", 1000},
                           {"qtde", 100}, {"origem", "0"}, {"cest", "0302100"}});
        CadastraClienteUf(base.inst, kMinas);
        DigitaVenda(w, dialogs, "MG", kMinas.codigo, "CERV", "5102", "1000,00");
    }

    // "Emissão" and "Saída" typed and the header saved (F3), the clock moved to the day where it
    // is later than the clerk's today.
    void redata(const QDate& dia)
    {
        if (dia > hoje) {
            hoje = dia;
            base.relogio.Set(QDateTime(dia, QTime(9, 30)));
        }
        w.txtdte->setDate(dia);
        w.txtdts->setDate(dia);
        w.Command2->click();
    }
};

}  // namespace

// Consumer sales of 500,00 from SP: the destination is due base x (its internal rate - the
// interstate rate), all of it since 2019, and its fund apart, on the goods it falls on: Rio de
// Janeiro 20 % + 2 % FECP on every good, Maranhão 23 %, Bahia 20,5 % and Minas Gerais 18 %, whose
// funds fall on listed goods only (not on screws). The guide of the destination's ICMS then pays
// that amount.
TEST(EstradaAliquotas, PartilhaDoConsumidorPelasAliquotasDoEstado)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    struct Caso {
        ClienteUf cliente;
        double interna, interestadual, fcp;
    };
    const Caso casos[] = {{kRio, 20, 12, 2}, {kMaranhao, 23, 7, 0}, {kBahia, 20.5, 7, 0}, {kMinas, 18, 12, 0}};
    QTemporaryDir guarda;
    QStringList pedidos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cliente.uf);
        CadastraClienteUf(inst, c.cliente);
        const QString pedido = VendaAutorizada(base, c.cliente.codigo, "7891", guarda.path());
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        PedidoLido p(pedido);
        const double difal = 500 * (c.interna - c.interestadual) / 100;
        const double fundo = 500 * c.fcp / 100;
        auto reais = [](double v) { return QString::number(v, 'f', 2); };
        EXPECT_EQ(p.v("//ICMS00/pICMS"), reais(c.interestadual));
        EXPECT_EQ(p.v("//ICMSUFDest/pICMSUFDest"), reais(c.interna));
        EXPECT_EQ(p.v("//ICMSUFDest/pICMSInter"), reais(c.interestadual));
        EXPECT_EQ(p.v("//ICMSUFDest/pFCPUFDest"), reais(c.fcp));
        EXPECT_EQ(p.v("//ICMSUFDest/vICMSUFDest"), reais(difal));
        EXPECT_EQ(p.v("//ICMSUFDest/vFCPUFDest"), reais(fundo));
        EXPECT_EQ(p.v("//ICMSUFDest/vICMSUFRemet"), "0.00");
        EXPECT_EQ(p.v("//ICMSTot/vICMSUFDest"), reais(difal));
        EXPECT_EQ(p.v("//ICMSTot/vFCPUFDest"), reais(fundo));
        EXPECT_EQ(p.tem("//ICMSUFDest/vBCFCPUFDest"), c.fcp > 0);
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));

    // The GNRE guides of the four invoices, in one batch: each pays the destination's ICMS (the
    // fund of Rio de Janeiro has a revenue of its own, and the clerk is told so).
    const QString pastaLote = guarda.path() + "/gnre";
    QDir().mkpath(pastaLote);
    ASSERT_TRUE(gnre::GravaParametros(pastaLote, "https://www.gnre.pe.gov.br/gnre/portal/GNRE_Principal.jsp"));
    for (const Caso& c : casos)
        inst.linha("gnrealiq", {{"uf", c.cliente.uf}, {"aliq", c.interna}});
    DialogScript dialogs;
    frmGNRE g;
    g.Load();
    g.Command3->click();
    const QString lote = g.txtIdLote->text();
    const QString serie = inst.banco()->Scalar("select serie from nf_dados where nfnr = '1'").toString();
    const char* guias[] = {"40,00", "80,00", "67,50", "30,00"};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        if (n == 1)
            dialogs.expectMsg("O FCP da UF de destino desta NF-e (R$ 10,00) tem receita própria (100129)");
        g.txtSerie->setText(serie);
        g.txtNF->setText(QString::number(n));
        g.txtNF_LostFocus();
        dialogs.verify();
        EXPECT_EQ(g.txtVrGuia->text(), guias[n - 1]);
        g.txtDTv->setDate(QDate(2026, 6, 10));
        g.Command1->click();
    }
    dialogs.expectMsg("Deseja abrir a URL para envio do lote?", dlg::vbNo);
    g.Command2->click();
    dialogs.verify();
    const QString arquivo = gnre::ArquivoLote(pastaLote, lote);
    ASSERT_TRUE(QFile::exists(arquivo));
    EXPECT_TRUE(xsdcheck::Valida({arquivo}));
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(f.readAll());
    for (const char* valor : {"40.00", "80.00", "67.50", "30.00"})
        EXPECT_EQ(texto.count(QString("<valorGNRE>%1</valorGNRE>").arg(valor)), 1) << valor;
}

// The fund of each state whose law lists its goods, by the NCM as the clerk types it, at the
// bounds of each list: the published 2 % on a listed code, nothing on its unlisted neighbour or
// on a code the law leaves out of a listed heading; nothing in a state whose list is not kept.
TEST(EstradaAliquotas, FundoDoEstadoSoNasMercadoriasQueSuaLeiLista)
{
    struct Caso {
        const char *uf, *ncm;
        double fcp;
    };
    const Caso casos[] = {
        // Paraná: water, drinks, tobacco, perfumes and cosmetics but shampoo and 3307.20, jewels.
        {"PR", "2201.10.00", 2}, {"PR", "2209.00.00", 0}, {"PR", "22030000", 2}, {"PR", "2207.10.10", 0},
        {"PR", "2402.20.00", 2}, {"PR", "3303.00.20", 2}, {"PR", "3305.10.00", 0}, {"PR", "3305.90.00", 2},
        {"PR", "3306.10.00", 0}, {"PR", "3307.20.10", 0}, {"PR", "3307.90.00", 2}, {"PR", "7114.11.00", 2},
        {"PR", "7115.90.00", 0}, {"PR", "7318.15.00", 0},
        // Distrito Federal: non-alcoholic beer, not the soft drink beside it; arms and ammunition,
        // not their parts (93.05); boats but not fishing vessels; perfumes not kept.
        {"DF", "2202.91.00", 2}, {"DF", "2202.10.00", 0}, {"DF", "2208.30.20", 2}, {"DF", "9306.30.00", 2},
        {"DF", "9305.10.00", 0}, {"DF", "8903.99.00", 2}, {"DF", "8902.00.10", 0}, {"DF", "8801.00.00", 2},
        {"DF", "8802.20.10", 0}, {"DF", "3303.00.20", 0}, {"53", "7113.19.00", 2},
        // Ceará: soft drinks but not the other drinks of 22.02; pet food but not other feed;
        // insecticides and the like; perfumes not kept (the law charges them above a value).
        {"CE", "2202.10.00", 2}, {"CE", "2202.99.00", 0}, {"CE", "2309.10.00", 2}, {"CE", "2309.90.90", 0},
        {"CE", "3808.91.99", 2}, {"CE", "3809.10.00", 0}, {"CE", "2401.10.10", 2}, {"CE", "3303.00.20", 0},
        // Paraíba: alcoholic drinks but cane spirit (2208.40), perfumes and make-up but not hair
        // preparations.
        {"PB", "2208.30.20", 2}, {"PB", "2208.40.00", 0}, {"PB", "2208.60.00", 2}, {"PB", "3304.99.10", 2},
        {"PB", "3305.10.00", 0}, {"PB", "2309.10.00", 2}, {"PB", "9304.00.00", 2}, {"PB", "9307.00.00", 0},
        // Bahia's beer, left out of its fund (art. 16, II, b); Pernambuco's, charged as an alcoholic
        // drink (art. 2º, I, a); a state whose list is not kept; one without a fund.
        {"BA", "2203.00.00", 0}, {"PE", "2203.00.00", 2}, {"PI", "2203.00.00", 0}, {"SC", "2203.00.00", 0},
    };
    for (const Caso& c : casos)
        EXPECT_DOUBLE_EQ(saida::FcpDaMercadoria(c.uf, c.ncm, QDate(2026, 12, 31)), c.fcp) << c.uf << " " << c.ncm;
}

// Consumer sales of 500,00 from SP keyed in the window to the states whose lists are kept: the
// destination's ICMS is 500 x (internal - interstate) and its fund 500 x 2 % = 10,00 where the
// goods are listed: Paraná 19,5 - 12 (37,50) on perfume, not on shampoo; the Distrito Federal
// 20 - 7 (65,00) on non-alcoholic beer; Ceará 20 - 7 on soft drinks; Paraíba 20 - 7, not on
// cachaça; Mato Grosso do Sul at its perfume's own 20 % (20 - 7: 65,00, not the general
// 17 - 7), its fund on the perfume, not on the toilet water beside it (17 - 7: 50,00).
TEST(EstradaAliquotas, FundoDoDestinoNasMercadoriasListadasPeloEstado)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    CadastraProdutoNcm(inst, "PERF", "PERFUME 100ML", "33030020");
    CadastraProdutoNcm(inst, "XAMP", "XAMPU 300ML", "33051000");
    CadastraProdutoNcm(inst, "CSA", "CERVEJA SEM ALCOOL 350ML", "22029100");
    CadastraProdutoNcm(inst, "REFRI", "REFRIGERANTE 2L", "22021000");
    CadastraProdutoNcm(inst, "CACH", "CACHACA 700ML", "22084000");
    CadastraProdutoNcm(inst, "EXTR", "PERFUME EXTRATO 50ML", "33030010");
    for (const ClienteUf& c : {kParana, kDistrito, kCeara, kParaiba, kMatoGrossoSul})
        CadastraClienteUf(inst, c);
    struct Caso {
        ClienteUf cliente;
        const char* produto;
        const char *pInter, *vDest, *pFcp, *vFcp;
    };
    const Caso casos[] = {
        {kParana, "PERF", "12.00", "37.50", "2.00", "10.00"},   {kParana, "XAMP", "12.00", "37.50", "0.00", "0.00"},
        {kDistrito, "CSA", "7.00", "65.00", "2.00", "10.00"},   {kCeara, "REFRI", "7.00", "65.00", "2.00", "10.00"},
        {kParaiba, "CACH", "7.00", "65.00", "0.00", "0.00"},
        {kMatoGrossoSul, "EXTR", "7.00", "65.00", "2.00", "10.00"}, {kMatoGrossoSul, "PERF", "7.00", "50.00", "0.00", "0.00"},
    };
    QTemporaryDir guarda;
    QStringList pedidos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.cliente.uf) + " " + c.produto);
        const QString pedido = VendaAutorizada(base, c.cliente.codigo, c.produto, guarda.path());
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        PedidoLido p(pedido);
        EXPECT_EQ(p.v("//ICMSUFDest/pICMSInter"), c.pInter);
        EXPECT_EQ(p.v("//ICMSUFDest/vICMSUFDest"), c.vDest);
        EXPECT_EQ(p.v("//ICMSUFDest/pFCPUFDest"), c.pFcp);
        EXPECT_EQ(p.v("//ICMSUFDest/vFCPUFDest"), c.vFcp);
        EXPECT_EQ(p.v("//ICMSTot/vFCPUFDest"), c.vFcp);
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// Sales under ST to contributors of other states, keyed in the window, each at the register's
// margin adjusted for the two rates (Convênio ICMS 142/2018 cl. 11ª): to Maranhão at its 23 %
// (1.000,00 at 7 % own ICMS, margin 1,54 x 0,93 / 0,77 = 1,86, 86 %; base 1.860,00, ST 1.860 x
// 23 % - 70 = 357,80), no fund on screws there; beer to Rio de Janeiro at its 20 % with its 2 %
// FECP on the ST (margin 1,40 x 0,88 / 0,80 = 1,54, 54 %; base 1.540,00, ST 1.540 x 20 % - 120 =
// 188,00, FCP-ST 1.540 x 2 % = 30,80), which the invoice total carries.
TEST(EstradaAliquotas, StPelaAliquotaInternaDoDestinoEFcpDaMercadoria)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    CadastraProdutosSt(inst);
    CadastraClienteUf(inst, {31, "MA", "21", "11300", "SAO LUIS", "65010-000", "120000385"});
    CadastraClienteUf(inst, {32, "RJ", "33", "04557", "RIO DE JANEIRO", "20010-000", "99.999.99-3"});
    QTemporaryDir guarda;
    QStringList pedidos;
    struct Caso {
        int cliente;
        const char *produto, *pIcms, *vIcms, *pMVAST, *vBCST, *pST, *vST, *pFCPST, *vFCPST, *vNF, *total;
    };
    const Caso casos[] = {
        {31, "ST54", "7.00", "70.00", "86.00", "1860.00", "23.00", "357.80", "", "0.00", "1357.80", "R$ 1.357,80"},
        {32, "CERV", "12.00", "120.00", "54.00", "1540.00", "20.00", "188.00", "2.00", "30.80", "1218.80",
         "R$ 1.218,80"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.produto);
        DialogScript dialogs;
        frmsaida w;
        DigitaVenda(w, dialogs, "SP", c.cliente, c.produto, "6403", "1000,00");
        EXPECT_EQ(w.txtVrNF->text(), c.total);
        const QString pedido = base.autoriza(w, dialogs, guarda.path());
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        PedidoLido p(pedido);
        EXPECT_EQ(p.v("//ICMS10/pICMS"), c.pIcms);
        EXPECT_EQ(p.v("//ICMS10/vICMS"), c.vIcms);
        EXPECT_EQ(p.v("//ICMS10/pMVAST"), c.pMVAST);
        EXPECT_EQ(p.v("//ICMS10/vBCST"), c.vBCST);
        EXPECT_EQ(p.v("//ICMS10/pICMSST"), c.pST);
        EXPECT_EQ(p.v("//ICMS10/vICMSST"), c.vST);
        EXPECT_EQ(p.v("//ICMS10/pFCPST"), c.pFCPST);
        EXPECT_EQ(p.tem("//ICMS10/vBCFCPST"), QString(c.pFCPST).size() > 0);
        if (QString(c.pFCPST).size() > 0) {
            EXPECT_EQ(p.v("//ICMS10/vBCFCPST"), c.vBCST);
        }
        EXPECT_EQ(p.v("//ICMSTot/vFCPST"), c.vFCPST);
        EXPECT_EQ(p.v("//ICMSTot/vNF"), c.vNF);
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// A smartphone (NCM 8517.13.00, CST 10, the register's margin 40 %) sold from SP under 6403 to a
// contributor in Belo Horizonte, 1 x 1.000,00, keyed in the window on each day: own ICMS 12 %,
// 120,00; the margin adjusted for the two rates, 1,40 x 0,88 / 0,82 = 1,502439, 50,24 %; ST base
// 1.502,40; ST 1.502,40 x 18 % - 120,00 = 150,43; the FEM (Lei 6.763/1975, art. 12-A, VIII) on the
// ST base, 1.502,40 x 2 % = 30,048 = 30,05, on 17/12/2026 and on the term's last day, none from
// 01/01/2027.
TEST(EstradaAliquotas, FemDoSmartphoneNaStParaMinasAteOFimDoTermo)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.produto({{"cdbarra", "CELU"}, {"dspro", "SMARTPHONE 128GB"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "85171300"}, {"st", "10"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 40},
                  {"ipi", 0}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 1000}, {"qtde", 100}, {"origem", "0"}, {"cest", "2105300"}});
    inst.linha("indibt", {{"ncm", "85171300"}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18},
                          {"pfederal", 12}, {"pimportado", 20}, {"pmun", 0}});
    inst.cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
    CadastraClienteUf(inst, {33, "MG", "31", "06200", "BELO HORIZONTE", "30110-000", "0623079040081"});
    QTemporaryDir guarda;
    QStringList pedidos;
    struct Caso {
        QDate dia;
        const char *pFCPST, *vFCPST, *vNF;
    };
    const Caso casos[] = {
        {QDate(2026, 12, 17), "2.00", "30.05", "1180.48"},
        {QDate(2026, 12, 31), "2.00", "30.05", "1180.48"},
        {QDate(2027, 1, 1), "", "0.00", "1150.43"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dia.toString(Qt::ISODate).toStdString());
        base.relogio.Set(QDateTime(c.dia, QTime(9, 30)));
        DialogScript dialogs;
        frmsaida w;
        DigitaVenda(w, dialogs, "SP", 33, "CELU", "6403", "1000,00");
        const QString pedido = base.autoriza(w, dialogs, guarda.path());
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        PedidoLido p(pedido);
        EXPECT_EQ(p.v("//ide/dhEmi").left(10), c.dia.toString(Qt::ISODate));
        EXPECT_EQ(p.v("//ICMS10/pICMS"), "12.00");
        EXPECT_EQ(p.v("//ICMS10/vICMS"), "120.00");
        EXPECT_EQ(p.v("//ICMS10/pMVAST"), "50.24");
        EXPECT_EQ(p.v("//ICMS10/vBCST"), "1502.40");
        EXPECT_EQ(p.v("//ICMS10/pICMSST"), "18.00");
        EXPECT_EQ(p.v("//ICMS10/vICMSST"), "150.43");
        EXPECT_EQ(p.v("//ICMS10/pFCPST"), c.pFCPST);
        EXPECT_EQ(p.v("//ICMS10/vFCPST"), QString(c.pFCPST).isEmpty() ? "" : c.vFCPST);
        EXPECT_EQ(p.tem("//ICMS10/vBCFCPST"), !QString(c.pFCPST).isEmpty());
        EXPECT_EQ(p.v("//ICMSTot/vFCPST"), c.vFCPST);
        EXPECT_EQ(p.v("//ICMSTot/vNF"), c.vNF);
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// Consumer sales of 500,00 from SP keyed in the window, the destination's fund by the item of its
// act: a smartphone to Minas Gerais (18 - 12: 30,00) with its FEM, 500 x 2 % = 10,00, within the
// term and none after it; to Alagoas (20,5 - 7: 67,50) a glider, art. 2º, I, f, 2 %, and a screw,
// at the 1 % of art. 2º-A on every other good (5,00); to Sergipe (19 - 7: 60,00) a screw without
// a fund, its list and exceptions not being kept.
TEST(EstradaAliquotas, FundoDoDestinoPeloItemDoSeuAto)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    CadastraProdutoNcm(inst, "CELU", "SMARTPHONE 128GB", "85171300");
    CadastraProdutoNcm(inst, "PLAN", "PLANADOR MONOPLACE", "88010000");
    const ClienteUf alagoas{34, "AL", "27", "04302", "MACEIO", "57020-000", ""};
    const ClienteUf sergipe{35, "SE", "28", "00308", "ARACAJU", "49010-000", ""};
    for (const ClienteUf& c : {kMinas, alagoas, sergipe})
        CadastraClienteUf(inst, c);
    struct Caso {
        QDate dia;
        ClienteUf cliente;
        const char *produto, *vDest, *pFcp, *vFcp;
    };
    const QDate dia(2026, 12, 17);
    const Caso casos[] = {
        {dia, kMinas, "CELU", "30.00", "2.00", "10.00"},  {dia, alagoas, "PLAN", "67.50", "2.00", "10.00"},
        {dia, alagoas, "7891", "67.50", "1.00", "5.00"},  {dia, sergipe, "7891", "60.00", "0.00", "0.00"},
        {QDate(2027, 1, 1), kMinas, "CELU", "30.00", "0.00", "0.00"},
    };
    QTemporaryDir guarda;
    QStringList pedidos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.cliente.uf) + " " + c.produto + " " + c.dia.toString(Qt::ISODate).toStdString());
        base.relogio.Set(QDateTime(c.dia, QTime(9, 30)));
        const QString pedido = VendaAutorizada(base, c.cliente.codigo, c.produto, guarda.path());
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        PedidoLido p(pedido);
        EXPECT_EQ(p.v("//ICMSUFDest/vICMSUFDest"), c.vDest);
        EXPECT_EQ(p.v("//ICMSUFDest/pFCPUFDest"), c.pFcp);
        EXPECT_EQ(p.v("//ICMSUFDest/vFCPUFDest"), c.vFcp);
        EXPECT_EQ(p.v("//ICMSTot/vFCPUFDest"), c.vFcp);
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// A company in Minas Gerais sells to consumers in SP and RJ: the share is computed from its own
// state (12 % to both), 500 x (18 - 12) % = 30,00 to SP, whose fund falls on beer and tobacco
// only, and 500 x (20 - 12) % = 40,00 + 10,00 of FECP to RJ.
TEST(EstradaAliquotas, EmitenteForaDeSaoPaulo)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.banco()->Execute("update empresa set cdUF = '31', CDcid = '06200', uf = 'MG', cidade = 'BELO HORIZONTE', "
                          "cep = '30110000', RG = '0623079040081'");
    CadastraClienteUf(inst, kSaoPaulo);
    CadastraClienteUf(inst, kRio);
    QTemporaryDir guarda;
    QStringList pedidos;
    struct Caso {
        int cliente;
        const char *vDest, *vFcp;
    };
    for (const Caso& c : {Caso{kSaoPaulo.codigo, "30.00", "0.00"}, Caso{kRio.codigo, "40.00", "10.00"}}) {
        SCOPED_TRACE(c.cliente);
        DialogScript dialogs;
        frmsaida w;
        DigitaVenda(w, dialogs, "MG", c.cliente, "7891", "6102", "500,00");
        const QString pedido = base.autoriza(w, dialogs, guarda.path());
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        PedidoLido p(pedido);
        EXPECT_EQ(p.v("//ICMSUFDest/pICMSInter"), "12.00");
        EXPECT_EQ(p.v("//ICMSUFDest/vICMSUFDest"), c.vDest);
        EXPECT_EQ(p.v("//ICMSUFDest/vFCPUFDest"), c.vFcp);
        for (const auto& m : dialogs.messages())
            EXPECT_FALSE(m.prompt.contains("não homologado")) << m.prompt.toStdString();
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// A beer registered with an FCP of 3 %, sold inside Roraima, whose goods the table does not keep
// (the register's rate is charged there) and whose fund the authority admits up to 2 %: the
// request is refused before the monitor's folder, naming the box. (Where a state's goods are kept,
// its line decides the rate, and a register's 3 % never reaches the request.)
TEST(EstradaAliquotas, FcpQueOEstadoNaoAdmiteERecusado)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.banco()->Execute("update empresa set cdUF = '14', CDcid = '00100', uf = 'RR', cidade = 'BOA VISTA', "
                          "cep = '69301000', RG = '240066281'");
    const ClienteUf roraima{36, "RR", "14", "00100", "BOA VISTA", "69301-000", ""};
    CadastraClienteUf(inst, roraima);
    NcmCerveja(inst);
    inst.produto({{"cdbarra", "CHOPE"}, {"dspro", "CHOPE BARRIL 30L"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "22030000"}, {"st", "00"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 0}, {"pfcp", 3}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 500}, {"qtde", 100}, {"origem", "0"}, {"cest", "0302100"}});
    DialogScript dialogs;
    frmsaida w;
    DigitaVenda(w, dialogs, "RR", roraima.codigo, "CHOPE", "5102", "500,00");
    ASSERT_DOUBLE_EQ(inst.banco()->Scalar("select pfcp from nf_corpo").toDouble(), 3);
    dialogs.queueInput("1");
    dialogs.onModal<frmgeraxml>([](frmgeraxml&) { return 0; });
    dialogs.expectMsg("Regra 874");
    w.Command6->click();
    dialogs.verify();
    ASSERT_FALSE(dialogs.messages().empty());
    EXPECT_TRUE(dialogs.messages().back().prompt.contains("% FCP")) << dialogs.messages().back().prompt.toStdString();
    EXPECT_TRUE(dialogs.messages().back().prompt.contains("2,00%")) << dialogs.messages().back().prompt.toStdString();
    EXPECT_TRUE(QDir(base.pastas.envio).entryList(QDir::Files).isEmpty());
}


// A consumer's sale of beer (2203) to Minas Gerais from SP, 500,00, keyed in the window and
// authorised on the last day of the FEM's term and on the first after it (Lei 24.471/2023: 2024
// to 2026): the destination's share 500,00 x (18 - 12) % = 30,00 on both; the FEM 500,00 x 2 % =
// 10,00 on 31/12/2026 only, by the invoice's own day.
TEST(EstradaAliquotas, FemDaPartilhaSoNoTermoDaLei)
{
    struct Caso {
        QDate dia;
        const char *pFcp, *vFcp;
    };
    const Caso casos[] = {{QDate(2026, 12, 31), "2.00", "10.00"}, {QDate(2027, 1, 1), "0.00", "0.00"}};
    QTemporaryDir guarda;
    QStringList pedidos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dia.toString(Qt::ISODate).toStdString());
        EstradaJanela base(0);
        base.relogio.Set(QDateTime(c.dia, QTime(9, 30)));
        CadastraProdutoNcm(base.inst, "CERV", "CERVEJA LATA 350ML", "22030000");
        CadastraClienteUf(base.inst, kMinas);
        const QString pedido = VendaAutorizada(base, kMinas.codigo, "CERV", guarda.path());
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        PedidoLido p(pedido);
        EXPECT_EQ(p.v("//ide/dhEmi").left(10), c.dia.toString(Qt::ISODate));
        EXPECT_EQ(p.v("//ICMSUFDest/vICMSUFDest"), "30.00");
        EXPECT_EQ(p.v("//ICMSUFDest/pFCPUFDest"), c.pFcp);
        EXPECT_EQ(p.v("//ICMSUFDest/vFCPUFDest"), c.vFcp);
        EXPECT_EQ(p.v("//ICMSTot/vFCPUFDest"), c.vFcp);
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// A company in Belo Horizonte sells beer inside Minas Gerais to a consumer, 1 x 1.000,00 at the
// register's 25 % with its FEM of 2 % (pfcp): ICMS 250,00 and the FEM 1.000,00 x 2 % = 20,00 on an
// invoice of 31/12/2026, the last day of the fund's term (Lei 24.471/2023: 2024 to 2026); on one
// of 01/01/2027 no pFCP and no vFCP in the item, 0,00 in the totals. Keyed on one day and the
// header saved (F3) under the other, and back: the fund follows the invoice's day, from the rate
// the item was keyed with, never from the rate another day charged.
TEST(EstradaAliquotas, FemProprioSoNoTermoDaLei)
{
    const QDate ultimo(2026, 12, 31), depois(2027, 1, 1);
    struct Caso {
        const char* nome;
        QDate digitado;
        std::vector<QDate> dias;  // the days the header is saved under, in turn
    };
    const Caso casos[] = {
        {"no ultimo dia do termo", ultimo, {}},
        {"no primeiro dia sem ele", depois, {}},
        {"adiante, F3", ultimo, {depois}},
        {"de volta, F3", depois, {ultimo}},
        {"ida e volta, F3", ultimo, {depois, ultimo}},
        {"volta e ida, F3", depois, {ultimo, depois}},
    };
    QTemporaryDir guarda;
    QStringList pedidos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        CervejaEmMinas n(c.digitado);
        for (const QDate& dia : c.dias)
            n.redata(dia);
        const QDate enviado = c.dias.empty() ? c.digitado : c.dias.back();
        const bool fem = enviado <= ultimo;
        auto rs = n.base.inst.banco()->OpenRecordset("select dte, vricms, pfcp, vfcp, pfcpdig from nf_corpo");
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs["dte"].toString().left(10), enviado.toString(Qt::ISODate));
        EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), 250);
        EXPECT_DOUBLE_EQ(rs["pfcp"].toDouble(), fem ? 2 : 0);
        EXPECT_DOUBLE_EQ(rs["vfcp"].toDouble(), fem ? 20 : 0);
        EXPECT_DOUBLE_EQ(rs["pfcpdig"].toDouble(), 2);
        // Each case's request under a folder of its own: the cases share their keys.
        const QString pasta = guarda.filePath(QString::number(pedidos.size()));
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString pedido = n.base.autoriza(n.w, n.dialogs, pasta);
        n.dialogs.verify();
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        PedidoLido p(pedido);
        EXPECT_EQ(p.v("//ide/dhEmi").left(10), enviado.toString(Qt::ISODate));
        EXPECT_EQ(p.v("//ICMS00/vICMS"), "250.00");
        EXPECT_EQ(p.tem("//ICMS00/pFCP"), fem);
        EXPECT_EQ(p.v("//ICMS00/pFCP"), fem ? "2.00" : "");
        EXPECT_EQ(p.v("//ICMS00/vFCP"), fem ? "20.00" : "");
        EXPECT_EQ(p.v("//ICMSTot/vFCP"), fem ? "20.00" : "0.00");
        EXPECT_EQ(p.v("//ICMSTot/vNF"), "1000.00");
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// The same beer billed from an order (F8's writer) into an invoice of each day, 2 x 500,00, and
// the header saved (F3) under the other day and back: the FEM 1.000,00 x 2 % = 20,00 on
// 31/12/2026 only, from the order's rate, on the item keyed in the window (1 x 1.000,00) alike.
TEST(EstradaAliquotas, FemProprioDoPedidoFaturadoSoNoTermo)
{
    const QDate ultimo(2026, 12, 31), depois(2027, 1, 1);
    for (const auto& [dia, outro] : {std::pair{ultimo, depois}, std::pair{depois, ultimo}}) {
        SCOPED_TRACE(dia.toString(Qt::ISODate).toStdString());
        CervejaEmMinas n(dia);
        pedidos::LinhaFatura l = EstradaJanela::linhaFatura(2);
        l.cdpro = "CERV";
        l.dspro = "CERVEJA LATA 350ML";
        l.ncm = "22030000";
        l.cdgtin = "SEM GTIN";
        l.cest = "0302100";
        l.icms = 25;
        l.pfcp = 2;
        l.vrun = 500;
        l.vrtl = 1000;
        pedidos::NotaAberta nota = EstradaJanela::aberta(n.w);
        nota.ufEmitente = nota.ufDestino = "MG";
        pedidos::Faturamento f;
        f.nota = nota;
        EXPECT_EQ(pedidos::FaturaLinhas({l}, f).itens, 1);
        auto confere = [&](const QDate& d, const char* estrada) {
            SCOPED_TRACE(estrada);
            const bool fem = d <= ultimo;
            int linhas = 0;
            for (auto rs = n.base.inst.banco()->OpenRecordset("select * from nf_corpo order by NrItemNF"); !rs.Eof();
                 rs.MoveNext(), ++linhas) {
                EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), 250);
                EXPECT_DOUBLE_EQ(rs["pfcp"].toDouble(), fem ? 2 : 0);
                EXPECT_DOUBLE_EQ(rs["vfcp"].toDouble(), fem ? 20 : 0);
            }
            EXPECT_EQ(linhas, 2);
        };
        confere(dia, "faturado");
        n.redata(outro);
        confere(outro, "F3 com a outra data");
        n.redata(dia);
        confere(dia, "F3 de volta");
        n.dialogs.verify();
    }
}

}  // namespace emissao
