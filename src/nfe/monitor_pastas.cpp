#include "nfe/monitor_pastas.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <mutex>

#include "invoice/chave_acesso.h"
#include "nfe/esquema_pedido.h"
#include "platform/digesto_xml.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/vb.h"
#include "platform/xml.h"
#include "shell/rotinas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"

namespace nfe {

std::optional<QByteArray> LeRespostaInteira(const QString& caminho)
{
    if (caminho.isEmpty())
        return std::nullopt;
    return text::ReadAllBytesWithin(fs::Resolve(caminho), kMaiorResposta);
}

bool AlemDaMaiorResposta(const QString& caminho)
{
    if (caminho.isEmpty())
        return false;
    const QFileInfo fi(fs::Resolve(caminho));
    return fi.isFile() && fi.size() > kMaiorResposta;
}

bool CarregaResposta(xml::Document& d, const QString& caminho)
{
    const auto bytes = LeRespostaInteira(caminho);
    if (!bytes) {
        d.LoadUtf8(QByteArray());  // what was loaded before is no reading of this file
        return false;
    }
    return d.LoadBytes(*bytes);
}

bool ChaveValida(const QString& chave) { return saida::FormaChaveAcesso(chave); }

QString Numero15(const QString& numero)
{
    return vb::Format(numero, QStringLiteral("000000000000000"));
}

QString ArquivoLote(const QString& chave) { return Var.PastaRetorno + chave + "-num-lot.txt"; }
QString ArquivoLoteXml(const QString& chave) { return Var.PastaRetorno + chave + "-num-lot.xml"; }
QString ArquivoErroNfe(const QString& chave) { return Var.PastaRetorno + chave + "-nfe.err"; }
QString ArquivoPedidoNfe(const QString& chave) { return fs::Folder(Var.PastaEnvio) + chave + "-NFE.xml"; }
QString ArquivoRecibo(const QString& lote) { return Var.PastaRetorno + Numero15(lote) + "-rec.xml"; }
QString ArquivoReciboTxt(const QString& lote) { return Var.PastaRetorno + Numero15(lote) + "-rec.txt"; }
QString ArquivoResultado(const QString& recibo) { return Var.PastaRetorno + Numero15(recibo) + "-pro-rec.xml"; }
QString ArquivoResultadoTxt(const QString& recibo) { return Var.PastaRetorno + recibo + "-pro-rec.txt"; }

QString PastaMesAutorizados(const QString& anoMes) { return fs::Folder(Var.PastaAutorizados + anoMes); }

QString ArquivoAutorizado(const QString& anoMes, const QString& chave)
{
    return PastaMesAutorizados(anoMes) + chave + "-procNFe.xml";
}

QString RespostaAutorizadoraGuardada(const QString& chave)
{
    const QString k = chave.trimmed();
    if (Var.PastaDados.isEmpty() || !ChaveValida(k))
        return {};
    // One folder per month of the key (its YYMM), as the monitor files by month: a look-up
    // costs what a month holds, not what the years hold.
    return fs::Join(fs::Join(fs::Join(Var.PastaDados, QStringLiteral("RespostasAutorizadoras")), k.mid(2, 4)),
                    k + QStringLiteral("-pro-rec.xml"));
}

// The owner's copy is written whole, and once unless substitui tells the one kept is to give way:
// the first answer read is the authority's, and a later reading of the same answer changes
// nothing.
static bool GuardaCopiaDoDono(const QString& guardada, const QByteArray& xml,
                              const std::function<bool(const QString&)>& substitui = {})
{
    if (guardada.isEmpty() || xml.trimmed().isEmpty())
        return false;
    if (fs::FileExists(guardada) && !(substitui && substitui(fs::Resolve(guardada))))
        return true;
    const QString pasta = QFileInfo(guardada).path();
    if (!fs::FolderExists(pasta))
        fs::CreateFolder(pasta, true);
    return text::WriteFileAtomic(guardada, xml);
}

void GuardaRespostaAutorizadora(const QByteArray& xml, const QString& chave)
{
    GuardaCopiaDoDono(RespostaAutorizadoraGuardada(chave), xml);
}

namespace {

// An element's name without the prefix a signer may give it.
QString NomeLocal(const xml::Node& n) { return n.name().section(u':', -1); }

xml::Node Filho(const xml::Node& pai, const QString& nome)
{
    for (const xml::Node& n : pai.children())
        if (NomeLocal(n) == nome)
            return n;
    return {};
}

}  // namespace

bool EventoInteiro(const QByteArray& xml, const QString& chave)
{
    const QString k = chave.trimmed();
    xml::Document d;
    if (!ChaveValida(k) || xml.trimmed().isEmpty() || !d.LoadUtf8(xml))
        return false;
    const xml::Node raiz = d.root();
    const QString nome = NomeLocal(raiz);
    if (!nome.startsWith(QLatin1String("procEvento")))
        return false;
    const QString tipo = nome.mid(10);
    if (tipo != QLatin1String("NFe") && tipo != QLatin1String("CTe") && tipo != QLatin1String("MDFe"))
        return false;
    // The NF-e's elements carry no suffix; the transport documents' carry their kind.
    const QString sufixo = tipo == QLatin1String("NFe") ? QString() : tipo;
    const xml::Node pedido = Filho(Filho(raiz, QStringLiteral("evento") + sufixo), QStringLiteral("infEvento"));
    const xml::Node resposta = Filho(Filho(raiz, QStringLiteral("retEvento") + sufixo), QStringLiteral("infEvento"));
    if (pedido.isNull() || resposta.isNull())
        return false;
    const QString elementoChave = QStringLiteral("ch") + tipo;
    const QString chaveResposta = Filho(resposta, elementoChave).text().trimmed();
    return Filho(pedido, elementoChave).text().trimmed() == k && (chaveResposta.isEmpty() || chaveResposta == k) &&
           !Filho(resposta, QStringLiteral("cStat")).text().trimmed().isEmpty();
}

static bool EventoGuardadoInteiro(const QString& caminho, const QString& chave)
{
    const auto bytes = LeRespostaInteira(caminho);
    return bytes && EventoInteiro(*bytes, chave);
}

QString EventoRegistradoGuardado(const QString& chave, const QString& nome)
{
    const QString k = chave.trimmed();
    if (Var.PastaDados.isEmpty() || !ChaveValida(k) || nome.isEmpty() || nome.contains(u'/') || nome.contains(u'\\'))
        return {};
    return fs::Join(fs::Join(fs::Join(Var.PastaDados, QStringLiteral("RespostasEventos")), k.mid(2, 4)), nome);
}

bool GuardaEventoRegistrado(const QByteArray& procEvento, const QString& chave, const QString& nome,
                            const std::function<bool(const QByteArray&)>& confere)
{
    if (!EventoInteiro(procEvento, chave) || (confere && !confere(procEvento)))
        return false;
    // A copy an earlier version made of the answer alone, or of an event this one refuses, gives
    // way to the event.
    return GuardaCopiaDoDono(EventoRegistradoGuardado(chave, nome), procEvento, [&](const QString& guardada) {
        const auto bytes = LeRespostaInteira(guardada);
        return !bytes || !EventoInteiro(*bytes, chave) || (confere && !confere(*bytes));
    });
}

QString RecusaEventoDoPedido(const QByteArray& procEvento, const PedidoDoEvento& pedido)
{
    xml::Document d;
    if (procEvento.trimmed().isEmpty() || !d.LoadUtf8(procEvento))
        return QStringLiteral("não é um XML legível");
    const xml::Node raiz = d.root();
    const QString tipo = NomeLocal(raiz).mid(10);
    if (!NomeLocal(raiz).startsWith(QLatin1String("procEvento")) ||
        (tipo != QLatin1String("NFe") && tipo != QLatin1String("CTe") && tipo != QLatin1String("MDFe")))
        return QStringLiteral("não é um evento registrado");
    const QString sufixo = tipo == QLatin1String("NFe") ? QString() : tipo;
    const xml::Node evento = Filho(raiz, QStringLiteral("evento") + sufixo);
    const xml::Node inf = Filho(evento, QStringLiteral("infEvento"));
    const xml::Node ret = Filho(Filho(raiz, QStringLiteral("retEvento") + sufixo), QStringLiteral("infEvento"));
    if (inf.isNull() || ret.isNull())
        return QStringLiteral("não traz o evento e a resposta da SEFAZ a ele");
    const auto texto = [](const xml::Node& pai, const char* nome) {
        return Filho(pai, QString::fromLatin1(nome)).text().trimmed();
    };
    const QString elementoChave = QStringLiteral("ch") + tipo;
    const QString chave = Filho(inf, elementoChave).text().trimmed();
    const QString tpEvento = texto(inf, "tpEvento");
    const int nSeq = texto(inf, "nSeqEvento").toInt();
    // Digested as its signer digests it: the event taken alone, with the namespace it is in.
    const QString digesto = QString::fromLatin1(digesto::DigestoElemento(evento.ComoDocumento(), "infEvento"));
    const std::optional<EventoPedido> p = digesto.isEmpty() ? std::nullopt : pedido(chave, tpEvento, nSeq, digesto);
    if (!p)
        return QStringLiteral("o evento %1 da chave %2 não é o que este programa pediu (digesto %3)")
            .arg(tpEvento, chave, digesto);
    const QString autor = texto(inf, "CNPJ").isEmpty() ? texto(inf, "CPF") : texto(inf, "CNPJ");
    if (chave != p->chave || tpEvento != p->tpEvento || nSeq != p->nSeq)
        return QStringLiteral("o evento é %1 nº %2 da chave %3, não o pedido").arg(tpEvento).arg(nSeq).arg(chave);
    if (autor.rightJustified(14, u'0') != p->cnpj.rightJustified(14, u'0'))
        return QStringLiteral("o evento é de outro emitente (%1)").arg(autor);
    if (!p->tpAmb.isEmpty() && texto(inf, "tpAmb") != p->tpAmb)
        return QStringLiteral("o evento é de outro ambiente (%1)").arg(texto(inf, "tpAmb"));
    if (const QString assinado = d.SelectSingleNode(QStringLiteral("//DigestValue")).text().trimmed();
        assinado != digesto)
        return QStringLiteral("a assinatura do evento não é a do seu conteúdo");
    const QString cStat = texto(ret, "cStat");
    if (cStat != QLatin1String("135") && cStat != QLatin1String("136") && cStat != QLatin1String("155"))
        return QStringLiteral("a SEFAZ não registrou o evento (status %1)").arg(cStat);
    if (const QString k = Filho(ret, elementoChave).text().trimmed(); !k.isEmpty() && k != chave)
        return QStringLiteral("a resposta da SEFAZ é de outra chave (%1)").arg(k);
    if (texto(ret, "tpAmb") != texto(inf, "tpAmb"))
        return QStringLiteral("a resposta da SEFAZ é de outro ambiente (%1)").arg(texto(ret, "tpAmb"));
    if (!p->cStat.isEmpty() && (cStat != p->cStat || texto(ret, "nProt") != p->nProt))
        return QStringLiteral("a resposta da SEFAZ (status %1, protocolo %2) não é a recebida (status %3, protocolo %4)")
            .arg(cStat, texto(ret, "nProt"), p->cStat, p->nProt);
    if (const QString esquema = RecusaEsquemaArquivo(procEvento); !esquema.isEmpty())
        return QStringLiteral("não passa no esquema da SEFAZ (%1)").arg(esquema);
    return {};
}

std::optional<std::pair<QString, QString>> RespostaDoEventoLida(const QString& chave, const QString& nome)
{
    for (const bool texto : {false, true}) {
        const QString guardada = RespostaDoEventoGuardada(chave, nome, texto);
        if (guardada.isEmpty() || !fs::FileExists(guardada))
            continue;
        const auto bytes = LeRespostaInteira(guardada);
        if (!bytes)
            continue;
        if (!texto) {
            xml::Document d;
            if (!d.LoadUtf8(*bytes))
                continue;
            // The answer's own status, not its batch's: the one beside the protocol.
            for (const xml::Node& inf : d.SelectNodes(QStringLiteral("//infEvento")))
                if (const QString nProt = inf.child(QStringLiteral("nProt")).text().trimmed(); !nProt.isEmpty())
                    return std::pair(inf.child(QStringLiteral("cStat")).text().trimmed(), nProt);
            continue;
        }
        // The monitor's status line: environment; application; status; reason; key; type; sequence;
        // protocol; moment.
        const QList<QByteArray> linhas = bytes->trimmed().split('\n');
        const QList<QByteArray> campos = linhas.isEmpty() ? QList<QByteArray>() : linhas.last().trimmed().split(';');
        if (campos.size() >= 8)
            return std::pair(QString::fromLatin1(campos.at(2).trimmed()), QString::fromLatin1(campos.at(7).trimmed()));
    }
    return std::nullopt;
}

QString EventoGuardadoExistente(const QString& chave, const QString& nome)
{
    const QString guardado = EventoRegistradoGuardado(chave, nome);
    if (guardado.isEmpty() || !fs::FileExists(guardado))
        return {};
    const QString caminho = fs::Resolve(guardado);
    return EventoGuardadoInteiro(caminho, chave) ? caminho : QString();
}

QString RespostaDoEventoGuardada(const QString& chave, const QString& nome, bool texto)
{
    QString resposta = nome;
    resposta.replace(QLatin1String("procEvento"), QLatin1String("retEvento"), Qt::CaseInsensitive);
    if (resposta == nome)
        return {};
    if (texto && resposta.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        resposta = resposta.chopped(4) + QStringLiteral(".txt");
    return EventoRegistradoGuardado(chave, resposta);
}

void GuardaRespostaDoEvento(const QByteArray& resposta, const QString& chave, const QString& nome)
{
    const bool texto = !resposta.trimmed().startsWith('<');
    GuardaCopiaDoDono(RespostaDoEventoGuardada(chave, nome, texto), resposta);
}

QString ArquivoDaAutorizacao(const QString& anoMes, const QString& chave)
{
    const QString arquivado = ArquivoAutorizado(anoMes, chave.trimmed());
    if (fs::FileExists(arquivado))
        return arquivado;
    if (const QString guardada = RespostaAutorizadoraGuardada(chave); !guardada.isEmpty() && fs::FileExists(guardada))
        return guardada;
    return arquivado;
}

QString ArquivoDenegado(const QString& anoMes, const QString& chave)
{
    return Var.PastaEnviados + "Denegados/" + anoMes + "/" + chave + "-den.xml";
}

QString PastaDenegadas(const QString& relativa)
{
    if (Var.PastaEnviados.isEmpty() || (!relativa.isEmpty() && !relativa.endsWith(u'/')))
        return {};
    for (const QString& parte : relativa.split(u'/', Qt::SkipEmptyParts))
        if (parte == QLatin1String("..") || parte == QLatin1String(".") || parte.contains(u'\\'))
            return {};
    return fs::Folder(fs::Resolve(Var.PastaEnviados + "Denegados/" + relativa));
}

QStringList PastasDenegadas(const QString& relativa)
{
    const QString pasta = PastaDenegadas(relativa);
    if (pasta.isEmpty() || !fs::FolderExists(pasta))
        return {};
    return QDir(pasta).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

QString PastaValidado() { return Var.PastaValidar + "validado/"; }

QString ArquivoValidado(const QString& chave) { return PastaValidado() + chave + "-NFE.xml"; }

QString ArquivoEmProcessamento(const QString& chave)
{
    return Var.PastaEnviados + "emprocessamento/" + chave + "-NFE.xml";
}

QString InicioDaContingencia(const QString& chave)
{
    if (vb::Trim(Var.PastaValidar).isEmpty() || !ChaveValida(chave))
        return {};
    const auto texto = LeRespostaInteira(ArquivoValidado(chave));
    if (!texto)
        return {};
    static const QRegularExpression dhCont(QStringLiteral("<dhCont>([0-9T:+-]{25})</dhCont>"));
    const auto m = dhCont.match(QString::fromUtf8(*texto));
    return m.hasMatch() ? m.captured(1) : QString();
}

void RetiraPedidosParaValidar(const QStringList& chaves)
{
    const QString validar = fs::Folder(Var.PastaValidar);
    if (vb::Trim(Var.PastaValidar).isEmpty())
        return;
    for (const QString& k : chaves)
        for (const QString& p : {validar + k + QStringLiteral("-nfe.xml"),
                                 validar + QStringLiteral("Validado/") + k + QStringLiteral("-nfe.xml")})
            if (fs::FileExists(p))
                fs::DeleteFile(p);
}

void RetiraPedidoEmProcessamento(const QString& chave)
{
    if (vb::Trim(Var.PastaEnviados).isEmpty())
        return;
    const QString antigo =
        fs::Folder(Var.PastaEnviados) + QStringLiteral("EmProcessamento/") + chave + QStringLiteral("-nfe.xml");
    if (fs::FileExists(antigo))
        fs::DeleteFile(antigo);
}

bool RetiraValidadoAutorizado(const QString& chave)
{
    if (vb::Trim(Var.PastaValidar).isEmpty() || !ChaveValida(chave) || !fs::FolderExists(PastaValidado()))
        return true;
    const QString validado = fs::Resolve(ArquivoValidado(chave));
    return !fs::FileExists(validado) || fs::DeleteFile(validado, true);
}

QList<QDate> MesesDoEvento(const QString& chave, const QDate& emissao, const QDate& dia)
{
    QList<QDate> meses;
    if (!ChaveValida(chave))
        return meses;
    const QDate inicio = emissao.isValid() ? emissao : QDate(2000 + chave.mid(2, 2).toInt(), chave.mid(4, 2).toInt(), 1);
    const QDate hoje = dia.isValid() ? dia : clk::Date();
    if (inicio.isValid()) {
        QDate mes(inicio.year(), inicio.month(), 1);
        // A document's events come within months of its emission: the search stops after a year.
        for (int i = 0; i <= 12 && mes <= hoje; ++i, mes = mes.addMonths(1))
            meses << mes;
    }
    const QDate esteMes(hoje.year(), hoje.month(), 1);
    if (!meses.contains(esteMes))
        meses << esteMes;
    return meses;
}

std::optional<QString> ProcuraEventoArquivado(const QString& chave, const QString& nome, const QDate& emissao,
                                              const QDate& outra)
{
    if (!ChaveValida(chave) || Var.PastaAutorizados.isEmpty() || nome.isEmpty())
        return std::nullopt;
    QList<QDate> meses = MesesDoEvento(chave, emissao);
    if (outra.isValid())
        meses << outra;
    for (const QDate& mes : meses) {
        const QString caminho = PastaMesAutorizados(mes.toString(QStringLiteral("MMyyyy"))) + nome;
        if (fs::FileExists(caminho))
            return fs::Resolve(caminho);
    }
    return std::nullopt;
}

namespace {

// What one month folder held of one kind of archive when last listed, and its stamp then.
struct ArquivadosDaPasta {
    bool lida = false;
    QByteArray selo;
    QHash<QString, QString> arquivos;  // key -> path
};

// The readers of several threads take their turns at what is kept.
std::mutex& TravaArquivados()
{
    static std::mutex trava;
    return trava;
}

// By folder and ending; what the year's folders gave together, by ending and the stamp of all.
QHash<QString, ArquivadosDaPasta>& PorPasta()
{
    static QHash<QString, ArquivadosDaPasta> cache;
    return cache;
}
QHash<QString, ArquivadosDaPasta>& PorAno()
{
    static QHash<QString, ArquivadosDaPasta> cache;
    return cache;
}

}  // namespace

QHash<QString, QString> EventosArquivados(const QString& fim, const QDate& hoje, QByteArray* selo)
{
    QHash<QString, QString> arquivados;
    if (selo)
        selo->clear();
    if (Var.PastaAutorizados.isEmpty() || !hoje.isValid() || fim.isEmpty())
        return arquivados;
    const QDate esteMes(hoje.year(), hoje.month(), 1);
    QByteArray selos;
    // Each folder's as its copy (shared, not copied): an entry added to the cache may move the
    // others.
    QList<QHash<QString, QString>> listas;
    std::lock_guard lock(TravaArquivados());
    // A month's folder of years ago is looked at no more.
    if (PorPasta().size() > 512)
        PorPasta().clear();
    for (QDate mes = esteMes.addMonths(-12); mes <= esteMes; mes = mes.addMonths(1)) {
        // The names come as the disk spells them, in the folder as the disk spells it.
        const QString pasta = fs::Folder(fs::Resolve(PastaMesAutorizados(mes.toString(QStringLiteral("MMyyyy")))));
        // Stamped before it is listed: a change made meanwhile gives the next look another stamp.
        const QByteArray s = fs::FolderStamp(pasta);
        selos += QFile::encodeName(pasta) + '\0' + s + '\0';
        ArquivadosDaPasta& a = PorPasta()[pasta + u'\n' + fim];
        if (!a.lida || a.selo != s) {
            a.lida = true;
            a.selo = s;
            a.arquivos.clear();
            for (const QString& nome : fs::ListFiles(pasta, u'*' + fim)) {
                const QString chave = nome.left(44);
                if (nome.size() == chave.size() + fim.size() && ChaveValida(chave))
                    a.arquivos.insert(chave, pasta + nome);
            }
        }
        listas << a.arquivos;
    }
    if (selo)
        *selo = selos;
    // No folder changed since the year's were put together: the same.
    ArquivadosDaPasta& ano = PorAno()[fim];
    if (ano.lida && ano.selo == selos)
        return ano.arquivos;
    // The earliest month's archive when several hold one.
    for (const auto& lista : std::as_const(listas))
        for (auto a = lista.cbegin(); a != lista.cend(); ++a)
            if (!arquivados.contains(a.key()))
                arquivados.insert(a.key(), a.value());
    ano = {true, selos, arquivados};
    return arquivados;
}

int RegistraEventosArquivados(db::Database& banco, const QString& fim, const QDate& hoje,
                              const std::function<QList<GravaArquivado>(const QHash<QString, QString>&)>& candidatos,
                              const QByteArray& contexto)
{
    // The last pass of each kind that recorded nothing and saw nothing change while it ran: what
    // it looked at, and the recordings that failed.
    struct Passagem {
        QByteArray selo;
        QList<GravaArquivado> falhas;
    };
    static QHash<QString, Passagem> passagens;
    static std::mutex trava;
    QByteArray selo;
    const auto arquivados = EventosArquivados(fim, hoje, &selo);
    const QString tipo = fim + u'\n' + banco.path();
    if (arquivados.isEmpty())
        return 0;
    const QByteArray marca = banco.Marca();
    const QByteArray antes = selo + contexto + '\0' + db::DateIso(hoje).toLatin1() + '\0' + marca;
    std::optional<Passagem> ultima;
    {
        std::lock_guard lock(trava);
        if (const auto p = passagens.constFind(tipo); p != passagens.cend())
            ultima = *p;
        passagens.remove(tipo);
    }
    // Nothing changed: the documents picked would be those whose recording failed.
    const QList<GravaArquivado> gravacoes = ultima && ultima->selo == antes ? ultima->falhas : candidatos(arquivados);
    int n = 0;
    QList<GravaArquivado> falhas;
    for (const GravaArquivado& grava : std::as_const(gravacoes)) {
        fs::ProgressStep();  // one step per recording: a window waiting on them answers
        if (grava(banco))
            ++n;
        else
            falhas << grava;
    }
    // Kept only when nothing was recorded and nothing else written meanwhile: the next pass
    // would pick what this one did.
    if (n == 0 && banco.Marca() == marca) {
        std::lock_guard lock(trava);
        passagens.insert(tipo, {antes, falhas});
    }
    return n;
}

QString DigestoAssinatura(const QByteArray& xml, const QString& chave, const QString& prefixo)
{
    if (!ChaveValida(chave) || xml.trimmed().isEmpty())
        return {};
    xml::Document doc;
    if (!doc.LoadUtf8(xml))
        return {};
    // The signature's prefix is the signer's choice: names are matched by their local part.
    const QString caminho = QStringLiteral("//*[local-name()='Reference'][@URI='#%1%2']/*[local-name()='DigestValue']")
                                .arg(prefixo, chave);
    return doc.SelectSingleNode(caminho).text().trimmed();
}

bool PedidoNoMonitor(const QString& nome, bool (*doPrograma)(const QString& caminho))
{
    if (nome.trimmed().isEmpty())
        return false;
    auto existe = [&nome, doPrograma](const QString& pasta, const QString& sub) {
        if (pasta.isEmpty())
            return false;
        const QString caminho = fs::Folder(pasta) + sub + nome;
        return fs::FileExists(caminho) && !(doPrograma && doPrograma(caminho));
    };
    return existe(Var.PastaEnvio, {}) || existe(Var.PastaEnviados, QStringLiteral("emprocessamento/")) ||
           existe(Var.PastaAutorizados, QStringLiteral("emprocessamento/"));
}

QString DigestoPedidoAssinado(const QString& chave)
{
    return DigestoPedidoAssinado(chave, chave + QStringLiteral("-NFE.xml"), QStringLiteral("NFe"));
}

QString DigestoPedidoAssinado(const QString& chave, const QString& pedido, const QString& prefixo)
{
    if (!ChaveValida(chave) || pedido.isEmpty())
        return {};
    QStringList caminhos;
    if (!Var.PastaEnviados.isEmpty())
        caminhos << fs::Folder(Var.PastaEnviados) + QStringLiteral("emprocessamento/") + pedido;
    if (!Var.PastaAutorizados.isEmpty())
        caminhos << fs::Folder(Var.PastaAutorizados) + QStringLiteral("emprocessamento/") + pedido;
    for (const QString& c : caminhos) {
        if (!fs::FileExists(c))
            continue;
        if (const auto bytes = LeRespostaInteira(c))
            if (const QString d = DigestoAssinatura(*bytes, chave, prefixo); !d.isEmpty())
                return d;
    }
    return {};
}

QString CampoLote(const QString& linha) { return linha.section(u';', 0, 0); }

QString CampoRecibo(const QString& linha)
{
    const QStringList f = linha.split(QStringLiteral("<nRec>"));
    return f.size() > 1 ? f.at(1).left(15) : QString();
}

QStringList CamposResultado(const QString& linha) { return linha.split(QStringLiteral("<cStat>")); }

std::optional<QString> UltimaLinha(const QString& caminho)
{
    // Read line by line to its end: a file past any answer's size is none.
    if (AlemDaMaiorResposta(caminho))
        return std::nullopt;
    return text::LastLine(caminho);
}

std::optional<QString> LinhaDoLote(const QString& chave) { return UltimaLinha(ArquivoLote(chave)); }
std::optional<QString> LinhaDoRecibo(const QString& lote) { return UltimaLinha(ArquivoRecibo(lote)); }
std::optional<QString> LinhaDoResultado(const QString& recibo) { return UltimaLinha(ArquivoResultado(recibo)); }
std::optional<QByteArray> Resultado(const QString& recibo)
{
    return LeRespostaInteira(ArquivoResultado(recibo));
}

namespace {

QString ArquivoNumerosLidos(const QString& chave)
{
    if (Var.PastaDados.isEmpty())
        return {};
    return settings::AsFolder(Var.PastaDados) + QStringLiteral("respostasnfe/") + chave + QStringLiteral(".txt");
}

bool SoNumero(const QString& s) { return !s.isEmpty() && rotinas::SoDigitos(s, s.size()); }

// The result files of the receipt a batch's receipt answer names; none while that answer is
// not there or names no number.
QStringList ResultadoDoReciboMonPastas(const QString& lote)
{
    const auto recibo = LeRespostaInteira(ArquivoRecibo(lote));
    const QString numero = recibo ? CampoRecibo(QString::fromUtf8(*recibo)).trimmed() : QString();
    if (!SoNumero(numero))
        return {};
    return {ArquivoResultado(numero), ArquivoResultadoTxt(numero), Var.PastaRetorno + Numero15(numero) + "-pro-rec.err"};
}

}  // namespace

void GuardaNumeroLido(const QString& chave, const QString& numero)
{
    const QString arquivo = ArquivoNumerosLidos(chave);
    if (!ChaveValida(chave) || arquivo.isEmpty() || !SoNumero(numero.trimmed()))
        return;
    QStringList linhas = text::ReadAllLines(arquivo).value_or(QStringList());
    if (linhas.contains(numero.trimmed()))
        return;
    linhas << numero.trimmed();
    fs::CreateFolder(QFileInfo(arquivo).absolutePath(), true);
    text::WriteFileAtomic(arquivo, linhas.join(QStringLiteral("\r\n")).toUtf8());
}

void EsqueceNumerosLidos(const QString& chave)
{
    const QString arquivo = ArquivoNumerosLidos(chave);
    if (ChaveValida(chave) && !arquivo.isEmpty() && fs::FileExists(arquivo))
        fs::DeleteFile(arquivo);
}

QStringList RespostasEmissao(const QString& chave, const QString& fimErro)
{
    if (!ChaveValida(chave) || Var.PastaRetorno.isEmpty())
        return {};
    QStringList caminhos = {ArquivoLote(chave), ArquivoLoteXml(chave), Var.PastaRetorno + chave + fimErro};
    // The numbers the follow-up read (and whose files it removed) name the receipt and result
    // files of the earlier request that may have come after its wait.
    for (const QString& lido : text::ReadAllLines(ArquivoNumerosLidos(chave)).value_or(QStringList())) {
        const QString n = lido.trimmed();
        if (!SoNumero(n))
            continue;
        caminhos << ArquivoRecibo(n) << ArquivoReciboTxt(n) << Var.PastaRetorno + Numero15(n) + "-rec.err"
                 << ArquivoResultado(n) << ArquivoResultadoTxt(n) << Var.PastaRetorno + Numero15(n) + "-pro-rec.err";
        // A batch number read before its receipt came: the receipt that came after the wait
        // names the result it leads to.
        caminhos << ResultadoDoReciboMonPastas(n);
    }
    // The batch the earlier answer names leads to its receipt, the receipt to its result.
    const QString lote = CampoLote(UltimaLinha(ArquivoLote(chave)).value_or(QString())).trimmed();
    if (SoNumero(lote)) {
        caminhos << ArquivoRecibo(lote) << ArquivoReciboTxt(lote) << Var.PastaRetorno + Numero15(lote) + "-rec.err";
        caminhos << ResultadoDoReciboMonPastas(lote);
    }
    QStringList presentes;
    for (const QString& c : caminhos)
        if (fs::FileExists(c))
            presentes << fs::Resolve(c);
    presentes.removeDuplicates();  // a number read may also be the one a receipt names
    return presentes;
}

int ApagaArquivos(const QStringList& caminhos)
{
    int n = 0;
    for (const QString& c : caminhos)
        if (fs::FileExists(c) && fs::DeleteFile(fs::Resolve(c)))
            ++n;
    return n;
}

QStringList NomesParaMostrar(const QString& pasta, const QString& padrao)
{
    if (pasta.isEmpty() || !fs::FolderExists(pasta))
        return {};
    return fs::ListFiles(fs::Resolve(pasta), padrao.isEmpty() ? QStringLiteral("*.*") : padrao);
}

bool CopiaArquivado(const QString& arquivo, const QString& destino, bool substitui)
{
    return !arquivo.isEmpty() && fs::FileExists(arquivo) && fs::CopyFile(fs::Resolve(arquivo), destino, substitui);
}

QStringList ArquivosDaPasta(const QString& pasta, const QString& padrao)
{
    if (pasta.isEmpty())
        return {};
    QStringList caminhos;
    for (const QString& nome : fs::ListFiles(pasta, padrao))
        caminhos << fs::Join(pasta, nome);
    return caminhos;
}

void CopiaArquivados(const QStringList& origens, const QString& destino, const AceitaArquivado& aceita,
                     const pacote::Emitente& emitente, ArquivadosCopiados& r)
{
    QList<qsizetype> copia(origens.size(), -1);  // each origin's place in copias; -1 left out, -2 unread
    QStringList aceitas;
    QList<qsizetype> deAceita;
    for (qsizetype i = 0; i < origens.size(); ++i) {
        const QString& origem = origens[i];
        if (aceita) {
            const std::optional<bool> aceito = aceita(origem);
            if (!aceito) {
                copia[i] = -2;
                continue;
            }
            if (!*aceito)
                continue;
        }
        aceitas << origem;
        deAceita << i;
    }
    QList<QByteArray> conferidos;
    const QList<pacote::Recusado> recusados = pacote::ConfereNaSaida(aceitas, emitente, nullptr, &conferidos);
    r.recusados << recusados;
    QList<fs::FileCopy> copias;
    QList<QByteArray> conferido;
    for (qsizetype j = 0; j < aceitas.size(); ++j) {
        if (conferidos[j].isEmpty())
            continue;  // refused
        copia[deAceita[j]] = copias.size();
        copias.append({aceitas[j], fs::Join(destino, QFileInfo(fs::FromWindowsPath(aceitas[j])).fileName())});
        conferido << conferidos[j];
    }
    const QList<bool> pousou = fs::CopyFiles(copias);
    // The copy read the sources again: only what the exit read goes.
    QList<bool> copiado = pousou;
    r.alterados << pacote::ConfereCopias(copias, conferido, copiado);
    for (qsizetype i = 0; i < origens.size(); ++i) {
        if (copia[i] >= 0 && copiado[copia[i]])
            r.copiados << copias[copia[i]].target;
        else if (copia[i] >= 0 && pousou[copia[i]])
            continue;  // changed after the check, in r.alterados
        else if (copia[i] != -1)
            r.falhas << origens[i];
    }
}

std::optional<bool> TipoDaNotaArquivada(const QString& caminho, const QString& tipo)
{
    if (tipo == QLatin1String("2"))
        return true;
    text::TextReader leitor;
    if (!leitor.open(caminho))
        return std::nullopt;
    while (!leitor.AtEnd()) {
        const QString linha = leitor.LineInput();
        const qsizetype fim = linha.indexOf(QLatin1String("</tpNF>"));
        if (fim == 0)
            return false;  // what comes before it is a line end
        if (fim > 0)
            return QString(linha.at(fim - 1)) == tipo;
    }
    if (leitor.failed())
        return std::nullopt;
    return false;
}

int ApagaRespostasEmissao(const QString& chave, const QString& fimErro)
{
    const int n = ApagaArquivos(RespostasEmissao(chave, fimErro));
    EsqueceNumerosLidos(chave);
    return n;
}

}  // namespace nfe
