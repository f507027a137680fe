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

// The environment is the request's: the monitor answers in the one it was sent to.
// The protocol echoes the digest of the request it answers (none for a request without infCte).
QByteArray protocoloCte(const QByteArray& pedido, const QString& chave, const QString& cStat, const QString& xMotivo,
                        const QString& nProt)
{
    const QByteArray tpAmb = ValorTag(pedido, "tpAmb").isEmpty() ? QByteArray("2") : ValorTag(pedido, "tpAmb");
    const QByteArray digVal = DigestoStandIn(pedido, "infCte");
    return "<protCTe versao=\"3.00\"><infProt><tpAmb>" + tpAmb + "</tpAmb><verAplic>STANDIN-1.0</verAplic><chCTe>" +
           chave.toLatin1() + "</chCTe><dhRecbto>" + AgoraIso() + "</dhRecbto><nProt>" + nProt.toLatin1() + "</nProt>" +
           (digVal.isEmpty() ? QByteArray() : "<digVal>" + digVal + "</digVal>") + "<cStat>" + cStat.toLatin1() +
           "</cStat><xMotivo>" + xMotivo.toHtmlEscaped().toUtf8() + "</xMotivo></infProt></protCTe>";
}

// The error twin: its text one line per ";".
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
    if (r.etapas <= 0)
        return;  // a monitor that never answers
    if (r.erroNaEtapa == 1) {
        s.Agenda(r.atraso, [&s, chave, r, conteudo] {
            s.Grava(s.Retorno(chave + "-cte.err"), textoErroCte(r));
            liberaCteStandIn(s, chave, conteudo);
        });
        return;
    }
    const QString lote = r.lote.isEmpty() ? QString::number(s.ProximoNumero().toLongLong()) : r.lote;
    s.Agenda(r.atraso, [&s, chave, r, conteudo, lote] {
        s.Grava(s.Retorno(chave + "-num-lot.txt"), text::EncodeCp1252(lote + ";\r\n"));
        if (r.liberaNoLote)
            liberaCteStandIn(s, chave, conteudo);
        if (r.etapas < 2)
            return;
        const QString lote15 = lote.rightJustified(15, u'0');
        s.Agenda(r.atraso, [&s, chave, r, conteudo, lote15] {
            if (r.erroNaEtapa == 2) {
                s.Grava(s.Retorno(lote15 + "-rec.err"),
                        "<retEnviCte><cStat>225</cStat><xMotivo>" + r.textoErro.toUtf8() + "</xMotivo></retEnviCte>\r\n");
                liberaCteStandIn(s, chave, conteudo);
                return;
            }
            const QString recibo = s.ProximoNumero();
            s.Grava(s.Retorno(lote15 + "-rec.xml"),
                    kDeclaracao + "<retEnviCte versao=\"3.00\" xmlns=\"" + kNsCte +
                        "\"><tpAmb>2</tpAmb><cUF>" + chave.left(2).toLatin1() +
                        "</cUF><verAplic>STANDIN-1.0</verAplic><cStat>103</cStat><xMotivo>Lote recebido com sucesso"
                        "</xMotivo><infRec><nRec>" + recibo.toLatin1() + "</nRec><dhRecbto>" + AgoraIso() +
                        "</dhRecbto><tMed>1</tMed></infRec></retEnviCte>\r\n");
            if (r.etapas < 3)
                return;
            s.Agenda(r.atraso, [&s, chave, r, conteudo, recibo] {
                if (r.erroNaEtapa == 3) {
                    s.Grava(s.Retorno(recibo + "-pro-rec.err"), textoErroCte(r));
                    liberaCteStandIn(s, chave, conteudo);
                    return;
                }
                const QString texto = motivoCte(r);
                const QString nProt = "2" + chave.left(2) + recibo.right(12);
                if (r.cStat == QLatin1String("100") && r.arquiva)
                    s.Grava(s.pastas().autorizados + StandInUniNfe::AnoMes(conteudo, chave) + "/" + chave + "-procCTe.xml",
                            CteProcessado(conteudo, chave, r.cStat, texto, nProt));
                s.Grava(s.Retorno(recibo + "-pro-rec.xml"),
                        kDeclaracao + "<retConsReciCTe versao=\"3.00\" xmlns=\"" + kNsCte +
                            "\"><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><nRec>" + recibo.toLatin1() +
                            "</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>" + chave.left(2).toLatin1() +
                            "</cUF>" + protocoloCte(conteudo, chave, r.cStat, texto, nProt) + "</retConsReciCTe>\r\n");
                liberaCteStandIn(s, chave, conteudo);
            });
        });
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
    return kDeclaracao + "<cteProc versao=\"3.00\" xmlns=\"" + kNsCte + "\">" + corpo +
           protocoloCte(cte, chave, cStat, xMotivo, nProt) + "</cteProc>";
}

std::shared_ptr<RespostaCte> RegistraCte(StandInUniNfe& s)
{
    auto r = std::make_shared<RespostaCte>();
    s.Registra(QStringLiteral("-cte.xml"), [r](StandInUniNfe& st, const Pedido& p) { conhecimento(st, p, r); });
    return r;
}

}  // namespace standin
