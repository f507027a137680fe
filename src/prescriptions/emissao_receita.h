// The issue of one invoice's prescriptions: the items that have a template, the numbering from
// an ART booklet, the log, the charge of the booklet and the hand-over database that the
// outside prescription printer reads. Free of widgets.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

namespace receituario {

// An item of the invoice whose product has at least one template, in description order.
struct ItemNota {
    QString codigo;
    QString descricao;
    double qtde = 0;
};

// The invoice header as the issue window shows it; achado false when no header has the number.
struct CabecalhoNota {
    bool achado = false;
    QString serie, dte, cdcli, nmcli, rua, cidade, uf, cep;
};

// The first header with that number (the lowest series when several share it).
CabecalhoNota LeCabecalhoNota(db::Database& dados, const QString& nfnr);
// The items of the invoice that have a template. With a header found only the items of its
// series: invoices of two series that share a number are not mixed.
std::vector<ItemNota> ItensComModelo(db::Database& dados, const QString& nfnr, const CabecalhoNota& cab);

// The list line of an item: code (13), description (40), quantity (10) and crop (30), each
// padded or cut, joined by "|".
QString LinhaLista(const ItemNota& item, const QString& cultura);

// One list line to issue, with the clerk's answers.
struct LinhaEmissao {
    QString codigo;
    QString quantidade;  // as the list shows it
    QString cultura;
    QString nrapl;
    QString area;
};

struct PedidoEmissao {
    QString nra;          // the chosen booklet
    QString nrrecMostrado;  // "Receita nº" at the moment of the issue
    QString nfnr;
    CabecalhoNota nota;
    QString epoca;
    std::vector<LinhaEmissao> linhas;
};

struct ResultadoEmissao {
    QStringList numeros;  // the prescription numbers taken, in order
    QString ultimoNrec;   // the booklet's Nrec after the issue
    double saldo = 0;     // the booklet's balance after the charge
};

// Thrown when the booklet is missing or has no entry left; nothing is written then.
class EmissaoRecusada : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The area proposed to the clerk: the template's area times the quantity, a blank and its unit.
QString AreaProposta(db::Database& dados, const QString& codigo, const QString& cultura, const QString& quantidade);

// Issues the prescriptions: numbers them from the booklet's stored Nrec, logs them, charges the
// booklet one entry and refills the hand-over, all or nothing (the hand-over is committed
// just before the booklet's database). The balance is checked in the same write transaction.
ResultadoEmissao EmiteReceitas(db::Database& dados, db::Database& entrega, const PedidoEmissao& p,
                               const QDate& hoje);

// The prescription printer: the "receita.ini" setting of the program folder, or Lomvarie.exe
// in the program folder.
QString ProgramaImpressoraReceita();

}  // namespace receituario
