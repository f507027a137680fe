// A CT-e or a manifest sent again after a request the monitor took and never answered (its wait
// given up at "Aguardar?", the status query finding it not at the authority): that request's late
// error report names no request, so read in the new request's wait it could be either's. It is
// shown labelled, nothing is recorded on it, and the wait goes on to this request's own answer.
// Read before the new request is handed over, it can only be the earlier one's: charged to it, not
// removed unread by the writer. And the status query of the key removes only its own answers.
#include "cte_transmissao_apoio.h"
#include "mdfe_transmissao_apoio.h"

#include "nfe/consulta_situacao.h"
#include "support/resposta_assentada.h"
#include "transport/cte_resposta.h"
#include "transport/cte_xml.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_cte.h"
#include "transport/estado_mdfe.h"
#include "transport/frmCTE_ConsultaSIT.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"

#include <QListWidget>
#include <QPushButton>

namespace envio_perdido {

const QByteArray kFalhaConexao = "Rejeicao: Falha na conexao com a SEFAZ\r\n";
// How a wait labels a report it gives to neither of two requests that could own it.
const QString kRotulo = QStringLiteral("pode ser deste pedido ou de um anterior");
// How a wait shows an earlier request's answer its hand-over put aside.
const QString kAnterior = QStringLiteral("Resposta de um envio anterior desta chave");

// The reports kept with the key's document requests, given to neither of two that could own them.
int Incertas(db::Database& banco, const QString& chave)
{
    return banco
        .Scalar("select count(*) from respostas_incertas where registro = 'EntregasTransporte' and entrega in (select "
                "rowid from EntregasTransporte where Chave = ? and evento = '')",
                {chave})
        .toInt();
}

// How the key's document requests ended, oldest first ("" still out).
QStringList Desfechos(db::Database& banco, const QString& chave)
{
    QStringList out;
    for (auto rs = banco.OpenRecordset("select coalesce(desfecho, '') from EntregasTransporte where Chave = ? and "
                                       "evento = '' order by rowid",
                                       {chave});
         !rs.Eof(); rs.MoveNext())
        out << rs[0].toString();
    return out;
}

// Which of the key's document requests had their own answer read (charged to them), oldest first.
QList<bool> Respondidos(db::Database& banco, const QString& chave)
{
    QList<bool> out;
    for (auto rs = banco.OpenRecordset("select coalesce(respondida, 0) from EntregasTransporte where Chave = ? and "
                                       "evento = '' order by rowid",
                                       {chave});
         !rs.Eof(); rs.MoveNext())
        out << (rs[0].toInt() != 0);
    return out;
}

// Whether the key's first document request had its own answer read (charged to it).
bool PrimeiroRespondido(db::Database& banco, const QString& chave) { return Respondidos(banco, chave).value(0); }

// The CT-e as these tests drive it: entered complete and sent through its generation window.
struct EnvioCte {
    static constexpr bool kCte = true;
    // A failed sending and a request refused before it left: each's report lands alike.
    static constexpr const char* kRelatorios[] = {"-pro-rec.err", "-cte.err"};
    static constexpr const char* kOk = "A";
    static constexpr cte::Estado kDigitacao = cte::Estado::Digitacao;
    static constexpr cte::Estado kAutorizado = cte::Estado::Autorizado;

    EnvioCte() : banco(e.inst.cte()), chave(e.inst.conhecimentoCompleto("1")) {}

    // The monitor takes the first request, lets it out of processing and never answers;
    // "Aguardar?" Não; the status query says 217.
    void PerdeOPrimeiro()
    {
        e.resposta->responde = false;
        e.resposta->liberaApos = 0;
        e.Transmite217(chave);
    }
    void NovaResposta() { *e.resposta = standin::RespostaCte{}; }
    void FalhaNoEsquema()
    {
        e.resposta->erroNaEtapa = 2;
        e.resposta->textoErro = "Rejeicao: Falha no Schema XML do CTe (SEGUNDO ENVIO)";
    }
    // "Transmitir" again; the window's list as it is left (once its wait is over and its buttons
    // free, where asked). The CT-e's window adds no message of its own to a refusal.
    void Transmite(bool esperaLivre, bool /*recusado*/, QStringList& lista)
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        Var.ModoGeracaoXml = "N";
        Var.ProcessoConcluido = "N";
        e.dialogs.onModal<frmCTE_GeraXML>([&](frmCTE_GeraXML& w) {
            if (esperaLivre) {
                EXPECT_TRUE(MdfeTransmissaoEstrada::EsperaAte([&] { return !w.Aguardando() && w.Command2->isEnabled(); }));
            }
            lista = MdfeTransmissaoEstrada::Linhas(w.List1);
            return 0;
        });
        janelas::Abre("frmCTE_GeraXML");
        e.dialogs.verify();
    }
    QString Relatorio(const char* fim) const { return e.inst.pastas.retorno + chave + QString::fromLatin1(fim); }
    QString Resposta() const { return e.inst.pastas.retorno + cte::ArquivoRespostaCte(chave); }
    static QString Protocolo(const char* cStat) { return QString::fromUtf8("Código do Protocolo.:") + cStat; }
    QString Ok() const { return e.ok(); }
    std::optional<cte::Estado> Estado() const { return cte::EstadoDoConhecimento(*banco, "1", "1"); }
    bool Pendente() const { return cte::PedidoPendente(*banco, chave).has_value(); }

    CteTransmissaoEstrada e;
    db::DatabasePtr banco;
    QString chave;
};

// Manifest 1 as these tests drive it: through its entry window.
struct EnvioMdfe {
    static constexpr bool kCte = false;
    static constexpr const char* kRelatorios[] = {""};
    static constexpr const char* kOk = "S";
    static constexpr mdfe::Estado kDigitacao = mdfe::Estado::Digitacao;
    static constexpr mdfe::Estado kAutorizado = mdfe::Estado::Autorizado;

    EnvioMdfe() : banco(e.inst.banco()), chave(e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}}))
    {
        e.inst.documento("1", MdfeInstall::Chave("1", "20"), "41PR", "06902CURITIBA", 10, 1);
    }

    void PerdeOPrimeiro()
    {
        e.resposta->responde = false;
        e.resposta->liberaApos = 0;
        {
            frmMDF_EMSS w;
            e.TransmiteEDesiste(w);
            e.dialogs.verify();
        }
        e.relogio.Advance(600);
        e.monitor->Processa();
        ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
    }
    void NovaResposta() { *e.resposta = standin::RespostaMdfe{}; }
    void FalhaNoEsquema()
    {
        e.resposta->erro = true;
        e.resposta->textoErro = "Rejeicao: Falha no Schema XML do MDF-e (SEGUNDO ENVIO)";
    }
    void Transmite(bool esperaLivre, bool recusado, QStringList& lista)
    {
        frmMDF_EMSS w;
        Var.NovoManifesto = "N";
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        ASSERT_TRUE(w.Load());
        e.dialogs.onModal<frmMDF_XML>([&](frmMDF_XML& x) {
            if (esperaLivre) {
                EXPECT_TRUE(MdfeTransmissaoEstrada::EsperaAte([&] { return x.Command2->isEnabled(); }));
            }
            lista = MdfeTransmissaoEstrada::Linhas(x.List1);
            return 0;
        });
        if (recusado)
            e.dialogs.expectMsg(QString::fromUtf8("MDF-e não autorizado!"));
        w.Command4_Click();  // "Transmitir"
        e.dialogs.verify();
    }
    QString Relatorio(const char*) const { return e.inst.pastas.retorno + mdfe::ArquivoErroResposta(chave); }
    QString Resposta() const { return e.inst.pastas.retorno + mdfe::ArquivoResposta(chave); }
    static QString Protocolo(const char* cStat) { return QString::fromLatin1(cStat); }
    QString Ok() const { return e.ok("mdf", "mdfnr"); }
    std::optional<mdfe::Estado> Estado() const { return mdfe::EstadoDoManifesto(*banco, "1", "1"); }
    bool Pendente() const { return mdfe::PedidoPendente(*banco, chave).has_value(); }

    MdfeTransmissaoEstrada e;
    db::DatabasePtr banco;
    QString chave;
};

// Sent again two hours after the lost request; 5 s in the first request's report lands; the
// authority authorises this one 20 s in. The window ends authorised.
template <class Doc>
void AutorizadoApesarDoRelatorioDoPrimeiro()
{
    for (const char* fim : Doc::kRelatorios) {
        SCOPED_TRACE(fim);
        Doc d;
        auto& e = d.e;
        db::Database& banco = *d.banco;
        const QString& chave = d.chave;
        d.PerdeOPrimeiro();
        ASSERT_EQ(d.Estado(), Doc::kDigitacao);
        e.relogio.Advance(7200);

        d.NovaResposta();
        e.resposta->atraso = 20;
        const QString erro = d.Relatorio(fim);
        e.monitor->Agenda(5, [&] { e.monitor->Grava(erro, kFalhaConexao); });
        QStringList lista;
        ASSERT_NO_FATAL_FAILURE(d.Transmite(true, false, lista));

        const QString texto = lista.join('|');
        EXPECT_TRUE(texto.contains(kRotulo) && texto.contains("Falha na conexao")) << texto.toStdString();
        EXPECT_TRUE(lista.contains(Doc::Protocolo("100"))) << texto.toStdString();
        if constexpr (Doc::kCte) {
            EXPECT_EQ(Var.ProcessoConcluido, "S");
        }
        EXPECT_EQ(d.Ok(), Doc::kOk);
        EXPECT_EQ(d.Estado(), Doc::kAutorizado);
        EXPECT_FALSE(d.Pendente());
        // Kept with the record, given to neither, and nothing recorded on it.
        EXPECT_FALSE(fs::FileExists(erro));
        EXPECT_EQ(Incertas(banco, chave), 1);
        EXPECT_FALSE(Desfechos(banco, chave).contains("erro")) << Desfechos(banco, chave).join(',').toStdString();
    }
}

// The first request's report lands before "Transmitir" is pressed again; the second request's own
// report is an error of its own.
template <class Doc>
void RelatorioDoPrimeiroNaEntrega()
{
    for (const char* fim : Doc::kRelatorios) {
        SCOPED_TRACE(fim);
        Doc d;
        auto& e = d.e;
        db::Database& banco = *d.banco;
        const QString& chave = d.chave;
        d.PerdeOPrimeiro();
        const QString erro = d.Relatorio(fim);
        ASSERT_TRUE(e.monitor->Grava(erro, kFalhaConexao));
        ASSERT_TRUE(assentada::Assenta(erro));

        d.NovaResposta();
        d.FalhaNoEsquema();
        QStringList lista;
        ASSERT_NO_FATAL_FAILURE(d.Transmite(false, true, lista));
        const QString texto = lista.join('|');
        EXPECT_TRUE(PrimeiroRespondido(banco, chave));
        // The first's report kept with its record and shown once as the first's, before this
        // request's own end.
        EXPECT_EQ(texto.count(kAnterior), 1) << texto.toStdString();
        EXPECT_FALSE(texto.contains(kRotulo)) << texto.toStdString();
        EXPECT_TRUE(texto.indexOf("Falha na conexao") >= 0 && texto.indexOf("Falha na conexao") < texto.indexOf("SEGUNDO ENVIO"))
            << texto.toStdString();
        EXPECT_EQ(Desfechos(banco, chave), (QStringList{"217", "erro"}));
        EXPECT_EQ(Incertas(banco, chave), 1);
        for (const char* qualquer : Doc::kRelatorios)
            EXPECT_FALSE(fs::FileExists(d.Relatorio(qualquer))) << d.Relatorio(qualquer).toStdString();
    }
}

}  // namespace envio_perdido

namespace ep = envio_perdido;

// CT-e 1 "Transmitir"; the monitor takes it, lets it out of processing and never answers;
// "Aguardar?" Não; the status query says 217; two hours later "Transmitir" again; 5 s in the first
// request's report lands; the authority authorises this one 20 s in. The window ends authorised.
TEST(TransmissaoDepoisDeEnvioPerdido, ConhecimentoAutorizadoApesarDoRelatorioDoPrimeiro)
{
    ep::AutorizadoApesarDoRelatorioDoPrimeiro<ep::EnvioCte>();
}

// The same for manifest 1 through its entry window: the manifest ends authorised, not "being keyed".
TEST(TransmissaoDepoisDeEnvioPerdido, ManifestoAutorizadoApesarDoRelatorioDoPrimeiro)
{
    ep::AutorizadoApesarDoRelatorioDoPrimeiro<ep::EnvioMdfe>();
}

// The first request's report lands before "Transmitir" is pressed again. The writer removes
// nothing: the hand-over reads it as the first request's (the second is not written yet), charged
// to it and kept with its record, and then removes it; the second's wait shows it. The second then
// owes nothing: its own report is its own, shown as the window's end and recorded.
TEST(TransmissaoDepoisDeEnvioPerdido, RelatorioDoPrimeiroNaEntregaDoConhecimento)
{
    ep::RelatorioDoPrimeiroNaEntrega<ep::EnvioCte>();
}

TEST(TransmissaoDepoisDeEnvioPerdido, RelatorioDoPrimeiroNaEntregaDoManifesto)
{
    ep::RelatorioDoPrimeiroNaEntrega<ep::EnvioMdfe>();
}


// The status query of a transport document's key removes only its own answers before it asks; the
// key's answers of another kind (its transmission's report, its events' report and answer) stay
// for their owner, whichever document's query it is.
TEST(TransmissaoDepoisDeEnvioPerdido, ConsultaApagaSoAsPropriasRespostas)
{
    enum class Doc { Cte, Mdfe };
    for (const Doc d : {Doc::Cte, Doc::Mdfe}) {
        SCOPED_TRACE(d == Doc::Cte ? "CT-e" : "MDF-e");
        std::unique_ptr<CteTransmissaoEstrada> c;
        std::unique_ptr<MdfeTransmissaoEstrada> m;
        QString chave, retorno;
        standin::StandInUniNfe* monitor = nullptr;
        if (d == Doc::Cte) {
            c = std::make_unique<CteTransmissaoEstrada>();
            chave = c->inst.conhecimentoCompleto("1");
            retorno = c->inst.pastas.retorno;
            monitor = c->monitor.get();
        } else {
            m = std::make_unique<MdfeTransmissaoEstrada>();
            chave = m->inst.manifesto("1");
            retorno = m->inst.pastas.retorno;
            monitor = m->monitor.get();
        }
        const QStringList outras{chave + "-pro-rec.err", chave + "-eve.err", chave + "-eve.xml"};
        for (const QString& f : QStringList{chave + "-sit.err", chave + "-sit.xml", chave + "-sit.txt"} + outras) {
            ASSERT_TRUE(monitor->Grava(retorno + f, "velho\r\n"));
            ASSERT_TRUE(assentada::Assenta(retorno + f));
        }
        if (d == Doc::Cte)
            ConsultaSituacao<frmCTE_ConsultaSIT>(*monitor, chave, "217");
        else
            ConsultaSituacao<frmMDF_Consulta>(*monitor, chave, "217");
        for (const QString& f : outras)
            EXPECT_EQ(text::ReadAllBytes(retorno + f).value_or(QByteArray()), QByteArray("velho\r\n")) << f.toStdString();
        for (const char* propria : {"-sit.err", "-sit.xml", "-sit.txt"})
            EXPECT_FALSE(fs::FileExists(retorno + chave + propria)) << propria;
    }
}

// The same, but this request's own report follows the first's (the monitor failed to send it too):
// it names no request either, so it too is shown labelled and nothing is recorded on it. The CT-e
// stays waiting; given up, the status query is the way out, and the CT-e may be sent again.
TEST(TransmissaoDepoisDeEnvioPerdido, ConhecimentoComRelatorioProprioDepoisDoPrimeiro)
{
    CteTransmissaoEstrada e;
    auto banco = e.inst.cte();
    const QString chave = e.inst.conhecimentoCompleto("1");
    e.resposta->responde = false;
    e.resposta->liberaApos = 0;
    e.Transmite217(chave);
    e.relogio.Advance(7200);

    *e.resposta = standin::RespostaCte{};
    e.resposta->atraso = 20;
    e.resposta->erroNaEtapa = 2;
    e.resposta->liberaApos = 0;
    e.resposta->textoErro = "Rejeicao: Falha no Schema XML do CTe (SEGUNDO ENVIO)";
    const QString erro = e.inst.pastas.retorno + cte::ArquivoErroRespostaCte(chave);
    e.monitor->Agenda(5, [&] { e.monitor->Grava(erro, ep::kFalhaConexao); });
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "1";
    Var.ModoGeracaoXml = "N";
    Var.ProcessoConcluido = "N";
    QStringList lista;
    e.dialogs.onModal<frmCTE_GeraXML>([&](frmCTE_GeraXML& w) {
        lista = MdfeTransmissaoEstrada::Linhas(w.List1);
        return 0;
    });
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    janelas::Abre("frmCTE_GeraXML");
    e.dialogs.verify();
    const QString texto = lista.join('|');
    EXPECT_EQ(texto.count(ep::kRotulo), 2) << texto.toStdString();
    EXPECT_TRUE(texto.contains("Falha na conexao") && texto.contains("SEGUNDO ENVIO")) << texto.toStdString();
    EXPECT_EQ(ep::Incertas(*banco, chave), 2);
    EXPECT_EQ(ep::Desfechos(*banco, chave), (QStringList{"217", ""}));
    EXPECT_EQ(cte::EstadoDoConhecimento(*banco, "1", "1"), cte::Estado::Aguardando);

    e.relogio.Advance(600);
    e.monitor->Processa();
    ConsultaSituacao<frmCTE_ConsultaSIT>(*e.monitor, chave, "217");
    EXPECT_EQ(ep::Desfechos(*banco, chave), (QStringList{"217", "217"}));
    EXPECT_EQ(cte::EstadoDoConhecimento(*banco, "1", "1"), cte::Estado::Digitacao);
    EXPECT_TRUE(cte::PermiteConhecimento(*banco, "1", "1", cte::Acao::Transmitir).permitida);
}

namespace envio_perdido {

// Whose digest a refusal in XML carries: none, a lost request's (the oldest, or the latest of
// two), one no request had, this request's; or a refusal of the message, with no protocol at all.
enum class Digesto { Nenhum, DoPerdido, DoUltimoPerdido, DeNenhumEnvio, DesteEnvio, DaMensagem };
struct CasoRecusa {
    const char* nome;
    Digesto digesto;
    int perdidos = 1;        // requests lost (217) before this one
    bool naEntrega = false;  // lies before "Transmitir" is pressed again: read at the hand-over
};
const CasoRecusa kCasosRecusa[] = {
    {"sem digVal", Digesto::Nenhum},
    {"digVal do envio perdido", Digesto::DoPerdido},
    {"digVal deste envio", Digesto::DesteEnvio},
    {"recusa da mensagem, sem protocolo", Digesto::DaMensagem},
    {"recusa da mensagem, sem protocolo, depois de dois perdidos", Digesto::DaMensagem, 2},
    {"na entrega: digVal do mais antigo de dois perdidos", Digesto::DoPerdido, 2, true},
    {"na entrega: digVal do último de dois perdidos", Digesto::DoUltimoPerdido, 2, true},
    {"na entrega: digVal de nenhum envio", Digesto::DeNenhumEnvio, 1, true},
    {"na entrega: recusa da mensagem, depois de dois perdidos", Digesto::DaMensagem, 2, true},
};
const QString kRecusa = QStringLiteral("Rejeicao: Duplicidade com diferenca na Chave de Acesso (RECUSA XML)");
const QString kRecusaMensagem = QStringLiteral("Rejeicao: Falha no Schema XML do lote (RECUSA DA MENSAGEM)");

// The digest the owner recorded with the key's document request of that order (0 the first).
QString DigestoDoPedido(db::Database& banco, const QString& chave, int ordem = 0)
{
    return banco
        .Scalar("select digesto from EntregasTransporte where Chave = ? and evento = '' order by rowid limit 1 "
                "offset ?",
                {chave, ordem})
        .toString();
}

// The authority's refusal (539) of the key's document as the monitor writes its answer: the CT-e's
// retCTe, the manifest's batch result; its protocol echoes digVal ("" none). mensagem: the message
// refused whole (225), no protocol within.
QByteArray RecusaXml(bool cte, const QString& chave, const QString& digVal, bool mensagem = false)
{
    const QByteArray amb = Var.Ambiente.trimmed().isEmpty() ? QByteArray("2") : Var.Ambiente.trimmed().toLatin1();
    const QByteArray k = chave.toLatin1();
    const QByteArray dig = digVal.isEmpty() ? QByteArray() : "<digVal>" + digVal.toLatin1() + "</digVal>";
    const QByteArray motivo = kRecusa.toUtf8();
    if (mensagem) {
        const QByteArray raiz = cte ? "retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\""
                                    : "retConsReciMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"";
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><" + raiz + "><tpAmb>" + amb + "</tpAmb><cUF>" + k.left(2) +
               "</cUF><verAplic>T</verAplic><cStat>225</cStat><xMotivo>" + kRecusaMensagem.toUtf8() + "</xMotivo></" +
               raiz.left(raiz.indexOf(' ')) + ">\r\n";
    }
    if (cte)
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/"
               "cte\"><tpAmb>" + amb + "</tpAmb><cUF>" + k.left(2) + "</cUF><verAplic>T</verAplic><cStat>539</cStat>"
               "<xMotivo>" + motivo + "</xMotivo><protCTe versao=\"4.00\"><infProt><tpAmb>" + amb +
               "</tpAmb><verAplic>T</verAplic><chCTe>" + k + "</chCTe><dhRecbto>2026-05-12T12:00:00-03:00</dhRecbto>" +
               dig + "<cStat>539</cStat><xMotivo>" + motivo + "</xMotivo></infProt></protCTe></retCTe>\r\n";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<retConsReciMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal."
           "inf.br/mdfe\"><tpAmb>" + amb + "</tpAmb><verAplic>T</verAplic><nRec>" + k.left(2) +
           "0000000000009</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>" + k.left(2) +
           "</cUF><protMDFe versao=\"3.00\"><infProt><tpAmb>" + amb + "</tpAmb><verAplic>T</verAplic><chMDFe>" + k +
           "</chMDFe><dhRecbto>2026-05-12T12:00:00-03:00</dhRecbto><nProt></nProt>" + dig +
           "<cStat>539</cStat><xMotivo>" + motivo + "</xMotivo></infProt></protMDFe></retConsReciMDFe>\r\n";
}

// What each case must leave: the window's list (texto), the ends of the key's document requests
// and which had their own answer charged (oldest first, this one last), the reports kept.
void ConfereCaso(const CasoRecusa& c, const QString& texto, const QStringList& desfechos,
                 const QList<bool>& respondidos, int incertas)
{
    SCOPED_TRACE(texto.toStdString());
    const int n = c.perdidos;
    ASSERT_EQ(desfechos.size(), n + 1) << desfechos.join(',').toStdString();
    ASSERT_EQ(respondidos.size(), n + 1);
    const QStringList perdidos = desfechos.mid(0, n);
    const QList<bool> respondidosPerdidos = respondidos.mid(0, n);
    const QStringList intocados(n, QStringLiteral("217"));
    const QList<bool> nenhum(n, false);
    // Read at the hand-over, the request it is shown to is not the one it could be: it is shown
    // as an earlier request's, never labelled as this one's.
    const QString mostrada = c.naEntrega ? kAnterior : kRotulo;
    switch (c.digesto) {
    case Digesto::Nenhum:
    case Digesto::DaMensagem:
    case Digesto::DeNenhumEnvio:
        // It names no request the program handed over: shown (labelled where this request could
        // own it), given to neither, nothing recorded on any, the wait goes on.
        EXPECT_TRUE(texto.contains(mostrada) && texto.contains("-pro-rec.xml"));
        EXPECT_EQ(texto.count(kRotulo) + texto.count(kAnterior), 1);
        EXPECT_EQ(incertas, 1);
        EXPECT_EQ(perdidos, intocados);
        EXPECT_EQ(respondidosPerdidos, nenhum);
        break;
    case Digesto::DoPerdido:
    case Digesto::DoUltimoPerdido: {
        // The lost request it names, and that one only: recorded on it, and told apart from this
        // request's answer.
        const int dono = c.digesto == Digesto::DoPerdido ? 0 : n - 1;
        QStringList esperados = intocados;
        esperados[dono] = QStringLiteral("539 (antes: 217)");
        QList<bool> respondido = nenhum;
        respondido[dono] = true;
        EXPECT_TRUE(texto.contains(c.naEntrega ? kAnterior : QStringLiteral("Retorno de um envio anterior ignorado")));
        EXPECT_FALSE(texto.contains(kRotulo));
        EXPECT_EQ(perdidos, esperados);
        EXPECT_EQ(respondidosPerdidos, respondido);
        break;
    }
    case Digesto::DesteEnvio:
        // This request's own refusal ends its wait, recorded on it.
        EXPECT_FALSE(texto.contains(kRotulo));
        EXPECT_EQ(desfechos, (intocados + QStringList{"539"}));
        EXPECT_EQ(incertas, 0);
        break;
    }
}

// Sent again two hours after the lost requests; 5 s in a refusal in XML lands under the key (or,
// with this request's digest, is this request's own answer); or it lay there before "Transmitir".
template <class Doc>
void ComRecusaXmlDoEnvio()
{
    for (const CasoRecusa& c : kCasosRecusa) {
        SCOPED_TRACE(c.nome);
        Doc d;
        auto& e = d.e;
        db::Database& banco = *d.banco;
        const QString chave = d.chave;
        for (int i = 0; i < c.perdidos; ++i) {
            if (i > 0) {
                e.relogio.Advance(7200);
                d.NovaResposta();
            }
            d.PerdeOPrimeiro();
        }
        ASSERT_EQ(d.Estado(), Doc::kDigitacao);
        e.relogio.Advance(7200);

        const QString resposta = d.Resposta();
        const bool desteEnvio = c.digesto == Digesto::DesteEnvio;
        QString dig;
        switch (c.digesto) {
        case Digesto::DoPerdido: dig = DigestoDoPedido(banco, chave, 0); break;
        case Digesto::DoUltimoPerdido: dig = DigestoDoPedido(banco, chave, c.perdidos - 1); break;
        case Digesto::DeNenhumEnvio: dig = QStringLiteral("bmVuaHVtIGVudmlvIHRldmUgZXN0ZSBkaWdlc3Q="); break;
        default: break;
        }
        ASSERT_EQ(dig.isEmpty(), c.digesto != Digesto::DoPerdido && c.digesto != Digesto::DoUltimoPerdido &&
                                     c.digesto != Digesto::DeNenhumEnvio);
        const QByteArray recusa = RecusaXml(Doc::kCte, chave, dig, c.digesto == Digesto::DaMensagem);
        if (c.naEntrega) {
            ASSERT_TRUE(e.monitor->Grava(resposta, recusa));
            ASSERT_TRUE(assentada::Assenta(resposta));
        }
        d.NovaResposta();
        if (desteEnvio) {
            e.resposta->cStat = "539";
            e.resposta->xMotivo = kRecusa;
            e.resposta->atraso = 5;
        } else if (!c.naEntrega) {
            e.resposta->atraso = 20;
            e.monitor->Agenda(5, [&e, resposta, recusa] { e.monitor->Grava(resposta, recusa); });
        }
        QStringList lista;
        // A refusal ends the window with its buttons as they were; an authorisation frees them.
        ASSERT_NO_FATAL_FAILURE(d.Transmite(!desteEnvio, desteEnvio, lista));

        const QString texto = lista.join('|');
        ConfereCaso(c, texto, Desfechos(banco, chave), Respondidos(banco, chave), Incertas(banco, chave));
        if (desteEnvio) {
            EXPECT_TRUE(lista.contains(Doc::Protocolo("539"))) << texto.toStdString();
            if constexpr (Doc::kCte) {
                EXPECT_TRUE(texto.contains("RECUSA XML")) << texto.toStdString();
            }
            EXPECT_EQ(d.Estado(), Doc::kDigitacao);
        } else {
            EXPECT_TRUE(lista.contains(Doc::Protocolo("100"))) << texto.toStdString();
            EXPECT_FALSE(lista.contains(Doc::Protocolo("539")) || lista.contains(Doc::Protocolo("225")))
                << texto.toStdString();
            EXPECT_EQ(d.Ok(), Doc::kOk);
            EXPECT_EQ(d.Estado(), Doc::kAutorizado);
        }
        EXPECT_FALSE(d.Pendente());
    }
}

}  // namespace envio_perdido

// CT-e 1 sent, lost (217), sent again two hours later; 5 s in a refusal in XML lands under the key.
// Without a digest it could be either request's; with the lost request's it is that one's; both
// leave the wait to this request's authorisation 20 s in. With this request's digest it is this
// request's refusal, and the window ends on it.
TEST(TransmissaoDepoisDeEnvioPerdido, ConhecimentoComRecusaXmlDoEnvio)
{
    ep::ComRecusaXmlDoEnvio<ep::EnvioCte>();
}

// The same for manifest 1 through its entry window.
TEST(TransmissaoDepoisDeEnvioPerdido, ManifestoComRecusaXmlDoEnvio)
{
    ep::ComRecusaXmlDoEnvio<ep::EnvioMdfe>();
}


// The lost request's refusal, naming it by its digest, lands after the second request's wait was
// given up: the owner's state reading charges it to the lost request (recorded on it, the file
// gone) and the second request still waits. One naming no request (no digest, or the message
// refused whole, without a protocol) is no word on either: it stays.
TEST(TransmissaoDepoisDeEnvioPerdido, LeituraDoEstadoCobraARecusaDoPerdido)
{
    for (const bool cte : {true, false}) {
        for (const ep::Digesto qual : {ep::Digesto::DoPerdido, ep::Digesto::Nenhum, ep::Digesto::DaMensagem}) {
            const bool comDigesto = qual == ep::Digesto::DoPerdido;
            SCOPED_TRACE(std::string(cte ? "CT-e" : "MDF-e") +
                         (comDigesto ? " com digVal" : qual == ep::Digesto::Nenhum ? " sem digVal" : " da mensagem"));
            std::unique_ptr<CteTransmissaoEstrada> c;
            std::unique_ptr<MdfeTransmissaoEstrada> m;
            db::DatabasePtr banco;
            QString chave, resposta;
            std::function<bool()> aguarda;
            standin::StandInUniNfe* monitor = nullptr;
            if (cte) {
                c = std::make_unique<CteTransmissaoEstrada>();
                banco = c->inst.cte();
                chave = c->inst.conhecimentoCompleto("1");
                c->resposta->responde = false;
                c->resposta->liberaApos = 0;
                c->Transmite217(chave);
                c->TransmiteEDesiste();
                c->dialogs.verify();
                resposta = c->inst.pastas.retorno + cte::ArquivoRespostaCte(chave);
                monitor = c->monitor.get();
                aguarda = [&] { return cte::EstadoDoConhecimento(*banco, "1", "1") == cte::Estado::Aguardando; };
            } else {
                m = std::make_unique<MdfeTransmissaoEstrada>();
                banco = m->inst.banco();
                chave = m->inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
                m->inst.documento("1", MdfeInstall::Chave("1", "20"), "41PR", "06902CURITIBA", 10, 1);
                m->resposta->responde = false;
                m->resposta->liberaApos = 0;
                for (int envio = 0; envio < 2; ++envio) {
                    frmMDF_EMSS w;
                    m->TransmiteEDesiste(w);
                    m->dialogs.verify();
                    if (envio == 0) {
                        m->relogio.Advance(600);
                        m->monitor->Processa();
                        ConsultaSituacao<frmMDF_Consulta>(*m->monitor, chave, "217");
                    }
                }
                resposta = m->inst.pastas.retorno + mdfe::ArquivoResposta(chave);
                monitor = m->monitor.get();
                aguarda = [&] { return mdfe::EstadoDoManifesto(*banco, "1", "1") == mdfe::Estado::Aguardando; };
            }
            ASSERT_EQ(ep::Desfechos(*banco, chave), (QStringList{"217", ""}));
            const QString dig = comDigesto ? ep::DigestoDoPedido(*banco, chave) : QString();
            ASSERT_TRUE(!comDigesto || !dig.isEmpty());
            ASSERT_TRUE(monitor->Grava(resposta, ep::RecusaXml(cte, chave, dig, qual == ep::Digesto::DaMensagem)));
            ASSERT_TRUE(assentada::Assenta(resposta));

            EXPECT_TRUE(aguarda());
            if (comDigesto) {
                EXPECT_EQ(ep::Desfechos(*banco, chave), (QStringList{"539 (antes: 217)", ""}));
                EXPECT_TRUE(ep::PrimeiroRespondido(*banco, chave));
                EXPECT_FALSE(fs::FileExists(resposta));
            } else {
                EXPECT_EQ(ep::Desfechos(*banco, chave), (QStringList{"217", ""}));
                EXPECT_TRUE(fs::FileExists(resposta));
            }
        }
    }
}

namespace envio_perdido {

// A CT-e sent again after its first request was lost (217), the second request's file still lying
// in the monitor's send folder, not taken yet, when the first request's report lands: the second's
// wait reads it as the first's (only an earlier request could own it), charges it to it, and removes
// it only once its text is kept with the first's record; the wait shows it once, labelled as an
// earlier request's answer, and nothing is recorded on the second, which still waits.
TEST(TransmissaoDepoisDeEnvioPerdido, RelatorioDoPrimeiroComOSegundoNaPastaDeEnvioFicaGuardadoEMostrado)
{
    EnvioCte env;
    env.PerdeOPrimeiro();
    const auto registro = transporte::EntregaDe(env.chave, transporte::kPedidoDocumento);
    const QString pedido = fs::Join(Var.PastaEnvio, cte::ArquivoPedidoCte(env.chave));
    ASSERT_TRUE(cte::EntregaSePermitida("1", "1", cte::Acao::Transmitir, registro, [&] {
                    return env.e.monitor->Grava(pedido, "<CTe/>");
                }).permitida);
    const auto segundo = transporte::EntregaPendente(*env.banco, env.chave, transporte::kPedidoDocumento);
    ASSERT_TRUE(segundo);
    ASSERT_EQ(segundo->anteriores, 1);
    const QString relatorio = env.Relatorio("-pro-rec.err");
    ASSERT_TRUE(env.e.monitor->Grava(relatorio, kFalhaConexao));
    ASSERT_TRUE(assentada::Assenta(relatorio));

    EXPECT_TRUE(cte::DescartaRelatorioAnterior(*env.banco, env.chave, relatorio));
    EXPECT_FALSE(fs::FileExists(relatorio));
    auto rs = env.banco->OpenRecordset("select entrega, texto, cobrada from respostas_incertas");
    ASSERT_FALSE(rs.Eof()) << "nothing of the report removed was kept";
    EXPECT_LT(rs["entrega"].value().toLongLong(), segundo->id);
    EXPECT_GT(rs["entrega"].value().toLongLong(), 0);
    EXPECT_EQ(rs["texto"].value().toByteArray(), kFalhaConexao);
    EXPECT_EQ(rs["cobrada"].value().toInt(), 1);
    rs.Close();
    QListWidget lista;
    transporte::MostraRespostasDoDocumento(*env.banco, &lista, env.chave);
    ASSERT_EQ(lista.count(), 2);
    EXPECT_TRUE(lista.item(0)->text().startsWith(kAnterior));
    EXPECT_EQ(lista.item(1)->text(), "    Rejeicao: Falha na conexao com a SEFAZ");
    QListWidget denovo;
    transporte::MostraRespostasDoDocumento(*env.banco, &denovo, env.chave);
    EXPECT_EQ(denovo.count(), 0);
    const auto depois = transporte::EntregaPendente(*env.banco, env.chave, transporte::kPedidoDocumento);
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->id, segundo->id);
    EXPECT_EQ(depois->anteriores, 0);
    EXPECT_EQ(Incertas(*env.banco, env.chave), 1);
}

// A report lying under a CT-e's key when its first request is handed over, no request of the key on
// record: charged to none, it goes only once its text is kept under the key; the request's wait
// shows it once, labelled as an earlier request's answer, and the request owes nothing.
TEST(TransmissaoDepoisDeEnvioPerdido, RelatorioSemPedidoRegistradoNaPrimeiraEntregaFicaGuardadoEMostrado)
{
    EnvioCte env;
    const QString relatorio = env.Relatorio("-pro-rec.err");
    ASSERT_TRUE(env.e.monitor->Grava(relatorio, kFalhaConexao));
    ASSERT_TRUE(assentada::Assenta(relatorio));
    const auto registro = transporte::EntregaDe(env.chave, transporte::kPedidoDocumento);
    ASSERT_TRUE(cte::EntregaSePermitida("1", "1", cte::Acao::Transmitir, registro, [] { return true; }).permitida);
    EXPECT_FALSE(fs::FileExists(relatorio));
    const auto pedido = transporte::EntregaPendente(*env.banco, env.chave, transporte::kPedidoDocumento);
    ASSERT_TRUE(pedido);
    EXPECT_EQ(pedido->anteriores, 0);
    auto rs = env.banco->OpenRecordset("select entrega, texto, cobrada, nome from respostas_incertas");
    ASSERT_FALSE(rs.Eof()) << "nothing of the report removed was kept";
    EXPECT_EQ(rs["entrega"].value().toLongLong(), 0);
    EXPECT_EQ(rs["texto"].value().toByteArray(), kFalhaConexao);
    EXPECT_EQ(rs["cobrada"].value().toInt(), 1);
    EXPECT_EQ(rs["nome"].toString(), transporte::NomeGuardado(registro));
    rs.Close();
    QListWidget lista;
    transporte::MostraRespostasDoDocumento(*env.banco, &lista, env.chave);
    ASSERT_EQ(lista.count(), 2);
    EXPECT_TRUE(lista.item(0)->text().startsWith(kAnterior));
    EXPECT_EQ(lista.item(1)->text(), "    Rejeicao: Falha na conexao com a SEFAZ");
    QListWidget denovo;
    transporte::MostraRespostasDoDocumento(*env.banco, &denovo, env.chave);
    EXPECT_EQ(denovo.count(), 0);
}

}  // namespace envio_perdido
