// The heap made ready for a reading that builds millions of small blocks at once (the tree of
// a supplier's file of 20,000 items, its items and the grid that shows them).
//
// Each page of memory the program touches for the first time costs a fault; on a virtual
// machine each fault costs several times what it costs on bare metal, and a file of 27 MB takes
// about 130,000 of them: the first reading in a process was 6-10 times any later one. The
// reservation grows the heap once by the whole amount, asks the system for large pages there
// (one fault per 2 MB in place of 512), and keeps what the reading frees for what follows it
// instead of giving it back and taking it again. Elsewhere than Linux with glibc it does nothing.
#pragma once

#include <QtGlobal>

namespace memoria {

class ReservaDeLote {
public:
    // For the reading of a file of that size into a tree and what is made from it (its items,
    // their grid): about twenty times the file. Nothing is done for a file below a megabyte
    // (small readings never paid the cost), nor inside a reservation in force.
    explicit ReservaDeLote(qint64 tamanhoDoArquivo);
    // The heap gives back to the system again what it no longer holds, beyond a few dozen
    // megabytes.
    ~ReservaDeLote();
    ReservaDeLote(const ReservaDeLote&) = delete;
    ReservaDeLote& operator=(const ReservaDeLote&) = delete;

    // Whether the reservation was made (for the bench).
    bool ativa() const { return ativa_; }

private:
    bool ativa_ = false;
};

}  // namespace memoria
