// The interlock with the sibling program through the data folder's comunic folder. The
// sibling writes nfe_p.txt while it works; this system keeps bloq.txt there while any of its
// invoice windows is open, on any workstation. Each program that holds it registers itself
// with a file of its own (bloq_<workstation>_<process>.txt), so that bloq.txt is removed only
// by the last one to leave.
#pragma once

#include <QString>

namespace saida {

enum class Comunic {
    SemPasta,    // no comunic folder: the window works without the interlock
    Ocupada,     // the sibling program is at work (nfe_p.txt): nothing of this program is left
    Registrada,  // bloq.txt is there and this program holds it
};

// Registers this program, makes sure bloq.txt is there (written whole, never over one that
// exists), and only then looks for nfe_p.txt, so that the sibling, which writes its file
// before it looks for bloq.txt, and this program never both go on.
Comunic EntraComunic(const QString& pasta);
// Removes this program's registration, and bloq.txt when no other program holds it.
// Registrations that programs of this workstation left when they ended are cleared on the way.
void SaiComunic(const QString& pasta);

}  // namespace saida
