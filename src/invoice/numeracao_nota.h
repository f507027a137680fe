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

// Takes the next number of the series and adds its open row (ok "N", cdcli 0), held by this
// program. Returns the number. Throws db::DbError when the box cannot be written (after the
// retries).
qint64 TomaNumero(const db::DatabasePtr& banco, const NovoNumero& dados);

// Who works on an open invoice: nf_controle.estacao holds estacao::Processo() of the program
// whose invoice window has it, and is emptied when that window closes.
struct Posse {
    bool tomada = false;
    bool aberta = true;  // false: the number is not open (any more)
    QString dono;        // who holds it when it was not taken
};
// Takes the open invoice for this program in one conditional update, which only a row still
// open and held by nobody, by this program, by a program of this workstation that has ended,
// or by exactly `assumir` (the holder the clerk agreed to take it from) passes; the rows it
// changed tell whether it was taken. status, when not empty, becomes the row's nmcli.
Posse TomaNota(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr, const QString& status,
               const QString& assumir = {});
// Lets go of every invoice this program holds.
void LiberaNotas(const db::DatabasePtr& banco);
// TomaNota for a clerk: an invoice another program holds is taken only when the clerk agrees
// (that program may have ended on a workstation this one cannot look into); an invoice no
// longer open, or a database failure, is told. True when this program holds it.
bool TomaNotaComAviso(const db::DatabasePtr& banco, const QString& serie, const QString& nfnr, const QString& status);

}  // namespace saida
