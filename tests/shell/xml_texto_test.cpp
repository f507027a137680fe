// The text of an XML file from outside, before it is parsed: its encoding told from its bytes.
#include "shell/xml_texto.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace xmltexto;

TEST(XmlTexto, DecodificaUtf8OuWindows1252)
{
    EXPECT_EQ(Decodifica(QByteArray("\xEF\xBB\xBF<a>S\xC3\xA3o</a>")), QStringLiteral("<a>São</a>"));
    // Not valid UTF-8: read as Windows-1252.
    EXPECT_EQ(Decodifica(QByteArray("<a>S\xE3o \x80</a>")), QStringLiteral("<a>São €</a>"));
    EXPECT_EQ(Decodifica(QByteArray()), QString());
    EXPECT_FALSE(LeArquivo(QStringLiteral("/nao/existe.xml")).has_value());
    EXPECT_FALSE(LeArquivoUtf8(QStringLiteral("/nao/existe.xml")).has_value());

    // The bytes a parser takes: UTF-8 as it stands without its mark, Windows-1252 made UTF-8.
    QTemporaryDir dir;
    const struct {
        QByteArray arquivo, utf8;
    } casos[] = {
        {"\xEF\xBB\xBF<a>S\xC3\xA3o</a>", "<a>S\xC3\xA3o</a>"},
        {"<a>S\xC3\xA3o</a>", "<a>S\xC3\xA3o</a>"},
        {"<a>S\xE3o \x80</a>", "<a>S\xC3\xA3o \xE2\x82\xAC</a>"},
        {"", ""},
    };
    for (const auto& c : casos) {
        const QString caminho = dir.filePath(QStringLiteral("a.xml"));
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.arquivo);
        f.close();
        EXPECT_EQ(LeArquivoUtf8(caminho).value_or("?"), c.utf8) << c.arquivo.toStdString();
    }
}
