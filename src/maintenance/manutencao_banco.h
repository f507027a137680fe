// Preventive maintenance of one database file of the data folder, free of the window.
//
// SQLite cannot repair a file in place: a file that fails its integrity check is left exactly
// as it is and reported, for the support team to restore it. A sound file is copied into the
// folder bkp (through SQLite, never by another descriptor of the file) and then compacted in
// place by SQLite itself (VACUUM): the compaction is one transaction of the file, so a failure
// leaves the database as it was, and a connection another workstation holds sees the new
// contents instead of losing its file. A workstation in the middle of its work keeps the
// compaction out: it waits the busy timeout and is then refused.
#pragma once

#include <QString>

namespace manutencao {

struct ResultadoManutencao {
    bool ok = false;
    bool emUso = false;  // another workstation held the file
    int numero = 0;      // the error's number and text, for the message
    QString descricao;
};

// The folder of the copies taken before compaction: bkp of the data folder (pastaDados ends
// in '/').
QString PastaCopias(const QString& pastaDados);

// pastaDados ends in '/'; nome is the file's name in it.
ResultadoManutencao ReparaECompacta(const QString& pastaDados, const QString& nome);

}  // namespace manutencao
