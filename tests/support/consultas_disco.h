// Counts the program's look-ups of the disk under one folder while an object lives: every stat,
// statx, lstat, access and opendir of a path inside it, whoever asks (the program's file layer
// or Qt's), so that a test can tell a routine that reads a folder once from one that asks the
// disk about each of its documents. Linked into a test executable, the calls pass through these
// counters on their way to the C library.
#pragma once

#include <QString>

class ConsultasDisco {
public:
    explicit ConsultasDisco(const QString& pasta);
    ~ConsultasDisco();
    ConsultasDisco(const ConsultasDisco&) = delete;
    ConsultasDisco& operator=(const ConsultasDisco&) = delete;
    // How many look-ups of paths under the folder (the folder included) were made so far.
    int Quantas() const;
    // How many of them read a folder's names (opendir, fdopendir): a routine that lists the
    // folders it looked at before only when they changed makes none while nothing changed.
    int Listagens() const;
};
