// The frame shared by the NF-e event requests (cancellation 110111, correction letter 110110):
// an envEvento batch of one event, one element per line, the lines of the event's detail
// given by the caller. The signing monitor signs the file; it goes out unsigned.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

namespace nfe {

// The XML declaration and the tail shared by the two opening tags (namespace and versao).
inline constexpr char kDeclaracaoEvento[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
inline constexpr char kCaudaEvento[] = "=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\">";

struct EventoNfe {
    QString tpEvento;    // "110111", "110110"
    QString chave;       // the 44-digit access key
    QString sufixoId;    // what follows the key in the Id ("01", or the letter's sequence)
    QString nSeqEvento;  // as written in <nSeqEvento>
    QString cOrgao;      // the issuer's state code
    QString tpAmb;       // "1" production, "2" homologation
    QString cnpj;        // the issuer's CNPJ
    QString dhEvento;    // see DataHoraEvento
    QString descEvento;  // "Cancelamento", "Carta de Correcao"
    // The detail's own element lines, written between <descEvento> and </detEvento> as they
    // are (build them with Elemento so that their values are escaped).
    QStringList detalhe;
};

// The issuer's document as an event carries it, from the company register whatever mask an
// older row keeps it with ("12.345.678/0001-95" -> "12345678000195").
QString DocumentoEvento(const QString& cadastro);

// "<tag>" + the value with &, < and > escaped + "</tag>".
QString Elemento(const QString& tag, const QString& valor);

// The time-zone suffix of the event date-times: "-03:00" when the daylight-saving switch is
// "0", "-02:00" for any other value (an empty one included).
QString FusoEvento(const QString& horarioVerao);
// Year-month-day of the date, "T", the time text as given, and the suffix above.
QString DataHoraEvento(const QDate& data, const QString& hora, const QString& horarioVerao);

// The request's lines, in file order.
QStringList LinhasEvento(const EventoNfe& e);

// The request's text as GravaEvento writes it: each line ended by CR LF, UTF-8.
QByteArray BytesEvento(const QStringList& linhas);
// The digest the signer puts on the event's infEvento (digesto::DigestoElemento): what the owner
// keeps with the request it hands over, to know the event the authority registered from it.
QString DigestoEvento(const QByteArray& pedido);

// Writes the lines (each ended by CR LF, UTF-8 as the declaration says) under a temporary name
// beside the target and renames it into place, so that the monitor never picks up half a
// request. A request the published schema refuses is not written (esquema_pedido.h), unless
// confere is false: the copy the monitor's recovery reads for the key of a request already
// sent, which the authority never receives. False with the reason in erro.
bool GravaEvento(const QString& caminho, const QStringList& linhas, QString* erro = nullptr, bool confere = true);

}  // namespace nfe
