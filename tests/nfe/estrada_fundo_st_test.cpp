// The fund on a good and the fund on its substitution follow one rule on every road: keyed in the
// invoice window and authorised ("SALVAR NOTA FISCAL"), and billed from an order. A Salvador
// company's whisky to a contributor of Bahia (Lei BA 7.014/1996 arts. 16 II b and 16-A: 25 % plus
// the 2 % fund) bears the fund on its own ICMS and on the ST alike.
#include "estrada_janela.h"

#include "platform/xml.h"
#include "support/xsd_check.h"

#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

namespace {

// The company's state: Salvador (its 8-digit registration, Bahia's older form) or São Paulo.
void EmpresaDoFundoSt(ItensInstall& inst, const QString& uf)
{
    if (uf == QLatin1String("BA"))
        inst.banco()->Execute("update empresa set cdUF = '29', CDcid = '27408', uf = 'BA', cidade = 'SALVADOR', "
                              "cep = '40010000', RG = '12345663'");
}

// A contributor of Bahia (41) and one of São Paulo (42).
void ContribuinteDoFundoSt(ItensInstall& inst)
{
    inst.linha("clientes", {{"cdcli", 41}, {"tipo", "C"}, {"nmcli", "EMPORIO BAIANO LTDA"}, {"cpf", "11.222.333/0001-81"},
                            {"RG", "12345771"}, {"rua", "RUA CHILE"}, {"nr", "10"}, {"bairro", "CENTRO"},
                            {"cep", "40020-000"}, {"cidade", "SALVADOR"}, {"uf", "BA"}, {"fone", "7133334444"},
                            {"CDcid", "27408"}, {"cdUF", "29"}, {"CDpais", "1058"}});
}

// A product under ST (CST 10) with the register's ICMS rate, fund and margin.
void ProdutoDoFundoSt(ItensInstall& inst, const QString& codigo, const QString& descricao, const QString& ncm,
                     double icms, double pfcp, double iva, const QString& cest)
{
    inst.produto({{"cdbarra", codigo}, {"dspro", descricao}, {"un", "UN"}, {"cdgtin", "SEM GTIN"}, {"ncm", ncm},
                  {"st", "10"}, {"cfop", "102"}, {"Icms", icms}, {"rbcicms", 0}, {"iva", iva}, {"ipi", 0},
                  {"pfcp", pfcp}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6}, {"peribt", 0},
                  {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", cest}});
    inst.linha("indibt", {{"ncm", ncm}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18}, {"pfederal", 12},
                          {"pimportado", 20}, {"pmun", 0}});
}

void ProdutosDoFundoSt(ItensInstall& inst)
{
    ProdutoDoFundoSt(inst, "WHIS", "WHISKY 12 ANOS 1L", "22083020", 25, 2, 30, "0200600");
    ProdutoDoFundoSt(inst, "CERV", "CERVEJA LATA 350ML", "22030000", 18, 0, 30, "0302100");
    ProdutoDoFundoSt(inst, "PARA", "PARAFUSO SEXTAVADO", "73181500", 20.5, 0, 30, "0100100");
    inst.cfop("5403", "0 - Saída", "0 - Não", "1 - Sim", "110", "1 - Sim");
    inst.cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
}

// The invoice keyed as the clerk keys it: the customer, 10 x 100,00 of the product under the
// CFOP, no freight, the payment.
void DigitaDezPorCem(frmsaida& w, DialogScript& dialogs, const QString& emitente, int cliente, const QString& produto,
                     const QString& cfop)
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
    w.txtQtde->setText("10");
    w.txtvru->setText("100,00");
    w.txtvrt->setText("1000,00");
    w.Command1->click();
    dialogs.verify();
    SemFreteEPagamento(w);
}

}  // namespace

// 10 x 100,00 under ST, keyed in the window and authorised, the own fund and the fund on the ST by
// the one rule, the total carrying both:
//  - whisky inside Bahia, the register's 25 % and 2 % (CST 10, margin 30 %, 5403): ICMS 250,00,
//    the own fund 20,00, ST base 1.300,00, ST 1.300 x 25 % - 250 = 75,00, the fund on the ST
//    1.300 x 2 % - 20 = 6,00 (arts. 16 II b and 16-A), total 1.081,00;
//  - beer inside São Paulo, whose line keeps beer (Lei SP 16.006/2015), registered without a fund:
//    ICMS 180,00, fund 20,00, ST 1.300 x 18 % - 180 = 54,00, fund on the ST 6,00, total 1.060,00;
//  - a screw inside Bahia, no fund on it: ICMS 205,00, ST 1.300 x 20,5 % - 205 = 61,50, total
//    1.061,50;
//  - whisky from São Paulo to the contributor of Bahia (6403): own ICMS at 7 %, 70,00, no own fund;
//    the margin adjusted for the inter-state rate and Bahia's own rate for spirits (art. 16 II b,
//    25 %: 1,30 x 0,93 / 0,75 = 1,612: 61,2 %), ST base 1.612,00, ST 1.612,00 x 25 % - 70 = 333,00,
//    Bahia's fund on the whole base 1.612,00 x 2 % = 32,24, total 1.365,24.
TEST(EstradaFundoSt, ProprioEStDoBemPelaMesmaRegra)
{
    struct Caso {
        const char *nome, *emitente;
        int cliente;
        const char *produto, *cfop, *vICMS, *pFCP, *vFCP, *vBCST, *vICMSST, *pFCPST, *vFCPST, *vNF;
    };
    const Caso casos[] = {
        {"whisky na Bahia", "BA", 41, "WHIS", "5403", "250.00", "2.00", "20.00", "1300.00", "75.00", "2.00", "6.00",
         "1081.00"},
        {"cerveja em Sao Paulo", "SP", 7, "CERV", "5403", "180.00", "2.00", "20.00", "1300.00", "54.00", "2.00",
         "6.00", "1060.00"},
        {"parafuso na Bahia", "BA", 41, "PARA", "5403", "205.00", "", "", "1300.00", "61.50", "", "0.00", "1061.50"},
        {"whisky de SP para a Bahia", "SP", 41, "WHIS", "6403", "70.00", "", "", "1612.00", "333.00", "2.00", "32.24",
         "1365.24"},
    };
    QTemporaryDir guarda;
    QStringList pedidos;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EstradaJanela base(0);
        base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        EmpresaDoFundoSt(base.inst, c.emitente);
        ContribuinteDoFundoSt(base.inst);
        ProdutosDoFundoSt(base.inst);
        DialogScript dialogs;
        frmsaida w;
        DigitaDezPorCem(w, dialogs, c.emitente, c.cliente, c.produto, c.cfop);
        const QString pasta = guarda.filePath(QString::number(pedidos.size()));
        ASSERT_TRUE(QDir().mkpath(pasta));
        const QString pedido = base.autoriza(w, dialogs, pasta);
        ASSERT_FALSE(pedido.isEmpty());
        pedidos << pedido;
        xml::Document doc;
        ASSERT_TRUE(doc.LoadFile(pedido));
        auto v = [&](const QString& caminho) { return doc.SelectSingleNode(caminho).text(); };
        EXPECT_EQ(v("//ICMS10/vICMS"), c.vICMS);
        EXPECT_EQ(v("//ICMS10/pFCP"), c.pFCP);
        EXPECT_EQ(v("//ICMS10/vFCP"), c.vFCP);
        EXPECT_EQ(v("//ICMS10/vBCST"), c.vBCST);
        EXPECT_EQ(v("//ICMS10/vICMSST"), c.vICMSST);
        EXPECT_EQ(v("//ICMS10/pFCPST"), c.pFCPST);
        EXPECT_EQ(v("//ICMS10/vFCPST"), QString(c.pFCPST).isEmpty() ? "" : c.vFCPST);
        EXPECT_EQ(v("//ICMSTot/vFCP"), QString(c.vFCP).isEmpty() ? "0.00" : c.vFCP);
        EXPECT_EQ(v("//ICMSTot/vFCPST"), c.vFCPST);
        EXPECT_EQ(v("//ICMSTot/vNF"), c.vNF);
        // The invoice's row holds what the request says.
        EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vfcpst from nf_corpo").toDouble(),
                         QString(c.vFCPST).toDouble());
        EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vrnf from nf_dados").toDouble(), QString(c.vNF).toDouble());
        dialogs.verify();
    }
    EXPECT_TRUE(xsdcheck::Valida(pedidos));
}

// The Bahia whisky billed from an order into the Salvador company's invoice (the billing writer,
// F8), 10 x 100,00: the same own fund 20,00, ST 75,00 and fund on the ST 6,00, the invoice
// 1.081,00.
TEST(EstradaFundoSt, PedidoFaturadoPelaMesmaRegra)
{
    EstradaJanela base(0);
    base.relogio.Set(QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
    EmpresaDoFundoSt(base.inst, "BA");
    ContribuinteDoFundoSt(base.inst);
    ProdutosDoFundoSt(base.inst);
    DialogScript dialogs;
    frmsaida w;
    EstradaJanela::cabecalho(w, "41");
    pedidos::LinhaFatura l = EstradaJanela::linhaFatura(10);
    l.cdpro = "WHIS";
    l.dspro = "WHISKY 12 ANOS 1L";
    l.ncm = "22083020";
    l.cdgtin = "SEM GTIN";
    l.cest = "0200600";
    l.cfop = "5403";
    l.cst = "10";
    l.icms = 25;
    l.pfcp = 2;
    l.iva = 30;
    l.vrun = 100;
    l.vrtl = 1000;
    pedidos::NotaAberta nota = EstradaJanela::aberta(w);
    nota.ufEmitente = nota.ufDestino = "BA";
    pedidos::Faturamento f;
    f.nota = nota;
    ASSERT_EQ(pedidos::FaturaLinhas({l}, f).itens, 1);
    auto rs = base.inst.banco()->OpenRecordset("select * from nf_corpo");
    ASSERT_FALSE(rs.Eof());
    EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), 250);
    EXPECT_DOUBLE_EQ(rs["vfcp"].toDouble(), 20);
    EXPECT_DOUBLE_EQ(rs["bcicmsst"].toDouble(), 1300);
    EXPECT_DOUBLE_EQ(rs["vricmsst"].toDouble(), 75);
    EXPECT_DOUBLE_EQ(rs["pfcpst"].toDouble(), 2);
    EXPECT_DOUBLE_EQ(rs["vfcpst"].toDouble(), 6);
    EXPECT_DOUBLE_EQ(base.inst.banco()->Scalar("select vrnf from nf_dados").toDouble(), 1081);
    dialogs.verify();
}

}  // namespace emissao
