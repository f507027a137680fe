// The EFD ICMS/IPI file of block K only: 0000, 0001, K001, K010 (from the layout of 2023, the
// layout restricted to the stock balances), K100, one K200 per product with its stock at the end
// of the period, and K990; no other block, no block 9.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace blocok {

struct Cabecalho {
    QString finalidade;  // the first character counts
    QString perfil;      // idem
    QString atividade;   // idem
    QDate inicio, fim;
    // As typed: unchanged in the 0000 line, but for the CNPJ and the state registration,
    // which the layout takes as digits.
    QString nome, cnpj, uf, ie, codMun;
};

// The EFD ICMS/IPI layout version in force for a period starting on inicio, from the dated
// table of the layouts ("020" for 2026, "021" from 01/01/2027).
QString VersaoLeiaute(const QDate& inicio);

// The labels of the window's fields that fill a field of 0000 the layout requires and stand
// empty ("Tipo Arquivo", "Perfil", "Tipo de Atividade", "Razão Social", "Cnpj",
// "Inscr.Estadual", "UF", "Cod.Municipio"); the CNPJ and the registration count by their digits.
QStringList CamposSemValor(const Cabecalho& c);

// Every line of the file, products in cdbarra order, each with its stock at the end of the
// period (estoquedata::EstoqueNaData on c.fim). A stock below zero is an error of the
// register, not a position the layout can hold: such products stay out of K200 and are named
// in negativos ("code (quantity)"). A product without a quantity has none in stock: its K200
// carries 0,00, as a zero stock does (the layout requires the quantity).
QStringList Linhas(db::Database& dados, const Cabecalho& c, QStringList* negativos = nullptr);

// <cnpj>_<mm><yyyy>_K.txt. The CNPJ is kept to its digits: the company's is stored with its
// mask, whose "/" cannot stand in a file name.
QString NomeArquivo(const QString& cnpj, const QDate& inicio);

}  // namespace blocok
