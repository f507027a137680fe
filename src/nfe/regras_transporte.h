// The transport side of the authority's validation rules (regras_pedido.h): the checks the CT-e
// and MDF-e requests meet before they are written, also used by the entry windows to tell the
// clerk at the save. Each returns "" when the value keeps the rule, otherwise the refusal in the
// clerk's words, naming the box.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace xml {
class Node;
}

namespace nfe {

// A CPF or CNPJ as typed or written (masked or bare): refused when its check digits do not
// match, when it is made of zeros, or when it has neither 11 nor 14 digits. caixa names the box
// and the party ("\"CPF/CNPJ\" do Remetente"). A blank document is no business of this check.
// A CNPJ's first 12 characters may be capital letters (the MDF-e 3.00 and the CT-e 4.00 take them).
QString RecusaDocumentoParte(const QString& documento, const QString& caixa);

// An access key carried by a request: 44 digits with the right check digit and of the model
// given ("55" NF-e, "57" CT-e, "58" MDF-e). caixa names the box or the row.
QString RecusaChaveDocumento(const QString& chave, const QString& modelo, const QString& caixa);

// The CFOP of a transport service against its journey (state letters; "EX" abroad) and the
// issuer's state. A service ending abroad takes a CFOP beginning with 7; otherwise one beginning
// with 5 inside a state and with 6 across a state line (rule 519). A service starting outside
// the issuer's state takes 5932 or 6932 (rule 524). *regra receives the number of the rule the
// refusal comes from.
QString RecusaCfopPrestacao(const QString& cfop, const QString& ufInicio, const QString& ufFim,
                            const QString& ufEmitente, int* regra = nullptr);

// The CFOPs the authority takes in a CT-e (its list of CFOPs valid for a CT-e): the annulments
// of a transport service's value, the transport services, the service begun in another state
// and the other outgoings. Rule 676.
bool CfopDeCte(const QString& cfop);

// A carrier providing the service (tpEmit 1) gives its RNTRC in the manifest (rule 688).
QString RecusaRntrcDoPrestador(const QString& tpEmit, const QString& rntrc);

// The insurance's responsible party named by its code ("2": the contractor) carries its CPF or
// CNPJ (rule 542).
QString RecusaResponsavelSeguro(const QString& respSeg, const QString& documento);

// A correction letter item of a CT-e: the group and the field it corrects. The law the request
// quotes (Convênio SINIEF 06/89, art. 58-B) forbids correcting the values that set the tax
// (base, rate, price, quantity, the service's value), the registration of the issuer, the taker,
// the sender or the recipient (their CNPJ, CPF, IE, or who the taker is) and the issue date; the
// CT-e 4.00 manual adds the document's identity and access key (series, number, cUF, cCT, mod,
// tpEmis, cDV, tpAmb, infCte's versao and Id), the modal, the keys of the NF-e carried and the
// complement's groups. The table with its sources is in correcao_cte.cpp. Names compare without
// regard to case. "" for an item a letter may correct; otherwise the refusal, naming the item
// and why.
QString RecusaCorrecaoCte(const QString& grupo, const QString& campo);

// The CT-e a complement refers to is the issuer's own (rule 269): the CNPJ its key carries
// (digits 7 to 20) is the issuer's. A key not of 44 digits, or no issuer's CNPJ, is another
// rule's business. caixa names the box.
QString RecusaCteDeOutroEmitente(const QString& chave, const QString& cnpjEmitente, const QString& caixa);

// The service type of a CT-e (first character of "Tipo Serviço"): subcontracting (1) and
// redispatch (2, 3) need the previous documents of the service (rule 521), which no box of the
// system keys; only "0 - Normal" can be written.
QString RecusaTipoServico(const QString& tipo);

// A normal CT-e (finalidade "0") of a normal service (tipo "0") carries the documents it
// transports (rule 693): with no NF-e key among them the authority refuses it.
QString RecusaCteSemDocumentos(const QString& finalidade, const QString& tipoServico, qsizetype documentos);

// A municipality code that the municipality table (tabibge::CodigosMunicipios, the one the
// NF-e side, the fiscal files and the registers read) lacks; false for a blank code.
bool MunicipioForaDoIbge(const QString& cMun);
// The same against a table already read (a whole file checked against one reading of it).
bool MunicipioForaDoIbge(const QString& cMun, const QSet<QString>& tabela);

// The first value (as given) whose digits repeat an earlier one's; "" when none repeats. Blank
// values repeat nothing.
QString RepeteDigitos(const QStringList& valores);

// The states bordering uf (two capital letters), none for anything else.
const QStringList& UfsVizinhas(const QString& uf);

// A road manifest the authority refuses without its CIOT (rule 684, from the day
// data/regras-vigencia.tsv gives it): a carrier's (tpEmit 1), a global CT-e issuer's (3), or its
// own cargo's (2) in a third party's vehicle (tpTransp given), with no infCIOT. The refusal names
// the way out, or "".
QString RecusaManifestoSemCiot(const xml::Node& raiz);
// The same judgement on the manifest's day: true when the window must ask for the CIOT before it
// transmits.
bool ManifestoPedeCiot(const xml::Node& raiz);
// The road of a manifest in order (the loading state, each state of the route, the unloading
// state): each state must border the next one, or be the same (rule 663). "EX" (abroad) and
// blanks are not checked against their neighbours.
QString RecusaPercurso(const QStringList& estrada);

// The rules the authority checks against its records of the company's transport documents and
// the program holds too: 218 (the document cancelled), 222 (the protocol of the authorisation
// typed over), 520 (an eleventh complement of a CT-e), 609 (the manifest closed), 611 (an open
// manifest of the same plate, issuer type and unloading state) and 686 (a manifest left open
// for more than 30 days). The transport subsystem, which owns those records, answers them:
// confere receives the rule's number, the request's root name and the root; "" keeps the
// rule. Unanswered, they pass.
using ConferenciaRegistro = std::function<QString(int regra, const QString& raiz, const xml::Node& no)>;
void DefineConferenciaRegistro(ConferenciaRegistro confere);

}  // namespace nfe
