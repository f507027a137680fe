// The payment of a manifest's freight (who pays, the components and the contract value, at once
// or in instalments, and where it is paid) with the CIOT of a self-employed driver's vehicle,
// kept in MDFPag and MDFPagItem of dados.mdb; and the checks of a manifest that the authority
// would otherwise refuse, run by the request writer before it writes (Visualizar, Transmitir).
#pragma once

#include "platform/db.h"
#include "transport/manifesto.h"

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <vector>

namespace mdfe {

// The component codes the layout takes: "01 - Vale Pedágio" ... "99 - Outros".
const QStringList& ItensComponentePag();

struct ComponentePag {
    QString tipo;       // "01", "02", "03", "04" or "99"
    double valor = 0;
    QString descricao;  // required for "99"
};
struct ParcelaPag {
    QString numero;  // "001" ...
    QDate vencimento;
    double valor = 0;
};
struct Pagamento {
    QString nome, documento;  // who pays; CPF or CNPJ, masked or not
    double contrato = 0;
    QString indPag = QStringLiteral("0");  // "0" at once, "1" in instalments
    QString banco, agencia, cnpjIpef, pix;  // one of the three ways
    QString ciot, docCiot;                  // the CIOT code (may be blank) and who generated it
    std::vector<ComponentePag> componentes;
    std::vector<ParcelaPag> parcelas;
};

// Creates the two tables in a dados.mdb made before they existed.
void GaranteTabelasPagamento(db::Database& banco);
// The payment stored with the manifest; nullopt when none was keyed.
std::optional<Pagamento> LePagamento(db::Database& banco, const QString& serie, const QString& numero);
// Replaces what is stored (in one write transaction). Throws db::DbError.
void GravaPagamento(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const Pagamento& p);
void RemovePagamento(const db::DatabasePtr& banco, const QString& serie, const QString& numero);
// Keeps the manifest's CIOT and the CPF or CNPJ of who generated it (digits only) where the
// writer reads infCIOT: on the payment stored, or alone when none was keyed (a row whose payer is
// blank, which the writer takes for no payment). Throws db::DbError.
void GravaCiot(const db::DatabasePtr& banco, const QString& serie, const QString& numero, const QString& ciot,
               const QString& documento);
// A payment keyed (its payer given), not a row that only keeps the CIOT.
bool PagamentoInformado(const Pagamento& p);
// The CIOT and who generated it as typed: 12 digits, a CPF or CNPJ with its check digits. The
// refusal names the box, or "".
QString RecusaCiot(const QString& ciot, const QString& documento);

// The payment as keyed: a valid payer, at least one component, the contract equal to the
// components and, in instalments, to the instalments; exactly one way of payment. The refusal
// names the field, or nullopt.
std::optional<Recusa> ConferePagamento(const Pagamento& p);

// A self-employed driver's vehicle: the written owner of the tractor, or of the trailer when the
// manifest has one, is a TAC (owner type 0 or 1) with an RNTRC.
bool VeiculoDeTac(db::Database& banco, const QString& serie, const QString& numero, const QVariantMap& cab);

// The manifest's rules the authority applies, on its header (columns by lower-case name) and its
// stored child rows: one unloading state, a tractor unit with its trailer, a carrier with its
// insurance and with CT-e only, and a one-document carrier's manifest (or a self-employed
// driver's vehicle) with the predominant product's NCM, the payment and the CIOT. The refusal
// names the field, or nullopt.
std::optional<Recusa> ConfereRegras(db::Database& banco, const QString& serie, const QString& numero,
                                    const QVariantMap& cab);

}  // namespace mdfe
