#include "transport/mdfe_eventos.h"

#include "nfe/entregas_nfe.h"
#include "nfe/esquema_pedido.h"
#include "nfe/evento_xml.h"
#include "nfe/linhas_xml.h"
#include "nfe/monitor_pastas.h"
#include "platform/clock.h"
#include "platform/countdown.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "shell/rotinas.h"
#include "shell/variaveis.h"
#include "transport/mdfe_xml.h"

#include <QDateTime>
#include <QFile>

namespace mdfe {

namespace {

QString Desescapa(QString t)
{
    t.replace(QLatin1String("&lt;"), QLatin1String("<"));
    t.replace(QLatin1String("&gt;"), QLatin1String(">"));
    t.replace(QLatin1String("&quot;"), QLatin1String("\""));
    t.replace(QLatin1String("&apos;"), QLatin1String("'"));
    t.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return t;
}

}  // namespace

const LeiauteEvento& LeiauteMdfe()
{
    static const LeiauteEvento l{QStringLiteral("eventoMDFe"), QStringLiteral("chMDFe"),
                                 QStringLiteral("http://www.portalfiscal.inf.br/mdfe")};
    return l;
}

void AbreEvento(nfe::LinhasXml& x, const LeiauteEvento& l, const CabecalhoEvento& c, const QString& tpEvento, int nSeq)
{
    x.Linha(1, u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    x.Linha(1, QString(u'<' + l.raiz + QStringLiteral(" xmlns=\"") + l.ns + QStringLiteral("\" versao=\"") + l.versao +
                       QStringLiteral("\">")));
    x.Linha(5, QString(QStringLiteral("<infEvento Id=\"ID") + tpEvento + nfe::EscapaXml(c.chave) +
                       QStringLiteral("%1").arg(nSeq, l.digitosSequencia, 10, QLatin1Char('0')) + QStringLiteral("\">")));
    x.Texto(10, u"cOrgao", c.cOrgao);
    x.Texto(10, u"tpAmb", c.tpAmb);
    x.Texto(10, u"CNPJ", c.cnpj);
    x.Texto(10, l.tagChave, c.chave);
    x.Texto(10, u"dhEvento", c.dhEvento);
    x.Texto(10, u"tpEvento", tpEvento);
    x.Texto(10, u"nSeqEvento", QString::number(nSeq));
    x.Linha(15, QString(QStringLiteral("<detEvento versaoEvento=\"") + l.versao + QStringLiteral("\">")));
}

void FechaEvento(nfe::LinhasXml& x, const LeiauteEvento& l)
{
    x.Linha(1, u"</detEvento>");
    x.Linha(1, u"</infEvento>");
    x.Linha(1, QString(QStringLiteral("</") + l.raiz + u'>'));
}

QString ArquivoPedidoCancelamento(const QString& chave) { return chave + QStringLiteral("-env-canc.xml"); }
QString ArquivoPedidoEncerramento(const QString& chave) { return chave + QStringLiteral("-ped-eve.xml"); }
QString ArquivoRespostaEvento(const QString& chave) { return chave + QStringLiteral("-eve.xml"); }
QString ArquivoErroEvento(const QString& chave) { return chave + QStringLiteral("-eve.err"); }
QString ArquivoCancelamento(const QString& chave) { return chave + QStringLiteral("_110111_01-procEventoMDFe.xml"); }
QString ArquivoEncerramento(const QString& chave) { return chave + QStringLiteral("_110112_01-procEventoMDFe.xml"); }

bool ChaveEvento(const QString& chave) { return nfe::ChaveValida(chave); }

QStringList RespostasDosEventos(const QString& chave)
{
    if (Var.PastaRetorno.isEmpty() || !ChaveEvento(chave.trimmed()))
        return {};
    return {fs::Join(Var.PastaRetorno, ArquivoRespostaEvento(chave.trimmed())),
            fs::Join(Var.PastaRetorno, ArquivoErroEvento(chave.trimmed()))};
}

QString DataHoraEventoMdf(const QDateTime& quando, const QString& horarioVerao)
{
    return quando.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + nfe::FusoEvento(horarioVerao.trimmed());
}

QByteArray PedidoCancelamento(const CabecalhoEvento& c, const QString& protocolo, const QString& justificativa)
{
    nfe::LinhasXml x(nfe::Leiaute::Evento);
    AbreEvento(x, LeiauteMdfe(), c, QStringLiteral("110111"));
    x.Linha(1, u"<evCancMDFe>");
    x.Texto(1, u"descEvento", QStringLiteral("Cancelamento"));
    x.Texto(1, u"nProt", protocolo.trimmed());
    x.Texto(1, u"xJust", rotinas::TiraAcentos(justificativa.trimmed()));
    x.Linha(1, u"</evCancMDFe>");
    FechaEvento(x, LeiauteMdfe());
    return x.bytes();
}

QByteArray PedidoEncerramento(const CabecalhoEvento& c, const QString& protocolo, const QDate& dtEnc,
                              const QString& cUF, const QString& cMun)
{
    nfe::LinhasXml x(nfe::Leiaute::Evento);
    AbreEvento(x, LeiauteMdfe(), c, QStringLiteral("110112"));
    x.Linha(20, u"<evEncMDFe>");
    x.Texto(25, u"descEvento", QStringLiteral("Encerramento"));
    x.Texto(25, u"nProt", protocolo.trimmed());
    x.Texto(25, u"dtEnc", dtEnc.toString(QStringLiteral("yyyy-MM-dd")));
    x.Texto(25, u"cUF", cUF.trimmed());
    x.Texto(25, u"cMun", cUF.trimmed() + cMun.trimmed());
    x.Linha(20, u"</evEncMDFe>");
    x.Linha(10, u"</detEvento>");
    x.Linha(5, u"</infEvento>");
    x.Linha(1, u"</eventoMDFe>");
    return x.bytes();
}

bool GravaPedidoEvento(const QString& caminho, const QByteArray& bytes, QString* erro)
{
    transporte::ConfereRegistros();
    return nfe::GravaPedido(fs::Resolve(caminho), bytes, erro);
}

RespostaEvento LeRespostaEvento(const QByteArray& bytes)
{
    const QString texto = QString::fromUtf8(bytes);
    RespostaEvento r;
    const QString abre = QStringLiteral("<cStat>");
    const qsizetype i = texto.indexOf(abre);
    if (i < 0)
        return r;
    const qsizetype ini = i + abre.size();
    const qsizetype fim = texto.indexOf(QLatin1String("</cStat>"), ini);
    r.codigo = texto.mid(ini, fim < 0 ? 3 : std::min<qsizetype>(fim - ini, 3)).trimmed();
    // The authority's message is the xMotivo that follows the status.
    const QString abreMotivo = QStringLiteral("<xMotivo>");
    const qsizetype m = texto.indexOf(abreMotivo, ini);
    if (m >= 0) {
        const qsizetype mIni = m + abreMotivo.size();
        const qsizetype mFim = texto.indexOf(QLatin1String("</xMotivo>"), mIni);
        r.mensagem = Desescapa(texto.mid(mIni, mFim < 0 ? -1 : mFim - mIni)).left(500);
    }
    return r;
}

EsperaEvento AguardaEvento(const QString& chave, const QString& arquivado, const std::function<void(int)>& mostra,
                           const std::function<bool()>& anterior)
{
    return AguardaArquivos(fs::Join(Var.PastaRetorno, ArquivoRespostaEvento(chave)),
                           fs::Join(Var.PastaRetorno, ArquivoErroEvento(chave)), arquivado,
                           [] {
                               return dlg::MsgBox(QStringLiteral("Tempo esgotado! Deseja Aguardar?"),
                                                  dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2,
                                                  dlg::kAtencao) == dlg::vbYes;
                           },
                           mostra, true, anterior);
}

EsperaEvento AguardaArquivos(const QString& resposta, const QString& erro, const QString& arquivado,
                             const std::function<bool()>& continua, const std::function<void(int)>& mostra, bool apaga,
                             const std::function<bool()>& anterior)
{
    // An answer an earlier request of the name was owed is put aside by its owner, and the wait
    // goes on for this request's own.
    auto deOutro = [&] { return anterior && anterior(); };
    // The monitor writes its answers in place: the error report is taken once it stood unchanged
    // longer than the monitor pauses between its passes, the answer once it parses.
    nfe::estado::RespostaParada erroCompleto;
    EsperaEvento e;
    const bool chegou = clk::WaitShowingCountdown(
        [&] {
            if (!arquivado.isEmpty() && fs::FileExists(arquivado)) {
                e.desfecho = Desfecho::Arquivado;
                return true;
            }
            if (fs::FileExists(erro) && erroCompleto(fs::Resolve(erro))) {
                const QFileInfo visto(fs::Resolve(erro));
                const qint64 tamanho = visto.size();
                const QDateTime escrita = visto.lastModified();
                if (deOutro())
                    return false;
                // Written anew while its owner read it (the owner keeps what it read and leaves the
                // new text): another report, offered to its owner again on the next turn.
                const QFileInfo agora(fs::Resolve(erro));
                if (!agora.exists() || agora.size() != tamanho || agora.lastModified() != escrita)
                    return false;
                e.desfecho = Desfecho::Erro;
                return true;
            }
            if (fs::FileExists(resposta)) {
                xml::Document d;
                if (nfe::CarregaResposta(d, resposta)) {
                    if (deOutro())
                        return false;
                    e.desfecho = Desfecho::Resposta;
                    return true;
                }
            }
            return false;
        },
        continua, mostra);
    if (!chegou) {
        e.desfecho = Desfecho::Desistiu;
        return e;
    }
    // The monitor files the archive just before it answers: an answer already complete is
    // read as well, so that the clerk sees the code and no answer is left behind; unless it is
    // another request's, put aside by its owner. What an earlier request left under the name (an
    // error report written before it) is put aside first: the answer still there after it is this one's.
    if (e.desfecho == Desfecho::Arquivado && fs::FileExists(resposta)) {
        xml::Document d;
        if (nfe::CarregaResposta(d, resposta)) {
            while (fs::FileExists(resposta) && deOutro()) {
            }
            if (fs::FileExists(resposta))
                e.desfecho = Desfecho::Resposta;
        }
    }
    // Seen before it is read: its owner removes it once it recorded what it says, and only as read.
    if (e.desfecho == Desfecho::Erro) {
        if (apaga)
            e.lido = nfe::estado::VistaDaResposta(erro);
        // A report may be of any size: the list shows its start, cut, as every wait shows one.
        e.linhasErro = nfe::estado::LinhasDoRelatorio(erro);
    } else if (e.desfecho == Desfecho::Resposta) {
        if (apaga)
            e.lido = nfe::estado::VistaDaResposta(resposta);
        if (const auto texto = nfe::LeRespostaInteira(resposta)) {
            e.texto = *texto;
            e.resposta = LeRespostaEvento(e.texto);
        }
    }
    return e;
}

void RetiraLido(const EsperaEvento& e)
{
    if (e.lido)
        nfe::estado::ApagaComoVista(*e.lido);
}

std::optional<QString> ProcuraArquivado(const QList<QDate>& meses, const QString& nome)
{
    for (const QDate& mes : meses) {
        if (!mes.isValid())
            continue;
        const QString caminho = fs::Join(PastaMesAutorizados(mes), nome);
        if (fs::FileExists(caminho))
            return fs::Resolve(caminho);
    }
    return std::nullopt;
}

std::optional<QString> ProcuraEventoArquivado(const QString& chave, const QString& nome, const QDate& emissao,
                                              const QDate& outra)
{
    return nfe::ProcuraEventoArquivado(chave, nome, emissao, outra);
}

std::optional<QString> ProcuraEncerramento(const QString& chave, const QDate& emissao, const QDate& encerramento)
{
    return ProcuraEventoArquivado(chave, ArquivoEncerramento(chave), emissao, encerramento);
}

EmissorEvento LeEmissorEvento(db::Database& banco)
{
    EmissorEvento e;
    auto rs = banco.OpenRecordset(QStringLiteral("select cdUF, cpf, CDcid from empresa limit 1"));
    if (!rs.Eof()) {
        e.cdUF = rs["cdUF"].toString().trimmed();
        e.cpf = rs["cpf"].toString().trimmed();
        e.cdcid = rs["CDcid"].toString().trimmed();
    }
    return e;
}

bool EventoRegistrado(const QString& codigo)
{
    const QString c = codigo.trimmed();
    return c == QLatin1String("135") || c == QLatin1String("155");
}

QDate MesDaChave(const QString& chave)
{
    if (!ChaveEvento(chave))
        return {};
    return QDate(2000 + chave.mid(2, 2).toInt(), chave.mid(4, 2).toInt(), 1);
}

}  // namespace mdfe
