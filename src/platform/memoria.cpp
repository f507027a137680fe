#include "platform/memoria.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <vector>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define NORDELIX_RESERVA_HEAP 1
#endif

namespace memoria {

namespace {

constexpr qint64 kMenorArquivo = qint64(1) << 20;
// A tree of libxml2 takes about twelve times its file (a node of 120 bytes for each element
// and each text); the items and the grid made from it take the rest.
constexpr qint64 kVezesOArquivo = 20;
// The most one reservation takes: a larger file is read as before, only more slowly.
constexpr qint64 kMaximoDaReserva = qint64(1) << 30;
constexpr int kTopPadPadrao = 128 * 1024;
constexpr size_t kPaginaGrande = size_t(2) << 20;
// Blocks below this come from the heap while the reservation holds (glibc's largest allowed).
constexpr int kLimiteMmap = 32 << 20;
constexpr size_t kSonda = size_t(16) << 20;
// Reservations in force: one made inside another (the reading of a file inside the capture
// that reserved for it) leaves the outer as it is.
std::atomic<int> reservasEmVigor{0};

}  // namespace

ReservaDeLote::ReservaDeLote(qint64 tamanhoDoArquivo)
{
#ifdef NORDELIX_RESERVA_HEAP
    if (tamanhoDoArquivo < kMenorArquivo || reservasEmVigor.fetch_add(1) > 0) {
        if (tamanhoDoArquivo >= kMenorArquivo)
            --reservasEmVigor;
        return;
    }
    const qint64 total = std::min(tamanhoDoArquivo * kVezesOArquivo, kMaximoDaReserva);
    ativa_ = true;
    // What is freed stays in the heap while the reservation holds, and the heap grows by the
    // whole reservation the next time it grows.
    mallopt(M_TRIM_THRESHOLD, int(std::min<qint64>(total * 2, INT_MAX)));
    mallopt(M_MMAP_THRESHOLD, kLimiteMmap);
    mallopt(M_TOP_PAD, int(total));
    // The heap grows when a block finds no room at its end: blocks are asked until it does.
    const char* fimAntes = static_cast<const char*>(sbrk(0));
    std::vector<void*> sondas;
    const size_t sondasNoMaximo = size_t(total) / kSonda + 2;
    while (static_cast<const char*>(sbrk(0)) == fimAntes && sondas.size() < sondasNoMaximo) {
        void* p = malloc(kSonda);
        if (!p)
            break;
        sondas.push_back(p);
    }
    for (void* p : sondas)
        free(p);
    mallopt(M_TOP_PAD, kTopPadPadrao);
    // The free end of the heap, from the first whole large page to the break.
    const auto fim = reinterpret_cast<uintptr_t>(sbrk(0));
    const size_t livre = mallinfo2().keepcost;
    const uintptr_t inicio = (fim - livre + kPaginaGrande - 1) & ~(uintptr_t(kPaginaGrande) - 1);
    if (inicio < fim)
        madvise(reinterpret_cast<void*>(inicio), fim - inicio, MADV_HUGEPAGE);
#else
    Q_UNUSED(tamanhoDoArquivo);
#endif
}

ReservaDeLote::~ReservaDeLote()
{
#ifdef NORDELIX_RESERVA_HEAP
    if (!ativa_)
        return;
    --reservasEmVigor;
    // Once told any of these, glibc no longer moves its thresholds by itself: they are left where
    // its own rule puts them after a block of the largest size it maps on its own is freed, as
    // the file's bytes were (its heap keeps at most twice that free at its end).
    mallopt(M_MMAP_THRESHOLD, kLimiteMmap);
    mallopt(M_TRIM_THRESHOLD, 2 * kLimiteMmap);
#endif
}

}  // namespace memoria
