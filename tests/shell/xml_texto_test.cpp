// The text scan of XML files shared by the mirror reader and the NF-e readers of purchases.
#include "shell/xml_texto.h"

#include <gtest/gtest.h>

#include <map>

using namespace xmltexto;

TEST(XmlTextoPecas, OMesmoArquivoEmQualquerFormaDaAsMesmasPecas)
{
    const QStringList esperadas = {
        "?xml version=\"1.0\"?",  "NFe",
        "infNFe versao=\"4.00\"", "nNF>12</nNF",
        "xProd>A  B</xProd",      "cEAN/",
        "/infNFe",                "/NFe",
    };
    const QString formas[] = {
        // one line
        "<?xml version=\"1.0\"?><NFe><infNFe versao=\"4.00\"><nNF>12</nNF><xProd>A  B</xProd>"
        "<cEAN/></infNFe></NFe>",
        // one element per line, CR LF, indented with blanks
        "<?xml version=\"1.0\"?>\r\n<NFe>\r\n  <infNFe versao=\"4.00\">\r\n    <nNF>12</nNF>\r\n"
        "    <xProd>A  B</xProd>\r\n    <cEAN/>\r\n  </infNFe>\r\n</NFe>\r\n",
        // tabs, LF alone, CR alone, blank lines and blanks before the first tag
        "  \n<?xml version=\"1.0\"?>\n\n<NFe>\r\t<infNFe versao=\"4.00\">\n\t\t<nNF>12</nNF>\n"
        "\t\t<xProd>A  B</xProd>\t<cEAN/>\n\t</infNFe>\n</NFe>\n\n",
    };
    for (const QString& f : formas)
        EXPECT_EQ(Pecas(f), esperadas) << f.toStdString();

    EXPECT_TRUE(Pecas(u"").isEmpty());
    EXPECT_TRUE(Pecas(u" \r\n\t ").isEmpty());
    // Blanks inside a text stay; a line break inside a text does not cut it.
    EXPECT_EQ(Pecas(u"<a>\n<infCpl>linha 1\r\nlinha 2 </infCpl>\n</a>"),
              (QStringList{"a", "infCpl>linha 1\r\nlinha 2 </infCpl", "/a"}));
    // Text that is no XML is one piece.
    EXPECT_EQ(Pecas(u"texto qualquer"), QStringList{"texto qualquer"});
}

TEST(XmlTextoPecas, NomeTextoEAtributos)
{
    struct Caso {
        QString peca, nome, texto;
    };
    const Caso casos[] = {
        {"nNF>123</nNF", "nNF", "123"},
        {"/det", "/det", ""},
        {"cEAN/", "cEAN", ""},
        {"det nItem=\"1\"", "det", ""},
        {"xNome lang=\"pt\">A &amp; B</xNome", "xNome", "A & B"},
        {"xProd>&lt;DOCA&gt; &#201;&#xe9; &bogus; &amp</xProd", "xProd", "<DOCA> Éé &bogus; &amp"},
        {"vProd>1.50", "vProd", "1.50"},
        {"", "", ""},
        {">x<", "", "x"},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(Nome(c.peca).toString(), c.nome) << c.peca.toStdString();
        EXPECT_EQ(Texto(c.peca), c.texto) << c.peca.toStdString();
    }

    const QString infNFe = "infNFe versao=\"4.00\" Id='NFe3524&amp;' x = \"a>b\"";
    EXPECT_EQ(Atributo(infNFe, u"versao").value_or("?"), QStringLiteral("4.00"));
    EXPECT_EQ(Atributo(infNFe, u"Id").value_or("?"), QStringLiteral("NFe3524&"));
    EXPECT_EQ(Atributo(infNFe, u"x").value_or("?"), QStringLiteral("a>b"));
    EXPECT_FALSE(Atributo(infNFe, u"id").has_value());  // names compare exactly
    EXPECT_FALSE(Atributo(u"nNF>versao=\"4.00\"</nNF", u"versao").has_value());  // text, not attribute
    EXPECT_FALSE(Atributo(u"infNFe versao=\"4.00", u"versao").has_value());       // unclosed quote
    EXPECT_FALSE(Atributo(u"infNFe versao= Id=\"1\"", u"versao").has_value());
    EXPECT_EQ(Atributo(u"infNFe versao= Id=\"1\"", u"Id").value_or("?"), QStringLiteral("1"));
}

TEST(XmlTextoPecas, DecodificaUtf8OuWindows1252)
{
    EXPECT_EQ(Decodifica(QByteArray("\xEF\xBB\xBF<a>S\xC3\xA3o</a>")), QStringLiteral("<a>São</a>"));
    // Not valid UTF-8: read as Windows-1252.
    EXPECT_EQ(Decodifica(QByteArray("<a>S\xE3o \x80</a>")), QStringLiteral("<a>São €</a>"));
    EXPECT_EQ(Decodifica(QByteArray()), QString());
    EXPECT_FALSE(LeArquivo(QStringLiteral("/nao/existe.xml")).has_value());
    EXPECT_FALSE(PecasDoArquivo(QStringLiteral("/nao/existe.xml")).has_value());
}

TEST(XmlTextoPecas, ReferenciasDeCaracteres)
{
    const struct {
        const char* texto;
        const char* decodificado;
    } casos[] = {
        {"A &amp; B", "A & B"},
        {"&&amp;;", "&&;"},
        {"&#x10FFFF;", "\xF4\x8F\xBF\xBF"},  // the largest code point
        {"&#x110000;", "&#x110000;"},
        {"&#xD800;", "&#xD800;"},
        {"&#0;", "&#0;"},
        {"&#65;&#x41;&#X41;", "AAA"},
        {"&#x;&#;&#-1;&#1a;", "&#x;&#;&#-1;&#1a;"},
        {"&#0000000065;", "&#0000000065;"},  // longer than any reference
        {"&amp", "&amp"},
        {"sem referência", "sem referência"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(DecodificaEntidades(QString::fromUtf8(c.texto)), QString::fromUtf8(c.decodificado))
            << c.texto;
    const QString muitos(200000, u'&');
    EXPECT_EQ(DecodificaEntidades(muitos), muitos);
}

TEST(XmlTextoPecas, TrilhaDizOndeCadaPecaEsta)
{
    // Each piece of an item of the 2026 layout with the elements open around it, outermost
    // first: declarations, empty elements and elements with a text (even with a ">" in an
    // attribute) open nothing; a closing piece stands where the element it closes stood.
    const QStringList pecas = Pecas(
        u"<?xml version=\"1.0\"?><!-- a --><NFe><infNFe Id=\"NFe1\" versao=\"4.00\"><det nItem=\"1\">"
        u"<prod><cEAN/><xProd a=\"x>y\">P</xProd></prod><imposto><PIS><PISAliq><CST>01</CST></PISAliq></PIS>"
        u"<IS><CSTIS>000</CSTIS><pIS>1.00</pIS></IS><IBSCBS><CST>000</CST></IBSCBS></imposto></det></infNFe></NFe>");
    const std::map<QString, QString> esperado = {
        {"cEAN/", "NFe/infNFe/det/prod"},
        {"xProd a=\"x>y\">P</xProd", "NFe/infNFe/det/prod"},
        {"CST>01</CST", "NFe/infNFe/det/imposto/PIS/PISAliq"},
        {"pIS>1.00</pIS", "NFe/infNFe/det/imposto/IS"},
        {"CST>000</CST", "NFe/infNFe/det/imposto/IBSCBS"},
        {"/det", "NFe/infNFe"},
        {"/NFe", ""},
    };
    Trilha t;
    int vistas = 0;
    for (const QString& peca : pecas) {
        t.Passa(peca);
        const auto it = esperado.find(peca);
        if (it == esperado.end())
            continue;
        ++vistas;
        // Sob answers for every tail of the path and for nothing longer or different.
        const QStringList pais = it->second.split(u'/', Qt::SkipEmptyParts);
        EXPECT_TRUE(t.Sob({})) << peca.toStdString();
        if (!pais.isEmpty()) {
            EXPECT_TRUE(t.Sob({QStringView(pais.back())})) << peca.toStdString();
            EXPECT_TRUE(t.Sob({u"*"})) << peca.toStdString();
            QString outraCaixa = pais.back();
            outraCaixa[0] = outraCaixa[0].isUpper() ? outraCaixa[0].toLower() : outraCaixa[0].toUpper();
            EXPECT_FALSE(t.Sob({outraCaixa})) << peca.toStdString();
        } else {
            EXPECT_FALSE(t.Sob({u"*"}));
        }
        if (pais.size() >= 2) {
            EXPECT_TRUE(t.Sob({QStringView(pais[pais.size() - 2]), u"*"})) << peca.toStdString();
        }
    }
    EXPECT_EQ(vistas, int(esperado.size()));
    Trilha u;
    for (const QString& peca : pecas) {
        u.Passa(peca);
        if (peca == u"pIS>1.00</pIS") {
            EXPECT_TRUE(u.Sob({u"det", u"imposto", u"IS"}));
            EXPECT_FALSE(u.Sob({u"det", u"imposto", u"PIS", u"*"}));
        }
    }
}
