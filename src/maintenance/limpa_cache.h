// The monitor's work folders that the cache cleaning empties.
#pragma once

#include "platform/db.h"

#include <QSet>
#include <QString>
#include <QStringList>

namespace limpacache {

// The folder beside the return folder that holds the files with errors: the return folder's
// parent followed by "xmlcomerro" (a network path keeps its leading separators).
QString PastaDeErros(const QString& pastaRetorno);

// Deletes the named files of the folder, files only; returns those that could not be deleted.
QStringList ApagaListados(const QString& pasta, const QStringList& nomes);

// The files of every request still waiting for the authority, as each owner answers: the NF-e
// numbers handed over to the monitor or signed in contingency and not yet transmitted (named by
// one of the number's keys, and the batch, receipt and result answers its request left in the
// return folder), the NF-e's voiding, cancellation and letter, the manifests, the CT-e and their
// events (named by the request's key). The cleaning leaves them: without them the owner would
// take the request as never handed over, and the answer to come would find no request.
struct NotasAguardando {
    QSet<QString> caminhos;  // resolved paths
    QStringList notas;       // "NF-e série 1 nº 15", "MDF-e série 1 nº 1", one per request waiting
};
// pastas: the folders the cleaning empties. Throws db::DbError when the invoices cannot be read.
NotasAguardando ArquivosDeNotasAguardando(const db::DatabasePtr& banco, const QStringList& pastas);

}  // namespace limpacache
