// The answer file by which the system tells a program that started it how its request ended:
// one line "id|series|number|status" in the data folder, replaced at every write.
#pragma once

#include <QString>

namespace nfe {

// "RetCSD_" when the caller is "MSC", else "Ret_".
QString PrefixoRetorno(const QString& sistemaChamador);

// The answer file's path in the data folder, or "" when the id cannot name a file there
// (empty, a path separator, "..", a drive or control character).
QString CaminhoRetornoChamador(const QString& prefixo, const QString& id);

// Writes prefix + id + ".txt" in the data folder holding id|serie|numero|status and CR LF,
// replacing what it held (written beside it and renamed into place, so the caller never reads
// half a line). False when the id cannot name a file or the file cannot be written.
bool GravaRetornoChamador(const QString& prefixo, const QString& id, const QString& serie,
                          const QString& numero, const QString& status);

}  // namespace nfe
