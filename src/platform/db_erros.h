// What the windows that report database failures as the old data-access layer did, and the
// support query screen, ask of a database beyond the record-set verbs.
#pragma once

#include "platform/db.h"

#include <chrono>
#include <functional>

namespace db {

// The number the old data-access layer gave a failure of this kind, for the windows that
// report a failure as its number and its text.
int NumeroErro(const DbError& e);

// A connection of its own to an existing file, for statements the user types: never the one
// the windows share, opened read-only, and guarded before anything is prepared so that only
// reading passes (queries, functions, and the pragmas that describe tables and check the file).
// Pragmas that set something, ATTACH and DETACH, transactions and every write are refused
// while being prepared, before SQLite applies any of them.
DatabasePtr OpenQueryConnection(const QString& path);

// True when the statement only reads and gives rows (a query a record set can hold); false
// for one the guard refuses or that gives no rows. Prepared, never run, and only on a
// connection from OpenQueryConnection (any other throws); a bad statement throws.
bool IsQuery(Database& d, const QString& sql);

// The bounds of a typed query while its rows are read, on a connection from
// OpenQueryConnection, for as long as this lives. A query reads the file, and another
// workstation's save waits until no one does: it stops after tempoMs (kept under the time a
// save waits for a lock), or when parar answers true. parar is asked about every 50 ms while
// a statement runs, and may let the event loop run (the clerk's stop button). A result held
// in memory keeps its first linhas rows and leaves the rest unread.
// How long a typed query may hold the file: under the 5 s another workstation's save waits
// for a lock, so that the save still goes through.
constexpr int kTempoConsultaMs = 4000;

class LimiteConsulta {
public:
    enum class Motivo { Nenhum, Tempo, Parada };
    LimiteConsulta(Database& d, int tempoMs, int linhas, std::function<bool()> parar = {});
    ~LimiteConsulta();
    LimiteConsulta(const LimiteConsulta&) = delete;
    LimiteConsulta& operator=(const LimiteConsulta&) = delete;

    // Why a statement was stopped (it threw a DbError then).
    Motivo interrompida() const { return motivo_; }
    // A result in memory left rows unread.
    bool cortada() const;

private:
    static int Progresso(void* self);
    Database& d_;
    int tempoMs_;
    std::function<bool()> parar_;
    std::chrono::steady_clock::time_point inicio_, perguntou_;
    Motivo motivo_ = Motivo::Nenhum;
};

}  // namespace db
