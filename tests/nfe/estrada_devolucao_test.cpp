// Returns keyed through the invoice window as a clerk keys them (the recipient, "Finalidade" 4,
// F3, the key in "NF Referênciada", the item, "SALVAR", the final save): the request carries the
// ICMS of the document returned and the share of the goods returned.
#include "estrada_janela.h"

#include "invoice/chave_acesso.h"
#include "invoice/frmnfrefeletro.h"
#include "platform/xml.h"
#include "support/compra_lancada.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>

namespace emissao {

namespace {

// A key of the 43 digits given and its check digit.
QString ChaveDevolvida(const QString& corpo)
{
    return corpo + QString::number(saida::DigitoVerificadorChave(corpo));
}

// The supplier in RJ with its state registration, as the supplier register keeps it.
void FornecedorDoRj(ItensInstall& inst)
{
    inst.linha("clientes", {{"cdcli", 62}, {"tipo", "F"}, {"nmcli", "DISTRIBUIDORA FLUMINENSE LTDA"},
                            {"cpf", "11.444.777/0001-61"}, {"RG", "12345674"}, {"rua", "RUA DO OUVIDOR"},
                            {"nr", "50"}, {"bairro", "CENTRO"}, {"cep", "20040-030"}, {"cidade", "RIO DE JANEIRO"},
                            {"uf", "RJ"}, {"CDcid", "04557"}, {"cdUF", "33"}, {"CDpais", "1058"}});
}

// The purchase 7731 from that supplier as the purchase window saves it: 10 units of 7891 at
// 100,00, ICMS 12 %. Returns its key.
QString CompraDoFornecedorRj()
{
    CompraLancada(62, "DISTRIBUIDORA FLUMINENSE LTDA", "7731", "7891", 12, 10, 100);
    return ChaveDevolvida("3326051144477700016155001000007731112345678");
}

// "Iniciar", the recipient, "Finalidade" 4 - Devolução and F3.
void CabecalhoDevolucao(frmsaida& w, const QString& cliente)
{
    EstradaJanela::cabecalho(w, cliente, true, QStringLiteral("4"));
}

// "NF Referênciada": "Digitar Documento" of an NF-e, the key, "Salvar".
void ReferenciaNaNota(frmsaida& w, DialogScript& d, const QString& chave)
{
    w.SSTab1->setTabEnabled(4, true);
    w.SSTab1->setCurrentIndex(4);
    w.Combo3->setCurrentIndex(0);
    d.onModal<frmnfrefeletro>([chave](frmnfrefeletro& r) {
        r.txtchave->setText(chave);
        r.Command1->click();
        return 0;
    });
    w.Command13->click();
}

// The item on the products tab and "SALVAR".
void ItemDaDevolucao(frmsaida& w, const QString& cfop, const QString& qtde, const QString& vru, const QString& vrt)
{
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText("7891");
    w.txtcfop->setText(cfop);
    w.txtQtde->setText(qtde);
    w.txtvru->setText(vru);
    w.txtvrt->setText(vrt);
    w.Command1->click();
}

// No freight ("SALVAR DADOS"); a return is paid by nothing, so no means of payment is keyed.
void EncerraDevolucao(frmsaida& w)
{
    w.SSTab1->setCurrentIndex(3);
    w.txtfrete->setCurrentIndex(w.txtfrete->findText("9 - Sem Frete"));
    w.txtpb->setText("3,000");
    w.txtpl->setText("2,500");
    w.Command5->click();
}

// The sale of the item keyed and authorised as the clerk does it (the payment's first means);
// returns its key.
QString VendaAutorizada(EstradaJanela& base, DialogScript& d, const QString& cliente, const QString& cfop,
                        const QString& qtde, const QString& vru, const QString& vrt)
{
    frmsaida w;
    EstradaJanela::cabecalho(w, cliente);
    ItemDaDevolucao(w, cfop, qtde, vru, vrt);
    EncerraDevolucao(w);
    w.SSTab1->setCurrentIndex(5);
    w.cboMeioPagto->setCurrentIndex(0);
    w.Command7->click();
    const QString chave = w.txtchave->text();
    QTemporaryDir guarda;
    EXPECT_FALSE(base.autoriza(w, d, guarda.path()).isEmpty());
    return chave;
}

// The request the monitor took, read at the path given.
QString NoPedido(const QString& pedido, const QString& caminho)
{
    xml::Document doc;
    EXPECT_TRUE(doc.LoadFile(pedido)) << pedido.toStdString();
    return doc.SelectSingleNode(caminho).text();
}

}  // namespace

// A return to the RJ supplier under 6202 of goods bought at 12 %: the item the clerk keys (the
// product's 18 %) and the line the order billing writes into the same invoice both go out at
// the purchase's 12 %, 120,00 on 1.000,00; a purchase not on file gets the rate between RJ and
// SP, and the clerk is told why.
TEST(EstradaDevolucao, DevolucaoAoFornecedorDeOutroEstadoComAAliquotaDaCompra)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.cfop("6202", "0 - Saída", "1 - Sim", "0 - Não", "100", "1 - Sim");
    FornecedorDoRj(inst);
    const QString compra = CompraDoFornecedorRj();
    DialogScript d;
    frmsaida w;
    CabecalhoDevolucao(w, "62");
    ReferenciaNaNota(w, d, compra);
    ItemDaDevolucao(w, "6202", "10", "100,00", "1.000,00");
    // The order billing's line of the same goods, into the same invoice.
    pedidos::LinhaFatura l = EstradaJanela::linhaFatura(10);
    l.cfop = "6202";
    l.vrun = 100;
    l.vrtl = 1000;
    pedidos::NotaAberta aberta = EstradaJanela::aberta(w);
    aberta.ufDestino = "RJ";
    pedidos::Faturamento f;
    f.nota = aberta;
    ASSERT_TRUE(pedidos::FaturaLinhas({l}, f).ok());
    auto rs = inst.banco()->OpenRecordset("select Icms, bcicms, vricms from nf_corpo order by NrItemNF");
    for (int i = 0; i < 2; ++i, rs.MoveNext()) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(rs.Eof());
        EXPECT_DOUBLE_EQ(rs["Icms"].toDouble(), 12);
        EXPECT_DOUBLE_EQ(rs["bcicms"].toDouble(), 1000);
        EXPECT_DOUBLE_EQ(rs["vricms"].toDouble(), 120);
    }
    w.CalculaTotais();
    EncerraDevolucao(w);
    QTemporaryDir guarda;
    const QString pedido = base.autoriza(w, d, guarda.path());
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(NoPedido(pedido, "//ide/finNFe"), "4");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']/prod/CFOP"), "6202");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS00/pICMS"), "12.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS00/vICMS"), "120.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='2']//ICMS00/pICMS"), "12.00");
    EXPECT_EQ(NoPedido(pedido, "//ICMSTot/vICMS"), "240.00");
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    d.verify();

    // A purchase not on file: the rate between RJ and SP, and the clerk reads why.
    frmsaida outra;
    CabecalhoDevolucao(outra, "62");
    ReferenciaNaNota(outra, d, ChaveDevolvida("3326051144477700016155001000009999112345678"));
    d.expectMsg(QString::fromUtf8("calculado à alíquota interestadual de 12,00% de RJ para SP (Resolução do Senado "
                                  "22/1989), e não à alíquota interna de 18,00%"));
    ItemDaDevolucao(outra, "6202", "10", "100,00", "1.000,00");
    d.verify();
    EXPECT_DOUBLE_EQ(
        inst.banco()->Scalar("select vricms from nf_corpo where nfnr = ?", {outra.txtnfnr->text()}).toDouble(), 120);
}

// The sale to a contributor in RJ under 6102 (1.100,00 at 12 %, 132,00) comes back under 2202 with
// its key referenced: the entry credits the 132,00 the sale debited, not 198,00 at 18 %.
TEST(EstradaDevolucao, VendaDevolvidaDeOutroEstadoCreditaODebitoDaVenda)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.cfop("2202", "1 - Entrada", "1 - Sim", "0 - Não", "100", "1 - Sim");
    inst.linha("clientes", {{"cdcli", 9}, {"tipo", "C"}, {"nmcli", "COMERCIAL CARIOCA LTDA"},
                            {"cpf", "11.444.777/0001-61"}, {"RG", "12345674"}, {"rua", "RUA DO CATETE"}, {"nr", "10"},
                            {"bairro", "CATETE"}, {"cep", "22220-000"}, {"cidade", "RIO DE JANEIRO"}, {"uf", "RJ"},
                            {"CDcid", "04557"}, {"cdUF", "33"}, {"CDpais", "1058"}});
    DialogScript d;
    const QString venda = VendaAutorizada(base, d, "9", "6102", "10", "110,00", "1.100,00");
    ASSERT_DOUBLE_EQ(inst.banco()->Scalar("select vricms from nf_corpo").toDouble(), 132);
    frmsaida w;
    CabecalhoDevolucao(w, "9");
    ASSERT_NE(w.txtchave->text(), venda);
    ReferenciaNaNota(w, d, venda);
    ItemDaDevolucao(w, "2202", "10", "110,00", "1.100,00");
    EXPECT_DOUBLE_EQ(
        inst.banco()->Scalar("select vricms from nf_corpo where nfnr = ?", {w.txtnfnr->text()}).toDouble(), 132);
    EncerraDevolucao(w);
    QTemporaryDir guarda;
    const QString pedido = base.autoriza(w, d, guarda.path());
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(NoPedido(pedido, "//ide/tpNF"), "0");
    EXPECT_EQ(NoPedido(pedido, "//NFref/refNFe"), venda);
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS00/vBC"), "1100.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS00/pICMS"), "12.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS00/vICMS"), "132.00");
    EXPECT_EQ(NoPedido(pedido, "//ICMSTot/vICMS"), "132.00");
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    d.verify();
}

// Three of the ten units of a sale with IPI come back under 1202, the sale's key referenced:
// pDevol 30.00 and the IPI of the three units (30,00), the reference keyed after the item.
TEST(EstradaDevolucao, DevolucaoParcialDeclaraAParteDevolvida)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.banco()->Execute("update produtos set ipi = 10 where cdbarra = '7891'");
    inst.banco()->Execute("update cfops set ipi = '1 - x' where cfop in ('5102', '1202')");
    DialogScript d;
    const QString venda = VendaAutorizada(base, d, "7", "5102", "10", "100,00", "1.000,00");
    ASSERT_DOUBLE_EQ(inst.banco()->Scalar("select vripi from nf_corpo").toDouble(), 100);
    frmsaida w;
    CabecalhoDevolucao(w, "7");
    ItemDaDevolucao(w, "1202", "3", "100,00", "300,00");
    ReferenciaNaNota(w, d, venda);
    d.verify();
    EXPECT_DOUBLE_EQ(
        inst.banco()->Scalar("select pdevol from nf_corpo where nfnr = ?", {w.txtnfnr->text()}).toDouble(), 30);
    EncerraDevolucao(w);
    QTemporaryDir guarda;
    const QString pedido = base.autoriza(w, d, guarda.path());
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']/impostoDevol/pDevol"), "30.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']/impostoDevol/IPI/vIPIDevol"), "30.00");
    EXPECT_EQ(NoPedido(pedido, "//ICMSTot/vIPIDevol"), "30.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS00/vICMS"), "54.00");
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    d.verify();
}

}  // namespace emissao
