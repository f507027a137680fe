// libFuzzer target of the XML text scan and of the readers of suppliers' NF-e files: any
// bytes, decoded as a file is, cut into pieces and read by the layout and header readers and
// by every member of the item parser, for both tax regimes. Built only in a clang build
// folder configured with -DNORDELIX_BUILD_FUZZ=ON (see bench/fuzz/README.md).
#include "purchases/leitura_xml.h"
#include "shell/xml_texto.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString texto = xmltexto::Decodifica(bytes);
    const QStringList pecas = xmltexto::Pecas(texto);
    for (const QString& p : pecas) {
        (void)xmltexto::Texto(p);
        (void)xmltexto::Atributo(p, u"versao");
        (void)xmltexto::Atributo(p, u"Id");
    }
    (void)xmltexto::DecodificaEntidades(texto);
    (void)compras::VersaoXml(pecas);
    (void)compras::LeCabecalhoV2(pecas);
    (void)compras::LeCabecalhoV3(pecas);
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
            (void)compras::LeItens(leitor, pecas, QString::fromLatin1(crt), busca);
    return 0;
}
