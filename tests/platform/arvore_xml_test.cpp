// A document from outside read once into a tree: its values as XML defines them, whatever the
// form it was written in, and the documents it refuses without reading them.
#include "platform/arvore_xml.h"

#include <gtest/gtest.h>

namespace {

QString TextoDe(const QByteArray& xml, const char* elemento)
{
    QString erro;
    const auto doc = arvore::Documento::Le(xml, &erro);
    EXPECT_TRUE(doc.has_value()) << erro.toStdString() << " " << xml.toStdString();
    if (!doc)
        return QStringLiteral("?");
    return doc->raiz().filho(elemento).texto();
}

}  // namespace

TEST(ArvoreXml, OMesmoArquivoEmQualquerFormaDaOsMesmosValores)
{
    const QByteArray formas[] = {
        // one line
        "<?xml version=\"1.0\"?><NFe><infNFe versao=\"4.00\"><nNF>12</nNF><xProd>A  B</xProd>"
        "<cEAN/></infNFe></NFe>",
        // one element per line, CR LF, indented with blanks, a comment between elements
        "<?xml version=\"1.0\"?>\r\n<NFe>\r\n  <infNFe versao=\"4.00\">\r\n    <nNF>12</nNF>\r\n  <!-- x -->\r\n"
        "    <xProd>A  B</xProd>\r\n    <cEAN/>\r\n  </infNFe>\r\n</NFe>\r\n",
        // tabs, LF alone, blank lines, attributes in single quotes, another encoding named
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n\n<NFe>\t<infNFe versao='4.00'>\n\t\t<nNF>12</nNF>\n"
        "\t\t<xProd>A  B</xProd>\t<cEAN/>\n\t</infNFe>\n</NFe>\n\n",
    };
    for (const QByteArray& f : formas) {
        QString erro;
        const auto doc = arvore::Documento::Le(f, &erro);
        ASSERT_TRUE(doc.has_value()) << erro.toStdString();
        const arvore::No info = doc->raiz().filho("infNFe");
        EXPECT_EQ(info.atributo("versao").value_or("?"), QStringLiteral("4.00"));
        EXPECT_FALSE(info.atributo("VERSAO").has_value());
        // Only the elements, in order; the blanks and the comment between them are no children.
        QStringList nomes;
        for (arvore::No c = info.primeiro(); c; c = c.proximo())
            nomes << QString::fromUtf8(c.nome());
        EXPECT_EQ(nomes, (QStringList{"nNF", "xProd", "cEAN"})) << f.toStdString();
        EXPECT_EQ(info.filho("xProd").texto(), QStringLiteral("A  B"));
        EXPECT_EQ(info.filho("cEAN").texto(), QString());
        EXPECT_TRUE(info.filho("nnf").nulo());
        EXPECT_EQ(info.filho("nNF").pai(), info);
    }
}

// A text is what XML defines: a CDATA section as written, a comment inside it left out, the
// references decoded, a line break inside it kept.
TEST(ArvoreXml, TextoComCdataComentarioEReferencias)
{
    const struct {
        const char* xml;
        const char* texto;
    } casos[] = {
        {"<a><x><![CDATA[PARAFUSO <1/4\"> & PORCA]]></x></a>", "PARAFUSO <1/4\"> & PORCA"},
        {"<a><x>VERG.<!-- medida --> 3/8 ACO</x></a>", "VERG. 3/8 ACO"},
        {"<a><x>A<!--1--> <!--2-->B</x></a>", "A B"},
        {"<a><x>A <![CDATA[&amp;]]> B</x></a>", "A &amp; B"},
        {"<a><x>&lt;DOCA&gt; &#201;&#xe9; &amp; &quot;&apos;</x></a>", "<DOCA> \xC3\x89\xC3\xA9 & \"'"},
        {"<a><x>&#x10FFFF;</x></a>", "\xF4\x8F\xBF\xBF"},  // the largest code point
        {"<a><x>linha 1\r\nlinha 2 </x></a>", "linha 1\nlinha 2 "},
        {"<a><x/></a>", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TextoDe(c.xml, "x"), QString::fromUtf8(c.texto)) << c.xml;
}

// What is no one whole well-formed document is refused, naming why; a DOCTYPE stops the
// reading before any of its declarations is taken in, whatever it declares.
TEST(ArvoreXml, DocumentosRecusados)
{
    const struct {
        QByteArray xml;
        const char* motivo;
    } casos[] = {
        {"<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>", "DOCTYPE"},
        {"<!DOCTYPE a [<!ENTITY a0 \"aaaaaaaaaa\"><!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;\">"
         "<!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;\">]><a>&a2;</a>",
         "DOCTYPE"},
        {"<!DOCTYPE a SYSTEM \"http://exemplo/a.dtd\"><a/>", "DOCTYPE"},
        {"<a/>\r\n<a/>", "mais de um documento seguido (o primeiro é <a>)"},
        {"<a/> texto", "há texto fora do elemento raiz <a>"},
        {"<a><b></a>", "XML inválido (linha 1, coluna"},
        {"<a><b>", "XML inválido"},
        {"<a>&x;</a>", "entidade não declarada"},
        {"<a>&#0;</a>", "XML inválido"},
        {"isto não é xml", "XML inválido"},
        {"", "não tem elemento raiz"},
    };
    for (const auto& c : casos) {
        QString erro;
        EXPECT_FALSE(arvore::Documento::Le(c.xml, &erro).has_value()) << c.xml.toStdString();
        EXPECT_TRUE(erro.startsWith(QStringLiteral("XML inválido"))) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.motivo))) << erro.toStdString() << " / " << c.xml.toStdString();
    }
}

// A prefixed element is not the element of that name: the authority's documents carry none.
TEST(ArvoreXml, NomeComPrefixoNaoEONome)
{
    const auto doc = arvore::Documento::Le("<a xmlns:nfe=\"http://www.portalfiscal.inf.br/nfe\"><nfe:det/><det/></a>");
    ASSERT_TRUE(doc.has_value());
    const arvore::No primeiro = doc->raiz().primeiro();
    EXPECT_STREQ(primeiro.nome(), "det");
    EXPECT_FALSE(primeiro.e("det"));
    EXPECT_EQ(doc->raiz().filho("det"), primeiro.proximo());
}
