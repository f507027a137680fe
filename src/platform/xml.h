// Reading XML (DOM and XPath) over pugixml.
//
// Safe with documents from outside: a document with a DOCTYPE is refused (errorText says so),
// never interpreted, so no external entity is fetched and no entity of the DTD is expanded nor
// kept as written. Only the five predefined entities and character references are decoded.
//
// Names are matched as written, prefix included: pugixml does not resolve namespaces. An
// NF-e document with a default xmlns="http://www.portalfiscal.inf.br/nfe" therefore answers
// "//infProt/cStat" as is; an element written "soap:Body" is found by "//soap:Body".
#pragma once

#include <QtCore/QString>
#include <memory>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}

namespace xml {

// A node of a Document; valid while the Document lives. A null node answers empty values.
class Node {
public:
    Node() = default;
    explicit Node(pugi::xml_node_struct* n) : n_(n) {}

    bool isNull() const { return n_ == nullptr; }
    QString name() const;
    QString text() const;  // the element's own text (first text child)
    QString attribute(const QString& name) const;
    Node child(const QString& name) const;
    std::vector<Node> children(const QString& name = {}) const;  // element children; all when name is empty
    // A walk over many elements that makes no QString of each: the element children one after
    // another, and the name and the text as the document holds them (UTF-8, "" when null).
    Node firstElement() const;
    Node nextElement() const;
    const char* nameUtf8() const;
    const char* textUtf8() const;
    Node SelectSingleNode(const QString& xpath) const;           // relative to this node
    std::vector<Node> SelectNodes(const QString& xpath) const;   // attribute matches are left out
    // The element taken out of its document as a document of its own (UTF-8, with the XML
    // declaration, nothing but the element and what it holds as the reader took it: no comment,
    // no instruction, no blank between elements): an element listed inside another keeps the default namespace it inherits (the
    // nearest xmlns of its ancestors) as its own. Empty for a null node or one that is no element.
    QByteArray ComoDocumento() const;

private:
    pugi::xml_node_struct* n_ = nullptr;
};

class Document {
public:
    Document();
    ~Document();
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;

    bool LoadFile(const QString& path);  // encoding from the BOM or the declaration
    bool LoadString(const QString& text);
    bool LoadUtf8(const QByteArray& utf8);  // bytes in UTF-8, whatever the declaration names
    bool LoadBytes(const QByteArray& data);  // a file's bytes read already: as LoadFile reads them
    QString errorText() const;  // why the last load or query failed, in Portuguese
    Node root() const;          // the document element
    std::vector<Node> SelectNodes(const QString& xpath);
    Node SelectSingleNode(const QString& xpath);

private:
    bool Load(const QByteArray& data, bool utf8);
    std::unique_ptr<pugi::xml_document> doc_;
    QString error_;
};

// For writing a value into XML text or an attribute: & < > " '
QString Escape(const QString& value);

}  // namespace xml
