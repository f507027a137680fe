// Taking the next invoice number of a series in the numbering box nf_controle.
//
// Workstations share the box through dados.mdb. A number is taken inside one write
// transaction (the highest number of the series read and the new row added under the write
// lock), and the unique index on (serie, nfnr) refuses a duplicate that a workstation without
// the lock might write; a conflict is retried with the next number.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

namespace saida {

// The series of a line of series.ini: its first three characters as a number without
// leading zeros ("001 ..." gives "1"); nullopt when they are not numeric.
std::optional<QString> SerieDaLinha(const QString& linha);

// The highest number of the series plus one (1 for a series without rows). Numbers are
// compared as numbers (10 is above 9); a row whose nfnr is not a whole number is passed over.
qint64 ProximoNumero(db::Database& banco, const QString& serie);

struct NovoNumero {
    QString serie;
    QDate dte;        // the day the number is taken
    QTime hora;
    QString nmcli;    // status text
    QString operador; // who began it
    QString tipo;     // series label
};

// Takes the next number of the series and adds its open row (ok "N", cdcli 0). Returns the
// number. Throws db::DbError when the box cannot be written (after the retries).
qint64 TomaNumero(const db::DatabasePtr& banco, const NovoNumero& dados);

}  // namespace saida
