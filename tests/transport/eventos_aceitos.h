// The ways an event's wait ends with the authority's acceptance, shared by the cancellation and
// closing window tests: the registered answer with its archive, the registered answer alone,
// and the archive alone (already filed when the request is sent, never answered).
#pragma once

struct EventoAceito {
    const char* nome;
    const char* cStat;
    bool responde;
    bool arquiva;
    bool arquivoAntes;
};

inline constexpr EventoAceito kEventosAceitos[] = {
    {"registrado e arquivado", "135", true, true, false},
    {"registrado sem o arquivo", "135", true, false, false},
    {"só o arquivo", "", false, false, true},
};
