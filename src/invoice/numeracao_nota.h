// Taking the next number of a series in a numbering box: nf_controle for the invoices, and the
// boxes of the other documents (MdfCtrl for the manifests).
//
// Workstations share the boxes through dados.mdb. A number is taken inside one write
// transaction (the highest number of the series read and the new row added under the write
// lock), and the unique index on (serie, number) refuses a duplicate that a workstation without
// the lock might write; a conflict is retried with the next number.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace saida {

// The series of a line of series.ini: its first three characters as a number without
// leading zeros ("001 ..." gives "1"); nullopt when they are not numeric.
std::optional<QString> SerieDaLinha(const QString& linha);

// A numbering box: its table and the column of the number (the series is in "serie"); names
// of the program's own tables, never typed text.
struct CaixaNumeracao {
    const char* tabela;
    const char* numero;
};
inline constexpr CaixaNumeracao kCaixaNotas{"nf_controle", "nfnr"};

// The highest number of the series plus one (1 for a series without rows). Numbers are
// compared as numbers (10 is above 9); a row whose number is not a whole number is passed over.
qint64 ProximoNumero(db::Database& banco, const QString& serie);
qint64 ProximoNumero(db::Database& banco, const CaixaNumeracao& caixa, const QString& serie);

// Takes the next number of the series in the box: adds its row with serie and the number set
// and the other columns written by preenche, under the write lock. Returns the number, or 0
// (nothing written) when a maximo above 0 is given and the next number would pass it. Throws
// db::DbError when the box cannot be written (after the retries).
qint64 TomaNumeroCaixa(const db::DatabasePtr& banco, const CaixaNumeracao& caixa, const QString& serie,
                       const std::function<void(db::Recordset&)>& preenche, qint64 maximo = 0);

struct NovoNumero {
    QString serie;
    QDate dte;        // the day the number is taken
    QTime hora;
    QString nmcli;    // status text
    QString operador; // who began it
    QString tipo;     // series label
};

// The number is taken, and its open row written, by the NF-e's state owner
// (nfe::estado::AbreNumero).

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
