#include "support/xsd_check.h"

#include "platform/xsd.h"
#include "testpaths.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <memory>
#include <vector>

namespace xsdcheck {

namespace {

// The layout folder of each namespace, and the schema of each root element the system writes.
const QMap<QString, QString> kPastas = {
    {QStringLiteral("http://www.portalfiscal.inf.br/nfe"), QStringLiteral("nfe-4.00")},
    {QStringLiteral("http://www.portalfiscal.inf.br/mdfe"), QStringLiteral("mdfe-3.00")},
    {QStringLiteral("http://www.gnre.pe.gov.br"), QStringLiteral("gnre-2.00")},
    {QStringLiteral("http://www.portalfiscal.inf.br/cte"), QStringLiteral("cte-4.00")},
};
// The CT-e layouts share the namespace: a document of versao 3.00 (a CT-e authorised before the
// 4.00 layout) is checked against the 3.00 schemas.
const QString kCte300 = QStringLiteral("cte-3.00");
const QMap<QString, QString> kRaizes = {
    {QStringLiteral("nfe-4.00/NFe"), QStringLiteral("nfe_v4.00.xsd")},
    {QStringLiteral("nfe-4.00/inutNFe"), QStringLiteral("inutNFe_v4.00.xsd")},
    {QStringLiteral("nfe-4.00/consSitNFe"), QStringLiteral("consSitNFe_v4.00.xsd")},
    {QStringLiteral("mdfe-3.00/MDFe"), QStringLiteral("mdfe_v3.00.xsd")},
    {QStringLiteral("mdfe-3.00/consSitMDFe"), QStringLiteral("consSitMDFe_v3.00.xsd")},
    {QStringLiteral("mdfe-3.00/eventoMDFe"), QStringLiteral("eventoMDFe_v3.00.xsd")},
    {QStringLiteral("gnre-2.00/TLote_GNRE"), QStringLiteral("lote_gnre_v2.00.xsd")},
    {QStringLiteral("cte-3.00/CTe"), QStringLiteral("cte_v3.00.xsd")},
    {QStringLiteral("cte-3.00/eventoCTe"), QStringLiteral("eventoCTe_v3.00.xsd")},
    {QStringLiteral("cte-3.00/consSitCTe"), QStringLiteral("consSitCTe_v3.00.xsd")},
    {QStringLiteral("cte-4.00/CTe"), QStringLiteral("cte_v4.00.xsd")},
    {QStringLiteral("cte-4.00/eventoCTe"), QStringLiteral("eventoCTe_v4.00.xsd")},
    {QStringLiteral("cte-4.00/consSitCTe"), QStringLiteral("consSitCTe_v4.00.xsd")},
    // The events' archives, as the month's packages carry them.
    {QStringLiteral("cte-4.00/procEventoCTe"), QStringLiteral("procEventoCTe_v4.00.xsd")},
    {QStringLiteral("mdfe-3.00/procEventoMDFe"), QStringLiteral("procEventoMDFe_v3.00.xsd")},
};
// The main schemas leave the modal group and the event's detail open (xs:any): their content
// is checked against the modal's or the event's own schema.
const QMap<QString, QString> kModais = {
    {QStringLiteral("mdfe-3.00/rodo"), QStringLiteral("mdfeModalRodoviario_v3.00.xsd")},
    {QStringLiteral("mdfe-3.00/evCancMDFe"), QStringLiteral("evCancMDFe_v3.00.xsd")},
    {QStringLiteral("mdfe-3.00/evEncMDFe"), QStringLiteral("evEncMDFe_v3.00.xsd")},
    {QStringLiteral("cte-3.00/rodo"), QStringLiteral("cteModalRodoviario_v3.00.xsd")},
    {QStringLiteral("cte-3.00/evCancCTe"), QStringLiteral("evCancCTe_v3.00.xsd")},
    {QStringLiteral("cte-3.00/evCCeCTe"), QStringLiteral("evCCeCTe_v3.00.xsd")},
    {QStringLiteral("cte-4.00/rodo"), QStringLiteral("cteModalRodoviario_v4.00.xsd")},
    {QStringLiteral("cte-4.00/evCancCTe"), QStringLiteral("evCancCTe_v4.00.xsd")},
    {QStringLiteral("cte-4.00/evCCeCTe"), QStringLiteral("evCCeCTe_v4.00.xsd")},
};
// The open elements whose children are checked so.
// (The NF-e events spell their detail out in their own schemas.)
bool ElementoAberto(QStringView nome, bool eventos)
{
    return nome == QLatin1String("infModal") || (eventos && nome == QLatin1String("detEvento"));
}

struct Parte {
    QString nome;    // the element
    QString texto;   // a document of its own, in its namespace
};

// Each child of every infModal and detEvento as a document of its own.
std::vector<Parte> PartesModais(const QString& texto, bool eventos)
{
    std::vector<Parte> partes;
    QXmlStreamReader r(texto);
    int nivelModal = -1;  // depth of the open infModal
    int nivel = 0;
    QString buffer;
    std::unique_ptr<QXmlStreamWriter> w;
    QString nome;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
            ++nivel;
            if (w) {
                w->writeStartElement(r.namespaceUri().toString(), r.name().toString());
                w->writeAttributes(r.attributes());
            } else if (nivelModal >= 0 && nivel == nivelModal + 1) {
                buffer.clear();
                nome = r.name().toString();
                w = std::make_unique<QXmlStreamWriter>(&buffer);
                w->writeStartDocument();
                w->writeDefaultNamespace(r.namespaceUri().toString());
                w->writeStartElement(r.namespaceUri().toString(), nome);
                w->writeAttributes(r.attributes());
            } else if (ElementoAberto(r.name(), eventos)) {
                nivelModal = nivel;
            }
            break;
        case QXmlStreamReader::EndElement:
            if (w) {
                w->writeEndElement();
                if (nivel == nivelModal + 1) {
                    w->writeEndDocument();
                    w.reset();
                    partes.push_back({nome, buffer});
                }
            } else if (nivel == nivelModal) {
                nivelModal = -1;
            }
            --nivel;
            break;
        case QXmlStreamReader::Characters:
            if (w && !r.isWhitespace())
                w->writeCharacters(r.text().toString());
            break;
        default:
            break;
        }
    }
    return partes;
}
// NF-e events travel in envEvento, and are archived in procEventoNFe; the schema depends on the
// event type.
const QMap<QString, QString> kEventosNfe = {
    {QStringLiteral("110111"), QStringLiteral("envEventoCancNFe_v1.00.xsd")},
    {QStringLiteral("110110"), QStringLiteral("envCCe_v1.00.xsd")},
};
const QMap<QString, QString> kArquivosEventosNfe = {
    {QStringLiteral("110111"), QStringLiteral("procEventoCancNFe_v1.00.xsd")},
};

// The elements the signing monitor signs, whatever the layout.
const QRegularExpression kFechoAssinado(
    QStringLiteral("</(?:\\w+:)?(?:NFe|MDFe|CTe|evento|eventoMDFe|eventoCTe|inutNFe|inutCTe)>"));

const QString kAssinatura = QString::fromLatin1(xsd::AssinaturaProvisoria());

QString Assina(QString texto)
{
    if (texto.contains(QLatin1String("<Signature")))
        return texto;
    QList<qsizetype> posicoes;
    for (auto it = kFechoAssinado.globalMatch(texto); it.hasNext();)
        posicoes.prepend(it.next().capturedStart());
    for (qsizetype p : posicoes)
        texto.insert(p, kAssinatura);
    return texto;
}

// The schema of the document (a path), or "" with the reason in *erro.
QString EsquemaDe(const QString& texto, QString* erro)
{
    QXmlStreamReader r(texto);
    QString pasta, raiz, tpEvento;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (raiz.isEmpty()) {
            raiz = r.name().toString();
            pasta = kPastas.value(r.namespaceUri().toString());
            if (pasta.isEmpty()) {
                *erro = QStringLiteral("unknown namespace \"%1\" on root <%2>").arg(r.namespaceUri(), raiz);
                return {};
            }
            if (r.attributes().value(QLatin1String("versao")) == QLatin1String("3.00") && pasta == QLatin1String("cte-4.00"))
                pasta = kCte300;
            if (raiz != QLatin1String("envEvento") && raiz != QLatin1String("procEventoNFe") &&
                raiz != QLatin1String("CTe"))
                break;
        } else if (raiz == QLatin1String("CTe")) {
            if (r.name() == QLatin1String("infCte") && r.attributes().value(QLatin1String("versao")) == QLatin1String("3.00"))
                pasta = kCte300;
            break;
        } else if (r.name() == QLatin1String("tpEvento")) {
            tpEvento = r.readElementText().trimmed();
            break;
        }
    }
    if (r.hasError()) {
        *erro = QStringLiteral("not well-formed XML: ") + r.errorString();
        return {};
    }
    if (raiz.isEmpty()) {
        *erro = QStringLiteral("no root element");
        return {};
    }
    const bool nfe = pasta == QLatin1String("nfe-4.00");
    const QString esquema = raiz == QLatin1String("envEvento") && nfe        ? kEventosNfe.value(tpEvento)
                            : raiz == QLatin1String("procEventoNFe") && nfe ? kArquivosEventosNfe.value(tpEvento)
                                                                             : kRaizes.value(pasta + u'/' + raiz);
    if (esquema.isEmpty()) {
        *erro = QStringLiteral("no schema known for root <%1> (event type \"%2\") in %3").arg(raiz, tpEvento, pasta);
        return {};
    }
    const QString caminho = PastaEsquemas() + pasta + u'/' + esquema;
    if (!QFileInfo::exists(caminho)) {
        *erro = QStringLiteral("schema missing: ") + caminho;
        return {};
    }
    return caminho;
}

}  // namespace

QString PastaEsquemas() { return QStringLiteral(NORDELIX_SOURCE_DIR "/data/xsd/"); }

QString Problemas(const QStringList& arquivos)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty())
        return QStringLiteral("xmllint missing (Debian package libxml2-utils; scripts/setup.sh installs it)");
    QTemporaryDir pasta;
    if (!pasta.isValid())
        return QStringLiteral("no temporary folder");
    QStringList problemas;
    QMap<QString, QStringList> porEsquema;  // schema -> signed copies
    QMap<QString, QString> original;        // copy -> file named by the caller
    for (const QString& arquivo : arquivos) {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) {
            problemas << arquivo + QStringLiteral(": cannot be read");
            continue;
        }
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString texto = utf8(f.readAll());
        if (utf8.hasError()) {
            problemas << arquivo + QStringLiteral(": not UTF-8");
            continue;
        }
        QString erro;
        const QString esquema = EsquemaDe(texto, &erro);
        if (esquema.isEmpty()) {
            problemas << arquivo + QStringLiteral(": ") + erro;
            continue;
        }
        const QString copia = pasta.path() + QStringLiteral("/%1-%2").arg(original.size() + 1).arg(QFileInfo(arquivo).fileName());
        QFile c(copia);
        if (!c.open(QIODevice::WriteOnly) || c.write(Assina(texto).toUtf8()) < 0 || !c.flush()) {
            problemas << arquivo + QStringLiteral(": copy not written");
            continue;
        }
        porEsquema[esquema] << copia;
        original[copia] = arquivo;
        const QString camada = QFileInfo(esquema).dir().dirName();
        for (const Parte& parte : PartesModais(texto, camada == QLatin1String("mdfe-3.00") || camada.startsWith(QLatin1String("cte-")))) {
            const QString modal = kModais.value(camada + u'/' + parte.nome);
            if (modal.isEmpty()) {
                problemas << arquivo + QStringLiteral(": no schema for the open content <%1>").arg(parte.nome);
                continue;
            }
            const QString copiaParte = pasta.path() + QStringLiteral("/%1-%2-%3.xml")
                                                          .arg(original.size() + 1)
                                                          .arg(QFileInfo(arquivo).completeBaseName(), parte.nome);
            QFile cp(copiaParte);
            if (!cp.open(QIODevice::WriteOnly) || cp.write(parte.texto.toUtf8()) < 0 || !cp.flush()) {
                problemas << arquivo + QStringLiteral(": modal copy not written");
                continue;
            }
            porEsquema[PastaEsquemas() + camada + u'/' + modal] << copiaParte;
            original[copiaParte] = arquivo + QStringLiteral(" <") + parte.nome + u'>';
        }
    }
    for (auto it = porEsquema.cbegin(); it != porEsquema.cend(); ++it) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout"), QStringLiteral("--schema"), it.key()} + it.value());
        if (!p.waitForFinished(300000)) {
            problemas << QStringLiteral("xmllint did not finish: ") + p.errorString();
            continue;
        }
        if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            continue;
        QString saida = QString::fromUtf8(p.readAll());
        for (auto c = original.cbegin(); c != original.cend(); ++c)
            saida.replace(c.key(), c.value());
        QStringList linhas;
        for (const QString& l : saida.split(u'\n', Qt::SkipEmptyParts))
            if (!l.endsWith(QLatin1String(" validates")))
                linhas << l;
        problemas << QStringLiteral("against %1 (exit %2):\n").arg(QFileInfo(it.key()).fileName()).arg(p.exitCode())
                         + linhas.join(u'\n');
    }
    return problemas.join(u'\n');
}

testing::AssertionResult Valida(const QStringList& arquivos)
{
    const QString problemas = Problemas(arquivos);
    if (problemas.isEmpty())
        return testing::AssertionSuccess() << arquivos.size() << " file(s) valid";
    return testing::AssertionFailure() << problemas.toStdString();
}

}  // namespace xsdcheck
