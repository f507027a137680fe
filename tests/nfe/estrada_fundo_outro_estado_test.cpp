// Another state's poverty fund on every road into it, never the issuer's register: a Rio de Janeiro
// distributor whose product register keys its own FECP of 2 % on every good (and a São Paulo one)
// sells goods each destination's act names and goods it does not, keyed with the register's fund
// and without one. The fund on the ST of a sale to a contributor there (pFCPST) and the consumer's
// share (pFCPUFDest) come from the destination's act read item by item; where the table keeps a line
// for items of the act not read, a good outside the lines read pays what the clerk typed in the
// item's fund box for that sale, and the item's save says which state and act. Every amount is
// worked out here from the acts and the published rates.
#include "estrada_janela.h"

#include "fiscalfiles/gnre.h"
#include "invoice/aliquotas_estados.h"
#include "nfe/geraxml.h"
#include "orders/importacao_chamador.h"
#include "platform/xml.h"
#include "support/xsd_check.h"

#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace emissao {

// Named, not anonymous: the test programs are built in unity, and the road tests beside these
// have helpers of the same names.
namespace fundo_outro {

// The issuer: the Rio de Janeiro distributor (its 8-digit registration) or the São Paulo company
// the road's installation starts with.
void Emitente(ItensInstall& inst, const QString& uf)
{
    if (uf == QLatin1String("RJ"))
        inst.banco()->Execute("update empresa set cdUF = '33', CDcid = '04557', uf = 'RJ', cidade = 'RIO DE JANEIRO', "
                              "cep = '20010000', RG = '12345674'");
}

struct Cliente {
    int codigo;
    const char *uf, *cdUF, *cdCid, *cidade, *cep, *ie;
};

// A contributor of Minas Gerais and consumers (a CPF, no registration) of the other states.
const Cliente kMinasContribuinte{33, "MG", "31", "06200", "BELO HORIZONTE", "30110-000", "0623079040081"};
const Cliente kBahia{23, "BA", "29", "27408", "SALVADOR", "40010-000", ""};
const Cliente kPernambuco{31, "PE", "26", "11606", "RECIFE", "50010-000", ""};
const Cliente kMatoGrossoSul{30, "MS", "50", "02704", "CAMPO GRANDE", "79002-000", ""};
const Cliente kMatoGrosso{34, "MT", "51", "03403", "CUIABA", "78005-000", ""};
const Cliente kRio{21, "RJ", "33", "04557", "RIO DE JANEIRO", "20010-000", ""};
const Cliente kMatoGrossoContribuinte{35, "MT", "51", "03403", "CUIABA", "78005-000", "00130000019"};

void CadastraCliente(ItensInstall& inst, const Cliente& c)
{
    const bool consumidor = QString(c.ie).isEmpty();
    inst.linha("clientes", {{"cdcli", c.codigo}, {"tipo", "C"}, {"nmcli", consumidor ? "JOANA DA SILVA" : "AUTOPECAS LTDA"},
                            {"cpf", consumidor ? "529.982.247-25" : "11.222.333/0001-81"}, {"RG", c.ie},
                            {"rua", "RUA DAS FLORES"}, {"nr", "100"}, {"bairro", "CENTRO"}, {"cep", c.cep},
                            {"cidade", c.cidade}, {"uf", c.uf}, {"fone", "1133334444"}, {"CDcid", c.cdCid},
                            {"cdUF", c.cdUF}, {"CDpais", "1058"}});
}

// A product with the register's ICMS rate, fund, margin and IPI.
void Produto(ItensInstall& inst, const QString& codigo, const QString& descricao, const QString& ncm, const QString& cst,
             double pfcp, double iva, double ipi, const QString& cest)
{
    inst.produto({{"cdbarra", codigo}, {"dspro", descricao}, {"un", "UN"}, {"cdgtin", "SEM GTIN"}, {"ncm", ncm},
                  {"st", cst}, {"cfop", "102"}, {"Icms", 20}, {"rbcicms", 0}, {"iva", iva}, {"ipi", ipi},
                  {"pfcp", pfcp}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 0},
                  {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", cest}});
    inst.linha("indibt", {{"ncm", ncm}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18}, {"pfederal", 12},
                          {"pimportado", 20}, {"pmun", 0}});
}

// The registers of every case: the customers, the goods (an auto part under ST with the register's
// margin for auto parts, 71,78 %; a steel pipe fitting with and without the register's fund; a
// pistol; garlic and toothpaste), and the CFOPs (ST with IPI to a contributor of another state; a
// sale of own production with IPI to a consumer there; a resale to a consumer there).
void Cadastros(ItensInstall& inst)
{
    for (const Cliente& c :
         {kMinasContribuinte, kBahia, kPernambuco, kMatoGrossoSul, kMatoGrosso, kRio, kMatoGrossoContribuinte})
        CadastraCliente(inst, c);
    Produto(inst, "PECA", "JUNTA HOMOCINETICA", "87089990", "10", 2, 71.78, 10, "0107500");
    Produto(inst, "CONEX", "LUVA DE ACO ROSCADA", "73079900", "00", 2, 0, 10, "");
    Produto(inst, "CONEX0", "LUVA DE ACO SOLDAVEL", "73079900", "00", 0, 0, 10, "");
    Produto(inst, "PISTOLA", "PISTOLA CAL 380", "93020000", "00", 0, 0, 10, "");
    Produto(inst, "ALHO", "ALHO NACIONAL KG", "07032090", "00", 2, 0, 0, "");
    Produto(inst, "CREME", "CREME DENTAL 90G", "33061000", "00", 2, 0, 0, "");
    Produto(inst, "ARROZI", "ARROZ INTEGRAL 1KG", "10062020", "00", 2, 0, 0, "");
    Produto(inst, "ARROZB", "ARROZ BRANCO 1KG", "10063021", "00", 2, 0, 0, "");
    inst.cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
    inst.cfop("6108", "0 - Saída", "1 - Sim", "1 - Sim", "101", "1 - Sim");
    inst.cfop("6102", "0 - Saída", "1 - Sim", "1 - Sim", "100", "1 - Sim");
}

// "Iniciar" and the header saved for the customer, the issuer's state in the window.
void Cabecalho(frmsaida& w, const QString& emitente, int cliente)
{
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    w.txtufemite->setText(emitente);
    w.txtform->setText("3");
    w.txtCdCli->setText(QString::number(cliente));
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
}

// The item keyed in the products tab: the product (its register fills the fund box), the CFOP, the
// quantity at the unit value; the fund the clerk types for the sale where one is given; "SALVAR".
void DigitaItem(frmsaida& w, const QString& produto, const QString& cfop, int qtde, const QString& unitario,
                const QString& total, const QString& fundoDigitado = {})
{
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText(produto);
    w.txtcfop->setText(cfop);
    w.txtQtde->setText(QString::number(qtde));
    w.txtvru->setText(unitario);
    w.txtvrt->setText(total);
    if (!fundoDigitado.isEmpty()) {
        w.txtpFCP->clear();
        Digita(w.txtpFCP, fundoDigitado);
    }
    w.Command1->click();
}

// The invoice w holds, as the billing writers take it, between the two states.
pedidos::NotaAberta Aberta(frmsaida& w, const QString& emitente, const QString& destino)
{
    pedidos::NotaAberta n = EstradaJanela::aberta(w);
    n.ufEmitente = emitente;
    n.ufDestino = destino;
    return n;
}

// The items written by another road shown, no freight, the payment.
void Termina(frmsaida& w)
{
    w.Data7.Refresh();
    w.CalculaTotais();
    SemFreteEPagamento(w);
}

// What the request carries.
struct Pedido {
    xml::Document doc;
    explicit Pedido(const QString& caminho) { EXPECT_TRUE(doc.LoadFile(caminho)) << caminho.toStdString(); }
    QString v(const QString& caminho) { return doc.SelectSingleNode(caminho).text(); }
};

// The auto part to the contributor of Minas Gerais as the act forms it: 10 x 100,00, IPI 10 %
// (100,00), the own ICMS at 12 % between the states (120,00); the margin of 71,78 % adjusted for
// the rate between the states and Minas Gerais's 18 % (1,7178 x 0,88 / 0,82: 84,35 %), ST base
// 1.100,00 x 1,8435 = 2.027,84, ST 2.027,84 x 18 % - 120,00 = 245,01; no FEM (art. 12-A, I to XI
// names no auto part): vFCPST 0,00, vNF 1.000,00 + 100,00 + 245,01 = 1.345,01.
void ConfereStMinas(EstradaJanela& base)
{
    EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vricmsst from nf_corpo where cdbarra = 'PECA'").toDouble(), 245.01);
    EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select pfcpst from nf_corpo where cdbarra = 'PECA'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vfcpst from nf_corpo where cdbarra = 'PECA'").toDouble(), 0);
    EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vrnf from nf_dados").toDouble(), 1345.01);
}

// Keyed in the invoice window, authorised, and read by the GNRE (which carries the request's
// vFCPUFDest): each destination's fund by its act, the issuer's register never standing for it.
//  - the auto part (8708.99.90) to the contributor of Minas Gerais (6403): as ConfereStMinas;
//  - the steel fitting (7307.99.00, CST 00, IPI 10 %) to consumers (6108, 10 x 100,00, base with
//    the IPI 1.100,00): Bahia's art. 16-A and Pernambuco's art. 2º, I name no such good, none;
//    Mato Grosso do Sul's and Mato Grosso's lines read name none either, and a line of each stands
//    for items of the act not read: none where the clerk typed nothing (the register's 2 % never
//    counts), 2 % (22,00) where the clerk typed 2 for the sale, the save saying which act;
//  - the pistol (9302) to Campo Grande, keyed without a fund: art. 41-A on art. 41, V, a, 1,
//    2 % of 1.100,00 = 22,00; to Cuiabá: art. 14, § 9º, on its item IX (chapter 93, LC 460/2011),
//    22,00 too; the fitting keyed with the register's 2 % to Cuiabá: none (IX names no fitting, and
//    the items of IV, a, 8 to 11 and V, a, not read take only what was typed for the sale);
//  - from São Paulo to a consumer in Rio de Janeiro (6102, 1 x 500,00): garlic and toothpaste, of
//    the cesta básica of Lei 4.892/2006, pay no FECP; nor does white rice (1006.30.21), while brown
//    rice (1006.20.20), which the treasury reads out of the cesta (Parecer de Consulta 062/2024),
//    pays 2 % of 500,00, 10,00.
TEST(EstradaFundoOutroEstado, JanelaPorEstadoPeloSeuAto)
{
    struct Caso {
        const char* nome;
        const char* emitente;
        const Cliente* cliente;
        const char *produto, *cfop;
        int qtde;
        const char *unitario, *total, *digitado;
        const char* aviso;    // what the item's save tells the clerk ("" nothing)
        const char *pFCPUFDest, *vFCPUFDest;   // "" no consumer's share
        const char* vNF;
    };
    const Caso casos[] = {
        {"autopeca a Minas", "RJ", &kMinasContribuinte, "PECA", "6403", 10, "100,00", "1000,00", "", "", "", "",
         "1345.01"},
        {"conexao a Bahia", "RJ", &kBahia, "CONEX", "6108", 10, "100,00", "1000,00", "", "?", "0.00", "0.00",
         "1100.00"},
        {"conexao a Pernambuco", "RJ", &kPernambuco, "CONEX", "6108", 10, "100,00", "1000,00", "", "?", "0.00", "0.00",
         "1100.00"},
        {"conexao a Mato Grosso do Sul", "RJ", &kMatoGrossoSul, "CONEX", "6108", 10, "100,00", "1000,00", "",
         "de MS não foi lido por inteiro", "0.00", "0.00", "1100.00"},
        {"conexao sem fundo a Mato Grosso", "RJ", &kMatoGrosso, "CONEX0", "6108", 10, "100,00", "1000,00", "",
         "de MT não foi lido por inteiro", "0.00", "0.00", "1100.00"},
        {"conexao a Mato Grosso, 2 digitado", "RJ", &kMatoGrosso, "CONEX0", "6108", 10, "100,00", "1000,00", "2",
         "Cobrado neste item: 2,00%", "2.00", "22.00", "1100.00"},
        {"pistola a Campo Grande", "RJ", &kMatoGrossoSul, "PISTOLA", "6108", 10, "100,00", "1000,00", "", "", "2.00",
         "22.00", "1100.00"},
        {"pistola a Cuiaba", "RJ", &kMatoGrosso, "PISTOLA", "6108", 10, "100,00", "1000,00", "", "", "2.00", "22.00",
         "1100.00"},
        {"conexao com o fundo do cadastro a Mato Grosso", "RJ", &kMatoGrosso, "CONEX", "6108", 10, "100,00", "1000,00",
         "", "de MT não foi lido por inteiro", "0.00", "0.00", "1100.00"},
        {"alho ao Rio", "SP", &kRio, "ALHO", "6102", 1, "500,00", "500,00", "", "", "0.00", "0.00", "500.00"},
        {"creme dental ao Rio", "SP", &kRio, "CREME", "6102", 1, "500,00", "500,00", "", "", "0.00", "0.00", "500.00"},
        {"arroz integral ao Rio", "SP", &kRio, "ARROZI", "6102", 1, "500,00", "500,00", "", "", "2.00", "10.00",
         "500.00"},
        {"arroz branco ao Rio", "SP", &kRio, "ARROZB", "6102", 1, "500,00", "500,00", "", "", "0.00", "0.00",
         "500.00"},
    };
    QTemporaryDir guarda;
    QStringList pedidos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EstradaJanela base(0);
        base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        Emitente(base.inst, c.emitente);
        Cadastros(base.inst);
        DialogScript dialogs;
        frmsaida w;
        Cabecalho(w, c.emitente, c.cliente->codigo);
        // "?": the notice where the destination's table keeps a line for items of its act not read
        // (Bahia's and Pernambuco's, read apart, may keep one), naming the state.
        QString aviso = QString::fromUtf8(c.aviso);
        if (aviso == QLatin1String("?"))
            aviso = saida::LinhaNaoLida(c.cliente->uf, "73079900", QDate(2026, 12, 17))
                        ? QStringLiteral("de %1 não foi lido por inteiro").arg(c.cliente->uf)
                        : QString();
        if (!aviso.isEmpty())
            dialogs.expectMsg(aviso);
        DigitaItem(w, c.produto, c.cfop, c.qtde, c.unitario, c.total, c.digitado);
        dialogs.verify();
        if (!aviso.isEmpty()) {
            const QString aviso = dialogs.messages().back().prompt;
            EXPECT_TRUE(aviso.contains(QStringLiteral("Lei "))) << aviso.toStdString();
        }
        SemFreteEPagamento(w);
        const QString pasta = guarda.filePath(QString::number(pedidos.size()));
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString pedido = base.autoriza(w, dialogs, pasta);
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        Pedido p(pedido);
        EXPECT_EQ(p.v("//ICMSTot/vNF"), c.vNF);
        if (QString(c.cfop) == QLatin1String("6403")) {
            EXPECT_EQ(p.v("//ICMS10/vICMSST"), "245.01");
            EXPECT_EQ(p.v("//ICMS10/pFCPST"), "");
            EXPECT_EQ(p.v("//ICMSTot/vFCPST"), "0.00");
            ConfereStMinas(base);
            continue;
        }
        EXPECT_EQ(p.v("//ICMSUFDest/pFCPUFDest"), c.pFCPUFDest);
        EXPECT_EQ(p.v("//ICMSUFDest/vFCPUFDest"), c.vFCPUFDest);
        EXPECT_EQ(p.v("//ICMSTot/vFCPUFDest"), c.vFCPUFDest);
        // The GNRE carries the request's value.
        const auto partilha = gnre::LePartilha(pedido);
        ASSERT_TRUE(partilha.has_value());
        EXPECT_DOUBLE_EQ(partilha->fcpUFDest, QString(c.vFCPUFDest).toDouble());
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// The order billing (F8) and the calling program's order write the same: the auto part to Minas
// Gerais without the register's 2 % on its ST (ConfereStMinas), and the fitting to the consumer in
// Bahia without it on the consumer's share, once authorised.
TEST(EstradaFundoOutroEstado, FaturamentoEPedidoDoChamadorPeloAto)
{
    auto linha = [](const char* produto, const char* ncm, const char* cst, const char* cfop, double iva,
                    const char* cest) {
        pedidos::LinhaFatura l;
        l.cdpro = produto;
        l.dspro = produto;
        l.un = "UN";
        l.ncm = ncm;
        l.cfop = cfop;
        l.cst = cst;
        l.cstpis = l.cstcf = "01";
        l.origem = "0";
        l.cdgtin = "SEM GTIN";
        l.cest = cest;
        l.icms = 20;
        l.pfcp = 2;
        l.iva = iva;
        l.ipi = 10;
        l.pis = 1.65;
        l.cofins = 7.6;
        l.qtde = 10;
        l.vrun = 100;
        l.vrtl = 1000;
        return l;
    };
    auto item = [](const char* produto, const char* ncm, const char* cst, const char* cfop, double iva) {
        importacoes::ItemChamador it;
        it.codigo = produto;
        it.dspro = produto;
        it.un = "UN";
        it.ncm = ncm;
        it.origem = "0";
        it.cdgtin = "SEM GTIN";
        it.cfop = cfop;
        it.st = cst;
        it.cstpis = it.cstcf = "1";
        it.icms = 20;
        it.pfcp = 2;
        it.iva = it.ivaCadastro = iva;
        it.ipi = 10;
        it.pis = 1.65;
        it.cofins = 7.6;
        it.qtde = 10;
        it.vru = 100;
        it.vrt = 1000;
        return it;
    };
    for (const bool chamador : {false, true}) {
        SCOPED_TRACE(chamador ? "pedido do programa chamador" : "faturamento de pedido");
        {
            EstradaJanela base(0);
            base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
            Emitente(base.inst, "RJ");
            Cadastros(base.inst);
            DialogScript dialogs;
            frmsaida w;
            Cabecalho(w, "RJ", kMinasContribuinte.codigo);
            if (chamador) {
                Var.SistemaChamador = "MS";
                ASSERT_EQ(importacoes::GravaPedidoChamador(Aberta(w, "RJ", "MG"), "55",
                                                          {item("PECA", "87089990", "10", "6403", 71.78)},
                                                          std::nullopt)
                              .itens,
                          1);
            } else {
                pedidos::LinhaFatura l = linha("PECA", "87089990", "10", "6403", 71.78, "0107500");
                pedidos::Faturamento f;
                f.nota = Aberta(w, "RJ", "MG");
                ASSERT_TRUE(pedidos::FaturaLinhas({l}, f).ok());
            }
            Termina(w);
            // The ST is there, its fund none (the order line's margin as the order keeps it).
            EXPECT_GT(base.inst.banco()->Scalar("select vricmsst from nf_corpo").toDouble(), 0);
            EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select pfcpst from nf_corpo").toDouble(), 0);
            EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vfcpst from nf_corpo").toDouble(), 0);
            if (chamador)
                ConfereStMinas(base);
            dialogs.verify();
        }
        {
            EstradaJanela base(0);
            base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
            Emitente(base.inst, "RJ");
            Cadastros(base.inst);
            DialogScript dialogs;
            frmsaida w;
            Cabecalho(w, "RJ", kBahia.codigo);
            // The items' notices the road gives the clerk: Bahia's act, where its table keeps a line
            // for items not read.
            QStringList avisos;
            if (chamador) {
                Var.SistemaChamador = "MS";
                const auto r = importacoes::GravaPedidoChamador(Aberta(w, "RJ", "BA"), "55",
                                                                {item("CONEX", "73079900", "00", "6108", 0)},
                                                                std::nullopt);
                ASSERT_EQ(r.itens, 1);
                avisos = r.avisos;
            } else {
                pedidos::Faturamento f;
                f.nota = Aberta(w, "RJ", "BA");
                const auto r = pedidos::FaturaLinhas({linha("CONEX", "73079900", "00", "6108", 0, "")}, f);
                ASSERT_TRUE(r.ok());
                avisos = r.avisos;
            }
            EXPECT_EQ(avisos.join(u' ').contains(QStringLiteral("de BA não foi lido por inteiro")),
                      saida::LinhaNaoLida("BA", "73079900", QDate(2026, 12, 17)) != nullptr)
                << avisos.join(u' ').toStdString();
            Termina(w);
            QTemporaryDir pasta;
            const QString pedido = base.autoriza(w, dialogs, pasta.path());
            ASSERT_FALSE(pedido.isEmpty());
            Pedido p(pedido);
            EXPECT_EQ(p.v("//ICMSUFDest/vBCUFDest"), "1100.00");
            EXPECT_EQ(p.v("//ICMSUFDest/pFCPUFDest"), "0.00");
            EXPECT_EQ(p.v("//ICMSTot/vFCPUFDest"), "0.00");
            EXPECT_TRUE(xsdcheck::Valida({pedido}));
        }
    }
}

// The command-line writer recomputes the consumer's share from what the item stored: the fitting to
// Bahia keyed with the register's 2 % pays none; to Mato Grosso, with 2 typed for the sale, the
// typed rate (the row keeps it apart from the register's).
TEST(EstradaFundoOutroEstado, EscritorDeLinhaDeComandoPeloQueFoiDigitado)
{
    struct Caso {
        const Cliente* cliente;
        const char *produto, *digitado, *aviso, *pFCPUFDest, *vFCPUFDest;
    };
    const Caso casos[] = {
        {&kBahia, "CONEX", "", "?", "0.00", "0.00"},
        {&kMatoGrosso, "CONEX0", "2", "de MT não foi lido por inteiro", "2.00", "22.00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.cliente->uf);
        EstradaJanela base(0);
        base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        Emitente(base.inst, "RJ");
        Cadastros(base.inst);
        DialogScript dialogs;
        frmsaida w;
        Cabecalho(w, "RJ", c.cliente->codigo);
        QString aviso = QString::fromUtf8(c.aviso);
        if (aviso == QLatin1String("?"))
            aviso = saida::LinhaNaoLida(c.cliente->uf, "73079900", QDate(2026, 12, 17))
                        ? QStringLiteral("de %1 não foi lido por inteiro").arg(c.cliente->uf)
                        : QString();
        if (!aviso.isEmpty())
            dialogs.expectMsg(aviso);
        DigitaItem(w, c.produto, "6108", 10, "100,00", "1000,00", c.digitado);
        dialogs.verify();
        SemFreteEPagamento(w);
        EXPECT_EQ(base.inst.banco()->Scalar("select pfcpvenda from nf_corpo").isNull(), !*c.digitado);
        QString entrada, saida;
        QTextStream in(&entrada, QIODevice::ReadOnly), out(&saida, QIODevice::WriteOnly);
        ASSERT_EQ(nfe::GeraXmlLinhaComando({Var.PastaDados, "v", w.txtSerie->text(), w.txtnfnr->text(), Var.PastaPrograma},
                                           in, out),
                  0)
            << saida.toStdString();
        const QStringList linhas = saida.trimmed().split(QLatin1Char('\n'));
        Pedido p(fs::Resolve(linhas.last().trimmed()));
        EXPECT_EQ(p.v("//ICMSUFDest/pFCPUFDest"), c.pFCPUFDest);
        EXPECT_EQ(p.v("//ICMSUFDest/vFCPUFDest"), c.vFCPUFDest);
    }
}


// The retax of a sale under ST into a state whose act was not read to its end: the auto part
// (8708.99.90, the register's fund 2 %) from Rio de Janeiro to a contributor of Mato Grosso (6403),
// whose lines read name no auto part, its line `?` standing for the items not read. The fund on the
// ST is what the clerk typed for the sale, none where nothing was typed, when the item is keyed and
// when the header's save taxes it again, never the issuer's register; the clerk is told both times.
TEST(EstradaFundoOutroEstado, RetaxaDaStNaoTomaOCadastroDoEmitente)
{
    struct Caso {
        const char *nome, *digitado;
        double pfcpst;
    };
    const Caso casos[] = {
        {"nada digitado", "", 0},
        {"1 digitado", "1", 1},
        {"2 digitado, o maior admitido", "2", 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EstradaJanela base(0);
        base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        Emitente(base.inst, "RJ");
        Cadastros(base.inst);
        DialogScript dialogs;
        frmsaida w;
        Cabecalho(w, "RJ", kMatoGrossoContribuinte.codigo);
        dialogs.expectMsg("de MT não foi lido por inteiro");
        DigitaItem(w, "PECA", "6403", 10, "100,00", "1000,00", c.digitado);
        auto fundoSt = [&] {
            return std::pair{base.inst.banco()->Scalar("select pfcpst from nf_corpo").toDouble(),
                             base.inst.banco()->Scalar("select vfcpst from nf_corpo").toDouble()};
        };
        const auto keyed = fundoSt();
        EXPECT_DOUBLE_EQ(keyed.first, c.pfcpst);
        EXPECT_EQ(keyed.second > 0, c.pfcpst > 0);
        // The header saved again (F3): every item taxed again for it.
        dialogs.expectMsg("de MT não foi lido por inteiro");
        w.Command2->click();
        dialogs.verify();
        const auto retaxed = fundoSt();
        EXPECT_DOUBLE_EQ(retaxed.first, c.pfcpst);
        EXPECT_DOUBLE_EQ(retaxed.second, keyed.second);
        // And again through the routine the documents-referred dialog runs.
        QStringList avisos;
        EXPECT_EQ(saida::RecalculaItensDaNota(*base.inst.banco(), w.txtSerie->text(), w.txtnfnr->text(), &avisos), 1);
        EXPECT_DOUBLE_EQ(fundoSt().first, c.pfcpst);
        EXPECT_TRUE(avisos.join(u' ').contains(QStringLiteral("de MT não foi lido por inteiro")));
    }
}

}  // namespace fundo_outro

}  // namespace emissao
