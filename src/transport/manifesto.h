// The cargo manifest's tables without a window: the number box MdfCtrl, the access key of model
// 58, the header mdf and the child rows (route states, drivers, documents, vehicle owners).
//
// A manifest is the pair series + number, both digit texts; every value reaches SQL as a bound
// parameter. Child rows are read back in the order they were added (their seq column).
#pragma once

#include "platform/db.h"
#include "transport/estado_mdfe.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <QStringList>
#include <QVariantMap>
#include <optional>

namespace mdfe {

// "AC - Acre" ... "TO - Tocantins", the route list's items in their order.
const QStringList& ItensUfPercurso();

// The answer to the series question as the series is stored ("001" gives "1"): a whole number
// of at most three digits; nullopt otherwise (letters, an empty answer, "1,5", "1000").
std::optional<QString> SerieDigitada(const QString& resposta);

// Reserves the next manifest number of the series in MdfCtrl (ok "N"), safe against another
// workstation taking one at the same moment. Returns 0, writing nothing, when the number would
// not fit the access key (above 999999). Throws db::DbError.
qint64 TomaNumeroMdf(const db::DatabasePtr& banco, const QString& serie, const QString& usuario,
                     const QDateTime& quando);
QString MsgNumeracaoEsgotada(const QString& serie);

// The 44-digit key of a manifest: the issuer's state code and CNPJ as stored in empresa, the
// emission date's year and month, model 58, series, number, emission type 1 and the numeric
// code made of the CNPJ's first two digits and the number in six digits. nullopt with the
// reason in *erro when a part would not give 44 digits (a number above 999999 among them).
std::optional<QString> ChaveMdf(const QString& cUF, const QString& cnpj, const QDate& emissao,
                                const QString& serie, const QString& numero, QString* erro = nullptr);

// The parts of a document's access key: model (characters 21-22), series (23-25, "##0") and
// number (26-34, "#######0"). A CT-e is model 57; any other key counts as an NF-e.
struct PartesChave {
    QString modelo, serie, numero;
    bool cte = false;
};
PartesChave PartesDaChave(const QString& chave);

// The header row of the manifest, every column by its name, or nullopt when none is stored.
std::optional<QVariantMap> LeCabecalho(db::Database& banco, const QString& serie, const QString& numero);

// Writes the header in one write transaction: a new row gets serie, mdfnr and the state the
// owner begins a manifest in; an existing one keeps them. Refused, writing nothing, when the
// owner refuses changing the stored manifest (authorised, closed, cancelled or waiting for the
// authority): the refusal is returned. colunas: the header's columns by name. Throws db::DbError.
transporte::Permissao GravaCabecalho(const db::DatabasePtr& banco, const QString& serie, const QString& numero,
                                     const QVariantMap& colunas);

// The toll-voucher check of a save, on the texts of its four boxes. When supplier, payer and
// purchase number are all blank the value becomes "0". Returns the refusal, or nullopt.
struct Recusa {
    QString mensagem;
    int icone = 0;
    QString titulo;
};
struct ValePedagio {
    QString fornecedor, pagador, compra, valor;
};
std::optional<Recusa> ConfereValePedagio(ValePedagio& vp);

// The child tables of a manifest.
enum class Filho { Percurso, Documentos, Condutores, Proprietarios };
// The select of one manifest's rows of a child table, in the order they were added, with the
// row's seq as "rid" (two parameters: series and number).
QString SelecaoFilhos(Filho filho);
void RemoveFilho(db::Database& banco, Filho filho, qint64 seq);

void IncluiUfPercurso(db::Database& banco, const QString& serie, const QString& numero, const QString& uf);
// A driver's name without accents and trimmed, as it is stored.
QString NomeLimpo(const QString& nome);
// Adds the driver with the name cleaned; nothing when the cleaned name is empty. True when added.
bool IncluiCondutor(db::Database& banco, const QString& serie, const QString& numero, const QString& cpf,
                    const QString& nome);
// A driver is a person: a CPF (masked or not) with right check digits. A CNPJ, such as the
// issuer's own when it carries its own cargo, is no driver.
bool CpfDeCondutor(const QString& cpf);
// Whether the manifest lists already the driver of this CPF (masked or bare, as either was typed).
bool CondutorNoManifesto(db::Database& banco, const QString& serie, const QString& numero, const QString& cpf);
// The save's refusal of a manifest with a driver that is no person with a valid CPF, naming
// the first such driver; nullopt when every driver has one.
std::optional<Recusa> ConfereCondutores(db::Database& banco, const QString& serie, const QString& numero);
// The states of the route as the request carries them (infPercurso), in the order they were
// added: the loading and the unloading state (letters) are no states of the route and are left
// out.
QStringList UfsDoPercurso(db::Database& banco, const QString& serie, const QString& numero, const QString& ufInicio,
                          const QString& ufFim);
// The save's refusal of a road (the loading state, the route, the unloading state) with two
// consecutive states that do not border each other, naming "UF Percurso" and the pair.
std::optional<Recusa> ConferePercurso(db::Database& banco, const QString& serie, const QString& numero,
                                      const QString& ufInicio, const QString& ufFim);
// The save's refusal of a vehicle whose wheel type is still "00 - Não Aplic." (list position
// 0) or none; the schema takes "01" to "06".
std::optional<Recusa> ConfereRodado(int posicao);

// A plate or RNTRC box of a manifest or transport document, and a stored one at the writer: the
// value as the documents carry it (rotinas::PlacaVeiculo, rotinas::RntrcDigitado) replaces the
// typed one; the refusal names the box (caixa, in the clerk's words: "\"Reboque Placa\"") and
// what it takes. A blank box is refused only when the value is required.
std::optional<Recusa> ConferePlaca(const QString& caixa, QString& placa, bool obrigatoria);
std::optional<Recusa> ConfereRntrc(const QString& caixa, QString& rntrc, bool obrigatorio);

struct Documento {
    QString chave;
    double valor = 0;
    double peso = 0;
    QString uf;         // unloading state: code and letters (35SP)
    QString municipio;  // unloading municipality: five-digit code and name
};
void IncluiDocumento(db::Database& banco, const QString& serie, const QString& numero, const Documento& d);
// Whether the manifest carries already the document of this key.
bool DocumentoNoManifesto(db::Database& banco, const QString& serie, const QString& numero, const QString& chave);

struct Proprietario {
    QString cpf, rg, rntrc, nome, uf;
    QString tpdono;  // "0 - TAC Agreg.", "1 - TAC Indep.", "2 - Outros"
    QString tpveic;  // "Tração" or "Reboque"
};
void IncluiProprietario(db::Database& banco, const QString& serie, const QString& numero, const Proprietario& p);

struct Totais {
    double valor = 0;
    double peso = 0;
};
Totais TotalDocumentos(db::Database& banco, const QString& serie, const QString& numero);

// Documents the authority authorised after their issue's wait was given up, recorded wherever
// the program next lists them: for each row sql lists (serie, numero, dte, Chave) whose key is
// 44 digits, registra is handed its authorised copy (arquivo, of its emission date and key) and
// records it when the copy says so. Returns how many were recorded. Throws db::DbError.
int RegistraAutorizadosArquivados(
    db::Database& banco, const QString& sql, const QVariantList& params,
    const std::function<QString(const QDate&, const QString&)>& arquivo,
    const std::function<bool(const QString&, const QString&, const QString&, const QString&)>& registra);

}  // namespace mdfe
