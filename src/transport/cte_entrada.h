// The CT-e entry without a window: the party lookup by CPF or CNPJ, the saves of the header and
// places, of the services and taxes, of the road data, the child rows (freight components,
// cargo, NF-e keys, vehicles, instalments, keys of the CT-e referred to), their checks and the
// figures the entry window shows (totals, ICMS, instalments).
//
// A CT-e is the pair series + number of its row in cte (bdCTE.mdb); every value reaches SQL as
// a bound parameter, and every save that writes more than one row does so in one transaction.
#pragma once

#include "transport/estado_cte.h"

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace cte {

// A party of the register (clientes of dados.mdb) as a CT-e block takes it: the ten fields
// that follow the document, in the window's order.
struct Parte {
    QString rg, nome, rua, nr, complemento, bairro, cep, cidade, uf, cdmun;
};
// The party registered under the document, typed bare or masked: the register stores it masked,
// so a complete valid CPF or CNPJ is looked up in its mask; anything else finds nothing. With
// limpa the name, street, district and city lose accents and surrounding blanks. Only the
// register is searched: a document no party carries (the issuer's own included) finds nothing.
std::optional<Parte> BuscaParte(db::Database& dados, const QString& documento, bool limpa);
// The document of the party of code cdcli, as the register holds it; "" when there is none.
QString DocumentoDaParte(db::Database& dados, const QString& cdcli);

// The places of the route are stored as a name field (five-digit municipality code, then the
// city in capitals without accents) and a state field (letters, then the two-digit code).
QString NomeLocal(const QString& cdcid, const QString& cidade);
QString UfLocal(const QString& sigla, const QString& cduf);

// The header save: the columns of the header, places and the three parties (document columns
// as digits). Adds the row when the CT-e has none (begun by the owner; DtEntr hoje, entregue and
// boleto "N", fatura empty); an existing row keeps those four. Refused, writing nothing, when the
// owner refuses changing the stored CT-e (waiting, authorised or cancelled): the refusal is
// returned. Throws db::DbError.
transporte::Permissao GravaCabecalho(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                     QVariantMap colunas, const QDate& hoje);
// The stored header row, columns by lower-case name; nullopt when the CT-e has no row.
std::optional<QVariantMap> LeCte(db::Database& banco, const QString& serie, const QString& numero);
// Writes the columns into the CT-e's existing row; false (nothing written) when it has none.
bool AtualizaCte(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                 const QVariantMap& colunas);
// Documents are stored as their digits whatever mask they were typed in.
QString SoDigitosDoc(const QString& documento);

// The ICMS of the freight: with "Cobr.ICMS" 0 the ICMS on the subtotal is added as other
// expenses; total = subtotal + other expenses; ICMS value = rate x total / 100. Amounts are
// rounded to the cent half away from zero, as the currency format shows them and as every
// other amount of the system is rounded (151,50 at 7 % is 10,61, not 10,60).
struct Frete {
    double subtotal = 0, outras = 0, total = 0, vricms = 0;
};
Frete CalculaIcmsFrete(double subtotal, double aliquota, bool cobraIcms);
// Whether the CST of a CT-e charges ICMS on the service (00 normal, 20 reduced base, 90 others):
// only then is the tax added on top when "Cobr.ICMS" asks for it; under 40, 41, 51 or 60 no
// ICMS is due by the issuer and none is charged to the customer.
bool CstCobraIcms(const QString& cst);
double IcmsDoFrete(double aliquota, double total);
double SomaComponentes(db::Database& banco, const QString& serie, const QString& numero);

// The child tables of a CT-e.
enum class Filho { Frete, Carga, Nfs, Veiculos, Parcelas, Complemento, Coleta };
// The select of the CT-e's rows (series and number as the two parameters), with "rid".
QString SelecaoFilhos(Filho filho);
void RemoveFilho(db::Database& banco, Filho filho, qint64 rid);

void IncluiComponente(db::Database& banco, const QString& serie, const QString& numero, const QDate& dte,
                      const QString& descricao, double valor);

struct Carga {
    QString valor, produto, tipo, unidade, dsun, qtde;  // as typed / chosen
};
// The six checks of the cargo row; true when it may be added.
bool CargaCompleta(const Carga& c);
void IncluiCarga(db::Database& banco, const QString& serie, const QString& numero, const QDate& dte, const Carga& c);

// An NF-e key the CT-e carries: exactly 44 digits whose last one is the check digit of the
// others, of model 55.
bool ChaveDocumentoValida(const QString& chave);
bool ChaveNfeNoCte(db::Database& banco, const QString& serie, const QString& numero, const QString& chave);
// How many NF-e keys the CT-e carries.
qsizetype NfesNoCte(db::Database& banco, const QString& serie, const QString& numero);
// The delivery date dt as typed ("20/03/2026") is kept as an ISO date, the form every date
// column of the CT-e holds.
void IncluiChaveNfe(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                    const QString& dt);
// The keys of the CT-e that another CT-e carries too, with the first such CT-e of each.
struct ChaveEmOutro {
    QString chave, serie, numero;
};
std::vector<ChaveEmOutro> ChavesEmOutrosCte(db::Database& banco, const QString& serie, const QString& numero);
QString PerguntaChaveEmOutro(const ChaveEmOutro& c);

// "F11 Salvar": the road columns of the CT-e and the tracking columns of its keys reset, in one
// transaction. False when the CT-e has no row.
bool GravaRodoviario(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                     const QVariantMap& colunas);

struct Veiculo {
    QString idveiculo, placa, uf, renavam, tara, capkg, capm, tprodado, tpcarr, tpveic, propr;
};
bool VeiculoCompleto(const Veiculo& v);
struct Dono {
    QString cpf, rg, rntrc, nome, uf, tipo;
};
void IncluiVeiculo(db::Database& banco, const QString& serie, const QString& numero, const Veiculo& v, const Dono& d);

// Instalments from payment terms ("30/60/90", days after the emission): each one the subtotal
// divided by their count in cents, the remainder on the last one, so that they add up to the
// subtotal. nullopt when a term is not a whole number of days or the subtotal is not positive.
struct Parcela {
    QString nrdoc;
    QDate dtv;
    double valor = 0;
};
std::optional<std::vector<Parcela>> GeraParcelas(const QString& termos, double subtotal, const QDate& emissao,
                                                 const QString& numero);
inline const QString kMsgParcelasInvalidas =
    QStringLiteral("Forma de pagamento inválida! Informe os dias separados por / (ex.: 30/60/90) "
                   "e o valor dos serviços.");
// The instalments split what the CT-e charges: "" when it has none or they add up to total (in
// cents); otherwise the refusal, naming "Gerar", that redoes them.
QString RecusaParcelasForaDoTotal(db::Database& banco, const QString& serie, const QString& numero, double total);
// Replaces every instalment of the CT-e by these, in one transaction.
void SubstituiParcelas(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                       const std::vector<Parcela>& parcelas);

// The key of the CT-e complemented or annulled: a valid key of model 57.
bool ChaveComplementoAceita(const QString& chave);
void IncluiComplemento(db::Database& banco, const QString& serie, const QString& numero, const QString& chave);
// Whether the CT-e refers to this key already (a CT-e is complemented once by one complement).
bool ComplementoNoCte(db::Database& banco, const QString& serie, const QString& numero, const QString& chave);

}  // namespace cte
