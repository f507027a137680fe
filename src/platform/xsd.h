// Checking XML against XML schemas (W3C XML Schema 1.0) over libxml2.
//
// A schema is named by its path: a file, or a resource of the program (":/xsd/..."), whose
// includes and imports are read from beside it, resources included. Each schema is compiled
// once per process and shared; every check has a validation context of its own, so checks may
// run on several threads at once.
//
// Documents are read without the network and without a DTD: no external entity is fetched
// and no entity of a DTD expanded.
#pragma once

#include "platform/arvore_xml.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace xsd {

// One complaint of the validator, about one element.
struct Falha {
    enum Tipo {
        Valor,  // the element's value is not of its type (pattern, length, list of codes)
        Falta,  // a required element is missing where esperados says
        Sobra,  // the element is not allowed where it stands
        Outra,  // anything else (an attribute, a schema missing)
    };
    Tipo tipo = Outra;
    QStringList caminho;    // local names from the root down to the element
    QString valor;          // the element's text (Valor, Sobra)
    QStringList esperados;  // local names the schema expected there (Falta)
    QString detalhe;        // the library's message, namespaces left out
};

// An XML document read for checking.
class Documento {
public:
    explicit Documento(const QByteArray& xml);
    ~Documento();
    Documento(const Documento&) = delete;
    Documento& operator=(const Documento&) = delete;

    bool lido() const;
    QString erroLeitura() const;  // why it could not be read
    QString raiz() const;         // the root element's local name
    QString espacoRaiz() const;   // its namespace
    // The root element, for reading what the document says beside its check from the same
    // reading (null when not read); valid while this lives.
    arvore::No Raiz() const;
    // The text of the first element of that local name, in document order; "" when none.
    QString Texto(const QString& nome) const;
    // The versao attribute of the first element, in document order, that has one (the root of an
    // event or a query, the infCte of a CT-e): the layout the document is written in.
    QString Versao() const;

    // Appends a copy of the root element of fragmento as the last child of every element whose
    // local name is in nomes and that has no child of the fragment's local name yet (what a
    // signer adds later, for a check of the rest).
    void Acrescenta(const QStringList& nomes, const QByteArray& fragmento);

    // The whole document against the schema. False with the complaints in falhas (appended).
    bool Valida(const QString& esquema, std::vector<Falha>* falhas) const;
    // The parts a schema leaves open (xs:any): each element child of every element of local
    // name aberto, against the schema that esquemaDe gives for the child's local name (each
    // child must be a global element of it); a child esquemaDe gives no schema for fails.
    // The first element of that local name, in document order, against the schema (a document
    // kept inside a wrapper: the NF-e inside its nfeProc). False, with a complaint, when there is
    // none.
    bool ValidaElemento(const QString& nome, const QString& esquema, std::vector<Falha>* falhas) const;
    bool ValidaPartes(const QString& aberto, const std::function<QString(const QString&)>& esquemaDe,
                      std::vector<Falha>* falhas) const;

private:
    struct Dados;
    std::unique_ptr<Dados> d_;
};

// An XML-DSig Signature element with every part the signature schema asks for and values that
// mean nothing: what stands in, for a check, for the signature a signer adds later.
QByteArray AssinaturaProvisoria();

// Compiles the schema now (it is otherwise compiled at its first check); false with the
// reason when it cannot be read or compiled.
bool Carrega(const QString& esquema, QString* erro = nullptr);

}  // namespace xsd
