// The work table of the order-billing windows (corponf of nfetmp.mdb in the program folder)
// and what they read of the sales system's database (papel.mdb: vendas, contas, clientes),
// free of widgets. One order at a time lives in the work table; the billing windows of every
// layout fill it, total it and hand it to the item writer.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace pedidos {

inline const QString kAtencao = QStringLiteral("ATENÇÃO");

// A number column of a work or register row: Null or a text that is no number counts as 0.
double Numero(const QVariant& v);

// nfetmp.mdb of the program folder with its work table (a scratch database made before the
// table shipped gets it here).
db::DatabasePtr BancoTrabalho();
// dados.mdb of the data folder.
db::DatabasePtr BancoDados();
// papel.mdb of the sales folder as the clothing trade and the list-box layout open it, with
// the sales system's database password. Throws db::DbError when it cannot be opened.
db::DatabasePtr BancoVendasComSenha(const QString& pastaVendas);

// The work rows in the order they were added, updatable, with their rowid as "rid".
inline constexpr const char* kSqlTrabalho = "select rowid as rid, * from corponf order by rowid";

void LimpaTrabalho(db::Database& trabalho);

struct TotaisTrabalho {
    int itens = 0;
    double pecas = 0;
    double total = 0;
};
// Sets vrtl = qtde x vrun and vrimp = vrtl x peribt / 100 (two decimals, halves away from
// zero) on every row and sums them. An emptied quantity, unit value or rate counts as 0.
TotaisTrabalho TotalizaTrabalho(db::Database& trabalho);
// "Itens.:3 Tl.Pçs.:4,5 Valor Total.:R$ 17,00"
QString TextoTotais(const TotaisTrabalho& t);

// The order number as the windows use it: a number is written "000000"; other text, and a
// number of more than six digits, stays as it is.
QString NumeroPedido(const QString& texto);

// The invoices ("serie/nfnr") an order is linked to in Nf_Pedido that were never issued: no
// header, or a header neither authorised, cancelled nor denied and never sent. A link to such an
// invoice keeps an abandoned order out of the open orders.
QStringList NotasNaoEmitidasDoPedido(db::Database& dados, const QString& pedido);
// Removes the order's links to those invoices (the links to issued ones stay); returns how many.
int LiberaPedidoNaoEmitido(db::Database& dados, const QString& pedido);

// The sales system's client document: a CPF followed by " CPF" (characters 16 to 18) is cut to
// its first 14 characters; anything else is used whole.
QString DocumentoVendas(const QString& cpf);

// True when the sales table vendas has fields named exactly "Nped" and "Xped" (case as
// written). Throws db::DbError when the table cannot be read.
bool TemPedidoCliente(db::Database& papel);

// The open-orders switch: the last line of FatPedChkCart.txt in the data folder begins with "1".
bool ListaCarteiraLigada();

// The caption before the seller's name: line 1 of idvda.ini of the sales folder, trimmed.
QString RotuloVendedor(const QString& pastaVendas);
// The notes lines of an order: "<caption>.:<seller>" and, when the remark is not empty
// (blanks count), "Obs.:<remark trimmed>".
QStringList LinhasObservacao(const QString& rotulo, const QString& vendedor, const QString& obs);

// Approximate-tax rates of an NCM for an origin: national goods (origin 0, 3, 4, 5) take
// tribnac and pfederal, others tribimp and pimportado; an NCM not in indibt gives zeros.
struct TaxasIbpt {
    double total = 0, estado = 0, federal = 0;
};
TaxasIbpt IbptDoNcm(db::Database& dados, const QString& ncm, const QString& origem);

// A product of the own register by its code (cdbarra), as an open record set; Eof() when
// there is none.
db::Recordset ProdutoPorCodigo(db::Database& dados, const QString& codigo);

// What a load knows of a work line beside the product's fiscal data.
struct OrigemLinha {
    QString codigo;                    // cdpro of the work row (the product's cdbarra)
    std::optional<QString> descricao;  // the order line's description; none: the product's
    QString cfop;
    double qtde = 0;
    double vrun = 0;  // unit value, kept to four decimals
    double vrtl = 0;  // line value as loaded, kept to two decimals; the FCP value comes from it
    QString xNPed, xnitped;
    // Set by a layout whose rules differ from the product's defaults.
    std::optional<QString> cst;     // ICMS situation of the line
    std::optional<double> icms;     // ICMS rate of the line
    std::optional<double> peribt;   // approximate-tax rate of the line
    std::optional<double> rbc;      // ICMS base reduction of the line
    // The product's PIS/COFINS codes and rates only when its PIS code is a number; otherwise
    // code "6" and rate 0 for both.
    bool pisCofinsPorCst = false;
};

// The price tables of the clothing-trade orders ("0 - A VISTA", "1 - A PRAZO", "2 - BONIFICAÇÃO"):
// a deferred sale bills half the quantity (halves to the even whole number, at least 1), a
// bonus half the unit value. False for any other table.
bool AplicaTabelaPreco(const QString& tabela, double tl, double vru, double& qtde, double& vrun);
// The ICMS situation of a clothing-trade line: a Simples Nacional issuer bills the product's
// CSOSN, 102 becoming 101 while a credit rate is given; any other issuer the product's CST.
QString CstPedidoConfeccao(db::Recordset& produto, bool simplesNacional, double creditoSN);
// The approximate-tax rate of a clothing-trade line: tribnac for origin "0", tribimp for any
// other; 0 when the NCM is not in indibt.
double IbptConfeccao(db::Database& dados, const QString& ncm, const QString& origem);
// The amount as a currency amount; one that no currency holds (a sales system or a file may keep
// it) is an error naming the product's line, so that the load stops before the line is written.
double MoedaDaLinha(double valor, const QString& codigo, const QString& descricao);

// Adds one work row with the product's fiscal data (Simples Nacional issuer: the product's
// CSOSN and ICMS 0) and the IBPT rates of its NCM.
void AcrescentaLinha(db::Database& trabalho, db::Database& dados, db::Recordset& produto, bool simplesNacional,
                     const OrigemLinha& origem);

}  // namespace pedidos
