// The MDF-e 3.00 request writer: turns one saved manifest (mdf and its child rows in dados.mdb,
// the issuer in empresa) into the request file the signing monitor validates, signs and
// transmits, or into the preview the DANFE printer shows. Road modal only.
//
// The request is built in memory, one element a line, values escaped, and written as UTF-8
// under a temporary name in the target folder, renamed into place when complete: the monitor
// never picks up half a request, and a refused manifest leaves nothing behind.
#pragma once

#include "platform/db.h"

#include <QString>
#include <QByteArray>
#include <QDate>
#include <QTime>
#include <functional>
#include <optional>

namespace mdfe {

// Monitor file names of a manifest.
QString ArquivoPedido(const QString& chave);        // K-mdfe.xml
QString ArquivoResposta(const QString& chave);      // K-pro-rec.xml (return folder)
QString ArquivoErroResposta(const QString& chave);  // K-pro-rec.err (return folder)
QString ArquivoAutorizado(const QString& chave);    // K-procMDFe.xml (month folder)
// The authorised month folder of an emission date: PastaAutorizados + MM + YYYY.
QString PastaMesAutorizados(const QDate& emissao);

// The countdown the transmission windows show while they wait for the monitor.
QString TextoContagem(int segundos);

// The target of each writing mode: "N" issue (send folder), "S" preview (the program folder's
// Temp), "R" recover (the sent folder's in-processing folder). "" for any other mode.
QString DestinoPedido(const QString& modo, const QString& chave);
// The same choice for any transport document's request file, recovering into pastaRecupera.
QString DestinoPorModo(const QString& modo, const QString& arquivo, const QString& pastaRecupera);

struct PedidoMdfe {
    QString serie, numero;
    QString modo;          // "N", "S" or "R"
    QString ambiente;      // tpAmb: "1" production, "2" homologation
    QString horarioVerao;  // "0" off: date-times end in -03:00, else -02:00
    QTime agora;           // the time of day written in dhEmi
};

struct ResultadoMdfe {
    bool ok = false;
    QString caminho;   // the request file
    QString chave;     // the manifest's key
    QString pastaMes;  // where the authorised copy will be filed
    QString erro;      // why nothing was written
};

// Writes the request of a manifest whose header exists. progresso receives the progress line.
// Refused, writing nothing, when the key is not 44 digits, the mode is unknown, the vehicle's
// wheel type was never chosen, or the file cannot be written. Throws db::DbError.
ResultadoMdfe GeraXmlMdfe(db::Database& banco, const PedidoMdfe& p,
                          const std::function<void(const QString&)>& progresso = {});

// The request's text without writing it (the same refusals, in *erro).
std::optional<QByteArray> MontaXmlMdfe(db::Database& banco, const PedidoMdfe& p, QString* erro);

}  // namespace mdfe
