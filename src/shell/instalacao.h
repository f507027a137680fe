// A ready-to-run installation: program folder and data folder with the settings that
// point one at the other and the shipped databases. Used by the demo (registers/
// demonstracao.h) and by tests.
#pragma once

#include <QString>
#include <QStringList>

namespace instalacao {

struct Resultado {
    bool ok = false;
    QString pastaPrograma;  // ends in '/'
    QString pastaDados;     // ends in '/'
    QString erro;
};

// Prepares <raiz>/programa and <raiz>/dados. Existing files are kept, so running it again
// over a used installation loses nothing.
Resultado PreparaInstalacao(const QString& raiz);

// Creates the folders that are missing; the message of the first that could not be created,
// or "".
QString CriaPastas(const QStringList& pastas);
// Writes a settings file (Windows-1252, CR LF) unless it is already there. False when it
// could not be written.
bool GravaSeFaltar(const QString& caminho, const QStringList& linhas);

}  // namespace instalacao
