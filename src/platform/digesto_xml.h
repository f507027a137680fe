// The digest a signer puts in an enveloped XML signature's Reference to one element of a
// document (NF-e "infNFe", CT-e "infCte", MDF-e "infMDFe"): base64 of the SHA-1 of the element's
// inclusive canonical form (XML C14N 1.0, without comments), the namespaces in scope included,
// once the line breaks and indentation between elements are gone (as signed and accepted).
// The authority echoes it as digVal in the protocol of the request, so the program can tell its
// own request's answer from another request's of the same key with the digest of what it handed
// over, whatever the monitor does with its copy.
#pragma once

#include "platform/arvore_xml.h"

#include <QByteArray>

namespace digesto {

// The digest of the first element of that local name; empty when the text is no XML or holds no
// such element.
QByteArray DigestoElemento(const QByteArray& xml, const QByteArray& elemento);

// The digest of elemento as its signer computed it over documento taken alone (an NF-e's
// "infNFe" inside its "NFe", whether the file is the bare NF-e or a procNFe around it), over the
// tree the readers read (arvore::Documento, whose blanks between elements are gone): documento is
// copied as its own document, so a namespace that only a wrapper declares (xmlns:xsi, xmlns:xsd)
// is not in scope. Empty when either is null or elemento is not inside documento.
QByteArray DigestoComoAssinado(const arvore::No& documento, const arvore::No& elemento);

}  // namespace digesto
