#include "platform/digesto_xml.h"

#include <QCryptographicHash>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <memory>

namespace digesto {

QByteArray DigestoElemento(const QByteArray& xml, const QByteArray& elemento)
{
    if (xml.trimmed().isEmpty() || elemento.isEmpty())
        return {};
    // No network and no DTD: nothing outside the text is read. The line breaks and indentation
    // between elements go, as the monitor takes them out before it signs: the authority refuses
    // a request that carries them (rule 588), so an answered request never has them.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
        &xmlFreeDoc);
    if (!doc)
        return {};
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(doc.get()),
                                                                          &xmlXPathFreeContext);
    if (!ctx)
        return {};
    if (elemento.contains('\'') || elemento.contains(']'))
        return {};  // a local name, never an expression
    auto avalia = [&ctx](const QByteArray& expr) {
        return std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)>(
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expr.constData()), ctx.get()), &xmlXPathFreeObject);
    };
    const auto achado = avalia("//*[local-name()='" + elemento + "']");
    if (!achado || !achado->nodesetval || achado->nodesetval->nodeNr == 0)
        return {};
    // The element with its descendants, attributes and the namespaces in scope: the node set a
    // same-document reference with the enveloped-signature transform gives.
    ctx->node = achado->nodesetval->nodeTab[0];
    const auto nos = avalia("(descendant-or-self::node() | descendant-or-self::*/@* | descendant-or-self::*/namespace::*)");
    if (!nos || !nos->nodesetval || nos->nodesetval->nodeNr == 0)
        return {};
    xmlChar* saida = nullptr;
    const int n = xmlC14NDocDumpMemory(doc.get(), nos->nodesetval, XML_C14N_1_0, nullptr, 0, &saida);
    if (n < 0 || !saida)
        return {};
    const QByteArray canonico(reinterpret_cast<const char*>(saida), n);
    xmlFree(saida);
    return QCryptographicHash::hash(canonico, QCryptographicHash::Sha1).toBase64();
}

}  // namespace digesto
