// The monitor's work folders that the cache cleaning empties.
#pragma once

#include <QString>
#include <QStringList>

namespace limpacache {

// The folder beside the return folder that holds the files with errors: the return folder's
// parent followed by "xmlcomerro" (a network path keeps its leading separators).
QString PastaDeErros(const QString& pastaRetorno);

// Deletes the named files of the folder, files only; returns those that could not be deleted.
QStringList ApagaListados(const QString& pasta, const QStringList& nomes);

}  // namespace limpacache
