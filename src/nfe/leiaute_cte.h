// The CT-e layout in force and what follows from it for every reader and writer of CT-e files.
//
// Layout 4.00 (MOC CT-e 4.00, in production since 26/06/2023) is the only one the authority takes
// since layout 3.00 lost its validity on 31/01/2024 (NT 2023.001). CT-e authorised in 3.00 stay
// valid documents: their files are read and printed as they were authorised, and an event about
// one of them goes out in the layout of the event service in operation.
#pragma once

#include <QByteArray>
#include <QString>

namespace nfe {

// The layout every CT-e request is written in ("4.00").
QString VersaoCte();

// The layout a CT-e file was written in, from the versao of its infCte (a CTe or a cteProc of
// either layout): "3.00", "4.00", ... "" when the text holds no CT-e.
QString VersaoDoCte(const QByteArray& xml);

// The layout an event (cancellation, correction letter) about a CT-e of the given layout goes
// out in, "" when the authority takes no event for it. Since 01/02/2024 the only event service
// is the 4.00 one (CTeRecepcaoEventoV4): an event about a CT-e authorised in 3.00 goes in
// eventoCTe 4.00 too, under that CT-e's own key and protocol. A CT-e of a layout before 3.00
// has been out of every event's deadline for years; a blank layout (the file is gone) is taken
// as 4.00, the one the program writes.
QString LeiauteEventoCte(const QString& versaoDoCte);

// The state's address for the CT-e's QR Code (infCTeSupl/qrCodCTe), by the state code (cUF,
// two digits, the key's first two) and the environment (tpAmb "1" production, "2"
// homologation): "" for a code that is no state.
QString UrlQrCodeCte(const QString& cUF, const QString& tpAmb);

// The QR Code's text of a CT-e in normal emission: the address, "?chCTe=" key "&tpAmb=" tpAmb.
// "" when the key names no state.
QString QrCodeCte(const QString& chave, const QString& tpAmb);

}  // namespace nfe
