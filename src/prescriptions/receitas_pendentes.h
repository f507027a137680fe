// The invoice items whose prescription is still owed: a product with a template and no
// prescription logged for that invoice number and product. Free of widgets.
#pragma once

#include "platform/db.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace receituario {

struct ConsultaPendentes {
    QString modelo;  // "55": NF-e tables; any other: the tables of the earlier layout
    QString serie;
    QString nrnf;    // a numeric text selects that invoice; anything else every invoice
};

struct ResultadoPendentes {
    QStringList linhas;  // the pending items, one list line each
    int impressos = 0;   // items found already printed (a beep each)
};

// "Cod.Prod.|Descrição|Nf No|Dt.NF." in the fields' widths, 80 characters.
QString CabecalhoPendentes();
// Throws DbError when the tables of the chosen layout are missing. depoisDeCada runs after
// each invoice.
ResultadoPendentes ListaPendentes(db::Database& dados, const ConsultaPendentes& c,
                                  const std::function<void()>& depoisDeCada = {});
// rel.txt: caption, title with the date and time, the list between rules, a form feed.
QStringList RelatorioPendentes(const QStringList& lista, const QString& tituloPrincipal, const QDateTime& agora);

}  // namespace receituario
