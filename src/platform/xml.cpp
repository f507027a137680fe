#include "platform/xml.h"

#include <QtCore/QFile>
#include <QtCore/QtDebug>
#include <pugixml.hpp>

namespace xml {
namespace {

// A DOCTYPE is kept in the tree (parse_doctype) only to be refused: its entities are never
// expanded nor fetched, and no fiscal document carries one, so a file that does is no such
// document (its entity references would otherwise stay in the text as written).
// parse_fragment keeps what lies outside the root in the tree, so that a file holding more
// than the one document (a download saved twice into one file) can be told and refused.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_fragment | pugi::parse_doctype;

QString Str(const char* s)
{
    return QString::fromUtf8(s);
}

// Why the parsed tree is not one whole document, "" when it is: exactly one element at the
// top, and nothing but blanks, comments and instructions around it.
QString ForaDoDocumento(const pugi::xml_document& doc)
{
    int elementos = 0;
    bool texto = false;
    for (const pugi::xml_node c : doc.children()) {
        if (c.type() == pugi::node_doctype)
            return QStringLiteral("o arquivo traz uma declaração DOCTYPE, que nenhum documento fiscal leva; ele foi "
                                  "recusado sem ser lido");
        if (c.type() == pugi::node_element)
            ++elementos;
        else if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata)
            texto = true;
    }
    if (elementos == 0)
        return QStringLiteral("o documento não tem elemento raiz");
    if (elementos > 1)
        return QStringLiteral("o arquivo traz %1 documentos seguidos (o primeiro é <%2>), e não um só")
            .arg(elementos)
            .arg(Str(doc.document_element().name()));
    if (texto)
        return QStringLiteral("há texto fora do elemento raiz <%1>").arg(Str(doc.document_element().name()));
    return {};
}

QString ParseStatusText(pugi::xml_parse_status status)
{
    switch (status) {
    case pugi::status_out_of_memory: return QStringLiteral("memória insuficiente");
    case pugi::status_unrecognized_tag: return QStringLiteral("marcação não reconhecida");
    case pugi::status_bad_pi: return QStringLiteral("declaração ou instrução de processamento inválida");
    case pugi::status_bad_comment: return QStringLiteral("comentário inválido");
    case pugi::status_bad_cdata: return QStringLiteral("seção CDATA inválida");
    case pugi::status_bad_doctype: return QStringLiteral("DOCTYPE inválido");
    case pugi::status_bad_pcdata: return QStringLiteral("texto inválido");
    case pugi::status_bad_start_element: return QStringLiteral("marca de abertura inválida");
    case pugi::status_bad_attribute: return QStringLiteral("atributo inválido");
    case pugi::status_bad_end_element: return QStringLiteral("marca de fechamento inválida");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("marca de fechamento não corresponde à de abertura");
    case pugi::status_no_document_element: return QStringLiteral("o documento não tem elemento raiz");
    default: return QStringLiteral("erro interno do leitor de XML");
    }
}

pugi::xpath_node_set Select(const pugi::xml_node& node, const QString& xpath, QString* error)
{
    try {
        return node.select_nodes(xpath.toUtf8().constData());
    } catch (const pugi::xpath_exception& e) {
        const QString text = QStringLiteral("Expressão XPath inválida \"%1\": %2").arg(xpath, Str(e.what()));
        if (error)
            *error = text;
        else
            qWarning().noquote() << text;
        return {};
    }
}

std::vector<Node> Nodes(const pugi::xpath_node_set& set)
{
    std::vector<Node> out;
    out.reserve(set.size());
    for (const pugi::xpath_node& x : set)
        if (x.node())
            out.emplace_back(x.node().internal_object());
    return out;
}

}  // namespace

QString Node::name() const
{
    return Str(pugi::xml_node(n_).name());
}

QString Node::text() const
{
    return Str(pugi::xml_node(n_).text().get());
}

QString Node::attribute(const QString& name) const
{
    return Str(pugi::xml_node(n_).attribute(name.toUtf8().constData()).value());
}

Node Node::firstElement() const
{
    pugi::xml_node c = pugi::xml_node(n_).first_child();
    while (c && c.type() != pugi::node_element)
        c = c.next_sibling();
    return Node(c.internal_object());
}

Node Node::nextElement() const
{
    pugi::xml_node c = pugi::xml_node(n_).next_sibling();
    while (c && c.type() != pugi::node_element)
        c = c.next_sibling();
    return Node(c.internal_object());
}

const char* Node::nameUtf8() const
{
    return pugi::xml_node(n_).name();
}

const char* Node::textUtf8() const
{
    return pugi::xml_node(n_).text().get();
}

Node Node::child(const QString& name) const
{
    return Node(pugi::xml_node(n_).child(name.toUtf8().constData()).internal_object());
}

std::vector<Node> Node::children(const QString& name) const
{
    std::vector<Node> out;
    const QByteArray wanted = name.toUtf8();
    for (pugi::xml_node c : pugi::xml_node(n_).children())
        if (c.type() == pugi::node_element && (wanted.isEmpty() || wanted == c.name()))
            out.emplace_back(c.internal_object());
    return out;
}

Node Node::SelectSingleNode(const QString& xpath) const
{
    const std::vector<Node> all = SelectNodes(xpath);
    return all.empty() ? Node() : all.front();
}

std::vector<Node> Node::SelectNodes(const QString& xpath) const
{
    if (!n_)
        return {};
    return Nodes(Select(pugi::xml_node(n_), xpath, nullptr));
}

QByteArray Node::ComoDocumento() const
{
    const pugi::xml_node no(n_);
    if (!no || no.type() != pugi::node_element)
        return {};
    pugi::xml_document sozinho;
    pugi::xml_node copia = sozinho.append_copy(no);
    if (!copia.attribute("xmlns"))
        for (pugi::xml_node a = no.parent(); a; a = a.parent())
            if (const pugi::xml_attribute ns = a.attribute("xmlns")) {
                copia.prepend_attribute("xmlns").set_value(ns.value());
                break;
            }
    struct Saida : pugi::xml_writer {
        QByteArray bytes;
        void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), qsizetype(size)); }
    } saida;
    saida.bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    copia.print(saida, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return saida.bytes;
}

Document::Document() : doc_(std::make_unique<pugi::xml_document>()) {}
Document::~Document() = default;
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;

bool Document::Load(const QByteArray& data, bool utf8)
{
    error_.clear();
    const pugi::xml_parse_result r = doc_->load_buffer(data.constData(), size_t(data.size()), kParseOptions,
                                                       utf8 ? pugi::encoding_utf8 : pugi::encoding_auto);
    if (r) {
        const QString fora = ForaDoDocumento(*doc_);
        if (fora.isEmpty())
            return true;
        error_ = QStringLiteral("XML inválido: %1.").arg(fora);
        doc_->reset();
        return false;
    }
    const QByteArray before = data.left(qsizetype(r.offset));
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    error_ = QStringLiteral("XML inválido (linha %1, coluna %2): %3.")
                 .arg(before.count('\n') + 1)
                 .arg(QString::fromUtf8(before.mid(lineStart)).size() + 1)
                 .arg(ParseStatusText(r.status));
    doc_->reset();
    return false;
}

bool Document::LoadFile(const QString& path)
{
    QFile f(path);
    if (!f.exists()) {
        doc_->reset();
        error_ = QStringLiteral("Arquivo %1 não encontrado.").arg(path);
        return false;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        doc_->reset();
        error_ = QStringLiteral("Não foi possível abrir o arquivo %1.").arg(path);
        return false;
    }
    return Load(f.readAll(), false);
}

bool Document::LoadString(const QString& text)
{
    // Already decoded: any encoding named in the declaration no longer applies.
    return Load(text.toUtf8(), true);
}

bool Document::LoadUtf8(const QByteArray& utf8)
{
    return Load(utf8, true);
}

bool Document::LoadBytes(const QByteArray& data)
{
    return Load(data, false);
}

QString Document::errorText() const
{
    return error_;
}

Node Document::root() const
{
    return Node(doc_->document_element().internal_object());
}

std::vector<Node> Document::SelectNodes(const QString& xpath)
{
    error_.clear();
    return Nodes(Select(*doc_, xpath, &error_));
}

Node Document::SelectSingleNode(const QString& xpath)
{
    const std::vector<Node> all = SelectNodes(xpath);
    return all.empty() ? Node() : all.front();
}

QString Escape(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace xml
