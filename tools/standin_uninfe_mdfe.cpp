#include "standin_uninfe_mdfe.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <QDateTime>

namespace standin {

namespace {

QString motivo(const RespostaMdfe& r)
{
    if (!r.xMotivo.isEmpty())
        return r.xMotivo;
    if (r.cStat == QLatin1String("100"))
        return QStringLiteral("Autorizado o uso do MDF-e");
    return MotivoPadrao(r.cStat);
}

// The environment is the request's: the monitor answers in the one it was sent to.
QByteArray protocolo(const QByteArray& pedido, const QString& chave, const QString& cStat, const QString& xMotivo,
                     const QString& nProt)
{
    const QByteArray tpAmb = ValorTag(pedido, "tpAmb").isEmpty() ? QByteArray("2") : ValorTag(pedido, "tpAmb");
    // The digest of the request it answers (none for a request without infMDFe).
    const QByteArray digVal = DigestoStandIn(pedido, "infMDFe");
    return "<protMDFe versao=\"3.00\"><infProt><tpAmb>" + tpAmb + "</tpAmb><verAplic>STANDIN-1.0</verAplic><chMDFe>" +
           chave.toLatin1() + "</chMDFe><dhRecbto>" + AgoraIso() + "</dhRecbto><nProt>" + nProt.toLatin1() + "</nProt>" +
           (digVal.isEmpty() ? QByteArray() : "<digVal>" + digVal + "</digVal>") + "<cStat>" + cStat.toLatin1() +
           "</cStat><xMotivo>" + xMotivo.toHtmlEscaped().toUtf8() + "</xMotivo></infProt></protMDFe>";
}

// This request out of processing: a later one of the key, sent meanwhile, stays there.
void liberaMdfeStandIn(StandInUniNfe& s, const QString& chave, const QByteArray& assinado)
{
    LiberaProcessamentoStandIn(s, chave + "-mdfe.xml", "infMDFe", assinado);
}

// Signed before it is sent, and kept signed while the authority holds it.
QByteArray assinaMdfeStandIn(StandInUniNfe& s, const Pedido& p)
{
    const QByteArray assinado = AssinaStandIn(p.conteudo, "infMDFe", "MDFe");
    if (!s.pastas().enviados.isEmpty())
        s.Grava(s.pastas().enviados + "EmProcessamento/" + p.id + "-mdfe.xml", assinado);
    return assinado;
}

void manifesto(StandInUniNfe& s, const Pedido& p, const QByteArray& conteudo, const RespostaMdfe& r)
{
    const QString chave = p.id;
    if (r.liberaApos >= 0)
        s.Agenda(r.liberaApos, [&s, chave, conteudo] { liberaMdfeStandIn(s, chave, conteudo); });
    if (r.erro) {
        s.Agenda(r.atraso, [&s, chave, r, conteudo] {
            QStringList linhas = r.textoErro.split(u';');
            s.Grava(s.Retorno(chave + "-pro-rec.err"), text::EncodeCp1252(linhas.join(QStringLiteral("\r\n")) + "\r\n"));
            liberaMdfeStandIn(s, chave, conteudo);
        });
        return;
    }
    const QString texto = motivo(r);
    const QString nProt = "9" + chave.left(2) + s.ProximoNumero().right(12);
    const QString mes = StandInUniNfe::AnoMes(conteudo, chave);
    s.Agenda(r.atraso, [&s, chave, r, texto, nProt, conteudo, mes] {
        const bool autorizado = r.cStat == QLatin1String("100");
        auto arquiva = [&s, chave, r, texto, nProt, conteudo, mes] {
            s.Grava(s.pastas().autorizados + mes + "/" + chave + "-procMDFe.xml",
                    MdfeProcessado(conteudo, chave, r.cStat, texto, nProt));
        };
        if (autorizado && r.arquiva && r.atrasoArquivo == 0)
            arquiva();
        const QByteArray xml = kDeclaracao + "\r\n<retConsReciMDFe versao=\"3.00\" xmlns=\"" + kNsMdfe +
                               "\"><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><nRec>" + chave.left(2).toLatin1() +
                               "0000000000001</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>" +
                               chave.left(2).toLatin1() + "</cUF>" + protocolo(conteudo, chave, r.cStat, texto, nProt) +
                               "</retConsReciMDFe>\r\n";
        s.Grava(s.Retorno(chave + "-pro-rec.xml"), xml);
        liberaMdfeStandIn(s, chave, conteudo);
        if (autorizado && r.arquiva && r.atrasoArquivo > 0)
            s.Agenda(r.atrasoArquivo, arquiva);
    });
}

QString motivoEvento(const RespostaEventoMdfe& r)
{
    if (!r.xMotivo.isEmpty())
        return r.xMotivo;
    if (r.cStat == QLatin1String("135"))
        return QStringLiteral("Evento registrado e vinculado a MDF-e");
    return MotivoPadrao(r.cStat);
}

QString nomeArquivado(const QByteArray& pedido, const QString& chave)
{
    const QByteArray dh = ValorTag(pedido, "dhEvento");
    const QString mes = dh.size() >= 7 ? QString::fromLatin1(dh.mid(5, 2) + dh.left(4))
                                       : clk::Now().toString(QStringLiteral("MMyyyy"));
    return mes + "/" + chave + "_" + QString::fromLatin1(ValorTag(pedido, "tpEvento")) + "_01-procEventoMDFe.xml";
}

QByteArray retornoEvento(const QByteArray& pedido, const RespostaEventoMdfe& r, const QString& nProt)
{
    const QByteArray tp = ValorTag(pedido, "tpEvento");
    return "<retEventoMDFe versao=\"3.00\" xmlns=\"" + kNsMdfe + "\"><infEvento><tpAmb>" + ValorTag(pedido, "tpAmb") +
           "</tpAmb><verAplic>STANDIN-1.0</verAplic><cOrgao>" + ValorTag(pedido, "cOrgao") + "</cOrgao><cStat>" +
           r.cStat.toLatin1() + "</cStat><xMotivo>" + motivoEvento(r).toHtmlEscaped().toUtf8() + "</xMotivo><chMDFe>" +
           ValorTag(pedido, "chMDFe") + "</chMDFe><tpEvento>" + tp + "</tpEvento><xEvento>" +
           (tp == "110111" ? QByteArray("Cancelamento") : QByteArray("Encerramento")) +
           "</xEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>" + AgoraIso() + "</dhRegEvento><nProt>" +
           nProt.toLatin1() + "</nProt></infEvento></retEventoMDFe>";
}

// The authority registers no cancellation of a manifest it holds closed (609), nor a closing of
// one it holds cancelled (218), whatever answer was chosen; decided when the answer is written.
RespostaEventoMdfe recusaPeloOutroEvento(const StandInUniNfe& s, const QString& chave, const QByteArray& pedido,
                                         RespostaEventoMdfe r)
{
    if (r.cStat != QLatin1String("135"))
        return r;
    const bool cancela = ValorTag(pedido, "tpEvento") == "110111";
    const QByteArray outro = cancela ? "<tpEvento>110112</tpEvento>" : "<tpEvento>110111</tpEvento>";
    for (const QByteArray& proc : s.RegistradosNaAutoridade(chave))
        if (proc.contains(outro)) {
            r.cStat = cancela ? QStringLiteral("609") : QStringLiteral("218");
            r.xMotivo = cancela ? QStringLiteral("Rejeicao: MDF-e ja encerrado") : QStringLiteral("Rejeicao: MDF-e ja cancelado");
            break;
        }
    return r;
}

void eventoMdfe(StandInUniNfe& s, const Pedido& p, const RespostaEventoMdfe& r)
{
    const QString chave = p.id;
    if (r.erro) {
        s.Agenda(r.atraso, [&s, chave, r] {
            s.Grava(s.Retorno(chave + "-eve.err"),
                    text::EncodeCp1252(r.textoErro.split(u';').join(QStringLiteral("\r\n")) + "\r\n"));
        });
        return;
    }
    const QString nProt = "9" + chave.left(2) + s.ProximoNumero().right(12);
    const QByteArray pedido = p.conteudo;
    s.Agenda(r.atraso, [&s, chave, escolhida = r, nProt, pedido] {
        const RespostaEventoMdfe r = recusaPeloOutroEvento(s, chave, pedido, escolhida);
        const QByteArray ret = retornoEvento(pedido, r, nProt);
        if (r.cStat == QLatin1String("135"))
            s.RegistraNaAutoridade(chave, EventoMdfeProcessado(pedido, ret));
        if (r.cStat == QLatin1String("135") && r.arquiva)
            s.Grava(s.pastas().autorizados + nomeArquivado(pedido, chave), EventoMdfeProcessado(pedido, ret));
        // On one line, as the monitor writes it.
        s.Grava(s.Retorno(chave + "-eve.xml"), kDeclaracao + ret + "\r\n");
    });
}

}  // namespace

QByteArray EventoMdfeProcessado(const QByteArray& pedido, const QByteArray& retorno)
{
    const QByteArray corpo = EventoAssinadoStandIn(pedido, "eventoMDFe");
    return kDeclaracao + "<procEventoMDFe versao=\"3.00\" xmlns=\"" + kNsMdfe + "\">" + corpo + retorno +
           "</procEventoMDFe>";
}

std::shared_ptr<RespostasEventosMdfe> RegistraEventosMdfe(StandInUniNfe& s)
{
    auto r = std::make_shared<RespostasEventosMdfe>();
    auto registra = [&s, r](const QString& sufixo, RespostaEventoMdfe RespostasEventosMdfe::*qual) {
        s.Registra(sufixo, "<eventoMDFe", [r, qual](StandInUniNfe& st, const Pedido& p) {
            const RespostaEventoMdfe resposta = (*r).*qual;
            if (resposta.liberaApos >= 0)
                st.Retem(p.nome, p.conteudo, resposta.liberaApos);
            if (resposta.responde)
                eventoMdfe(st, p, resposta);
        });
    };
    registra(QStringLiteral("-env-canc.xml"), &RespostasEventosMdfe::cancelamento);
    registra(QStringLiteral("-ped-eve.xml"), &RespostasEventosMdfe::encerramento);
    s.RegistraPasta(StandInUniNfe::Pasta::Validar, QStringLiteral("-ped-eve.xml"), [r](StandInUniNfe& st, const Pedido& p) {
        const RespostaEventoMdfe resposta = r->encerramento;
        if (!resposta.valida)
            return;
        const QString origem = fs::Join(fs::Resolve(p.pasta), p.nome);
        const QByteArray conteudo = p.conteudo;
        const QString nome = p.nome;
        st.Agenda(resposta.atraso, [&st, origem, conteudo, nome] {
            if (st.Grava(st.pastas().validar + "Validado/" + nome, conteudo))
                fs::DeleteFile(origem);
        });
    });
    s.RegistraPasta(StandInUniNfe::Pasta::EmProcessamento, QStringLiteral("-ped-eve.xml"),
                    [r](StandInUniNfe& st, const Pedido& p) {
                        const RespostaEventoMdfe resposta = r->encerramento;
                        if (resposta.cStat != QLatin1String("135") || !resposta.arquiva || resposta.erro)
                            return;
                        // The status query finds the closing registered: its archive is filed.
                        const QString nProt = "9" + p.id.left(2) + st.ProximoNumero().right(12);
                        const QByteArray proc = EventoMdfeProcessado(p.conteudo, retornoEvento(p.conteudo, resposta, nProt));
                        st.RegistraNaAutoridade(p.id, proc);
                        st.Grava(st.pastas().autorizados + nomeArquivado(p.conteudo, p.id), proc);
                    });
    return r;
}

QByteArray MdfeProcessado(const QByteArray& mdfe, const QString& chave, const QString& cStat, const QString& xMotivo,
                          const QString& nProt)
{
    QByteArray corpo = mdfe.trimmed();
    if (corpo.startsWith("<?xml")) {
        const int fim = corpo.indexOf("?>");
        corpo = fim < 0 ? QByteArray() : corpo.mid(fim + 2).trimmed();
    }
    return kDeclaracao + "<mdfeProc versao=\"3.00\" xmlns=\"" + kNsMdfe + "\">" + corpo +
           protocolo(mdfe, chave, cStat, xMotivo, nProt) + "</mdfeProc>";
}

std::shared_ptr<RespostaMdfe> RegistraMdfe(StandInUniNfe& s)
{
    auto r = std::make_shared<RespostaMdfe>();
    s.Registra(QStringLiteral("-mdfe.xml"), [r](StandInUniNfe& st, const Pedido& p) {
        const RespostaMdfe resposta = *r;
        const QByteArray assinado = assinaMdfeStandIn(st, p);
        if (resposta.responde)
            manifesto(st, p, assinado, resposta);
        else if (resposta.liberaApos >= 0)
            st.Agenda(resposta.liberaApos, [&st, p, assinado] { liberaMdfeStandIn(st, p.id, assinado); });
    });
    return r;
}

}  // namespace standin
