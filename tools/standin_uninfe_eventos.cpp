#include "standin_uninfe_eventos.h"
#include "standin_uninfe_cte_eventos.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <QDateTime>

namespace standin {

namespace {

QString motivo(const RespostaEvento& r, const QString& padrao)
{
    if (!r.xMotivo.isEmpty())
        return r.xMotivo;
    const QString c = r.cStat;
    if (c.isEmpty() || c == QLatin1String("135"))
        return padrao;
    return MotivoPadrao(c);
}

QByteArray protocolo(StandInUniNfe& s) { return "1" + s.ProximoNumero().right(14).toLatin1(); }

void cartaCorrecao(StandInUniNfe& s, const Pedido& p, const RespostaEvento& r)
{
    // id: K-NN
    const QString id = p.id.endsWith(u'-') ? p.id.chopped(1) : p.id;
    const QString nome = id + "-ret-env-cce";
    if (r.erro) {
        s.Agenda(r.atraso, [&s, nome, r] { s.Grava(s.Retorno(nome + ".err"), text::EncodeCp1252(r.textoErro + "\r\n")); });
        return;
    }
    const QByteArray chave = ValorTag(p.conteudo, "chNFe");
    const QByteArray dh = ValorTag(p.conteudo, "dhEvento");
    const QByteArray seq = ValorTag(p.conteudo, "nSeqEvento");
    // The authority takes a sequence once: sent again, it is a duplicate of the text it holds.
    const QString base = s.BaseSefaz(QString::fromLatin1(chave) + "_110110_" + id.right(2) + ".xml");
    const bool jaRegistrada = fs::FileExists(base);
    const QString cStat = !r.cStat.isEmpty() ? r.cStat : jaRegistrada ? QStringLiteral("573") : QStringLiteral("135");
    const QString mes = !r.anoMes.isEmpty() ? r.anoMes : QString::fromLatin1(dh.mid(5, 2) + dh.left(4));
    RespostaEvento comStatus = r;
    comStatus.cStat = cStat;
    const QString nProt = protocolo(s);
    const QByteArray ret = "<retEnvEvento versao=\"1.00\" xmlns=\"" + kNs +
                           "\"><idLote>1</idLote><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><cOrgao>" +
                           chave.left(2) + "</cOrgao><cStat>128</cStat><xMotivo>Lote de Evento Processado</xMotivo>"
                           "<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic>"
                           "<cOrgao>" + chave.left(2) + "</cOrgao><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>" +
                           motivo(comStatus, QStringLiteral("Evento registrado e vinculado a NF-e")).toUtf8() +
                           "</xMotivo><chNFe>" + chave + "</chNFe><tpEvento>110110</tpEvento>"
                           "<xEvento>Carta de Correcao</xEvento><nSeqEvento>" + seq + "</nSeqEvento><dhRegEvento>" +
                           AgoraIso() + "</dhRegEvento><nProt>" + nProt.toLatin1() + "</nProt></infEvento></retEvento>"
                           "</retEnvEvento>";
    const bool registrado = cStat == QLatin1String("135") || cStat == QLatin1String("136");
    const QByteArray conteudo = p.conteudo;
    if (registrado && !jaRegistrada) {
        const int k = ret.indexOf("<retEvento ");
        const int l = ret.indexOf("</retEvento>");
        s.Grava(base, kDeclaracao + "<procEventoNFe versao=\"1.00\" xmlns=\"" + kNs + "\">" +
                          EventoAssinadoStandIn(conteudo, "evento") + ret.mid(k, l + 12 - k) + "</procEventoNFe>");
    }
    if (!r.responde)
        return;
    s.Agenda(r.atraso, [&s, nome, ret, registrado, r, mes, id, conteudo] {
        if (registrado && r.arquiva) {
            const QByteArray corpo = EventoAssinadoStandIn(conteudo, "evento");
            s.Grava(s.pastas().autorizados + mes + "/" + QString(id).replace(44, 1, u'_') + "-procEventoNfe.xml",
                    kDeclaracao + "<procEventoNFe versao=\"1.00\" xmlns=\"" + kNs + "\">" + corpo + ret +
                        "</procEventoNFe>");
        }
        s.Grava(s.Retorno(nome + ".xml"), kDeclaracao + "\r\n" + ret + "\r\n");
    });
}

void inutilizacao(StandInUniNfe& s, const Pedido& p, const RespostaEvento& r)
{
    const QString id = p.id;
    if (r.erro) {
        s.Agenda(r.atraso, [&s, id, r] { s.Grava(s.Retorno(id + "-inu.err"), text::EncodeCp1252(r.textoErro + "\r\n")); });
        return;
    }
    // A range the authority voided before: sent again, a duplicate naming the earlier protocol.
    const QString base = s.BaseSefaz(id + "-inu.txt");
    const std::optional<QByteArray> anterior = text::ReadAllBytes(base);
    const QString cStat = !r.cStat.isEmpty() ? r.cStat : anterior ? QStringLiteral("563") : QStringLiteral("102");
    const QString nProt = anterior ? QString::fromLatin1(anterior->trimmed()) : protocolo(s);
    const QString texto = !r.xMotivo.isEmpty() ? r.xMotivo
                          : cStat == QLatin1String("102") ? QStringLiteral("Inutilizacao de numero homologado")
                          : cStat == QLatin1String("563")
                              ? QStringLiteral("Rejeicao: Ja existe pedido de Inutilizacao com a mesma faixa de "
                                               "inutilizacao [nProt:") + nProt + "]"
                              : MotivoPadrao(cStat);
    const QByteArray conteudo = p.conteudo;
    // The authority's receipt of the request, whenever the monitor writes its answer.
    const QByteArray recebido = AgoraIso();
    if (cStat == QLatin1String("102") && !anterior)
        s.Grava(base, nProt.toLatin1());
    if (!r.responde)
        return;
    s.Agenda(r.atraso, [&s, id, cStat, texto, nProt, r, conteudo, recebido] {
        const QString mes = r.anoMes.isEmpty() ? clk::Now().toString(QStringLiteral("MMyyyy")) : r.anoMes;
        if (cStat == QLatin1String("102") && r.arquiva) {
            // The request and the authority's answer, which repeats its identification.
            QByteArray ret = "<retInutNFe versao=\"4.00\"><infInut><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><cStat>" +
                             cStat.toLatin1() + "</cStat><xMotivo>" + texto.toUtf8() + "</xMotivo>";
            for (const QByteArray tag : {"cUF", "ano", "CNPJ", "mod", "serie", "nNFIni", "nNFFin"})
                ret += "<" + tag + ">" + ValorTag(conteudo, tag) + "</" + tag + ">";
            ret += "<dhRecbto>" + recebido + "</dhRecbto><nProt>" + nProt.toLatin1() + "</nProt></infInut></retInutNFe>";
            s.Grava(s.pastas().autorizados + mes + "/" + id + "-ProcInutNfe.xml",
                    kDeclaracao + "<ProcInutNFe versao=\"4.00\" xmlns=\"" + kNs + "\">" +
                        conteudo.mid(conteudo.indexOf("?>") + 2).trimmed() + ret + "</ProcInutNFe>");
        }
        s.Grava(s.Retorno(id + "-inu.txt"),
                text::EncodeCp1252("Inutilizacao processada\r\n" + cStat + ";" + texto + ";" + nProt + ";" +
                                   QString::fromLatin1(recebido) + "\r\n"));
    });
}

void situacao(StandInUniNfe& s, const Pedido& p, const RespostaEvento& r)
{
    const QString chave = p.id;
    if (r.erro) {
        s.Agenda(r.atraso, [&s, chave, r] { s.Grava(s.Retorno(chave + "-sit.err"), text::EncodeCp1252(r.textoErro + "\r\n")); });
        return;
    }
    const QString cStat = r.cStat.isEmpty() ? QStringLiteral("100") : r.cStat;
    // The authority words the authorisation after the document asked about.
    const QString documento = p.conteudo.contains("<consSitMDFe") ? QStringLiteral("MDF-e")
                              : p.conteudo.contains("<consSitCTe") ? QStringLiteral("CT-e")
                                                                   : QString();
    const QString texto = r.xMotivo.isEmpty() && cStat == QLatin1String("100") && !documento.isEmpty()
                              ? QStringLiteral("Autorizado o uso do ") + documento
                              : motivo(r, MotivoPadrao(cStat));
    const QString nProt = protocolo(s);
    // The events the authority registered for the document, listed after its protocol.
    auto eventos = [&s, chave] {
        QByteArray lista;
        for (const QByteArray& proc : s.RegistradosNaAutoridade(chave))
            lista += proc.mid(proc.startsWith("<?xml") ? proc.indexOf("?>") + 2 : 0);
        return lista;
    };
    if (p.conteudo.contains("<consSitMDFe")) {
        // A cargo manifest's query: the answer of the manifest layout, on one line as the
        // monitor writes it.
        s.Agenda(r.atraso, [&s, chave, cStat, texto, nProt, eventos] {
            const QByteArray xml = "<retConsSitMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\">"
                                   "<tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><cStat>" + cStat.toLatin1() +
                                   "</cStat><xMotivo>" + texto.toUtf8() + "</xMotivo><cUF>" + chave.left(2).toLatin1() +
                                   "</cUF><protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><chMDFe>" +
                                   chave.toLatin1() + "</chMDFe><dhRecbto>" + AgoraIso() + "</dhRecbto><nProt>" +
                                   nProt.toLatin1() + "</nProt><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>" +
                                   texto.toUtf8() + "</xMotivo></infProt></protMDFe>" + eventos() + "</retConsSitMDFe>";
            s.Grava(s.Retorno(chave + "-sit.xml"), kDeclaracao + "\r\n" + xml + "\r\n");
        });
        return;
    }
    if (p.conteudo.contains("<consSitCTe")) {
        // A transport document's query: the answer of its layout, on one line.
        // In layout 4.00, the only one the authority takes, whatever the query's.
        s.Agenda(r.atraso, [&s, chave, cStat, texto, nProt, eventos] {
            s.Grava(s.Retorno(chave + "-sit.xml"),
                    kDeclaracao + "\r\n" + RetornoConsultaCte(chave, cStat, texto, nProt, eventos()) + "\r\n");
        });
        return;
    }
    const QByteArray tpAmb = StandInUniNfe::Ambiente(p.conteudo).toLatin1();
    // The events the authority registered for the key, as the answer lists them after the protocol.
    s.Agenda(r.atraso, [&s, chave, cStat, texto, nProt, tpAmb, eventos] {
        const QByteArray xml = "<retConsSitNFe versao=\"4.00\" xmlns=\"" + kNs +
                               "\"><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><cStat>" + cStat.toLatin1() +
                               "</cStat><xMotivo>" + texto.toUtf8() + "</xMotivo><cUF>" + chave.left(2).toLatin1() +
                               "</cUF><dhRecbto>" + AgoraIso() + "</dhRecbto><chNFe>" + chave.toLatin1() +
                               "</chNFe><protNFe versao=\"4.00\"><infProt><tpAmb>" + tpAmb + "</tpAmb><chNFe>" + chave.toLatin1() +
                               "</chNFe><dhRecbto>" + AgoraIso() + "</dhRecbto><nProt>" + nProt.toLatin1() +
                               "</nProt><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>" + texto.toUtf8() +
                               "</xMotivo></infProt></protNFe>" + eventos() + "</retConsSitNFe>";
        s.Grava(s.Retorno(chave + "-sit.xml"), kDeclaracao + "\r\n" + xml + "\r\n");
    });
}

void servico(StandInUniNfe& s, const Pedido& p, const RespostaEvento& r)
{
    const QString carimbo = p.id;
    if (r.erro) {
        s.Agenda(r.atraso, [&s, carimbo, r] {
            s.Grava(s.Retorno(carimbo + "-sta.err"), text::EncodeCp1252(r.textoErro + "\r\n"));
        });
        return;
    }
    const QString cStat = r.cStat.isEmpty() ? QStringLiteral("107") : r.cStat;
    const QString texto = !r.xMotivo.isEmpty() ? r.xMotivo
                          : cStat == QLatin1String("107") ? QStringLiteral("Servico em Operacao")
                                                          : MotivoPadrao(cStat);
    s.Agenda(r.atraso, [&s, carimbo, cStat, texto] {
        // The authority's code stands at the third character of the last line.
        s.Grava(s.Retorno(carimbo + "-sta.txt"),
                text::EncodeCp1252("TpAmb|2\r\nVerAplic|STANDIN-1.0\r\nS|" + cStat + "|" + texto + "\r\n"));
    });
}

}  // namespace

std::shared_ptr<RespostasEventos> AtendeEventos(StandInUniNfe& s)
{
    auto r = std::make_shared<RespostasEventos>();
    auto registra = [&s, r](const QString& sufixo, RespostaEvento RespostasEventos::*qual,
                            void (*escreve)(StandInUniNfe&, const Pedido&, const RespostaEvento&)) {
        s.Registra(sufixo, [r, qual, escreve](StandInUniNfe& st, const Pedido& p) {
            const RespostaEvento resposta = (*r).*qual;
            // A letter or a voiding not answered may still be registered by the authority.
            if (resposta.responde || (resposta.registraSemResposta && (qual == &RespostasEventos::cce ||
                                                                       qual == &RespostasEventos::inutilizacao)))
                escreve(st, p, resposta);
        });
    };
    registra(QStringLiteral("-env-cce.xml"), &RespostasEventos::cce, &cartaCorrecao);
    registra(QStringLiteral("-ped-inu.xml"), &RespostasEventos::inutilizacao, &inutilizacao);
    registra(QStringLiteral("-ped-sit.xml"), &RespostasEventos::situacao, &situacao);
    registra(QStringLiteral("-ped-sta.txt"), &RespostasEventos::servico, &servico);
    return r;
}

}  // namespace standin
