// Progress records of the zipper: one line of "|"-separated fields (counted from 1):
// field 2 the action code, field 4 the file being handled, field 7 the percentage done.
#pragma once

#include <QtCore/QString>

namespace rotinas {

// Field 2 as a whole number (its leading digits, 0 when none); 0 for a shorter record.
int CallbackAcao(const QString& registro);

// Field 4 as it stands; "" for a shorter record.
QString CallbackArquivo(const QString& registro);

// Field 7 read like the action code.
int CallbackPercentual(const QString& registro);

// Name of an action code ("Zipando", "Deszipado"...); "-=Desconhecido=-" for any other code.
QString NomeAcaoZip(int codigo);

// The progress line the packing windows show for a record: the action's name, a blank, the
// file, " -> ", the percentage and "%".
QString LinhaProgressoZip(const QString& registro);

// Builds a record that the readers above read back (fields 1, 3, 5 and 6 empty).
QString MontaRegistroZip(int acao, const QString& arquivo, int percentual);

}  // namespace rotinas
