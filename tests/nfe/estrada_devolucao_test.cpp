// Returns keyed through the invoice window as a clerk keys them (the recipient, "Finalidade" 4,
// F3, the key in "NF Referênciada", the item, "SALVAR", the final save): the request carries the
// ICMS of the document returned and the share of the goods returned.
#include "estrada_janela.h"

#include "invoice/chave_acesso.h"
#include "invoice/frmnfrefeletro.h"
#include "platform/xml.h"
#include "support/arquivos_teste.h"
#include "support/captura_compra.h"
#include "support/compra_lancada.h"
#include "support/xsd_check.h"

#include <QComboBox>
#include <QDateEdit>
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

// "Iniciar", the recipient, the issuer's regime (CRT) and "Finalidade" as given, and F3.
void CabecalhoNoRegime(frmsaida& w, const QString& cliente, const QString& crt, const QString& finalidade)
{
    w.Load();
    Var.LayoutNota = "00";
    IniciaNotaNova(w);
    w.txtufemite->setText("SP");
    w.txtform->setText(crt);
    w.txtCdCli->setText(cliente);
    w.txtNatOp->setText("DEVOLUCAO");
    w.txtemis->setCurrentIndex(w.txtemis->findText(finalidade, Qt::MatchStartsWith));
    w.Command2->click();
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

// The item (7891, or the product given) on the products tab and "SALVAR".
void ItemDaDevolucao(frmsaida& w, const QString& cfop, const QString& qtde, const QString& vru, const QString& vrt,
                     const QString& produto = QStringLiteral("7891"))
{
    w.SSTab1->setCurrentIndex(1);
    w.txtCdPro->setText(produto);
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

// The sale of the item (or of the rows given: quantity, unit and total value) keyed and
// authorised as the clerk does it (the payment's first means); returns its key.
QString VendaAutorizada(EstradaJanela& base, DialogScript& d, const QString& cliente, const QString& cfop,
                        const QString& qtde, const QString& vru, const QString& vrt,
                        const QString& produto = QStringLiteral("7891"), const QList<QStringList>& maisLinhas = {})
{
    frmsaida w;
    EstradaJanela::cabecalho(w, cliente);
    ItemDaDevolucao(w, cfop, qtde, vru, vrt, produto);
    for (const QStringList& l : maisLinhas)
        ItemDaDevolucao(w, cfop, l[0], l[1], l[2], produto);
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


// One item of a supplier's NF-e: its product, quantity and value, and its ICMS group as the
// supplier wrote it, with the amounts the totals add up.
struct ItemFornecedor {
    QString cProd, xProd, ncm, cfop;
    double qCom = 0, vProd = 0;
    QString grupoIcms;
    double vBC = 0, vICMS = 0, vBCST = 0, vST = 0;
};

// A supplier of the state (code, state code, city code) with its CNPJ and registration.
struct Fornecedor {
    const char *cnpj, *cUF, *uf, *cMun, *ie;
};

QString Duas(double v) { return QString::number(v, 'f', 2); }

// The NF-e numbered nNF the supplier issued to the company on the day (a draft, unsigned), written
// into the folder: its path and key.
QPair<QString, QString> NotaDoFornecedor(const QString& pasta, const Fornecedor& f, int nNF, const QDate& dia,
                                         const QList<ItemFornecedor>& itens)
{
    const QString corpo = QString(f.cUF) + dia.toString("yyMM") + f.cnpj + "55001" +
                          QString("%1").arg(nNF, 9, 10, QChar('0')) + "112345678";
    const QString chave = ChaveDevolvida(corpo);
    QString det;
    double vBC = 0, vICMS = 0, vBCST = 0, vST = 0, vProd = 0;
    int n = 0;
    for (const ItemFornecedor& i : itens) {
        det += QString("<det nItem=\"%1\"><prod><cProd>%2</cProd><cEAN>SEM GTIN</cEAN><xProd>%3</xProd><NCM>%4</NCM>"
                       "<CFOP>%5</CFOP><uCom>UN</uCom><qCom>%6</qCom><vUnCom>%7</vUnCom><vProd>%8</vProd>"
                       "<cEANTrib>SEM GTIN</cEANTrib><uTrib>UN</uTrib><qTrib>%6</qTrib><vUnTrib>%7</vUnTrib>"
                       "<indTot>1</indTot></prod><imposto><ICMS>%9</ICMS><PIS><PISNT><CST>04</CST></PISNT></PIS>"
                       "<COFINS><COFINSNT><CST>04</CST></COFINSNT></COFINS></imposto></det>")
                   .arg(++n)
                   .arg(i.cProd, i.xProd, i.ncm, i.cfop, QString::number(i.qCom, 'f', 4),
                        QString::number(i.vProd / i.qCom, 'f', 10), Duas(i.vProd), i.grupoIcms);
        vBC += i.vBC;
        vICMS += i.vICMS;
        vBCST += i.vBCST;
        vST += i.vST;
        vProd += i.vProd;
    }
    const QString xml =
        QString("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
                "<infNFe versao=\"4.00\" Id=\"NFe%1\"><ide><cUF>%2</cUF><cNF>12345678</cNF><natOp>VENDA</natOp>"
                "<mod>55</mod><serie>1</serie><nNF>%3</nNF><dhEmi>%4T09:00:00-03:00</dhEmi><tpNF>1</tpNF>"
                "<idDest>%5</idDest><cMunFG>%6</cMunFG><tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>%7</cDV>"
                "<tpAmb>2</tpAmb><finNFe>1</finNFe><indFinal>0</indFinal><indPres>9</indPres><procEmi>0</procEmi>"
                "<verProc>FORNECEDOR 1.0</verProc></ide><emit><CNPJ>%8</CNPJ><xNome>FORNECEDOR %9 LTDA</xNome>"
                "<enderEmit><xLgr>RUA DAS INDUSTRIAS</xLgr><nro>500</nro><xBairro>CENTRO</xBairro><cMun>%6</cMun>"
                "<xMun>CIDADE</xMun><UF>%9</UF><CEP>01001000</CEP><cPais>1058</cPais><xPais>BRASIL</xPais>"
                "</enderEmit><IE>%10</IE><CRT>3</CRT></emit><dest><CNPJ>12345678000195</CNPJ>"
                "<xNome>NORDELIX COMERCIO LTDA</xNome><enderDest><xLgr>RUA UM</xLgr><nro>10</nro>"
                "<xBairro>CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF><CEP>01001000</CEP>"
                "<cPais>1058</cPais><xPais>BRASIL</xPais></enderDest><indIEDest>1</indIEDest><IE>111222330446</IE>"
                "</dest>")
            .arg(chave, f.cUF, QString::number(nNF), dia.toString(Qt::ISODate),
                 QString(f.uf) == "SP" ? "1" : "2", f.cMun, chave.right(1), f.cnpj, f.uf)
            .arg(f.ie) +
        det +
        QString("<total><ICMSTot><vBC>%1</vBC><vICMS>%2</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP>"
                "<vBCST>%3</vBCST><vST>%4</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>%5</vProd>"
                "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
                "<vIPIDevol>0.00</vIPIDevol><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
                "<vNF>%6</vNF></ICMSTot></total><transp><modFrete>9</modFrete></transp><pag><detPag><tPag>90</tPag>"
                "<vPag>0.00</vPag></detPag></pag></infNFe></NFe>")
            .arg(Duas(vBC), Duas(vICMS), Duas(vBCST), Duas(vST), Duas(vProd), Duas(vProd + vST));
    const QString caminho = pasta + QString("/nfe-%1.xml").arg(nNF);
    EXPECT_TRUE(arquivosteste::Escreve(caminho, xml.toUtf8()));
    return {caminho, chave};
}

// The supplier's NF-e captured in the purchase entry as the clerk captures it: the header (the
// supplier's code, the number, series 1, the issue date), the file, its only item linked to the
// product with F3, "Confirma?".
void CapturaCompra(DialogScript& d, const QString& fornecedor, int nNF, const QDate& dia, const QString& arquivo,
                   const QString& produto)
{
    frmentrada e;
    ASSERT_TRUE(e.Load());
    CabecalhoDaCompra(e, fornecedor, QString::number(nNF), "1");
    e.txtdte->setDate(dia);
    AbreCaptura(
        d, e,
        [&](frmEntradaCapXML& c) {
            EscolheProdutoDaCaptura(d, c, 0, produto);
            d.expectMsg("Confirma?", dlg::vbYes);
            c.Command2->click();
            EXPECT_TRUE(c.isUnloaded());
        },
        arquivo);
    d.verify();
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

// A sale to a contributor in SC under ST (6403: 10 units, 1.000,00, 12 %, the register's 54 %
// margin adjusted for the two rates, 1,54 x 0,88 / 0,83 - 1 = 63,28 %: ST base 1.632,80, ST
// 1.632,80 x 17 % - 120,00 = 157,58); the register's margin then goes up to 60 %. Four units come
// back under 2411, the key referenced after the item, and four more through the order billing:
// each line declares 4/10 of what the sale withheld (653,12 and 63,03, the own ICMS 400,00 and
// 48,00), not the new margin.
TEST(EstradaDevolucao, VendaComStDevolvidaDeclaraOStQueAVendaReteve)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.produto({{"cdbarra", "1102"}, {"dspro", "PARAFUSO SEXTAVADO"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "73181500"}, {"st", "10"}, {"cfop", "102"}, {"Icms", 18}, {"rbcicms", 0}, {"iva", 54},
                  {"ipi", 0}, {"pfcp", 0}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", "0100100"}});
    inst.cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "110", "1 - Sim");
    inst.cfop("2411", "1 - Entrada", "1 - Sim", "0 - Não", "110", "1 - Sim");
    inst.linha("clientes", {{"cdcli", 40}, {"tipo", "C"}, {"nmcli", "FERRAGENS CATARINENSE LTDA"},
                            {"cpf", "11.444.777/0001-61"}, {"RG", "255308744"}, {"rua", "RUA FELIPE SCHMIDT"},
                            {"nr", "20"}, {"bairro", "CENTRO"}, {"cep", "88010-000"}, {"cidade", "FLORIANOPOLIS"},
                            {"uf", "SC"}, {"CDcid", "05407"}, {"cdUF", "42"}, {"CDpais", "1058"}});
    DialogScript d;
    const QString venda = VendaAutorizada(base, d, "40", "6403", "10", "100,00", "1.000,00", "1102");
    ASSERT_EQ(inst.banco()->Scalar("select bcicmsst || '|' || vricmsst from nf_corpo").toString(), "1632.8|157.58");
    inst.banco()->Execute("update produtos set iva = 60 where cdbarra = '1102'");

    frmsaida w;
    CabecalhoDevolucao(w, "40");
    // Keyed before the reference, the item is taxed as a return whose sale is not on file; the
    // reference then taxes it again from the sale.
    d.expectMsg(QString::fromUtf8("O documento devolvido não foi encontrado"));
    ItemDaDevolucao(w, "2411", "4", "100,00", "400,00", "1102");
    ReferenciaNaNota(w, d, venda);
    d.verify();
    // The order billing's line of four more units, into the same invoice, declares the same.
    pedidos::LinhaFatura l = EstradaJanela::linhaFatura(4);
    l.cdpro = "1102";
    l.cdgtin = "SEM GTIN";
    l.cfop = "2411";
    l.cst = "10";
    l.iva = 60;
    l.vrun = 100;
    l.vrtl = 400;
    pedidos::NotaAberta aberta = EstradaJanela::aberta(w);
    aberta.ufDestino = "SC";
    pedidos::Faturamento f;
    f.nota = aberta;
    ASSERT_TRUE(pedidos::FaturaLinhas({l}, f).ok());
    auto rs = inst.banco()->OpenRecordset(
        "select bcicms || '|' || vricms || '|' || bcicmsst || '|' || vricmsst || '|' || pdevol from nf_corpo "
        "where nfnr = ? order by NrItemNF",
        {w.txtnfnr->text()});
    for (int i = 0; i < 2; ++i, rs.MoveNext()) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(rs.Eof());
        EXPECT_EQ(rs[0].toString(), "400.0|48.0|653.12|63.03|40.0");
    }
    rs.Close();
    w.CalculaTotais();
    EncerraDevolucao(w);
    QTemporaryDir guarda;
    const QString pedido = base.autoriza(w, d, guarda.path());
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS10/vBC"), "400.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS10/vICMS"), "48.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS10/pMVAST"), "63.28");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS10/vBCST"), "653.12");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS10/pICMSST"), "17.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS10/vICMSST"), "63.03");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='2']//ICMS10/vICMSST"), "63.03");
    EXPECT_EQ(NoPedido(pedido, "//ICMSTot/vST"), "126.06");
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    d.verify();
}

// A Rio de Janeiro distributor whose register keys its own FECP of 2 % sells an auto part
// (8708.99.90, IPI 10 %) under ST to a contributor in Minas Gerais (6403, 10 x 100,00, the margin of
// 71,78 % adjusted for the two rates to 84,35 %: ST base 2.027,84, ST 245,01): Minas Gerais's FEM
// (art. 12-A, I to XI) names no auto part, so the sale carries no fund on its ST, whatever the
// register keys (the register is Rio de Janeiro's), and its return under 2411, the key referenced,
// declares the same: ST 245,01, no fund on it.
TEST(EstradaDevolucao, AutopecaDevolvidaDeMinasSemOFundoDoCadastro)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.banco()->Execute("update empresa set cdUF = '33', CDcid = '04557', uf = 'RJ', cidade = 'RIO DE JANEIRO', "
                          "cep = '20010000', RG = '12345674'");
    inst.produto({{"cdbarra", "PECA"}, {"dspro", "JUNTA HOMOCINETICA"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "87089990"}, {"st", "10"}, {"cfop", "102"}, {"Icms", 20}, {"rbcicms", 0}, {"iva", 71.78},
                  {"ipi", 10}, {"pfcp", 2}, {"cstpis", 1}, {"pis", 1.65}, {"cstcf", 1}, {"cofins", 7.6},
                  {"peribt", 0}, {"venda", 100}, {"qtde", 100}, {"origem", "0"}, {"cest", "0107500"}});
    inst.linha("indibt", {{"ncm", "87089990"}, {"tribnac", 30}, {"tribimp", 30}, {"pestado", 18}, {"pfederal", 12},
                          {"pimportado", 20}, {"pmun", 0}});
    inst.cfop("6403", "0 - Saída", "1 - Sim", "1 - Sim", "111", "1 - Sim");
    inst.cfop("2411", "1 - Entrada", "1 - Sim", "0 - Não", "111", "1 - Sim");
    inst.linha("clientes", {{"cdcli", 33}, {"tipo", "C"}, {"nmcli", "AUTOPECAS MINEIRA LTDA"},
                            {"cpf", "11.222.333/0001-81"}, {"RG", "0623079040081"}, {"rua", "RUA DA BAHIA"},
                            {"nr", "10"}, {"bairro", "CENTRO"}, {"cep", "30110-000"}, {"cidade", "BELO HORIZONTE"},
                            {"uf", "MG"}, {"CDcid", "06200"}, {"cdUF", "31"}, {"CDpais", "1058"}});
    DialogScript d;
    const QString venda = VendaAutorizada(base, d, "33", "6403", "10", "100,00", "1.000,00", "PECA");
    EXPECT_EQ(inst.banco()->Scalar("select vricmsst || '|' || pfcpst || '|' || vfcpst from nf_corpo").toString(),
              "245.01|0.0|0.0");
    EXPECT_DOUBLE_EQ(inst.banco()->Scalar("select vrnf from nf_dados").toDouble(), 1345.01);

    frmsaida w;
    CabecalhoDevolucao(w, "33");
    d.expectMsg(QString::fromUtf8("O documento devolvido não foi encontrado"));
    ItemDaDevolucao(w, "2411", "10", "100,00", "1.000,00", "PECA");
    ReferenciaNaNota(w, d, venda);
    d.verify();
    EncerraDevolucao(w);
    QTemporaryDir guarda;
    const QString pedido = base.autoriza(w, d, guarda.path());
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS10/vICMSST"), "245.01");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS10/pFCPST"), "");
    EXPECT_EQ(NoPedido(pedido, "//ICMSTot/vFCPST"), "0.00");
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    d.verify();
}

// Ten sewing machines captured from the RJ supplier's NF-e under CST 20 (1.000,00, 26,67 % of the
// base reduced: base 733,30, ICMS 88,00 at 12 %) go back under 6202 valued at today's cost
// (488,90), the purchase's key referenced: the return declares the purchase's base, reduction
// and ICMS, so the credit taken is reversed whole, not 488,90 x 12 % = 58,67.
TEST(EstradaDevolucao, DevolucaoAoFornecedorDeclaraABaseDaCompra)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.cfop("6202", "0 - Saída", "1 - Sim", "0 - Não", "100", "1 - Sim");
    inst.banco()->Execute("update produtos set st = '20', rbcicms = 10 where cdbarra = '7891'");
    FornecedorDoRj(inst);
    QTemporaryDir pasta;
    ItemFornecedor maquina{"MAQ-1", "MAQUINA DE COSTURA", "84522100", "6102", 10, 1000,
                           "<ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>26.6700</pRedBC>"
                           "<vBC>733.30</vBC><pICMS>12.0000</pICMS><vICMS>88.00</vICMS></ICMS20>",
                           733.30, 88, 0, 0};
    const auto [arquivo, chave] = NotaDoFornecedor(pasta.path(), {"11444777000161", "33", "RJ", "3304557", "12345674"},
                                                   8800, QDate(2026, 12, 2), {maquina});
    DialogScript d;
    CapturaCompra(d, "62", 8800, QDate(2026, 12, 2), arquivo, "7891");
    ASSERT_EQ(inst.banco()->Scalar("select bcicms || '|' || vricms || '|' || rbcicms || '|' || chave from entrada")
                  .toString(),
              "733.3|88.0|26.67|" + chave);

    frmsaida w;
    CabecalhoDevolucao(w, "62");
    ReferenciaNaNota(w, d, chave);
    ItemDaDevolucao(w, "6202", "10", "48,89", "488,90");
    d.verify();
    EXPECT_EQ(inst.banco()
                  ->Scalar("select Icms || '|' || bcicms || '|' || vricms || '|' || rbcicms from nf_corpo where nfnr = ?",
                           {w.txtnfnr->text()})
                  .toString(),
              "12.0|733.3|88.0|26.67");
    EncerraDevolucao(w);
    QTemporaryDir guarda;
    const QString pedido = base.autoriza(w, d, guarda.path());
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS20/pRedBC"), "26.67");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS20/vBC"), "733.30");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS20/pICMS"), "12.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS20/vICMS"), "88.00");
    EXPECT_EQ(NoPedido(pedido, "//ICMSTot/vICMS"), "88.00");
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    d.verify();
}

// A Simples Nacional company captures two purchases of item 1165 under ST from an SP supplier (P1:
// 20 units, ST base 1.400,00, own ICMS 180,00, ST 72,00; P2 later: 10 units, 840,00, 108,00,
// 43,20) and returns ten of P1 under 5411 (CSOSN 500), P1's key referenced: the return declares
// half of P1 (700,00, 18 %, 90,00, 36,00), not P2 whole. A resale of five then takes the latest
// purchase, P2 (420,00, 18 %, 54,00, 21,60).
TEST(EstradaDevolucao, DevolucaoCsosn500DeclaraACompraQueNomeia)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.banco()->Execute("update empresa set Crt = '1'");
    inst.produto({{"cdbarra", "1165"}, {"dspro", "JOGO DE PANELAS INOX"}, {"un", "UN"}, {"cdgtin", "SEM GTIN"},
                  {"ncm", "73239300"}, {"st", "500"}, {"cfop", "500"}, {"Icms", 0}, {"rbcicms", 0}, {"iva", 0},
                  {"ipi", 0}, {"pfcp", 0}, {"cstpis", 99}, {"pis", 0}, {"cstcf", 99}, {"cofins", 0},
                  {"peribt", 0}, {"venda", 100}, {"qtde", 0}, {"origem", "0"}, {"cest", "1401800"}});
    inst.cfop("5411", "0 - Saída", "0 - Não", "0 - Não", "000", "1 - Sim");
    inst.cfop("5405", "0 - Saída", "0 - Não", "1 - Sim", "000", "1 - Sim");
    inst.linha("clientes", {{"cdcli", 63}, {"tipo", "F"}, {"nmcli", "INDUSTRIA PAULISTA DE PANELAS LTDA"},
                            {"cpf", "04.252.011/0001-10"}, {"RG", "110042490114"}, {"rua", "RUA DAS INDUSTRIAS"},
                            {"nr", "500"}, {"bairro", "CENTRO"}, {"cep", "01001-000"}, {"cidade", "SAO PAULO"},
                            {"uf", "SP"}, {"CDcid", "50308"}, {"cdUF", "35"}, {"CDpais", "1058"}});
    const Fornecedor paulista{"04252011000110", "35", "SP", "3550308", "110042490114"};
    auto comSt = [](double q, double v, double bcst, double vst) {
        return ItemFornecedor{"PAN-5", "JOGO DE PANELAS INOX", "73239300", "5401", q, v,
                              QString("<ICMS10><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>%1</vBC>"
                                      "<pICMS>18.0000</pICMS><vICMS>%2</vICMS><modBCST>4</modBCST>"
                                      "<pMVAST>40.0000</pMVAST><vBCST>%3</vBCST><pICMSST>18.0000</pICMSST>"
                                      "<vICMSST>%4</vICMSST></ICMS10>")
                                  .arg(Duas(v), Duas(v * 0.18), Duas(bcst), Duas(vst)),
                              v, v * 0.18, bcst, vst};
    };
    QTemporaryDir pasta;
    const auto [p1, chaveP1] = NotaDoFornecedor(pasta.path(), paulista, 8802, QDate(2026, 11, 20),
                                                {comSt(20, 1000, 1400, 72)});
    const auto [p2, chaveP2] = NotaDoFornecedor(pasta.path(), paulista, 8803, QDate(2026, 12, 4),
                                                {comSt(10, 600, 840, 43.20)});
    DialogScript d;
    CapturaCompra(d, "63", 8802, QDate(2026, 11, 20), p1, "1165");
    CapturaCompra(d, "63", 8803, QDate(2026, 12, 4), p2, "1165");
    ASSERT_EQ(inst.banco()->Scalar("select count(*) from entrada where chave in (?, ?)", {chaveP1, chaveP2}).toInt(), 2);

    frmsaida w;
    CabecalhoNoRegime(w, "63", "1", "4");
    EXPECT_EQ(w.txtpcons->currentText(), QString::fromUtf8("0 - Não"));
    ReferenciaNaNota(w, d, chaveP1);
    ItemDaDevolucao(w, "5411", "10", "50,00", "500,00", "1165");
    d.verify();
    EXPECT_DOUBLE_EQ(
        inst.banco()->Scalar("select pdevol from nf_corpo where nfnr = ?", {w.txtnfnr->text()}).toDouble(), 50);
    EncerraDevolucao(w);
    QTemporaryDir guarda;
    const QString pedido = base.autoriza(w, d, guarda.path());
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMSSN500/vBCSTRet"), "700.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMSSN500/pST"), "18.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMSSN500/vICMSSubstituto"), "90.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMSSN500/vICMSSTRet"), "36.00");
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    d.verify();

    // A resale to a contributor takes the latest purchase.
    frmsaida revenda;
    CabecalhoNoRegime(revenda, "7", "1", "1");
    ItemDaDevolucao(revenda, "5405", "5", "100,00", "500,00", "1165");
    EXPECT_EQ(inst.banco()
                  ->Scalar("select bcstret || '|' || pst || '|' || vicmssubst || '|' || vicmsstret from nf_corpo "
                           "where nfnr = ?",
                           {revenda.txtnfnr->text()})
                  .toString(),
              "420.0|18.0|54.0|21.6");
}

// A sale of 7891 in two rows (4 and 6 units at 100,00, IPI 10 %) comes back five units under 1202,
// its key referenced: pDevol is 5 of the 10 sold, 50.00, and the IPI returned half of the
// sale's 100,00.
TEST(EstradaDevolucao, ProdutoEmDuasLinhasDevolvidoEmParte)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    inst.banco()->Execute("update produtos set ipi = 10 where cdbarra = '7891'");
    inst.banco()->Execute("update cfops set ipi = '1 - x' where cfop in ('5102', '1202')");
    DialogScript d;
    const QString venda = VendaAutorizada(base, d, "7", "5102", "4", "100,00", "400,00", "7891",
                                          {{"6", "100,00", "600,00"}});
    ASSERT_EQ(inst.banco()->Scalar("select count(*) from nf_corpo").toInt(), 2);
    frmsaida w;
    CabecalhoDevolucao(w, "7");
    ReferenciaNaNota(w, d, venda);
    ItemDaDevolucao(w, "1202", "5", "100,00", "500,00");
    d.verify();
    EXPECT_DOUBLE_EQ(
        inst.banco()->Scalar("select pdevol from nf_corpo where nfnr = ?", {w.txtnfnr->text()}).toDouble(), 50);
    EncerraDevolucao(w);
    QTemporaryDir guarda;
    const QString pedido = base.autoriza(w, d, guarda.path());
    ASSERT_FALSE(pedido.isEmpty());
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']/impostoDevol/pDevol"), "50.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']/impostoDevol/IPI/vIPIDevol"), "50.00");
    EXPECT_EQ(NoPedido(pedido, "//det[@nItem='1']//ICMS00/vICMS"), "90.00");
    EXPECT_TRUE(xsdcheck::Valida({pedido}));
    d.verify();
}

}  // namespace emissao

namespace emissao {

// A customer's return keyed on 31/12/2026 copies the sale it names (1.100,00 at 12 %, 132,00)
// and bears its own PIS and COFINS (2202 keeps the product's 01: 18,15 and 83,60). Typed over to
// 04/01/2027, the day the contributions no longer exist (EC 132/2023, ADCT art. 126 II), the
// window says so before the save: answered No, nothing is saved; answered Yes, the row keeps the
// ICMS it copied and carries no PIS or COFINS, under 08, on its invoice's new day.
TEST(EstradaDevolucao, DevolucaoRedatadaAvisaEMantemOQueCopiou)
{
    EstradaJanela base(0);
    ItensInstall& inst = base.inst;
    base.relogio.Set(QDateTime(QDate(2026, 12, 31), QTime(9, 0)));
    inst.cfop("2202", "1 - Entrada", "1 - Sim", "0 - Não", "100", "1 - Sim");
    inst.linha("clientes", {{"cdcli", 9}, {"tipo", "C"}, {"nmcli", "COMERCIAL CARIOCA LTDA"},
                            {"cpf", "11.444.777/0001-61"}, {"RG", "12345674"}, {"rua", "RUA DO CATETE"}, {"nr", "10"},
                            {"bairro", "CATETE"}, {"cep", "22220-000"}, {"cidade", "RIO DE JANEIRO"}, {"uf", "RJ"},
                            {"CDcid", "04557"}, {"cdUF", "33"}, {"CDpais", "1058"}});
    DialogScript d;
    const QString venda = VendaAutorizada(base, d, "9", "6102", "10", "110,00", "1.100,00");
    frmsaida w;
    CabecalhoDevolucao(w, "9");
    ReferenciaNaNota(w, d, venda);
    ItemDaDevolucao(w, "2202", "10", "110,00", "1.100,00");
    d.verify();
    const QString numero = w.txtnfnr->text(), cabecalho = QString::number(numero.toLongLong());
    auto coluna = [&](const char* c) {
        return inst.banco()->Scalar(QString("select %1 from nf_corpo where nfnr = ?").arg(c), {numero});
    };
    ASSERT_DOUBLE_EQ(coluna("vricms").toDouble(), 132);
    ASSERT_DOUBLE_EQ(coluna("pis").toDouble(), 18.15);
    ASSERT_DOUBLE_EQ(coluna("cofins").toDouble(), 83.6);

    base.relogio.Set(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
    w.txtdte->setDate(QDate(2027, 1, 4));
    w.txtdts->setDate(QDate(2027, 1, 4));
    const QString aviso = QString::fromUtf8("A nova data de emissão (04/01/2027) muda o PIS e a COFINS de itens que "
                                            "devolvem outro documento");
    d.expectMsg(aviso, dlg::vbNo);
    w.Command2->click();
    d.verify();
    EXPECT_EQ(d.messages().back().prompt.count("- item 1: 7891"), 1) << d.messages().back().prompt.toStdString();
    EXPECT_TRUE(d.messages().back().prompt.contains("PIS 18,15 passa a 0,00; COFINS 83,60 passa a 0,00"));
    EXPECT_EQ(base.nota("dte", cabecalho).left(10), "2026-12-31");
    EXPECT_DOUBLE_EQ(coluna("pis").toDouble(), 18.15);

    d.expectMsg(aviso, dlg::vbYes);
    w.Command2->click();
    d.verify();
    EXPECT_EQ(base.nota("dte", cabecalho).left(10), "2027-01-04");
    EXPECT_DOUBLE_EQ(coluna("Icms").toDouble(), 12);
    EXPECT_DOUBLE_EQ(coluna("bcicms").toDouble(), 1100);
    EXPECT_DOUBLE_EQ(coluna("vricms").toDouble(), 132);
    EXPECT_DOUBLE_EQ(coluna("pis").toDouble(), 0);
    EXPECT_DOUBLE_EQ(coluna("cofins").toDouble(), 0);
    EXPECT_EQ(coluna("cstpis").toString(), "08");
    EXPECT_EQ(coluna("dte").toString().left(10), "2027-01-04");

    // Saved again on the same day, nothing to say.
    w.Command2->click();
    d.verify();
}

}  // namespace emissao
