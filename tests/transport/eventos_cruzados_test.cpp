// The manifest's cancellation and closing answer under the same files (K-eve.xml, K-eve.err): an
// answer is recorded as the event it registers, in whatever wait it lands. The first event asked
// through its window, the monitor taking it and answering only after the wait was given up, the
// status query ending that wait; then the other event asked, and the first's registration
// landing 40 s into its wait, with and without the archive the monitor files. The registration
// is recorded as the first event, the clerk is told so, no line names the second as registered,
// and the second's wait goes on until its own answer ends it. A registration landing while
// nothing waits is recorded before a new request of the name would delete it. Then the clerk's
// road from the manifest history.
#include "mdfe_eventos_apoio.h"

#include "support/qt_env.h"
#include "support/resposta_anterior_mostrada.h"
#include "support/resposta_assentada.h"
#include "support/resposta_inapagavel.h"
#include "support/texto.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_mdfe.h"
#include "transport/frmMDF_Cancela.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/frmMDF_Encerra.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/mdfe_eventos.h"
#include "transport/mdfe_xml.h"
#include "platform/text.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <optional>
#include <vector>

namespace {

const QString kEnc = transporte::kPedidoEncerramento;
const QString kCanc = transporte::kPedidoCancelamento;

// How the clerk's lines name the event.
QString NomeCruzado(const QString& tipo) { return tipo == kEnc ? "ENCERRAMENTO" : "CANCELAMENTO"; }

}  // namespace

class EventosCruzados : public MdfeEventosJanela {
protected:
    EventosCruzados() { numero = 90; }

    // A manifest of its own, authorised; the windows open on it.
    void NovoManifesto()
    {
        const QString n = QString::number(++numero);
        chave = inst.manifesto(n);
        inst.autorizaManifesto(n, chave);
        Var.NumeroDocumento = n;
    }
    QString Numero() const { return QString::number(numero); }
    standin::RespostaEventoMdfe& Resposta(const QString& tipo)
    {
        return tipo == kEnc ? eventos->encerramento : eventos->cancelamento;
    }
    // The event asked for in its window (the protocol and, for the cancellation, the reason typed),
    // with the messages given; the lines the window listed.
    QStringList Pede(const QString& tipo, bool desiste)
    {
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        if (desiste)
            dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
        QStringList lista;
        if (tipo == kEnc) {
            frmMDF_Encerra w;
            EXPECT_TRUE(w.Load());
            w.txtnProt->setText("935260000054321");
            w.Command1_Click();
            lista = Itens(w.List1);
        } else {
            frmMDF_Cancela w;
            EXPECT_TRUE(w.Load());
            w.txtnProt->setText("935260000054321");
            w.txtMotivo->setText("CARGA DEVOLVIDA PELO CLIENTE ANTES DA SAIDA");
            w.Command1_Click();
            lista = Itens(w.List1);
        }
        dialogs.verify();
        return lista;
    }
    void Consulta()
    {
        frmMDF_Consulta w;
        ASSERT_TRUE(w.Load());
        w.txtchave->setText(chave);
        w.Command1_Click();
    }
    bool Registrado(const QString& tipo) const
    {
        return tipo == kEnc ? Coluna("openc", Numero()) == "S" : Coluna("ok", Numero()) == "C";
    }
    // The first event asked, taken by the monitor and registered 100 s later (its archive filed
    // or not); the wait given up at 60 s, the status query finding no event and ending it.
    void PrimeiroSemResposta(const QString& primeiro, bool arquiva)
    {
        Resposta(primeiro) = standin::RespostaEventoMdfe{};
        Resposta(primeiro).atraso = 100;
        Resposta(primeiro).arquiva = arquiva;
        Pede(primeiro, true);
        Consulta();
        ASSERT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
        ASSERT_FALSE(Registrado(primeiro));
    }
    // The other event as the authority answers it once the first is registered: a closed
    // manifest is not cancelled (609), a cancelled one not closed (218).
    void SegundoRecusado(const QString& segundo, bool arquiva)
    {
        Resposta(segundo) = standin::RespostaEventoMdfe{};
        Resposta(segundo).cStat = segundo == kCanc ? "609" : "218";
        Resposta(segundo).atraso = 50;
        Resposta(segundo).arquiva = arquiva;
    }

    int numero;
};

// Each event's registration in the other's wait, with and without the archive: recorded as the
// event it registers (the manifest closed, or cancelled), the clerk told, no line naming the
// waiting event as registered; the waiting event's own refusal then ends its wait and is shown.
// The registration went to the earlier request that was owed it, and nothing is left unread.
TEST_F(EventosCruzados, CadaRegistroNaEsperaDoOutroEGravadoComoOQueRegistra)
{
    for (const QString& primeiro : {kEnc, kCanc}) {
        for (const bool arquiva : {true, false}) {
            const QString segundo = primeiro == kEnc ? kCanc : kEnc;
            SCOPED_TRACE(testing::Message() << primeiro.toStdString() << (arquiva ? " com arquivo" : " sem arquivo"));
            NovoManifesto();
            PrimeiroSemResposta(primeiro, arquiva);
            SegundoRecusado(segundo, arquiva);
            const QStringList lista = Pede(segundo, false);
            const QString texto = lista.join('|');

            const QString nome = NomeCruzado(primeiro), outro = NomeCruzado(segundo);
            const qsizetype registrado = lista.indexOf(nome + " REGISTRADO PELA SEFAZ! GRAVANDO...");
            ASSERT_GE(registrado, 0) << texto.toStdString();
            EXPECT_EQ(lista.value(registrado + 1), nome + " GRAVADO.") << texto.toStdString();
            EXPECT_EQ(lista.value(registrado + 2), "AGUARDANDO O RETORNO DO " + outro + "...") << texto.toStdString();
            const qsizetype codigo = lista.indexOf(Q("CÓDIGO DE RETORNO --> ") + Resposta(segundo).cStat);
            EXPECT_GT(codigo, registrado + 2) << texto.toStdString();
            EXPECT_FALSE(texto.contains(outro + " REGISTRADO") || texto.contains(outro + " GRAVADO") ||
                         texto.contains("FALHA AO GRAVAR"))
                << texto.toStdString();

            EXPECT_TRUE(Registrado(primeiro));
            EXPECT_FALSE(Registrado(segundo));
            EXPECT_EQ(mdfe::EstadoDoManifesto(*inst.banco(), "1", Numero()),
                      primeiro == kEnc ? mdfe::Estado::Encerrado : mdfe::Estado::Cancelado);
            EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
            // Owed to the first request, the registration was charged to it; the waiting event's
            // record ends with its own answer (the closing's 218 too: a cancellation leaves a closing
            // out waiting for it).
            EXPECT_EQ(inst.banco()
                          ->Scalar("select coalesce(descontadas, 0) from EntregasTransporte where Chave = ? and evento = ?",
                                   {chave, segundo})
                          .toInt(),
                      1);
            EXPECT_EQ(inst.banco()
                          ->Scalar("select desfecho from EntregasTransporte where Chave = ? and evento = ? order by rowid "
                                   "desc",
                                   {chave, segundo})
                          .toString(),
                      Resposta(segundo).cStat);
            EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave)));
        }
    }
}

// The first event's registration landing while nothing waits (its wait ended by the status
// query, the other not asked yet), with and without the archive: the next reading of the state
// records it before the other event's request would delete it unread, and the other event is
// then refused by the program, naming the state the authority registered.
TEST_F(EventosCruzados, UmRegistroSemEsperaEGravadoAntesDoProximoPedido)
{
    for (const QString& primeiro : {kEnc, kCanc}) {
        for (const bool arquiva : {true, false}) {
            const QString segundo = primeiro == kEnc ? kCanc : kEnc;
            SCOPED_TRACE(testing::Message() << primeiro.toStdString() << (arquiva ? " com arquivo" : " sem arquivo"));
            NovoManifesto();
            PrimeiroSemResposta(primeiro, arquiva);
            relogio.Advance(100);
            monitor->Processa();
            ASSERT_TRUE(fs::FileExists(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave)));

            QStringList lista;
            if (segundo == kEnc) {
                frmMDF_Encerra w;
                ASSERT_TRUE(w.Load());
                EXPECT_FALSE(w.Command1->isEnabled());
                lista = Itens(w.List1);
            } else {
                frmMDF_Cancela w;
                ASSERT_TRUE(w.Load());
                EXPECT_FALSE(w.Command1->isEnabled());
                lista = Itens(w.List1);
            }
            const QString texto = lista.join('|');
            EXPECT_TRUE(texto.contains(primeiro == kEnc ? Q("MDF-e encerrado! Não pode ser cancelado.")
                                                        : Q("MDF-e cancelado! Não pode ser encerrado.")))
                << texto.toStdString();
            EXPECT_TRUE(Registrado(primeiro));
            EXPECT_FALSE(Registrado(segundo));
            EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave)));
        }
    }
}

// The clerk's road: the manifest history, "Encerramento MDFe", SOLICITAR, the monitor taking the
// request and answering late, "Aguardar?" No; "CONSULTAR SITUAÇÃO" ending the wait; then
// "CANCELAMENTO", a justification, SOLICITAR, and 40 s into that wait the closing's registration
// lands, with no archive filed. The cancellation window tells that the closing was registered and
// recorded, never that the cancellation was; its wait goes on until the authority's refusal of
// the cancellation, which it shows; the history lists the manifest closed.
TEST_F(EventosCruzados, DoHistoricoOEncerramentoNaEsperaDoCancelamento)
{
    NovoManifesto();
    // The monitor filed no authorised copy either: the history offers the closing and the
    // cancellation on the owner's word alone, and the print only on a filed copy.
    const QDate dte = QDate::fromString(Coluna("dte", Numero()).left(10), Qt::ISODate);
    ASSERT_FALSE(fs::FileExists(fs::Join(mdfe::PastaMesAutorizados(dte), mdfe::ArquivoAutorizado(chave))));
    Resposta(kEnc).responde = true;
    Resposta(kEnc).atraso = 100;
    Resposta(kEnc).arquiva = false;
    SegundoRecusado(kCanc, false);
    QStringList cancelamento;
    janelas::Registra("frmMDF_Encerra", [&] { Pede(kEnc, true); });
    janelas::Registra("frmMDF_Consulta", [&] {
        mdfe::TomaChave();
        Consulta();
    });
    janelas::Registra("frmMDF_Cancela", [&] { cancelamento = Pede(kCanc, false); });

    frmMDF_Reimp w;
    ASSERT_TRUE(qtenv::showActive(&w));
    const auto linha = [&] {
        for (int l = 0; l < w.DBGrid1->rowCount(); ++l)
            if (w.DBGrid1->texto(l, "mdfnr") == Numero())
                return l;
        return -1;
    };
    ASSERT_GE(linha(), 0);
    w.DBGrid1->setCurrentCell(linha(), 0);
    EXPECT_FALSE(w.Command1->isEnabled());  // IMPRIMIR: no copy to print
    ASSERT_TRUE(w.Command8->isEnabled());
    w.Command8_Click();  // "Encerramento MDFe"
    w.DBGrid1->setCurrentCell(linha(), 0);
    w.Command5_Click();  // "CONSULTAR SITUAÇÃO"
    ASSERT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
    w.DBGrid1->setCurrentCell(linha(), 0);
    ASSERT_TRUE(w.Command4->isEnabled());
    w.Command4_Click();  // "CANCELAMENTO"

    const QString texto = cancelamento.join('|');
    EXPECT_TRUE(cancelamento.contains("ENCERRAMENTO REGISTRADO PELA SEFAZ! GRAVANDO...")) << texto.toStdString();
    EXPECT_TRUE(cancelamento.contains("ENCERRAMENTO GRAVADO.")) << texto.toStdString();
    EXPECT_TRUE(cancelamento.contains("AGUARDANDO O RETORNO DO CANCELAMENTO...")) << texto.toStdString();
    EXPECT_TRUE(cancelamento.contains(Q("CÓDIGO DE RETORNO --> 609"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains("CANCELAMENTO REGISTRADO") || texto.contains("CANCELAMENTO GRAVADO") ||
                 texto.contains("FALHA AO GRAVAR"))
        << texto.toStdString();
    EXPECT_EQ(Coluna("openc", Numero()), "S");
    EXPECT_EQ(Coluna("ok", Numero()), "S");
    EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
    ASSERT_GE(linha(), 0);
    EXPECT_EQ(w.DBGrid1->texto(linha(), "openc"), "S");
    // Closed: neither a cancellation nor another closing is offered.
    w.DBGrid1->setCurrentCell(linha(), 0);
    dialogs.expectMsg(Q("MDF-e encerrado! Não pode ser cancelado."));
    w.Command4_Click();
    dialogs.verify();
}

// What an earlier request of the manifest's events left under the name when the clerk asks for
// the same event again, its wait given up and ended by the status query (so that its answer is
// still owed): the authority's registration, a refusal, the monitor's error report, or a refusal
// the monitor is still writing. A registration is recorded as the event it registers and nothing
// is handed over; a refusal or an error report is read and charged to the earlier request, and
// the new request's own answer ends its wait; an answer still being written is left where it
// lies, the earlier request still owed it.
TEST_F(EventosCruzados, OQueOPedidoAnteriorDeixouELidoNaEntrega)
{
    const auto pedidos = [&](const QString& tipo) {
        return inst.banco()->Scalar("select count(*) from EntregasTransporte where Chave = ? and evento = ?", {chave, tipo})
            .toInt();
    };
    const auto anteriores = [&](const QString& tipo) {
        return inst.banco()
            ->Scalar("select coalesce(anteriores, 0) from EntregasTransporte where Chave = ? and evento = ? "
                     "order by rowid desc limit 1",
                     {chave, tipo})
            .toInt();
    };
    for (const QString& tipo : {kCanc, kEnc}) {
        for (const Deixado deixado : {Deixado::Registro, Deixado::Recusa, Deixado::Erro, Deixado::RecusaEmEscrita}) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << " " << NomeDoDeixado(deixado));
            NovoManifesto();
            monitor->Inicia();
            const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
            const QString erro = inst.pastas.retorno + mdfe::ArquivoErroEvento(chave);
            // The first request taken, answered 100 s later; its wait given up and ended.
            Resposta(tipo) = standin::RespostaEventoMdfe{};
            Resposta(tipo).atraso = 100;
            Resposta(tipo).arquiva = false;
            Resposta(tipo).cStat = deixado == Deixado::Registro ? "135" : "215";
            Resposta(tipo).erro = deixado == Deixado::Erro;
            Pede(tipo, true);
            Consulta();
            ASSERT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
            ASSERT_FALSE(Registrado(tipo));
            if (deixado == Deixado::RecusaEmEscrita) {
                monitor->Para();
                ASSERT_TRUE(text::WriteFileAtomic(
                    resposta, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe versao=\"3.00\"><infEvento>"
                              "<tpAmb>2</tpAmb><cStat>215</cStat><xMotivo>Rejeicao: Fal"));
            } else {
                relogio.Advance(100);
                monitor->Processa();
                ASSERT_TRUE(fs::FileExists(deixado == Deixado::Erro ? erro : resposta));
                // Landed a while before the next request: whole by then.
                ASSERT_TRUE(assentada::Assenta(deixado == Deixado::Erro ? erro : resposta));
            }

            if (deixado == Deixado::Registro) {
                // The window opens on the event recorded: nothing to ask for, nothing handed over.
                QStringList lista;
                bool solicitar = true;
                if (tipo == kEnc) {
                    frmMDF_Encerra w;
                    ASSERT_TRUE(w.Load());
                    solicitar = w.Command1->isEnabled();
                    lista = Itens(w.List1);
                } else {
                    frmMDF_Cancela w;
                    ASSERT_TRUE(w.Load());
                    solicitar = w.Command1->isEnabled();
                    lista = Itens(w.List1);
                }
                EXPECT_FALSE(solicitar);
                EXPECT_TRUE(lista.join('|').contains(tipo == kEnc ? Q("MDF-e já encerrado!") : Q("MDF-e já cancelado!")))
                    << lista.join('|').toStdString();
                EXPECT_TRUE(Registrado(tipo));
                EXPECT_EQ(pedidos(tipo), 1);
                EXPECT_FALSE(fs::FileExists(resposta));
                continue;
            }
            if (deixado == Deixado::RecusaEmEscrita) {
                // Handed over, its own wait given up: the answer being written is still there, and
                // still the first request's.
                const QByteArray antes = *text::ReadAllBytes(resposta);
                Pede(tipo, true);
                EXPECT_EQ(pedidos(tipo), 2);
                EXPECT_TRUE(fs::FileExists(resposta));
                EXPECT_EQ(text::ReadAllBytes(resposta).value_or(QByteArray()), antes);
                EXPECT_EQ(anteriores(tipo), 1);
                EXPECT_FALSE(Registrado(tipo));
                continue;
            }
            // The refusal or the error report is the first request's: read at the hand-over, its text
            // kept with the first request's record before it goes, and the new request's own
            // registration ends its wait, which shows that text once, labelled as the first's.
            Resposta(tipo) = standin::RespostaEventoMdfe{};
            const QString lido = QFileInfo(deixado == Deixado::Erro ? erro : resposta).fileName();
            const QStringList lista = Pede(tipo, false);
            const QString texto = lista.join('|');
            const auto m = anterior_mostrada::Separa(lista);
            EXPECT_TRUE(lista.contains(Q("CÓDIGO DE RETORNO --> 135"))) << texto.toStdString();
            EXPECT_EQ(m.rotulos, QStringList{anterior_mostrada::Rotulo(lido)}) << texto.toStdString();
            EXPECT_TRUE(m.trechos.join('|').contains(deixado == Deixado::Erro ? "Falha" : "<cStat>215"))
                << texto.toStdString();
            EXPECT_FALSE(m.fora.join('|').contains("215") || m.fora.join('|').contains("Falha no Schema"))
                << texto.toStdString();
            EXPECT_EQ(inst.banco()
                          ->Scalar("select count(*) from respostas_incertas where cobrada = 1 and entrega = (select "
                                   "min(rowid) from EntregasTransporte where Chave = ? and evento = ?)",
                                   {chave, tipo})
                          .toInt(),
                      1);
            // Shown once: the next wait of the name has nothing of it to show.
            EXPECT_TRUE(transporte::MostraRespostasIncertas(*inst.banco(), chave, tipo, 0).isEmpty());
            EXPECT_TRUE(Registrado(tipo));
            EXPECT_EQ(pedidos(tipo), 2);
            EXPECT_EQ(anteriores(tipo), 0);
            EXPECT_FALSE(fs::FileExists(resposta) || fs::FileExists(erro));
        }
    }
}

// A refusal under the manifest's event files (K-eve.xml) names its event's type and sequence, never
// the request: the first event taken and lost (the status query ending its wait), the second
// asked and its wait given up, owing the first its answer; then refusals land, read where answers
// are read. One naming an event that neither request was of (the other type while both were this
// one, or another sequence) pays nothing of what the second owes and ends nothing: given to
// neither, kept with the second's record and shown labelled; so is the first's own refusal after
// it, and the status query ends the second. One naming the event the first was of is the first's:
// charged to it, its text kept and shown once as an earlier request's, and the second's own
// refusal then ends it. The first's refusal in a
// return folder whose files the clerk's user cannot remove, read again: it still ends nothing.
TEST_F(EventosCruzados, UmaRecusaDeOutroEventoNaoPagaOPedidoAnterior)
{
    struct Recusa {
        bool outroTipo;  // names the type the second is not of (else the second's type)
        int seq;
    };
    const struct {
        const char* nome;
        bool primeiroDoOutroTipo;  // the first request of the type the second is not of
        std::vector<Recusa> recusas;
        int incertas;  // given to neither, kept with the second's record
        bool encerra;  // the last refusal ends the second
        bool presa = false;  // the return folder's files cannot be removed (read twice)
    } casos[] = {
        {"recusa do outro tipo, depois a do primeiro", false, {{true, 1}, {false, 1}}, 2, false},
        {"recusa de outra sequencia, depois a do primeiro", false, {{false, 2}, {false, 1}}, 2, false},
        {"o primeiro do outro tipo: a sua recusa, depois a do segundo", true, {{true, 1}, {false, 1}}, 0, true},
        {"recusa do primeiro que nao se apaga", false, {{false, 1}}, 1, false, true},
    };
    const auto recusa = [&](const QString& tipo, int seq) {
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
                "<cOrgao>35</cOrgao><cStat>215</cStat><xMotivo>Rejeicao: Falha no schema XML " + tipo +
                "</xMotivo><chMDFe>" + chave + "</chMDFe><tpEvento>" + tipo + "</tpEvento><nSeqEvento>" +
                QString::number(seq) + "</nSeqEvento></infEvento></retEventoMDFe>")
            .toUtf8();
    };
    for (const QString& segundo : {kEnc, kCanc}) {
        for (const auto& c : casos) {
            const QString outroTipo = segundo == kEnc ? kCanc : kEnc;
            const QString primeiro = c.primeiroDoOutroTipo ? outroTipo : segundo;
            SCOPED_TRACE(testing::Message() << segundo.toStdString() << ": " << c.nome);
            NovoManifesto();
            Resposta(primeiro) = standin::RespostaEventoMdfe{};
            Resposta(primeiro).responde = false;
            Pede(primeiro, true);
            relogio.Advance(100);
            monitor->Processa();
            Consulta();
            ASSERT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
            Resposta(segundo) = standin::RespostaEventoMdfe{};
            Resposta(segundo).responde = false;
            Pede(segundo, true);
            const auto pedido = transporte::EntregaPendente(*inst.banco(), chave, segundo);
            ASSERT_TRUE(pedido);
            ASSERT_EQ(pedido->anteriores, 1);

            const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
            for (size_t i = 0; i < c.recusas.size(); ++i) {
                const Recusa& r = c.recusas[i];
                ASSERT_TRUE(monitor->Grava(resposta, recusa(r.outroTipo ? outroTipo : segundo, r.seq)));
                std::optional<inapagavel::Inapagavel> preso;
                if (c.presa)
                    preso.emplace(resposta);
                for (int leitura = 0; leitura < (c.presa ? 2 : 1); ++leitura)
                    mdfe::EstadoDoManifesto(*inst.banco(), "1", Numero());
                // Another request's, read and charged or kept: gone (the second's own stays for its
                // window, and one that cannot be removed stays, read again and recorded once).
                if (!c.presa && !(c.encerra && i + 1 == c.recusas.size())) {
                    EXPECT_FALSE(fs::FileExists(resposta));
                }
                preso.reset();
                fs::DeleteFile(resposta);
            }
            const auto fora = transporte::EntregaPendente(*inst.banco(), chave, segundo);
            EXPECT_EQ(!fora, c.encerra);
            if (fora) {
                EXPECT_EQ(fora->id, pedido->id);
                EXPECT_EQ(fora->anteriores, 1);
                EXPECT_EQ(fora->descontadas, 0);
            }
            const QString desfecho =
                inst.banco()->Scalar("select coalesce(desfecho, '') from EntregasTransporte where rowid = ?", {pedido->id}).toString();
            EXPECT_EQ(desfecho, c.encerra ? "215" : "");
            // What was given to neither is shown once, each labelled, with its own text; the first's
            // refusal charged to it is shown once too, as an earlier request's answer.
            QStringList mostradas;
            int cobradas = 0;
            for (const auto& i : transporte::MostraRespostasIncertas(*inst.banco(), chave, segundo)) {
                if (i.cobrada) {
                    ++cobradas;
                    EXPECT_TRUE(i.texto.contains("Falha no schema XML " + outroTipo.toUtf8())) << i.texto.toStdString();
                    continue;
                }
                mostradas << nfe::estado::LinhasRespostaIncerta(i).join('\n');
            }
            EXPECT_EQ(mostradas.size(), c.incertas) << mostradas.join("|").toStdString();
            EXPECT_EQ(cobradas, c.primeiroDoOutroTipo ? 1 : 0);
            for (const QString& m : mostradas)
                EXPECT_TRUE(m.contains("deste pedido ou de um anterior")) << m.toStdString();
            if (c.incertas > 0 && !mostradas.isEmpty()) {
                EXPECT_TRUE(mostradas[0].contains("Falha no schema XML " + (c.recusas[0].outroTipo ? outroTipo : segundo)));
            }
            EXPECT_FALSE(Registrado(segundo));
            if (!c.encerra) {
                // The status query is the way out.
                Consulta();
                EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
            }
        }
    }
}
