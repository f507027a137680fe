#include "standin_uninfe_cte_eventos.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <QDateTime>

namespace standin {

namespace {

QString motivoEventoCte(const RespostaEventoCte& r)
{
    if (!r.xMotivo.isEmpty())
        return r.xMotivo;
    if (r.cStat == QLatin1String("135"))
        return QStringLiteral("Evento registrado e vinculado a CT-e");
    return MotivoPadrao(r.cStat);
}

QByteArray seqEventoCte(const QByteArray& pedido)
{
    return QByteArray::number(ValorTag(pedido, "nSeqEvento").toInt()).rightJustified(2, '0');
}

QString nomeArquivadoCte(const QByteArray& pedido, const QString& chave, const RespostaEventoCte& r)
{
    const QByteArray dh = ValorTag(pedido, "dhEvento");
    const QString mes = !r.anoMes.isEmpty() ? r.anoMes
                        : dh.size() >= 7     ? QString::fromLatin1(dh.mid(5, 2) + dh.left(4))
                                             : clk::Now().toString(QStringLiteral("MMyyyy"));
    return mes + "/" + chave + "_" + QString::fromLatin1(ValorTag(pedido, "tpEvento")) + "_" +
           QString::fromLatin1(seqEventoCte(pedido)) + "-procEventoCTe.xml";
}

// The authority answers in layout 4.00 whatever the request's; the archive wraps the event in the
// layout the event was written in.
QByteArray versaoEventoCte(const QByteArray& pedido)
{
    return pedido.contains("versao=\"3.00\"") ? QByteArray("3.00") : QByteArray("4.00");
}

QByteArray retornoEventoCte(const QByteArray& pedido, const RespostaEventoCte& r, const QString& nProt)
{
    const QByteArray tp = ValorTag(pedido, "tpEvento");
    return "<retEventoCTe versao=\"4.00\" xmlns=\"" + kNsCte + "\"><infEvento><tpAmb>" + ValorTag(pedido, "tpAmb") +
           "</tpAmb><verAplic>STANDIN-1.0</verAplic><cOrgao>" + ValorTag(pedido, "cOrgao") + "</cOrgao><cStat>" +
           r.cStat.toLatin1() + "</cStat><xMotivo>" + motivoEventoCte(r).toHtmlEscaped().toUtf8() + "</xMotivo><chCTe>" +
           ValorTag(pedido, "chCTe") + "</chCTe><tpEvento>" + tp + "</tpEvento><xEvento>" +
           (tp == "110111" ? QByteArray("Cancelamento") : QByteArray("Carta de Correcao")) + "</xEvento><nSeqEvento>" +
           ValorTag(pedido, "nSeqEvento") + "</nSeqEvento><dhRegEvento>" + AgoraIso() + "</dhRegEvento><nProt>" +
           nProt.toLatin1() + "</nProt></infEvento></retEventoCTe>";
}

// nome: the answers' names without their extension.
void eventoCte(StandInUniNfe& s, const Pedido& p, const RespostaEventoCte& r, const QString& nome)
{
    const QString chave = QString::fromLatin1(ValorTag(p.conteudo, "chCTe"));
    if (r.erro) {
        s.Agenda(r.atraso, [&s, nome, r] {
            s.Grava(s.Retorno(nome + ".err"),
                    text::EncodeCp1252(r.textoErro.split(u';').join(QStringLiteral("\r\n")) + "\r\n"));
        });
        return;
    }
    const QString nProt = "9" + chave.left(2) + s.ProximoNumero().right(12);
    const QByteArray pedido = p.conteudo;
    s.Agenda(r.atraso, [&s, chave, nome, r, nProt, pedido] {
        const QByteArray ret = retornoEventoCte(pedido, r, nProt);
        if (r.cStat == QLatin1String("135"))
            s.RegistraNaAutoridade(chave, EventoCteProcessado(pedido, ret));
        if (r.cStat == QLatin1String("135") && r.arquiva)
            s.Grava(s.pastas().autorizados + nomeArquivadoCte(pedido, chave, r), EventoCteProcessado(pedido, ret));
        // On one line, as the monitor writes it.
        s.Grava(s.Retorno(nome + ".xml"), kDeclaracao + ret + "\r\n");
    });
}

}  // namespace

QByteArray EventoCteProcessado(const QByteArray& pedido, const QByteArray& retorno)
{
    const QByteArray corpo = EventoAssinadoStandIn(pedido, "eventoCTe");
    return kDeclaracao + "<procEventoCTe versao=\"" + versaoEventoCte(pedido) + "\" xmlns=\"" + kNsCte + "\">" + corpo +
           retorno +
           "</procEventoCTe>";
}

QByteArray RetornoConsultaCte(const QString& chave, const QString& cStat, const QString& xMotivo, const QString& nProt,
                              const QByteArray& eventos)
{
    const QByteArray versao = "4.00";
    const QByteArray protocolo =
        cStat == QLatin1String("217")
            ? QByteArray()
            : "<protCTe versao=\"" + versao + "\"><infProt><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><chCTe>" +
                  chave.toLatin1() + "</chCTe><dhRecbto>" + AgoraIso() + "</dhRecbto><nProt>" + nProt.toLatin1() +
                  "</nProt><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>" + xMotivo.toUtf8() +
                  "</xMotivo></infProt></protCTe>";
    return "<retConsSitCTe versao=\"" + versao + "\" xmlns=\"" + kNsCte +
           "\"><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>" +
           xMotivo.toUtf8() + "</xMotivo><cUF>" + chave.left(2).toLatin1() + "</cUF>" + protocolo + eventos +
           "</retConsSitCTe>";
}

std::shared_ptr<RespostasEventosCte> RegistraEventosCte(StandInUniNfe& s)
{
    auto r = std::make_shared<RespostasEventosCte>();
    s.Registra(QStringLiteral("-env-canc.xml"), "<eventoCTe", [r](StandInUniNfe& st, const Pedido& p) {
        const RespostaEventoCte resposta = r->cancelamento;
        if (resposta.liberaApos >= 0)
            st.Retem(p.nome, p.conteudo, resposta.liberaApos);
        if (resposta.responde)
            eventoCte(st, p, resposta, p.id + "-eve");
    });
    s.Registra(QStringLiteral("-env-cce.xml"), "<eventoCTe", [r](StandInUniNfe& st, const Pedido& p) {
        const RespostaEventoCte resposta = r->carta;
        const QString id = p.id.endsWith(u'-') ? p.id.chopped(1) : p.id;  // K-NN
        if (resposta.liberaApos >= 0)
            st.Retem(p.nome, p.conteudo, resposta.liberaApos);
        if (resposta.responde)
            eventoCte(st, p, resposta, id + "-eve");
    });
    s.RegistraPasta(StandInUniNfe::Pasta::EmProcessamento, QStringLiteral("-env-canc.xml"),
                    [r](StandInUniNfe& st, const Pedido& p) {
                        const RespostaEventoCte resposta = r->cancelamento;
                        if (!p.conteudo.contains("<eventoCTe") || resposta.cStat != QLatin1String("135") ||
                            !resposta.arquiva || resposta.erro)
                            return;
                        // The status query finds the cancellation registered: its archive is filed.
                        const QString nProt = "9" + p.id.left(2) + st.ProximoNumero().right(12);
                        const QByteArray proc =
                            EventoCteProcessado(p.conteudo, retornoEventoCte(p.conteudo, resposta, nProt));
                        st.RegistraNaAutoridade(p.id, proc);
                        st.Grava(st.pastas().autorizados + nomeArquivadoCte(p.conteudo, p.id, resposta), proc);
                    });
    return r;
}

}  // namespace standin
