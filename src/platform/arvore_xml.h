// A document from outside read once into a tree (libxml2), for the readers that take values
// from it and for the digest of its signed element (digesto_xml.h), so that what is read is the
// very element that was hashed.
//
// Safe with documents from outside: a DOCTYPE stops the reading where it begins, before any of
// its declarations is taken in, so no entity is expanded or fetched; no network is used. Only
// the five predefined entities and character references are decoded. The line breaks and
// indentation between elements are not kept (as the signer took them out).
//
// Names are compared as the document spells them, prefix included: an element written "nfe:det"
// is not "det" (its nome() is the local name, for messages).
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

struct _xmlNode;
struct _xmlDoc;

namespace arvore {

// An element of a Documento; valid while the Documento lives. A null one answers empty values.
class No {
public:
    No() = default;
    explicit No(_xmlNode* n) : n_(n) {}

    bool nulo() const { return n_ == nullptr; }
    explicit operator bool() const { return n_ != nullptr; }
    bool operator==(const No& outro) const { return n_ == outro.n_; }

    // The local name in UTF-8 ("" when null), and whether the element is named that, without a
    // prefix.
    const char* nome() const;
    bool e(const char* nome) const;
    // The element children one after another, and the first child of that name.
    No primeiro() const;
    No proximo() const;
    No filho(const char* nome) const;
    No pai() const;
    // The element's text as XML defines it: its text and CDATA sections joined, comments and
    // instructions left out, references decoded.
    QString texto() const;
    // The attribute's value; nullopt when the element has none of that name.
    std::optional<QString> atributo(const char* nome) const;

    _xmlNode* cru() const { return n_; }

private:
    _xmlNode* n_ = nullptr;
};

class Documento {
public:
    Documento();
    ~Documento();
    Documento(Documento&&) noexcept;
    Documento& operator=(Documento&&) noexcept;

    // Reads bytes in UTF-8, whatever the declaration names. nullopt, with why in Portuguese in
    // *erro, when they are not one whole well-formed document or carry a DOCTYPE.
    static std::optional<Documento> Le(const QByteArray& utf8, QString* erro = nullptr);

    No raiz() const;
    _xmlDoc* cru() const { return doc_.get(); }

private:
    struct Libera {
        void operator()(_xmlDoc* d) const;
    };
    std::unique_ptr<_xmlDoc, Libera> doc_;
};

}  // namespace arvore
