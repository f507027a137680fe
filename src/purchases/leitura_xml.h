// The readers of a supplier's NF-e file, free of windows and of the database: the file read
// once into a tree, the door that lets it in, the layout version, the header, and one
// item-parser engine with the four readers that use it.
//
// The door (RecusaArquivoNfe) finds the one signed element of the file (the NF-e's infNFe, a
// coupon's infCFe), holds it against its digest and its protocol, and hands it to the readers:
// they read that element and the protocol that names its key, never what lies elsewhere in the
// file (an emitter, an item or a second note added outside the signature). A reader given a
// file the door has not let in reads nothing.
//
// An item's values are taken by their exact name and their place: the product's under det/prod,
// each tax's under its own group of det/imposto (ICMS/ICMS00/CST, PIS/PISAliq/CST), so that the
// groups of other taxes (IS, IBSCBS) and of substitution (PISST) are never taken for them.
//
// Values are the element's text as XML defines it (CDATA, comments and character references
// included) with its blanks trimmed. Codes and texts keep at most the width of their column;
// numbers are read whole from the file's decimal-point text and never cut, so a quantity of
// 12345.6 stays 12345.6.
#pragma once

#include "platform/arvore_xml.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <optional>

namespace compras {

// A supplier's file read once: its text and its tree. Nothing of it is read as the note's until
// the door lets it in (RecusaArquivoNfe), which sets the signed element and its protocol.
class NotaXml {
public:
    // The file (xmltexto::LeArquivo) read into a tree; nullopt, with the reason in *erro, when it
    // cannot be read, is too large, or is not one whole well-formed document.
    static std::optional<NotaXml> DoArquivo(const QString& caminho, QString* erro = nullptr);
    // The same from a text already read.
    static std::optional<NotaXml> DoTexto(const QString& texto, QString* erro = nullptr);
    static std::optional<NotaXml> DoUtf8(const QByteArray& utf8, QString* erro = nullptr);

    arvore::No raiz() const { return doc_.raiz(); }
    // The signed element the door let in (infNFe, or a coupon's infCFe); null before.
    arvore::No info() const { return info_; }
    // Its document (NFe, CFe) and the protocol's infProt that names its key (null when the file
    // carries no protocol).
    arvore::No documento() const { return documento_; }
    arvore::No protocolo() const { return protocolo_; }
    // The bytes read, in UTF-8, as the tree was made from them.
    const QByteArray& texto() const { return utf8_; }

private:
    friend QString RecusaArquivoNfe(NotaXml& nota, bool aceitaCupom);
    QByteArray utf8_;
    arvore::Documento doc_;
    arvore::No info_, documento_, protocolo_;
};

// A number as the NF-e writes it (optional minus, digits, optional point and decimals, no
// thousands separator), read without the workstation's regional settings; nullopt otherwise.
std::optional<double> NumeroXml(QStringView texto);

// The layout of the note: the versao of its infNFe, 4.00, 3.10 or 2.00; "4.00" and "3.10" give
// the code "3", "2.00" the code "2". Both empty when it names none of them.
struct VersaoLayout {
    QString versao;  // "4.00", "3.10", "2.00" or ""
    QString codigo;  // "3", "2" or ""
};
VersaoLayout VersaoXml(const NotaXml& nota);

// The header of one file: the date, number and series of its ide (never those of a referenced
// invoice); the key is the Id of infNFe without its "NFe" prefix.
struct CabecalhoXml {
    QString modelo = QStringLiteral("55");
    QString numero;
    QString serie;
    QString dataTexto;  // the first 10 characters of dEmi / dhEmi as written
    QDate data;         // invalid when dataTexto is no date
    QString chave;
};
// Layout 2.00: the date of dEmi.
CabecalhoXml LeCabecalhoV2(const NotaXml& nota);
// Layouts 3.10 and 4.00: the date part of dhEmi.
CabecalhoXml LeCabecalhoV3(const NotaXml& nota);

// The authority's answer a supplier's file carries: the cStat, xMotivo, chNFe and digVal of
// its protNFe/infProt (a procNFe), beside the key (infNFe's Id) and the signature's digest
// (DigestValue) of the NF-e it came with. A bare NF-e, the usual download, carries none.
struct ProtocoloXml {
    bool presente = false;
    QString status;  // "" when the protocol has no status
    QString motivo;
    QString chave;   // the protocol's chNFe
    QString digest;  // the protocol's digVal, "" when it has none
    QString chaveNota;   // the NF-e's own key
    QString digestNota;  // the NF-e's signature digest, "" when it is not signed
};
ProtocoloXml LeProtocoloXml(const NotaXml& nota);

// What every import of a supplier's file asks before it reads it, in this order; "" when it
// may be read, and then the note's signed element and protocol are set for the readers:
// - the kind of document, by its root: an NF-e or an NFC-e (NFe, nfeProc; both models share the
//   root) and, when aceitaCupom, an SAT coupon (CFe); another (a CT-e, an event, a note inside a
//   web service's envelope) is named and refused;
// - one note only: a second NFe or infNFe anywhere in the file (a note appended after the
//   signed one, a forged group) is refused, naming them; the NFC-e's infNFeSupl and the
//   Signature are the note's own;
// - the protocol: none, or an authorisation (100, 150) given to this very NF-e: its key, and
//   its digest where both the protocol and the signature carry one. Otherwise the message names
//   the status the authority gave (a rejection, a denial), or the other NF-e it was given to;
// - the content against its digest: the digest of its infNFe, taken as the signer took it (the
//   NF-e alone, without the blanks between elements), against the DigestValue of its signature,
//   or the protocol's digVal when it carries no signature; a file changed after it was signed
//   (an item's value keyed over) is no invoice that was issued. A note that carries neither (a
//   draft, an unsigned mirror) has no digest to hold its content against;
// - the environment: in a production installation, a note issued in the authority's
//   homologation environment (tpAmb 2 in its ide or in its protocol's infProt; a coupon's ide)
//   has no fiscal value and is refused, saying so; a homologation installation takes both.
QString RecusaArquivoNfe(NotaXml& nota, bool aceitaCupom = false);

// The environment of this installation as the door holds a note's tpAmb against it: "1"
// production, "2" homologation, "" not configured (taken as today: nothing refused for it).
QString AmbienteDaInstalacao();

// The members of the item-parser family.
enum class LeitorItens {
    // Product import, layout 2.00: proposes products of the company's own register; the
    // supplier's situation becomes the outgoing CFOP and situation, the price is the sale
    // price of the product already registered, else 0.
    LeItensXml,
    // Product import, layouts 3.10 and later and coupons: as LeItensXml without the IPI
    // group, the CSOSN read only inside the ICMS group, and only items with a quantity.
    LeItensXmlV3,
    // Purchase capture, layout 2.00: keeps what the supplier invoiced; the ICMS group is read
    // according to the supplier's tax regime.
    LeItensV2,
    // Purchase capture, layouts 3.10 and 4.00: as LeItensV2, linked to the product that
    // carries the item's GTIN, and only items with a quantity.
    LeItensV3,
};

// One item as it goes into nfitem.
struct ItemXml {
    int cditem = 0;
    QString cdproi;        // the product of the register it stands for ("" when none)
    bool dsproiNulo = false;
    QString cdpro;         // supplier's product code, at most 13 characters
    QString cean;          // GTIN, "" when the item has none
    QString dspro;         // description, at most 40 characters
    QString ncm, cfop, un;
    double qtde = 0, vrun = 0, vrtl = 0;
    double frete = 0, desconto = 0, outros = 0, seguro = 0;
    QString orig, cst;
    double bcicms = 0, icm = 0, vricms = 0, bcicmst = 0, iva = 0, vrst = 0;
    double picmsst = 0;  // the ST rate where the supplier withheld the ST
    // The ST withheld before that the supplier declared on goods it sold already under ST
    // (vBCSTRet, pST, vICMSSubstituto, vICMSSTRet).
    double bcstret = 0, pst = 0, vicmssubst = 0, vicmsstret = 0;
    double rbcicms = 0;  // the share of the ICMS base reduced (pRedBC)
    QString cstipi;
    double ipi = 0, vripi = 0;
    QString cstpis;
    double pis = 0, vrpis = 0;
    QString cstcf;
    double pcf = 0, vrcf = 0;
};

// A product of the register found for an item.
struct ProdutoDoCadastro {
    QString cdbarra;
    double venda = 0;
};
// Looks a product up by GTIN (porGtin) or by product code; nullopt when none carries it.
using BuscaProduto = std::function<std::optional<ProdutoDoCadastro>(bool porGtin, const QString& valor)>;

// A GTIN as the readers take it: 8, 12, 13 or 14 digits.
bool GtinXml(const QString& texto);

// How far a long walk has gone: feitos of total (items), told every few hundred and once at the
// end, so that a window can show it and stay alive.
using AndamentoLeitura = std::function<void(qint64 feitos, qint64 total)>;

// The items of the note (every det of its signed element), numbered from 1. crt is the supplier's tax regime code (only the
// capture readers use it: "1" is the Simples Nacional). busca may be empty: nothing is found.
QList<ItemXml> LeItens(LeitorItens leitor, const NotaXml& nota, const QString& crt,
                       const BuscaProduto& busca, const AndamentoLeitura& andamento = {});

}  // namespace compras
