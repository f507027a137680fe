// The CT-e 4.00 request writer (model 57, road modal): turns one saved CT-e (cte and its child
// rows in bdCTE.mdb, the issuer in empresa of dados.mdb) into the request the signing monitor
// validates, signs and transmits, or into the preview the printing monitor shows.
//
// Everything that would make the request unusable is checked before a byte is written (the
// taker, the ICMS situation, the cargo, the referenced CT-e of a complement); the
// request is built in memory, values escaped, and written as UTF-8 under a temporary name,
// renamed into place when complete, so the monitor never picks up half a request.
#pragma once

#include "platform/db.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>

namespace cte {

// Monitor file names of a CT-e.
QString ArquivoPedidoCte(const QString& chave);      // K-cte.xml
QString ArquivoAutorizadoCte(const QString& chave);  // K-procCTe.xml (month folder)
// The authorised month folder of an emission date: PastaAutorizados + MM + YYYY.
QString PastaMesAutorizadosCte(const QDate& emissao);
// The target of each writing mode: "N" issue (send folder), "S" preview (the program folder's
// Temp), "R" recover (the validation folder). "" for any other mode.
QString DestinoPedidoCte(const QString& modo, const QString& chave);

// The ICMS situations the request has a tax group for: 00, 40, 41, 51 and 60.
bool CstSuportado(const QString& cst);
QString MensagemCstNaoConfigurado(const QString& cst);  // "CST xx Ainda não configurado!"

// Why an annulment CT-e ("3 - CTe Anulação Valores") is not issued: layout 4.00 has none.
QString MensagemSemAnulacao();

// The taker's IE indicator from the taker's registration as keyed: "ISENTO" (any case) gives
// "2", a registration with digits "1" (contributor), none "9" (not a contributor).
QString IndicadorIeTomador(const QString& ie);

struct PedidoCte {
    QString serie, numero;
    QString modo;              // "N", "S" or "R"
    QString ambiente;          // tpAmb: "1" production, "2" homologation
    QString horarioVerao;      // "0" off: dhEmi ends in -03:00, else -02:00
    QTime agora;               // the time of day written in dhEmi
    QString dataAnulacao;      // unused: layout 4.00 has no annulment CT-e (kept for the callers)
    // The observation as the entry window shows it; without one, the observation saved with the
    // CT-e (obscte).
    std::optional<QString> observacao;
};

struct ResultadoCte {
    bool ok = false;
    QString caminho;   // the request file
    QString chave;     // the CT-e's key
    QString pastaMes;  // where the authorised copy will be filed
    QString erro;      // why nothing was written
};

// Writes the request of a CT-e whose row exists. progresso receives the progress line.
// Refused, writing nothing, when the CT-e is missing, its key is not 44 digits, the mode is
// unknown, the taker or the ICMS situation has no group, a normal CT-e has no cargo, a
// complement does not name exactly one CT-e, it is an annulment (none in 4.00), the company has
// no tax regime (CRT), the taker is a final consumer (no
// registration) of a service ending in another state (the interstate sharing is not computed),
// a value does not fit, or the file cannot be written. Throws db::DbError.
ResultadoCte GeraXmlCte(db::Database& dados, db::Database& banco, const PedidoCte& p,
                        const std::function<void(const QString&)>& progresso = {});

// The request's text without writing it (the same refusals, in *erro).
std::optional<QByteArray> MontaXmlCte(db::Database& dados, db::Database& banco, const PedidoCte& p, QString* erro);

}  // namespace cte
