// The service status query without its window: the stamp that names the files, the request in
// the signing monitor's text form, and the status code read from its answer.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace nfe::servico {

// The name of one query: yyyymmddThhmmss of the clock time, then this program's own request
// number (workstations that query in the same second share the monitor's folders).
QString Carimbo(const QDateTime& agora);
QString ArquivoPedido(const QString& carimbo);  // PastaEnvio S-ped-sta.txt
// The answers, in the order they are looked for: S-sta.txt, S-sta.err, S-ped-sta.err.
QStringList ArquivosResposta(const QString& carimbo);
QStringList LinhasPedido(const QString& ambiente, const QString& cUF);
// The three characters from the third of the answer's last line (fewer when it is shorter).
QString Codigo(const QString& ultimaLinha);

}  // namespace nfe::servico
