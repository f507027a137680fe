#include "standin_uninfe.h"

#include "platform/clock.h"
#include "platform/digesto_xml.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <algorithm>

namespace standin {

namespace {

QString pastaDe(const QString& linha)
{
    const QString v = linha.trimmed();
    return v.isEmpty() ? QString() : fs::Folder(fs::FromWindowsPath(v));
}

bool soDigitos(const QString& s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QByteArray esc(const QString& s)
{
    return s.toHtmlEscaped().toUtf8();
}

}  // namespace

QByteArray AgoraIso()
{
    return clk::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "-03:00";
}

QByteArray ValorTag(const QByteArray& xml, const QByteArray& tag)
{
    const QByteArray abre = "<" + tag + ">";
    const int i = xml.indexOf(abre);
    if (i < 0)
        return {};
    const int j = xml.indexOf("</" + tag + ">", i);
    return j < 0 ? QByteArray() : xml.mid(i + abre.size(), j - i - abre.size());
}

void LiberaProcessamentoStandIn(StandInUniNfe& s, const QString& arquivo, const QByteArray& elemento,
                                const QByteArray& assinado)
{
    if (s.pastas().enviados.isEmpty())
        return;
    const QString emProc = s.pastas().enviados + "EmProcessamento/" + arquivo;
    const auto atual = fs::FileExists(emProc) ? text::ReadAllBytes(fs::Resolve(emProc)) : std::nullopt;
    if (atual && DigestoStandIn(*atual, elemento) == DigestoStandIn(assinado, elemento))
        fs::DeleteFile(emProc);
}

QByteArray DigestoStandIn(const QByteArray& xml, const QByteArray& elemento)
{
    // Signed as a signer signs: the element's canonical form, as the Transform it declares says.
    if (const QByteArray c14n = digesto::DigestoElemento(xml, elemento); !c14n.isEmpty())
        return c14n;
    const int i = xml.indexOf("<" + elemento + " ");
    const QByteArray fecho = "</" + elemento + ">";
    const int j = i < 0 ? -1 : xml.indexOf(fecho, i);
    if (j < 0)
        return {};
    return QCryptographicHash::hash(xml.mid(i, j + fecho.size() - i), QCryptographicHash::Sha1).toBase64();
}

QByteArray AssinaStandIn(const QByteArray& xml, const QByteArray& elemento, const QByteArray& raiz)
{
    const QByteArray digesto = DigestoStandIn(xml, elemento);
    const int fim = xml.lastIndexOf("</" + raiz + ">");
    if (digesto.isEmpty() || fim < 0 || xml.contains("<Signature"))
        return xml;
    const int abre = xml.indexOf("<" + elemento + " ");
    const int id = xml.indexOf("Id=\"", abre);
    const int fimId = id < 0 ? -1 : xml.indexOf('"', id + 4);
    const QByteArray uri = fimId < 0 ? QByteArray() : "#" + xml.mid(id + 4, fimId - id - 4);
    const QByteArray assinatura =
        "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
        "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
        "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
        "<Reference URI=\"" + uri + "\"><Transforms>"
        "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
        "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
        "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
        "<DigestValue>" + digesto + "</DigestValue></Reference></SignedInfo>"
        "<SignatureValue>c3RhbmRpbg==</SignatureValue><KeyInfo><X509Data>"
        "<X509Certificate>c3RhbmRpbg==</X509Certificate></X509Data></KeyInfo></Signature>";
    return xml.left(fim) + assinatura + xml.mid(fim);
}

QByteArray EventoAssinadoStandIn(const QByteArray& pedido, const QByteArray& elemento)
{
    int ini = pedido.indexOf("<" + elemento + " ");
    if (ini < 0)
        ini = pedido.indexOf("<" + elemento + ">");
    const QByteArray fecho = "</" + elemento + ">";
    const int fim = pedido.lastIndexOf(fecho);
    if (ini < 0 || fim < ini)
        return {};
    QByteArray corpo = pedido.mid(ini, fim + fecho.size() - ini);
    corpo.replace("\r\n", "");
    return AssinaStandIn(corpo, "infEvento", elemento);
}

QString MotivoPadrao(const QString& cStat)
{
    static const QHash<QString, QString> textos = {
        {"100", "Autorizado o uso da NF-e"},
        {"103", "Lote recebido com sucesso"},
        {"104", "Lote processado"},
        {"105", "Lote em processamento"},
        {"110", "Uso Denegado"},
        {"204", "Rejeicao: Duplicidade de NF-e"},
        {"205", "NF-e esta denegada na base de dados da SEFAZ"},
        {"301", "Uso Denegado: Irregularidade fiscal do emitente"},
        {"302", "Uso Denegado: Irregularidade fiscal do destinatario"},
        {"303", "Uso Denegado: Destinatario nao habilitado a operar na UF"},
        {"225", "Rejeicao: Falha no Schema XML do lote de NFe"},
        {"539", "Rejeicao: Duplicidade de NF-e, com diferenca na Chave de Acesso"},
    };
    return textos.value(cStat, QStringLiteral("Rejeicao"));
}

bool Denegacao(const QString& cStat)
{
    return cStat == QLatin1String("205") || MotivoPadrao(cStat).startsWith(QLatin1String("Uso Denegado"));
}

std::optional<PastasUniNfe> PastasUniNfe::DeCaminhoNfe(const QString& arquivo)
{
    const auto linhas = text::ReadAllLines(arquivo);
    if (!linhas || linhas->size() < 5)
        return std::nullopt;
    PastasUniNfe p;
    p.envio = pastaDe(linhas->at(0));
    p.retorno = pastaDe(linhas->at(1));
    p.autorizados = pastaDe(linhas->at(2));
    p.validar = pastaDe(linhas->at(3));
    p.enviados = pastaDe(linhas->at(4));
    if (p.envio.isEmpty() || p.retorno.isEmpty())
        return std::nullopt;
    return p;
}

StandInUniNfe::StandInUniNfe(const PastasUniNfe& pastas, QObject* parent) : QObject(parent), pastas_(pastas)
{
    Registra(QStringLiteral("-nfe.xml"), [](StandInUniNfe& s, const Pedido& p) { s.emissao(p); });
    connect(&timer_, &QTimer::timeout, this, [this] { Processa(); });
}

StandInUniNfe::~StandInUniNfe() { timer_.stop(); }

RespostaEmissao StandInUniNfe::Resposta(const QString& chave) const
{
    return porChave_.value(chave, padrao_);
}

void StandInUniNfe::Registra(const QString& sufixo, Tratador t) { Registra(sufixo, QByteArray(), std::move(t)); }

void StandInUniNfe::Registra(const QString& sufixo, const QByteArray& raiz, Tratador t)
{
    for (auto& r : tratadores_)
        if (r.sufixo.compare(sufixo, Qt::CaseInsensitive) == 0 && r.raiz == raiz) {
            r.tratador = std::move(t);
            return;
        }
    tratadores_.push_back({sufixo, raiz, std::move(t)});
}

void StandInUniNfe::RegistraPasta(Pasta pasta, const QString& sufixo, Tratador t)
{
    for (auto& [p, r] : tratadoresPasta_)
        if (p == pasta && r.sufixo.compare(sufixo, Qt::CaseInsensitive) == 0) {
            r.tratador = std::move(t);
            return;
        }
    tratadoresPasta_.emplace_back(pasta, Registro{sufixo, {}, std::move(t)});
}

void StandInUniNfe::atendePasta(Pasta qual, const QString& pasta)
{
    if (pasta.isEmpty() || !fs::FolderExists(pasta))
        return;
    // A file taken away and written again is a new request.
    const QString raiz = fs::Folder(fs::Resolve(pasta));
    for (auto it = vistos_.begin(); it != vistos_.end();)
        it = it->startsWith(raiz) && !QFile::exists(*it) ? vistos_.erase(it) : std::next(it);
    for (const auto& [p, r] : tratadoresPasta_) {
        if (p != qual)
            continue;
        for (const QString& nome : fs::ListFiles(pasta, u'*' + r.sufixo)) {
            const QString caminho = fs::Join(fs::Resolve(pasta), nome);
            if (vistos_.contains(caminho))
                continue;
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            vistos_.insert(caminho);
            Pedido ped;
            ped.pasta = pasta;
            ped.nome = nome;
            ped.sufixo = r.sufixo;
            ped.id = nome.left(nome.size() - r.sufixo.size());
            ped.conteudo = f.readAll();
            atendidos_ << (qual == Pasta::Validar ? QStringLiteral("validar/") : QStringLiteral("emprocessamento/")) + nome;
            const Tratador t = r.tratador;
            t(*this, ped);
        }
    }
}

void StandInUniNfe::Inicia(int intervaloMs)
{
    const clk::TestClock* c = clk::TestClock::active();
    timer_.start(c && c->FastTimers() ? 0 : intervaloMs);
}

void StandInUniNfe::Para() { timer_.stop(); }

void StandInUniNfe::Processa()
{
    atendeEnvio();
    atendeValidar();
    atendeEmProcessamento();
    atendePasta(Pasta::Validar, pastas_.validar);
    atendePasta(Pasta::EmProcessamento, pastas_.enviados.isEmpty() ? QString() : pastas_.enviados + "EmProcessamento/");
    executaAgendados();
}

void StandInUniNfe::Agenda(int segundos, std::function<void()> acao)
{
    agenda_.push_back({clk::Now().toSecsSinceEpoch() + std::max(segundos, 0), std::move(acao)});
}

void StandInUniNfe::executaAgendados()
{
    // Answers scheduled by an answer for "now" run in this same pass.
    for (;;) {
        const qint64 agora = clk::Now().toSecsSinceEpoch();
        auto it = std::find_if(agenda_.begin(), agenda_.end(), [agora](const Agendado& a) { return a.quando <= agora; });
        if (it == agenda_.end())
            return;
        auto acao = std::move(it->acao);
        agenda_.erase(it);
        acao();
    }
}

bool StandInUniNfe::Grava(const QString& caminho, const QByteArray& bytes)
{
    const QString destino = fs::Resolve(caminho);
    const QString pasta = destino.left(destino.lastIndexOf(u'/') + 1);
    if (!pasta.isEmpty() && !fs::FolderExists(pasta) && !fs::CreateFolder(pasta, true))
        return false;
    if (!text::WriteFileAtomic(destino, bytes))
        return false;
    // Written whole in one step (renamed into place): dated as an answer that has settled, so
    // that a reader looking once takes it as the whole it is. A monitor writing in passes is
    // GravaAosPoucos.
    QFile f(destino);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::currentDateTime().addSecs(-5), QFileDevice::FileModificationTime);
    return true;
}

void StandInUniNfe::Retem(const QString& nome, const QByteArray& conteudo, int segundos)
{
    if (pastas_.enviados.isEmpty())
        return;
    const QString caminho = pastas_.enviados + "EmProcessamento/" + nome;
    if (!Grava(caminho, conteudo))
        return;
    vistos_.insert(fs::Resolve(caminho));
    Agenda(segundos, [caminho, conteudo] {
        // Only this request: a later one of the same name, held meanwhile, stays.
        const auto atual = fs::FileExists(caminho) ? text::ReadAllBytes(fs::Resolve(caminho)) : std::nullopt;
        if (atual && *atual == conteudo)
            fs::DeleteFile(caminho);
    });
}

void StandInUniNfe::GravaAosPoucos(const QString& caminho, const QByteArray& bytes, int primeiros)
{
    const QString destino = fs::Resolve(caminho);
    auto escreve = [destino](const QByteArray& parte) {
        QFile f(destino);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(parte);
    };
    escreve(bytes.left(primeiros));
    Agenda(1, [escreve, bytes] { escreve(bytes); });
}

QString StandInUniNfe::ProximoNumero()
{
    ++numero_;
    return QString::number(numero_).rightJustified(15, u'0');
}

QString StandInUniNfe::AnoMes(const QByteArray& nfe, const QString& chave)
{
    const QByteArray dh = ValorTag(nfe, "dhEmi");
    if (dh.size() >= 7 && dh.at(4) == '-')
        return QString::fromLatin1(dh.mid(5, 2) + dh.left(4));
    if (chave.size() >= 6)
        return chave.mid(4, 2) + "20" + chave.mid(2, 2);
    return {};
}

QString StandInUniNfe::Ambiente(const QByteArray& pedido)
{
    const QByteArray tp = ValorTag(pedido, "tpAmb").trimmed();
    return tp == "1" ? QStringLiteral("1") : QStringLiteral("2");
}

QString StandInUniNfe::protocolo(const QString& chave, const QString& cStat, const QString& xMotivo,
                                 const QString& tpAmb, const QByteArray& digVal) const
{
    const QString nProt = QStringLiteral("1") + chave.left(2) + QString::number(numero_).rightJustified(12, u'0');
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>") + tpAmb +
           QStringLiteral("</tpAmb><verAplic>STANDIN-1.0</verAplic>")
           + "<chNFe>" + chave + "</chNFe><dhRecbto>" + QString::fromLatin1(AgoraIso()) + "</dhRecbto><nProt>"
           + nProt + "</nProt>" + (digVal.isEmpty() ? QString() : "<digVal>" + QString::fromLatin1(digVal) + "</digVal>")
           + "<cStat>" + cStat + "</cStat><xMotivo>"
           + QString::fromUtf8(esc(xMotivo)) + "</xMotivo></infProt></protNFe>";
}

QByteArray StandInUniNfe::NfeProcessada(const QByteArray& nfe, const QString& chave, const QString& cStat,
                                        const QString& xMotivo) const
{
    QByteArray corpo = nfe.trimmed();
    if (corpo.startsWith("<?xml")) {
        const int fim = corpo.indexOf("?>");
        corpo = fim < 0 ? QByteArray() : corpo.mid(fim + 2).trimmed();
    }
    if (corpo.isEmpty())
        corpo = "<NFe xmlns=\"" + kNs + "\"/>";
    return kDeclaracao + "<nfeProc versao=\"4.00\" xmlns=\"" + kNs + "\">" + corpo
           + protocolo(chave, cStat, xMotivo, Ambiente(nfe), DigestoStandIn(nfe, "infNFe")).toUtf8() + "</nfeProc>";
}

QStringList StandInUniNfe::semTratador() const
{
    QStringList out;
    for (const QString& nome : fs::ListFiles(pastas_.envio, QStringLiteral("*"))) {
        const bool tem = std::any_of(tratadores_.begin(), tratadores_.end(), [&](const Registro& t) {
            return nome.endsWith(t.sufixo, Qt::CaseInsensitive);
        });
        if (!tem)
            out << nome;
    }
    return out;
}

void StandInUniNfe::atendeEnvio()
{
    if (pastas_.envio.isEmpty() || !fs::FolderExists(pastas_.envio))
        return;
    for (const QString& nome : fs::ListFiles(pastas_.envio, QStringLiteral("*"))) {
        if (std::none_of(tratadores_.begin(), tratadores_.end(),
                         [&](const Registro& t) { return nome.endsWith(t.sufixo, Qt::CaseInsensitive); }))
            continue;
        const QString caminho = fs::Join(fs::Resolve(pastas_.envio), nome);
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        Pedido p;
        p.pasta = pastas_.envio;
        p.nome = nome;
        p.conteudo = f.readAll();
        f.close();
        // The longest matching end wins; among equals, the one that knows the content.
        const Registro* melhor = nullptr;
        for (const auto& t : tratadores_) {
            if (!nome.endsWith(t.sufixo, Qt::CaseInsensitive) || (!t.raiz.isEmpty() && !p.conteudo.contains(t.raiz)))
                continue;
            if (!melhor || t.sufixo.size() > melhor->sufixo.size()
                || (t.sufixo.size() == melhor->sufixo.size() && melhor->raiz.isEmpty()))
                melhor = &t;
        }
        if (!melhor)
            continue;
        p.sufixo = melhor->sufixo;
        p.id = nome.left(nome.size() - melhor->sufixo.size());
        fs::DeleteFile(caminho);  // picked up, as the monitor does
        atendidos_ << QStringLiteral("envio/") + nome;
        const Tratador t = melhor->tratador;
        t(*this, p);
    }
}

void StandInUniNfe::emissao(const Pedido& p)
{
    const QString chave = p.id;
    const RespostaEmissao r = Resposta(chave);
    emAndamento_.insert(chave);
    const QString emProc = pastas_.enviados + "EmProcessamento/" + p.nome;
    // Signed before it is sent, and kept signed while the authority holds it.
    const QByteArray nfe = AssinaStandIn(p.conteudo, "infNFe", "NFe");
    if (!pastas_.enviados.isEmpty())
        Grava(emProc, nfe);
    if (r.etapas <= 0)
        return;  // a monitor that never answers
    if (r.erro) {
        Agenda(r.atraso, [this, chave, r, emProc] {
            Grava(Retorno(chave + "-nfe.err"), text::EncodeCp1252(r.textoErro + "\r\n"));
            fs::DeleteFile(emProc);
        });
        return;
    }
    const QString lote = QString::number(ProximoNumero().toLongLong());
    Agenda(r.atraso, [this, chave, r, nfe, lote] {
        const QString linha = r.linhaLote.isEmpty() ? lote + ";" + QString::fromLatin1(AgoraIso()) : r.linhaLote;
        Grava(Retorno(chave + "-num-lot.txt"), text::EncodeCp1252(linha + "\r\n"));
        if (r.gemeos)
            Grava(Retorno(chave + "-num-lot.xml"),
                  kDeclaracao + "<DadosLoteNfe><NumeroLoteGerado>" + lote.toLatin1() + "</NumeroLoteGerado></DadosLoteNfe>");
        if (r.liberaNoLote)
            tiraDeProcessamento(chave, nfe);
        const QString loteLido = linha.section(u';', 0, 0).trimmed();
        if (r.etapas < 2 || !soDigitos(loteLido))
            return;  // the system asks about a batch number it cannot read; nothing follows
        const QString lote15 = loteLido.rightJustified(15, u'0');
        Agenda(r.atraso, [this, chave, r, nfe, lote15] {
            const QString recibo = ProximoNumero();
            const QString depois = r.textoRecibo.isEmpty() ? recibo + "</nRec><tMed>1</tMed></infRec>" : r.textoRecibo;
            const QByteArray xml = kDeclaracao + "<retEnviNFe versao=\"4.00\" xmlns=\"" + kNs
                                   + "\"><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><cStat>103</cStat><xMotivo>"
                                   + esc(MotivoPadrao("103")) + "</xMotivo><cUF>" + chave.left(2).toLatin1()
                                   + "</cUF><dhRecbto>" + AgoraIso() + "</dhRecbto><infRec><nRec>" + depois.toUtf8()
                                   + (r.textoRecibo.isEmpty() ? QByteArray() : QByteArray("</nRec></infRec>"))
                                   + "</retEnviNFe>";
            Grava(Retorno(lote15 + "-rec.xml"), xml);
            if (r.gemeos)
                Grava(Retorno(lote15 + "-rec.txt"), text::EncodeCp1252(recibo + "\r\n"));
            const QString reciboLido = depois.left(15);
            if (r.etapas < 3 || !soDigitos(reciboLido))
                return;
            Agenda(r.atraso, [this, chave, r, nfe, reciboLido] { escreveResultado(chave, nfe, r, reciboLido); });
        });
    });
}

void StandInUniNfe::escreveResultado(const QString& chave, const QByteArray& nfe, const RespostaEmissao& r,
                                     const QString& recibo)
{
    const bool processado = r.cStatLote == QLatin1String("104");
    const bool autorizada = processado && r.cStat == QLatin1String("100");
    const bool denegada = processado && Denegacao(r.cStat);
    if (autorizada && r.arquiva && r.atrasoArquivo == 0)
        arquiva(chave, nfe, r);  // archived by the time the result shows it
    QByteArray xml = kDeclaracao + "<retConsReciNFe versao=\"4.00\" xmlns=\"" + kNs
                     + "\"><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><nRec>" + recibo.toLatin1()
                     + "</nRec><cStat>" + r.cStatLote.toUtf8() + "</cStat><xMotivo>" + esc(MotivoPadrao(r.cStatLote))
                     + "</xMotivo><cUF>" + chave.left(2).toLatin1() + "</cUF><dhRecbto>" + AgoraIso() + "</dhRecbto>";
    if (processado)
        xml += protocolo(chave, r.cStat, r.xMotivo.isEmpty() ? MotivoPadrao(r.cStat) : r.xMotivo, Ambiente(nfe),
                         DigestoStandIn(nfe, "infNFe"))
                   .toUtf8();
    xml += "</retConsReciNFe>";
    Grava(Retorno(recibo.rightJustified(15, u'0') + "-pro-rec.xml"), xml);
    if (r.gemeos)
        Grava(Retorno(recibo + "-pro-rec.txt"), text::EncodeCp1252(r.cStat + "\r\n"));
    if (r.arquiva && ((autorizada && r.atrasoArquivo > 0) || denegada))
        Agenda(r.atrasoArquivo, [this, chave, nfe, r] { arquiva(chave, nfe, r); });
    tiraDeProcessamento(chave, nfe);
}

void StandInUniNfe::tiraDeProcessamento(const QString& chave, const QByteArray& nfe)
{
    // Only this request: a later one of the key, sent meanwhile, stays there.
    const QString emProc = pastas_.enviados + "EmProcessamento/" + chave + "-nfe.xml";
    const auto emProcesso = fs::FileExists(emProc) ? text::ReadAllBytes(fs::Resolve(emProc)) : std::nullopt;
    if (emProcesso && DigestoStandIn(*emProcesso, "infNFe") == DigestoStandIn(nfe, "infNFe"))
        fs::DeleteFile(emProc);
}

void StandInUniNfe::arquiva(const QString& chave, const QByteArray& nfe, const RespostaEmissao& r)
{
    const QString mes = AnoMes(nfe, chave);
    const QString motivo = r.xMotivo.isEmpty() ? MotivoPadrao(r.cStat) : r.xMotivo;
    if (r.cStat == QLatin1String("100"))
        Grava(pastas_.autorizados + mes + "/" + chave + "-procNFe.xml", NfeProcessada(nfe, chave, r.cStat, motivo));
    else if (Denegacao(r.cStat))
        Grava(pastas_.enviados + "Denegados/" + mes + "/" + chave + "-den.xml", NfeProcessada(nfe, chave, r.cStat, motivo));
}

void StandInUniNfe::atendeValidar()
{
    if (pastas_.validar.isEmpty() || !fs::FolderExists(pastas_.validar))
        return;
    for (const QString& nome : fs::ListFiles(pastas_.validar, QStringLiteral("*-nfe.xml"))) {
        const QString caminho = fs::Join(fs::Resolve(pastas_.validar), nome);
        if (vistos_.contains(caminho))
            continue;
        vistos_.insert(caminho);
        const QString chave = nome.left(nome.size() - 8);
        const RespostaEmissao r = Resposta(chave);
        atendidos_ << QStringLiteral("validar/") + nome;
        if (r.etapas <= 0 || r.erro)
            continue;  // never validated
        Agenda(r.atraso, [this, caminho, nome] {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly))
                return;
            const QByteArray bytes = f.readAll();
            f.close();
            // Validated and signed (the stand-in only moves it), never transmitted.
            if (Grava(pastas_.validar + "Validado/" + nome, bytes))
                fs::DeleteFile(caminho);
            vistos_.remove(caminho);
        });
    }
}

void StandInUniNfe::atendeEmProcessamento()
{
    const QString pasta = pastas_.enviados + "EmProcessamento/";
    if (pastas_.enviados.isEmpty() || !fs::FolderExists(pasta))
        return;
    for (const QString& nome : fs::ListFiles(pasta, QStringLiteral("*-nfe.xml"))) {
        const QString chave = nome.left(nome.size() - 8);
        const QString caminho = fs::Join(fs::Resolve(pasta), nome);
        if (emAndamento_.contains(chave) || vistos_.contains(caminho))
            continue;
        vistos_.insert(caminho);
        atendidos_ << QStringLiteral("emprocessamento/") + nome;
        const RespostaEmissao r = Resposta(chave);
        if (r.etapas <= 0 || r.erro || r.cStatLote != QLatin1String("104"))
            continue;
        // Fetched again: archived as its result says, and taken out of processing.
        Agenda(r.atraso, [this, caminho, chave, r] {
            QFile f(caminho);
            if (!f.open(QIODevice::ReadOnly))
                return;
            const QByteArray nfe = f.readAll();
            f.close();
            if (r.arquiva)
                arquiva(chave, nfe, r);
            fs::DeleteFile(caminho);
            vistos_.remove(caminho);
        });
    }
}

}  // namespace standin

namespace standin {

void StandInUniNfe::RegistraNaAutoridade(const QString& chave, const QByteArray& procEvento)
{
    const QByteArray seq = ValorTag(procEvento, "nSeqEvento");
    Grava(BaseSefaz(chave + u'_' + QString::fromLatin1(ValorTag(procEvento, "tpEvento")) + u'_' +
                    QString::fromLatin1(seq).rightJustified(2, u'0') + QStringLiteral(".xml")),
          procEvento);
}

QList<QByteArray> StandInUniNfe::RegistradosNaAutoridade(const QString& chave) const
{
    QList<QByteArray> lista;
    const QString base = BaseSefaz(QString());
    for (const QString& nome : fs::ListFiles(base, chave + QStringLiteral("_*.xml")))
        if (const auto e = text::ReadAllBytes(fs::Join(base, nome)))
            lista << (e->startsWith("<?xml") ? e->mid(e->indexOf("?>") + 2).trimmed() : e->trimmed());
    return lista;
}

}  // namespace standin
