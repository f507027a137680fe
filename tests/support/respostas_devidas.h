// The cases of requests of one name asked again and again, each taken by the monitor and never
// answered in its own wait, and when the earlier requests' error reports land: what the last
// request owes at its hand-over. Shared by the owners' tests (invoice and transport).
#pragma once

namespace devidas {

// When the error report of each earlier request of the name lands, once the monitor took it and
// its wait ended unanswered (the status query, or the request sent again). No report names its
// request: while an earlier request is owed its answer, none is charged by when it lands.
enum class Chegada {
    NaEsperaSeguinte,  // while the next request is out, read where its answers are read
    DepoisDaSeguinte,  // after the next request's wait ended: it lies unread until the next hand-over
    NaUltimaEspera,    // none before the last request is out, when all of them land
};

struct CasoFundo {
    const char* nome;
    int anteriores;  // requests of the name before the last, each taken and never answered
    Chegada chegada;
    // The reports read in the last request's wait: each could be an earlier request's or its own,
    // and is given to neither (the last owes every earlier request's answer still).
    int naUltima;
};

inline constexpr CasoFundo kFundos[] = {
    {"dois antes, cada relatorio na espera seguinte", 2, Chegada::NaEsperaSeguinte, 1},
    {"dois antes, o primeiro relatorio depois da espera seguinte", 2, Chegada::DepoisDaSeguinte, 1},
    {"dois antes, ambos na ultima espera", 2, Chegada::NaUltimaEspera, 2},
    {"tres antes, cada relatorio na espera seguinte", 3, Chegada::NaEsperaSeguinte, 1},
    {"tres antes, cada relatorio depois da espera seguinte", 3, Chegada::DepoisDaSeguinte, 1},
    {"tres antes, todos na ultima espera", 3, Chegada::NaUltimaEspera, 3},
};

// How many earlier reports land while request vez (1-based) of c.anteriores + 1 is out, given
// how many have not landed yet; and whether one lands after its wait ended (before the next).
inline int NaEspera(const CasoFundo& c, int vez, int semRelatorio)
{
    if (vez == c.anteriores + 1)
        return semRelatorio;
    return c.chegada == Chegada::NaEsperaSeguinte && semRelatorio > 0 ? 1 : 0;
}
inline bool DepoisDaEspera(const CasoFundo& c, int semRelatorio)
{
    return c.chegada == Chegada::DepoisDaSeguinte && semRelatorio > 0;
}

}  // namespace devidas
