#include "standin_uninfe_cte.h"

#include "platform/fs.h"
#include "platform/text.h"

namespace standin {

namespace {

QString motivoCte(const RespostaCte& r)
{
    if (!r.xMotivo.isEmpty())
        return r.xMotivo;
    if (r.cStat == QLatin1String("100"))
        return QStringLiteral("Autorizado o uso do CT-e");
    return MotivoPadrao(r.cStat);
}

// The authority answers in layout 4.00, the only one it takes, whatever the request's; the
// authorised copy wraps the CT-e in the layout the CT-e was written in.
const QByteArray kVersaoResposta = "4.00";
QByteArray versaoCte(const QByteArray& pedido)
{
    return pedido.contains("versao=\"3.00\"") ? QByteArray("3.00") : QByteArray("4.00");
}

// The environment is the request's: the monitor answers in the one it was sent to.
// The protocol echoes the digest of the request it answers (none for a request without infCte).
QByteArray protocoloCte(const QByteArray& pedido, const QString& chave, const QString& cStat, const QString& xMotivo,
                        const QString& nProt)
{
    const QByteArray tpAmb = ValorTag(pedido, "tpAmb").isEmpty() ? QByteArray("2") : ValorTag(pedido, "tpAmb");
    const QByteArray digVal = DigestoStandIn(pedido, "infCte");
    return "<protCTe versao=\"" + kVersaoResposta + "\"><infProt><tpAmb>" + tpAmb +
           "</tpAmb><verAplic>STANDIN-1.0</verAplic><chCTe>" + chave.toLatin1() + "</chCTe><dhRecbto>" + AgoraIso() +
           "</dhRecbto>" + (nProt.isEmpty() ? QByteArray() : "<nProt>" + nProt.toLatin1() + "</nProt>") +
           (digVal.isEmpty() ? QByteArray() : "<digVal>" + digVal + "</digVal>") + "<cStat>" + cStat.toLatin1() +
           "</cStat><xMotivo>" + xMotivo.toHtmlEscaped().toUtf8() + "</xMotivo></infProt></protCTe>";
}

// The authority's answer to the request (retCTe): its status is the CT-e's, the protocol within.
QByteArray retornoCte(const QByteArray& pedido, const QString& chave, const QString& cStat, const QString& xMotivo,
                      const QString& nProt)
{
    const QByteArray tpAmb = ValorTag(pedido, "tpAmb").isEmpty() ? QByteArray("2") : ValorTag(pedido, "tpAmb");
    return kDeclaracao + "<retCTe versao=\"" + kVersaoResposta + "\" xmlns=\"" + kNsCte + "\"><tpAmb>" + tpAmb +
           "</tpAmb><cUF>" + chave.left(2).toLatin1() + "</cUF><verAplic>STANDIN-1.0</verAplic><cStat>" +
           cStat.toLatin1() + "</cStat><xMotivo>" + xMotivo.toHtmlEscaped().toUtf8() + "</xMotivo>" +
           protocoloCte(pedido, chave, cStat, xMotivo, nProt) + "</retCTe>\r\n";
}

// A report: its text one line per ";".
QByteArray textoErroCte(const RespostaCte& r)
{
    return text::EncodeCp1252(r.textoErro.split(u';').join(QStringLiteral("\r\n")) + "\r\n");
}

// This request out of processing: a later one of the key, sent meanwhile, stays there.
void liberaCteStandIn(StandInUniNfe& s, const QString& chave, const QByteArray& assinado)
{
    LiberaProcessamentoStandIn(s, chave + "-cte.xml", "infCte", assinado);
}

void conhecimento(StandInUniNfe& s, const Pedido& p, const std::shared_ptr<RespostaCte>& atual)
{
    const RespostaCte r = *atual;
    const QString chave = p.id;
    // Signed before it is sent, and kept signed while the authority holds it.
    const QByteArray conteudo = AssinaStandIn(p.conteudo, "infCte", "CTe");
    if (!s.pastas().enviados.isEmpty())
        s.Grava(s.pastas().enviados + "EmProcessamento/" + chave + "-cte.xml", conteudo);
    if (r.liberaApos >= 0)
        s.Agenda(r.liberaApos, [&s, chave, conteudo] { liberaCteStandIn(s, chave, conteudo); });
    if (!r.responde)
        return;
    if (r.erroNaEtapa > 0) {
        const QString nome = chave + (r.erroNaEtapa == 1 ? "-cte.err" : "-pro-rec.err");
        s.Agenda(r.atraso, [&s, nome, chave, r, conteudo] {
            s.Grava(s.Retorno(nome), textoErroCte(r));
            liberaCteStandIn(s, chave, conteudo);
        });
        return;
    }
    const QString texto = motivoCte(r);
    const QString nProt = r.cStat == QLatin1String("100") ? "2" + chave.left(2) + s.ProximoNumero().right(12) : QString();
    s.Agenda(r.atraso, [&s, chave, r, conteudo, texto, nProt] {
        if (r.cStat == QLatin1String("100") && r.arquiva)
            s.Grava(s.pastas().autorizados + StandInUniNfe::AnoMes(conteudo, chave) + "/" + chave + "-procCTe.xml",
                    CteProcessado(conteudo, chave, r.cStat, texto, nProt));
        // On one line, as the monitor writes it.
        s.Grava(s.Retorno(chave + "-pro-rec.xml"), retornoCte(conteudo, chave, r.cStat, texto, nProt));
        liberaCteStandIn(s, chave, conteudo);
    });
}

}  // namespace

QByteArray CteProcessado(const QByteArray& cte, const QString& chave, const QString& cStat, const QString& xMotivo,
                         const QString& nProt)
{
    QByteArray corpo = cte;
    const int ini = corpo.indexOf("<CTe");
    const int fim = corpo.lastIndexOf("</CTe>");
    corpo = ini >= 0 && fim > ini ? corpo.mid(ini, fim + 6 - ini) : QByteArray();
    return kDeclaracao + "<cteProc versao=\"" + versaoCte(cte) + "\" xmlns=\"" + kNsCte + "\">" + corpo +
           protocoloCte(cte, chave, cStat, xMotivo, nProt) + "</cteProc>";
}

std::shared_ptr<RespostaCte> RegistraCte(StandInUniNfe& s)
{
    auto r = std::make_shared<RespostaCte>();
    s.Registra(QStringLiteral("-cte.xml"), [r](StandInUniNfe& st, const Pedido& p) { conhecimento(st, p, r); });
    return r;
}

}  // namespace standin
