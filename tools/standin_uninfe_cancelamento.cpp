#include "standin_uninfe_cancelamento.h"

#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"

#include <QDateTime>

namespace standin {

namespace {

QString motivoCancelamento(const QString& cStat)
{
    if (cStat == QLatin1String("135"))
        return QStringLiteral("Evento registrado e vinculado a NF-e");
    if (cStat == QLatin1String("155"))
        return QStringLiteral("Cancelamento homologado fora de prazo");
    return MotivoPadrao(cStat);
}

}  // namespace

QByteArray ProcEventoCancelamento(const QByteArray& pedido, const QString& cStat, const QString& nProt)
{
    // The event as the monitor signed it.
    const QByteArray corpo = EventoAssinadoStandIn(pedido, "evento");
    const QByteArray chave = ValorTag(pedido, "chNFe");
    const QByteArray agora = clk::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + "-03:00";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
           "xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
           + corpo + "<retEvento versao=\"1.00\"><infEvento><tpAmb>" + ValorTag(pedido, "tpAmb")
           + "</tpAmb><verAplic>STANDIN-1.0</verAplic><cOrgao>" + ValorTag(pedido, "cOrgao") + "</cOrgao><cStat>"
           + cStat.toLatin1() + "</cStat><xMotivo>" + motivoCancelamento(cStat).toUtf8() + "</xMotivo><chNFe>" + chave
           + "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>" + agora
           + "</dhRegEvento><nProt>" + nProt.toLatin1() + "</nProt></infEvento></retEvento></procEventoNFe>";
}

void RegistraCancelamento(StandInUniNfe& monitor, const RespostaCancelamento& r)
{
    monitor.Registra(QStringLiteral("-env-canc.xml"), [r](StandInUniNfe& s, const Pedido& p) {
        const QString chave = p.id;
        const QString base = s.BaseSefaz(chave + "_110111_01.xml");
        const bool jaRegistrado = fs::FileExists(base);
        const bool registra = r.cStat == QLatin1String("135") || r.cStat == QLatin1String("155");
        // The authority registers the event as it receives it, once, under the protocol its answer
        // then carries.
        QString nProtRegistrado;
        if (registra && !jaRegistrado && (r.modo == RespostaCancelamento::Modo::Resposta || r.registraSemResposta)) {
            nProtRegistrado = QStringLiteral("1") + chave.left(2) + s.ProximoNumero().right(12);
            s.Grava(base, ProcEventoCancelamento(p.conteudo, r.cStat, nProtRegistrado));
        }
        if (r.modo == RespostaCancelamento::Modo::Nenhuma)
            return;
        // The same event sent again: a duplicate of the one it holds.
        RespostaCancelamento resposta = r;
        if (jaRegistrado && registra) {
            resposta.cStat = QStringLiteral("573");
            resposta.xMotivo = QStringLiteral("Rejeicao: Duplicidade de evento");
        }
        const QByteArray pedido = p.conteudo;
        const QString emProcessamento =
            s.pastas().enviados.isEmpty() ? QString() : s.pastas().enviados + "EmProcessamento/" + p.nome;
        if (!r.liberaNoLote && !emProcessamento.isEmpty())
            s.Grava(emProcessamento, pedido);
        s.Agenda(r.atraso, [&s, r = resposta, chave, pedido, emProcessamento, nProtRegistrado] {
            // Only this request: another one of the key, sent meanwhile, stays there.
            if (!emProcessamento.isEmpty() && fs::FileExists(emProcessamento) &&
                text::ReadAllBytes(fs::Resolve(emProcessamento)) == std::optional<QByteArray>(pedido))
                fs::DeleteFile(fs::Resolve(emProcessamento));
            if (r.modo == RespostaCancelamento::Modo::ErroPedido) {
                s.Grava(s.Retorno(chave + "-env-canc.err"), text::EncodeCp1252(r.textoErro + "\r\n"));
                return;
            }
            if (r.modo == RespostaCancelamento::Modo::ErroResposta) {
                s.Grava(s.Retorno(chave + "-ret-env-canc.err"), text::EncodeCp1252(r.textoErro + "\r\n"));
                return;
            }
            const QString nProt = !nProtRegistrado.isEmpty()
                                      ? nProtRegistrado
                                      : QStringLiteral("1") + chave.left(2) + s.ProximoNumero().right(12);
            const bool registrado = r.cStat == QLatin1String("135") || r.cStat == QLatin1String("155");
            // Filed by the time the answer shows the event registered, under the event's month.
            if (registrado && r.arquiva) {
                const QByteArray dh = ValorTag(pedido, "dhEvento");
                const QString mes = dh.size() >= 7 ? QString::fromLatin1(dh.mid(5, 2) + dh.left(4))
                                                   : clk::Now().toString(QStringLiteral("MMyyyy"));
                s.Grava(s.pastas().autorizados + mes + "/" + chave + "_110111_01-ProcEventoNfe.xml",
                        ProcEventoCancelamento(pedido, r.cStat, nProt));
            }
            const QString motivo = r.xMotivo.isEmpty() ? motivoCancelamento(r.cStat) : r.xMotivo;
            const QString linha = QString::fromLatin1(ValorTag(pedido, "tpAmb")) + ";STANDIN-1.0;" + r.cStat + ";"
                                  + motivo + ";" + chave + ";110111;1;"
                                  + (registrado ? nProt : QString()) + ";"
                                  + clk::Now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
            s.Grava(s.Retorno(chave + "-ret-env-canc.txt"), text::EncodeCp1252(linha + "\r\n"));
        });
    });
}

}  // namespace standin
