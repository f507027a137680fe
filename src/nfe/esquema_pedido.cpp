#include "nfe/esquema_pedido.h"

#include "nfe/forma_xml.h"
#include "nfe/leiaute_cte.h"
#include "nfe/regras_pedido.h"
#include "platform/text.h"
#include "platform/xsd.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace nfe {

namespace {

// The schemas as the program carries them (data/xsd/, compiled in as resources).
QString EsquemaRecurso(const QString& pasta, const QString& arquivo)
{
    return QStringLiteral(":/xsd/") + pasta + u'/' + arquivo;
}

struct LeiauteXsd {
    QString pasta;                          // the layout's folder
    QHash<QString, QString> raizes;         // root element -> schema
    QHash<QString, QString> modais;         // child of infModal -> schema
    bool eventosAbertos = false;            // detEvento's content checked on its own
    QString sufixoEventos;                  // "_v4.00.xsd": an event's schema is its element's name + this
};

const QHash<QString, LeiauteXsd>& LeiautesXsd()
{
    static const QHash<QString, LeiauteXsd> l = {
        {QStringLiteral("http://www.portalfiscal.inf.br/nfe"),
         {QStringLiteral("nfe-4.00"),
          {{QStringLiteral("NFe"), QStringLiteral("nfe_v4.00.xsd")},
           {QStringLiteral("inutNFe"), QStringLiteral("inutNFe_v4.00.xsd")},
           {QStringLiteral("consSitNFe"), QStringLiteral("consSitNFe_v4.00.xsd")}},
          {},
          false,
          {}}},
        {QStringLiteral("http://www.portalfiscal.inf.br/mdfe"),
         {QStringLiteral("mdfe-3.00"),
          {{QStringLiteral("MDFe"), QStringLiteral("mdfe_v3.00.xsd")},
           {QStringLiteral("eventoMDFe"), QStringLiteral("eventoMDFe_v3.00.xsd")},
           {QStringLiteral("consSitMDFe"), QStringLiteral("consSitMDFe_v3.00.xsd")}},
          {{QStringLiteral("rodo"), QStringLiteral("mdfeModalRodoviario_v3.00.xsd")}},
          true,
          QStringLiteral("_v3.00.xsd")}},
        {QStringLiteral("http://www.portalfiscal.inf.br/cte"),
         {QStringLiteral("cte-4.00"),
          {{QStringLiteral("CTe"), QStringLiteral("cte_v4.00.xsd")},
           {QStringLiteral("eventoCTe"), QStringLiteral("eventoCTe_v4.00.xsd")},
           {QStringLiteral("consSitCTe"), QStringLiteral("consSitCTe_v4.00.xsd")}},
          {{QStringLiteral("rodo"), QStringLiteral("cteModalRodoviario_v4.00.xsd")}},
          true,
          QStringLiteral("_v4.00.xsd")}},
        // A request of layout 3.00 (the CT-e, its events and its status query) meets the 4.00
        // schemas and fails them: the authority refuses that layout since 01/02/2024.
        {QStringLiteral("http://www.gnre.pe.gov.br"),
         {QStringLiteral("gnre-2.00"), {{QStringLiteral("TLote_GNRE"), QStringLiteral("lote_gnre_v2.00.xsd")}}, {}, false, {}}},
    };
    return l;
}

// NF-e events travel in envEvento; the schema is the event type's.
QString EsquemaEventoNfe(const QString& tpEvento)
{
    if (tpEvento == QLatin1String("110111"))
        return QStringLiteral("envEventoCancNFe_v1.00.xsd");
    if (tpEvento == QLatin1String("110110"))
        return QStringLiteral("envCCe_v1.00.xsd");
    return {};
}

// The elements the monitor signs; the request goes out without the signature.
const QStringList kAssinados = {QStringLiteral("NFe"),    QStringLiteral("MDFe"),       QStringLiteral("CTe"),
                                QStringLiteral("evento"), QStringLiteral("eventoMDFe"), QStringLiteral("eventoCTe"),
                                QStringLiteral("inutNFe"), QStringLiteral("inutCTe")};

// The box of tag written in grupo: its label, or its place in the request in plain words.
QString CampoDoElemento(const QString& grupo, const QString& tag)
{
    const QString rotulo = RotuloElemento(grupo, tag);
    if (!rotulo.isEmpty())
        return rotulo;
    return grupo.isEmpty() ? tag : QStringLiteral("%1 do grupo %2").arg(tag, grupo);
}

QString MensagemFalha(const xsd::Falha& f, const QString& quem)
{
    const QString grupoDoNo = f.caminho.size() >= 2 ? f.caminho.at(f.caminho.size() - 2) : QString();
    const QString tag = f.caminho.isEmpty() ? QString() : f.caminho.back();
    QString m;
    switch (f.tipo) {
    case xsd::Falha::Falta: {
        QStringList campos;
        for (const QString& e : f.esperados)
            campos << CampoDoElemento(tag, e);
        m = campos.isEmpty() ? QStringLiteral("Falta um campo exigido %1 no grupo %2.").arg(quem, tag)
                             : QStringLiteral("O campo %1 não foi informado: é exigido %2.")
                                   .arg(campos.join(QStringLiteral(" ou ")), quem);
        break;
    }
    case xsd::Falha::Valor: {
        const QString campo = CampoDoElemento(grupoDoNo, tag);
        m = f.valor.trimmed().isEmpty()
                ? QStringLiteral("O campo %1 não foi informado: é exigido %2.").arg(campo, quem)
                : QStringLiteral("O campo %1 (%2) não está no formato aceito %3.").arg(campo, f.valor, quem);
        break;
    }
    case xsd::Falha::Sobra:
        m = QStringLiteral("O campo %1 não é aceito %2 nesse ponto do documento.").arg(CampoDoElemento(grupoDoNo, tag), quem);
        break;
    case xsd::Falha::Outra:
        m = tag.isEmpty() ? QStringLiteral("O XML não está no formato aceito %1.").arg(quem)
                          : QStringLiteral("O campo %1 não está no formato aceito %2.").arg(CampoDoElemento(grupoDoNo, tag), quem);
        break;
    }
    m += QStringLiteral(" Corrija e tente novamente.");
    QString detalhe = f.detalhe;
    if (!f.caminho.isEmpty())
        detalhe = f.caminho.join(u'/') + QStringLiteral(": ") + detalhe;
    return m + QStringLiteral("\r\r(Detalhe: ") + detalhe + u')';
}

// The schema's refusal alone; its document is released before the rules read the request.
QString RecusaDoEsquema(const QByteArray& xml)
{
    xsd::Documento doc(xml);
    if (!doc.lido())
        return QStringLiteral("O XML gerado não pôde ser lido para a conferência (%1). Nada foi enviado.").arg(doc.erroLeitura());
    const auto& leiautes = LeiautesXsd();
    const auto lt = leiautes.constFind(doc.espacoRaiz());
    QString esquema;
    if (lt != leiautes.cend()) {
        esquema = doc.raiz() == QLatin1String("envEvento") && lt->pasta == QLatin1String("nfe-4.00")
                      ? EsquemaEventoNfe(doc.Texto(QStringLiteral("tpEvento")))
                      : lt->raizes.value(doc.raiz());
    }
    // The authority takes the CT-e only in layout 4.00 since 01/02/2024.
    if (lt != leiautes.cend() && lt->pasta.startsWith(QLatin1String("cte-")) && doc.raiz() == QLatin1String("CTe") &&
        doc.Versao() != VersaoCte())
        return QStringLiteral("O XML gerado (<%1>) está no leiaute \"%2\" do CT-e, que a SEFAZ não aceita: desde "
                              "01/02/2024 só o leiaute 4.00 é autorizado. Nada foi enviado.")
            .arg(doc.raiz(), doc.Versao());
    if (esquema.isEmpty())
        return QStringLiteral("O XML gerado (<%1>) não tem esquema conhecido para a conferência. Nada foi enviado.").arg(doc.raiz());
    const QString quem = lt->pasta == QLatin1String("gnre-2.00") ? QStringLiteral("pelo portal da GNRE")
                                                                   : QStringLiteral("pela SEFAZ");

    doc.Acrescenta(kAssinados, xsd::AssinaturaProvisoria());
    std::vector<xsd::Falha> falhas;
    doc.Valida(EsquemaRecurso(lt->pasta, esquema), &falhas);
    const LeiauteXsd& l = *lt;
    if (!l.modais.isEmpty())
        doc.ValidaPartes(QStringLiteral("infModal"), [&l](const QString& modal) {
            const QString e = l.modais.value(modal);
            return e.isEmpty() ? QString() : EsquemaRecurso(l.pasta, e);
        }, &falhas);
    if (l.eventosAbertos)
        doc.ValidaPartes(QStringLiteral("detEvento"), [&l](const QString& evento) {
            const QString e = EsquemaRecurso(l.pasta, evento + l.sufixoEventos);
            return QFile::exists(e) ? e : QString();
        }, &falhas);
    if (falhas.empty())
        return {};
    // The first complaint is the cause; those after it often follow from it.
    return MensagemFalha(falhas.front(), quem);
}

// A complaint in one line: where, and what the library said.
QString LinhaFalha(const xsd::Falha& f)
{
    return f.caminho.isEmpty() ? f.detalhe : f.caminho.join(u'/') + QStringLiteral(": ") + f.detalhe;
}

}  // namespace

QString RecusaEsquemaArquivo(const QByteArray& xml)
{
    const xsd::Documento doc(xml);
    return RecusaEsquemaArquivo(doc);
}

QString RecusaEsquemaArquivo(const xsd::Documento& doc)
{
    if (!doc.lido())
        return QStringLiteral("não é um XML legível (%1)").arg(doc.erroLeitura());
    const QString raiz = doc.raiz();
    const QString espaco = doc.espacoRaiz();
    const auto lt = LeiautesXsd().constFind(espaco);
    if (lt == LeiautesXsd().cend())
        return QStringLiteral("<%1> fora do leiaute dos documentos fiscais (espaço de nomes \"%2\")").arg(raiz, espaco);
    QString pasta = lt->pasta, esquema, documento, modal;
    QString sufixoEventos = lt->sufixoEventos;
    bool eventos = false;
    if (raiz == QLatin1String("procEventoNFe") && pasta == QLatin1String("nfe-4.00")) {
        if (doc.Texto(QStringLiteral("tpEvento")).trimmed() == QLatin1String("110111"))
            esquema = QStringLiteral("procEventoCancNFe_v1.00.xsd");
    } else if (raiz == QLatin1String("nfeProc") && pasta == QLatin1String("nfe-4.00")) {
        documento = QStringLiteral("NFe");
        esquema = QStringLiteral("nfe_v4.00.xsd");
    } else if (raiz == QLatin1String("procEventoCTe") && pasta == QLatin1String("cte-4.00")) {
        // Only the layout in force has its archive's schema shipped.
        if (doc.Versao() == VersaoCte()) {
            esquema = QStringLiteral("procEventoCTe_v4.00.xsd");
            eventos = true;
        }
    } else if (raiz == QLatin1String("cteProc") && pasta == QLatin1String("cte-4.00")) {
        documento = QStringLiteral("CTe");
        // A CT-e authorised before the 4.00 layout is checked against its own.
        const QString versao = doc.Versao();
        if (versao == QLatin1String("3.00")) {
            pasta = QStringLiteral("cte-3.00");
            esquema = QStringLiteral("cte_v3.00.xsd");
            modal = QStringLiteral("cteModalRodoviario_v3.00.xsd");
        } else if (versao == VersaoCte()) {
            esquema = QStringLiteral("cte_v4.00.xsd");
            modal = lt->modais.value(QStringLiteral("rodo"));
        }
    } else if (raiz == QLatin1String("procEventoMDFe") && pasta == QLatin1String("mdfe-3.00")) {
        esquema = QStringLiteral("procEventoMDFe_v3.00.xsd");
        eventos = true;
    } else if (raiz == QLatin1String("mdfeProc") && pasta == QLatin1String("mdfe-3.00")) {
        documento = QStringLiteral("MDFe");
        esquema = QStringLiteral("mdfe_v3.00.xsd");
        modal = lt->modais.value(QStringLiteral("rodo"));
    }
    if (esquema.isEmpty())
        return QStringLiteral("<%1> versão \"%2\" sem esquema conhecido para a conferência").arg(raiz, doc.Versao());
    std::vector<xsd::Falha> falhas;
    if (documento.isEmpty())
        doc.Valida(EsquemaRecurso(pasta, esquema), &falhas);
    else
        doc.ValidaElemento(documento, EsquemaRecurso(pasta, esquema), &falhas);
    if (!modal.isEmpty())
        doc.ValidaPartes(QStringLiteral("infModal"), [&](const QString& m) {
            return m == QLatin1String("rodo") ? EsquemaRecurso(pasta, modal) : QString();
        }, &falhas);
    if (eventos)
        doc.ValidaPartes(QStringLiteral("detEvento"), [&](const QString& evento) {
            const QString e = EsquemaRecurso(pasta, evento + sufixoEventos);
            return QFile::exists(e) ? e : QString();
        }, &falhas);
    return falhas.empty() ? QString() : LinhaFalha(falhas.front());
}

QString RecusaEsquema(const QByteArray& xml)
{
    const QString recusa = RecusaDoEsquema(xml);
    return recusa.isEmpty() ? RecusaRegras(xml) : recusa;
}

QString RecusaEsquema(const QByteArray& xml, const xml::Document& lido)
{
    const QString recusa = RecusaDoEsquema(xml);
    if (!recusa.isEmpty())
        return recusa;
    // A text the schema's reader took and this one did not is refused as the rules refuse it.
    return lido.root().isNull() ? RecusaRegras(xml) : RecusaRegras(lido.root());
}

bool GravaPedido(const QString& caminho, const QByteArray& xml, QString* erro)
{
    const QString recusa = RecusaEsquema(xml);
    if (!recusa.isEmpty()) {
        if (erro)
            *erro = recusa;
        return false;
    }
    if (text::WriteFileAtomic(caminho, xml))
        return true;
    if (erro)
        *erro = QStringLiteral("Não foi possível gravar ") + caminho;
    return false;
}

}  // namespace nfe
