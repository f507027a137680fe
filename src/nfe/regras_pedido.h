// The authority's validation rules that no schema can express (check digits of the documents
// and keys a request carries, one value against another, the CFOP against the states...),
// checked on the request as it is about to be written, right after the schema check
// (esquema_pedido.h): a value typed, imported from another database, copied from an earlier
// document or filled by a default meets the same check. The windows keep their own earlier
// checks; this is the net.
//
// One table of rules by the number the authority gives each: the NF-e side's in
// regras_nfe.cpp, the transport side's (CT-e, MDF-e) in regras_transporte.cpp. A rule a later
// act switched on is checked from its day (vigencia_regras.h).
#pragma once

#include "platform/xml.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace db {
class Database;
}

namespace nfe {

struct RegraPedido {
    int numero = 0;  // the rule's number in the authority's table of refusals; 0: none given here
    QString raiz;    // the request's root element it applies to: "NFe", "envEvento", "CTe", "MDFe", ...
    // "" when the request keeps the rule; otherwise the refusal in the clerk's words, naming the
    // box (and the item, party or row) at fault.
    std::function<QString(const xml::Node& raiz)> confere;
    // The rule's field identifier in the act that switched it on ("BA02-35"), when that act gave
    // it a day of its own (data/regras-vigencia.tsv): the rule is then checked only on a request
    // whose day, environment and issuer's state the table puts in force. "": always checked.
    QString codigo = {};
};

const std::vector<RegraPedido>& RegrasNfe();
const std::vector<RegraPedido>& RegrasTransporte();
// The state registrations of the CT-e's parties and the MDF-e's issuer
// (regras_transporte_inscricoes.cpp), read after the transport side's.
const std::vector<RegraPedido>& RegrasInscricoesTransporte();

// The NF-e's values held against the program's tables and one another, and the number
// voiding's (regras_nfe_valores.cpp): appended to the NF-e side's table.
void AcrescentaRegrasValoresNfe(std::vector<RegraPedido>& regras);

// The NF-e's sums recomputed (regras_nfe_somas.cpp): each item's value and taxes against their
// factors, each total against its items, the bill and the payments; one walk over the items.
void AcrescentaRegrasSomasNfe(std::vector<RegraPedido>& regras);

// The rules the request answers with the clock and the published check routines
// (regras_nfe_conferencias.cpp): every party's state registration, every country code against
// the authority's table, an emission too old (228) and an export item taxed (527).
void AcrescentaRegrasConferenciasNfe(std::vector<RegraPedido>& regras);

// The references the technical notes closed from a day (regras_nfe_referencias.cpp): a
// consumer's document referenced by an exit note (679, 375), a paper, producer's or fiscal
// printer's note (681, 682, 924).
void AcrescentaRegrasReferenciasNfe(std::vector<RegraPedido>& regras);

// The rules of the operation as a whole (regras_nfe_operacao.cpp): the ICMS code an item may
// carry to a recipient who pays no ICMS or is exempt, the services without the issuer's
// municipal registration, an export without its place of shipment, a fuel CFOP without the fuel
// group, a sale outside the establishment without its reference.
void AcrescentaRegrasOperacaoNfe(std::vector<RegraPedido>& regras);

namespace regras_nfe_conferencias {
// An item's ICMS code: its CST, or its CSOSN (simples true); "" when it has no ICMS group.
QString SituacaoIcms(const xml::Node& det, bool* simples);
}
namespace regras_nfe_valores {
// The CFOPs of a return of goods.
bool CfopDeDevolucao(const QString& cfop);
// The interstate CFOPs (6xxx) of the Tabela de CFOP's columns indRetor (a return of goods),
// indAnula (an annulment of value) and indRemes (a remittance), which some rules except.
bool CfopDeRetorno(const QString& cfop);
bool CfopDeAnulacao(const QString& cfop);
bool CfopDeRemessa(const QString& cfop);
}

// A country code of the authority's table (the BACEN's, data/paises-bacen.tsv): "1058", "639"
// (leading zeros may be left out). False for anything but one to four digits.
bool CodigoPaisValido(const QString& codigo);

// What a state may refuse and the program cannot tell (a rule each state chooses to apply):
// the warning in the clerk's words, or "". The request is written all the same.
QString AvisoRegras(const QByteArray& xml);
// The same over a request already read, whose root is given: the rules, questions and warnings
// of one request share one reading of it.
QString AvisoRegras(const xml::Node& raiz);

// The rules one item answers alone, for that walk: "" when the item keeps them. The import's
// CNPJ or CPF (di: the item's DI group), the CFOP against the note's direction and purpose, the
// GS1 prefix of the item's GTIN and of its taxable unit's.
QString RecusaDocumentosDoItem(const xml::Node& det, const xml::Node& di);
QString RecusaCfopDoItem(const xml::Node& det, const QString& cfop, const QString& tpNF, const QString& finNFe);
QString RecusaGtinDoItem(const xml::Node& det, const QString& cEAN, const QString& cEANTrib);

// Rule 694: an interstate sale to a final consumer who pays no ICMS carries the destination
// state's group (ICMSUFDest) on each product item, but for the authority's exceptions. The
// item and its note as the exceptions read them; PartilhaDispensada is true when one excepts
// the item (the writer then writes the group only when the sharing switch asks for it).
struct ItemPartilha {
    QString tpNF, finNFe, crt;  // the note: direction, purpose, the issuer's tax regime
    QString dhEmi;              // the emission date, ISO ("2026-12-12..."): before July 2016 none
    QString ufEmit, ufEntrega;  // the issuer's state and the delivery place's, when given
    QString cfop, cst;          // the item's CFOP and its CST or CSOSN
    QString cProdANP;           // a fuel item's ANP code; empty: no fuel
    bool devolucaoAnterior2016 = false;  // a return that refers to a note keyed before 2016
};
bool PartilhaDispensada(const ItemPartilha& item);

// The invoice as the destination state's share reads it: the recipient abroad, idDest, the
// header's "Cons. Final" (tpcons), indIEDest (IndIEDestinatario) and whether any row is a
// service. The request and the item's "% FCP" box read the same facts the same way, so what the
// box shows is what the request sends.
struct NotaPartilha {
    bool exterior = false;    // DestinatarioNoExterior
    QString idDest;           // 1 inside the state, 2 interstate, 3 abroad
    QString tpcons;           // the header's "Cons. Final" as stored ("1 - Sim")
    QString indIEDest;        // 1 contributor, 2 exempt of registration, 9 no contributor
    bool comServico = false;  // NotaComServico
};
// Why the invoice takes no share of the destination state (ICMSUFDest), in the clerk's words; ""
// when it takes it: an interstate sale to a final consumer who pays no ICMS, in an invoice
// without services (an exempt recipient is no such consumer).
QString MotivoSemPartilha(const NotaPartilha& nota);
inline bool PartilhaDevida(const NotaPartilha& nota) { return MotivoSemPartilha(nota).isEmpty(); }
// Whether the item carries the group: the invoice takes the share and the item is none of the
// authority's exceptions, or the sharing switch ("Partilha do ICMS interestadual") asks for it on
// those too.
bool PartilhaNoItem(const NotaPartilha& nota, const ItemPartilha& item, bool chavePartilha);
// The recipient abroad: the document "EXTERIOR" or the state "EX", whichever road stored it.
bool DestinatarioNoExterior(const QString& cpf, const QString& uf);
// indIEDest from the register's "RG/IE" field: "2" for ISENTO, "9" for none (and abroad, where
// the field holds a foreign identification), "1" for a registration.
QString IndIEDestinatario(bool exterior, const QString& rg);
// Whether the invoice of series and number (as its header stores them) has a service row.
bool NotaComServico(db::Database& banco, const QString& serie, const QString& nfnr);

// The ANP codes of the fuels not derived from petroleum that the authority lists with rules 694
// and 508: such a fuel keeps the destination state's group (694), and a CST 30 sale of any
// other fuel to another state is outside 508.
bool CombustivelNaoDerivadoDePetroleo(const QString& anp);

// What the program's tables cannot settle and the clerk can: each question to ask before the
// request leaves (an NCM that only tables older than the note lack, rule 778). Yes to every one
// sends it; none for a request of another root.
QStringList PerguntasRegras(const QByteArray& xml);
QStringList PerguntasRegras(const xml::Node& raiz);

// "" when the request keeps every rule of the table for its root; otherwise the first refusal,
// with the rule's number after it as detail.
QString RecusaRegras(const QByteArray& xml);
QString RecusaRegras(const xml::Node& raiz);

// The refusal with the rule's number after it, as RecusaRegras gives it: for a row of the table
// that checks several rules in one pass (its numero 0) and names the one refused.
QString ComRegra(const QString& recusa, int numero);

}  // namespace nfe
