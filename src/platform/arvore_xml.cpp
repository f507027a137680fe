#include "platform/arvore_xml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstring>

namespace arvore {

namespace {

bool Elemento(const xmlNode* n)
{
    return n && n->type == XML_ELEMENT_NODE;
}

xmlNode* ProximoElemento(xmlNode* n)
{
    while (n && n->type != XML_ELEMENT_NODE)
        n = n->next;
    return n;
}

const char* Utf8(const xmlChar* s)
{
    return s ? reinterpret_cast<const char*>(s) : "";
}

// Where the reading stopped at a DOCTYPE: the parser is halted before the subset is read, so
// none of its declarations (entities, external references) is ever taken in.
struct LeituraSegura {
    bool doctype = false;
};

void SubconjuntoInterno(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    static_cast<LeituraSegura*>(ctxt->_private)->doctype = true;
    xmlStopParser(ctxt);
}

// What follows the root element when the parser found more: another element (a download
// saved twice into one file) or text.
QString ConteudoAposARaiz(const QByteArray& utf8, qsizetype posicao, const QString& raiz)
{
    qsizetype i = posicao;
    while (i < utf8.size() && (utf8[i] == ' ' || utf8[i] == '\t' || utf8[i] == '\r' || utf8[i] == '\n'))
        ++i;
    if (i < utf8.size() && utf8[i] == '<')
        return QStringLiteral("o arquivo traz mais de um documento seguido (o primeiro é <%1>), e não um só").arg(raiz);
    return QStringLiteral("há texto fora do elemento raiz <%1>").arg(raiz);
}

QString MotivoDoErro(const xmlError* e)
{
    switch (e ? e->code : XML_ERR_INTERNAL_ERROR) {
    case XML_ERR_DOCUMENT_EMPTY: return QStringLiteral("o documento não tem elemento raiz");
    case XML_ERR_TAG_NAME_MISMATCH: return QStringLiteral("marca de fechamento não corresponde à de abertura");
    case XML_ERR_TAG_NOT_FINISHED: return QStringLiteral("o arquivo termina antes de fechar os seus elementos");
    case XML_ERR_DOCUMENT_END: return QStringLiteral("há conteúdo depois do fim do documento");
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY: return QStringLiteral("referência a uma entidade não declarada");
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF: return QStringLiteral("caractere inválido");
    case XML_ERR_LT_IN_ATTRIBUTE:
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_ATTRIBUTE_REDEFINED: return QStringLiteral("atributo inválido");
    default:
        return QStringLiteral("estrutura inválida (%1)").arg(QString::fromUtf8(e && e->message ? e->message : "").trimmed());
    }
}

}  // namespace

const char* No::nome() const
{
    return n_ ? Utf8(n_->name) : "";
}

bool No::e(const char* nome) const
{
    // A prefixed name ("nfe:det") is another name: the authority refuses prefixes in its
    // documents, and a reader never takes such an element for its own.
    return n_ && !(n_->ns && n_->ns->prefix) && std::strcmp(Utf8(n_->name), nome) == 0;
}

No No::primeiro() const
{
    return No(n_ ? ProximoElemento(n_->children) : nullptr);
}

No No::proximo() const
{
    return No(n_ ? ProximoElemento(n_->next) : nullptr);
}

No No::filho(const char* nome) const
{
    for (No c = primeiro(); c; c = c.proximo())
        if (c.e(nome))
            return c;
    return {};
}

No No::pai() const
{
    return No(n_ && Elemento(n_->parent) ? n_->parent : nullptr);
}

QString No::texto() const
{
    if (!n_)
        return {};
    // The usual value: one text child, taken as it stands.
    const xmlNode* c = n_->children;
    if (c && !c->next && (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE))
        return QString::fromUtf8(Utf8(c->content));
    QByteArray junto;
    for (; c; c = c->next)
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
            junto += Utf8(c->content);
    return QString::fromUtf8(junto);
}

std::optional<QString> No::atributo(const char* nome) const
{
    if (!n_)
        return std::nullopt;
    for (const xmlAttr* a = n_->properties; a; a = a->next) {
        if (std::strcmp(Utf8(a->name), nome) != 0)
            continue;
        QByteArray valor;
        for (const xmlNode* t = a->children; t; t = t->next)
            valor += Utf8(t->content);
        return QString::fromUtf8(valor);
    }
    return std::nullopt;
}

void Documento::Libera::operator()(_xmlDoc* d) const
{
    xmlFreeDoc(d);
}

Documento::Documento() = default;
Documento::~Documento() = default;
Documento::Documento(Documento&&) noexcept = default;
Documento& Documento::operator=(Documento&&) noexcept = default;

No Documento::raiz() const
{
    return No(doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr);
}

std::optional<Documento> Documento::Le(const QByteArray& utf8, QString* erro)
{
    auto falha = [erro](const QString& motivo) -> std::optional<Documento> {
        if (erro)
            *erro = motivo;
        return std::nullopt;
    };
    if (utf8.size() > INT_MAX)
        return falha(QStringLiteral("XML inválido: o arquivo é grande demais."));
    std::unique_ptr<xmlParserCtxt, decltype(&xmlFreeParserCtxt)> ctxt(
        xmlCreateMemoryParserCtxt(utf8.constData(), int(utf8.size())), &xmlFreeParserCtxt);
    if (!ctxt)
        return falha(utf8.isEmpty() ? QStringLiteral("XML inválido: o documento não tem elemento raiz.")
                                    : QStringLiteral("XML inválido: memória insuficiente."));
    // Already UTF-8: an encoding the declaration names no longer applies. Nothing of the parser
    // goes to the terminal: the error is told to the caller.
    // Short texts are kept inside their nodes: a note of 20,000 items has a million of them, each
    // otherwise an allocation of its own.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR |
                                      XML_PARSE_NOWARNING | XML_PARSE_COMPACT);
    LeituraSegura seguranca;
    ctxt->sax->internalSubset = &SubconjuntoInterno;
    ctxt->_private = &seguranca;
    xmlParseDocument(ctxt.get());
    Documento d;
    d.doc_.reset(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    if (seguranca.doctype)
        return falha(QStringLiteral("XML inválido: o arquivo traz uma declaração DOCTYPE, que nenhum documento fiscal "
                                    "leva; ele foi recusado sem ser lido."));
    if (d.doc_ && ctxt->wellFormed && d.raiz())
        return d;
    const xmlError* e = xmlCtxtGetLastError(ctxt.get());
    if (e && e->code == XML_ERR_DOCUMENT_END && d.raiz()) {
        const qsizetype posicao =
            ctxt->input ? qsizetype(ctxt->input->consumed) + qsizetype(ctxt->input->cur - ctxt->input->base) : utf8.size();
        return falha(QStringLiteral("XML inválido: %1.")
                         .arg(ConteudoAposARaiz(utf8, posicao, QString::fromUtf8(d.raiz().nome()))));
    }
    if (e && e->line > 0)
        return falha(QStringLiteral("XML inválido (linha %1, coluna %2): %3.").arg(e->line).arg(e->int2).arg(MotivoDoErro(e)));
    return falha(QStringLiteral("XML inválido: %1.").arg(MotivoDoErro(e)));
}

}  // namespace arvore
