// The invoice's fiscal rules that tie its header to the recipient, the issuer and the items,
// free of widgets: the destination of the operation from the two states, the destination
// against the items' CFOPs, the ICMS code against the issuer's regime, and the intermediary of
// a sale not made in person. The invoice window applies them as the clerk keys; the NF-e writer
// applies them again to what was saved, whatever window or import wrote it, before it writes.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace saida {

// "1" internal, "2" interstate, "3" abroad (the recipient's state "EX"), the first character
// of the option the "Destino" list shows; "" while the recipient's state or, for a recipient in
// the country, the issuer's is not known.
QString DestinoDaOperacao(const QString& ufEmitente, const QString& ufDestinatario);

// The option of the "Destino" list of a code ("2" -> "2 - Op.Interestadual").
QString OpcaoDestino(const QString& idDest);

// What the destination check reads of the header.
struct DestinoNota {
    QString idDest;            // "1", "2" or "3" as saved
    QString ufEmitente;        // the issuer's state ("SP")
    QString ufDestinatario;    // the recipient's state ("RJ"; "EX" abroad)
    bool exterior = false;     // the recipient is abroad (also by its document "EXTERIOR")
    QString indFinal, indPres; // the codes of "Cons. Final" and "Presença"
};

// One item as the request numbers it, with its CFOP.
struct ItemDestino {
    int numero = 0;
    QString produto;  // code and description, as the messages name it
    QString cfop;
};

// The first disagreement the authority refuses between the destination, the two states and the
// items' CFOPs, as the clerk's message (naming "Destino" and, for a CFOP, the item); "" when
// they agree. Interstate CFOPs (2, 6) want "2", internal ones (1, 5) "1", those of operations
// abroad (3, 7) "3"; "2" wants the recipient in another state and "1" in the issuer's, save a
// final consumer served in person, who may buy in the shop as an internal sale wherever he lives.
QString ConfereDestino(const DestinoNota& nota, const std::vector<ItemDestino>& itens);

// The issuer's regime ("Crt": "1" Simples Nacional, "2" Simples Nacional above the sub-limit,
// "3" normal regime, "4" individual micro-entrepreneur) against an item's ICMS code: the
// Simples Nacional ("1", "4") states a CSOSN (three digits), the others a CST (two digits).
// CST 61, the monophasic fuel tax charged outside the Simples Nacional, goes under every
// regime. The reason as the clerk reads it after the item's name ("tem o CST 00, ..."); "" when
// the code fits the regime or either is not known.
QString CodigoForaDoRegime(const QString& crt, const QString& situacao);

// "Presença" 2 (internet), 3 (telephone), 4 (home delivery) and 9 (other remote sales): the
// request says whether an intermediary's platform took the sale.
bool PresencaComIntermediador(const QString& indPres);

// A CPF or CNPJ as the authority takes it, masked or bare as typed ("123.456.789-09",
// "11222333000181"), blanks around it dropped: rotinas::ConfereCpfCnpj, which leaves the shared
// values alone.
bool CpfCnpjValido(const QString& documento);

// The intermediary's CNPJ, masked or bare, as the authority takes it: 14 digits, check digits right.
bool CnpjIntermediadorValido(const QString& cnpj);

// A key an NF-e may name as its referenced document (refNFe): a valid key (check digit right) of
// an NF-e (55), an NFC-e (65) or a coupon of the CF-e SAT (59), which the authority takes there.
bool ChaveReferenciavelNfe(const QString& chave);

// "Cons. Final" as the customer's registration sets it: no registration (a consumer, not a
// contributor of the ICMS) or "ISENTO" gives "1" (final consumer), a registration number "0".
QString ConsumidorFinalDoCliente(const QString& inscricao);

// The intermediary's CNPJ (masked or bare) and the seller's identification on its platform
// checked as the authority takes them; the clerk's message naming the box, or "".
QString ConfereIntermediador(const QString& cnpj, const QString& identificacao);

// The highest ICMS rate of an exit from one state to another: 4 % for goods of the imported
// origins (1, 2, 3 and 8), 7 % from the South and Southeast but Espírito Santo to the North,
// Northeast, Centre-West and Espírito Santo, 12 % between the others. None when the two states
// are the same or either is no state of the country ("EX").
std::optional<double> AliquotaInterestadual(const QString& ufOrigem, const QString& ufDestino, const QString& origem);

// CFOPs of an interstate exit that rate does not bind: returns of goods, annulments of values
// and sales to order.
bool CfopForaDaAliquotaInterestadual(const QString& cfop);

}  // namespace saida
