// The net under every request the system hands over (NF-e and its events, voiding and
// situation queries; MDF-e and CT-e with their modal, their events and queries; the GNRE
// batch): the request is checked against the authorities' published schemas, shipped inside
// the program, before it is written where the monitor (or the clerk, for the GNRE portal)
// takes it. The form table (forma_xml.h) puts what a clerk types in its form and names the
// field when it cannot; this check catches whatever it lets through, so that no request
// leaves that the authority would refuse on its schema.
//
// The signature the monitor adds is the one part left out: a placeholder stands in for it.
// The parts the main schemas leave open (the modal inside infModal, the detail of an MDF-e or
// CT-e event) are checked against their own schemas.
#pragma once

#include <QByteArray>
#include <QString>

namespace xml { class Document; }
namespace xsd { class Documento; }

namespace nfe {

// "" when the request passes the schema and then the authority's rules (regras_pedido.h);
// otherwise the refusal in the clerk's words: the box of the element at fault (forma_xml.h's
// labels) with the value as written, the library's complaint or the rule's number after it as
// detail.
QString RecusaEsquema(const QByteArray& xml);
// The same, the rules reading the request already read into lido (its text is xml), so that
// the writer's questions and warnings that follow read it too instead of reading it again.
QString RecusaEsquema(const QByteArray& xml, const xml::Document& lido);

// A file the authority's answer made (a document with its protocol, nfeProc, cteProc, mdfeProc;
// an event with its answer, procEventoNFe, procEventoCTe, procEventoMDFe) against the schema of
// its own layout and version, signature included (it is signed): "" when it passes, else why not,
// in a line (the element at fault and the library's complaint). The document inside its wrapper is
// checked (no schema of the wrapper is shipped), and the parts its schema leaves open (the modal,
// the transport events' detail) against their own. A layout without a shipped schema (a 3.00 CT-e
// event, the 2.00 NF-e cancellation) fails: nothing passes by not being checked.
QString RecusaEsquemaArquivo(const QByteArray& xml);
// The same of a file already read (its reading's failure told as the text's would be), for a
// caller that reads more of it than the schema.
QString RecusaEsquemaArquivo(const xsd::Documento& doc);

// Checks the request and, when it passes, writes it through a temporary file renamed into
// place. A refused request leaves nothing at caminho, no temporary either. False with the
// refusal or the failure to write in *erro.
bool GravaPedido(const QString& caminho, const QByteArray& xml, QString* erro);

}  // namespace nfe
