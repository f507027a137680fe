// libFuzzer target of the door and the readers of suppliers' NF-e files: any bytes, decoded as
// a file is, read into a tree, let in or refused by the door (the coupon too), and read by the
// layout, header and protocol readers and by every member of the item parser, for
// both tax regimes. Built only in a clang build folder configured with -DNORDELIX_BUILD_FUZZ=ON
// (see bench/fuzz/README.md).
#include "purchases/leitura_xml.h"
#include "shell/xml_texto.h"

#include <cstddef>
#include <cstdint>

// The door runs as in a production installation, so that its check of the environment is tried.
QString compras::AmbienteDaInstalacao()
{
    return QStringLiteral("1");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto nota = compras::NotaXml::DoTexto(xmltexto::Decodifica(bytes));
    if (!nota)
        return 0;
    for (bool cupom : {false, true}) {
        (void)compras::RecusaArquivoNfe(*nota, cupom);
        (void)compras::VersaoXml(*nota);
        (void)compras::LeCabecalhoV2(*nota);
        (void)compras::LeCabecalhoV3(*nota);
        (void)compras::LeProtocoloXml(*nota);
        // A register that knows every GTIN ending in 5 and every code beginning with A.
        const compras::BuscaProduto busca = [](bool gtin, const QString& v)
            -> std::optional<compras::ProdutoDoCadastro> {
            if ((gtin && v.endsWith(u'5')) || (!gtin && v.startsWith(u'A')))
                return compras::ProdutoDoCadastro{v, 1.5};
            return std::nullopt;
        };
        for (auto leitor : {compras::LeitorItens::LeItensXml, compras::LeitorItens::LeItensXmlV3,
                            compras::LeitorItens::LeItensV2, compras::LeitorItens::LeItensV3})
            for (const char* crt : {"1", "3"})
                (void)compras::LeItens(leitor, *nota, QString::fromLatin1(crt), busca);
    }
    return 0;
}
