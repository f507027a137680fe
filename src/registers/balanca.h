// The item load file of the shop scales, TXITENS.TXT: one fixed-width line per product sold
// by weight ("KG") or by the piece ("PCC") whose code fits the scale model.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace balanca {

enum class Modelo { Seis, Quatro };  // item code of 6 digits / of 4 digits
enum class Validade { Noventa, Zero, Cadastro };  // answers "0", "1", "2"

// The products a model lists, in description order.
QString SqlProdutos(Modelo m);

struct Item {
    QString cdbarra, dspro, un;
    QVariant venda, vpart;  // as read (Null possible)
};

// The line without its line end, or nullopt when a field would not fit its width (the
// reason then goes to *motivo): a line that shifted would load wrong prices into the scale.
std::optional<QString> Linha(const Item& item, Modelo m, Validade v, QString* motivo = nullptr);

struct Resultado {
    bool ok = false;
    int linhas = 0;
    QStringList recusados;  // "code - description: reason" of each product left out
    QString erro;
};

// Writes TXITENS.TXT into the folder (Windows-1252, CR LF), replacing it in one step so the
// scale's loader never reads half a file. Throws db::DbError when the products cannot be read.
Resultado Gera(const db::DatabasePtr& d, const QString& pasta, Modelo m, Validade v);

}  // namespace balanca
