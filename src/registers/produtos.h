// The product record: the write of a product and its opening stock, the deletion guard, the
// shopping-list post and the lookups the product window makes while the clerk types.
// Free of widgets; frmcadproduto reads its fields into CamposProduto and calls these.
#pragma once

#include "platform/db.h"
#include "platform/net.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariantList>

#include <optional>

namespace produtos {

// The texts of the product window's fields, as the save stores them.
struct CamposProduto {
    QString cdpro;  // txtCdPro: picks the row to change, read as the load reads it
    QString cdbarra, cdgtin, dspro, un, ncm, cest;
    QString origem;  // first character of the origin list, "" when nothing is chosen
    QString st, csosn, icms, rbc, iva, ipi, cstpis, pis, cstcofins, cofins, peribt, pfcp;
    QString qtribicm, icmadrem, custo, margem, venda;
    QString genero;  // first character of the genre list
    QString pesob, pesol, nrconv, cdanp, ufanp, descanp, pglpp, pgnn, pgni, vpart, qtde;
    QString natrec;  // nature of the revenue without PIS/COFINS: 3 digits, or empty
};

// The nature of revenue as typed: "" (none) or 3 digits, blanks around them dropped; nullopt
// for anything else.
std::optional<QString> NaturezaReceita(const QString& digitado);

struct Criterio {
    QString sql;
    QVariantList params;
};

// "cdpro like <text>": the text is a Jet pattern ("*", "?", "#", "[...]"). Plain digits go
// through the key, so the per-keystroke load stays an indexed lookup.
Criterio CriterioCdPro(const QString& texto);

// Fuel shares: all three zero, or summing to 100. Compared on four decimals, so that
// 0,7 + 88,4 + 10,9 counts as 100.
bool PercentuaisGlpOk(double glpp, double gnn, double gni);

// A number column's value from a field's text, read as a clerk types it
// (vb::NumeroDigitado): empty gives Null, a number its value. Throws vb::TypeMismatch for any
// other text.
QVariant Numero(const QString& texto);

// Fields stored in number columns, read as Numero reads them. Returns the caption of the first
// one holding a text that is not a number ("" when none).
// novo: the stock field counts too (it is stored only for a new product).
QString CampoNaoNumerico(const CamposProduto& c, bool novo);

// The GTIN and the NCM as the authority takes them on an invoice item: the GTIN empty, "SEM
// GTIN" or of 8, 12, 13 or 14 digits with its check digit right; the NCM of 8 digits, or "00".
// "" when it goes; else the message naming the field. GtinNcmRecusado: the GTIN's first.
QString GtinRecusado(const QString& gtin);
QString NcmRecusado(const QString& ncm);
QString GtinNcmRecusado(const QString& gtin, const QString& ncm);

struct Gravacao {
    bool criado = false;       // a new row (else the row found was changed)
    qint64 cdpro = 0;          // internal code of the row written
    bool estoqueInicial = false;  // an opening-stock row went into entrada
};

// Changes the row that c.cdpro finds (first in description order; an empty code finds none)
// or creates a product with
// cf "0", its stock and, when the stock is not zero, its opening-stock purchase row dated
// hoje. Product and opening stock are stored together or not at all. Throws db::DbError or
// vb::Error (nothing is stored then), vb::Error also for a GTIN or NCM GtinNcmRecusado refuses.
Gravacao GravaProduto(const db::DatabasePtr& d, const CamposProduto& c, const QDate& hoje);

// Deletes the product unless an invoice item (nf_corpo) carries its product code.
enum class Exclusao { Excluido, TemMovimento, NaoEncontrado };
Exclusao ExcluiProduto(const db::DatabasePtr& d, qint64 cdpro);

// The shopping-list service: its address (first line of listacompra.ini in the program
// folder, else the maker's server) and the request that adds a product, values
// percent-encoded.
QString ServidorListaCompra();
QString EnderecoListaCompra(const QString& servidor, const CamposProduto& c,
                            const QDateTime& agora);
net::Response EnviaListaCompra(const QString& endereco);

// IBPT share shown for an NCM: tribnac for a national product, tribimp otherwise, "##0.00";
// "" when the NCM is not in indibt. rs: a record set over indibt.
QString PercentualIbpt(db::Recordset& rs, const QString& ncm, bool nacional);

// Longest leading part of the NCM (whole code first) listed in ncmmono; false for "".
bool NcmMonofasico(const db::DatabasePtr& d, const QString& ncm);

}  // namespace produtos
