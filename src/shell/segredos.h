// Secrets of this workstation (the e-mail account's password) kept out of the shared data
// folder. They live in segredos.dat of the program folder, one "name=base64(value)" a line.
//
// The protection is the file's permissions alone: it is created readable and writable only by
// its owner (0600) before anything is written to it, and replaced atomically. Base64 only keeps
// any value on one line; it hides nothing. The file stays on the workstation, so each
// workstation that sends e-mail keeps its own copy of the password.
#pragma once

#include <QString>
#include <optional>

namespace segredos {

// Var.PastaPrograma + "segredos.dat"; "" while the program folder is unknown.
QString Arquivo();

// Stores (or replaces) the value under the name. A name may not be empty nor hold '=', CR or
// LF. False when the name is refused, the program folder is unknown, or the file cannot be
// read or written (the old file is then left as it was).
bool Grava(const QString& nome, const QString& valor);

// The value stored under the name; nullopt when there is none or the file cannot be read.
std::optional<QString> Le(const QString& nome);

}  // namespace segredos
