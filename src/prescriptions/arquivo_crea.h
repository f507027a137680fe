// The CREA-SP ART file of a period: one "#"-separated line per authorised invoice that sold
// products covered by a prescription template, padded with filler lines as the council's
// import expects. Free of widgets.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

namespace receituario {

// "ArqCREASP/Art_MM_YYYY.txt" under the data folder, named by the period's first day.
QString CaminhoArquivoCrea(const QString& pastaDados, const QDate& inicio);

// The digits of a CPF or CNPJ, with its mask or without.
QString DigitosDocumento(const QString& cpf);

// The telephone written for a recipient without one: the first line of "telcrea.ini" in the
// program folder, or a zero number.
QString TelefonePadraoCrea();

// The file's lines (header, invoice lines, filler lines). A "#" or a line break in a stored
// text (a name, an address...) is written as a blank: the council's file has no escape for its
// separator, and every line keeps the header's columns. aCada is told each invoice number
// before it is read.
QStringList LinhasArquivoCrea(db::Database& dados, const QDate& inicio, const QDate& fim,
                              const QString& telefonePadrao,
                              const std::function<void(const QString&)>& aCada = {});

}  // namespace receituario
