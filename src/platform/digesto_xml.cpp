#include "platform/digesto_xml.h"

#include <QCryptographicHash>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>

#include <memory>
#include <vector>

namespace digesto {

namespace {

// Whether a node the canonical writer meets is the element, inside it, or an attribute or a
// namespace in scope of one of those (a namespace node is told with the element that holds it).
int DentroDoElemento(void* elemento, xmlNodePtr no, xmlNodePtr pai)
{
    xmlNodePtr n = !no || no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE ? pai : no;
    for (; n; n = n->parent)
        if (n == static_cast<xmlNodePtr>(elemento))
            return 1;
    return 0;
}

// The first element of that local name in document order: the walk stops there, so that an
// element near the top ("infNFe", the first child of the signed element) costs a few steps
// however many items follow it.
xmlNodePtr PrimeiroElemento(xmlNodePtr no, const xmlChar* nome)
{
    while (no) {
        if (no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, nome))
            return no;
        if (no->type == XML_ELEMENT_NODE && no->children) {
            no = no->children;
            continue;
        }
        while (no && !no->next)
            no = no->parent && no->parent->type == XML_ELEMENT_NODE ? no->parent : nullptr;
        if (no)
            no = no->next;
    }
    return nullptr;
}

// The digest of the element alvo of doc: its inclusive canonical form with the namespaces in
// scope, hashed.
QByteArray DigestoDoNo(xmlDocPtr doc, xmlNodePtr alvo)
{
    // The element with its descendants, attributes and the namespaces in scope: the node set a
    // same-document reference with the enveloped-signature transform gives. Told node by node as
    // the canonical writer walks the document, in one pass: an XPath union of that set costs the
    // square of the document's size (seconds for an NF-e of a thousand items).
    std::unique_ptr<xmlOutputBuffer, decltype(&xmlOutputBufferClose)> buffer(xmlAllocOutputBuffer(nullptr),
                                                                              &xmlOutputBufferClose);
    if (!buffer)
        return {};
    if (xmlC14NExecute(doc, &DentroDoElemento, alvo, XML_C14N_1_0, nullptr, 0, buffer.get()) < 0)
        return {};
    const QByteArray canonico(reinterpret_cast<const char*>(xmlOutputBufferGetContent(buffer.get())),
                              int(xmlOutputBufferGetSize(buffer.get())));
    return QCryptographicHash::hash(canonico, QCryptographicHash::Sha1).toBase64();
}

using DocumentoXml = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// No network and no DTD: nothing outside the text is read. The line breaks and indentation
// between elements go, as the monitor takes them out before it signs: the authority refuses
// a request that carries them (rule 588), so an answered request never has them.
DocumentoXml LeDocumento(const QByteArray& xml, const char* codificacao)
{
    return DocumentoXml(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, codificacao,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
                        &xmlFreeDoc);
}

}  // namespace

QByteArray DigestoElemento(const QByteArray& xml, const QByteArray& elemento)
{
    if (xml.trimmed().isEmpty() || elemento.isEmpty())
        return {};
    const DocumentoXml doc = LeDocumento(xml, nullptr);
    if (!doc)
        return {};
    xmlNodePtr alvo =
        PrimeiroElemento(xmlDocGetRootElement(doc.get()), reinterpret_cast<const xmlChar*>(elemento.constData()));
    if (!alvo)
        return {};
    return DigestoDoNo(doc.get(), alvo);
}

QByteArray DigestoComoAssinado(const arvore::No& documento, const arvore::No& elemento)
{
    if (!documento || !elemento)
        return {};
    // Where elemento stands under documento, child by child, to find it again in the copy.
    std::vector<int> caminho;
    for (xmlNodePtr n = elemento.cru(); n != documento.cru(); n = n->parent) {
        if (!n || n->type != XML_ELEMENT_NODE)
            return {};
        int i = 0;
        for (xmlNodePtr irmao = n->prev; irmao; irmao = irmao->prev)
            ++i;
        caminho.push_back(i);
    }
    DocumentoXml sozinho(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")), &xmlFreeDoc);
    if (!sozinho)
        return {};
    xmlNodePtr copia = xmlDocCopyNode(documento.cru(), sozinho.get(), 1);
    if (!copia)
        return {};
    xmlDocSetRootElement(sozinho.get(), copia);
    xmlNodePtr alvo = copia;
    for (auto i = caminho.rbegin(); alvo && i != caminho.rend(); ++i) {
        alvo = alvo->children;
        for (int k = 0; alvo && k < *i; ++k)
            alvo = alvo->next;
    }
    return alvo ? DigestoDoNo(sozinho.get(), alvo) : QByteArray();
}

}  // namespace digesto
