// A supplier's signed and authorised note with one more thing written outside its signed infNFe
// (after its protocol): an emitter, a recipient, an ide, an item, a second infNFe, a second NFe.
// What lies outside is never read as the note's; a second note or signed group refuses the file.
// Shared by the tests of the capture, the imports and the mirror, which must answer alike. Also: a note signed
// again after a change, as its emitter would have signed it.
#pragma once

#include "platform/arvore_xml.h"
#include "platform/digesto_xml.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace fora_da_assinatura {

// What the added groups name: none of it may reach the capture or a register.
inline constexpr const char* kEmitente = "EMITENTE FORJADO LTDA";  // CNPJ 12.345.678/0001-95
inline constexpr const char* kDestinatario = "DESTINATARIO FORJADO LTDA";  // CNPJ 11.444.777/0001-61
inline constexpr const char* kProduto = "PRODUTO FORJADO";
inline constexpr const char* kDataForjada = "2023-01-02";

struct Arquivo {
    const char* nome;
    QByteArray conteudo;
    QString recusa;  // the start of the refusal; "" when the note is read as signed
};

inline QByteArray ItemForjado()
{
    return QByteArray("<det nItem=\"1\"><prod><cProd>FORJ-1</cProd><cEAN>7891000100110</cEAN><xProd>") + kProduto +
           "</xProd><NCM>73181500</NCM><CFOP>5102</CFOP><uCom>UN</uCom><qCom>5.0000</qCom><vUnCom>1.0000000000"
           "</vUnCom><vProd>5.00</vProd></prod><imposto><ICMS><ICMS00><orig>0</orig><CST>00</CST></ICMS00></ICMS>"
           "</imposto></det>";
}

// The cases over an authorised procNFe whose key is chave.
inline std::vector<Arquivo> Casos(const QByteArray& autorizado, const QByteArray& chave)
{
    const auto depois = [&autorizado](const QByteArray& mais) {
        QByteArray a = autorizado;
        a.replace("</nfeProc>", mais + "</nfeProc>");
        return a;
    };
    const QByteArray infNFe = "<infNFe versao=\"4.00\" Id=\"NFe" + chave + "\"><ide><serie>1</serie><nNF>4567</nNF>"
                              "</ide>" + ItemForjado() + "</infNFe>";
    return {
        {"a_emit_fora.xml",
         depois(QByteArray("<emit><CNPJ>12345678000195</CNPJ><xNome>") + kEmitente + "</xNome><CRT>1</CRT></emit>"), {}},
        {"b_dest_fora.xml",
         depois(QByteArray("<dest><CNPJ>11444777000161</CNPJ><xNome>") + kDestinatario +
                "</xNome><enderDest><xLgr>RUA FALSA</xLgr><nro>1</nro><xBairro>CENTRO</xBairro><cMun>3550308</cMun>"
                "<xMun>SAO PAULO</xMun><UF>SP</UF></enderDest></dest>"),
         {}},
        {"c_ide_fora.xml",
         depois(QByteArray("<ide><serie>1</serie><nNF>4567</nNF><dhEmi>") + kDataForjada +
                "T10:00:00-03:00</dhEmi></ide>"),
         {}},
        {"d_det_fora.xml", depois(ItemForjado()), {}},
        {"e_segundo_infNFe.xml", depois(infNFe),
         QStringLiteral("O arquivo traz 1 <NFe> e 2 <infNFe>, e uma NF-e tem um só de cada")},
        {"f_segunda_NFe.xml", depois("<NFe>" + infNFe + "</NFe>"),
         QStringLiteral("O arquivo traz 2 <NFe> e 2 <infNFe>, e uma NF-e tem um só de cada")},
    };
}

// The note signed again after a change: its signature's DigestValue and its protocol's digVal
// made the digest of its infNFe as it now stands (what its emitter would have signed).
inline QByteArray AssinadaDeNovo(QByteArray xml)
{
    const auto doc = arvore::Documento::Le(xml);
    if (!doc)
        return xml;
    const arvore::No nfe = doc->raiz().e("NFe") ? doc->raiz() : doc->raiz().filho("NFe");
    const QByteArray digest = digesto::DigestoComoAssinado(nfe, nfe.filho("infNFe"));
    for (const QByteArray& tag : {QByteArray("DigestValue"), QByteArray("digVal")}) {
        const qsizetype inicio = xml.indexOf("<" + tag + ">");
        const qsizetype fim = xml.indexOf("</" + tag + ">", inicio);
        if (inicio >= 0 && fim > inicio)
            xml.replace(inicio + tag.size() + 2, fim - inicio - tag.size() - 2, digest);
    }
    return xml;
}

}  // namespace fora_da_assinatura
