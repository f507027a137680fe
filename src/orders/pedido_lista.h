// The order load of the list-box layout ("Importação de Pedido"), free of widgets: one order of
// the sales system (vendas of its papel.mdb, one product per reference) becomes one row per
// priced product with its fiscal data, checked against the CFOP the clerk typed and the
// client's state. The rows are kept as values; their fixed-width text is only what the list
// box shows, so a rate, price or quantity wider than its column is still billed whole.
#pragma once

#include "orders/gravador_itens.h"
#include "platform/db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pedidos {

// The client of the order as the sales system knows it ("NT" in every value when it does not).
struct ClientePedidoLista {
    QString nome, documento, rg, rua, numero = QStringLiteral("   "), bairro, cep, cidade, uf;
};

// One product of the order: the lines of one reference summed.
struct LinhaPedidoLista {
    QString ref, descricao, csosn, cfop, ncm;
    double vrun = 0;  // unit price of the last counted line, in cents
    double icms = 0, rbc = 0, iva = 0, pis = 0, cofins = 0, ipi = 0;
    double qtde = 0;
    double vrtl = 0;  // qtde x vrun, in cents
};

// The heading of the product rows and one row as the list box shows them: fourteen fields of
// fixed width joined by "|"; a wider value widens its field rather than being cut (the
// description keeps its first 35 characters).
QString CabecalhoLista();
QString TextoLinhaLista(const LinhaPedidoLista& l);
// The three lines that describe the client.
QStringList LinhasClienteLista(const ClientePedidoLista& c);

struct CargaPedidoLista {
    QString mensagem;  // why the load stopped (empty: loaded)
    int icone = 0;     // its icon
    // The CFOP's switches, once it was found: ICMS, ST and IPI; movement type; stock movement.
    std::optional<QString> calc, tipomov, movimenta;
    bool mostraCliente = false;  // the client passed the CFOP checks and is shown
    ClientePedidoLista cliente;
    std::optional<QString> codigoCliente;  // cdcli of the own register; "0" when not there
    QList<LinhaPedidoLista> linhas;
    double pecas = 0, total = 0;
    bool ok() const { return mensagem.isEmpty(); }
};

// Loads the order (the number as typed: 123 is 000123) with the CFOP typed, for an issuer of
// that state and regime. Throws db::DbError when a database cannot be read.
CargaPedidoLista CarregaPedidoLista(db::Database& papel, db::Database& dados, const QString& pedido,
                                    const QString& cfop, const QString& ufEmite, bool simplesNacional);

// The billed quantity: "2 - DIFERENCIADO" bills the whole part of half a quantity above 1 (at
// least 1), "1 - NORMAL" the quantity itself.
double QuantidadeFaturadaLista(const QString& tipo, double qtde);

// The lines the item writer bills: the billing type's quantities, PIS/COFINS code 1 with a
// rate and 6 without, the national approximate-tax rate and shares of the NCM (none when the
// NCM is not in indibt), origin 0, unit "PC", the description without accents.
QList<LinhaFatura> LinhasFaturaLista(db::Database& dados, const QList<LinhaPedidoLista>& linhas, const QString& tipo);

}  // namespace pedidos
