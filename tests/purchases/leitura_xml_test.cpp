// The readers of suppliers' NF-e files: layout, header and the four members of the item
// parser, on full files of layouts 2.00, 3.10 and 4.00 and on small pieces of text.
#include "purchases/leitura_xml.h"
#include "nota_teste.h"
#include "testpaths.h"

#include <gtest/gtest.h>

#include <map>

using namespace compras;

namespace {

NotaXml Arquivo(const char* nome)
{
    return nota_teste::DoArquivo(QStringLiteral(NORDELIX_SOURCE_DIR "/tests/purchases/fixtures/") +
                                 QString::fromUtf8(nome));
}

// A product register in memory that remembers what it was asked.
struct Cadastro {
    std::map<QString, ProdutoDoCadastro> porGtin, porCodigo;
    QStringList pedidos;  // "G:<gtin>" or "C:<code>"
    BuscaProduto busca()
    {
        return [this](bool gtin, const QString& v) -> std::optional<ProdutoDoCadastro> {
            pedidos << (gtin ? "G:" : "C:") + v;
            const auto& m = gtin ? porGtin : porCodigo;
            const auto it = m.find(v);
            if (it == m.end())
                return std::nullopt;
            return it->second;
        };
    }
};

// One file of items written as a supplier's system would, around the given det groups.
NotaXml Itens(const QString& dets)
{
    return nota_teste::DoTexto(QStringLiteral("<NFe><infNFe versao=\"4.00\">") + dets +
                           "<total><ICMSTot><vBC>1.00</vBC><vProd>9.00</vProd></ICMSTot></total>"
                           "<pag><detPag><tPag>01</tPag><vPag>9.00</vPag></detPag></pag></infNFe></NFe>");
}

QString Det(const QString& prod, const QString& icms = QString())
{
    return "<det nItem=\"1\"><prod>" + prod + "</prod><imposto><ICMS>" + icms +
           "</ICMS></imposto></det>";
}

const LeitorItens kTodos[] = {LeitorItens::LeItensXml, LeitorItens::LeItensXmlV3,
                              LeitorItens::LeItensV2, LeitorItens::LeItensV3};

}  // namespace

TEST(LeituraXml, NumerosComPontoDecimal)
{
    const struct {
        const char* texto;
        std::optional<double> valor;
    } casos[] = {
        {"10.50", 10.5},       {"0", 0.0},          {" 7 ", 7.0},        {"-1.5", -1.5},
        {"12345.6000", 12345.6}, {"99999999999.99", 99999999999.99}, {"0.0001", 0.0001},
        {"1,5", std::nullopt}, {"1.234.5", std::nullopt}, {".5", std::nullopt},
        {"1.", std::nullopt},  {"", std::nullopt},  {"-", std::nullopt}, {"+1", std::nullopt},
        {"1e5", std::nullopt}, {"SEM GTIN", std::nullopt}, {"1 000", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(NumeroXml(QString::fromUtf8(c.texto)), c.valor) << c.texto;
}

TEST(LeituraXml, VersaoDoLeiaute)
{
    // The signed infNFe's own versao decides: a wrapper's or another element's is not the note's.
    const struct {
        const char* xml;
        QString versao, codigo;
    } casos[] = {
        {"<nfeProc versao=\"4.00\"><NFe><infNFe versao=\"2.00\"/></NFe></nfeProc>", "2.00", "2"},
        {"<NFe><infNFe Id=\"NFe1\" versao=\"3.10\"/></NFe>", "3.10", "3"},
        {"<NFe><infNFe versao='2.00'/></NFe>", "2.00", "2"},
        {"<NFe versao=\"3.10\"><infNFe><evento versao=\"4.00\"/><xObs>versao=\"4.00\"</xObs></infNFe></NFe>", "",
         ""},
        {"<NFe><infNFe VERSAO=\"4.00\"/></NFe>", "", ""},
        {"<NFe><infNFe versao=\"4.01\"/></NFe>", "", ""},
    };
    for (const auto& c : casos) {
        const VersaoLayout v = VersaoXml(nota_teste::DoTexto(QString::fromUtf8(c.xml)));
        EXPECT_EQ(v.versao, c.versao) << c.xml;
        EXPECT_EQ(v.codigo, c.codigo) << c.xml;
    }
    EXPECT_EQ(VersaoXml(Arquivo("nfe200_uma_linha.xml")).codigo, QStringLiteral("2"));
    EXPECT_EQ(VersaoXml(Arquivo("nfe310_linhas.xml")).versao, QStringLiteral("3.10"));
    EXPECT_EQ(VersaoXml(Arquivo("nfe400_proc_tabulado.xml")).versao, QStringLiteral("4.00"));
}

TEST(LeituraXml, CabecalhoDosTresLeiautes)
{
    // 2.00 on one line, referencing a model-1 invoice whose series and number come later.
    CabecalhoXml c = LeCabecalhoV2(Arquivo("nfe200_uma_linha.xml"));
    EXPECT_EQ(c.modelo, QStringLiteral("55"));
    EXPECT_EQ(c.serie, QStringLiteral("2"));
    EXPECT_EQ(c.numero, QStringLiteral("89"));
    EXPECT_EQ(c.data, QDate(2012, 8, 20));
    EXPECT_EQ(c.chave, QStringLiteral("35120811222333000181550020000000891112233447"));

    // 3.10 one element per line, Id before versao.
    c = LeCabecalhoV3(Arquivo("nfe310_linhas.xml"));
    EXPECT_EQ(c.numero, QStringLiteral("123"));
    EXPECT_EQ(c.dataTexto, QStringLiteral("2015-03-10"));
    EXPECT_EQ(c.chave, QStringLiteral("35150311222333000181550010000001231876543215"));

    // 4.00 inside nfeProc, indented with tabs, Id after versao; the protocol's key and
    // dates are not the header's.
    c = LeCabecalhoV3(Arquivo("nfe400_proc_tabulado.xml"));
    EXPECT_EQ(c.serie, QStringLiteral("1"));
    EXPECT_EQ(c.numero, QStringLiteral("4567"));
    EXPECT_EQ(c.data, QDate(2024, 5, 14));
    EXPECT_EQ(c.chave, QStringLiteral("35240511222333000181550010000045671123456780"));

    // The 2.00 reader looks for dEmi only.
    EXPECT_TRUE(LeCabecalhoV2(Arquivo("nfe400_proc_tabulado.xml")).dataTexto.isEmpty());

    // A number that is no number is replaced by the next; the first numeric one stays. The
    // QR-code group infNFeSupl is not infNFe. A date that is no date is kept as text only.
    c = LeCabecalhoV3(nota_teste::DoTexto(QStringLiteral(
        "<NFe><infNFe Id=\"NFe123\" versao=\"4.00\"><ide><nNF> 77 </nNF><serie>A</serie><serie>3</serie>"
        "<nNF>88</nNF><dhEmi>2024-02-30T10:00:00</dhEmi></ide></infNFe><infNFeSupl versao=\"x\"/></NFe>")));
    EXPECT_EQ(c.numero, QStringLiteral("77"));
    EXPECT_EQ(c.serie, QStringLiteral("3"));
    EXPECT_EQ(c.chave, QStringLiteral("123"));
    EXPECT_EQ(c.dataTexto, QStringLiteral("2024-02-30"));
    EXPECT_FALSE(c.data.isValid());

    c = LeCabecalhoV2(NotaXml());
    EXPECT_TRUE(c.numero.isEmpty() && c.serie.isEmpty() && c.chave.isEmpty() && !c.data.isValid());
}

TEST(LeituraXml, CapturaDe400ComProtocoloTabulacoesEEntidades)
{
    Cadastro cad;
    cad.porGtin["7891234567895"] = {"P-PAR", 3.9};
    const QList<ItemXml> itens =
        LeItens(LeitorItens::LeItensV3, Arquivo("nfe400_proc_tabulado.xml"), "3", cad.busca());
    // The payment group's detPag does not close an item.
    ASSERT_EQ(itens.size(), 3);

    const ItemXml& a = itens[0];
    EXPECT_EQ(a.cditem, 1);
    EXPECT_EQ(a.cdproi, QStringLiteral("P-PAR"));
    EXPECT_FALSE(a.dsproiNulo);
    EXPECT_EQ(a.cdpro, QStringLiteral("PAR-001"));
    EXPECT_EQ(a.cean, QStringLiteral("7891234567895"));  // not the cEANTrib after it
    EXPECT_EQ(a.dspro, QStringLiteral("PARAFUSO SEXTAVADO 1/4\" AÇO & PORCA"));
    EXPECT_EQ(a.ncm, QStringLiteral("73181500"));
    EXPECT_EQ(a.cfop, QStringLiteral("5102"));
    EXPECT_EQ(a.un, QStringLiteral("KG"));
    EXPECT_DOUBLE_EQ(a.qtde, 12345.6);  // whole, not its first four characters
    EXPECT_DOUBLE_EQ(a.vrun, 2.5);      // the supplier's price, not the register's
    EXPECT_DOUBLE_EQ(a.vrtl, 30864);
    EXPECT_EQ(a.orig, QStringLiteral("0"));
    EXPECT_EQ(a.cst, QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(a.bcicms, 30864);
    EXPECT_DOUBLE_EQ(a.icm, 17.5);  // not cut to 17
    EXPECT_DOUBLE_EQ(a.vricms, 5401.2);
    EXPECT_EQ(a.cstipi, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(a.ipi, 5);
    EXPECT_DOUBLE_EQ(a.vripi, 1543.2);
    EXPECT_EQ(a.cstpis, QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(a.pis, 1.65);
    EXPECT_DOUBLE_EQ(a.vrpis, 509.26);
    EXPECT_EQ(a.cstcf, QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(a.pcf, 7.6);
    EXPECT_DOUBLE_EQ(a.vrcf, 2345.66);

    const ItemXml& b = itens[1];
    EXPECT_TRUE(b.cdproi.isEmpty());
    EXPECT_TRUE(b.cean.isEmpty());  // SEM GTIN
    EXPECT_EQ(b.cst, QStringLiteral("60"));
    EXPECT_DOUBLE_EQ(b.desconto, 1);
    EXPECT_EQ(b.cstipi, QStringLiteral("53"));
    // PISST and COFINSST are not the item's PIS and COFINS.
    EXPECT_DOUBLE_EQ(b.pis, 1.65);
    EXPECT_DOUBLE_EQ(b.vrpis, 0.56);
    EXPECT_DOUBLE_EQ(b.pcf, 7.6);
    EXPECT_DOUBLE_EQ(b.vrcf, 2.58);

    const ItemXml& c = itens[2];
    EXPECT_EQ(c.cditem, 3);
    EXPECT_EQ(c.cdpro, QStringLiteral("VALV-INOX-316"));
    EXPECT_EQ(c.cean, QStringLiteral("17891234567892"));  // a GTIN-14 read whole
    EXPECT_EQ(c.dspro, QStringLiteral("VÁLVULA ESFERA INOX 316L 2 POLEGADAS PAS"));
    EXPECT_EQ(c.orig, QStringLiteral("1"));
    EXPECT_EQ(c.cst, QStringLiteral("10"));
    EXPECT_EQ(c.cfop, QStringLiteral("5401"));
    EXPECT_DOUBLE_EQ(c.frete, 10);
    EXPECT_DOUBLE_EQ(c.bcicmst, 280);
    EXPECT_DOUBLE_EQ(c.iva, 40);
    EXPECT_DOUBLE_EQ(c.vrst, 14.4);
    EXPECT_EQ(cad.pedidos, (QStringList{"G:7891234567895", "G:17891234567892"}));
}

TEST(LeituraXml, ImportacaoDeProdutosDe400PropoeSituacaoEPreco)
{
    Cadastro cad;
    cad.porGtin["7891234567895"] = {"P-PAR", 3.9};
    cad.porCodigo["ARR-10"] = {"ARR-10", 0.8};
    const QList<ItemXml> itens =
        LeItens(LeitorItens::LeItensXmlV3, Arquivo("nfe400_proc_tabulado.xml"), "", cad.busca());
    ASSERT_EQ(itens.size(), 3);
    EXPECT_TRUE(itens[0].cdproi.isEmpty());
    EXPECT_TRUE(itens[0].dsproiNulo);
    EXPECT_DOUBLE_EQ(itens[0].vrun, 3.9);
    EXPECT_EQ(itens[0].cfop, QStringLiteral("5102"));
    EXPECT_DOUBLE_EQ(itens[0].icm, 17.5);
    // No IPI group in this member.
    EXPECT_TRUE(itens[0].cstipi.isEmpty());
    EXPECT_DOUBLE_EQ(itens[0].ipi, 0);
    EXPECT_DOUBLE_EQ(itens[0].vripi, 0);
    EXPECT_EQ(itens[0].cst, QStringLiteral("00"));
    EXPECT_EQ(itens[1].cfop, QStringLiteral("5405"));
    EXPECT_DOUBLE_EQ(itens[1].vrun, 0.8);
    EXPECT_EQ(itens[2].cst, QStringLiteral("60"));
    EXPECT_DOUBLE_EQ(itens[2].icm, 0);
    EXPECT_EQ(itens[2].orig, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(itens[2].vrun, 0);
    // A GTIN that no product carries is not looked up again by code.
    EXPECT_EQ(cad.pedidos, (QStringList{"G:7891234567895", "C:ARR-10", "G:17891234567892"}));
}

TEST(LeituraXml, Arquivo310DeFornecedorDoSimplesNacional)
{
    Cadastro cad;
    const NotaXml pecas = Arquivo("nfe310_linhas.xml");
    // A MEI supplier (CRT 4) states the CSOSN as the Simples Nacional does.
    for (const char* crt : {"4", " 4 "}) {
        const QList<ItemXml> mei = LeItens(LeitorItens::LeItensV3, pecas, crt, {});
        ASSERT_EQ(mei.size(), 3);
        EXPECT_EQ(mei[0].cst + "/" + mei[1].cst + "/" + mei[2].cst, "102/500/900") << crt;
    }
    QList<ItemXml> itens = LeItens(LeitorItens::LeItensV3, pecas, "1", cad.busca());
    ASSERT_EQ(itens.size(), 3);
    EXPECT_EQ(itens[0].cst, QStringLiteral("102"));
    EXPECT_EQ(itens[0].dspro, QStringLiteral("CANETA ESFEROGRÁFICA AZUL – CX C/ 50"));
    EXPECT_EQ(itens[1].cst, QStringLiteral("500"));
    EXPECT_EQ(itens[1].cdpro, QStringLiteral("1.234"));  // a code is never made a number
    EXPECT_TRUE(itens[1].cean.isEmpty());
    EXPECT_DOUBLE_EQ(itens[1].qtde, 1.5);
    EXPECT_EQ(itens[1].cstpis, QStringLiteral("07"));
    EXPECT_EQ(itens[2].cst, QStringLiteral("900"));
    EXPECT_EQ(itens[2].cean, QStringLiteral("78910003"));
    EXPECT_EQ(itens[2].orig, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(itens[2].bcicms, 50);
    EXPECT_DOUBLE_EQ(itens[2].icm, 12);

    // Read as from a supplier of another regime, the CSOSN is not taken.
    for (const char* crt : {"2", "3"}) {
        itens = LeItens(LeitorItens::LeItensV3, pecas, crt, {});
        ASSERT_EQ(itens.size(), 3);
        EXPECT_TRUE(itens[0].cst.isEmpty()) << crt;
    }

    // The product import turns the CSOSN into its own situation.
    itens = LeItens(LeitorItens::LeItensXmlV3, pecas, "", cad.busca());
    ASSERT_EQ(itens.size(), 3);
    EXPECT_EQ(itens[0].cst, QStringLiteral("00"));
    EXPECT_EQ(itens[1].cst, QStringLiteral("60"));
    EXPECT_EQ(itens[1].cfop, QStringLiteral("5405"));
    EXPECT_EQ(itens[2].cst, QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(itens[2].icm, 12);
    EXPECT_TRUE(cad.pedidos.contains(QStringLiteral("C:1.234")));
}

TEST(LeituraXml, Arquivo200NaCapturaENaImportacao)
{
    const NotaXml pecas = Arquivo("nfe200_uma_linha.xml");
    Cadastro cad;
    cad.porGtin["7895550001118"] = {"FIO", 199.9};
    cad.porCodigo["LAMP-LED-9W"] = {"LAMP", 12.5};

    // The purchase capture keeps what the supplier invoiced and looks nothing up by the
    // supplier's code.
    QList<ItemXml> itens = LeItens(LeitorItens::LeItensV2, pecas, "3", cad.busca());
    ASSERT_EQ(itens.size(), 3);
    EXPECT_TRUE(cad.pedidos.isEmpty());
    EXPECT_TRUE(itens[0].cdproi.isEmpty());
    EXPECT_EQ(itens[0].dspro, QStringLiteral("FIO FLEXÍVEL 2,5MM² AZUL ROLO 100M"));
    EXPECT_EQ(itens[0].cst, QStringLiteral("00"));
    EXPECT_DOUBLE_EQ(itens[0].bcicms, 470);
    EXPECT_DOUBLE_EQ(itens[0].icm, 18);
    EXPECT_DOUBLE_EQ(itens[0].vricms, 84.6);
    EXPECT_EQ(itens[0].cstipi, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(itens[0].vripi, 45);
    EXPECT_DOUBLE_EQ(itens[0].vrun, 150);
    EXPECT_DOUBLE_EQ(itens[0].frete, 20);
    EXPECT_EQ(itens[1].cfop, QStringLiteral("5405"));
    EXPECT_DOUBLE_EQ(itens[1].desconto, 5);
    EXPECT_EQ(itens[2].orig, QStringLiteral("1"));
    EXPECT_EQ(itens[2].cfop, QStringLiteral("5401"));
    EXPECT_DOUBLE_EQ(itens[2].icm, 17.5);
    EXPECT_DOUBLE_EQ(itens[2].iva, 35);
    EXPECT_DOUBLE_EQ(itens[2].vrst, 20.74);
    EXPECT_DOUBLE_EQ(itens[2].seguro, 3);
    EXPECT_DOUBLE_EQ(itens[2].outros, 2);

    // Under the Simples Nacional the ICMS values are not read, the IPI group still is.
    itens = LeItens(LeitorItens::LeItensV2, pecas, "1", cad.busca());
    ASSERT_EQ(itens.size(), 3);
    EXPECT_TRUE(itens[0].cst.isEmpty());
    EXPECT_DOUBLE_EQ(itens[0].bcicms, 0);
    EXPECT_DOUBLE_EQ(itens[0].icm, 0);
    EXPECT_DOUBLE_EQ(itens[2].vrst, 0);
    EXPECT_EQ(itens[0].cstipi, QStringLiteral("50"));

    // The product import of a 2.00 file: situation, CFOP and price of the company.
    itens = LeItens(LeitorItens::LeItensXml, pecas, "", cad.busca());
    ASSERT_EQ(itens.size(), 3);
    EXPECT_DOUBLE_EQ(itens[0].vrun, 199.9);
    EXPECT_EQ(itens[0].cstipi, QStringLiteral("50"));
    EXPECT_DOUBLE_EQ(itens[1].vrun, 12.5);
    EXPECT_EQ(itens[1].cst, QStringLiteral("60"));
    EXPECT_EQ(itens[2].orig, QStringLiteral("2"));
    EXPECT_EQ(itens[2].cfop, QStringLiteral("5405"));
    EXPECT_DOUBLE_EQ(itens[2].icm, 0);
    EXPECT_DOUBLE_EQ(itens[2].vrun, 0);
    EXPECT_EQ(cad.pedidos, (QStringList{"G:7895550001118", "C:LAMP-LED-9W", "C:DISJ-32A"}));
}

TEST(LeituraXml, SituacaoECfopPropostos)
{
    const struct {
        const char* lida;
        const char* cfop;
        const char* escrita;
        double aliquota;
    } casos[] = {
        {"10", "5405", "60", 0},    {"30", "5405", "60", 0},    {"60", "5405", "60", 0},
        {"70", "5405", "60", 0},    {"201", "5405", "60", 0},   {"202", "5405", "60", 0},
        {"203", "5405", "60", 0},   {"500", "5405", "60", 0},   {"20", "5102", "00", 18},
        {"51", "5102", "00", 18},   {"90", "5102", "00", 18},   {"900", "5102", "00", 18},
        {"300", "5102", "00", 18},  {"101", "5102", "00", 18},  {"102", "5102", "00", 18},
        {"103", "5102", "00", 18},  {"400", "5102", "40", 18},  {"00", "5102", "00", 18},
        {"40", "5102", "40", 18},   {"41", "5102", "41", 18},   {"50", "5102", "50", 18},
        {"", "5102", "", 18},
    };
    for (const auto& c : casos) {
        const QString sit = QString::fromUtf8(c.lida);
        const QString tag = sit.size() == 3 ? QStringLiteral("CSOSN") : QStringLiteral("CST");
        const NotaXml pecas = Itens(Det("<cProd>X</cProd><CFOP>6102</CFOP><qCom>1</qCom>",
                                            "<ICMSX><orig>0</orig><" + tag + ">" + sit + "</" +
                                                tag + "><pICMS>18.00</pICMS></ICMSX>"));
        for (LeitorItens l : {LeitorItens::LeItensXml, LeitorItens::LeItensXmlV3}) {
            const auto itens = LeItens(l, pecas, "", {});
            ASSERT_EQ(itens.size(), 1) << c.lida;
            EXPECT_EQ(itens[0].cfop, QString::fromUtf8(c.cfop)) << c.lida;
            EXPECT_EQ(itens[0].cst, QString::fromUtf8(c.escrita)) << c.lida;
            EXPECT_DOUBLE_EQ(itens[0].icm, c.aliquota) << c.lida;
        }
        // The capture keeps the supplier's CFOP.
        EXPECT_EQ(LeItens(LeitorItens::LeItensV3, pecas, "", {}).value(0).cfop, QStringLiteral("6102"));
    }
}

TEST(LeituraXml, OrigemLarguraEOrigemProposta)
{
    const struct {
        LeitorItens leitor;
        const char* lida;
        const char* escrita;
    } casos[] = {
        {LeitorItens::LeItensXml, "1", "2"},   {LeitorItens::LeItensXml, "0", "0"},
        {LeitorItens::LeItensXml, "2", "2"},   {LeitorItens::LeItensXml, "01", "0"},
        {LeitorItens::LeItensXmlV3, "1", "2"}, {LeitorItens::LeItensXmlV3, "01", "01"},
        {LeitorItens::LeItensV2, "1", "1"},    {LeitorItens::LeItensV3, "1", "1"},
        {LeitorItens::LeItensV3, "8", "8"},
    };
    for (const auto& c : casos) {
        const NotaXml pecas = Itens(Det("<qCom>1</qCom>", "<ICMS00><orig>" +
                                                                   QString::fromUtf8(c.lida) +
                                                                   "</orig></ICMS00>"));
        EXPECT_EQ(LeItens(c.leitor, pecas, "3", {}).value(0).orig, QString::fromUtf8(c.escrita))
            << int(c.leitor) << " " << c.lida;
    }
}

TEST(LeituraXml, ItemSemQuantidade)
{
    // Without a quantity, then with a quantity that is no number, then a complete item.
    const NotaXml pecas = Itens(
        Det("<cProd>A</cProd><uCom>CX</uCom><vProd>5.00</vProd>") +
        Det("<cProd>B</cProd><qCom>dez</qCom>") +
        Det("<cProd>C</cProd><uCom>UN</uCom><qCom>0.0000</qCom><vProd>0.00</vProd>"));
    for (LeitorItens l : {LeitorItens::LeItensXmlV3, LeitorItens::LeItensV3}) {
        const auto itens = LeItens(l, pecas, "", {});
        ASSERT_EQ(itens.size(), 1) << int(l);
        EXPECT_EQ(itens[0].cditem, 1);
        EXPECT_EQ(itens[0].cdpro, QStringLiteral("C"));
        EXPECT_EQ(itens[0].un, QStringLiteral("UN"));
        EXPECT_DOUBLE_EQ(itens[0].qtde, 0);
    }
    // The 2.00 readers write every item; a quantity that is no number is written as 0, and
    // an item's unit and total are never the previous item's.
    for (LeitorItens l : {LeitorItens::LeItensXml, LeitorItens::LeItensV2}) {
        const auto itens = LeItens(l, pecas, "", {});
        ASSERT_EQ(itens.size(), 3) << int(l);
        EXPECT_DOUBLE_EQ(itens[0].qtde, 0);
        EXPECT_DOUBLE_EQ(itens[1].qtde, 0);
        EXPECT_TRUE(itens[1].un.isEmpty());
        EXPECT_DOUBLE_EQ(itens[1].vrtl, 0);
        EXPECT_EQ(itens[2].cditem, 3);
    }
}

TEST(LeituraXml, LargurasCodigosEBusca)
{
    const QString descricao60 = QString(40, u'D') + QString(20, u'E');
    const NotaXml pecas = Itens(
        Det("<cProd>  ABC  </cProd><cEAN>SEM GTIN</cEAN><xProd>" + descricao60 +
            "</xProd><qCom>1</qCom><vDesc>2.00</vDesc>"
            "<DI><adi><nAdicao>1</nAdicao><vDescDI>0.50</vDescDI></adi></DI>") +
        Det("<cProd>ABCDEFGHIJKLMNOPQRST</cProd><cEAN>789123456789512</cEAN><qCom>1</qCom>"));
    for (LeitorItens l : kTodos) {
        Cadastro cad;
        const auto itens = LeItens(l, pecas, "", cad.busca());
        ASSERT_EQ(itens.size(), 2) << int(l);
        // The code is stored and searched trimmed, the same text both times.
        EXPECT_EQ(itens[0].cdpro, QStringLiteral("ABC"));
        EXPECT_EQ(itens[0].dspro, QString(40, u'D'));
        EXPECT_DOUBLE_EQ(itens[0].desconto, 2);  // not the import declaration's vDescDI
        EXPECT_EQ(itens[1].cdpro, QStringLiteral("ABCDEFGHIJKLM"));
        EXPECT_TRUE(itens[1].cean.isEmpty());  // 15 digits are no GTIN
        if (l == LeitorItens::LeItensXml || l == LeitorItens::LeItensXmlV3)
            EXPECT_EQ(cad.pedidos, (QStringList{"C:ABC", "C:ABCDEFGHIJKLM"}));
        else
            EXPECT_TRUE(cad.pedidos.isEmpty());
    }

    const struct {
        const char* texto;
        bool gtin;
    } casos[] = {
        {"78910003", true},        {"012345678905", true},     {"7891234567895", true},
        {"17891234567892", true},  {"7891000", false},         {"789123456789512", false},
        {"SEM GTIN", false},       {"", false},                {"7891234567a95", false},
        {"789123456789 ", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(GtinXml(QString::fromUtf8(c.texto)), c.gtin) << c.texto;
}

TEST(LeituraXml, SemItens)
{
    for (LeitorItens l : kTodos) {
        EXPECT_TRUE(LeItens(l, NotaXml(), "", {}).isEmpty());
        // Values outside a det give no row; neither do the totals after the last item.
        EXPECT_TRUE(LeItens(l, Itens(QStringLiteral("<prod><cProd>A</cProd><qCom>1</qCom></prod>")), "", {}).isEmpty());
        EXPECT_TRUE(LeItens(l, Itens(QString()), "", {}).isEmpty());
        // Namespace prefixes are not read.
        EXPECT_TRUE(LeItens(l, Itens(QStringLiteral("<nfe:det xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\">"
                                                    "<nfe:prod><nfe:qCom>1</nfe:qCom></nfe:prod></nfe:det>")),
                            "", {})
                        .isEmpty());
    }
}

// The 2026 layout puts the Imposto Seletivo (IS: CSTIS, pIS, pISEspec...) and IBSCBS (its CST
// 000, its own vBC) after the item's PIS and COFINS: every reader takes of each item what the
// same file without those groups gives, PIS and COFINS situations included.
TEST(LeituraXml, GruposISeIBSCBSNaoSeConfundemComOsOutros)
{
    const NotaXml semGrupos = Arquivo("nfe400_proc_tabulado.xml");
    const NotaXml comGrupos = Arquivo("nfe400_is_ibscbs.xml");
    ASSERT_GT(comGrupos.texto().size(), semGrupos.texto().size());
    for (LeitorItens l : kTodos) {
        for (const QString crt : {"1", "3"}) {
            const auto esperados = LeItens(l, semGrupos, crt, {});
            const auto lidos = LeItens(l, comGrupos, crt, {});
            ASSERT_EQ(lidos.size(), 3) << int(l);
            ASSERT_EQ(lidos.size(), esperados.size());
            for (qsizetype i = 0; i < lidos.size(); ++i) {
                const ItemXml& a = lidos[i];
                const ItemXml& e = esperados[i];
                SCOPED_TRACE(QStringLiteral("leitor %1, CRT %2, item %3").arg(int(l)).arg(crt).arg(i + 1).toStdString());
                EXPECT_EQ(a.cstpis, e.cstpis);
                EXPECT_EQ(a.cstcf, e.cstcf);
                EXPECT_EQ(a.cst, e.cst);
                EXPECT_EQ(a.cstipi, e.cstipi);
                EXPECT_EQ(a.orig, e.orig);
                for (auto m : {&ItemXml::pis, &ItemXml::vrpis, &ItemXml::pcf, &ItemXml::vrcf, &ItemXml::bcicms,
                               &ItemXml::icm, &ItemXml::vricms, &ItemXml::ipi, &ItemXml::vripi, &ItemXml::vrtl,
                               &ItemXml::qtde})
                    EXPECT_DOUBLE_EQ(a.*m, e.*m);
            }
        }
    }
    // What the file says, for the first item: PISAliq's CST 01 and 1,65 %; the second item's
    // PISST rate 0,65 is not its PIS.
    const auto itens = LeItens(LeitorItens::LeItensV3, comGrupos, "3", {});
    EXPECT_EQ(itens[0].cstpis, QStringLiteral("01"));
    EXPECT_EQ(itens[0].cstcf, QStringLiteral("01"));
    EXPECT_DOUBLE_EQ(itens[0].pis, 1.65);
    EXPECT_DOUBLE_EQ(itens[1].pis, 1.65);
    EXPECT_DOUBLE_EQ(itens[0].bcicms, 30864);

    // Each group by its exact name and place: a PIS group's values outside its one child, a CST
    // straight in imposto, an ICMS group written in other case, or a det inside another group
    // are no item's values.
    const NotaXml fora = Itens(
        "<det nItem=\"1\"><prod><qCom>1</qCom><cProd>A</cProd></prod><imposto><ICMS><ICMS00><orig>0</orig>"
        "<CST>00</CST></ICMS00></ICMS><icms><ICMS00><CST>41</CST></ICMS00></icms><PIS><CST>99</CST></PIS>"
        "<CST>08</CST><PIS><PISOutr><CST>49</CST></PISOutr></PIS><PISST><pPIS>9.00</pPIS></PISST></imposto>"
        "<dup><det><qCom>5</qCom></det></dup></det>");
    for (LeitorItens l : kTodos) {
        const auto r = LeItens(l, fora, "3", {});
        ASSERT_EQ(r.size(), 1) << int(l);
        EXPECT_EQ(r[0].cstpis, QStringLiteral("49")) << int(l);
        EXPECT_DOUBLE_EQ(r[0].pis, 0) << int(l);
        EXPECT_DOUBLE_EQ(r[0].qtde, 1) << int(l);
        if (l == LeitorItens::LeItensV2 || l == LeitorItens::LeItensV3) {
            EXPECT_EQ(r[0].cst, QStringLiteral("00")) << int(l);
        }
    }
}

// PIS and COFINS of different situations in one item: each reader takes each one's code, rate
// and value from its own group, whichever comes with a rate (PIS 01 beside COFINS 06, and the
// other way round), so neither is captured with the other's situation.
TEST(LeituraXml, PisECofinsDeSituacoesDiferentesCadaUmDoSeuGrupo)
{
    const struct {
        const char* nome;
        const char* grupos;
        const char* cstpis;
        double pis, vrpis;
        const char* cstcf;
        double pcf, vrcf;
    } casos[] = {
        {"PIS 01, COFINS 06",
         "<PIS><PISAliq><CST>01</CST><vBC>100.00</vBC><pPIS>1.65</pPIS><vPIS>1.65</vPIS></PISAliq></PIS>"
         "<COFINS><COFINSNT><CST>06</CST></COFINSNT></COFINS>",
         "01", 1.65, 1.65, "06", 0, 0},
        {"PIS 06, COFINS 01",
         "<PIS><PISNT><CST>06</CST></PISNT></PIS>"
         "<COFINS><COFINSAliq><CST>01</CST><vBC>100.00</vBC><pCOFINS>7.60</pCOFINS><vCOFINS>7.60</vCOFINS></COFINSAliq></COFINS>",
         "06", 0, 0, "01", 7.6, 7.6},
        {"PIS 99, COFINS 49",
         "<PIS><PISOutr><CST>99</CST><vBC>0.00</vBC><pPIS>0.00</pPIS><vPIS>0.00</vPIS></PISOutr></PIS>"
         "<COFINS><COFINSOutr><CST>49</CST><vBC>10.00</vBC><pCOFINS>3.00</pCOFINS><vCOFINS>0.30</vCOFINS></COFINSOutr></COFINS>",
         "99", 0, 0, "49", 3, 0.3},
    };
    for (const auto& c : casos) {
        const NotaXml pecas = Itens(QStringLiteral("<det nItem=\"1\"><prod><cProd>A</cProd><qCom>1</qCom></prod><imposto>"
                                                       "<ICMS><ICMS00><orig>0</orig><CST>00</CST></ICMS00></ICMS>") +
                                        QString::fromUtf8(c.grupos) + "</imposto></det>");
        for (LeitorItens l : kTodos) {
            SCOPED_TRACE(std::string(c.nome) + " / leitor " + std::to_string(int(l)));
            const auto r = LeItens(l, pecas, "3", {});
            ASSERT_EQ(r.size(), 1);
            EXPECT_EQ(r[0].cstpis, QString::fromUtf8(c.cstpis));
            EXPECT_DOUBLE_EQ(r[0].pis, c.pis);
            EXPECT_DOUBLE_EQ(r[0].vrpis, c.vrpis);
            EXPECT_EQ(r[0].cstcf, QString::fromUtf8(c.cstcf));
            EXPECT_DOUBLE_EQ(r[0].pcf, c.pcf);
            EXPECT_DOUBLE_EQ(r[0].vrcf, c.vrcf);
        }
    }
}
