#include "standin_uninfe_mdfe.h"

#include "platform/clock.h"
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

QByteArray protocolo(const QString& chave, const QString& cStat, const QString& xMotivo, const QString& nProt)
{
    return "<protMDFe versao=\"3.00\"><infProt><tpAmb>2</tpAmb><verAplic>STANDIN-1.0</verAplic><chMDFe>" +
           chave.toLatin1() + "</chMDFe><dhRecbto>" + AgoraIso() + "</dhRecbto><nProt>" + nProt.toLatin1() +
           "</nProt><cStat>" + cStat.toLatin1() + "</cStat><xMotivo>" + xMotivo.toHtmlEscaped().toUtf8() +
           "</xMotivo></infProt></protMDFe>";
}

void manifesto(StandInUniNfe& s, const Pedido& p, const RespostaMdfe& r)
{
    const QString chave = p.id;
    if (r.erro) {
        s.Agenda(r.atraso, [&s, chave, r] {
            QStringList linhas = r.textoErro.split(u';');
            s.Grava(s.Retorno(chave + "-pro-rec.err"), text::EncodeCp1252(linhas.join(QStringLiteral("\r\n")) + "\r\n"));
        });
        return;
    }
    const QString texto = motivo(r);
    const QString nProt = "9" + chave.left(2) + s.ProximoNumero().right(12);
    const QByteArray conteudo = p.conteudo;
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
                               chave.left(2).toLatin1() + "</cUF>" + protocolo(chave, r.cStat, texto, nProt) +
                               "</retConsReciMDFe>\r\n";
        s.Grava(s.Retorno(chave + "-pro-rec.xml"), xml);
        if (autorizado && r.arquiva && r.atrasoArquivo > 0)
            s.Agenda(r.atrasoArquivo, arquiva);
    });
}

}  // namespace

QByteArray MdfeProcessado(const QByteArray& mdfe, const QString& chave, const QString& cStat, const QString& xMotivo,
                          const QString& nProt)
{
    QByteArray corpo = mdfe.trimmed();
    if (corpo.startsWith("<?xml")) {
        const int fim = corpo.indexOf("?>");
        corpo = fim < 0 ? QByteArray() : corpo.mid(fim + 2).trimmed();
    }
    return kDeclaracao + "<mdfeProc versao=\"3.00\" xmlns=\"" + kNsMdfe + "\">" + corpo +
           protocolo(chave, cStat, xMotivo, nProt) + "</mdfeProc>";
}

std::shared_ptr<RespostaMdfe> RegistraMdfe(StandInUniNfe& s)
{
    auto r = std::make_shared<RespostaMdfe>();
    s.Registra(QStringLiteral("-mdfe.xml"), [r](StandInUniNfe& st, const Pedido& p) {
        const RespostaMdfe resposta = *r;
        if (resposta.responde)
            manifesto(st, p, resposta);
    });
    return r;
}

}  // namespace standin
