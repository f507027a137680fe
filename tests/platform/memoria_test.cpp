// The memory readied for a large reading: made only for a file of a megabyte or more and not
// inside another, and the tree read in it, and what is made after it ends, as whole as anywhere
// else.
#include "platform/arvore_xml.h"
#include "platform/memoria.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
constexpr bool kReservaNestaPlataforma = true;
#else
constexpr bool kReservaNestaPlataforma = false;
#endif

TEST(ReservaDeLote, SoParaArquivoGrandeEOQueSeFazNelaFicaInteiro)
{
    const qint64 mega = qint64(1) << 20;
    const struct {
        qint64 tamanho;
        bool ativa;
    } casos[] = {{-1, false}, {0, false}, {mega - 1, false}, {mega, true}, {qint64(200) << 30, true}};
    for (const auto& c : casos) {
        const memoria::ReservaDeLote reserva(c.tamanho);
        EXPECT_EQ(reserva.ativa(), c.ativa && kReservaNestaPlataforma) << c.tamanho;
        // The reading of the file inside the window that reserved for it leaves the window's
        // reservation in force.
        const memoria::ReservaDeLote dentro(mega);
        EXPECT_EQ(dentro.ativa(), !reserva.ativa() && kReservaNestaPlataforma) << c.tamanho;
    }

    // A document of a few megabytes, read into its tree inside the reservation.
    const int itens = 40000;
    QByteArray xml = "<?xml version=\"1.0\"?><NFe><infNFe>";
    for (int i = 1; i <= itens; ++i)
        xml += QStringLiteral("<det nItem=\"%1\"><prod><xProd>PRODUTO %1 COM DESCRICAO LONGA</xProd></prod></det>\n")
                   .arg(i)
                   .toUtf8();
    xml += "</infNFe></NFe>";
    ASSERT_GE(xml.size(), mega);
    int lidos = 0;
    QString ultimo;
    {
        const memoria::ReservaDeLote reserva(xml.size());
        const auto doc = arvore::Documento::Le(xml);
        ASSERT_TRUE(doc.has_value());
        for (arvore::No d = doc->raiz().filho("infNFe").primeiro(); d; d = d.proximo(), ++lidos)
            ultimo = d.filho("prod").filho("xProd").texto() + QLatin1Char('/') + d.atributo("nItem").value_or("");
    }
    EXPECT_EQ(lidos, itens);
    EXPECT_EQ(ultimo, QStringLiteral("PRODUTO 40000 COM DESCRICAO LONGA/40000"));

    // After it the heap serves large and small blocks as before.
    std::vector<std::unique_ptr<char[]>> blocos;
    for (const size_t tamanho : {size_t(16), size_t(200) << 10, size_t(40) << 20}) {
        blocos.emplace_back(new char[tamanho]);
        blocos.back()[tamanho - 1] = 'x';
        EXPECT_EQ(blocos.back()[tamanho - 1], 'x');
    }
}
