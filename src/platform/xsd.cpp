#include "platform/xsd.h"

#include <QFile>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace xsd {

namespace {

// libxml2 reaches the program's resources through this scheme: a schema's includes are
// resolved against its own address, so "qrc:/xsd/a/b.xsd" including "c.xsd" reads
// "qrc:/xsd/a/c.xsd", which is the resource ":/xsd/a/c.xsd".
int RecursoXsdCasa(const char* uri)
{
    return uri && std::strncmp(uri, "qrc:", 4) == 0;
}

void* RecursoXsdAbre(const char* uri)
{
    QString caminho = QString::fromUtf8(uri + 4);
    while (caminho.startsWith(u'/'))
        caminho.remove(0, 1);
    auto f = std::make_unique<QFile>(QStringLiteral(":/") + caminho);
    if (!f->open(QIODevice::ReadOnly))
        return nullptr;
    return f.release();
}

int RecursoXsdLe(void* contexto, char* buffer, int tamanho)
{
    const qint64 lidos = static_cast<QFile*>(contexto)->read(buffer, tamanho);
    return lidos < 0 ? -1 : int(lidos);
}

int RecursoXsdFecha(void* contexto)
{
    delete static_cast<QFile*>(contexto);
    return 0;
}

void XsdSemMensagem(void*, const char*, ...) {}

// Once per process: the library and the resource scheme. On every thread that checks: the
// library's default of printing its complaints is turned off (the complaints are collected).
void IniciaXsd()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        xmlInitParser();
        xmlRegisterInputCallbacks(RecursoXsdCasa, RecursoXsdAbre, RecursoXsdLe, RecursoXsdFecha);
    });
    xmlSetGenericErrorFunc(nullptr, XsdSemMensagem);
}

QByteArray EnderecoXsd(const QString& esquema)
{
    if (esquema.startsWith(QLatin1String(":/")))
        return "qrc:" + esquema.mid(1).toUtf8();
    return QFile::encodeName(esquema);
}

QString SemEspacos(const char* mensagem)
{
    static const QRegularExpression espaco(QStringLiteral("\\{[^}]*\\}"));
    return QString::fromUtf8(mensagem ? mensagem : "").remove(espaco).simplified();
}

struct EsquemaCompilado {
    xmlSchemaPtr esquema = nullptr;
    QString erro;
};

template <typename Erro>
void ColetaErroEsquema(void* usuario, Erro e)
{
    auto* erros = static_cast<QStringList*>(usuario);
    if (e && e->level >= XML_ERR_ERROR)
        *erros << SemEspacos(e->message);
}

// Compiled at the first use and kept for the process: the schemas are never freed.
const EsquemaCompilado& Compila(const QString& esquema)
{
    static std::mutex trava;
    static std::map<QString, EsquemaCompilado> compilados;
    std::lock_guard<std::mutex> guarda(trava);
    auto it = compilados.find(esquema);
    if (it != compilados.end())
        return it->second;
    IniciaXsd();
    EsquemaCompilado c;
    QStringList erros;
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(EnderecoXsd(esquema).constData());
    if (pc) {
        xmlSchemaSetParserStructuredErrors(pc, &ColetaErroEsquema, &erros);
        c.esquema = xmlSchemaParse(pc);
        xmlSchemaFreeParserCtxt(pc);
    }
    if (!c.esquema)
        c.erro = QStringLiteral("o esquema %1 não pôde ser lido%2").arg(esquema, erros.isEmpty() ? QString() : QStringLiteral(": ") + erros.join(u' '));
    return compilados.emplace(esquema, c).first->second;
}

QString NomeLocal(const xmlNode* n)
{
    return n && n->name ? QString::fromUtf8(reinterpret_cast<const char*>(n->name)) : QString();
}

QStringList CaminhoDe(const xmlNode* n)
{
    QStringList c;
    for (; n && n->type == XML_ELEMENT_NODE; n = n->parent)
        c.prepend(NomeLocal(n));
    return c;
}

bool TemFilhoElemento(const xmlNode* n)
{
    for (const xmlNode* f = n->children; f; f = f->next)
        if (f->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

QString TextoDe(const xmlNode* n)
{
    xmlChar* t = xmlNodeGetContent(n);
    const QString s = QString::fromUtf8(reinterpret_cast<const char*>(t));
    xmlFree(t);
    return s;
}

// The names inside "Expected is ( a )." or "Expected is one of ( a, b )."
QStringList Esperados(const QString& detalhe)
{
    QStringList nomes;
    const qsizetype i = detalhe.indexOf(QLatin1String("Expected is"));
    if (i < 0)
        return nomes;
    const qsizetype abre = detalhe.indexOf(u'(', i);
    const qsizetype fecha = detalhe.indexOf(u')', abre);
    if (abre < 0 || fecha < 0)
        return nomes;
    static const QRegularExpression nome(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    for (const QString& parte : detalhe.mid(abre + 1, fecha - abre - 1).split(u','))
        if (nome.match(parte.trimmed()).hasMatch())
            nomes << parte.trimmed();
    return nomes;
}

template <typename Erro>
void ColetaErroValidacao(void* usuario, Erro e)
{
    if (!e || e->level < XML_ERR_ERROR)
        return;
    auto* falhas = static_cast<std::vector<Falha>*>(usuario);
    Falha f;
    f.detalhe = SemEspacos(e->message);
    const xmlNode* n = static_cast<const xmlNode*>(e->node);
    const bool atributo = n && n->type == XML_ATTRIBUTE_NODE;
    if (atributo)
        n = n->parent;
    else if (n && n->type != XML_ELEMENT_NODE)
        n = nullptr;
    f.caminho = CaminhoDe(n);
    if (f.detalhe.contains(QLatin1String("Missing child element"))) {
        f.tipo = Falha::Falta;
        f.esperados = Esperados(f.detalhe);
    } else if (f.detalhe.contains(QLatin1String("This element is not expected"))) {
        f.esperados = Esperados(f.detalhe);
        if (f.esperados.isEmpty()) {
            f.tipo = Falha::Sobra;
            f.valor = n && !TemFilhoElemento(n) ? TextoDe(n) : QString();
        } else {
            // What stands there came early: the element expected before it is missing.
            f.tipo = Falha::Falta;
            f.caminho.removeLast();
        }
    } else if (n && !atributo && !TemFilhoElemento(n) && e->code != XML_SCHEMAV_ELEMENT_CONTENT) {
        f.tipo = Falha::Valor;
        f.valor = TextoDe(n);
    }
    falhas->push_back(f);
}

// A validation context per schema and thread, kept for the thread's life: a month's package checks
// tens of thousands of files on each thread, and a context made anew for each file costs the
// allocations of its tables every time. The library starts each validation on a context from
// clean (its error count, depth and identity tables), so one context serves one check after
// another, never two at once.
xmlSchemaValidCtxtPtr ContextoDoFio(xmlSchemaPtr esquema)
{
    struct Contextos {
        std::vector<std::pair<xmlSchemaPtr, xmlSchemaValidCtxtPtr>> porEsquema;
        ~Contextos()
        {
            for (const auto& [e, v] : porEsquema)
                xmlSchemaFreeValidCtxt(v);
        }
    };
    thread_local Contextos contextos;
    for (const auto& [e, v] : contextos.porEsquema)
        if (e == esquema)
            return v;
    xmlSchemaValidCtxtPtr v = xmlSchemaNewValidCtxt(esquema);
    if (v)
        contextos.porEsquema.emplace_back(esquema, v);
    return v;
}

bool ValidaNo(const QString& esquema, xmlDocPtr doc, xmlNodePtr elemento, std::vector<Falha>* falhas)
{
    const EsquemaCompilado& c = Compila(esquema);
    if (!c.esquema) {
        falhas->push_back({Falha::Outra, {}, {}, {}, c.erro});
        return false;
    }
    xmlSchemaValidCtxtPtr v = ContextoDoFio(c.esquema);
    if (!v) {
        falhas->push_back({Falha::Outra, {}, {}, {}, QStringLiteral("sem memória para a validação")});
        return false;
    }
    const std::size_t antes = falhas->size();
    xmlSchemaSetValidStructuredErrors(v, &ColetaErroValidacao, falhas);
    const int rc = elemento ? xmlSchemaValidateOneElement(v, elemento) : xmlSchemaValidateDoc(v, doc);
    // Nothing of this check's complaints is left to the next one's.
    xmlSchemaSetValidStructuredErrors(v, nullptr, nullptr);
    if (rc != 0 && falhas->size() == antes)
        falhas->push_back({Falha::Outra, CaminhoDe(elemento), {}, {},
                           QStringLiteral("a validação pelo esquema %1 falhou (código %2)").arg(esquema).arg(rc)});
    return rc == 0;
}

template <typename F>
void PercorreElementos(xmlNodePtr n, const F& f)
{
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        f(n);
        PercorreElementos(n->children, f);
    }
}

// A reader per thread, kept for the thread's life. The library's dictionaries and hash tables are
// made and freed under one lock of the whole process: a reader made anew for each of a month's
// tens of thousands of files kept the checking threads queued on it. Each reading starts the
// reader from clean.
xmlParserCtxtPtr LeitorDoFio()
{
    struct Leitor {
        xmlParserCtxtPtr ctx = xmlNewParserCtxt();
        ~Leitor()
        {
            if (ctx)
                xmlFreeParserCtxt(ctx);
        }
    };
    thread_local Leitor leitor;
    return leitor.ctx;
}

}  // namespace

struct Documento::Dados {
    xmlDocPtr doc = nullptr;
    QString erro;
};

Documento::Documento(const QByteArray& xml) : d_(std::make_unique<Dados>())
{
    IniciaXsd();
    xmlParserCtxtPtr ctx = LeitorDoFio();
    if (!ctx) {
        d_->erro = QStringLiteral("sem memória para ler o XML");
        return;
    }
    // The document keeps names of its own (no dictionary shared with the reader): it may be freed
    // on any thread, and the reader goes on to the next document.
    d_->doc = xmlCtxtReadMemory(ctx, xml.constData(), int(xml.size()), "pedido.xml", nullptr,
                                 XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_COMPACT | XML_PARSE_NODICT);
    if (!d_->doc) {
        const xmlError* e = xmlCtxtGetLastError(ctx);
        d_->erro = e && e->message ? QStringLiteral("linha %1: %2").arg(e->line).arg(SemEspacos(e->message))
                                   : QStringLiteral("não é um XML");
    } else if (!xmlDocGetRootElement(d_->doc)) {
        d_->erro = QStringLiteral("XML sem elemento raiz");
    }
}

Documento::~Documento()
{
    if (d_->doc)
        xmlFreeDoc(d_->doc);
}

arvore::No Documento::Raiz() const { return arvore::No(lido() ? xmlDocGetRootElement(d_->doc) : nullptr); }

bool Documento::lido() const { return d_->doc && xmlDocGetRootElement(d_->doc); }

QString Documento::erroLeitura() const { return d_->erro; }

QString Documento::raiz() const { return lido() ? NomeLocal(xmlDocGetRootElement(d_->doc)) : QString(); }

QString Documento::espacoRaiz() const
{
    const xmlNode* r = lido() ? xmlDocGetRootElement(d_->doc) : nullptr;
    return r && r->ns && r->ns->href ? QString::fromUtf8(reinterpret_cast<const char*>(r->ns->href)) : QString();
}

QString Documento::Texto(const QString& nome) const
{
    if (!lido())
        return {};
    const QByteArray n = nome.toUtf8();
    xmlNodePtr achado = nullptr;
    PercorreElementos(xmlDocGetRootElement(d_->doc), [&](xmlNodePtr e) {
        if (!achado && n == reinterpret_cast<const char*>(e->name))
            achado = e;
    });
    return achado ? TextoDe(achado) : QString();
}

QString Documento::Versao() const
{
    if (!lido())
        return {};
    QString versao;
    PercorreElementos(xmlDocGetRootElement(d_->doc), [&](xmlNodePtr e) {
        if (!versao.isEmpty())
            return;
        if (xmlChar* v = xmlGetNoNsProp(e, reinterpret_cast<const xmlChar*>("versao"))) {
            versao = QString::fromUtf8(reinterpret_cast<const char*>(v)).trimmed();
            xmlFree(v);
        }
    });
    return versao;
}

void Documento::Acrescenta(const QStringList& nomes, const QByteArray& fragmento)
{
    if (!lido())
        return;
    xmlDocPtr frag = xmlReadMemory(fragmento.constData(), int(fragmento.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOBLANKS);
    xmlNodePtr raizFrag = frag ? xmlDocGetRootElement(frag) : nullptr;
    if (!raizFrag) {
        if (frag)
            xmlFreeDoc(frag);
        return;
    }
    std::vector<QByteArray> alvos;
    for (const QString& s : nomes)
        alvos.push_back(s.toUtf8());
    std::vector<xmlNodePtr> onde;
    PercorreElementos(xmlDocGetRootElement(d_->doc), [&](xmlNodePtr e) {
        // Every element of a large request passes here: compared in place, nothing allocated.
        const char* nome = reinterpret_cast<const char*>(e->name);
        if (std::none_of(alvos.begin(), alvos.end(), [nome](const QByteArray& a) { return qstrcmp(a, nome) == 0; }))
            return;
        for (const xmlNode* f = e->children; f; f = f->next)
            if (f->type == XML_ELEMENT_NODE && xmlStrEqual(f->name, raizFrag->name))
                return;
        onde.push_back(e);
    });
    for (xmlNodePtr e : onde)
        xmlAddChild(e, xmlDocCopyNode(raizFrag, d_->doc, 1));
    xmlFreeDoc(frag);
}

bool Documento::Valida(const QString& esquema, std::vector<Falha>* falhas) const
{
    if (!lido()) {
        falhas->push_back({Falha::Outra, {}, {}, {}, d_->erro});
        return false;
    }
    return ValidaNo(esquema, d_->doc, nullptr, falhas);
}

bool Documento::ValidaElemento(const QString& nome, const QString& esquema, std::vector<Falha>* falhas) const
{
    if (!lido()) {
        falhas->push_back({Falha::Outra, {}, {}, {}, d_->erro});
        return false;
    }
    const QByteArray n = nome.toUtf8();
    xmlNodePtr achado = nullptr;
    PercorreElementos(xmlDocGetRootElement(d_->doc), [&](xmlNodePtr e) {
        if (!achado && n == reinterpret_cast<const char*>(e->name))
            achado = e;
    });
    if (!achado) {
        falhas->push_back({Falha::Falta, {raiz()}, {}, {nome}, QStringLiteral("o documento não traz <%1>").arg(nome)});
        return false;
    }
    return ValidaNo(esquema, d_->doc, achado, falhas);
}

bool Documento::ValidaPartes(const QString& aberto, const std::function<QString(const QString&)>& esquemaDe,
                             std::vector<Falha>* falhas) const
{
    if (!lido()) {
        falhas->push_back({Falha::Outra, {}, {}, {}, d_->erro});
        return false;
    }
    const QByteArray nome = aberto.toUtf8();
    std::vector<xmlNodePtr> partes;
    PercorreElementos(xmlDocGetRootElement(d_->doc), [&](xmlNodePtr e) {
        if (nome != reinterpret_cast<const char*>(e->name))
            return;
        for (xmlNodePtr f = e->children; f; f = f->next)
            if (f->type == XML_ELEMENT_NODE)
                partes.push_back(f);
    });
    bool ok = true;
    for (xmlNodePtr p : partes) {
        const QString esquema = esquemaDe(NomeLocal(p));
        if (esquema.isEmpty()) {
            falhas->push_back({Falha::Sobra, CaminhoDe(p), {}, {},
                               QStringLiteral("nenhum esquema conhecido para <%1>").arg(NomeLocal(p))});
            ok = false;
        } else if (!ValidaNo(esquema, d_->doc, p, falhas)) {
            ok = false;
        }
    }
    return ok;
}

QByteArray AssinaturaProvisoria()
{
    return QByteArrayLiteral(
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"#ID\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
        "<DigestValue>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</DigestValue></Reference></SignedInfo>"
        "<SignatureValue>AAAA</SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate>AAAA</X509Certificate></X509Data></KeyInfo></Signature>");
}

bool Carrega(const QString& esquema, QString* erro)
{
    const EsquemaCompilado& c = Compila(esquema);
    if (!c.esquema && erro)
        *erro = c.erro;
    return c.esquema != nullptr;
}

}  // namespace xsd
