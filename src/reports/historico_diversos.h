// The listings of the smaller history windows: purchase entries of a period
// (frmhistoriconfe), monophasic-product sales over invoices and fiscal coupons
// (frmRel_Monofasico), invoices carried by one plate (frmHistoricoNfePlaca) and the search of
// invoices by a word of their items (frmHistoricoNfeDsPro).
#pragma once

#include "platform/db.h"
#include "reports/historico_nfs.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace histdiv {

// ---- Purchase entries -------------------------------------------------------------------

// The content lists: "cfop|natop" of the incoming CFOPs; the suppliers as the name in 50
// characters, "|", the code in ten digits, "|", the city.
QStringList ListaCfopsEntrada(db::Database& banco);
QStringList ListaFornecedores(db::Database& banco);
// The supplier code of a supplier entry (its characters 52 to 61); nothing when it holds none.
std::optional<qlonglong> CodigoFornecedor(const QString& conteudo);

// The entry a listing line shows.
struct Entrada {
    QString nrnf, serie;
    QVariant cdfor;
};
// filtro '0' every entry, '1' those with an item of the CFOP at the start of conteudo, '2'
// those of the supplier coded in conteudo. Entries come in the order they were recorded; each
// line's total is the sum of all of the entry's items. entradas receives one entry per line
// of the listing (an invalid one for heading and total lines).
QStringList ListaEntradas(db::Database& banco, QChar filtro, const histnfs::Periodo& p, const QString& conteudo,
                          std::vector<Entrada>* entradas = nullptr);
// The items of one entry, for the grid.
db::Recordset ItensEntrada(db::Database& banco, const Entrada& e);

struct CabecalhoEntrada {
    QString titulo;
    QString filtro, conteudo;
    histnfs::Periodo periodo;
    QDateTime impresso;
};
bool EscreveRelatorioEntrada(const QStringList& linhas, const CabecalhoEntrada& cab, const QString& caminho,
                             QString* erro = nullptr);

// ---- Monophasic-product sales ------------------------------------------------------------

// The folder of the coupon database named by the last line of CaminhoSAT.txt in the data
// folder; nothing when that file is missing (coupons are not read).
std::optional<QString> PastaCupons(const QString& pastaDados);
QString CabecalhoMonofasico();
// The sold items whose NCM begins with a code of ncmMono: the invoices' first, then the
// coupons' (cupons may be null), each grouped by code and dated within it. An item is listed
// once, under the longest code that its NCM begins with.
QStringList ListaMonofasico(db::Database& dados, db::Database* cupons, const histnfs::Periodo& p);
// "Fat_Mono_" + month without leading zero + year + extensao.
QString NomeMonofasico(const QDate& inicio, const QString& extensao);

struct CabecalhoPaginado {
    QString titulo;   // the main window's title
    QString usuario;  // the logged-in user (monophasic report)
    QString filtro, placa;  // the plate report's choices
    histnfs::Periodo periodo;
    QDateTime impresso;
};
bool EscreveRelatorioMonofasico(const QStringList& linhas, const CabecalhoPaginado& cab, const QString& caminho,
                                QString* erro = nullptr);

// ---- Invoices by plate -------------------------------------------------------------------

QString CabecalhoPlaca();
// reboque: the trailer plate column, else the vehicle's. The plate is compared as given.
QStringList ListaPlaca(db::Database& banco, bool reboque, const QString& placa, const histnfs::Periodo& p);
bool EscreveRelatorioPlaca(const QStringList& linhas, const CabecalhoPaginado& cab, const QString& caminho,
                           QString* erro = nullptr);

// ---- Search by product text --------------------------------------------------------------

// The access keys (one per invoice, ascending) of the invoices of the period, of the customer
// when codigo is not blank, with an item whose description holds palavra as typed.
QStringList BuscaPorDescricao(db::Database& banco, const QString& codigo, const histnfs::Periodo& p,
                              const QString& palavra);
// The items of the invoice the key names (its series and number without leading zeros).
db::Recordset ItensDaChave(db::Database& banco, const QString& chave);

}  // namespace histdiv
