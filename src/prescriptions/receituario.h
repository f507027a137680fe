// The tables of the agronomic prescriptions and the rules that keep them: the ART booklets
// (Artigos), the templates of a product for one crop (Receitas), the responsible professional
// (ProfResp) and the log of issued prescriptions (HistImpRec). Each window that owns a table
// makes sure it exists when it opens; the routines here are free of widgets.
#pragma once

#include "platform/db.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace receituario {

// Each creates its table when it is missing, and adds the columns and indexes an older file
// lacks. True when something changed. A database error propagates.
bool CriaTabelaArtigos(db::Database& dados);
bool CriaTabelaReceitas(db::Database& dados);
bool CriaTabelaProfResp(db::Database& dados);
bool CriaTabelaHistImpRec(db::Database& dados);

// The columns of each table in their order, as created.
QStringList ColunasTabela(const QString& tabela);

// --- templates -------------------------------------------------------------------------------

// The template columns in the order the template window and the import set their fields
// (areare first). Codigo and Cultur are the key and not among them.
const QStringList& ColunasModelo();

struct Modelo {
    QString codigo;
    QString cultur;
    // One entry per ColunasModelo(), the text of the column; nullopt when it holds no value.
    // areare as the workstation shows a number ("1,5").
    std::vector<std::optional<QString>> campos;
    QString campo(const QString& coluna) const;  // "" when null or unknown
};

// The template of a code and crop (compared without regard to case), if any.
std::optional<Modelo> ProcuraModelo(db::Database& dados, const QString& codigo, const QString& cultur);
// The crops that have a template for the code, in alphabetical order.
QStringList CulturasDoCodigo(db::Database& dados, const QString& codigo);
// Every template of a database whose table receitas has the template layout, ordered by
// commercial name and crop. A table that lacks a template column is refused whole (DbError
// NoSuchColumn) before anything is shown.
std::vector<Modelo> LeModelos(db::Database& origem);

// The texts a clerk keyed for a template. areare is empty or a number in the workstation's
// format.
struct ModeloDigitado {
    QString codigo;
    QString cultur;
    QStringList campos;  // one per ColunasModelo()
};
enum class ResultadoGravacao { Incluido, Alterado };
// Overwrites the template of the code and crop, or adds it, in one write transaction; on an
// existing one Codigo stays as stored and Cultur takes the typed capitals. Throws DbError
// (InvalidOperation) when areare is neither empty nor a number.
ResultadoGravacao GravaModelo(db::Database& dados, const ModeloDigitado& m);
// Deletes the template of that code and crop; false when there was none.
bool ExcluiModelo(db::Database& dados, const QString& codigo, const QString& cultur);

// --- ART booklets ----------------------------------------------------------------------------

struct ArtDigitada {
    QString nra;    // compared and stored as typed
    QString data;   // date text
    QString qtde;   // entries covered
    QString reci;   // first prescription number
    QString recf;   // last prescription number
};
// False when a number is not numeric, the ART number is blank or the date is not a date.
bool ArtValida(const ArtDigitada& a);
struct Booklet {
    double qtde = 0;
    QDate dt;
};
std::optional<Booklet> ProcuraArt(db::Database& dados, const QString& nra);
// Adds the booklet (Usado 0, Saldo = Qtde, Nrec = the first number) or changes the one of that
// number (Qtde, Saldo = Qtde - Usado, reci, recf, Dt; Usado and Nrec kept), in one write
// transaction. The entry must be valid (ArtValida).
ResultadoGravacao GravaArt(db::Database& dados, const ArtDigitada& a);

// --- responsible professional ----------------------------------------------------------------

struct Profissional {
    QString nome, cpf, crea, rua;
};
// The last row read, as the window shows it; empty texts when the table is empty.
Profissional LeProfissional(db::Database& dados);
// Writes the first row, or adds it when the table is empty, in one write transaction.
ResultadoGravacao GravaProfissional(db::Database& dados, const Profissional& p);

}  // namespace receituario
