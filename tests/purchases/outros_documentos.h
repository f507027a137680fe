// Files that look like a supplier's authorised NF-e and are not: the authorised file with
// another note's protocol (its key, or its digest) or with an item changed after it was signed,
// and the documents of other kinds a clerk
// picks from the same folder (a CT-e, an MDF-e, an event). Shared by the capture's and the
// imports' tests, which must refuse them alike.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace outros_documentos {

struct Arquivo {
    const char* nome;
    QByteArray conteudo;
    QString recusa;  // what the refusal says; "" when the file is read
};

// The NF-e that the CT-e carries and the MDF-e lists, and the recipient a customer import
// must not register from them.
inline constexpr const char* kDestinatario = "DESTINATARIO DO CTE LTDA";

inline QByteArray Cte()
{
    return QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc xmlns=\"http://www.portalfiscal.inf.br/cte\" versao=\"4.00\">"
        "<CTe><infCte versao=\"4.00\" Id=\"CTe35240511222333000181570010000001231000001238\"><ide><cUF>35</cUF>"
        "<mod>57</mod><serie>1</serie><nCT>123</nCT><dhEmi>2024-05-14T10:00:00-03:00</dhEmi></ide><emit>"
        "<CNPJ>11222333000181</CNPJ><xNome>TRANSPORTES DO ARQUIVO LTDA</xNome></emit><dest><CNPJ>12345678000195"
        "</CNPJ><xNome>") + kDestinatario + QByteArray("</xNome><enderDest><xLgr>RUA A</xLgr><nro>1</nro><xBairro>"
        "CENTRO</xBairro><cMun>3550308</cMun><xMun>SAO PAULO</xMun><UF>SP</UF></enderDest></dest><infCTeNorm>"
        "<infDoc><infNFe><chave>35240511222333000181550010000045671123456780</chave></infNFe></infDoc>"
        "</infCTeNorm></infCte></CTe><protCTe versao=\"4.00\"><infProt><chCTe>"
        "35240511222333000181570010000001231000001238</chCTe><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e"
        "</xMotivo></infProt></protCTe></cteProc>");
}

inline QByteArray Mdfe()
{
    return QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" "
        "versao=\"3.00\"><MDFe><infMDFe versao=\"3.00\" Id=\"MDFe35240511222333000181580010000000011000000019\">"
        "<ide><cUF>35</cUF><mod>58</mod><serie>1</serie><nMDF>1</nMDF></ide><emit><CNPJ>11222333000181</CNPJ>"
        "<xNome>TRANSPORTES DO ARQUIVO LTDA</xNome></emit><infDoc><infMunDescarga><cMunDescarga>3550308"
        "</cMunDescarga><xMunDescarga>SAO PAULO</xMunDescarga><infNFe><chNFe>"
        "35240511222333000181550010000045671123456780</chNFe></infNFe></infMunDescarga></infDoc></infMDFe></MDFe>"
        "<protMDFe versao=\"3.00\"><infProt><cStat>100</cStat></infProt></protMDFe></mdfeProc>");
}

inline QByteArray Evento()
{
    return QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
        "versao=\"1.00\"><evento versao=\"1.00\"><infEvento Id=\"ID1101113524051122233300018155001000004567112345678001\">"
        "<cOrgao>35</cOrgao><CNPJ>11222333000181</CNPJ><chNFe>35240511222333000181550010000045671123456780</chNFe>"
        "<tpEvento>110111</tpEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
        "<xJust>Nota emitida com erro de digitacao</xJust></detEvento></infEvento></evento><retEvento versao=\"1.00\">"
        "<infEvento><cStat>135</cStat></infEvento></retEvento></procEventoNFe>");
}

// The cases over an authorised procNFe (autorizado) whose protocol carries chave and digest.
inline std::vector<Arquivo> Casos(const QByteArray& autorizado, const QByteArray& chave, const QByteArray& digest)
{
    const QByteArray outraChave = "35240599888777000161550010000099991999999990";
    QByteArray protocoloDeOutra = autorizado;
    protocoloDeOutra.replace("<chNFe>" + chave + "</chNFe>", "<chNFe>" + outraChave + "</chNFe>")
        .replace("<digVal>" + digest + "</digVal>", "<digVal>BBBBBBBBBBBBBBBBBBBBBBBBBBB=</digVal>");
    QByteArray outroDigest = autorizado;
    outroDigest.replace("<digVal>" + digest + "</digVal>", "<digVal>BBBBBBBBBBBBBBBBBBBBBBBBBBB=</digVal>");
    QByteArray semDigest = autorizado;
    semDigest.replace("<digVal>" + digest + "</digVal>", "");
    // The first item's unit price keyed over after the signature, the signature and the
    // protocol left as they were.
    QByteArray alterado = autorizado;
    const qsizetype preco = alterado.indexOf("<vUnCom>") + 8;
    alterado.replace(preco, alterado.indexOf("</vUnCom>", preco) - preco, "58.0000000000");
    // The same note as another program keeps it: a procNFe that declares the schema
    // instance's namespaces, its lines ended with CR LF.
    QByteArray envolto = autorizado;
    envolto.replace("<nfeProc ", "<nfeProc xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                 "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" ")
        .replace("\r\n", "\n")
        .replace("\n", "\r\n");
    return {
        {"a_protocolo_de_outra.xml", protocoloDeOutra,
         QStringLiteral("O protocolo de autorização do arquivo é de outra NF-e (chave %1), não da NF-e do arquivo "
                        "(chave %2)")
             .arg(QString::fromLatin1(outraChave), QString::fromLatin1(chave))},
        {"b_outro_digest.xml", outroDigest,
         QStringLiteral("O protocolo de autorização do arquivo foi dado a outro conteúdo da NF-e %1 (o resumo digVal "
                        "BBBBBBBBBBBBBBBBBBBBBBBBBBB= do protocolo difere do DigestValue %2")
             .arg(QString::fromLatin1(chave), QString::fromLatin1(digest))},
        {"c_cte.xml", Cte(), QStringLiteral("O arquivo não é uma NF-e: é um CT-e (cteProc).")},
        {"d_mdfe.xml", Mdfe(), QStringLiteral("O arquivo não é uma NF-e: é um MDF-e (mdfeProc).")},
        {"e_evento.xml", Evento(), QStringLiteral("O arquivo não é uma NF-e: é um evento de NF-e (procEventoNFe).")},
        {"f_protocolo_sem_digest.xml", semDigest, {}},
        {"g_autorizado.xml", autorizado, {}},
        {"h_preco_alterado.xml", alterado,
         QStringLiteral("O conteúdo da NF-e %1 foi alterado depois de assinado: o resumo do grupo infNFe calculado do "
                        "arquivo (")
             .arg(QString::fromLatin1(chave))},
        {"i_envolto_em_mais_namespaces.xml", envolto, {}},
    };
}

}  // namespace outros_documentos
