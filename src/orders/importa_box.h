// What the BOX shipment-control import reads: the BOX database named by PathBOX.ini of the
// program folder and the summed quantities of one control number. Free of widgets.
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace pedidos {

// The last line of PathBOX.ini in the program folder, trimmed; none when the file is missing.
std::optional<QString> CaminhoBox();
// Writes PathBOX.ini with the one path (trimmed). False when it cannot be written.
bool GravaCaminhoBox(const QString& caminho);

struct ProdutoBox {
    QString cdpro;
    double qtde = 0;
};
// Every product of the control number with its summed quantity, in the order the query gives
// them. The control number is a value, never SQL text. Throws db::DbError when the database or
// its table boxenvio cannot be read.
QList<ProdutoBox> LeControleBox(const QString& caminhoBanco, const QString& controle);

}  // namespace pedidos
