// The monitor's answer to a CT-e request in layout 4.00. The authority takes one CT-e per
// request and answers it at once (CTeRecepcaoSincV4: retCTe, the CT-e's protocol within): no
// batch, no receipt. The monitor writes that answer into the return folder under the key, as it
// does for the other synchronous request it takes (the manifest): K-pro-rec.xml, or its report
// K-pro-rec.err when the sending failed; a request it refuses before sending (its schema, the
// signature) is reported as K-cte.err.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace cte {

QString ArquivoRespostaCte(const QString& chave);      // K-pro-rec.xml
QString ArquivoErroRespostaCte(const QString& chave);  // K-pro-rec.err
QString ArquivoErroPedidoCte(const QString& chave);    // K-cte.err

// What the answer says of the CT-e of that key: the status and reason of this key's protocol
// (protCTe) or, in an answer without one (the request refused as a message: schema, size,
// certificate), of the answer itself. nullopt for a file that is no such answer: not XML, no
// status, a protocol of another key only, or another environment than the company's.
struct RespostaSincronaCte {
    QString status;
    QString motivo;
    QString protocolo;  // nProt ("" none)
};
std::optional<RespostaSincronaCte> LeRespostaCte(const QString& caminho, const QString& chave);

// The DACTE PDF of the authorised CT-e filed at xml, asked of the printing monitor: the PDF an
// earlier asking left under the key's name (PdfDacte) goes first, so that only the one the
// monitor makes now is taken. "" when the command was handed over; otherwise why not, for the
// clerk.
QString PedeDactePdf(const QString& xml, const QString& chave);
// Waits, with the window alive, for that PDF to be there whole (aguardar asked every 30 seconds
// whether to go on waiting), then copies it to destino. Whether it was copied.
bool CopiaDactePdf(const QString& chave, const QString& destino, const std::function<bool()>& aguardar);

}  // namespace cte
