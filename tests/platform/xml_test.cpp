#include "platform/digesto_xml.h"
#include "platform/xml.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

const char* const kProtocolo = R"(<?xml version="1.0" encoding="UTF-8"?>
<nfeProc xmlns="http://www.portalfiscal.inf.br/nfe" versao="4.00">
  <NFe><infNFe Id="NFe35240112345678000199550010000001231000001234" versao="4.00">
    <emit><xNome>Padaria São João &amp; Filhos</xNome></emit>
    <det nItem="1"><prod><cProd>001</cProd></prod></det>
    <det nItem="2"><prod><cProd>002</cProd></prod></det>
  </infNFe></NFe>
  <protNFe versao="4.00"><infProt>
    <cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>
  </infProt></protNFe>
</nfeProc>)";

TEST(Xml, DefaultNamespaceDoesNotGetInTheWayOfXPath)
{
    xml::Document doc;
    ASSERT_TRUE(doc.LoadString(QString::fromUtf8(kProtocolo))) << doc.errorText().toStdString();
    EXPECT_EQ(doc.root().name(), "nfeProc");
    EXPECT_EQ(doc.SelectSingleNode("//infProt/cStat").text(), "100");
    EXPECT_EQ(doc.SelectSingleNode("/nfeProc/protNFe/infProt/xMotivo").text(), "Autorizado o uso da NF-e");
    EXPECT_EQ(doc.SelectSingleNode("//emit/xNome").text(), QString::fromUtf8("Padaria São João & Filhos"));

    const xml::Node inf = doc.SelectSingleNode("//infNFe");
    EXPECT_EQ(inf.attribute("Id"), "NFe35240112345678000199550010000001231000001234");
    const std::vector<xml::Node> dets = inf.SelectNodes("det");
    ASSERT_EQ(dets.size(), 2u);
    EXPECT_EQ(dets[1].attribute("nItem"), "2");
    EXPECT_EQ(dets[1].child("prod").child("cProd").text(), "002");
    EXPECT_EQ(inf.children("det").size(), 2u);
    EXPECT_EQ(inf.children().size(), 3u);
    EXPECT_EQ(inf.SelectSingleNode("det[@nItem='2']/prod/cProd").text(), "002");

    // Missing things answer null and empty, not a crash.
    EXPECT_TRUE(doc.SelectSingleNode("//nada").isNull());
    EXPECT_TRUE(inf.child("nada").child("mais").isNull());
    EXPECT_EQ(inf.child("nada").text(), "");
    EXPECT_EQ(inf.attribute("nada"), "");
    EXPECT_TRUE(xml::Node().SelectNodes("//det").empty());
}

TEST(Xml, PrefixedNamesMatchAsWritten)
{
    xml::Document doc;
    ASSERT_TRUE(doc.LoadString(R"(<soap:Envelope xmlns:soap="http://www.w3.org/2003/05/soap-envelope">
        <soap:Body><nfeResultMsg xmlns="http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4">
        <retConsStatServ><cStat>107</cStat></retConsStatServ></nfeResultMsg></soap:Body></soap:Envelope>)"));
    EXPECT_EQ(doc.root().name(), "soap:Envelope");
    EXPECT_FALSE(doc.SelectSingleNode("//soap:Body").isNull());
    EXPECT_EQ(doc.SelectNodes("//soap:*").size(), 2u);
    EXPECT_EQ(doc.SelectSingleNode("//retConsStatServ/cStat").text(), "107");
    EXPECT_TRUE(doc.SelectSingleNode("//Body").isNull());
}

TEST(Xml, MalformedInputIsReportedWithItsPlace)
{
    struct Case {
        const char* text;
        const char* inError;
    } cases[] = {
        {"<a><b>1</a>", "linha 1"},
        {"<a>\n<b x=1/></a>", "linha 2"},
        {"", "raiz"},
        {"texto solto", "raiz"},
        {"<a>&</a>x<", "XML inválido"},
        // Not one document: two of them one after the other, or text around the one.
        {"<?xml version=\"1.0\"?><NFe><x/></NFe>\r\n<?xml version=\"1.0\"?><NFe><x/></NFe>", "2 documentos seguidos"},
        {"<a/><b/><c/>", "3 documentos seguidos (o primeiro é <a>)"},
        {"<a/>resto", "texto fora do elemento raiz <a>"},
        {"antes<a/>", "texto fora do elemento raiz <a>"},
        {"<a/><![CDATA[x]]>", "texto fora"},
    };
    for (const Case& c : cases) {
        xml::Document doc;
        EXPECT_FALSE(doc.LoadString(QString::fromUtf8(c.text))) << c.text;
        EXPECT_TRUE(doc.errorText().contains(QString::fromUtf8(c.inError))) << c.text << " -> "
                                                                              << doc.errorText().toStdString();
        EXPECT_TRUE(doc.root().isNull()) << c.text;
    }
    // Blanks, comments and instructions around the one document are no second one; a DOCTYPE,
    // which no fiscal document carries, is refused.
    for (const char* bom : {"", "\xEF\xBB\xBF"}) {
        xml::Document um;
        EXPECT_TRUE(um.LoadUtf8(QByteArray(bom) + "<?xml version=\"1.0\"?>\r\n<!-- c --><a/>\r\n<?pi x?>\n\t "))
            << um.errorText().toStdString();
        EXPECT_EQ(um.root().name(), "a");
        xml::Document comDoctype;
        EXPECT_FALSE(comDoctype.LoadUtf8(QByteArray(bom) + "<?xml version=\"1.0\"?>\r\n<!DOCTYPE a><!-- c --><a/>"));
        EXPECT_TRUE(comDoctype.errorText().contains("DOCTYPE")) << comDoctype.errorText().toStdString();
        EXPECT_TRUE(comDoctype.root().isNull());
    }
    xml::Document doc;
    ASSERT_TRUE(doc.LoadString("<a/>"));
    EXPECT_TRUE(doc.SelectNodes("//a[").empty());
    EXPECT_TRUE(doc.errorText().contains("XPath")) << doc.errorText().toStdString();
    EXPECT_FALSE(doc.LoadFile("/nao/existe.xml"));
    EXPECT_FALSE(doc.errorText().isEmpty());
}

TEST(Xml, EntitiesOfADoctypeAreNeverExpanded)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath("segredo.txt");
    {
        QFile f(secret);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("SEGREDO");
    }
    const QString external = QStringLiteral(R"(<?xml version="1.0"?>
<!DOCTYPE r [ <!ENTITY xxe SYSTEM "file://%1"> ]>
<r><v>&xxe;</v></r>)").arg(secret);
    QString laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY l0 \"lol\">\n";
    for (int i = 1; i <= 9; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">\n").arg(i).arg(i - 1);
    laughs += "]>\n<r><v>&l9;</v></r>";

    // Refused whole: neither expanded nor kept as written.
    for (const QString& text : {external, laughs}) {
        xml::Document doc;
        ASSERT_FALSE(doc.LoadString(text));
        EXPECT_TRUE(doc.errorText().contains("DOCTYPE")) << doc.errorText().toStdString();
        EXPECT_TRUE(doc.SelectSingleNode("/r/v").isNull());
    }
    // The same through a file (the path callers use most).
    const QString path = dir.filePath("xxe.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(external.toUtf8());
    }
    xml::Document doc;
    ASSERT_FALSE(doc.LoadFile(path));
    EXPECT_TRUE(doc.errorText().contains("DOCTYPE")) << doc.errorText().toStdString();
    EXPECT_TRUE(doc.SelectSingleNode("//v").isNull());
}

TEST(Xml, FilesAreDecodedByTheirDeclaration)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("latin1.xml");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>A\xe7\xe3o</r>");
    }
    xml::Document doc;
    ASSERT_TRUE(doc.LoadFile(path)) << doc.errorText().toStdString();
    EXPECT_EQ(doc.root().text(), QString::fromUtf8("Ação"));

    // A string is already decoded: the declaration no longer says how to read it.
    ASSERT_TRUE(doc.LoadString(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>Ação</r>")));
    EXPECT_EQ(doc.root().text(), QString::fromUtf8("Ação"));
}

TEST(Xml, EscapeMakesValuesSafeInTextAndAttributes)
{
    const QString value = QString::fromUtf8("<a href=\"x\">Tom & 'Jerry'</a> ação");
    EXPECT_EQ(xml::Escape(value),
              QString::fromUtf8("&lt;a href=&quot;x&quot;&gt;Tom &amp; &apos;Jerry&apos;&lt;/a&gt; ação"));
    xml::Document doc;
    ASSERT_TRUE(doc.LoadString("<r v=\"" + xml::Escape(value) + "\">" + xml::Escape(value) + "</r>"));
    EXPECT_EQ(doc.root().text(), value);
    EXPECT_EQ(doc.root().attribute("v"), value);
}

}  // namespace

// The digest a signer puts in the reference to the NF-e's infNFe, as the program keeps it at the
// hand-over: the same whether the request was written indented or on one line (the formatting
// between elements never reaches the authority), another for any value changed, with the
// namespace in scope; nothing for text that is no XML or lacks the element.
TEST(DigestoXml, ElementoCanonicoSemAFormatacaoEntreOsElementos)
{
    const QByteArray linha =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
        "<infNFe versao=\"4.00\" Id=\"NFe35\"><ide><cUF>35</cUF><natOp>VENDA DE MERCADORIA</natOp></ide>"
        "<det nItem=\"1\"><prod><xProd>PARAFUSO A B</xProd></prod></det></infNFe></NFe>";
    const QByteArray recuado =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">\r\n"
        "  <infNFe Id=\"NFe35\" versao=\"4.00\">\r\n    <ide>\r\n      <cUF>35</cUF>\r\n"
        "      <natOp>VENDA DE MERCADORIA</natOp>\r\n    </ide>\r\n    <det nItem=\"1\">\r\n"
        "      <prod>\r\n        <xProd>PARAFUSO A B</xProd>\r\n      </prod>\r\n    </det>\r\n"
        "  </infNFe>\r\n</NFe>\r\n";
    const QByteArray d = digesto::DigestoElemento(linha, "infNFe");
    // SHA-1 of <infNFe xmlns="http://www.portalfiscal.inf.br/nfe" Id="NFe35" versao="4.00">...
    // as the canonical form writes it: the namespace in scope first, the attributes in order.
    EXPECT_EQ(d, "dAjhHk7qm2b7gD0jhHOes48LraY=");
    EXPECT_EQ(digesto::DigestoElemento(recuado, "infNFe"), d);
    // In a batch, after another element's subtree and with the namespace declared by the batch:
    // the same element, the same namespace in scope, the same digest.
    QByteArray lote = linha;
    lote.replace("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">",
                 "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote><n>1</n></idLote>"
                 "<indSinc>0</indSinc><NFe>");
    lote.append("</enviNFe>");
    EXPECT_EQ(digesto::DigestoElemento(lote, "infNFe"), d);
    QByteArray outro = linha;
    outro.replace("PARAFUSO A B", "PARAFUSO A  B");  // a value's own spaces count
    EXPECT_NE(digesto::DigestoElemento(outro, "infNFe"), d);
    QByteArray semNamespace = linha;
    semNamespace.replace(" xmlns=\"http://www.portalfiscal.inf.br/nfe\"", "");
    EXPECT_NE(digesto::DigestoElemento(semNamespace, "infNFe"), d);
    EXPECT_TRUE(digesto::DigestoElemento(linha, "infCte").isEmpty());
    EXPECT_TRUE(digesto::DigestoElemento("nao e xml", "infNFe").isEmpty());
    EXPECT_TRUE(digesto::DigestoElemento(linha, "infNFe']").isEmpty());
}

// The digest of infNFe as its signer took it, over the NF-e alone: a procNFe around it that
// declares the schema instance's namespaces (as some programs keep the authorised note), with
// CR LF and indentation between its elements, gives the digest of the bare note, where the
// element read inside the wrapper would take those namespaces in; a declaration that names
// another encoding changes nothing in text given as UTF-8.
TEST(DigestoXml, ComoAssinadoSobreANotaSozinha)
{
    // The digest of the first NFe's infNFe over the tree read from the bytes.
    const auto assinado = [](const QByteArray& bytes, const char* documento = "NFe",
                             const char* elemento = "infNFe") -> QByteArray {
        const auto doc = arvore::Documento::Le(bytes);
        if (!doc)
            return {};
        arvore::No nfe = doc->raiz().e(documento) ? doc->raiz() : doc->raiz().filho(documento);
        return digesto::DigestoComoAssinado(nfe, nfe.filho(elemento));
    };
    const QByteArray nota =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\" Id=\"NFe35\"><ide><cUF>35</cUF>"
        "<natOp>VENDA DE MERCADORIA</natOp></ide><det nItem=\"1\"><prod><xProd>PARAFUSO A B</xProd></prod></det>"
        "</infNFe></NFe>";
    const QByteArray d = "dAjhHk7qm2b7gD0jhHOes48LraY=";  // the bare note's, above
    EXPECT_EQ(assinado("<?xml version=\"1.0\"?>" + nota), d);
    QByteArray envolto = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" versao=\"4.00\">\r\n  " +
                         nota + "\r\n  <protNFe versao=\"4.00\"><infProt><cStat>100</cStat></infProt></protNFe>\r\n</nfeProc>\r\n";
    envolto.replace("<ide>", "\r\n\t<ide>\r\n\t\t").replace("</ide>", "</ide>\r\n");
    EXPECT_EQ(assinado(envolto), d);
    EXPECT_NE(digesto::DigestoElemento(envolto, "infNFe"), d);
    QByteArray acentuado = envolto;
    acentuado.replace("PARAFUSO A B", "PARAFUSO AÇO B");
    QByteArray acentuadoSozinho = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + nota;
    acentuadoSozinho.replace("PARAFUSO A B", "PARAFUSO AÇO B");
    EXPECT_EQ(assinado(acentuado),
              digesto::DigestoElemento(acentuadoSozinho, "infNFe"));
    QByteArray alterado = envolto;
    alterado.replace("<cUF>35</cUF>", "<cUF>33</cUF>");
    EXPECT_NE(assinado(alterado), d);
    EXPECT_TRUE(assinado(envolto, "CTe").isEmpty());
    EXPECT_TRUE(assinado(envolto, "NFe", "infCte").isEmpty());
    EXPECT_TRUE(assinado("nao e xml").isEmpty());
}
