#include "transport/estado_mdfe.h"

#include "nfe/porta_pacote.h"

#include "invoice/chave_acesso.h"
#include "invoice/controle_dados.h"
#include "nfe/acoes_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/porta_pacote.h"
#include "nfe/registro_emissao.h"
#include "platform/clock.h"
#include "platform/db_cursor.h"
#include "platform/dialogs.h"
#include "registers/fiscal_comum.h"
#include "platform/fs.h"
#include "platform/schema.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "shell/variaveis.h"
#include "transport/conhecimento.h"
#include "transport/estado_cte.h"
#include "transport/manifesto.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <algorithm>
#include <QRegularExpression>

namespace transporte {

QString Permissao::Texto() const
{
    if (permitida)
        return {};
    return regra.isEmpty() ? mensagem : mensagem + QStringLiteral("\r\n(Rejeição ") + regra + QStringLiteral(" da SEFAZ)");
}

Permissao Permissao::Recusa(const QString& mensagem, const QString& regra) { return {false, mensagem, regra}; }


QString CnpjDaEmpresa(db::Database& dados)
{
    return text::DocumentoSemMascara(dados.Scalar(QStringLiteral("select cpf from empresa limit 1")).toString());
}

bool ChaveDaEmpresa(const QString& chave, const QString& cnpj)
{
    const QString c = chave.trimmed();
    const QString doc = text::DocumentoSemMascara(cnpj);
    if (c.size() != 44 || doc.isEmpty())
        return false;
    // The key holds 14 digits: a CPF issuer's with three zeros before it.
    return c.mid(6, 14) == doc.rightJustified(14, u'0');
}

bool AmbienteDaEmpresa(const QString& tpAmb)
{
    const QString meu = Var.Ambiente.trimmed();
    return meu.isEmpty() || tpAmb.trimmed() == meu;
}

std::optional<QString> StatusDoProtocolo(const QString& caminho, const QString& elementoChave, const QString& chave,
                                         const QString& cnpj)
{
    if (!ChaveDaEmpresa(chave, cnpj))
        return std::nullopt;
    QString ambiente;
    const auto st = nfe::StatusProtocoloArquivado(caminho, elementoChave, chave.trimmed(), &ambiente);
    if (!st || !AmbienteDaEmpresa(ambiente))
        return std::nullopt;
    return st;
}

bool ProtocoloAutoriza(const QString& caminho, const QString& elementoChave, const QString& chave,
                       const QString& cnpj)
{
    const auto st = StatusDoProtocolo(caminho, elementoChave, chave, cnpj);
    return st && nfe::StatusAutorizada(*st);
}

QString ProtocoloDaAutorizacao(const QString& caminho, const QString& elementoChave, const QString& chave,
                               const QString& cnpj)
{
    if (!ProtocoloAutoriza(caminho, elementoChave, chave, cnpj))
        return {};
    const auto bytes = nfe::LeRespostaInteira(caminho);
    xml::Document d;
    if (!bytes || !d.LoadUtf8(*bytes))
        return {};
    // The protocol of this key's authorisation: never another key's, a refusal's, nor markup.
    static const QRegularExpression protocolo(QStringLiteral("^[0-9]{15}$"));
    for (const xml::Node& prot : d.SelectNodes(QStringLiteral("//infProt"))) {
        const QString n = prot.child(QStringLiteral("nProt")).text().trimmed();
        if (prot.child(elementoChave).text().trimmed() == chave.trimmed() &&
            nfe::StatusAutorizada(prot.child(QStringLiteral("cStat")).text().trimmed()) && protocolo.match(n).hasMatch())
            return n;
    }
    return {};
}

std::optional<bool> ProtocoloDoPedidoAssinado(const QString& caminho, const QString& elementoChave,
                                              const QString& chave, const QString& digestoPedido)
{
    if (digestoPedido.trimmed().isEmpty())
        return std::nullopt;
    const auto p = nfe::estado::LeProtocoloArquivado(caminho, {chave.trimmed()}, elementoChave);
    return p ? nfe::estado::ProtocoloDoPedido(*p, digestoPedido) : std::nullopt;
}

bool RegistraRecusaDoPedido(db::Database& banco, const std::optional<Entrega>& pedido, const QString& elementoChave,
                            const QString& resposta, const QString& cnpj)
{
    if (!pedido || pedido->digesto.isEmpty() || resposta.isEmpty())
        return pedido.has_value();
    const QString chave = pedido->chave.trimmed();
    if (!fs::FileExists(resposta))
        return true;
    if (const auto deste = ProtocoloDoPedidoAssinado(resposta, elementoChave, chave, pedido->digesto); deste != true) {
        // Another request's, named by its digest: charged to it as the waits charge it. One that
        // names none is no word on any request here: the wait or the status query settles it.
        if (deste == false)
            PoeDeLadoRespostaDoDocumento(banco, chave, resposta, elementoChave, cnpj, {}, pedido->digesto);
        return true;
    }
    const auto st = StatusDoProtocolo(resposta, elementoChave, chave, cnpj);
    if (!st || nfe::StatusAutorizada(*st) || StatusRegistrado(*st))
        return true;
    EncerraEntregas(banco, chave, kPedidoDocumento, *st);
    return false;
}

bool RegistraRecusaTardia(db::Database& banco, const QString& chave, const QString& elementoChave,
                          const QString& resposta, const QString& cnpj)
{
    const QString k = chave.trimmed();
    if (k.isEmpty() || resposta.isEmpty() || !fs::FileExists(resposta))
        return false;
    const auto st = StatusDoProtocolo(resposta, elementoChave, k, cnpj);
    if (!st || nfe::StatusAutorizada(*st) || StatusRegistrado(*st))
        return false;
    // The latest request of the key that answer is about, told by the digest it echoes: an
    // answer that names none is no word on any.
    qint64 id = 0;
    QString antes;
    {
        auto rs = banco.OpenRecordset(QStringLiteral("select rowid as rid, digesto, desfecho from EntregasTransporte "
                                                     "where Chave = ? and evento = '' and desfecho is not null "
                                                     "order by rowid desc"),
                                      {k});
        for (; !rs.Eof(); rs.MoveNext())
            if (ProtocoloDoPedidoAssinado(resposta, elementoChave, k, rs["digesto"].toString()) == true) {
                id = rs["rid"].value().toLongLong();
                antes = rs["desfecho"].toString().trimmed();
                break;
            }
    }
    if (id == 0 || !AindaPodeSerRespondido(antes))
        return false;
    db::Transaction t(banco.shared_from_this());
    GravaRecusaTardia(banco, id, *st);
    t.Commit();
    return true;
}

namespace {

// The status of an answer that carries no protocol at all (the request refused as a message: its
// schema, its size, the certificate, a batch refused whole), when the key is the company's and the
// answer of its environment. Such an answer names no request. nullopt for one with a protocol (of
// any key), or none readable.
std::optional<QString> StatusDaMensagem(const QString& caminho, const QString& chave, const QString& cnpj)
{
    if (!ChaveDaEmpresa(chave, cnpj))
        return std::nullopt;
    const auto bytes = nfe::LeRespostaInteira(caminho);
    xml::Document d;
    if (!bytes || bytes->trimmed().isEmpty() || !d.LoadUtf8(*bytes) ||
        !d.SelectNodes(QStringLiteral("//infProt")).empty())
        return std::nullopt;
    static const QRegularExpression codigo(QStringLiteral("^[0-9]{3}$"));
    const xml::Node raiz = d.SelectSingleNode(QStringLiteral("/*"));
    const QString st = raiz.child(QStringLiteral("cStat")).text().trimmed();
    if (!codigo.match(st).hasMatch() || !AmbienteDaEmpresa(raiz.child(QStringLiteral("tpAmb")).text().trimmed()))
        return std::nullopt;
    return st;
}

}  // namespace

DonoDaResposta PoeDeLadoRespostaDoDocumento(db::Database& banco, const QString& chave, const QString& resposta,
                                            const QString& elementoChave, const QString& cnpj, const QString& pedido,
                                            const QString& digestoPedido)
{
    const QString k = chave.trimmed();
    if (k.isEmpty() || !fs::FileExists(resposta))
        return DonoDaResposta::Este;
    const auto e = EntregaPendente(banco, k, kPedidoDocumento);
    const QString deste = e && !e->digesto.isEmpty() ? e->digesto : digestoPedido.trimmed();
    const auto p = nfe::estado::LeProtocoloArquivado(resposta, {k}, elementoChave);
    const QString digVal = p ? p->digVal.trimmed() : QString();
    const auto st = StatusDoProtocolo(resposta, elementoChave, k, cnpj);
    // A refusal of the message names no request, as an error report names none: read as one below.
    const bool daMensagem = e && !st && StatusDaMensagem(resposta, k, cnpj).has_value();
    // An authorisation (or the authority's word that it holds one) is the owner's to record from its
    // protocol, whichever request it names; the wait takes it unless it names another request.
    // Without a request of the key waiting the digest alone tells.
    if (!e || (!st && !daMensagem) || (st && (nfe::StatusAutorizada(*st) || StatusRegistrado(*st))))
        return !digVal.isEmpty() && !deste.isEmpty() && digVal != deste ? DonoDaResposta::Anterior
                                                                         : DonoDaResposta::Este;
    if (!digVal.isEmpty()) {
        if (digVal == deste)
            return DonoDaResposta::Este;
        // The request it names, by the digest the owner recorded at each hand-over: the refusal is
        // that one's, recorded on it (and what the waiting one owed it paid) before it goes.
        const qint64 outro =
            banco
                .Scalar(QStringLiteral("select rowid from EntregasTransporte where Chave = ? and evento = '' and "
                                       "digesto = ? and rowid <> ? order by rowid desc limit 1"),
                        {k, digVal, e->id})
                .toLongLong();
        if (outro > 0) {
            const auto texto = nfe::estado::LeInicioDoRelatorio(resposta);
            nfe::estado::RetiraRespostaLida(banco, resposta, [&](db::Database& b) {
                GravaRecusaTardia(b, outro, *st);
                b.Execute(QStringLiteral("update EntregasTransporte set respondida = 1 where rowid = ?"), {outro});
                DescontaRespostaAnterior(b, *e);
                // Kept with the request it answers; the wait tells the clerk of it itself.
                if (texto)
                    nfe::estado::GuardaRespostaIncerta(b, QStringLiteral("EntregasTransporte"), outro, resposta,
                                                       texto->texto, true);
                return true;
            });
            return DonoDaResposta::Anterior;
        }
        // A digest of no request the owner handed over, while this one's is known: not this one's,
        // and nothing of the program's to charge. It stays, as any answer the owner cannot place.
        if (!deste.isEmpty())
            return DonoDaResposta::Anterior;
    }
    // It names no request the program can match: as an error report, it is this one's only while
    // nothing earlier is owed its answer (PoeDeLadoRelatorioDoDocumento).
    if (!PoeDeLadoRelatorioDoDocumento(banco, k, resposta, pedido))
        return DonoDaResposta::Este;
    return nfe::estado::AindaNaPastaDeEnvio(pedido) ? DonoDaResposta::Anterior : DonoDaResposta::Incerto;
}

void GuardaRespostaAutorizadora(const QString& arquivo, const QString& chave)
{
    // Only the monitor's answer: a filed copy stays where the monitor filed it.
    if (Var.PastaRetorno.isEmpty() || !fs::FileExists(arquivo) ||
        QFileInfo(fs::Resolve(arquivo)).absoluteDir() != QDir(fs::Resolve(Var.PastaRetorno)))
        return;
    if (const auto xml = nfe::LeRespostaInteira(arquivo))
        nfe::GuardaRespostaAutorizadora(*xml, chave);
}

std::function<QString(const QDate&, const QString&)> CopiaOuResposta(
    const std::function<QString(const QDate&, const QString&)>& arquivado,
    const std::function<QString(const QString&)>& resposta)
{
    return [arquivado, resposta](const QDate& emissao, const QString& chave) {
        if (const QString copia = arquivado(emissao, chave); fs::FileExists(copia))
            return copia;
        if (const QString guardada = nfe::RespostaAutorizadoraGuardada(chave);
            !guardada.isEmpty() && fs::FileExists(guardada))
            return guardada;
        if (Var.PastaRetorno.isEmpty())
            return QString();
        return fs::Join(Var.PastaRetorno, resposta(chave));
    };
}

QList<pacote::Autorizado> AutorizadosDoMes(db::Database& banco, const QString& tabela, const QString& colunaNumero,
                                           const QString& condicao, const QDate& mes,
                                           const std::function<QString(const QDate&, const QString&)>& arquivado,
                                           const QList<EventoDoPacote>& eventos)
{
    QList<pacote::Autorizado> out;
    if (!mes.isValid())
        return out;
    struct Linha {
        QString serie, numero, chave;
        QDate dte;
        QList<bool> eventos;
    };
    QList<Linha> linhas;
    {
        QString colunas;
        for (qsizetype i = 0; i < eventos.size(); ++i)
            colunas += QStringLiteral(", (%1) as ev%2").arg(eventos[i].condicao).arg(i);
        // Dates are ISO text, some with the time after them: the month runs to the next one's start.
        // Read once, in order, as the rows come: a record set would read the month's keys again
        // in one go, and then each row by its key.
        db::Cursor rs = db::OpenCursor(
            banco,
            QStringLiteral("select serie, %1 as numero, Chave, dte%2 from %3 where dte >= ? and dte < ? "
                           "and %4 order by dte, serie, %1")
                .arg(colunaNumero, colunas, tabela, condicao),
            {db::DateIso(pacote::InicioDoMes(mes)), db::DateIso(pacote::InicioDoMesSeguinte(mes))});
        while (rs.Next()) {
            fs::ProgressStep();  // a month of 40,000 documents takes seconds to read
            Linha l{rs.toString(0).trimmed(), rs.toString(1).trimmed(), rs.toString(2).trimmed(),
                    QDate::fromString(rs.toString(3).left(10), Qt::ISODate), {}};
            for (qsizetype i = 0; i < eventos.size(); ++i)
                l.eventos << (rs.value(4 + int(i)).toInt() != 0);
            linhas.append(l);
        }
    }
    pacote::CopiasNasPastas copias;
    for (const Linha& l : linhas) {
        if (!mdfe::ChaveEvento(l.chave) || !l.dte.isValid())
            continue;
        pacote::Autorizado a{l.serie, l.numero, l.chave, {}, false, {}};
        if (const QString copia = arquivado(l.dte, l.chave); !copia.isEmpty())
            a.arquivo = copias.Caminho(copia);
        out << a;
        for (qsizetype i = 0; i < eventos.size(); ++i) {
            if (!l.eventos[i] || !eventos[i].arquivo)
                continue;
            const auto onde = eventos[i].arquivo(copias, l.dte, l.chave);
            if (!onde)
                continue;
            pacote::Autorizado e = a;
            e.arquivo = *onde;
            e.cancelamento = eventos[i].cancelamento;
            e.evento = eventos[i].nome;
            out << e;
        }
    }
    return out;
}

bool ConsultaSemODocumento(const QString& caminho, const QString& elementoChave, const QString& chave)
{
    const auto bytes = nfe::LeRespostaInteira(caminho);
    xml::Document d;
    if (!bytes || !d.LoadUtf8(*bytes))
        return false;
    const xml::Node raiz = d.SelectSingleNode(QStringLiteral("/*"));
    if (raiz.child(QStringLiteral("cStat")).text().trimmed() != QLatin1String("217") ||
        !AmbienteDaEmpresa(raiz.child(QStringLiteral("tpAmb")).text()))
        return false;
    // An answer about another document is no word on this one.
    for (const xml::Node& k : d.SelectNodes(QStringLiteral("//") + elementoChave))
        if (k.text().trimmed() != chave.trimmed())
            return false;
    return true;
}

bool RegistraConsultaDoDocumento(db::Database& banco, const QString& tabela, const QString& colunaNumero,
                                 const QString& elementoChave, const QString& chave, const QString& cnpj,
                                 const QString& arquivo, const QString& nomePedido,
                                 const std::function<bool(const QString&, const QString&)>& registra)
{
    const QString c = chave.trimmed();
    if (!mdfe::ChaveEvento(c) || !ChaveDaEmpresa(c, cnpj))
        return false;
    QString serie, numero;
    {
        schema::EnsureShippedIndex(banco, tabela + QStringLiteral("_chave"));
        auto rs = banco.OpenRecordset(
            QStringLiteral("select serie, %1 as numero from %2 where trim(Chave) = ? limit 1").arg(colunaNumero, tabela), {c});
        if (!rs.Eof()) {
            serie = rs["serie"].toString();
            numero = rs["numero"].toString();
        } else if (const auto d = DocumentoDaChaveEntregue(banco, tabela, colunaNumero, c)) {
            // A key the document went out under before its date, and so its key, was written
            // again: the authority's answer about it is still the document's.
            serie = d->first;
            numero = d->second;
        } else {
            return false;
        }
    }
    if (registra(serie, numero))
        return true;
    // The authority does not hold the key: the request handed over never reached it, unless the
    // monitor still holds it and may yet send it.
    return ConsultaSemODocumento(arquivo, elementoChave, c) && !nfe::PedidoNoMonitor(nomePedido) &&
           EncerraEntregas(banco, c, kPedidoDocumento, QStringLiteral("217")) > 0;
}

namespace {

// One event as the node holding it (a document's root, or one procEvento a query lists) says:
// the answer (retEvento...) and, when the node carries it, the request (evento...).
std::optional<EventoLido> LeEventoDoNo(const xml::Node& no)
{
    const QString ret = QStringLiteral("descendant-or-self::retEventoMDFe/infEvento/%1 | "
                                       "descendant-or-self::retEventoCTe/infEvento/%1");
    const QString ev = QStringLiteral("descendant-or-self::eventoMDFe/infEvento/%1 | "
                                      "descendant-or-self::eventoCTe/infEvento/%1");
    auto valor = [&no](const QString& xpath, const QString& tag) {
        return no.SelectSingleNode(xpath.arg(tag)).text().trimmed();
    };
    EventoLido e;
    e.status = valor(ret, QStringLiteral("cStat"));
    if (e.status.isEmpty())
        return std::nullopt;
    e.chave = valor(ret, QStringLiteral("chMDFe"));
    if (e.chave.isEmpty())
        e.chave = valor(ret, QStringLiteral("chCTe"));
    const QString chaveDoPedido = valor(ev, QStringLiteral("chMDFe")) + valor(ev, QStringLiteral("chCTe"));
    // An archive whose request and answer name different keys is no one's.
    if (e.chave.isEmpty())
        e.chave = chaveDoPedido;
    else if (!chaveDoPedido.isEmpty() && chaveDoPedido != e.chave)
        return std::nullopt;
    e.tpEvento = valor(ret, QStringLiteral("tpEvento"));
    if (e.tpEvento.isEmpty())
        e.tpEvento = valor(ev, QStringLiteral("tpEvento"));
    QString seq = valor(ret, QStringLiteral("nSeqEvento"));
    if (seq.isEmpty())
        seq = valor(ev, QStringLiteral("nSeqEvento"));
    e.seq = seq.toInt();
    e.tpAmb = valor(ret, QStringLiteral("tpAmb"));
    e.cnpj = text::DocumentoSemMascara(valor(ev, QStringLiteral("CNPJ")) + valor(ev, QStringLiteral("CPF")));
    const QString dh = valor(ev, QStringLiteral("dhEvento"));
    e.dia = QDate::fromString(dh.left(10), Qt::ISODate);
    e.hora = QTime::fromString(dh.mid(11, 8), QStringLiteral("HH:mm:ss"));
    const QString reg = valor(ret, QStringLiteral("dhRegEvento"));
    e.registro = QDateTime(QDate::fromString(reg.left(10), Qt::ISODate),
                           QTime::fromString(reg.mid(11, 8), QStringLiteral("HH:mm:ss")));
    e.justificativa = no.SelectSingleNode(QStringLiteral(".//detEvento//xJust")).text().trimmed();
    return e;
}

}  // namespace

std::optional<EventoLido> LeEvento(const QByteArray& texto)
{
    xml::Document d;
    if (texto.trimmed().isEmpty() || !d.LoadUtf8(texto))
        return std::nullopt;
    auto e = LeEventoDoNo(d.root());
    if (e)
        e->texto = texto;
    return e;
}

std::optional<QDateTime> MomentoDoEvento(const EventoLido& e)
{
    if (e.dia.isValid())
        return QDateTime(e.dia, e.hora.isValid() ? e.hora : QTime(0, 0));
    if (e.registro.isValid())
        return e.registro;
    return std::nullopt;
}

std::optional<QDateTime> MomentoOuAviso(db::Database& banco, const QString& documento, const EventoLido& e,
                                        const QString& serie, const QString& numero, const QString& chave,
                                        const QString& tipo, const QString& cnpj, const QString& caminho)
{
    if (auto quando = MomentoDoEvento(e))
        return quando;
    // Another company's or event's file is no answer of this document's: nothing to tell of it.
    if (EventoDaEmpresa(e, chave, tipo, cnpj))
        nfe::estado::AvisaRespostaSemDia(
            banco, documento,
            tipo == QLatin1String("110112") ? QStringLiteral("encerramento") : QStringLiteral("cancelamento"), serie,
            numero, chave, caminho);
    return std::nullopt;
}

QStringList LinhasSemDia(const QString& documento, const QString& evento, const QString& caminho)
{
    return {QStringLiteral("A RESPOSTA DA SEFAZ (%1) NÃO TRAZ O DIA DO REGISTRO DO %2: NADA FOI GRAVADO POR ELA.")
                .arg(QFileInfo(caminho).fileName(), evento.toUpper()),
            QStringLiteral("CONSULTE A SITUAÇÃO DO %1: A CONSULTA GRAVA O %2 REGISTRADO NA SEFAZ.")
                .arg(documento, evento.toUpper())};
}

QByteArray ProcEventoDoTexto(const QByteArray& texto)
{
    QByteArray corpo = texto.trimmed();
    if (corpo.startsWith("<?xml")) {
        const qsizetype fim = corpo.indexOf("?>");
        corpo = fim < 0 ? QByteArray() : corpo.mid(fim + 2).trimmed();
    }
    // Only the archive's form: the answer alone, wrapped in its element, would be an archive no
    // schema takes.
    static const QRegularExpression raiz(QStringLiteral("^<procEvento(MDFe|CTe)\\b([^>]*)>"));
    const QRegularExpressionMatch m = raiz.match(QString::fromUtf8(corpo.left(512)));
    if (!m.hasMatch())
        return {};
    // Listed inside a status query's answer, the element may take the answer's namespace from it:
    // alone, it says its own.
    if (!m.captured(2).contains(QLatin1String("xmlns"))) {
        const QByteArray ns = m.captured(1) == QLatin1String("CTe") ? "http://www.portalfiscal.inf.br/cte"
                                                                     : "http://www.portalfiscal.inf.br/mdfe";
        corpo.insert(qsizetype(QByteArray("<procEvento").size() + m.captured(1).size()), " xmlns=\"" + ns + '"');
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + corpo;
}

void GuardaEventoLido(db::Database& registro, const EventoLido& e, const QString& nome)
{
    // The whole event (an archive, a status query's listing) is kept as the event, replacing an
    // answer kept there by an earlier version, when it is the authority's record of the request
    // this program handed over; the monitor's answer is kept as the answer it is.
    if (const QByteArray proc = ProcEventoDoTexto(e.texto); nfe::EventoInteiro(proc, e.chave)) {
        const pacote::Emitente empresa = pacote::EmitenteDoTransporte();
        const auto nua = nfe::RespostaDoEventoLida(e.chave, nome);
        const nfe::PedidoDoEvento pedido = [&](const QString& k, const QString& tpEvento, int nSeq,
                                               const QString& digesto) -> std::optional<nfe::EventoPedido> {
            // A letter has its sequence; the other events one, recorded as none.
            const int seq = tpEvento == kPedidoCarta ? nSeq : 0;
            const auto p = PedidoDoDigesto(registro, k, tpEvento, seq, digesto);
            if (!p)
                return std::nullopt;
            return nfe::EventoPedido{p->chave, p->evento, std::max(p->seq, 1), empresa.cnpj, empresa.tpAmb,
                                     nua ? nua->first : QString(), nua ? nua->second : QString()};
        };
        nfe::GuardaEventoRegistrado(proc, e.chave, nome, [&](const QByteArray& evento) {
            return nfe::RecusaEventoDoPedido(evento, pedido).isEmpty();
        });
    } else if (!e.texto.trimmed().isEmpty()) {
        nfe::GuardaRespostaDoEvento(e.texto, e.chave, nome);
    }
}

QList<EventoLido> EventosDaConsulta(const QString& arquivo)
{
    QList<EventoLido> out;
    if (arquivo.isEmpty() || !fs::FileExists(arquivo))
        return out;
    const auto bytes = nfe::LeRespostaInteira(arquivo);
    xml::Document d;
    if (!bytes || !d.LoadUtf8(*bytes))
        return out;
    // Each event as the answer's reading lists it, in its order (never what the bytes hold
    // elsewhere, inside a comment), taken out as a document of its own with the namespace it
    // inherits there: the archive the owner keeps of one it records (GuardaEventoLido).
    const std::vector<xml::Node> procs = d.SelectNodes(QStringLiteral("//procEventoMDFe | //procEventoCTe"));
    for (const xml::Node& no : procs)
        if (auto e = LeEventoDoNo(no)) {
            e->texto = no.ComoDocumento();
            out.append(*e);
        }
    return out;
}

bool RespondeAoPedido(const EventoLido& e, const Entrega& pedido)
{
    return !pedido.evento.isEmpty() && e.chave == pedido.chave.trimmed() && e.tpEvento == pedido.evento &&
           e.seq == std::max(pedido.seq, 1);
}

bool RespostaDaEmpresa(const EventoLido& e, const QString& cnpj)
{
    return ChaveDaEmpresa(e.chave, cnpj) && (e.cnpj.isEmpty() || e.cnpj == text::DocumentoSemMascara(cnpj)) &&
           !e.tpAmb.isEmpty() && AmbienteDaEmpresa(e.tpAmb);
}

FimDoEvento FimPelaResposta(const EventoLido& e, const Entrega& pedido, const QString& cnpj)
{
    if (!RespondeAoPedido(e, pedido) || !RespostaDaEmpresa(e, cnpj))
        return FimDoEvento::Nenhum;
    if (EventoDaEmpresa(e, pedido.chave, pedido.evento, cnpj))
        return FimDoEvento::Registrado;
    // The authority holds an event of that sequence already: its registration is recorded when
    // it is read (its archive, the status query), and that ends the wait.
    if (StatusRegistrado(e.status))
        return FimDoEvento::Nenhum;
    return FimDoEvento::Recusado;
}

int RegistraRespostasDosEventos(db::Database& banco, const QList<Entrega>& pedidos, const QString& cnpj,
                                const std::function<bool(const Entrega&)>& arquivado,
                                const std::function<QString(const Entrega&)>& resposta,
                                const std::function<void(const Entrega&, const EventoLido&)>& registra)
{
    int n = 0;
    for (const Entrega& p : pedidos) {
        if (!arquivado(p))
            continue;
        const auto pendente = EntregaPendente(banco, p.chave, p.evento);
        if (pendente && !Var.PastaRetorno.isEmpty())
            if (const auto e = LeEventoArquivo(fs::Join(Var.PastaRetorno, resposta(p)))) {
                switch (FimPelaResposta(*e, p, cnpj)) {
                case FimDoEvento::Registrado:
                    registra(p, *e);
                    break;
                case FimDoEvento::Recusado:
                    // A refusal names no request of the name: while an earlier one is still owed its
                    // answer either could own it, and it ends neither (the wait gives it to neither
                    // and shows it; the status query settles).
                    if (pendente->anteriores <= 0)
                        EncerraEntregas(banco, p.chave, p.evento, e->status);
                    break;
                case FimDoEvento::Nenhum:
                    break;
                }
            }
        if (!EntregaPendente(banco, p.chave, p.evento))
            ++n;
    }
    return n;
}

FimDoEvento FimPelaConsulta(const QString& arquivo, const QString& elementoChave, const QList<EventoLido>& listados,
                            const Entrega& pedido, const QString& cnpj, const QString& nomePedido)
{
    // Only a query that finds the document authorised lists every event the authority holds.
    if (!ProtocoloAutoriza(arquivo, elementoChave, pedido.chave, cnpj))
        return FimDoEvento::Nenhum;
    for (const EventoLido& e : listados)
        if (RespondeAoPedido(e, pedido) && EventoDaEmpresa(e, pedido.chave, pedido.evento, cnpj))
            return FimDoEvento::Registrado;
    // Not registered: it never reached the authority, unless the monitor may still send it.
    return nfe::PedidoNoMonitor(nomePedido) ? FimDoEvento::Nenhum : FimDoEvento::Recusado;
}

std::optional<EventoGravado> PoeDeLadoRespostaDeOutroEvento(db::Database& banco, const Entrega& e,
                                                            const QStringList& respostas, const QString& cnpj,
                                                            const std::function<Gravacao(const EventoLido&)>& registra)
{
    // Inside another transaction nothing is recorded nor removed: that one may still roll back.
    if (e.evento.isEmpty() || banco.InTransaction())
        return std::nullopt;
    const QString primeira = nfe::estado::PrimeiraResposta(respostas);
    if (primeira.isEmpty())
        return std::nullopt;
    // Only the type the answer names tells it from the request's own: an error report, or an
    // answer naming none, may be this request's.
    const auto lido = LeEventoArquivo(primeira);
    if (!lido || lido->tpEvento.isEmpty() || lido->tpEvento == e.evento)
        return std::nullopt;
    EventoGravado g;
    std::optional<qint64> incerta;
    g.tpEvento = lido->tpEvento;
    g.registrado = EventoDaEmpresa(*lido, e.chave, lido->tpEvento, cnpj);
    if (g.registrado) {
        if (registra)
            g.gravacao = registra(*lido);
    } else if (const auto outro = EntregaPendente(banco, e.chave, lido->tpEvento);
               outro && FimPelaResposta(*lido, *outro, cnpj) == FimDoEvento::Recusado) {
        // The refusal is that request's only while no earlier request of its event is owed an
        // answer; else either could own it: given to neither, kept with its record and shown.
        if (outro->anteriores <= 0)
            EncerraEntregas(banco, e.chave, lido->tpEvento, lido->status);
        else
            incerta = outro->id;
    }
    // A refusal pays what this request owes only when an earlier request of its name was of the
    // event it names: else neither this one nor an earlier one could own it, and it is given to
    // neither, kept with this request's record and shown.
    bool cobra = true;
    if (!g.registrado && !incerta && e.anteriores > 0 && !AnteriorDoEventoDevida(banco, e, lido->tpEvento)) {
        cobra = false;
        incerta = e.id;
    }
    // Read and recorded, it goes once charged (or kept as read); one that cannot be deleted is read
    // again by the wait, and recorded already.
    // Only its start is kept, as every reader of a report keeps it.
    const auto inicio = incerta ? nfe::estado::LeInicioDoRelatorio(primeira) : std::nullopt;
    const QByteArray texto = inicio ? inicio->texto : QByteArray();
    const auto cobraEGuarda = [&](db::Database& b) {
        if (cobra)
            DescontaRespostaAnterior(b, e);
        if (incerta)
            nfe::estado::GuardaRespostaIncerta(b, QStringLiteral("EntregasTransporte"), *incerta, primeira, texto);
        return true;
    };
    // A refusal given to a request has its text kept with this one's record too, for the wait to
    // show once as an earlier request's answer.
    const auto retirada =
        !g.registrado && !incerta
            ? nfe::estado::RetiraRespostaMostrada(banco, primeira, {QStringLiteral("EntregasTransporte"), e.id, {}},
                                                  cobraEGuarda)
            : nfe::estado::RetiraRespostaLida(banco, primeira, cobraEGuarda);
    if (retirada != nfe::estado::Retirada::Retirada)
        return std::nullopt;
    return g;
}

namespace {

// An event as the clerk is told of it.
QString NomeDoEvento(const QString& tpEvento)
{
    if (tpEvento == kPedidoCancelamento)
        return QStringLiteral("CANCELAMENTO");
    if (tpEvento == kPedidoEncerramento)
        return QStringLiteral("ENCERRAMENTO");
    return QStringLiteral("EVENTO ") + tpEvento;
}

}  // namespace

bool NomeiaOutroEvento(const QByteArray& resposta, const QString& tpEvento)
{
    const auto lido = LeEvento(resposta);
    return lido && !lido->tpEvento.isEmpty() && lido->tpEvento != tpEvento;
}

QStringList LinhasDoEventoGravado(const EventoGravado& gravado, const QString& esperado)
{
    QStringList out;
    // A refusal answers a request whose wait had ended: put aside, as an owed answer is.
    if (!gravado.registrado)
        return out;
    const QString nome = NomeDoEvento(gravado.tpEvento);
    out << nome + QStringLiteral(" REGISTRADO PELA SEFAZ! GRAVANDO...");
    switch (gravado.gravacao) {
    case Gravacao::Gravada:
        out << nome + QStringLiteral(" GRAVADO.");
        break;
    case Gravacao::JaGravada:
        out << nome + QStringLiteral(" JÁ GRAVADO ANTES: NADA FOI ALTERADO.");
        break;
    case Gravacao::NaoGravada:
        out << QStringLiteral("FALHA AO GRAVAR O ") + nome + u'!';
        break;
    }
    out << QStringLiteral("AGUARDANDO O RETORNO DO ") + NomeDoEvento(esperado) + QStringLiteral("...");
    return out;
}

bool EncerraEventosNaoListados(db::Database& banco, const QString& chave, const QString& arquivo,
                               const QString& elementoChave, const QList<EventoLido>& listados, const QString& cnpj,
                               const std::function<QString(const Entrega&)>& nomePedido)
{
    bool encerrou = false;
    for (const Entrega& p : EventosPendentes(banco, chave))
        if (FimPelaConsulta(arquivo, elementoChave, listados, p, cnpj, nomePedido(p)) == FimDoEvento::Recusado &&
            EncerraEntregas(banco, p.chave, p.evento, QStringLiteral("SEFAZ: evento não consta")) > 0)
            encerrou = true;
    return encerrou;
}

std::optional<EventoLido> LeEventoArquivo(const QString& caminho)
{
    if (caminho.isEmpty() || !fs::FileExists(caminho))
        return std::nullopt;
    const auto bytes = nfe::LeRespostaInteira(caminho);
    return bytes ? LeEvento(*bytes) : std::nullopt;
}

void AvisaDesfechosTardios()
{
    nfe::AvisaDesfechosTardios(saida::BancoDados());
    // The CT-e's owner keeps its notices in the CT-e's database; an installation without CT-e has none.
    if (!cte::BancoCteExiste())
        return;
    try {
        nfe::AvisaDesfechosTardios(cte::BancoCte());
    } catch (const db::DbError&) {
        // kept for the next window that looks
    }
}

bool Permitido(const std::function<Permissao()>& pergunta, QListWidget* lista, int icone)
{
    Permissao p;
    try {
        p = pergunta();
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
    // What the owners put back while answering is told before the answer.
    AvisaDesfechosTardios();
    if (p.permitida)
        return true;
    if (lista)
        lista->addItem(p.mensagem);
    dlg::MsgBox(p.Texto(), icone, dlg::kAtencao);
    return false;
}

bool PermitidoEmSilencio(const std::function<Permissao()>& pergunta)
{
    try {
        return pergunta().permitida;
    } catch (const db::DbError&) {
        return false;
    }
}

bool AnotaNoDono(const std::function<void()>& anota)
{
    try {
        anota();
        return true;
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        return false;
    }
}

QStringList RelatorioDaEspera(const QString& caminho, const std::function<void()>& anota)
{
    const auto visto = nfe::estado::VistaDaResposta(caminho);
    const QStringList linhas = visto ? nfe::estado::LinhasDoRelatorio(caminho) : QStringList();
    // Not recorded: it stays, for the next reading.
    if (AnotaNoDono(anota) && visto)
        nfe::estado::ApagaComoVista(*visto);
    return linhas;
}

bool RespostaDeOutroPedido(const std::function<bool()>& descarta)
{
    try {
        return descarta();
    } catch (const db::DbError&) {
        return true;
    }
}

void MostraRespostasIncertas(db::Database& banco, QListWidget* lista, const QString& chave, const QString& evento,
                             int seq)
{
    try {
        for (const auto& r : transporte::MostraRespostasIncertas(banco, chave, evento, seq))
            lista->addItems(nfe::estado::LinhasRespostaGuardada(r));
    } catch (const db::DbError&) {
    }
}

void MostraRespostasDoDocumento(db::Database& banco, QListWidget* lista, const QString& chave)
{
    const QString k = chave.trimmed();
    if (k.isEmpty())
        return;
    try {
        const auto e = transporte::EntregaPendente(banco, k, kPedidoDocumento);
        const qint64 id = e ? e->id : 0;
        lista->addItems(nfe::estado::LinhasRespostasGuardadas(
            banco, QStringLiteral("EntregasTransporte"),
            QStringLiteral("select rowid from EntregasTransporte where Chave = ? and evento = '' and "), {k}, id,
            transporte::NomeGuardado(transporte::EntregaDe(k, kPedidoDocumento))));
    } catch (const db::DbError&) {
    }
}

bool RespostaDeOutroPedido(const std::function<bool(QList<EventoGravado>*)>& descarta, QListWidget* lista,
                           const QString& esperado)
{
    QList<EventoGravado> gravados;
    const bool outro = RespostaDeOutroPedido([&] { return descarta(&gravados); });
    for (const EventoGravado& g : gravados)
        lista->addItems(LinhasDoEventoGravado(g, esperado));
    return outro;
}

void OfereceSePermitido(const std::function<Permissao()>& pergunta, QListWidget* lista,
                        std::initializer_list<QWidget*> botoes)
{
    Permissao p;
    try {
        p = pergunta();
    } catch (const db::DbError& e) {
        fiscal::MostraErro(e);
        p = Permissao::Recusa(e.message(), {});
    }
    AvisaDesfechosTardios();
    if (p.permitida)
        return;
    for (QWidget* b : botoes)
        b->setEnabled(false);
    lista->addItems(p.Texto().split(QStringLiteral("\r\n")));
}

Permissao PermiteNaFase(const QString& doc, Fase fase, Acao acao)
{
    const QString naoPode = QStringLiteral(" Não pode alterar nem transmitir novamente!");
    auto nao = [](const QString& m, const char* regra) { return Permissao::Recusa(m, QString::fromLatin1(regra)); };
    switch (acao) {
    case Acao::Alterar:
    case Acao::Transmitir:
    case Acao::IncluirNfe:
        switch (fase) {
        case Fase::Digitacao:
            return {};
        case Fase::Aguardando:
            return nao(doc + QStringLiteral(" aguardando o retorno da SEFAZ!") + naoPode +
                           QStringLiteral("\r\nConsulte a situação do ") + doc + QStringLiteral(" ou aguarde o retorno."),
                       "204");
        case Fase::Autorizado:
            return nao(doc + QStringLiteral(" Já Autorizado Pela SEFAZ!") + naoPode, "204");
        case Fase::Encerrado:
            return nao(doc + QStringLiteral(" Já Autorizado Pela SEFAZ e encerrado!") + naoPode, "609");
        case Fase::Cancelado:
            return nao(doc + QStringLiteral(" Cancelado!") + naoPode, "218");
        }
        break;
    case Acao::Reenviar:
        // The recovery asks the authority for an outcome it holds already or is still to give.
        if (fase == Fase::Cancelado)
            return nao(doc + QStringLiteral(" Cancelado! Não há o que recuperar."), "218");
        break;
    case Acao::Imprimir:
        if (fase == Fase::Digitacao || fase == Fase::Aguardando)
            return nao(doc + QStringLiteral(" não autorizado! Não há cópia autorizada para imprimir."), "");
        break;
    default:
        break;
    }
    return {};
}

Permissao PermiteComEventoFora(const QString& doc, Acao acao, const QString& eventoFora)
{
    if (eventoFora.isEmpty() || (acao != Acao::Cancelar && acao != Acao::Corrigir && acao != Acao::Encerrar))
        return {};
    const QString nome = eventoFora == kPedidoCancelamento   ? QStringLiteral("O cancelamento do %1 foi enviado")
                         : eventoFora == kPedidoEncerramento ? QStringLiteral("O encerramento do %1 foi enviado")
                                                             : QStringLiteral("A carta de correção do %1 foi enviada");
    const bool mesmo = (acao == Acao::Cancelar && eventoFora == kPedidoCancelamento) ||
                       (acao == Acao::Encerrar && eventoFora == kPedidoEncerramento) ||
                       (acao == Acao::Corrigir && eventoFora == kPedidoCarta);
    // The program's own refusal: nothing went to the authority, so it carries no rule of the
    // authority's, and it says so, lest the clerk take it for the authority's answer.
    return Permissao::Recusa(
        nome.arg(doc) + QStringLiteral(" e aguarda o retorno da SEFAZ! ") +
            (mesmo ? QStringLiteral("Não pode ser pedido de novo.") : QStringLiteral("Nenhum outro evento pode ser pedido.")) +
            QStringLiteral("\r\nConsulte a situação do ") + doc + QStringLiteral(" ou aguarde o retorno.") +
            QStringLiteral("\r\n(Recusa do sistema: nada foi enviado à SEFAZ agora.") +
            (mesmo ? QStringLiteral(" Um segundo pedido seria recusado pela SEFAZ como duplicado.)") : QStringLiteral(")")),
        QString());
}

Gravacao ResultadoDaGravacao(db::Database& banco, int escritas, const QString& jaGravado, const QVariantList& params)
{
    if (escritas > 0)
        return Gravacao::Gravada;
    return banco.Scalar(jaGravado, params).toInt() > 0 ? Gravacao::JaGravada : Gravacao::NaoGravada;
}

bool EventoDaEmpresa(const EventoLido& e, const QString& chave, const QString& tpEvento, const QString& cnpj)
{
    const QString c = chave.trimmed();
    return mdfe::EventoRegistrado(e.status) && e.chave == c && (e.tpEvento.isEmpty() || e.tpEvento == tpEvento) &&
           ChaveDaEmpresa(c, cnpj) && (e.cnpj.isEmpty() || e.cnpj == text::DocumentoSemMascara(cnpj)) && AmbienteDaEmpresa(e.tpAmb);
}

}  // namespace transporte

namespace mdfe {

namespace {

// The manifests' record of their requests, created in an older file first.
db::Database& Registro(db::Database& banco)
{
    transporte::GaranteTabelaEntregas(banco, QStringLiteral("dados.mdb"));
    return banco;
}

const QString kEncerramento = QStringLiteral("110112");
const QString kCancelamento = QStringLiteral("110111");

QString RotuloMdf(const QString& coluna)
{
    static const QHash<QString, QString> rotulos = {
        {"obs", "observação"},          {"vrcarga", "valor da carga"},     {"peso", "peso da carga"},
        {"un", "unidade do peso"},      {"dte", "data de emissão"},        {"dtv", "data da viagem"},
        {"hrv", "hora da viagem"},      {"ufini", "UF de carregamento"},   {"cidini", "município de carregamento"},
        {"ufdesc", "UF de descarga"},   {"ciddesc", "município de descarga"}, {"placa", "placa"},
        {"ufplaca", "UF da placa"},     {"tara", "tara"},                  {"placar", "placa do reboque"},
        {"ufplacar", "UF do reboque"},  {"tarar", "tara do reboque"},      {"capkgr", "capacidade do reboque"},
        {"rntrc", "RNTRC"},             {"nmsegur", "seguradora"},         {"noap", "apólice"},
        {"noav", "averbação"},          {"valorvp", "valor do vale-pedágio"}, {"tpemit", "tipo do emitente"},
        {"tptransp", "tipo do transportador"}, {"dspro", "produto predominante"}, {"ncm", "NCM"},
        {"cepcar", "CEP de carregamento"}, {"cepdes", "CEP de descarga"},   {"tpcarga", "tipo da carga"},
    };
    return rotulos.value(coluna.toLower(), coluna.toLower());
}

// A document the manifest carries as the clerk names it: "NF-e 20", "CT-e 15".
QString DocumentoDaLinha(const QVariantMap& l)
{
    const QString chave = l.value(QStringLiteral("Chave")).toString().trimmed();
    const bool cte = chave.size() == 44 && chave.mid(20, 2) == QLatin1String("57");
    QString numero = l.value(QStringLiteral("nrnfe")).toString().trimmed();
    if (numero.isEmpty() && chave.size() == 44)
        numero = QString::number(chave.mid(25, 9).toLongLong());
    return QStringLiteral("%1 %2").arg(cte ? QStringLiteral("CT-e") : QStringLiteral("NF-e"), numero.isEmpty() ? chave : numero);
}

QString LinhaMdf(const QString& tabela, const QVariantMap& l)
{
    auto v = [&l](const char* c) { return l.value(QString::fromLatin1(c)).toString().trimmed(); };
    const QString t = tabela.toLower();
    if (t == QLatin1String("mdfnf"))
        return DocumentoDaLinha(l);
    if (t == QLatin1String("mdfmot"))
        return QStringLiteral("o motorista %1").arg(v("nmmot").isEmpty() ? v("cpf") : v("nmmot"));
    if (t == QLatin1String("mdfpropv"))
        return QStringLiteral("o proprietário do veículo %1").arg(v("nome"));
    if (t == QLatin1String("mdfufper"))
        return QStringLiteral("a UF de percurso %1").arg(v("ufper"));
    if (t == QLatin1String("mdfpag"))
        return QStringLiteral("o pagamento do frete a %1 (%2)").arg(v("xNome"), copia::Mostra(l.value(QStringLiteral("vContrato"))));
    if (t == QLatin1String("mdfpagitem"))
        return QStringLiteral("%1 %2 do pagamento (%3)")
            .arg(v("tipo").toUpper() == QLatin1String("P") ? QStringLiteral("a parcela") : QStringLiteral("o componente"),
                 v("codigo"), copia::Mostra(l.value(QStringLiteral("valor"))));
    return tabela;
}

// The manifest's rows a request is written from, as its owner keeps and puts them back.
const transporte::DocumentoCopiado& ManifestoCopiado()
{
    static const transporte::DocumentoCopiado doc = [] {
        transporte::DocumentoCopiado d;
        d.nome = QStringLiteral("MDF-e");
        d.sujeito = QStringLiteral("O manifesto");
        d.ao = QStringLiteral("ao manifesto");
        d.do_ = QStringLiteral("do manifesto");
        for (const char* t : {"mdf", "MDFNF", "MDFmot", "MDFPropV", "mdfufper", "MDFPag", "MDFPagItem"})
            d.tabelas.append({QString::fromLatin1(t), QStringLiteral("serie"), QStringLiteral("mdfnr")});
        d.colunasDoEstado = {"ok", "Chave", "dtc", "motc", "openc", "dtenc", "HRenc"};
        d.rotulo = RotuloMdf;
        d.linha = LinhaMdf;
        return d;
    }();
    return doc;
}

QString Ok(db::Database& banco, const QString& serie, const QString& numero, QString* openc = nullptr)
{
    auto rs = banco.OpenRecordset(QStringLiteral("select ok, openc from mdf where serie = ? and mdfnr = ?"),
                                  {serie, numero});
    if (rs.Eof())
        return {};
    if (openc)
        *openc = rs["openc"].toString().trimmed().toUpper();
    return rs["ok"].toString().trimmed().toUpper();
}

// Each outcome is written once, in one guarded statement: a second recording (another road,
// another workstation, a confirmation pressed late) keeps the first one's day and reason.
Gravacao MarcaCancelado(db::Database& banco, const QString& serie, const QString& numero, const QDate& dia,
                        const QString& justificativa)
{
    const int n = banco.Execute(QStringLiteral("update mdf set ok = 'C', dtc = ?, motc = ? where serie = ? and mdfnr = ? "
                                               "and upper(trim(coalesce(ok, ''))) <> 'C'"),
                                {db::DateIso(dia), justificativa.left(50), serie, numero});
    return transporte::ResultadoDaGravacao(
        banco, n,
        QStringLiteral("select count(*) from mdf where serie = ? and mdfnr = ? and upper(trim(coalesce(ok, ''))) = 'C'"),
        {serie, numero});
}

// A cancelled manifest takes no closing: it stays cancelled, never "C" and closed.
Gravacao MarcaEncerrado(db::Database& banco, const QString& serie, const QString& numero, const QDateTime& quando)
{
    const int n = banco.Execute(
        QStringLiteral("update mdf set openc = 'S', dtenc = ?, HRenc = ? where serie = ? and mdfnr = ? "
                       "and upper(trim(coalesce(openc, ''))) <> 'S' and upper(trim(coalesce(ok, ''))) <> 'C'"),
        {db::DateIso(quando.date()), quando.time().toString(QStringLiteral("HH:mm:ss")), serie, numero});
    return transporte::ResultadoDaGravacao(
        banco, n,
        QStringLiteral("select count(*) from mdf where serie = ? and mdfnr = ? and upper(trim(coalesce(openc, ''))) = 'S' "
                       "and upper(trim(coalesce(ok, ''))) <> 'C'"),
        {serie, numero});
}

struct Manifesto {
    QString serie, numero, chave;
    QDate dte;
};

QList<Manifesto> Autorizados(db::Database& banco, const QDate& hoje, const QString& condicao)
{
    QList<Manifesto> out;
    // A data file made before the manifests has no table of them, and so no manifest.
    if (Var.PastaAutorizados.isEmpty() || !hoje.isValid() ||
        banco.Scalar(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = 'mdf' collate nocase"))
                .toInt() == 0)
        return out;
    // By the date's index, in its order: in the table's, every manifest of every year is read.
    for (auto rs = banco.OpenRecordset(QStringLiteral("select serie, mdfnr, dte, Chave from mdf where dte >= ? "
                                                      "and upper(trim(coalesce(ok, ''))) = 'S'") +
                                           condicao + QStringLiteral(" order by dte"),
                                       {db::DateIso(QDate(hoje.year(), hoje.month(), 1).addMonths(-12))});
         !rs.Eof(); rs.MoveNext())
        out.append({rs["serie"].toString(), rs["mdfnr"].toString(), rs["Chave"].toString().trimmed(),
                    QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate)});
    return out;
}

}  // namespace

Estado EstadoGravado(const QString& ok, const QString& openc, bool entregue)
{
    const QString o = ok.trimmed().toUpper();
    if (o == QLatin1String("C"))
        return Estado::Cancelado;
    if (o == QLatin1String("S"))
        return openc.trimmed().toUpper() == QLatin1String("S") ? Estado::Encerrado : Estado::Autorizado;
    return entregue ? Estado::Aguardando : Estado::Digitacao;
}

namespace {

// Whether the manifest's request still waits, after a refusal of that very request left unread
// in the return folder ends its wait.
bool RegistraRecusaDoPedido(db::Database& banco, const QString& chave)
{
    const QString resposta = Var.PastaRetorno.isEmpty() ? QString() : fs::Join(Var.PastaRetorno, ArquivoResposta(chave));
    const QString cnpj = transporte::CnpjDaEmpresa(banco);
    const auto pendente = PedidoPendente(banco, chave);
    if (!pendente)
        transporte::RegistraRecusaTardia(Registro(banco), chave, QStringLiteral("chMDFe"), resposta, cnpj);
    return transporte::RegistraRecusaDoPedido(banco, pendente, QStringLiteral("chMDFe"), resposta, cnpj);
}

// The answer of the state alone.
Permissao PermiteNoEstado(Estado estado, Acao acao)
{
    const Permissao sim;
    auto nao = [](const QString& m, const char* regra) { return Permissao::Recusa(m, QString::fromLatin1(regra)); };
    switch (acao) {
    case Acao::Alterar:
    case Acao::Transmitir:
    case Acao::IncluirNfe:
    case Acao::Reenviar:
    case Acao::Imprimir:
        // The manifest's states are the transport document's phases one for one.
        return transporte::PermiteNaFase(QStringLiteral("MDF-e"), static_cast<transporte::Fase>(estado), acao);
    case Acao::Cancelar:
    case Acao::Encerrar: {
        const QString o = acao == Acao::Cancelar ? QStringLiteral("cancelado") : QStringLiteral("encerrado");
        switch (estado) {
        case Estado::Autorizado:
            return sim;
        case Estado::Digitacao:
        case Estado::Aguardando:
            return nao(QStringLiteral("MDF-e não autorizado pela SEFAZ! Não pode ser ") + o + u'.', "217");
        case Estado::Encerrado:
            return nao(acao == Acao::Encerrar ? QStringLiteral("MDF-e já encerrado! O encerramento não pode ser pedido de novo.")
                                              : QStringLiteral("MDF-e encerrado! Não pode ser cancelado."),
                       "609");
        case Estado::Cancelado:
            return nao(acao == Acao::Cancelar ? QStringLiteral("MDF-e já cancelado! O cancelamento não pode ser pedido de novo.")
                                              : QStringLiteral("MDF-e cancelado! Não pode ser encerrado."),
                       "218");
        }
        break;
    }
    case Acao::Corrigir:
        return nao(QStringLiteral("O MDF-e não tem carta de correção: corrija antes da autorização ou emita outro."), "");
    }
    return sim;
}

}  // namespace

Permissao Permite(Estado estado, Acao acao, const QString& eventoFora)
{
    if (const Permissao p = PermiteNoEstado(estado, acao); !p.permitida || eventoFora.isEmpty())
        return p;
    return transporte::PermiteComEventoFora(QStringLiteral("MDF-e"), acao, eventoFora);
}

namespace {
void RegistraEventoSemEspera(db::Database& banco, const QString& chave);
}  // namespace

std::optional<Estado> EstadoDoManifesto(db::Database& banco, const QString& serie, const QString& numero)
{
    if (serie.trimmed().isEmpty() || numero.trimmed().isEmpty())
        return std::nullopt;
    // What the monitor filed while a window stood open is recorded first.
    RegistraManifestosAutorizados(banco, serie, numero);
    auto rs = banco.OpenRecordset(QStringLiteral("select ok, openc, dte, Chave from mdf where serie = ? and mdfnr = ?"),
                                  {serie, numero});
    if (rs.Eof())
        return std::nullopt;
    const QString chave = rs["Chave"].toString().trimmed();
    const QDate dte = QDate::fromString(rs["dte"].toString().trimmed().left(10), Qt::ISODate);
    rs.Close();
    // An event's answer left after its wait was given up is read before the state is told.
    if (ChaveEvento(chave)) {
        RegistraEventosRespondidos(banco, chave);
        RegistraEventoSemEspera(banco, chave);
    }
    QString ok, openc;
    {
        auto atual = banco.OpenRecordset(QStringLiteral("select ok, openc from mdf where serie = ? and mdfnr = ?"),
                                         {serie, numero});
        ok = atual["ok"].toString().trimmed().toUpper();
        openc = atual["openc"].toString().trimmed().toUpper();
    }
    if (ok == QLatin1String("S") && ChaveEvento(chave)) {
        if (RegistraCancelamentoArquivado(banco, serie, numero, chave, dte))
            ok = QStringLiteral("C");
        else if (openc != QLatin1String("S") && RegistraEncerramentoArquivado(banco, serie, numero, chave, dte))
            openc = QStringLiteral("S");
    }
    bool entregue = false;
    if (ok != QLatin1String("S") && ok != QLatin1String("C"))
        entregue = RegistraRecusaDoPedido(banco, chave);
    return EstadoGravado(ok, openc, entregue);
}

Permissao PermiteManifesto(db::Database& banco, const QString& serie, const QString& numero, Acao acao)
{
    const Estado e = EstadoDoManifesto(banco, serie, numero).value_or(Estado::Digitacao);
    const QString chave =
        banco.Scalar(QStringLiteral("select Chave from mdf where serie = ? and mdfnr = ?"), {serie, numero}).toString();
    const Permissao p = Permite(e, acao, transporte::EventoPendente(Registro(banco), chave));
    // What it carries goes with it: a document cancelled, or whose cancellation is out, since it
    // was included is refused on the way out too.
    if (p.permitida && acao == Acao::Transmitir)
        return PermiteDocumentosDoManifesto(banco, serie, numero);
    return p;
}

QString MotivoManifestoFechado(db::Database& banco, const QString& serie, const QString& numero)
{
    return PermiteManifesto(banco, serie, numero, Acao::Alterar).Texto();
}

void AbreManifesto(db::Recordset& novo) { novo["ok"] = QStringLiteral("N"); }

namespace {

// The manifest's authorised copy as the monitor files it, under its emission's month.
QString ArquivoAutorizadoDoMes(const QDate& dte, const QString& chave)
{
    return fs::Join(PastaMesAutorizados(dte), ArquivoAutorizado(chave));
}

}  // namespace

QString ProtocoloAutorizado(const QDate& emissao, const QString& chave)
{
    if (!emissao.isValid() || !ChaveEvento(chave.trimmed()))
        return {};
    QString cnpj;
    try {
        cnpj = transporte::CnpjDaEmpresa(*saida::BancoDados());
    } catch (const db::DbError&) {
        return {};  // typed by the clerk, and left to the authority
    }
    return transporte::ProtocoloDaAutorizacao(ArquivoDaAutorizacao(emissao, chave), QStringLiteral("chMDFe"),
                                              chave.trimmed(), cnpj);
}

void RegistraRespostasArquivadas(db::Database& banco, const QDate& hoje)
{
    RegistraManifestosAutorizados(banco);
    RegistraEventosRespondidos(banco);
    RegistraCancelamentosArquivados(banco, hoje);
    RegistraEncerramentosArquivados(banco, hoje);
}

QList<pacote::Autorizado> AutorizadosDoMes(db::Database& banco, const QDate& mes)
{
    // A cancellation or closing registered after its wait, filed or only answered, is the
    // manifest's before the package says what the month holds.
    RegistraRespostasArquivadas(banco, clk::Date());
    // Each event goes with its manifest, wherever the monitor filed it; else the owner's copy of
    // the whole event, or it is named as lacking its file.
    const auto evento = [](QString (*nome)(const QString&)) {
        return [nome](pacote::CopiasNasPastas& copias, const QDate& dte, const QString& chave) -> std::optional<QString> {
            return copias.EventoDoPacote(chave, nome(chave), dte, false);
        };
    };
    return transporte::AutorizadosDoMes(
        banco, QStringLiteral("mdf"), QStringLiteral("mdfnr"),
        QStringLiteral("upper(trim(coalesce(ok, ''))) in ('S', 'C')"), mes, ArquivoAutorizadoDoMes,
        {{QStringLiteral("upper(trim(coalesce(ok, ''))) = 'C'"), QStringLiteral("Cancelamento"), true,
          evento(ArquivoCancelamento)},
         {QStringLiteral("upper(trim(coalesce(openc, ''))) = 'S' and upper(trim(coalesce(ok, ''))) <> 'C'"),
          QStringLiteral("Encerramento"), false, evento(ArquivoEncerramento)}});
}

QString ArquivoDaAutorizacao(const QDate& emissao, const QString& chave)
{
    if (!emissao.isValid() || !ChaveEvento(chave.trimmed()))
        return {};
    return transporte::CopiaOuResposta(ArquivoAutorizadoDoMes, ArquivoResposta)(emissao, chave.trimmed());
}

bool RegistraAutorizacao(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                         const QString& arquivo, const QString& digestoPedido)
{
    if (!transporte::ProtocoloAutoriza(arquivo, QStringLiteral("chMDFe"), chave, transporte::CnpjDaEmpresa(banco)))
        return false;
    if (transporte::ProtocoloDoPedidoAssinado(arquivo, QStringLiteral("chMDFe"), chave, digestoPedido) == false)
        return false;
    // A cancelled manifest stays cancelled. The request's wait ends with the outcome.
    db::Transaction t(banco.shared_from_this());
    // Recorded the first time, the manifest becomes the one the authority authorised: the request
    // answered may be one whose wait was ended, and the manifest changed since.
    if (const QVariant ok = banco.Scalar(QStringLiteral("select upper(trim(coalesce(ok, ''))) from mdf where serie = ? "
                                                        "and mdfnr = ?"),
                                         {serie, numero});
        ok.isValid() && ok.toString() != QLatin1String("S") && ok.toString() != QLatin1String("C")) {
        const auto p = nfe::estado::LeProtocoloArquivado(arquivo, {chave.trimmed()}, QStringLiteral("chMDFe"));
        transporte::RepoeDocumentoAutorizado(Registro(banco), ManifestoCopiado(), serie, numero, chave,
                                             p ? p->digVal : QString());
        // Authorised by an answer alone, the manifest keeps that answer: its protocol, which the
        // closing and the cancellation ask for, is written nowhere else.
        transporte::GuardaRespostaAutorizadora(arquivo, chave);
    }
    banco.Execute(QStringLiteral("update mdf set ok = 'S' where serie = ? and mdfnr = ? and coalesce(ok, '') <> 'C'"),
                  {serie, numero});
    transporte::EncerraEntregas(Registro(banco), chave, transporte::kPedidoDocumento, QStringLiteral("100"));
    const bool caixa =
        banco.Execute(QStringLiteral("update MdfCtrl set ok = 'S' where serie = ? and ctenr = ?"), {serie, numero}) > 0;
    t.Commit();
    return caixa;
}

Gravacao RegistraCancelamento(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                              const transporte::EventoLido& evento, const QDate& dia, const QString& justificativa)
{
    if (!transporte::EventoDaEmpresa(evento, chave, kCancelamento, transporte::CnpjDaEmpresa(banco)))
        return Gravacao::NaoGravada;
    db::Transaction t(banco.shared_from_this());
    const Gravacao g = MarcaCancelado(banco, serie, numero, evento.dia.isValid() ? evento.dia : dia,
                                      justificativa.isEmpty() ? evento.justificativa : justificativa);
    // Cancelled, the manifest waits for no cancellation nor authorisation more: those requests'
    // waits end with it. A closing still out keeps its own answer: the authority answers it
    // (refusing a cancelled manifest's closing, 218), and its record ends with that, read by the
    // closing's wait or the owner, never with the cancellation's status.
    if (g != Gravacao::NaoGravada) {
        for (const QString& tipo : {transporte::kPedidoCancelamento, transporte::kPedidoDocumento})
            transporte::EncerraEntregas(Registro(banco), chave, tipo, evento.status);
        transporte::EsqueceCopiasEntregas(banco, chave);
    }
    t.Commit();
    // Recorded now or before (from the monitor's answer alone), the authority's record of it is kept.
    if (g != Gravacao::NaoGravada)
        transporte::GuardaEventoLido(Registro(banco), evento, ArquivoCancelamento(chave));
    return g;
}

Gravacao RegistraEncerramento(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                              const transporte::EventoLido& evento, const QDateTime& quando)
{
    if (!transporte::EventoDaEmpresa(evento, chave, kEncerramento, transporte::CnpjDaEmpresa(banco)))
        return Gravacao::NaoGravada;
    db::Transaction t(banco.shared_from_this());
    const Gravacao g = MarcaEncerrado(banco, serie, numero, quando);
    if (g != Gravacao::NaoGravada)
        transporte::EncerraEntregas(Registro(banco), chave, transporte::kPedidoEncerramento, evento.status);
    t.Commit();
    if (g != Gravacao::NaoGravada)
        transporte::GuardaEventoLido(Registro(banco), evento, ArquivoEncerramento(chave));
    return g;
}

namespace {

// The authorisations filed under every other key a number went out under: its date, and so its
// key, may have been written again after its request's wait ended, and the authority answered
// that request (with a series and number, that manifest's).
int RegistraSobChavesAnteriores(db::Database& banco, const QString& serie, const QString& numero)
{
    return transporte::RegistraAutorizadosSobOutraChave(
        Registro(banco), ManifestoCopiado(), QStringLiteral("upper(trim(coalesce(ok, ''))) not in ('S', 'C')"), serie,
        numero, transporte::CopiaOuResposta(ArquivoAutorizadoDoMes, ArquivoResposta),
        [&](const QString& s, const QString& n, const QString& chave, const QString& arquivo) {
            return RegistraAutorizacao(banco, s, n, chave, arquivo);
        });
}

}  // namespace

int RegistraManifestosAutorizados(db::Database& banco, const QString& serie, const QString& numero)
{
    // The open ones by the index on the state (its collation ignores case), the whole test after.
    schema::EnsureShippedIndex(banco, QStringLiteral("mdf_ok"));
    QString sql = QStringLiteral("select serie, mdfnr as numero, dte, Chave from mdf "
                                 "where (ok is null or ok < 'C' or (ok > 'C' and ok < 'S') or ok > 'S') and "
                                 "upper(trim(coalesce(ok, ''))) not in ('S', 'C')");
    QVariantList params;
    if (!numero.isEmpty()) {
        sql += QStringLiteral(" and serie = ? and mdfnr = ?");
        params = {serie, numero};
    } else {
        // Read as a list, not as the table's own rows: those come in their stored order, which
        // reads every row of every year.
        sql = QStringLiteral("select * from (") + sql + u')';
    }
    const int n = RegistraAutorizadosArquivados(
        banco, sql, params, transporte::CopiaOuResposta(ArquivoAutorizadoDoMes, ArquivoResposta),
        [&](const QString& serie, const QString& numero, const QString& chave, const QString& arquivo) {
            return RegistraAutorizacao(banco, serie, numero, chave, arquivo);
        });
    return n + RegistraSobChavesAnteriores(banco, serie, numero);
}

namespace {

// The manifest's event e of type tipo (its cancellation or its closing), read from a file of the
// authority's (an archive, an answer), recorded on its own moment (transporte::MomentoDoEvento); one
// that states none is not recorded, the clerk told.
Gravacao RegistraEventoDatado(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                              const EventoLido& e, const QString& tipo, const QString& caminho)
{
    if (tipo != kCancelamento && tipo != kEncerramento)
        return Gravacao::NaoGravada;
    const auto quando = transporte::MomentoOuAviso(banco, QStringLiteral("MDF-e"), e, serie, numero, chave, tipo,
                                                   transporte::CnpjDaEmpresa(banco), caminho);
    if (!quando)
        return Gravacao::NaoGravada;
    if (tipo == kCancelamento)
        return RegistraCancelamento(banco, serie, numero, chave, e, quando->date(), QString());
    return RegistraEncerramento(banco, serie, numero, chave, e, *quando);
}

// The manifest's cancellation, read from the archive found, recorded.
bool GravaCancelamentoArquivado(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                                const std::optional<QString>& arquivo)
{
    const auto evento = arquivo ? transporte::LeEventoArquivo(*arquivo) : std::nullopt;
    return evento &&
           RegistraEventoDatado(banco, serie, numero, chave, *evento, kCancelamento, *arquivo) != Gravacao::NaoGravada;
}

// The manifest's closing, read from the archive found, recorded on the event's moment.
bool GravaEncerramentoArquivado(db::Database& banco, const QString& serie, const QString& numero, const QString& chave,
                                const std::optional<QString>& arquivo)
{
    const auto evento = arquivo ? transporte::LeEventoArquivo(*arquivo) : std::nullopt;
    return evento &&
           RegistraEventoDatado(banco, serie, numero, chave, *evento, kEncerramento, *arquivo) != Gravacao::NaoGravada;
}

// The archives of that event (named by ArquivoCancelamento or ArquivoEncerramento) filed for the
// manifests authorised in the year up to hoje, of the condition's, recorded by grava. The monitor
// files an event under the month it was sent: each month folder of the year is listed once, and
// the manifests found among what they hold by their key. Returns how many were recorded.
int RegistraArquivados(db::Database& banco, const QDate& hoje, QString (*nome)(const QString&), const QString& condicao,
                       bool (*grava)(db::Database&, const QString&, const QString&, const QString&,
                                     const std::optional<QString>&))
{
    // The archive's name after its key is the one of an empty key.
    return nfe::RegistraEventosArquivados(banco, nome(QString()), hoje, [&](const QHash<QString, QString>& arquivados) {
        QList<nfe::GravaArquivado> gravacoes;
        for (const Manifesto& m : Autorizados(banco, hoje, condicao))
            if (const auto a = arquivados.constFind(m.chave); a != arquivados.cend())
                gravacoes << [m, arquivo = a.value(), grava](db::Database& b) {
                    return grava(b, m.serie, m.numero, m.chave, arquivo);
                };
        return gravacoes;
    });
}

}  // namespace

bool RegistraCancelamentoArquivado(db::Database& banco, const QString& serie, const QString& numero,
                                   const QString& chave, const QDate& emissao)
{
    if (Ok(banco, serie, numero) == QLatin1String("C"))
        return true;
    return GravaCancelamentoArquivado(banco, serie, numero, chave,
                                      ProcuraEventoArquivado(chave, ArquivoCancelamento(chave), emissao));
}

int RegistraCancelamentosArquivados(db::Database& banco, const QDate& hoje)
{
    return RegistraArquivados(banco, hoje, ArquivoCancelamento, {}, GravaCancelamentoArquivado);
}

bool RegistraEncerramentoArquivado(db::Database& banco, const QString& serie, const QString& numero,
                                   const QString& chave, const QDate& emissao, const QDate& encerramento)
{
    QString openc;
    if (Ok(banco, serie, numero, &openc) == QLatin1String("S") && openc == QLatin1String("S"))
        return true;
    return GravaEncerramentoArquivado(banco, serie, numero, chave, ProcuraEncerramento(chave, emissao, encerramento));
}

int RegistraEncerramentosArquivados(db::Database& banco, const QDate& hoje)
{
    return RegistraArquivados(banco, hoje, ArquivoEncerramento,
                              QStringLiteral(" and upper(trim(coalesce(openc, ''))) <> 'S'"), GravaEncerramentoArquivado);
}

QString CondicaoPendenteEncerramento()
{
    return QStringLiteral("upper(trim(coalesce(ok, ''))) = 'S' and upper(trim(coalesce(openc, ''))) <> 'S'");
}

QString CondicaoNumeroAEmitir() { return QStringLiteral("upper(trim(coalesce(ok, ''))) = 'N'"); }

Permissao PermiteDocumentosDoManifesto(db::Database& dados, const QString& serie, const QString& numero)
{
    QStringList chaves;
    {
        auto rs = dados.OpenRecordset(QStringLiteral("select Chave from MDFNF where serie = ? and mdfnr = ? order by seq"),
                                      {serie, numero});
        for (; !rs.Eof(); rs.MoveNext())
            chaves << rs["Chave"].toString().trimmed();
    }
    for (const QString& chave : chaves) {
        // The model in the key tells an NF-e (55) from a CT-e (57).
        const QString modelo = chave.mid(20, 2);
        Permissao p;
        if (modelo == QLatin1String("55"))
            p = PermiteNfeNoManifesto(dados, chave);
        else if (modelo == QLatin1String("57") && cte::BancoCteExiste())
            p = cte::PermiteCteNoManifesto(*cte::BancoCte(), chave);
        if (!p.permitida) {
            p.mensagem += QStringLiteral(" Retire o documento de chave %1 do MDF-e.").arg(chave);
            return p;
        }
    }
    return {};
}

QList<transporte::PedidoAguardando> PedidosAguardando(db::Database& banco)
{
    RegistraManifestosAutorizados(banco);
    RegistraEventosRespondidos(banco);
    return transporte::DescrevePedidosAguardando(Registro(banco), QStringLiteral("MDF-e"), QStringLiteral("mdf"),
                                                 QStringLiteral("mdfnr"));
}

Permissao PermiteNfeNoManifesto(db::Database& dados, const QString& chave)
{
    if (!transporte::ChaveDaEmpresa(chave, transporte::CnpjDaEmpresa(dados)))
        return {};
    const auto banco = dados.shared_from_this();
    // Found under any key its number was written under, its state read by its owner after what
    // the monitor filed meanwhile is recorded.
    const auto nota = nfe::estado::NumeroDaChave(banco, chave);
    if (!nota)
        return {};  // not issued by this program: the authority's to judge
    const nfe::estado::Situacao s = nfe::estado::SituacaoAtual(banco, nota->serie, nota->numero);
    const QString numero = QString::number(chave.mid(25, 9).toLongLong());
    // Its cancellation handed over and not answered: the authority may cancel it at any moment,
    // and a manifest carrying a cancelled NF-e would then stand authorised.
    if (s.cancelamentoFora)
        return Permissao::Recusa(
            QStringLiteral("NF-e %1: o cancelamento da NF-e foi enviado e aguarda o retorno da SEFAZ! Ela não pode ser "
                           "transportada enquanto o cancelamento não for respondido: consulte a situação da NF-e.")
                .arg(numero),
            QString());
    switch (s.estado) {
    case nfe::estado::Estado::Cancelada:
        return Permissao::Recusa(QStringLiteral("NF-e %1 cancelada! Uma NF-e cancelada não pode ser transportada.").arg(numero),
                                 QStringLiteral("677"));
    case nfe::estado::Estado::Denegada:
        return Permissao::Recusa(QStringLiteral("NF-e %1 denegada! Uma NF-e denegada não pode ser transportada.").arg(numero),
                                 QStringLiteral("677"));
    case nfe::estado::Estado::Inutilizada:
        return Permissao::Recusa(QStringLiteral("NF-e %1 inutilizada! Um número inutilizado não pode ser transportado.").arg(numero),
                                 QStringLiteral("677"));
    case nfe::estado::Estado::Aguardando:
        // Signed in contingency, its DANFE carries the goods while its transmission is out.
        if (s.tpems == 2)
            return {};
        break;
    case nfe::estado::Estado::Autorizada:
        // Authorised under another of the keys its number was written under: the key typed is
        // one the authority never authorised (a request given up and sent again), and the
        // authority refuses a manifest that carries it. The clerk is told the key to carry.
        if (const QString autorizada = s.chave.trimmed(); !autorizada.isEmpty() && autorizada != chave.trimmed())
            return Permissao::Recusa(
                QStringLiteral("NF-e %1: a chave %2 não foi autorizada pela SEFAZ. A NF-e foi autorizada com a chave %3: "
                               "informe esta chave no MDF-e.")
                    .arg(numero, chave.trimmed(), autorizada),
                QString());
        break;
    default:
        break;
    }
    if (const auto r = nfe::estado::Permite(s.estado, nfe::estado::Acao::IncluirManifesto); !r)
        return Permissao::Recusa(QStringLiteral("NF-e %1: ").arg(numero) + r.recusa, r.regra ? QString::number(r.regra) : QString());
    return {};
}

namespace {

struct LinhaPortadorMdfe {
    QString serie, numero, ok, openc, chave;
    bool entregue = false;
};

// The manifests not known cancelled that carry a document of these keys, as stored.
QList<LinhaPortadorMdfe> PortadoresGravadosMdfe(db::Database& banco, const QStringList& chaves, const QString& esquema)
{
    QString marcas;
    QVariantList valores;
    for (const QString& k : chaves) {
        if (k.trimmed().isEmpty())
            continue;  // an empty key names no document
        marcas += marcas.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        valores << k.trimmed();
    }
    QList<LinhaPortadorMdfe> linhas;
    if (valores.isEmpty())
        return linhas;
    // The schema is the caller's attachment name, never outside input.
    const QString p = esquema.isEmpty() ? QString() : esquema + u'.';
    if (esquema.isEmpty()) {
        Registro(banco);
        schema::EnsureShippedIndex(banco, QStringLiteral("MDFNF_chave"));
    }
    // From the documents carried (by their key's index) to their manifests.
    auto rs = banco.OpenRecordset(
        QStringLiteral("select distinct m.serie, m.mdfnr, m.ok, m.openc, m.Chave, %3 as entregue from %1MDFNF n cross join "
                       "%1mdf m on n.serie = m.serie and n.mdfnr = m.mdfnr where upper(trim(coalesce(m.ok, ''))) <> 'C' and "
                       "trim(n.Chave) in (%2) order by m.serie, m.mdfnr")
            .arg(p, marcas, transporte::CondicaoDocumentoEntregue(QStringLiteral("m.Chave"), esquema)),
        valores);
    for (; !rs.Eof(); rs.MoveNext())
        linhas.append({rs["serie"].toString().trimmed(), rs["mdfnr"].toString().trimmed(), rs["ok"].toString(),
                       rs["openc"].toString(), rs["Chave"].toString(), rs["entregue"].toInt() != 0});
    return linhas;
}

bool SeguraDocumentoMdfe(Estado e)
{
    return e == Estado::Aguardando || e == Estado::Autorizado || e == Estado::Encerrado;
}

}  // namespace

std::optional<Portador> ManifestoQueSegura(db::Database& dados, const QStringList& chaves)
{
    // A manifest authorised under a key it went out under before carries again what that request
    // carried: it is put back first, or a document the clerk took out of it since goes unseen.
    RegistraSobChavesAnteriores(dados, {}, {});
    for (const LinhaPortadorMdfe& m : PortadoresGravadosMdfe(dados, chaves, {}))
        if (const auto e = EstadoDoManifesto(dados, m.serie, m.numero); e && SeguraDocumentoMdfe(*e))
            return Portador{m.serie, m.numero, *e};
    return std::nullopt;
}

std::optional<Portador> ManifestoGravadoQueSegura(db::Database& banco, const QStringList& chaves, const QString& esquema)
{
    for (const LinhaPortadorMdfe& m : PortadoresGravadosMdfe(banco, chaves, esquema))
        if (const Estado e = EstadoGravado(m.ok, m.openc, m.entregue); SeguraDocumentoMdfe(e))
            return Portador{m.serie, m.numero, e};
    return std::nullopt;
}

namespace {

std::optional<Manifesto> ManifestoDaChave(db::Database& banco, const QString& chave)
{
    if (!ChaveEvento(chave.trimmed()))
        return std::nullopt;
    schema::EnsureShippedIndex(banco, QStringLiteral("mdf_chave"));
    auto rs = banco.OpenRecordset(QStringLiteral("select serie, mdfnr, dte, Chave from mdf where trim(Chave) = ? "
                                                 "order by rowid limit 1"),
                                  {chave.trimmed()});
    if (rs.Eof())
        return std::nullopt;
    return Manifesto{rs["serie"].toString(), rs["mdfnr"].toString(), rs["Chave"].toString().trimmed(),
                     QDate::fromString(rs["dte"].toString().left(10), Qt::ISODate)};
}

// The file under which the monitor holds an event request while it may still send it.
QString NomePedidoEvento(const transporte::Entrega& p)
{
    return p.evento == transporte::kPedidoEncerramento ? ArquivoPedidoEncerramento(p.chave)
                                                       : ArquivoPedidoCancelamento(p.chave);
}

// The manifest's registered event recorded as its window records it, on the event's own moment
// (RegistraEventoDatado): read from caminho, the event answers' file unless given.
Gravacao RegistraEventoRegistrado(db::Database& banco, const Manifesto& m, const EventoLido& e,
                                  const QString& caminho = {})
{
    return RegistraEventoDatado(banco, m.serie, m.numero, m.chave, e, e.tpEvento,
                                caminho.isEmpty() ? ArquivoRespostaEvento(m.chave) : caminho);
}

// A registration left under the key's event answers when none of its event requests waits (their
// waits ended before it came, or none was asked here) is the authority's word all the same:
// recorded as the event it registers, then removed, before a new request of the name would
// read it as its own. While a request waits, its wait and its owner read what lies there.
void RegistraEventoSemEspera(db::Database& banco, const QString& chave)
{
    const QStringList respostas = RespostasDosEventos(chave);
    if (respostas.isEmpty() || !fs::FileExists(respostas.front()) ||
        !transporte::EventosPendentes(Registro(banco), chave).isEmpty())
        return;
    LeRespostasNaEntrega(banco, chave, true);
}

// The file an event request of the manifest is written to in the monitor's send folder ("" none).
QString PedidoDoEventoMdfe(const transporte::Entrega& registro)
{
    const QString chave = registro.chave.trimmed();
    if (registro.evento.isEmpty() || Var.PastaEnvio.isEmpty() || !ChaveEvento(chave))
        return {};
    return fs::Join(Var.PastaEnvio, registro.evento == transporte::kPedidoEncerramento ? ArquivoPedidoEncerramento(chave)
                                                                                       : ArquivoPedidoCancelamento(chave));
}

// The monitor's folders under an event request's name (the key's: the closing and the
// cancellation answer under the same files), read at its hand-over, under its lock. The request
// replaces only the file of its own kind. Nothing goes under the lock: what an earlier request
// left was charged to it and removed before (PoeDeLadoNaEntregaMdfe); what lies under the name
// now is read by this request's wait.
// The manifest's own request's file in the monitor's send folder ("" none).
QString PedidoDoDocumentoMdfe(const QString& chave)
{
    const QString k = chave.trimmed();
    if (Var.PastaEnvio.isEmpty() || !ChaveEvento(k))
        return {};
    return fs::Join(Var.PastaEnvio, ArquivoPedido(k));
}

// The request's file in the send folder, the document's or an event's.
QString PedidoNaPastaMdfe(const transporte::Entrega& registro)
{
    return registro.evento.isEmpty() ? PedidoDoDocumentoMdfe(registro.chave) : PedidoDoEventoMdfe(registro);
}

// The same for the manifest's own request: the document's under its key.
nfe::estado::NaEntrega PastasNaEntregaMdfe(const transporte::Entrega& registro)
{
    const QString pedido = PedidoNaPastaMdfe(registro);
    return pedido.isEmpty() ? nfe::estado::NaEntrega{} : nfe::estado::PastasNaEntrega(pedido, {});
}

// Before a request's hand-over, outside its transaction: what an earlier request of the name left,
// charged to it and then removed. The manifest's own answers lie under its key: the answer, then
// the monitor's report.
nfe::estado::PostasDeLado PoeDeLadoNaEntregaMdfe(const db::DatabasePtr& banco, const transporte::Entrega& registro)
{
    const QString pedido = PedidoNaPastaMdfe(registro);
    if (pedido.isEmpty())
        return {};
    if (registro.evento.isEmpty()) {
        const QString k = registro.chave.trimmed();
        const QStringList respostas =
            Var.PastaRetorno.isEmpty() ? QStringList()
                                       : QStringList{fs::Join(Var.PastaRetorno, ArquivoResposta(k)),
                                                     fs::Join(Var.PastaRetorno, ArquivoErroResposta(k))};
        return transporte::PoeDeLadoDocumentoNaEntrega(banco, registro, pedido, respostas, QStringLiteral("chMDFe"),
                                                       transporte::CnpjDaEmpresa(*banco));
    }
    return transporte::PoeDeLadoNaEntrega(banco, registro, pedido, RespostasDosEventos(registro.chave));
}

}  // namespace

nfe::estado::LidasNaEntrega LeRespostasNaEntrega(db::Database& banco, const QString& chave, bool grava)
{
    // A registration recorded inside another transaction, its file removed, would be lost with a
    // roll-back: it is read outside, where its record commits before the file goes.
    if (grava && banco.InTransaction())
        return {};
    const QStringList respostas = RespostasDosEventos(chave);
    if (nfe::estado::PrimeiraResposta(respostas).isEmpty())
        return {};
    std::optional<std::optional<Manifesto>> m;
    QString cnpj;
    std::function<nfe::estado::Lida(const EventoLido&)> registra;
    if (grava)
        registra = [&](const EventoLido& e) {
            if (!m) {
                m = ManifestoDaChave(banco, chave);
                cnpj = transporte::CnpjDaEmpresa(banco);
            }
            // Only the company's registration of an event its type names is recorded here; one no
            // manifest here takes (a closing of a manifest cancelled) stays as the authority's word.
            return !e.tpEvento.isEmpty() && transporte::EventoDaEmpresa(e, chave, e.tpEvento, cnpj) && *m &&
                           RegistraEventoRegistrado(banco, **m, e) != Gravacao::NaoGravada
                       ? nfe::estado::Lida::Gravada
                       : nfe::estado::Lida::Fica;
        };
    return transporte::LeRespostasNaEntrega(respostas, chave, registra);
}

bool DescartaRespostaAnterior(db::Database& banco, const QString& chave, const QString& evento,
                              QList<transporte::EventoGravado>* gravados)
{
    // Nothing under the name: nothing of the manifest or the company is read.
    if (nfe::estado::PrimeiraResposta(RespostasDosEventos(chave)).isEmpty())
        return false;
    bool foi = false;
    std::optional<Manifesto> m;
    QString cnpj;
    while (const auto e = transporte::EntregaPendente(Registro(banco), chave, evento)) {
        if (!m) {
            m = ManifestoDaChave(banco, chave);
            cnpj = transporte::CnpjDaEmpresa(banco);
        }
        // The other event's answer is that event's, recorded as what it registers.
        const auto outro = transporte::PoeDeLadoRespostaDeOutroEvento(
            banco, *e, RespostasDosEventos(chave), cnpj,
            [&](const EventoLido& lido) { return m ? RegistraEventoRegistrado(banco, *m, lido) : Gravacao::NaoGravada; });
        if (outro) {
            if (gravados)
                gravados->append(*outro);
        } else if (!transporte::DescartaRespostaAnterior(banco, *e, RespostasDosEventos(chave), PedidoDoEventoMdfe(*e))) {
            break;
        }
        foi = true;
    }
    return foi;
}

bool DescartaRelatorioAnterior(db::Database& banco, const QString& chave, const QString& relatorio)
{
    return transporte::PoeDeLadoRelatorioDoDocumento(Registro(banco), chave.trimmed(), relatorio,
                                                     PedidoDoDocumentoMdfe(chave));
}

transporte::DonoDaResposta DonoDaRespostaDoEnvio(db::Database& banco, const QString& chave, const QString& resposta,
                                                 const QString& digestoPedido)
{
    return transporte::PoeDeLadoRespostaDoDocumento(Registro(banco), chave.trimmed(), resposta,
                                                    QStringLiteral("chMDFe"), transporte::CnpjDaEmpresa(banco),
                                                    PedidoDoDocumentoMdfe(chave), digestoPedido);
}

Permissao EntregaSePermitida(const db::DatabasePtr& dados, const QString& serie, const QString& numero, Acao acao,
                             const transporte::Entrega& registro, const std::function<bool()>& entrega)
{
    // What the monitor filed is recorded first; then the question is asked again under the write
    // lock, and the request leaves, recorded as handed over, before any other workstation can
    // record anything of the manifest or hand another request of it over.
    const bool recupera = registro.chave.trimmed().isEmpty();
    if (const Permissao p = recupera ? Permite(EstadoDoManifesto(*dados, serie, numero).value_or(Estado::Digitacao), acao)
                                     : PermiteManifesto(*dados, serie, numero, acao);
        !p.permitida)
        return p;
    Registro(*dados);
    // What an earlier request of the name left is charged to it before it goes, whatever stops this
    // hand-over after.
    if (!recupera && !PoeDeLadoNaEntregaMdfe(dados, registro).apagadas)
        return Permissao::Recusa(nfe::estado::RespostaDescontadaNaoApagada(Var.PastaRetorno), {});
    return db::Repete(dados, [&]() -> Permissao {
        db::Transaction t(dados);
        Estado e = Estado::Digitacao;
        QString chave;
        {
            auto rs = dados->OpenRecordset(
                QStringLiteral("select m.ok, m.openc, m.Chave, %1 as entregue from mdf m where m.serie = ? and m.mdfnr = ? "
                               "order by m.rowid limit 1")
                    .arg(transporte::CondicaoDocumentoEntregue(QStringLiteral("m.Chave"))),
                {serie, numero});
            if (!rs.Eof()) {
                e = EstadoGravado(rs["ok"].toString(), rs["openc"].toString(), rs["entregue"].toInt() != 0);
                chave = rs["Chave"].toString().trimmed();
            }
        }
        if (const Permissao p = Permite(e, acao, recupera ? QString() : transporte::EventoPendente(*dados, chave));
            !p.permitida)
            return p;
        // Recorded before it leaves, in the transaction that leaves it: a record that cannot be
        // written hands nothing over, and a request not written leaves no record.
        // With the document's request, the manifest as it is written from: should the authority
        // answer it after its wait is ended and the manifest changed, it is put back to this.
        // An event's: the answers earlier ones of its name are still owed, the folders and what
        // lies under the name read before the request is written.
        if (!recupera) {
            const qint64 id = transporte::GravaEntrega(*dados, registro, PastasNaEntregaMdfe(registro));
            if (registro.evento.isEmpty())
                transporte::GuardaCopiaEntrega(*dados, id, ManifestoCopiado(), serie, numero);
        }
        if (entrega())
            t.Commit();
        return {};
    });
}

void RegistraRespostaSemDesfecho(db::Database& banco, const QString& chave, const QString& evento,
                                 const QString& status)
{
    const QString s = status.trimmed();
    // An accepting answer ends the wait where its protocol or event is recorded.
    if (transporte::StatusRegistrado(s) || nfe::StatusAutorizada(s) || EventoRegistrado(s))
        return;
    transporte::EncerraEntregas(Registro(banco), chave, evento, s.isEmpty() ? QStringLiteral("erro") : s);
}

namespace {

// The answers of the manifests' event requests still out.
int RegistraRespostasDosEventos(db::Database& banco, const QList<transporte::Entrega>& pedidos)
{
    if (pedidos.isEmpty())
        return 0;
    // What another event of the name or an earlier request of the name was owed is put aside
    // (the other event's registration recorded) before any answer is read. Inside another
    // transaction nothing is put aside, and a request still owed earlier answers reads none as its own.
    QList<transporte::Entrega> lidos;
    for (const transporte::Entrega& p : pedidos) {
        DescartaRespostaAnterior(banco, p.chave, p.evento);
        if (!banco.InTransaction() || p.anteriores <= 0)
            lidos << p;
    }
    std::optional<Manifesto> m;
    return transporte::RegistraRespostasDosEventos(
        banco, lidos, transporte::CnpjDaEmpresa(banco),
        [&](const transporte::Entrega& p) {
            m = ManifestoDaChave(banco, p.chave);
            if (!m)
                return false;
            if (p.evento == transporte::kPedidoCancelamento)
                RegistraCancelamentoArquivado(banco, m->serie, m->numero, m->chave, m->dte);
            else if (p.evento == transporte::kPedidoEncerramento)
                RegistraEncerramentoArquivado(banco, m->serie, m->numero, m->chave, m->dte);
            return true;
        },
        [](const transporte::Entrega& p) { return ArquivoRespostaEvento(p.chave); },
        [&](const transporte::Entrega&, const EventoLido& e) { RegistraEventoRegistrado(banco, *m, e); });
}

}  // namespace

int RegistraEventosRespondidos(db::Database& banco)
{
    return RegistraRespostasDosEventos(banco, transporte::EventosPendentes(Registro(banco)));
}

int RegistraEventosRespondidos(db::Database& banco, const QString& chave)
{
    return RegistraRespostasDosEventos(banco, transporte::EventosPendentes(Registro(banco), chave));
}

bool RegistraConsultaSituacao(db::Database& banco, const QString& chave, const QString& arquivo)
{
    const QString c = chave.trimmed();
    const QString cnpj = transporte::CnpjDaEmpresa(banco);
    bool gravado = transporte::RegistraConsultaDoDocumento(
        Registro(banco), QStringLiteral("mdf"), QStringLiteral("mdfnr"), QStringLiteral("chMDFe"), c, cnpj, arquivo,
        ArquivoPedido(c),
        [&](const QString& serie, const QString& numero) { return RegistraAutorizacao(banco, serie, numero, c, arquivo); });
    const auto m = ManifestoDaChave(banco, c);
    if (!m || !transporte::ChaveDaEmpresa(c, cnpj))
        return gravado;
    // The events the authority lists are its own word: each registered one is recorded.
    const QList<EventoLido> listados = transporte::EventosDaConsulta(arquivo);
    for (const EventoLido& e : listados)
        if (transporte::EventoDaEmpresa(e, c, e.tpEvento, cnpj) &&
            RegistraEventoRegistrado(banco, *m, e, arquivo) == Gravacao::Gravada)
            gravado = true;
    return transporte::EncerraEventosNaoListados(banco, c, arquivo, QStringLiteral("chMDFe"), listados, cnpj,
                                                 NomePedidoEvento) ||
           gravado;
}

std::optional<transporte::Entrega> PedidoPendente(db::Database& banco, const QString& chave)
{
    return transporte::EntregaPendente(Registro(banco), chave, transporte::kPedidoDocumento);
}

}  // namespace mdfe
