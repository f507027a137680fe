// A ready-to-run installation: program folder and data folder with the settings that
// point one at the other and the shipped databases. Used by the demo and by tests.
#pragma once

#include <QString>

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

}  // namespace instalacao
