// One consumer's sale with IPI on every road that writes an invoice's items: a manufacturer in
// SP sells product 1009 (CST 00, IPI 10 %) to a consumer in RJ under 6108, 1 x 200,00. The IPI is
// in the ICMS base of a final consumer's purchase, and in the destination's share and fund on
// it: vBC 220,00 at the 12 % between the states, vICMS 26,40; vBCUFDest 220,00, RJ's 20 % less
// 12 %, vICMSUFDest 17,60, and its 2 % fund, vFCPUFDest 4,40. Every amount is worked out here
// from the published rates.
#include "estrada_janela.h"

#include "nfe/geraxml.h"
#include "orders/importacao_chamador.h"
#include "platform/xml.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

namespace emissao {

namespace {

// The consumer in RJ (a CPF, no registration), the product with its IPI and the CFOP of a sale of
// the issuer's own production to another state that charges the IPI.
void CadastraVenda(ItensInstall& inst)
{
    inst.linha("clientes", {{"cdcli", 21}, {"tipo", "C"}, {"nmcli", "JOANA DA SILVA"}, {"cpf", "529.982.247-25"},
                            {"RG", ""}, {"rua", "RUA DAS FLORES"}, {"nr", "100"}, {"bairro", "CENTRO"},
                            {"cep", "20010-000"}, {"cidade", "RIO DE JANEIRO"}, {"uf", "RJ"}, {"fone", "2133334444"},
                            {"CDcid", "04557"}, {"cdUF", "33"}, {"CDpais", "1058"}});
    inst.produto({{"cdbarra", "1009"}, {"dspro", "FOGAREIRO A GAS"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "73181500"}, {"st", "00"}, {"cfop", "108"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 10}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 200}, {"qtde", 100}, {"origem", "0"}});
    inst.cfop("6108", "0 - Saída", "1 - Sim", "1 - Sim", "101", "1 - Sim");
}

// "Iniciar" and the header of the consumer's invoice saved: nothing keyed yet.
void Cabecalho(frmsaida& w)
{
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    w.txtufemite->setText("SP");
    w.txtform->setText("3");
    w.txtCdCli->setText("21");
    w.txtNatOp->setText("VENDA");
    w.Command2->click();
}

// The item keyed in the products tab: 1 x 200,00 under 6108, "SALVAR".
void DigitaItem(frmsaida& w)
{
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText("1009");
    w.txtcfop->setText("6108");
    w.txtQtde->setText("1");
    w.txtvru->setText("200,00");
    w.txtvrt->setText("200,00");
    w.Command1->click();
}

pedidos::NotaAberta Aberta(frmsaida& w)
{
    pedidos::NotaAberta n = EstradaJanela::aberta(w);
    n.ufDestino = "RJ";
    return n;
}

// The items written by another road shown, no freight, the payment: the invoice as the clerk
// finishes it.
void Termina(frmsaida& w)
{
    w.Data7.Refresh();
    w.CalculaTotais();
    SemFreteEPagamento(w);
}

// What the stored item and the request carry, against the amounts worked by hand.
void ConfereVenda(EstradaJanela& base, const QString& pedido)
{
    const struct {
        const char* coluna;
        double valor;
    } colunas[] = {{"Icms", 12}, {"bcicms", 220}, {"vricms", 26.4}, {"vripi", 20}};
    for (const auto& c : colunas)
        EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar(QString("select %1 from nf_corpo where cdbarra = '1009'").arg(c.coluna))
                             .toDouble(),
                         c.valor)
            << c.coluna;
    ASSERT_FALSE(pedido.isEmpty());
    xml::Document doc;
    ASSERT_TRUE(doc.LoadFile(pedido)) << pedido.toStdString();
    const struct {
        const char* caminho;
        const char* valor;
    } campos[] = {
        {"//ide/indFinal", "1"},
        {"//dest/indIEDest", "9"},
        {"//ICMS00/vBC", "220.00"},
        {"//ICMS00/pICMS", "12.00"},
        {"//ICMS00/vICMS", "26.40"},
        {"//IPITrib/vIPI", "20.00"},
        {"//ICMSUFDest/vBCUFDest", "220.00"},
        {"//ICMSUFDest/vBCFCPUFDest", "220.00"},
        {"//ICMSUFDest/pFCPUFDest", "2.00"},
        {"//ICMSUFDest/pICMSUFDest", "20.00"},
        {"//ICMSUFDest/pICMSInter", "12.00"},
        {"//ICMSUFDest/vFCPUFDest", "4.40"},
        {"//ICMSUFDest/vICMSUFDest", "17.60"},
        {"//ICMSTot/vBC", "220.00"},
        {"//ICMSTot/vICMS", "26.40"},
        {"//ICMSTot/vFCPUFDest", "4.40"},
        {"//ICMSTot/vICMSUFDest", "17.60"},
        {"//ICMSTot/vIPI", "20.00"},
        {"//ICMSTot/vNF", "220.00"},
    };
    for (const auto& c : campos)
        EXPECT_EQ(doc.SelectSingleNode(c.caminho).text(), c.valor) << c.caminho;
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
}

}  // namespace

// The sale begun on each road: the registers, the header of the consumer's invoice saved.
struct EstradaConsumidorIpi : ::testing::Test {
    EstradaConsumidorIpi()
    {
        CadastraVenda(base.inst);
        Cabecalho(w);
    }
    // The invoice authorised from the window, and what it carries checked.
    void AutorizaEConfere() { ConfereVenda(base, base.autoriza(w, dialogs, pasta.path())); }

    EstradaJanela base{0};
    QTemporaryDir pasta;
    DialogScript dialogs;
    frmsaida w;
};

// Keyed in the invoice window and authorised.
TEST_F(EstradaConsumidorIpi, JanelaDaNota)
{
    DigitaItem(w);
    dialogs.verify();
    SemFreteEPagamento(w);
    AutorizaEConfere();
}

// Billed from an order (F8) into the open invoice, then authorised from the window.
TEST_F(EstradaConsumidorIpi, FaturamentoDePedido)
{
    pedidos::LinhaFatura l;
    l.cdpro = "1009";
    l.dspro = "FOGAREIRO A GAS";
    l.un = "UN";
    l.ncm = "73181500";
    l.cfop = "6108";
    l.cst = "00";
    l.cstpis = l.cstcf = "01";
    l.origem = "0";
    l.cdgtin = "SEM GTIN";
    l.icms = 18;
    l.ipi = 10;
    l.pis = 1.65;
    l.cofins = 7.6;
    l.qtde = 1;
    l.vrun = 200;
    l.vrtl = 200;
    pedidos::Faturamento f;
    f.nota = Aberta(w);
    ASSERT_TRUE(pedidos::FaturaLinhas({l}, f).ok());
    Termina(w);
    AutorizaEConfere();
}

// Handed over by the calling program's order, then authorised from the window.
TEST_F(EstradaConsumidorIpi, PedidoDoProgramaChamador)
{
    Var.SistemaChamador = "MS";
    importacoes::ItemChamador it;
    it.codigo = "1009";
    it.dspro = "FOGAREIRO A GAS";
    it.un = "UN";
    it.ncm = "73181500";
    it.origem = "0";
    it.cdgtin = "SEM GTIN";
    it.cfop = "6108";
    it.st = "00";
    it.cstpis = it.cstcf = "1";
    it.icms = 18;
    it.ipi = 10;
    it.pis = 1.65;
    it.cofins = 7.6;
    it.qtde = 1;
    it.vru = 200;
    it.vrt = 200;
    ASSERT_EQ(importacoes::GravaPedidoChamador(Aberta(w), "55", {it}, std::nullopt).itens, 1);
    Termina(w);
    AutorizaEConfere();
}

// Keyed in the window and written by the command-line writer (its preview), which takes what
// the invoice stored.
TEST_F(EstradaConsumidorIpi, EscritorDeLinhaDeComando)
{
    DigitaItem(w);
    SemFreteEPagamento(w);
    const QString chave = w.txtchave->text();
    QString entrada, saida;
    QTextStream in(&entrada, QIODevice::ReadOnly), out(&saida, QIODevice::WriteOnly);
    ASSERT_EQ(nfe::GeraXmlLinhaComando({Var.PastaDados, "v", w.txtSerie->text(), w.txtnfnr->text(), Var.PastaPrograma},
                                       in, out),
              0)
        << saida.toStdString();
    // The writer ends with the path of the request it wrote.
    const QStringList linhas = saida.trimmed().split(QLatin1Char('\n'));
    const QString pedido = fs::Resolve(linhas.last().trimmed());
    EXPECT_TRUE(pedido.contains(chave)) << saida.toStdString();
    ConfereVenda(base, pedido);
}

}  // namespace emissao
