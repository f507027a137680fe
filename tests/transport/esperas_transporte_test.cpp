// How a transport request's wait ends, and that it ends only on what names it: the manifest's
// closing and cancellation and the CT-e's cancellation handed over through their windows, the
// wait given up, then each way out the monitor and the authority may give (the registration, a
// refusal tied to the request, an error report, another event's answer, the status query with
// and without the event, a duplicate, no answer at all), read where the program reads answers.
// Each event asked again after the status query ended its first request unanswered: the first's
// late answer is charged to it and ends nothing of the second, which ends on its own answer.
// Then the documents' own status query while the monitor still holds their request, and a
// manifest that would carry a document whose cancellation is out.
#include "cte_fixture.h"
#include "cte_transmissao_apoio.h"
#include "mdfe_eventos_apoio.h"
#include "mdfe_transmissao_apoio.h"
#include "mdfe_xml_apoio.h"

#include "invoice/controle_dados.h"
#include "nfe/consulta_situacao.h"
#include "platform/text.h"
#include "standin_uninfe_cte_eventos.h"
#include "standin_uninfe_eventos.h"
#include "support/qt_env.h"
#include "support/resposta_anterior_mostrada.h"
#include "support/resposta_assentada.h"
#include "support/respostas_devidas.h"
#include "support/texto.h"
#include "support/xsd_check.h"
#include "registers/gradeproduto.h"
#include "nfe/monitor_pastas.h"
#include "platform/fs.h"
#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "nfe/estado_nfe.h"
#include "transport/cte_copias.h"
#include "transport/cte_entrada.h"
#include "transport/cte_eventos.h"
#include "transport/cte_xml.h"
#include "transport/entregas_transporte.h"
#include "transport/estado_cte.h"
#include "transport/frmCTE_CartaCorr.h"
#include "transport/frmCTE_ConsultaSIT.h"
#include "transport/frmCTe_Cancela.h"
#include "transport/frmCTe_EMSS.h"
#include "transport/frmMDF_Cancela.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/frmMDF_Encerra.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/mdfe_eventos.h"

#include <QDateEdit>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>

namespace {

// The way out of an event request whose wait the clerk gave up.
enum class Saida {
    Registrado,             // the answer says registered (the archive not filed)
    RecusaLigada,           // the answer refuses it (215), naming its type and sequence
    RelatorioDeErro,        // the monitor's error report, which names no request
    RespostaDeOutroEvento,  // an answer under the same name for another event type
    ConsultaComOEvento,     // registered, the answer lost; the status query lists the event
    ConsultaSemOEvento,     // never answered and no longer with the monitor; the query lists none
    ConsultaEmProcessamento,  // never answered yet, still in the monitor's processing folder
    Duplicado,              // the authority's 631: it holds an event of that sequence already
    SemResposta,            // nothing ever comes
};

struct Caso {
    const char* nome;
    Saida saida;
    bool termina;   // the wait ends
    bool registra;  // the event is recorded on the document
};

const std::vector<Caso> kCasos{
    {"registrado", Saida::Registrado, true, true},
    {"recusa ligada ao pedido", Saida::RecusaLigada, true, false},
    {"relatorio de erro sem ligacao", Saida::RelatorioDeErro, false, false},
    {"resposta de outro evento", Saida::RespostaDeOutroEvento, false, false},
    {"consulta com o evento", Saida::ConsultaComOEvento, true, true},
    {"consulta sem o evento", Saida::ConsultaSemOEvento, true, false},
    {"consulta com o pedido em processamento", Saida::ConsultaEmProcessamento, false, false},
    {"duplicado 631", Saida::Duplicado, false, false},
    {"sem resposta", Saida::SemResposta, false, false},
};

// The stand-in's answer for the way out; every answer comes after the window's wait.
template <class R>
void Configura(R& r, Saida s)
{
    r = R{};
    r.atraso = 100;
    r.arquiva = false;
    switch (s) {
    case Saida::Registrado:
    case Saida::ConsultaComOEvento:
        break;
    case Saida::RecusaLigada:
    case Saida::RespostaDeOutroEvento:
        r.cStat = "215";
        break;
    case Saida::RelatorioDeErro:
        r.erro = true;
        break;
    case Saida::ConsultaSemOEvento:
    case Saida::SemResposta:
        r.responde = false;
        break;
    case Saida::ConsultaEmProcessamento:
        r.responde = false;
        r.liberaApos = 100000;
        break;
    case Saida::Duplicado:
        r.cStat = "631";
        break;
    }
}

// What the monitor left after the answer landed, changed as the way out needs: an answer under
// the same name for another event type, or the answer lost.
void DepoisDaResposta(Saida s, const QString& resposta, const QString& tipo, const QString& outroTipo)
{
    if (s == Saida::RespostaDeOutroEvento) {
        QByteArray texto = text::ReadAllBytes(resposta).value_or(QByteArray());
        ASSERT_TRUE(texto.contains("<tpEvento>" + tipo.toLatin1() + "</tpEvento>"));
        texto.replace("<tpEvento>" + tipo.toLatin1() + "</tpEvento>", "<tpEvento>" + outroTipo.toLatin1() + "</tpEvento>");
        ASSERT_TRUE(text::WriteFileAtomic(resposta, texto));
    } else if (s == Saida::ConsultaComOEvento) {
        ASSERT_TRUE(fs::FileExists(resposta));
        fs::DeleteFile(resposta);
    }
}

bool PelaConsulta(Saida s)
{
    return s == Saida::ConsultaComOEvento || s == Saida::ConsultaSemOEvento || s == Saida::ConsultaEmProcessamento;
}

}  // namespace

class EsperasManifesto : public MdfeEventosJanela {
protected:
    // The event asked for in its window, the wait given up at the first question (desiste), or
    // waited for to its answer. aoConfirmar runs as the clerk confirms; depois, when given, is a
    // message expected then.
    void Solicita(const QString& tipo, bool desiste = true, const std::function<void()>& aoConfirmar = [] {},
                  const QString& depois = {})
    {
        dialogs.expectMsg("Confirma?", dlg::vbYes, aoConfirmar);
        if (!depois.isEmpty())
            dialogs.expectMsg(depois);
        if (desiste)
            dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
        if (tipo == transporte::kPedidoEncerramento) {
            frmMDF_Encerra w;
            ASSERT_TRUE(w.Load());
            w.txtnProt->setText("935260000054321");
            w.Command1_Click();
        } else {
            frmMDF_Cancela w;
            ASSERT_TRUE(w.Load());
            w.txtnProt->setText("935260000054321");
            w.txtMotivo->setText("CARGA DEVOLVIDA PELO CLIENTE ANTES DA SAIDA");
            w.Command1_Click();
        }
        dialogs.verify();
    }
    void Consulta()
    {
        frmMDF_Consulta w;
        ASSERT_TRUE(w.Load());
        w.txtchave->setText(chave);
        w.Command1_Click();
    }
    bool Registrado(const QString& tipo, const QString& numero) const
    {
        return tipo == transporte::kPedidoEncerramento ? Coluna("openc", numero) == "S" : Coluna("ok", numero) == "C";
    }
};

// Each way out of the closing and of the cancellation: the wait ends on the registration or on a
// refusal that names the request, read by the state's reading that every window and list asks
// first, or by the status query; nothing else ends it, and while it goes on no second event is
// handed over.
TEST_F(EsperasManifesto, CadaEventoCadaSaida)
{
    const QString enc = transporte::kPedidoEncerramento, canc = transporte::kPedidoCancelamento;
    int numero = 10;
    for (const QString& tipo : {enc, canc}) {
        for (const Caso& c : kCasos) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << " " << c.nome);
            // A manifest of its own for each case, authorised.
            const QString n = QString::number(++numero);
            chave = inst.manifesto(n);
            inst.autorizaManifesto(n, chave);
            Var.NumeroDocumento = n;

            Configura(tipo == enc ? eventos->encerramento : eventos->cancelamento, c.saida);
            Solicita(tipo);
            ASSERT_EQ(transporte::EventoPendente(*inst.banco(), chave), tipo);
            relogio.Advance(100);
            monitor->Processa();
            DepoisDaResposta(c.saida, inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave), tipo,
                             tipo == enc ? canc : enc);
            if (PelaConsulta(c.saida))
                Consulta();
            const auto estado = mdfe::EstadoDoManifesto(*inst.banco(), "1", n);
            EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave).isEmpty(), c.termina);
            EXPECT_EQ(Registrado(tipo, n), c.registra);
            EXPECT_EQ(estado, !c.registra ? mdfe::Estado::Autorizado
                              : tipo == enc ? mdfe::Estado::Encerrado
                                            : mdfe::Estado::Cancelado);
            // While it waits, no event is handed over again.
            if (!c.termina) {
                EXPECT_FALSE(mdfe::PermiteManifesto(*inst.banco(), "1", n, mdfe::Acao::Encerrar).permitida);
            }
        }
    }
}

// What the closing's and the cancellation's wait reads goes only once the window recorded what
// it says: the refusal (215) or the monitor's error report lands within the wait, and the owner's
// record of the request's end fails (the disk full). The clerk is shown why; the answer still lies
// where the monitor wrote it, for the owner's next reading. Recorded, it goes.
TEST_F(EsperasManifesto, WhatTheWaitReadGoesOnlyOnceTheWindowRecordedIt)
{
    const QString enc = transporte::kPedidoEncerramento, canc = transporte::kPedidoCancelamento;
    int numero = 40;
    for (const QString& tipo : {enc, canc}) {
        for (const Saida saida : {Saida::RecusaLigada, Saida::RelatorioDeErro}) {
            for (const bool falha : {true, false}) {
                SCOPED_TRACE(testing::Message() << tipo.toStdString() << (saida == Saida::RecusaLigada ? " recusa" : " relatorio")
                                                << (falha ? " gravacao que falha" : " gravado"));
                const QString n = QString::number(++numero);
                chave = inst.manifesto(n);
                inst.autorizaManifesto(n, chave);
                Var.NumeroDocumento = n;
                auto& r = tipo == enc ? eventos->encerramento : eventos->cancelamento;
                Configura(r, saida);
                r.atraso = 2;
                const QString lido = inst.pastas.retorno + (saida == Saida::RecusaLigada
                                                                ? mdfe::ArquivoRespostaEvento(chave)
                                                                : mdfe::ArquivoErroEvento(chave));
                // Handed over, the monitor answers within the wait; the record of its end fails.
                Solicita(
                    tipo, false,
                    [&] {
                        if (falha)
                            inst.banco()->Execute("create trigger trava_desfecho before update of desfecho on "
                                                  "EntregasTransporte begin select raise(abort, 'disco cheio'); end");
                    },
                    falha ? "disco cheio" : "");
                if (falha)
                    inst.banco()->Execute("drop trigger trava_desfecho");
                EXPECT_EQ(fs::FileExists(lido), falha);
                EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave).isEmpty(), !falha);
            }
        }
    }
}

class EsperasConhecimento : public ::testing::Test {
protected:
    struct Instalacao : CteInstall {
        Instalacao() : pastas(MdfeXmlInstall::PastasDoMonitor(programa())) { Var.PastaAcbrCte = monitor(); }
        standin::PastasUniNfe pastas;
    };
    EsperasConhecimento()
    {
        janelas::Reinicia();
        relogio.SetFastTimers(true);
        chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "15");
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "15";
    }
    ~EsperasConhecimento() override
    {
        Var.SerieDocumento.clear();
        Var.NumeroDocumento.clear();
        Var.RetornoBusca2 = QVariant();
        janelas::Reinicia();
    }
    // CT-e numero keyed, then authorised by its owner from the copy the monitor filed; the window
    // opens on it.
    void Autoriza(const QString& numero)
    {
        chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", numero);
        inst.conhecimento("1", numero, "2026-05-12", "P", chave, "TOMADOR LTDA", "24681357000140", 1500.0);
        const QString copia = inst.autorizado(QDate(2026, 5, 12), chave);
        EXPECT_TRUE(cte::RegistraAutorizacao(*inst.cte(), "1", numero, chave, copia));
        Var.RetornoBusca2 = copia;
        Var.NumeroDocumento = numero;
    }
    void Monitor()
    {
        monitor = std::make_unique<standin::StandInUniNfe>(inst.pastas);
        eventos = standin::RegistraEventosCte(*monitor);
        consultas = standin::AtendeEventos(*monitor);
        monitor->Inicia();
    }
    // The cancellation asked for in its window, the wait given up at the first question (desiste),
    // or waited for to its answer. aoConfirmar runs as the clerk confirms; depois, when given, is a
    // message expected then.
    void Solicita(bool desiste = true, const std::function<void()>& aoConfirmar = [] {}, const QString& depois = {})
    {
        dialogs.expectMsg("Confirma?", dlg::vbYes, aoConfirmar);
        if (!depois.isEmpty())
            dialogs.expectMsg(depois);
        if (desiste)
            dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        w.txtnProt->setText("135260000054321");
        w.txtMotivo->setText(Q("Tomador errado no conhecimento"));
        w.Command1_Click();
        dialogs.verify();
    }
    void Consulta()
    {
        Var.RetornoBusca2 = chave;
        frmCTE_ConsultaSIT w;
        ASSERT_TRUE(w.Load());
        w.txtchave->setText(chave);
        w.Command1_Click();
    }
    QString Coluna(const QString& coluna, const QString& numero) const
    {
        return inst.cte()->Scalar("select " + coluna + " from cte where serie = '1' and ctenr = ?", {numero}).toString();
    }

    Instalacao inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0, 0))};
    std::unique_ptr<standin::StandInUniNfe> monitor;
    std::shared_ptr<standin::RespostasEventosCte> eventos;
    std::shared_ptr<standin::RespostasEventos> consultas;
    QString chave;
};

// The same ways out for the CT-e's cancellation: a refusal read late lets it go again within its
// hours; only what names it ends its wait.
TEST_F(EsperasConhecimento, CancelamentoCadaSaida)
{
    Monitor();
    int numero = 15;
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(++numero);
        Autoriza(n);
        Configura(eventos->cancelamento, c.saida);
        Solicita();
        ASSERT_EQ(transporte::EventoPendente(*inst.cte(), chave), transporte::kPedidoCancelamento);
        relogio.Advance(100);
        monitor->Processa();
        DepoisDaResposta(c.saida, inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave),
                         transporte::kPedidoCancelamento, transporte::kPedidoCarta);
        if (PelaConsulta(c.saida))
            Consulta();
        const auto estado = cte::EstadoDoConhecimento(*inst.cte(), "1", n);
        EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave).isEmpty(), c.termina);
        EXPECT_EQ(Coluna("ok", n), c.registra ? "C" : "A");
        EXPECT_EQ(estado, c.registra ? cte::Estado::Cancelado : cte::Estado::Autorizado);
        // A refusal read late lets the cancellation go again.
        EXPECT_EQ(cte::PermiteConhecimento(*inst.cte(), "1", n, cte::Acao::Cancelar).permitida,
                  c.termina && !c.registra);
    }
}

// The answer the cancellation and letter windows read is taken only as the answer of the request
// still out: this key, this type and sequence, the company's environment. Another's leaves the
// request waiting; its own ends the wait (a refusal of the cancellation, any letter's answer).
// The CT-e cancellation's wait as the manifest's: the refusal or the monitor's error report read
// within the wait goes only once the window recorded the request's end; the record failing, it
// stays for the owner's next reading.
TEST_F(EsperasConhecimento, WhatTheWaitReadGoesOnlyOnceTheWindowRecordedIt)
{
    Monitor();
    int numero = 40;
    for (const Saida saida : {Saida::RecusaLigada, Saida::RelatorioDeErro}) {
        for (const bool falha : {true, false}) {
            SCOPED_TRACE(testing::Message() << (saida == Saida::RecusaLigada ? "recusa" : "relatorio")
                                            << (falha ? " gravacao que falha" : " gravado"));
            Autoriza(QString::number(++numero));
            Configura(eventos->cancelamento, saida);
            eventos->cancelamento.atraso = 2;
            const QString lido = inst.pastas.retorno + (saida == Saida::RecusaLigada ? mdfe::ArquivoRespostaEvento(chave)
                                                                                    : mdfe::ArquivoErroEvento(chave));
            Solicita(
                false,
                [&] {
                    if (falha)
                        inst.cte()->Execute("create trigger trava_desfecho before update of desfecho on "
                                            "EntregasTransporte begin select raise(abort, 'disco cheio'); end");
                },
                falha ? "disco cheio" : "");
            if (falha)
                inst.cte()->Execute("drop trigger trava_desfecho");
            EXPECT_EQ(fs::FileExists(lido), falha);
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave).isEmpty(), !falha);
        }
    }
}

TEST_F(EsperasConhecimento, AnEventsAnswerIsReadOnlyForTheRequestItAnswers)
{
    Autoriza("15");
    QString outra = chave;
    outra[30] = outra[30] == u'1' ? u'2' : u'1';
    auto resposta = [](const QString& tpAmb, const QString& k, const QString& tipo, int seq, const QString& cStat) {
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoCTe versao=\"4.00\" "
                "xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><tpAmb>" + tpAmb +
                "</tpAmb><verAplic>SVSP</verAplic><cOrgao>35</cOrgao><cStat>" + cStat +
                "</cStat><xMotivo>Rejeicao</xMotivo><chCTe>" + k + "</chCTe><tpEvento>" + tipo +
                "</tpEvento><nSeqEvento>" + QString::number(seq) + "</nSeqEvento></infEvento></retEventoCTe>")
            .toUtf8();
    };
    struct Caso {
        const char* nome;
        QString evento;
        QByteArray texto;
        bool termina;
    };
    const Caso casos[] = {
        {"cancelamento: producao", transporte::kPedidoCancelamento, resposta("1", chave, "110111", 1, "220"), false},
        {"cancelamento: outra chave", transporte::kPedidoCancelamento, resposta("2", outra, "110111", 1, "220"), false},
        {"cancelamento: outro tipo", transporte::kPedidoCancelamento, resposta("2", chave, "110110", 1, "220"), false},
        {"cancelamento: ilegivel", transporte::kPedidoCancelamento, "220 Rejeicao", false},
        {"cancelamento: recusado", transporte::kPedidoCancelamento, resposta("2", chave, "110111", 1, "220"), true},
        {"carta: outra sequencia", transporte::kPedidoCarta, resposta("2", chave, "110110", 2, "135"), false},
        {"carta: producao", transporte::kPedidoCarta, resposta("1", chave, "110110", 1, "135"), false},
        {"carta: a sua", transporte::kPedidoCarta, resposta("2", chave, "110110", 1, "631"), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (transporte::EventoPendente(*inst.cte(), chave).isEmpty()) {
            const bool carta = c.evento == transporte::kPedidoCarta;
            ASSERT_TRUE(cte::EntregaSePermitida("1", "15", carta ? cte::Acao::Corrigir : cte::Acao::Cancelar,
                                                transporte::EntregaDe(chave, c.evento, carta ? 1 : 0), [] { return true; })
                            .permitida);
        }
        cte::RegistraRespostaEvento(*inst.cte(), chave, c.evento, c.texto);
        EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave).isEmpty(), c.termina);
    }
}

// The same ways out for a CT-e's correction letter, handed over as its window hands it (the owner's
// question under its lock, the request written where the monitor takes it): a letter registered or
// refused after its wait ends it, and a next letter may follow; nothing else ends it.
TEST_F(EsperasConhecimento, CartaCadaSaida)
{
    Monitor();
    int numero = 40;
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(++numero);
        Autoriza(n);
        Configura(eventos->carta, c.saida);
        const mdfe::EmissorEvento emp = mdfe::LeEmissorEvento(*saida::BancoDados());
        const mdfe::CabecalhoEvento cab{chave, emp.cdUF, Var.Ambiente, emp.cpf,
                                        mdfe::DataHoraEventoMdf(clk::Now(), Var.HorarioVerao)};
        const QByteArray pedido =
            cte::PedidoCarta(cab, 1, {cte::ItemCarta{0, 1, "ide", "natOp", "PRESTACAO DE SERVICO DE TRANSPORTE", ""}});
        QString erro;
        ASSERT_TRUE(cte::EntregaSePermitida("1", n, cte::Acao::Corrigir,
                                            transporte::EntregaDe(chave, transporte::kPedidoCarta, 1), [&] {
                                                return mdfe::GravaPedidoEvento(
                                                    inst.pastas.envio + cte::ArquivoPedidoCarta(chave, 1), pedido, &erro);
                                            })
                        .permitida)
            << erro.toStdString();
        monitor->Processa();
        ASSERT_EQ(transporte::EventoPendente(*inst.cte(), chave), transporte::kPedidoCarta);
        relogio.Advance(100);
        monitor->Processa();
        DepoisDaResposta(c.saida, inst.pastas.retorno + cte::ArquivoRespostaCarta(chave, 1), transporte::kPedidoCarta,
                         transporte::kPedidoCancelamento);
        if (PelaConsulta(c.saida))
            Consulta();
        EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", n), cte::Estado::Autorizado);
        EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave).isEmpty(), c.termina);
        EXPECT_EQ(cte::PermiteConhecimento(*inst.cte(), "1", n, cte::Acao::Corrigir).permitida, c.termina);
    }
}

namespace {

// How the wait of an event request sent again ends, once the first request of the same name,
// taken by the monitor and never answered, was ended by the status query that did not list it:
// the first's answer is still owed, and no report names its request, so each read while both
// could own it is given to neither (shown labelled, kept, nothing recorded on it); a registration
// is the authority's fact and ends the request.
enum class Fim {
    Resposta,        // during the wait, the first's late error report, then this request's registration
    Erro,            // during the wait, the first's late error report, then this request's own error report:
                     // both given to neither; given up, the status query ends it
    TempoEsgotado,   // during the wait, the first's late error report only: given up, the status query ends it
    AnteriorTardia,  // nothing during the wait (given up); then the first's refusal, read where answers are read
};
struct CasoDevido {
    const char* nome;
    Fim fim;
};
const CasoDevido kDevidos[] = {
    {"resposta propria", Fim::Resposta},
    {"erro proprio", Fim::Erro},
    {"tempo esgotado e consulta", Fim::TempoEsgotado},
    {"resposta tardia do primeiro", Fim::AnteriorTardia},
};

// An event's answer refusing it (215), naming the key, type and sequence, as the monitor writes it.
QByteArray RecusaDoEvento(const QByteArray& raiz, const QByteArray& tagChave, const QString& chave, const QString& tipo,
                          int seq)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEvento" + raiz + " versao=\"4.00\"><infEvento><tpAmb>" +
           Var.Ambiente.toLatin1() + "</tpAmb><cOrgao>35</cOrgao><cStat>215</cStat><xMotivo>Rejeicao: Falha no "
           "schema XML</xMotivo><" + tagChave + ">" + chave.toLatin1() + "</" + tagChave + "><tpEvento>" +
           tipo.toLatin1() + "</tpEvento><nSeqEvento>" + QByteArray::number(seq) + "</nSeqEvento></infEvento></retEvento" +
           raiz + ">";
}

const QByteArray kFalhaConexao = "Falha na conexao com a SEFAZ\r\n";

// The request of that kind of the key still out, with what it owes.
std::optional<transporte::Entrega> Pendente(db::Database& banco, const QString& chave, const QString& tipo)
{
    return transporte::EntregaPendente(banco, chave, tipo);
}

// How the wait labels a report it gives to neither of two requests that could own it.
const QString kRotulo = QStringLiteral("pode ser deste pedido ou de um anterior");

// The reports kept with the event requests' records, given to neither of two requests that could own them.
int Incertas(db::Database& banco, const QString& chave)
{
    return banco
        .Scalar("select count(*) from respostas_incertas where registro = 'EntregasTransporte' and entrega in (select "
                "rowid from EntregasTransporte where Chave = ?)",
                {chave})
        .toInt();
}

int IncertasDe(db::Database& banco, qint64 entrega)
{
    return banco
        .Scalar("select count(*) from respostas_incertas where registro = 'EntregasTransporte' and entrega = ?", {entrega})
        .toInt();
}

int Descontadas(db::Database& banco, const QString& chave)
{
    return banco.Scalar("select coalesce(descontadas, 0) from EntregasTransporte where Chave = ? order by rowid desc "
                        "limit 1",
                        {chave})
        .toInt();
}

}  // namespace

// The manifest's closing and cancellation asked, the wait given up, the status query finding the
// manifest authorised without the event; asked again. The first request's answer is still owed:
// the second's record says so, and the first answer found under the key's event files is charged
// to the first request (put aside), in the window's wait or where answers are read; it ends nothing
// of the second, which then ends on its own answer, its own error report, or the status query,
// and meanwhile no third request goes out.
TEST_F(EsperasManifesto, UmaRespostaDevidaAoPrimeiroPedidoNaoEncerraOSegundo)
{
    const QString enc = transporte::kPedidoEncerramento, canc = transporte::kPedidoCancelamento;
    int numero = 30;
    for (const QString& tipo : {enc, canc}) {
        for (const CasoDevido& c : kDevidos) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << " " << c.nome);
            const QString n = QString::number(++numero);
            chave = inst.manifesto(n);
            inst.autorizaManifesto(n, chave);
            Var.NumeroDocumento = n;
            const mdfe::Acao acao = tipo == enc ? mdfe::Acao::Encerrar : mdfe::Acao::Cancelar;
            auto& resposta = tipo == enc ? eventos->encerramento : eventos->cancelamento;
            const QString erro = inst.pastas.retorno + mdfe::ArquivoErroEvento(chave);

            // The first: taken, never answered; the status query lists no event.
            Configura(resposta, Saida::SemResposta);
            Solicita(tipo);
            relogio.Advance(100);
            monitor->Processa();
            Consulta();
            ASSERT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");

            // The second, handed over through its window.
            resposta = standin::RespostaEventoMdfe{};
            resposta.atraso = 20;
            resposta.responde = c.fim == Fim::Resposta || c.fim == Fim::Erro;
            resposta.erro = c.fim == Fim::Erro;
            if (c.fim != Fim::AnteriorTardia)
                monitor->Agenda(10, [&] { monitor->Grava(erro, kFalhaConexao); });
            const bool desiste = c.fim != Fim::Resposta;
            dialogs.expectMsg("Confirma?", dlg::vbYes);
            if (desiste)
                dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
            QStringList lista;
            if (tipo == enc) {
                frmMDF_Encerra w;
                ASSERT_TRUE(w.Load());
                w.txtnProt->setText("935260000054321");
                w.Command1_Click();
                lista = Itens(w.List1);
            } else {
                frmMDF_Cancela w;
                ASSERT_TRUE(w.Load());
                w.txtnProt->setText("935260000054321");
                w.txtMotivo->setText("CARGA DEVOLVIDA PELO CLIENTE ANTES DA SAIDA");
                w.Command1_Click();
                lista = Itens(w.List1);
            }
            dialogs.verify();
            const QString texto = lista.join('|');
            if (c.fim == Fim::AnteriorTardia) {
                const auto segundo = Pendente(*inst.banco(), chave, tipo);
                ASSERT_TRUE(segundo);
                EXPECT_EQ(segundo->anteriores, 1);
                ASSERT_TRUE(monitor->Grava(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave),
                                           RecusaDoEvento("MDFe", "chMDFe", chave, tipo, 1)));
                EXPECT_EQ(mdfe::EstadoDoManifesto(*inst.banco(), "1", n), mdfe::Estado::Autorizado);
                EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave)));
            }
            // The first's late answer was put aside, charged to the first request.
            EXPECT_FALSE(fs::FileExists(erro) && c.fim != Fim::Erro);
            EXPECT_EQ(Descontadas(*inst.banco(), chave), 0);
            EXPECT_EQ(Incertas(*inst.banco(), chave), c.fim == Fim::Erro ? 2 : 1);
            EXPECT_EQ(texto.contains(kRotulo) && texto.contains("Falha na conexao"), c.fim != Fim::AnteriorTardia)
                << texto.toStdString();
            switch (c.fim) {
            case Fim::Resposta:
                EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
                EXPECT_TRUE(Registrado(tipo, n));
                break;
            case Fim::Erro:
                // Its own error report names no request either: shown labelled, it ends nothing.
                EXPECT_EQ(texto.count(kRotulo), 2) << texto.toStdString();
                [[fallthrough]];
            case Fim::TempoEsgotado:
            case Fim::AnteriorTardia:
                // Still out: no third request, and the status query is the way out.
                EXPECT_FALSE(texto.contains("ERRO NO PROCESSO") || texto.contains("Erro a validar")) << texto.toStdString();
                EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), tipo);
                EXPECT_FALSE(mdfe::PermiteManifesto(*inst.banco(), "1", n, acao).permitida);
                Consulta();
                EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
                EXPECT_TRUE(mdfe::PermiteManifesto(*inst.banco(), "1", n, acao).permitida);
                EXPECT_FALSE(Registrado(tipo, n));
                break;
            }
        }
    }
}

// The same for the CT-e's cancellation, through its window.
TEST_F(EsperasConhecimento, UmaRespostaDevidaAoPrimeiroCancelamentoNaoEncerraOSegundo)
{
    Monitor();
    int numero = 60;
    const QString canc = transporte::kPedidoCancelamento;
    for (const CasoDevido& c : kDevidos) {
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(++numero);
        Autoriza(n);
        const QString erro = inst.pastas.retorno + mdfe::ArquivoErroEvento(chave);
        Configura(eventos->cancelamento, Saida::SemResposta);
        Solicita();
        relogio.Advance(100);
        monitor->Processa();
        Consulta();
        ASSERT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");

        eventos->cancelamento = standin::RespostaEventoCte{};
        eventos->cancelamento.atraso = 20;
        eventos->cancelamento.responde = c.fim == Fim::Resposta || c.fim == Fim::Erro;
        eventos->cancelamento.erro = c.fim == Fim::Erro;
        if (c.fim != Fim::AnteriorTardia)
            monitor->Agenda(10, [&] { monitor->Grava(erro, kFalhaConexao); });
        const bool desiste = c.fim != Fim::Resposta;
        dialogs.expectMsg("Confirma?", dlg::vbYes);
        if (desiste)
            dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
        QString texto;
        {
            frmCTe_Cancela w;
            ASSERT_TRUE(w.Load());
            w.txtnProt->setText("135260000054321");
            w.txtMotivo->setText(Q("Tomador errado no conhecimento"));
            w.Command1_Click();
            for (int i = 0; i < w.List1->count(); ++i)
                texto += w.List1->item(i)->text() + '|';
        }
        dialogs.verify();
        if (c.fim == Fim::AnteriorTardia) {
            const auto segundo = Pendente(*inst.cte(), chave, canc);
            ASSERT_TRUE(segundo);
            EXPECT_EQ(segundo->anteriores, 1);
            ASSERT_TRUE(monitor->Grava(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave),
                                       RecusaDoEvento("CTe", "chCTe", chave, canc, 1)));
            EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", n), cte::Estado::Autorizado);
            EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave)));
        }
        EXPECT_FALSE(fs::FileExists(erro) && c.fim != Fim::Erro);
        EXPECT_EQ(Descontadas(*inst.cte(), chave), 0);
        EXPECT_EQ(Incertas(*inst.cte(), chave), c.fim == Fim::Erro ? 2 : 1);
        EXPECT_EQ(texto.contains(kRotulo) && texto.contains("Falha na conexao"), c.fim != Fim::AnteriorTardia)
                << texto.toStdString();
        switch (c.fim) {
        case Fim::Resposta:
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
            EXPECT_EQ(Coluna("ok", n), "C");
            break;
        case Fim::Erro:
            // Its own error report names no request either: shown labelled, it ends nothing.
            EXPECT_EQ(texto.count(kRotulo), 2) << texto.toStdString();
            [[fallthrough]];
        case Fim::TempoEsgotado:
        case Fim::AnteriorTardia:
            EXPECT_FALSE(texto.contains("Erro a validar")) << texto.toStdString();
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), canc);
            EXPECT_FALSE(cte::PermiteConhecimento(*inst.cte(), "1", n, cte::Acao::Cancelar).permitida);
            Consulta();
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
            EXPECT_TRUE(cte::PermiteConhecimento(*inst.cte(), "1", n, cte::Acao::Cancelar).permitida);
            EXPECT_EQ(Coluna("ok", n), "A");
            break;
        }
    }
}

// The clerk's road of the CT-e's cancellation asked again: CT-e authorised; "Cancelar CTe",
// SOLICITAR, taken by the monitor and never answered, the wait given up; the status query answers
// 100 without the event; SOLICITAR again, taken. While the clerk waits, the first request's error
// report lands: the window shows no error and waits on, and once given up the cancellation is
// still out: a third SOLICITAR is refused, and the status query is the way out, after which the
// cancellation goes again and is registered.
TEST_F(EsperasConhecimento, ACancellationAskedAgainWaitsOnWhenTheFirstRequestsErrorReportLands)
{
    Monitor();
    Autoriza("15");
    const QString erro = inst.pastas.retorno + mdfe::ArquivoErroEvento(chave);
    Configura(eventos->cancelamento, Saida::SemResposta);
    Solicita();
    relogio.Advance(100);
    monitor->Processa();
    Consulta();
    ASSERT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");

    monitor->Agenda(10, [&] { monitor->Grava(erro, "Falha na conexao com a SEFAZ\r\n"); });
    dialogs.expectMsg("Confirma?", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    {
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        w.txtnProt->setText("135260000054321");
        w.txtMotivo->setText(Q("Tomador errado no conhecimento"));
        w.Command1_Click();
        dialogs.verify();
        QStringList l;
        for (int i = 0; i < w.List1->count(); ++i)
            l << w.List1->item(i)->text();
        EXPECT_FALSE(l.contains("Erro a validar xml....")) << l.join('|').toStdString();
        EXPECT_TRUE(l.contains(Q("Interrompido pelo usuário..."))) << l.join('|').toStdString();
    }
    EXPECT_FALSE(fs::FileExists(erro));
    EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), transporte::kPedidoCancelamento);

    // A third request does not go while the second is owed its answer.
    {
        frmCTe_Cancela w;
        ASSERT_TRUE(w.Load());
        EXPECT_FALSE(w.Command1->isEnabled());
        w.txtMotivo->setText(Q("Tomador errado no conhecimento"));
        dialogs.expectMsg("O cancelamento do CT-e foi enviado e aguarda o retorno da SEFAZ!");
        w.Command1_Click();
        dialogs.verify();
    }
    EXPECT_EQ(monitor->atendidos().filter("-env-canc.xml").size(), 2);

    // The status query is the way out; the cancellation then goes, and is registered.
    Consulta();
    ASSERT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
    eventos->cancelamento = standin::RespostaEventoCte{};
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    frmCTe_Cancela w;
    ASSERT_TRUE(w.Load());
    w.txtnProt->setText("135260000054321");
    w.txtMotivo->setText(Q("Tomador errado no conhecimento"));
    w.Command1_Click();
    dialogs.verify();
    EXPECT_EQ(Coluna("ok", "15"), "C");
    EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
}

// The same for a CT-e's correction letter, through its window: letter 1 sent, given up, ended by the
// status query, then sent again under its number (chosen among the letters sent); its answers are
// named by its sequence.
TEST_F(EsperasConhecimento, UmaRespostaDevidaAPrimeiraCartaNaoEncerraASegunda)
{
    Monitor();
    int numero = 70;
    const QString carta = transporte::kPedidoCarta;
    auto transmite = [&](frmCTE_CartaCorr& w, bool desiste) {
        dialogs.expectMsg(Q("Confirma a emissão da carta de correção?"), dlg::vbYes);
        if (desiste)
            dialogs.expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
        w.Command1_Click();
        dialogs.verify();
    };
    for (const CasoDevido& c : kDevidos) {
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(++numero);
        Autoriza(n);
        const QString erro = inst.pastas.retorno + cte::ArquivoErroCarta(chave, 1);
        const QString xml = inst.pastas.retorno + cte::ArquivoRespostaCarta(chave, 1);
        Configura(eventos->carta, Saida::SemResposta);
        {
            frmCTE_CartaCorr w;
            ASSERT_TRUE(w.Load());
            ASSERT_EQ(w.txtnrev->text(), "1");
            w.txtdtev->setText("ide");
            w.txthrev->setText("natOp");
            w.txtexto->setText(Q("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
            w.Command8_Click();
            transmite(w, true);
        }
        relogio.Advance(100);
        monitor->Processa();
        Consulta();
        ASSERT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");

        eventos->carta = standin::RespostaEventoCte{};
        eventos->carta.atraso = 20;
        eventos->carta.responde = c.fim == Fim::Resposta || c.fim == Fim::Erro;
        eventos->carta.erro = c.fim == Fim::Erro;
        if (c.fim != Fim::AnteriorTardia)
            monitor->Agenda(10, [&] { monitor->Grava(erro, kFalhaConexao); });
        QString texto;
        {
            frmCTE_CartaCorr w;
            ASSERT_TRUE(w.Load());
            dialogs.queueInput("1");
            w.DBGrid3_DblClick(0);
            ASSERT_EQ(w.txtnrev->text(), "1");
            transmite(w, c.fim != Fim::Resposta);
            for (int i = 0; i < w.List1->count(); ++i)
                texto += w.List1->item(i)->text() + '|';
        }
        if (c.fim == Fim::AnteriorTardia) {
            const auto segunda = Pendente(*inst.cte(), chave, carta);
            ASSERT_TRUE(segunda);
            EXPECT_EQ(segunda->seq, 1);
            EXPECT_EQ(segunda->anteriores, 1);
            ASSERT_TRUE(monitor->Grava(xml, RecusaDoEvento("CTe", "chCTe", chave, carta, 1)));
            EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", n), cte::Estado::Autorizado);
            EXPECT_FALSE(fs::FileExists(xml));
        }
        EXPECT_FALSE(fs::FileExists(erro) && c.fim != Fim::Erro);
        EXPECT_EQ(Descontadas(*inst.cte(), chave), 0);
        EXPECT_EQ(Incertas(*inst.cte(), chave), c.fim == Fim::Erro ? 2 : 1);
        EXPECT_EQ(texto.contains(kRotulo) && texto.contains("Falha na conexao"), c.fim != Fim::AnteriorTardia)
                << texto.toStdString();
        switch (c.fim) {
        case Fim::Resposta:
            // The registration may have been earned by either request: recorded with the text the
            // authority's archive carries, it ends both; both requests carried this text, and the
            // clerk is told it was registered.
            EXPECT_TRUE(texto.contains(Q("A SEFAZ registrou a carta de correção nº 1 deste CTe com este texto: a carta "
                                         "foi gravada.")))
                << texto.toStdString();
            EXPECT_FALSE(texto.contains(Q("envio anterior:"))) << texto.toStdString();
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
            break;
        case Fim::Erro:
            // Its own error report names no request either: shown labelled, it ends nothing.
            EXPECT_EQ(texto.count(kRotulo), 2) << texto.toStdString();
            [[fallthrough]];
        case Fim::TempoEsgotado:
        case Fim::AnteriorTardia:
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), carta);
            EXPECT_FALSE(cte::PermiteConhecimento(*inst.cte(), "1", n, cte::Acao::Corrigir).permitida);
            Consulta();
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
            EXPECT_TRUE(cte::PermiteConhecimento(*inst.cte(), "1", n, cte::Acao::Corrigir).permitida);
            break;
        }
    }
}

namespace {

using devidas::CasoFundo;
using devidas::kFundos;

// The requests of one name asked c.anteriores + 1 times through their window (pede, told the
// request's turn and whether it is the last; its wait given up), each but the last taken by the
// monitor and never answered, the status query (consulta) after it. Each earlier request's error
// report (in the file erro) lands as the case says; those landing in a wait come 15 s apart.
void PedeEmProfundidade(const CasoFundo& c, standin::StandInUniNfe& monitor, clk::TestClock& relogio,
                        const QString& erro, const std::function<void(int, bool)>& pede,
                        const std::function<void()>& consulta)
{
    int semRelatorio = 0;  // earlier requests whose report has not landed yet
    for (int i = 1; i <= c.anteriores + 1; ++i) {
        const bool ultima = i == c.anteriores + 1;
        const int naEspera = devidas::NaEspera(c, i, semRelatorio);
        for (int k = 0; k < naEspera; ++k)
            monitor.Agenda(10 + 15 * k, [&monitor, erro] { monitor.Grava(erro, kFalhaConexao); });
        semRelatorio -= naEspera;
        pede(i, ultima);
        if (ultima)
            return;
        relogio.Advance(100);
        monitor.Processa();
        consulta();
        if (devidas::DepoisDaEspera(c, semRelatorio)) {
            // Landed after the wait ended, well before the next request: settled at its hand-over.
            ASSERT_TRUE(monitor.Grava(erro, kFalhaConexao));
            ASSERT_TRUE(assentada::Assenta(erro));
            --semRelatorio;
        }
        ++semRelatorio;
    }
}

}  // namespace

// Owed answers at any depth, on the manifest: its closing asked again and again, and the
// cancellation after closings (both answer under the key's files). Every earlier request the
// monitor took and that had no answer of its own is owed one, however many came after it and
// whatever lay in the return folder at the hand-over. No report names its request: each is given
// to neither request that could own it (kept with the request that read it, shown), and ends
// nothing of the last, which meanwhile lets no other request of the name go; nor does its own
// refusal. The status query ends it.
TEST_F(EsperasManifesto, RespostasDevidasEmQualquerProfundidade)
{
    const QString enc = transporte::kPedidoEncerramento, canc = transporte::kPedidoCancelamento;
    struct Sequencia {
        const char* nome;
        QString antes, ultimo;
    } sequencias[] = {{"encerramento", enc, enc}, {"cancelamento", canc, canc}, {"encerramentos e cancelamento", enc, canc}};
    int numero = 50;
    for (const Sequencia& s : sequencias) {
        for (const CasoFundo& c : kFundos) {
            SCOPED_TRACE(testing::Message() << s.nome << ": " << c.nome);
            const QString n = QString::number(++numero);
            chave = inst.manifesto(n);
            inst.autorizaManifesto(n, chave);
            Var.NumeroDocumento = n;
            Configura(eventos->encerramento, Saida::SemResposta);
            Configura(eventos->cancelamento, Saida::SemResposta);
            PedeEmProfundidade(c, *monitor, relogio, inst.pastas.retorno + mdfe::ArquivoErroEvento(chave),
                               [&](int, bool ultima) { Solicita(ultima ? s.ultimo : s.antes); }, [&] { Consulta(); });
            const auto ultimo = Pendente(*inst.banco(), chave, s.ultimo);
            ASSERT_TRUE(ultimo);
            EXPECT_EQ(ultimo->anteriores, c.anteriores);
            EXPECT_EQ(ultimo->descontadas, 0);
            EXPECT_EQ(IncertasDe(*inst.banco(), ultimo->id), c.naUltima);
            const mdfe::Acao acao = s.ultimo == enc ? mdfe::Acao::Encerrar : mdfe::Acao::Cancelar;
            EXPECT_FALSE(mdfe::PermiteManifesto(*inst.banco(), "1", n, acao).permitida);
            // Its own refusal names no request either: kept, it ends nothing; the status query does.
            const QString propria = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
            ASSERT_TRUE(monitor->Grava(propria, RecusaDoEvento("MDFe", "chMDFe", chave, s.ultimo, 1)));
            EXPECT_EQ(mdfe::EstadoDoManifesto(*inst.banco(), "1", n), mdfe::Estado::Autorizado);
            EXPECT_FALSE(fs::FileExists(propria));
            EXPECT_EQ(IncertasDe(*inst.banco(), ultimo->id), c.naUltima + 1);
            EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), s.ultimo);
            Consulta();
            EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
            EXPECT_TRUE(mdfe::PermiteManifesto(*inst.banco(), "1", n, acao).permitida);
        }
    }
}

// The same for the CT-e's cancellation and its correction letter (sent again under its sequence),
// through their windows.
TEST_F(EsperasConhecimento, RespostasDevidasEmQualquerProfundidade)
{
    Monitor();
    const QString canc = transporte::kPedidoCancelamento, carta = transporte::kPedidoCarta;
    int numero = 80;
    for (const QString& tipo : {canc, carta}) {
        for (const CasoFundo& c : kFundos) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << ": " << c.nome);
            const QString n = QString::number(++numero);
            Autoriza(n);
            Configura(eventos->cancelamento, Saida::SemResposta);
            Configura(eventos->carta, Saida::SemResposta);
            const bool cancela = tipo == canc;
            auto pede = [&](int vez, bool) {
                if (cancela) {
                    Solicita();
                    return;
                }
                frmCTE_CartaCorr w;
                ASSERT_TRUE(w.Load());
                if (vez == 1) {
                    w.txtdtev->setText("ide");
                    w.txthrev->setText("natOp");
                    w.txtexto->setText(Q("PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"));
                    w.Command8_Click();
                } else {
                    dialogs.queueInput("1");
                    w.DBGrid3_DblClick(0);
                }
                ASSERT_EQ(w.txtnrev->text(), "1");
                dialogs.expectMsg(Q("Confirma a emissão da carta de correção?"), dlg::vbYes)
                    .expectMsg("Tempo esgotado! Deseja Abortar?", dlg::vbYes);
                w.Command1_Click();
                dialogs.verify();
            };
            PedeEmProfundidade(c, *monitor, relogio,
                               inst.pastas.retorno + (cancela ? mdfe::ArquivoErroEvento(chave) : cte::ArquivoErroCarta(chave, 1)),
                               pede, [&] { Consulta(); });
            const auto ultimo = Pendente(*inst.cte(), chave, tipo);
            ASSERT_TRUE(ultimo);
            EXPECT_EQ(ultimo->anteriores, c.anteriores);
            EXPECT_EQ(ultimo->descontadas, 0);
            EXPECT_EQ(IncertasDe(*inst.cte(), ultimo->id), c.naUltima);
            const cte::Acao acao = cancela ? cte::Acao::Cancelar : cte::Acao::Corrigir;
            EXPECT_FALSE(cte::PermiteConhecimento(*inst.cte(), "1", n, acao).permitida);
            // Its own refusal names no request either: kept, it ends nothing; the status query does.
            const QString propria =
                inst.pastas.retorno + (cancela ? mdfe::ArquivoRespostaEvento(chave) : cte::ArquivoRespostaCarta(chave, 1));
            ASSERT_TRUE(monitor->Grava(propria, RecusaDoEvento("CTe", "chCTe", chave, tipo, 1)));
            EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", n), cte::Estado::Autorizado);
            EXPECT_FALSE(fs::FileExists(propria));
            EXPECT_EQ(IncertasDe(*inst.cte(), ultimo->id), c.naUltima + 1);
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), tipo);
            Consulta();
            EXPECT_EQ(transporte::EventoPendente(*inst.cte(), chave), "");
            EXPECT_TRUE(cte::PermiteConhecimento(*inst.cte(), "1", n, acao).permitida);
        }
    }
}

// The clerk's road: SOLICITAR in the closing window, the wait given up, the authority's refusal
// (215) landing after it. While nothing has come, a second closing is the program's own refusal,
// and says so; once the refusal lands, the closing may be asked again, and this time it is
// registered and recorded.
TEST_F(EsperasManifesto, ClosingRefusedLateMayBeAskedAgain)
{
    eventos->encerramento.cStat = "215";
    eventos->encerramento.atraso = 100;
    Solicita(transporte::kPedidoEncerramento);
    {
        frmMDF_Encerra w;
        ASSERT_TRUE(w.Load());
        w.txtnProt->setText("935260000054321");
        dialogs.expectMsg("O encerramento do MDF-e foi enviado e aguarda o retorno da SEFAZ!");
        w.Command1_Click();
        dialogs.verify();
        const QString mostrada = dialogs.messages().back().prompt;
        EXPECT_TRUE(mostrada.contains("Recusa do sistema: nada foi enviado à SEFAZ")) << mostrada.toStdString();
        EXPECT_FALSE(mostrada.contains("Rejeição 631")) << mostrada.toStdString();
    }
    relogio.Advance(100);
    monitor->Processa();
    ASSERT_TRUE(fs::FileExists(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave)));

    eventos->encerramento = standin::RespostaEventoMdfe{};
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    EXPECT_TRUE(w.Command1->isEnabled());
    w.txtnProt->setText("935260000054321");
    dialogs.expectMsg("Confirma?", dlg::vbYes);
    w.Command1_Click();
    dialogs.verify();
    EXPECT_TRUE(Itens(w.List1).contains("ENCERRAMENTO GRAVADO.")) << Itens(w.List1).join('|').toStdString();
    EXPECT_EQ(Coluna("openc"), "S");
    EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
}

// The history's list of manifests to close reads a late refusal too: nothing of the manifest
// waits any more, and it is listed still open.
TEST_F(EsperasManifesto, ALateRefusalIsReadByTheList)
{
    eventos->encerramento.cStat = "215";
    eventos->encerramento.atraso = 100;
    Solicita(transporte::kPedidoEncerramento);
    relogio.Advance(100);
    monitor->Processa();
    ASSERT_EQ(transporte::EventoPendente(*inst.banco(), chave), transporte::kPedidoEncerramento);
    frmMDF_Reimp w;
    ASSERT_TRUE(w.Load());
    dialogs.queueInput("3");
    w.Command7_Click();  // "MDFe PENDENTE DE ENCERRAMENTO"
    EXPECT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), "");
    EXPECT_EQ(Coluna("openc"), "");
}

// The manifest handed over and held by the monitor in its processing folder, never answered: a
// status query answering 217 does not end its wait (the monitor may still send it), and the
// manifest is not changed; once the monitor lets it out, the same answer ends the wait.
TEST(EsperasTransmissao, A217WhileTheMonitorHoldsTheManifestLeavesItWaiting)
{
    MdfeTransmissaoEstrada e;
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    const QString emProcessamento = e.inst.pastas.enviados + "EmProcessamento/" + chave + "-mdfe.xml";
    e.resposta->responde = false;
    e.resposta->liberaApos = 1000;
    frmMDF_EMSS w;
    e.TransmiteEDesiste(w);
    e.monitor->Processa();
    ASSERT_TRUE(fs::FileExists(emProcessamento));

    ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
    EXPECT_EQ(mdfe::EstadoDoManifesto(*e.inst.banco(), "1", "1"), mdfe::Estado::Aguardando);
    e.dialogs.expectMsg(Q("MDF-e aguardando o retorno da SEFAZ!"));
    w.txtObs->setPlainText("CARGA FRAGIL");
    w.Command1_Click();  // "Salvar"
    e.dialogs.verify();
    EXPECT_TRUE(e.inst.banco()->Scalar("select obs from mdf where mdfnr = '1'").toString().isEmpty());

    e.relogio.Advance(1000);
    e.monitor->Processa();
    ASSERT_FALSE(fs::FileExists(emProcessamento));
    ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
    EXPECT_EQ(mdfe::EstadoDoManifesto(*e.inst.banco(), "1", "1"), mdfe::Estado::Digitacao);
}

// The same for the CT-e, with its request in the monitor's send folder and then in its processing
// folder: only once neither holds it does 217 end the wait.
TEST_F(EsperasConhecimento, A217WhileTheMonitorHoldsTheCteLeavesItWaiting)
{
    inst.conhecimento("1", "15", "2026-05-12", "P", chave, "TOMADOR LTDA", "24681357000140", 1500.0);
    Monitor();
    const QString pedido = inst.pastas.envio + cte::ArquivoPedidoCte(chave);
    ASSERT_TRUE(cte::EntregaSePermitida("1", "15", cte::Acao::Transmitir,
                                        transporte::EntregaDe(chave, transporte::kPedidoDocumento),
                                        [&] { return text::WriteFileAtomic(pedido, "<CTe/>"); })
                    .permitida);
    const QString emProcessamento = inst.pastas.enviados + "EmProcessamento/" + cte::ArquivoPedidoCte(chave);
    for (const QString& onde : {pedido, emProcessamento}) {
        SCOPED_TRACE(onde.toStdString());
        if (onde == emProcessamento) {
            fs::CreateFolder(inst.pastas.enviados + "EmProcessamento/", true);
            ASSERT_TRUE(fs::MoveFile(pedido, emProcessamento));
        }
        ConsultaSituacao<frmCTE_ConsultaSIT>(*monitor, chave, "217");
        EXPECT_TRUE(cte::PedidoPendente(*inst.cte(), chave).has_value());
        EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", "15"), cte::Estado::Aguardando);
    }
    fs::DeleteFile(emProcessamento);
    ConsultaSituacao<frmCTE_ConsultaSIT>(*monitor, chave, "217");
    EXPECT_FALSE(cte::PedidoPendente(*inst.cte(), chave).has_value());
    EXPECT_EQ(cte::EstadoDoConhecimento(*inst.cte(), "1", "15"), cte::Estado::Digitacao);
}

// A hand-over whose record cannot be written hands nothing over: the manifest's request is
// recorded in the same transaction, before it is written where the monitor takes it, so that no
// workstation ever finds the request out and unrecorded.
TEST(EsperasTransmissao, NothingLeavesWhenTheHandOverCannotBeRecorded)
{
    MdfeTransmissaoEstrada e;
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    e.monitor->Para();  // nothing taken up: what is handed over stays in the send folder
    transporte::GaranteTabelaEntregas(*e.inst.banco(), "dados.mdb");
    e.inst.banco()->Execute("create trigger trava_entrega before insert on EntregasTransporte "
                            "begin select raise(abort, 'disco cheio'); end");
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "1";
    Var.ModoGeracaoXml = "N";
    Var.ProcessoConcluido = "N";
    e.dialogs.onModal<frmMDF_XML>([](frmMDF_XML&) { return 0; });
    e.dialogs.expectMsg("disco cheio");
    janelas::Abre("frmMDF_XML");
    e.dialogs.verify();
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chave + "-mdfe.xml"));
    EXPECT_EQ(mdfe::EstadoDoManifesto(*e.inst.banco(), "1", "1"), mdfe::Estado::Digitacao);
}

namespace {

// The way out of a document's request (a manifest, a CT-e) whose wait the clerk gave up, the
// monitor having let it out of its processing folder; the clerk then tries to change the
// document (refused while its request is out).
enum class SaidaDocumento {
    Autorizado,           // the authorisation lands after the wait
    AutorizadoApos217,    // "CONSULTAR" answers 217, the clerk changes it, then the authorisation
    Recusado,             // the authority's refusal of this request (its digest echoed)
    RelatorioSemLigacao,  // the monitor's error report, which names no request
    So217,                // 217, the clerk changes it, and nothing more comes
    ChaveMudadaApos217,   // 217, the clerk moves its emission date into another month too (the key is
                          // written again from it), then the authorisation of the first key
    RecusadoApos217,      // 217, the clerk changes it, then the authority's refusal of that request:
                          // read before a new sending under the key would remove it
    // The monitor writes the authorisation into the answer file under the key and files no
    // authorised copy: after a 217 and the clerk's change, with the key unchanged, or moved as
    // above; and with the key unchanged, the clerk then sends the document again, which would
    // remove that answer.
    SoNaRespostaApos217,
    SoNaRespostaChaveMudada,
    SoNaRespostaReenviado,
};

struct CasoDocumento {
    const char* nome;
    SaidaDocumento saida;
    bool espera;      // the request still waits
    bool autorizado;  // the authorisation recorded
    bool enviado;     // the stored document is the one handed over (the clerk's change undone or refused)
    bool aviso;       // the clerk is told what was put back
    bool copia;       // the copy of the request is still kept
};

const CasoDocumento kCasosDocumento[] = {
    {"autorizado depois da espera", SaidaDocumento::Autorizado, false, true, true, false, false},
    {"autorizado depois do 217 e da alteracao", SaidaDocumento::AutorizadoApos217, false, true, true, true, false},
    {"recusa ligada ao pedido", SaidaDocumento::Recusado, false, false, true, false, false},
    {"relatorio de erro sem ligacao", SaidaDocumento::RelatorioSemLigacao, true, false, true, false, true},
    {"217 e nada mais", SaidaDocumento::So217, false, false, false, false, true},
    {"chave mudada depois do 217", SaidaDocumento::ChaveMudadaApos217, false, true, true, true, false},
    {"so na resposta depois do 217", SaidaDocumento::SoNaRespostaApos217, false, true, true, true, false},
    {"so na resposta, chave mudada", SaidaDocumento::SoNaRespostaChaveMudada, false, true, true, true, false},
    {"so na resposta, enviado de novo", SaidaDocumento::SoNaRespostaReenviado, false, true, true, true, false},
    {"recusa depois do 217", SaidaDocumento::RecusadoApos217, false, false, false, false, false},
};

bool Com217(SaidaDocumento s)
{
    return s == SaidaDocumento::AutorizadoApos217 || s == SaidaDocumento::So217 || s == SaidaDocumento::ChaveMudadaApos217 ||
           s == SaidaDocumento::RecusadoApos217 ||
           s == SaidaDocumento::SoNaRespostaApos217 || s == SaidaDocumento::SoNaRespostaChaveMudada ||
           s == SaidaDocumento::SoNaRespostaReenviado;
}
bool Recusa(SaidaDocumento s)
{
    return s == SaidaDocumento::Recusado || s == SaidaDocumento::RecusadoApos217;
}
bool MudaChave(SaidaDocumento s)
{
    return s == SaidaDocumento::ChaveMudadaApos217 || s == SaidaDocumento::SoNaRespostaChaveMudada;
}
bool SoNaResposta(SaidaDocumento s)
{
    return s == SaidaDocumento::SoNaRespostaApos217 || s == SaidaDocumento::SoNaRespostaChaveMudada ||
           s == SaidaDocumento::SoNaRespostaReenviado;
}

// The emission date the clerk moves a document to after its 217: another month, another key.
const QDate kOutroMes(2026, 4, 28);

// The notices the owners kept for the clerk, shown as a window shows them when it asks an owner
// (here, the document's state read afresh); aviso: one is expected.
QStringList AvisosMostrados(const std::function<void()>& le, bool aviso)
{
    DialogScript avisos;
    if (aviso)
        avisos.expectMsg(QString::fromUtf8("a SEFAZ autorizou o envio"));
    transporte::Permitido([&] {
        le();
        return transporte::Permissao{};
    });
    avisos.verify();
    QStringList out;
    for (const ShownMessage& m : avisos.messages())
        out << m.prompt;
    return out;
}

}  // namespace

// Each way out of a manifest's request (manifest 1 with NF-e 20) after its wait was given up: only
// an authorisation records it; authorised after a 217 and the clerk's changes, the manifest is
// put back to the request authorised and the clerk is told, once, what was undone.
TEST(EsperasDocumento, ManifestoCadaSaida)
{
    for (const CasoDocumento& c : kCasosDocumento) {
        SCOPED_TRACE(c.nome);
        MdfeTransmissaoEstrada e;
        auto banco = e.inst.banco();
        const QString chave = e.inst.manifesto("1");
        const QString nf = MdfeInstall::Chave("1", "20", "55");
        e.inst.documento("1", nf, "41PR", "06902CURITIBA", 10, 1);
        e.resposta->atraso = 1000;
        e.resposta->liberaApos = 0;
        e.resposta->cStat = Recusa(c.saida) ? "539" : "100";
        e.resposta->erro = c.saida == SaidaDocumento::RelatorioSemLigacao;
        e.resposta->responde = c.saida != SaidaDocumento::So217;
        e.resposta->arquiva = !SoNaResposta(c.saida);
        frmMDF_EMSS w;
        e.TransmiteEDesiste(w);
        e.dialogs.verify();
        ASSERT_EQ(mdfe::EstadoDoManifesto(*banco, "1", "1"), mdfe::Estado::Aguardando);
        if (Com217(c.saida))
            ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
        // The clerk's change, as "Salvar" and the documents' grid write it.
        const bool altera = Com217(c.saida);
        if (!altera)
            e.dialogs.expectMsg(QString::fromUtf8("MDF-e aguardando o retorno da SEFAZ!"))
                .expectMsg(QString::fromUtf8("MDF-e aguardando o retorno da SEFAZ!"));
        w.txtObs->setPlainText("CARGA FRAGIL");
        const bool mudaChave = MudaChave(c.saida);
        if (mudaChave)
            w.txtdte->setDate(kOutroMes);
        w.Command1_Click();
        w.DBGrid2->setCurrentCell(0, 0);
        w.DBGrid2_DblClick();
        e.dialogs.verify();
        if (mudaChave) {
            ASSERT_NE(banco->Scalar("select Chave from mdf where mdfnr = '1'").toString(), chave);
        }

        e.relogio.Advance(1000);
        e.monitor->Processa();
        const QString resposta = e.inst.pastas.retorno + chave + "-pro-rec.xml";
        if (SoNaResposta(c.saida)) {
            ASSERT_TRUE(fs::FileExists(resposta));
            ASSERT_FALSE(fs::FileExists(fs::Join(mdfe::PastaMesAutorizados(QDate(2026, 5, 12)), mdfe::ArquivoAutorizado(chave))));
        }
        if (c.saida == SaidaDocumento::SoNaRespostaReenviado) {
            // "Transmitir" reads the answer before it would remove it: nothing goes out again.
            mdfe::PedidoMdfe p;
            p.serie = p.numero = "1";
            p.modo = "N";
            p.ambiente = "2";
            p.horarioVerao = "0";
            p.agora = QTime(10, 5);
            const auto r = mdfe::GeraXmlMdfe(*banco, p);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.erro.contains(QString::fromUtf8("Já Autorizado"))) << r.erro.toStdString();
            EXPECT_TRUE(fs::FileExists(resposta));
            EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chave + "-mdfe.xml"));
        }
        const QStringList avisos = AvisosMostrados([&] { mdfe::EstadoDoManifesto(*banco, "1", "1"); }, c.aviso);
        EXPECT_EQ(mdfe::PedidoPendente(*banco, chave).has_value(), c.espera);
        EXPECT_EQ(e.ok("mdf", "mdfnr") == "S", c.autorizado);
        const bool enviado = banco->Scalar("select obs from mdf where mdfnr = '1'").toString().isEmpty() &&
                             banco->Scalar("select Chave from MDFNF where mdfnr = '1'").toString() == nf;
        EXPECT_EQ(enviado, c.enviado);
        // Authorised, it is stored under the key and date the authority authorised.
        if (c.autorizado) {
            EXPECT_EQ(banco->Scalar("select Chave from mdf where mdfnr = '1'").toString(), chave);
            EXPECT_EQ(banco->Scalar("select dte from mdf where mdfnr = '1'").toString().left(10), "2026-05-12");
        }
        EXPECT_EQ(banco->Scalar("select count(*) from EntregasTransporteCopia").toInt() > 0, c.copia);
        if (c.autorizado) {
            // The closing and the cancellation read the authorisation's protocol and moment, kept
            // by the owner where no copy was filed, even once the monitor's answer is removed.
            fs::DeleteFile(resposta);
            EXPECT_EQ(mdfe::ProtocoloAutorizado(QDate(2026, 5, 12), chave).size(), 15);
            EXPECT_TRUE(
                nfe::cancelamento::AutorizadoEm(mdfe::ArquivoDaAutorizacao(QDate(2026, 5, 12), chave), "0").isValid());
        }
        ASSERT_EQ(avisos.size(), c.aviso ? 1 : 0) << avisos.join('|').toStdString();
        if (mudaChave) {
            EXPECT_TRUE(avisos[0].contains(QString::fromUtf8("→ ") + chave)) << avisos[0].toStdString();
            EXPECT_TRUE(avisos[0].contains("data de emissão")) << avisos[0].toStdString();
        }
        if (c.aviso) {
            EXPECT_TRUE(avisos[0].contains("NF-e 20 voltou ao manifesto")) << avisos[0].toStdString();
            EXPECT_TRUE(avisos[0].contains(QString::fromUtf8("observação CARGA FRAGIL → (vazio)"))) << avisos[0].toStdString();
            EXPECT_TRUE(avisos[0].contains("(217)")) << avisos[0].toStdString();
        }
        // Shown once.
        EXPECT_TRUE(nfe::estado::AvisosNaoMostrados(banco).isEmpty());
    }
}

// The same ways out of a CT-e's request (its value 1.000,00 when handed over, 1.500,00 as the
// clerk changes it after a 217). The authority answers a CT-e at once (layout 4.00) and the
// monitor files that answer under the key, as the manifest's: a refusal of this very request that
// lands after the wait is read by the owner, and ends the wait.
TEST(EsperasDocumento, ConhecimentoCadaSaida)
{
    for (const CasoDocumento& c : kCasosDocumento) {
        SCOPED_TRACE(c.nome);
        CteTransmissaoEstrada e;
        const QString chave = e.inst.conhecimentoCompleto("1");
        e.resposta->atraso = 1200;
        e.resposta->liberaApos = 0;
        e.resposta->cStat = Recusa(c.saida) ? "539" : "100";
        e.resposta->erroNaEtapa = c.saida == SaidaDocumento::RelatorioSemLigacao ? 2 : 0;
        e.resposta->responde = c.saida != SaidaDocumento::So217;
        e.resposta->arquiva = !SoNaResposta(c.saida);
        e.TransmiteEDesiste();
        e.dialogs.verify();
        // The monitor lets the request out ahead of its answer.
        e.relogio.Advance(600);
        e.monitor->Processa();
        ASSERT_EQ(cte::EstadoDoConhecimento(*e.inst.cte(), "1", "1"), cte::Estado::Aguardando);
        if (Com217(c.saida))
            ConsultaSituacao<frmCTE_ConsultaSIT>(*e.monitor, chave, "217");
        // The clerk's change as the window's "Gravar" writes it: a date moved writes the key again.
        QVariantMap mudanca{{"VrCte", 1500.0}};
        const bool mudaChave = MudaChave(c.saida);
        if (mudaChave) {
            const auto outra = cte::ChaveCte(chave.left(2), chave.mid(6, 14), kOutroMes, "1", "1", nullptr);
            ASSERT_TRUE(outra && *outra != chave);
            mudanca.insert({{"dte", db::DateIso(kOutroMes)}, {"Chave", *outra}});
        }
        const auto alteracao = cte::GravaCabecalho(e.inst.cte(), "1", "1", mudanca, QDate(2026, 5, 12));
        EXPECT_EQ(alteracao.permitida, Com217(c.saida)) << alteracao.Texto().toStdString();

        for (int etapa = 0; etapa < 3; ++etapa) {
            e.relogio.Advance(600);
            e.monitor->Processa();
        }
        const QString resposta = e.inst.pastas.retorno + chave + "-pro-rec.xml";
        if (SoNaResposta(c.saida)) {
            ASSERT_TRUE(fs::FileExists(resposta));
            ASSERT_FALSE(fs::FileExists(fs::Join(cte::PastaMesAutorizadosCte(QDate(2026, 5, 12)), cte::ArquivoAutorizadoCte(chave))));
        }
        if (c.saida == SaidaDocumento::SoNaRespostaReenviado) {
            // "Gerar" reads the answer before it would remove it: nothing goes out again.
            cte::PedidoCte p;
            p.serie = p.numero = "1";
            p.modo = "N";
            p.ambiente = "2";
            p.horarioVerao = "0";
            p.agora = QTime(10, 5);
            const auto r = cte::GeraXmlCte(*e.inst.banco(), *e.inst.cte(), p);
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.erro.contains(QString::fromUtf8("Já Autorizado"))) << r.erro.toStdString();
            EXPECT_TRUE(fs::FileExists(resposta));
            EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chave + "-cte.xml"));
            // The recovery writes the request again and removes old answers, but never the one
            // that holds the authorisation where no copy is filed: its protocol is kept nowhere else.
            p.modo = "R";
            cte::GeraXmlCte(*e.inst.banco(), *e.inst.cte(), p);
            EXPECT_TRUE(fs::FileExists(resposta));
        }
        const QStringList avisos = AvisosMostrados([&] { cte::EstadoDoConhecimento(*e.inst.cte(), "1", "1"); }, c.aviso);
        EXPECT_EQ(cte::PedidoPendente(*e.inst.cte(), chave).has_value(), c.espera);
        EXPECT_EQ(e.ok() == "A", c.autorizado);
        EXPECT_EQ(e.inst.cte()->Scalar("select VrCte from cte where ctenr = '1'").toDouble() == 1000.0, c.enviado);
        if (c.autorizado) {
            EXPECT_EQ(e.inst.cte()->Scalar("select Chave from cte where ctenr = '1'").toString(), chave);
            EXPECT_EQ(e.inst.cte()->Scalar("select dte from cte where ctenr = '1'").toString().left(10), "2026-05-12");
        }
        EXPECT_EQ(e.inst.cte()->Scalar("select count(*) from EntregasTransporteCopia").toInt() > 0, c.copia);
        if (c.autorizado) {
            // The cancellation reads the authorisation's protocol and moment, kept by the owner
            // where no copy was filed, even once the monitor's answer is removed.
            fs::DeleteFile(resposta);
            EXPECT_EQ(cte::ProtocoloAutorizado(QDate(2026, 5, 12), chave).size(), 15);
            EXPECT_TRUE(
                nfe::cancelamento::AutorizadoEm(cte::ArquivoDaAutorizacao(QDate(2026, 5, 12), chave), "0").isValid());
        }
        ASSERT_EQ(avisos.size(), c.aviso ? 1 : 0) << avisos.join('|').toStdString();
        if (c.aviso) {
            EXPECT_TRUE(avisos[0].contains(QString::fromUtf8("valor 1.500,00 → 1.000,00"))) << avisos[0].toStdString();
        }
        if (mudaChave) {
            EXPECT_TRUE(avisos[0].contains(QString::fromUtf8("→ ") + chave)) << avisos[0].toStdString();
        }
        EXPECT_TRUE(nfe::estado::AvisosNaoMostrados(e.inst.cte()).isEmpty());
    }
}

namespace {

// Every row of one document in each of its tables, as stored (each row its values in order): what
// a put-back of another document must leave as it is.
QStringList LinhasDoDocumento(db::Database& banco, const QStringList& tabelas, const QString& colunaNumero,
                              const QString& numero)
{
    QStringList out;
    for (const QString& t : tabelas) {
        auto rs = banco.OpenRecordset("select * from " + t + " where serie = '1' and " + colunaNumero + " = ? order by rowid",
                                      {numero});
        for (; !rs.Eof(); rs.MoveNext()) {
            QStringList valores;
            for (int i = 0; i < rs.FieldCount(); ++i)
                valores << rs[i].toString();
            out << t + ": " + valores.join('|');
        }
    }
    return out;
}

const QStringList kTabelasManifesto{"mdf", "MDFNF", "MDFmot", "MDFPropV", "mdfufper", "MDFPag", "MDFPagItem"};
const QStringList kTabelasCte{"cte", "CteFrete", "CteCarga", "CteNfs", "CteVeiculos", "CteVct", "CteCompl", "ctecoleta"};

}  // namespace

// Two manifests at once: manifest 2 keyed beside manifest 1 (its NF-e, driver and payment) when
// manifest 1 is handed over; manifest 1 ends its wait on a 217 and gets NF-e 21 added; then its
// authorisation lands. Manifest 1 alone is put back, and the notice names its rows alone.
TEST(EsperasDocumento, ManifestoPostoDeVoltaSemTocarOutro)
{
    MdfeTransmissaoEstrada e;
    auto banco = e.inst.banco();
    const QString chave = e.inst.manifesto("1");
    const QString nf20 = MdfeInstall::Chave("1", "20", "55");
    e.inst.documento("1", nf20, "41PR", "06902CURITIBA", 10, 1);
    e.inst.manifesto("2");
    e.inst.documento("2", MdfeInstall::Chave("1", "30", "55"), "41PR", "06902CURITIBA", 10, 1);
    e.inst.pagamento("2");
    e.resposta->atraso = 1000;
    e.resposta->liberaApos = 0;
    frmMDF_EMSS w;
    e.TransmiteEDesiste(w);
    e.dialogs.verify();
    ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
    ASSERT_TRUE(transporte::PermitidoEmSilencio(
        [&] { return mdfe::PermiteManifesto(*banco, "1", "1", transporte::Acao::IncluirNfe); }));
    mdfe::IncluiDocumento(*banco, "1", "1", {MdfeInstall::Chave("1", "21", "55"), 10, 1, "41PR", "06902CURITIBA"});
    const QStringList manifesto2 = LinhasDoDocumento(*banco, kTabelasManifesto, "mdfnr", "2");
    ASSERT_GE(manifesto2.size(), 6) << manifesto2.join('\n').toStdString();

    e.relogio.Advance(1000);
    e.monitor->Processa();
    const QStringList avisos = AvisosMostrados([&] { mdfe::EstadoDoManifesto(*banco, "1", "1"); }, true);
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_EQ(LinhasDoDocumento(*banco, kTabelasManifesto, "mdfnr", "2"), manifesto2);
    EXPECT_EQ(banco->Scalar("select group_concat(Chave) from MDFNF where mdfnr = '1'").toString(), nf20);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains("NF-e 21 saiu do manifesto")) << avisos[0].toStdString();
    EXPECT_FALSE(avisos[0].contains("voltou ao manifesto")) << avisos[0].toStdString();
}

// Manifest 1 (NF-e 20) handed over, its wait given up, "CONSULTAR": 217; the clerk moves its
// emission date into another month ("Salvar" writes its key again); manifest 2 is keyed after
// that; then manifest 1's authorisation of its first key lands. Manifest 1 alone takes that key
// back: manifest 2 keeps its own key and every row as it was.
TEST(EsperasDocumento, ManifestoRetomaAChaveSemTocarOutro)
{
    MdfeTransmissaoEstrada e;
    auto banco = e.inst.banco();
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    e.resposta->atraso = 1000;
    e.resposta->liberaApos = 0;
    frmMDF_EMSS w;
    e.TransmiteEDesiste(w);
    e.dialogs.verify();
    ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
    w.txtdte->setDate(kOutroMes);
    w.Command1_Click();  // "Salvar"
    e.dialogs.verify();
    const QString outra = banco->Scalar("select Chave from mdf where mdfnr = '1'").toString();
    ASSERT_NE(outra, chave);
    const QString chave2 = e.inst.manifesto("2");
    e.inst.documento("2", MdfeInstall::Chave("1", "30", "55"), "41PR", "06902CURITIBA", 10, 1);
    ASSERT_NE(chave2, chave);
    const QStringList manifesto2 = LinhasDoDocumento(*banco, kTabelasManifesto, "mdfnr", "2");

    e.relogio.Advance(1000);
    e.monitor->Processa();
    const QStringList avisos = AvisosMostrados([&] { mdfe::EstadoDoManifesto(*banco, "1", "1"); }, true);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains(QString::fromUtf8("chave de acesso %1 → %2").arg(outra, chave)))
        << avisos[0].toStdString();
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_EQ(banco->Scalar("select Chave from mdf where mdfnr = '1'").toString(), chave);
    EXPECT_EQ(banco->Scalar("select Chave from mdf where mdfnr = '2'").toString(), chave2);
    EXPECT_EQ(LinhasDoDocumento(*banco, kTabelasManifesto, "mdfnr", "2"), manifesto2);
    EXPECT_EQ(mdfe::EstadoDoManifesto(*banco, "1", "2"), mdfe::Estado::Digitacao);
}

// The same with two CT-e: CT-e 2 keyed beside CT-e 1 (its component, cargo and NF-e) when CT-e 1
// is handed over; CT-e 1 ends its wait on a 217 and gets a second NF-e; then its authorisation
// lands.
TEST(EsperasDocumento, ConhecimentoPostoDeVoltaSemTocarOutro)
{
    CteTransmissaoEstrada e;
    auto banco = e.inst.cte();
    const QString chave = e.inst.conhecimentoCompleto("1");
    e.inst.conhecimentoCompleto("2", {}, true, false);
    cte::IncluiChaveNfe(*banco, "1", "2", MdfeInstall::Chave("1", "30", "55"), "20/05/2026");
    e.resposta->atraso = 1200;
    e.resposta->liberaApos = 0;
    e.TransmiteEDesiste();
    e.dialogs.verify();
    e.relogio.Advance(600);
    e.monitor->Processa();
    ConsultaSituacao<frmCTE_ConsultaSIT>(*e.monitor, chave, "217");
    ASSERT_TRUE(transporte::PermitidoEmSilencio(
        [&] { return cte::PermiteConhecimento(*banco, "1", "1", transporte::Acao::Alterar); }));
    cte::IncluiChaveNfe(*banco, "1", "1", MdfeInstall::Chave("1", "21", "55"), "20/05/2026");
    const QStringList cte2 = LinhasDoDocumento(*banco, kTabelasCte, "ctenr", "2");
    ASSERT_GE(cte2.size(), 4) << cte2.join('\n').toStdString();

    for (int etapa = 0; etapa < 3; ++etapa) {
        e.relogio.Advance(600);
        e.monitor->Processa();
    }
    const QStringList avisos = AvisosMostrados([&] { cte::EstadoDoConhecimento(*banco, "1", "1"); }, true);
    EXPECT_EQ(e.ok(), "A");
    EXPECT_EQ(LinhasDoDocumento(*banco, kTabelasCte, "ctenr", "2"), cte2);
    EXPECT_EQ(banco->Scalar("select count(*) from CteNfs where ctenr = '1'").toInt(), 1);
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains("a NF-e 21 saiu do CT-e")) << avisos[0].toStdString();
    EXPECT_FALSE(avisos[0].contains("voltou ao CT-e")) << avisos[0].toStdString();
}

// Manifest 1 (NF-e 20) let out of processing, its wait given up, "CONSULTAR": 217; the clerk moves
// its emission date into another month and presses "Salvar", which writes the key again from the
// date; then the monitor files the authorisation of the first key, or writes it in the answer
// file alone and files no copy. The owner finds it under the key the manifest went out under: the manifest is authorised under that key and date, and every
// action is answered from that: "Transmitir" and "Incluir" refused, the closing and the
// cancellation allowed, NF-e 20's cancellation refused (690).
TEST(EsperasDocumento, ManifestoComAChaveMudadaDepoisDo217PelaJanela)
{
    for (const bool arquiva : {true, false}) {
        SCOPED_TRACE(arquiva ? "copia arquivada" : "so a resposta, sem copia");
        MdfeTransmissaoEstrada e;
        auto banco = e.inst.banco();
        const QString chave = e.inst.manifesto("1");
        const QString nf20 = MdfeInstall::Chave("1", "20", "55");
        e.inst.documento("1", nf20, "41PR", "06902CURITIBA", 10, 1);
        e.resposta->atraso = 1000;
        e.resposta->liberaApos = 0;
        e.resposta->arquiva = arquiva;
        frmMDF_EMSS w;
        e.TransmiteEDesiste(w);
        e.dialogs.verify();
        ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
        w.txtdte->setDate(kOutroMes);
        w.Command1_Click();  // "Salvar"
        e.dialogs.verify();
        const QString outra = banco->Scalar("select Chave from mdf where mdfnr = '1'").toString();
        ASSERT_NE(outra, chave);
        ASSERT_EQ(outra.mid(2, 4), "2604");

        e.relogio.Advance(1000);
        e.monitor->Processa();
        // "Transmitir": the notice of what was put back, then the refusal.
        e.dialogs.expectMsg(QString::fromUtf8("a SEFAZ autorizou o envio"))
            .expectMsg(QString::fromUtf8("MDF-e Já Autorizado Pela SEFAZ!"));
        w.Command4_Click();
        e.dialogs.verify();
        EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
        EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "S");
        EXPECT_EQ(banco->Scalar("select Chave from mdf where mdfnr = '1'").toString(), chave);
        EXPECT_EQ(banco->Scalar("select dte from mdf where mdfnr = '1'").toString().left(10), "2026-05-12");
        EXPECT_FALSE(mdfe::PedidoPendente(*banco, chave).has_value());
        EXPECT_FALSE(mdfe::PedidoPendente(*banco, outra).has_value());
        using transporte::Acao;
        for (const Acao a : {Acao::Transmitir, Acao::IncluirNfe, Acao::Alterar})
            EXPECT_FALSE(mdfe::PermiteManifesto(*banco, "1", "1", a).permitida) << int(a);
        for (const Acao a : {Acao::Encerrar, Acao::Cancelar, Acao::Imprimir})
            EXPECT_TRUE(mdfe::PermiteManifesto(*banco, "1", "1", a).permitida) << int(a);
        EXPECT_TRUE(nfe::RecusaCancelamentoPorManifesto(*banco, {nf20}).contains("690"));
        // Listed for closing under the key the authority holds.
        EXPECT_EQ(banco->Scalar("select Chave from mdf where " + mdfe::CondicaoPendenteEncerramento()).toString(), chave);
    }
}

// The same for a CT-e through its entry window: CT-e 1 handed over, its wait given up, 217; the
// clerk moves its emission date into another month and presses "Gravar", which writes the key
// again; the monitor files the authorisation of the first key (or writes it in the answer file
// alone, filing no copy). The CT-e is authorised under that
// key and date: "Transmitir" and changes refused, its cancellation allowed, and a manifest takes
// it under that key.
TEST(EsperasDocumento, ConhecimentoComAChaveMudadaDepoisDo217PelaJanela)
{
    for (const bool arquiva : {true, false}) {
        SCOPED_TRACE(arquiva ? "copia arquivada" : "so a resposta, sem copia");
        CteTransmissaoEstrada e;
        auto banco = e.inst.cte();
        const QString chave = e.inst.conhecimentoCompleto("1");
        e.resposta->atraso = 1200;
        e.resposta->liberaApos = 0;
        e.resposta->arquiva = arquiva;
        e.Transmite217(chave);
        {
            Var.SerieDocumento = "1";
            Var.NumeroDocumento = "1";
            frmCTe_EMSS w;
            ASSERT_TRUE(qtenv::showActive(&w));
            ASSERT_TRUE(w.Carregado());
            w.txtdte->setDate(kOutroMes);
            // The fixture keeps no interstate rate: saved all the same.
            e.dialogs.expectMsg(QString::fromUtf8("ALIQUOTA DE ICMS DO ESTADO DE SP PARA O ESTADO DE PR"));
            w.Command6->click();  // "Gravar"
            e.dialogs.verify();
        }
        const QString outra = banco->Scalar("select Chave from cte where ctenr = '1'").toString();
        ASSERT_NE(outra, chave);
        ASSERT_EQ(outra.mid(2, 4), "2604");

        for (int etapa = 0; etapa < 3; ++etapa) {
            e.relogio.Advance(600);
            e.monitor->Processa();
        }
        const QStringList avisos = AvisosMostrados([&] { cte::EstadoDoConhecimento(*banco, "1", "1"); }, true);
        ASSERT_EQ(avisos.size(), 1);
        EXPECT_TRUE(avisos[0].contains(QString::fromUtf8("chave de acesso %1 → %2").arg(outra, chave)))
            << avisos[0].toStdString();
        EXPECT_EQ(e.ok(), "A");
        EXPECT_EQ(banco->Scalar("select Chave from cte where ctenr = '1'").toString(), chave);
        EXPECT_EQ(banco->Scalar("select dte from cte where ctenr = '1'").toString().left(10), "2026-05-12");
        EXPECT_FALSE(cte::PedidoPendente(*banco, chave).has_value());
        using transporte::Acao;
        for (const Acao a : {Acao::Transmitir, Acao::Alterar})
            EXPECT_FALSE(cte::PermiteConhecimento(*banco, "1", "1", a).permitida) << int(a);
        EXPECT_TRUE(cte::PermiteConhecimento(*banco, "1", "1", Acao::Cancelar).permitida);
        EXPECT_TRUE(cte::PermiteCteNoManifesto(*banco, chave).permitida);
    }
}

namespace {

// How an event request's hand-over meets what the request before it of the same name left.
enum class Parada {
    Morta,         // the workstation dies as the request is written
    FalhaAoGravar, // the send folder cannot be written
    SendoEscrito,  // the first request's report is still being written
};
const Parada kParadas[] = {Parada::Morta, Parada::FalhaAoGravar, Parada::SendoEscrito};

struct Morta : std::runtime_error {
    Morta() : std::runtime_error("morta") {}
};

// A report the monitor wrote a while ago, whole.
void Relatorio(standin::StandInUniNfe& monitor, const QString& caminho, const QByteArray& texto)
{
    ASSERT_TRUE(monitor.Grava(caminho, texto));
    ASSERT_TRUE(assentada::Assenta(caminho));
}

// The first request of an event, taken by the monitor and its wait ended by the status query; its
// report lands; the second's hand-over (entrega: the owner's, the request written by the function
// it is given) is stopped at the write and done again, or meets the first's report still being
// written. The first's report is never charged to the second: read at the hand-over it is the
// first's, and the second's own refusal, landing after, is read by its wait (le) as its own; read
// in the second's wait it could be either's, and it and the refusal after it are given to neither.
void UmaRespostaPorPedido(standin::StandInUniNfe& monitor, const QString& erro,
                          const std::function<void(const std::function<bool()>&)>& entrega,
                          const std::function<void()>& consulta, const std::function<void()>& le,
                          const std::function<std::optional<transporte::Entrega>()>& pendente, Parada p)
{
    entrega([] { return true; });
    consulta();
    const QByteArray primeiro = "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    const QByteArray segundo = "Rejeicao: Falha no Schema XML (PEDIDO DOIS)\r\n";
    if (p == Parada::SendoEscrito) {
        QFile f(fs::Resolve(erro));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(primeiro.left(12)), 12);
        f.close();
        entrega([] { return true; });
        EXPECT_EQ(text::ReadAllBytes(fs::Resolve(erro)).value_or(QByteArray()), primeiro.left(12));
        Relatorio(monitor, erro, primeiro);
        le();
        EXPECT_FALSE(fs::FileExists(erro));
    } else {
        Relatorio(monitor, erro, primeiro);
        if (p == Parada::Morta)
            EXPECT_THROW(entrega([]() -> bool { throw Morta(); }), Morta);
        else
            entrega([] { return false; });
        EXPECT_FALSE(fs::FileExists(erro));
        entrega([] { return true; });
    }
    const auto fora = pendente();
    ASSERT_TRUE(fora);
    // Read in the second's wait, the first's report could have been either's: given to neither, so
    // the first is still owed its answer.
    EXPECT_EQ(fora->anteriores, p == Parada::SendoEscrito ? 1 : 0);
    Relatorio(monitor, erro, segundo);
    le();
    if (p == Parada::SendoEscrito) {
        // So is the second's own refusal: kept and shown labelled, the second still out.
        EXPECT_FALSE(fs::FileExists(erro));
        const auto ainda = pendente();
        ASSERT_TRUE(ainda);
        EXPECT_EQ(ainda->id, fora->id);
    } else {
        EXPECT_EQ(text::ReadAllBytes(fs::Resolve(erro)).value_or(QByteArray()), segundo);
    }
}

}  // namespace

// The manifest's closing and cancellation: each answer charged to the request that earned it,
// whatever stops the hand-over.
TEST_F(EsperasManifesto, CadaRespostaDoPedidoQueAGanhouSejaQualForAParada)
{
    const QString enc = transporte::kPedidoEncerramento, canc = transporte::kPedidoCancelamento;
    int numero = 70;
    for (const QString& tipo : {enc, canc}) {
        for (const Parada p : kParadas) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << " " << int(p));
            const QString n = QString::number(++numero);
            chave = inst.manifesto(n);
            inst.autorizaManifesto(n, chave);
            Var.NumeroDocumento = n;
            const mdfe::Acao acao = tipo == enc ? mdfe::Acao::Encerrar : mdfe::Acao::Cancelar;
            UmaRespostaPorPedido(
                *monitor, inst.pastas.retorno + mdfe::ArquivoErroEvento(chave),
                [&](const std::function<bool()>& escreve) {
                    ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", n, acao, transporte::EntregaDe(chave, tipo),
                                                         escreve)
                                    .permitida);
                },
                [&] { Consulta(); }, [&] { mdfe::DescartaRespostaAnterior(*inst.banco(), chave, tipo); },
                [&] { return transporte::EntregaPendente(*inst.banco(), chave, tipo); }, p);
        }
    }
}

// The same for the CT-e's cancellation and letter.
TEST_F(EsperasConhecimento, CadaRespostaDoPedidoQueAGanhouSejaQualForAParada)
{
    Monitor();
    int numero = 80;
    for (const QString& tipo : {transporte::kPedidoCancelamento, transporte::kPedidoCarta}) {
        for (const Parada p : kParadas) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << " " << int(p));
            const QString n = QString::number(++numero);
            Autoriza(n);
            const bool carta = tipo == transporte::kPedidoCarta;
            UmaRespostaPorPedido(
                *monitor,
                inst.pastas.retorno + (carta ? cte::ArquivoErroCarta(chave, 1) : mdfe::ArquivoErroEvento(chave)),
                [&](const std::function<bool()>& escreve) {
                    ASSERT_TRUE(cte::EntregaSePermitida("1", n, carta ? cte::Acao::Corrigir : cte::Acao::Cancelar,
                                                        transporte::EntregaDe(chave, tipo, carta ? 1 : 0), escreve)
                                    .permitida);
                },
                [&] { Consulta(); }, [&] { cte::DescartaRespostaAnterior(*inst.cte(), chave, tipo); },
                [&] { return transporte::EntregaPendente(*inst.cte(), chave, tipo); }, p);
        }
    }
}

// A refusal that names no event (a schema rejection, 215, without the event's type) in the
// closing's or the cancellation's wait may be that request's own: never put aside as the other
// event's answer, it is left for the wait to read.
TEST_F(EsperasManifesto, UmaRecusaQueNaoNomeiaOEventoNaoEDoOutro)
{
    const QString enc = transporte::kPedidoEncerramento, canc = transporte::kPedidoCancelamento;
    int numero = 90;
    for (const QString& tipo : {enc, canc}) {
        SCOPED_TRACE(tipo.toStdString());
        const QString n = QString::number(++numero);
        chave = inst.manifesto(n);
        inst.autorizaManifesto(n, chave);
        ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", n,
                                             tipo == enc ? mdfe::Acao::Encerrar : mdfe::Acao::Cancelar,
                                             transporte::EntregaDe(chave, tipo), [] { return true; })
                        .permitida);
        const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
        ASSERT_TRUE(monitor->Grava(resposta, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe versao=\"3.00\">"
                                             "<infEvento><tpAmb>2</tpAmb><cOrgao>35</cOrgao><cStat>215</cStat>"
                                             "<xMotivo>Rejeicao: Falha no schema XML</xMotivo></infEvento>"
                                             "</retEventoMDFe>"));
        EXPECT_FALSE(mdfe::DescartaRespostaAnterior(*inst.banco(), chave, tipo));
        EXPECT_TRUE(fs::FileExists(resposta));
        fs::DeleteFile(resposta);
    }
}

// A closing out when the manifest's cancellation is registered: the manifest is recorded
// cancelled, the closing's wait goes on, and the closing's record ends with the authority's own
// answer to it (218, the manifest cancelled), read by the owner, never with the cancellation's 135.
TEST_F(EsperasManifesto, OEncerramentoGuardaASuaPropriaResposta)
{
    const QString enc = transporte::kPedidoEncerramento;
    chave = inst.manifesto("95");
    inst.autorizaManifesto("95", chave);
    ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", "95", mdfe::Acao::Encerrar, transporte::EntregaDe(chave, enc),
                                         [] { return true; })
                    .permitida);
    auto retorno = [&](const QString& tipo, const QString& cStat) {
        return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe versao=\"3.00\"><infEvento><tpAmb>2</tpAmb>"
                "<cOrgao>35</cOrgao><cStat>" + cStat + "</cStat><xMotivo>Motivo</xMotivo><chMDFe>" + chave +
                "</chMDFe><tpEvento>" + tipo + "</tpEvento><nSeqEvento>1</nSeqEvento><dhRegEvento>"
                "2026-05-12T10:05:00-03:00</dhRegEvento><nProt>935260000099999</nProt></infEvento></retEventoMDFe>")
            .toUtf8();
    };
    const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
    ASSERT_TRUE(monitor->Grava(resposta, retorno(transporte::kPedidoCancelamento, "135")));
    QList<transporte::EventoGravado> gravados;
    EXPECT_TRUE(mdfe::DescartaRespostaAnterior(*inst.banco(), chave, enc, &gravados));
    EXPECT_EQ(mdfe::EstadoDoManifesto(*inst.banco(), "1", "95"), mdfe::Estado::Cancelado);
    EXPECT_EQ(transporte::EventoPendente(*inst.banco(), chave), enc);

    ASSERT_TRUE(monitor->Grava(resposta, retorno(enc, "218")));
    mdfe::RegistraEventosRespondidos(*inst.banco(), chave);
    EXPECT_EQ(inst.banco()
                  ->Scalar("select desfecho from EntregasTransporte where Chave = ? and evento = ? order by rowid desc",
                           {chave, enc})
                  .toString(),
              "218");
    EXPECT_EQ(mdfe::EstadoDoManifesto(*inst.banco(), "1", "95"), mdfe::Estado::Cancelado);
}

// The closing or the cancellation registered after its wait, its answer read by the owner's run
// forty days later: recorded on the moment the authority registered it (dhRegEvento), never on the
// day the run reads it; an answer that states no such moment records nothing, names the manifest
// to the clerk once however many runs read it, and stays where it lies for the status query.
TEST_F(EsperasManifesto, UmaRespostaTardiaEDatadaPeloRegistroNuncaPeloRelogio)
{
    int numero = 110;
    for (const QString& tipo : {transporte::kPedidoCancelamento, transporte::kPedidoEncerramento}) {
        for (const bool comDia : {true, false}) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << (comDia ? " com" : " sem") << " dhRegEvento");
            relogio.Set(QDateTime(QDate(2026, 5, 12), QTime(10, 0)));
            const QString n = QString::number(++numero);
            chave = inst.manifesto(n);
            inst.autorizaManifesto(n, chave);
            ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", n,
                                                 tipo == transporte::kPedidoEncerramento ? mdfe::Acao::Encerrar
                                                                                         : mdfe::Acao::Cancelar,
                                                 transporte::EntregaDe(chave, tipo), [] { return true; })
                            .permitida);
            const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
            ASSERT_TRUE(monitor->Grava(
                resposta, ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe versao=\"3.00\"><infEvento>"
                           "<tpAmb>2</tpAmb><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado</xMotivo>"
                           "<chMDFe>" + chave + "</chMDFe><tpEvento>" + tipo + "</tpEvento><nSeqEvento>1</nSeqEvento>" +
                           (comDia ? QString("<dhRegEvento>2026-05-12T10:05:07-03:00</dhRegEvento>") : QString()) +
                           "<nProt>935260000099999</nProt></infEvento></retEventoMDFe>")
                              .toUtf8()));
            ASSERT_TRUE(assentada::Assenta(resposta));
            relogio.Advance(40 * 86400);  // the run, in another month
            for (int vez = 0; vez < 2; ++vez)
                mdfe::RegistraEventosRespondidos(*inst.banco());
            const QStringList avisos = nfe::estado::AvisosNaoMostrados(inst.banco());
            if (comDia) {
                EXPECT_TRUE(Registrado(tipo, n));
                EXPECT_EQ(tipo == transporte::kPedidoEncerramento ? Coluna("dtenc", n).left(10) + " " + Coluna("HRenc", n)
                                                                  : Coluna("dtc", n).left(10),
                          tipo == transporte::kPedidoEncerramento ? "2026-05-12 10:05:07" : "2026-05-12");
                EXPECT_TRUE(avisos.isEmpty()) << avisos.join('|').toStdString();
                continue;
            }
            EXPECT_FALSE(Registrado(tipo, n));
            EXPECT_EQ(mdfe::EstadoDoManifesto(*inst.banco(), "1", n), mdfe::Estado::Autorizado);
            EXPECT_TRUE(fs::FileExists(resposta));
            ASSERT_EQ(avisos.size(), 1) << avisos.join('|').toStdString();
            EXPECT_TRUE(avisos[0].startsWith(
                QString("MDF-e %1 série 1 (chave %2): a resposta da SEFAZ que registra o %3 (%4) não traz o dia do "
                        "registro.")
                    .arg(n, chave,
                         tipo == transporte::kPedidoEncerramento ? QString("encerramento") : QString("cancelamento"),
                         mdfe::ArquivoRespostaEvento(chave))))
                << avisos[0].toStdString();
            fs::DeleteFile(fs::Resolve(resposta));
        }
    }
}

// The month's package ("ENVIAR XML DO MÊS") after the closing or the cancellation registered with
// no archive filed, its answer read in the window's wait, landing after the wait was given up (no
// window opened since), or lost and listed by the status query: before the package is gathered
// the owner records it. The monitor's answer alone holds no event the schema takes: the package
// names the event as lacking its file until the status query brings the authority's record of
// it, which the package then carries with its manifest.
TEST_F(EsperasManifesto, OPacoteDoMesLevaOEventoQueOMonitorNaoArquivou)
{
    const QString enc = transporte::kPedidoEncerramento, canc = transporte::kPedidoCancelamento;
    enum class Lido { NaEspera, DepoisDaEspera, PelaConsulta };
    int numero = 80;
    for (const QString& tipo : {enc, canc}) {
        for (const Lido lido : {Lido::NaEspera, Lido::DepoisDaEspera, Lido::PelaConsulta}) {
            SCOPED_TRACE(testing::Message() << tipo.toStdString() << " " << int(lido));
            const QString n = QString::number(++numero);
            chave = inst.manifesto(n);
            inst.autorizaManifesto(n, chave);
            Var.NumeroDocumento = n;
            auto& resposta = tipo == enc ? eventos->encerramento : eventos->cancelamento;
            Configura(resposta, lido == Lido::PelaConsulta ? Saida::ConsultaComOEvento : Saida::Registrado);
            if (lido == Lido::NaEspera)
                resposta.atraso = 5;
            Solicita(tipo, lido != Lido::NaEspera);
            if (lido != Lido::NaEspera) {
                ASSERT_FALSE(Registrado(tipo, n));
                relogio.Advance(100);
                monitor->Processa();
                const QString arquivo = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
                ASSERT_TRUE(fs::FileExists(arquivo));
                if (lido == Lido::PelaConsulta) {
                    DepoisDaResposta(Saida::ConsultaComOEvento, arquivo, tipo, {});
                    Consulta();
                    ASSERT_TRUE(Registrado(tipo, n));
                }
            }
            const QString nome = tipo == enc ? mdfe::ArquivoEncerramento(chave) : mdfe::ArquivoCancelamento(chave);
            ASSERT_FALSE(mdfe::ProcuraEventoArquivado(chave, nome, QDate(2026, 5, 12)));
            const QString evento = tipo == enc ? QStringLiteral("Encerramento") : QStringLiteral("Cancelamento");
            const auto levado = [&](const mdfe::XmlDoMes& x) {
                for (const QString& anexo : x.anexos)
                    if (QFileInfo(anexo).fileName() == nome)
                        return anexo;
                return QString();
            };
            const auto nomeado = [&](const mdfe::XmlDoMes& x) {
                return std::any_of(x.fora.cbegin(), x.fora.cend(),
                                   [&](const pacote::Autorizado& a) { return a.numero == n && a.evento == evento; });
            };

            QList<pacote::Autorizado> lista = mdfe::AutorizadosDoMes(*inst.banco(), QDate(2026, 5, 1));
            EXPECT_TRUE(Registrado(tipo, n));
            if (lido != Lido::PelaConsulta) {
                // The answer is kept as the answer it is; the package names the event as lacking.
                EXPECT_TRUE(fs::FileExists(nfe::RespostaDoEventoGuardada(chave, nome, false)));
                EXPECT_TRUE(nfe::EventoGuardadoExistente(chave, nome).isEmpty());
                const mdfe::XmlDoMes x = mdfe::ReuneXmlDoMes(QDate(2026, 5, 1), lista);
                EXPECT_TRUE(levado(x).isEmpty()) << levado(x).toStdString();
                EXPECT_TRUE(nomeado(x));
                EXPECT_TRUE(pacote::AvisoForaDoPacote("MDF-e", "052026", x.fora)
                                .contains(evento + Q(" do MDF-e Nº %1 Série 1 - Chave %2").arg(n, chave)));
                // The status query brings the authority's record of the event.
                Consulta();
                lista = mdfe::AutorizadosDoMes(*inst.banco(), QDate(2026, 5, 1));
            }
            const mdfe::XmlDoMes x = mdfe::ReuneXmlDoMes(QDate(2026, 5, 1), lista);
            ASSERT_FALSE(levado(x).isEmpty()) << x.anexos.join(' ').toStdString();
            EXPECT_FALSE(nomeado(x));
            EXPECT_TRUE(xsdcheck::Valida({levado(x)}));
            const auto doArquivo = transporte::LeEventoArquivo(levado(x));
            ASSERT_TRUE(doArquivo);
            EXPECT_EQ(doArquivo->chave, chave);
            EXPECT_EQ(doArquivo->tpEvento, tipo);
            EXPECT_EQ(doArquivo->status, "135");
            const QString aviso = pacote::AvisoForaDoPacote("MDF-e", "052026", x.fora);
            EXPECT_FALSE(aviso.contains(Q("do MDF-e Nº %1 ").arg(n))) << aviso.toStdString();
        }
    }
}

// The CT-e list's package ("Enviar Movimentação") after a cancellation registered once the wait
// was given up, answered with no archive filed: recorded before the package is gathered, and
// named as lacking its file, the answer (a retEventoCTe alone) being no event the schema takes,
// until the status query brings the authority's record of it, which the package then carries.
// That copy failing to copy into the package is never counted as carried.
TEST_F(EsperasConhecimento, OPacoteDoMesLevaOCancelamentoQueOMonitorNaoArquivou)
{
    Monitor();
    Autoriza("90");
    Configura(eventos->cancelamento, Saida::Registrado);
    Solicita();
    relogio.Advance(100);
    monitor->Processa();
    ASSERT_TRUE(fs::FileExists(inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave)));
    ASSERT_EQ(Coluna("ok", "90"), "A");
    const QString nome = chave + "_110111_01-procEventoCTe.xml";
    ASSERT_FALSE(mdfe::ProcuraEventoArquivado(chave, nome, QDate(2026, 5, 12)));
    const QString pastaMes = inst.pastas.autorizados + "052026/";
    const auto eventosLevados = [](const cte::Movimento& m) {
        QStringList out;
        for (const QString& n : fs::ListFiles(m.pasta, "*procEventoCTe.xml"))
            out << fs::Join(m.pasta, n);
        return out;
    };
    const auto nomeado = [](const cte::Movimento& m) {
        return std::any_of(m.fora.cbegin(), m.fora.cend(),
                           [](const pacote::Autorizado& a) { return a.numero == "90" && a.cancelamento; });
    };

    const QList<pacote::Autorizado> lista = cte::AutorizadosDoMes(*inst.cte(), QDate(2026, 5, 1));
    EXPECT_EQ(Coluna("ok", "90"), "C");
    EXPECT_TRUE(fs::FileExists(nfe::RespostaDoEventoGuardada(chave, nome, false)));
    const cte::Movimento antes = cte::ReuneMovimento(pastaMes, lista);
    ASSERT_TRUE(antes.copiados) << antes.erro.toStdString();
    EXPECT_FALSE(antes.copiados->contains(nome, Qt::CaseInsensitive));
    EXPECT_TRUE(eventosLevados(antes).isEmpty()) << eventosLevados(antes).join(' ').toStdString();
    EXPECT_TRUE(nomeado(antes));
    EXPECT_TRUE(pacote::AvisoForaDoPacote("CT-e", "052026", antes.fora)
                    .contains(Q("Cancelamento do CT-e Nº 90 Série 1 - Chave ") + chave));

    // An earlier version kept the answer wrapped in the archive's element, which the schema
    // refuses ("Expected is eventoCTe"): never carried, it gives way to the whole event.
    QByteArray respostaGuardada =
        text::ReadAllBytes(nfe::RespostaDoEventoGuardada(chave, nome, false)).value_or(QByteArray()).trimmed();
    respostaGuardada = respostaGuardada.mid(respostaGuardada.indexOf("?>") + 2).trimmed();
    ASSERT_TRUE(respostaGuardada.startsWith("<retEventoCTe"));
    const QString nua = nfe::EventoRegistradoGuardado(chave, nome);
    ASSERT_TRUE(fs::CreateFolder(QFileInfo(nua).path(), true));
    ASSERT_TRUE(text::WriteFileAtomic(nua, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoCTe versao=\"4.00\" "
                                           "xmlns=\"http://www.portalfiscal.inf.br/cte\">" +
                                               respostaGuardada + "</procEventoCTe>"));
    EXPECT_FALSE(xsdcheck::Valida({nua}));
    EXPECT_TRUE(nomeado(cte::ReuneMovimento(pastaMes, cte::AutorizadosDoMes(*inst.cte(), QDate(2026, 5, 1)))));

    // The status query lists the event the authority holds: kept whole, it is carried.
    Consulta();
    EXPECT_TRUE(xsdcheck::Valida({nua}));
    const QList<pacote::Autorizado> depois = cte::AutorizadosDoMes(*inst.cte(), QDate(2026, 5, 1));
    const cte::Movimento m = cte::ReuneMovimento(pastaMes, depois);
    ASSERT_TRUE(m.copiados) << m.erro.toStdString();
    EXPECT_TRUE(m.copiados->contains(nome));
    EXPECT_FALSE(nomeado(m));
    ASSERT_EQ(eventosLevados(m), QStringList{fs::Join(m.pasta, nome)});
    EXPECT_TRUE(xsdcheck::Valida(eventosLevados(m)));
    const auto lido = transporte::LeEventoArquivo(fs::Join(m.pasta, nome));
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->chave, chave);
    EXPECT_EQ(lido->tpEvento, transporte::kPedidoCancelamento);
    EXPECT_EQ(lido->status, "135");

    // The owner's copy cannot be copied into the click's folder (gone between the owner's answer
    // and the copy): it is not counted as carried, and the clerk is told.
    const QString guardado = nfe::EventoGuardadoExistente(chave, nome);
    ASSERT_FALSE(guardado.isEmpty());
    ASSERT_TRUE(fs::DeleteFile(guardado));
    const cte::Movimento falha = cte::ReuneMovimento(pastaMes, depois);
    if (falha.copiados) {
        EXPECT_FALSE(falha.copiados->contains(nome, Qt::CaseInsensitive));
        // Named as lacking, or as a file the package's exit could not read.
        const bool recusado = std::any_of(falha.recusados.begin(), falha.recusados.end(), [&](const pacote::Recusado& r) {
            return QFileInfo(r.arquivo).fileName().compare(nome, Qt::CaseInsensitive) == 0;
        });
        EXPECT_TRUE(nomeado(falha) || recusado);
    } else {
        EXPECT_TRUE(falha.erro.contains(Q("Não foi possível copiar"))) << falha.erro.toStdString();
    }
}

namespace {

// The event of a procEvento (elemento: its signed event, eventoCTe or eventoMDFe) changed by muda,
// then signed again as a signer would sign it: the signature agrees with what it signs.
QByteArray Reassina(const QByteArray& proc, const QByteArray& elemento, const std::function<void(QByteArray&)>& muda)
{
    const QByteArray fecha = "</" + elemento + ">";
    const qsizetype ini = proc.indexOf("<" + elemento), fim = proc.indexOf(fecha) + fecha.size();
    QByteArray evento = proc.mid(ini, fim - ini);
    evento.remove(evento.indexOf("<Signature"), evento.indexOf("</Signature>") + 12 - evento.indexOf("<Signature"));
    muda(evento);
    return proc.left(ini) + standin::EventoAssinadoStandIn(evento, elemento) + proc.mid(fim);
}

// What a status query's answer may list in place of, or before, the authority's record of the
// cancellation (real, as the stand-in registered it; elemento its signed event).
struct Forjada {
    const char* nome;
    bool sozinha;  // the real event replaced; else the crafted one listed before it
    std::function<QByteArray(const QByteArray& real, const QByteArray& elemento)> forja;
};
const Forjada kForjadas[] = {
    {"(a) sem a assinatura", true,
     [](const QByteArray& real, const QByteArray&) {
         QByteArray x = real;
         x.remove(x.indexOf("<Signature"), x.indexOf("</Signature>") + 12 - x.indexOf("<Signature"));
         return x;
     }},
    {"(b) de outro CNPJ", true,
     [](const QByteArray& real, const QByteArray& elemento) {
         return Reassina(real, elemento, [](QByteArray& e) {
             e.replace("<CNPJ>" + QByteArray(MdfeInstall::kCnpjEmitente) + "</CNPJ>", "<CNPJ>99888777000166</CNPJ>");
         });
     }},
    {"(c) xJust trocado depois do digesto", true,
     [](const QByteArray& real, const QByteArray&) {
         QByteArray x = real;
         x.replace("<xJust>", "<xJust>OUTRO MOTIVO ");
         return x;
     }},
    {"(d) de outro ambiente listado antes", false,
     [](const QByteArray& real, const QByteArray& elemento) {
         QByteArray x = Reassina(real, elemento, [](QByteArray& e) { e.replace("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"); });
         x.replace("<infEvento><tpAmb>2</tpAmb>", "<infEvento><tpAmb>1</tpAmb>");
         return x;
     }},
    {"(e) num comentario antes", false,
     [](const QByteArray& real, const QByteArray&) {
         QByteArray x = real.mid(real.indexOf("?>") + 2);
         x.replace("<xJust>", "<xJust>OUTRO MOTIVO ");
         return "<!-- " + x + " -->";
     }},
};

// A transport document's road for those answers, through its own windows: a document of its own
// for each case, its cancellation asked, the wait given up, registered by the authority and
// answered after (no archive filed) and recorded before its package; the status query; the month's
// package.
struct EstradaDoCancelamento {
    struct Pacote {
        std::optional<QString> erro;  // the package could not be gathered: why
        bool leva = false;            // it carries the cancellation's file
        bool nomeia = false;          // it names the cancellation as lacking its file
        bool recusou = false;         // its exit refused a file
    };
    QByteArray elemento;  // the signed event: eventoCTe, eventoMDFe
    standin::StandInUniNfe* monitor;
    std::function<QString(const QString& numero)> cancela;  // the document's key
    std::function<QString(const QString& chave)> nome;       // the cancellation's archive
    std::function<void()> consulta;
    std::function<Pacote(const QString& numero, const QString& nome)> pacote;
};

// Each crafted answer: none is kept, the package names the cancellation as lacking; the real one,
// listed after the crafted one or by a later query, is kept and carried, valid.
void NenhumEventoForjadoEGuardadoNemLevado(const EstradaDoCancelamento& d)
{
    const auto digesto = [](const QByteArray& x) {
        const qsizetype i = x.indexOf("<DigestValue>") + 13;
        return x.mid(i, x.indexOf("</DigestValue>") - i);
    };
    int numero = 90;
    for (const Forjada& c : kForjadas) {
        SCOPED_TRACE(c.nome);
        const QString n = QString::number(++numero);
        const QString chave = d.cancela(n);
        ASSERT_FALSE(chave.isEmpty());
        const QString nome = d.nome(chave);
        const QString base = d.monitor->BaseSefaz(chave + "_110111_01.xml");
        const QByteArray real = text::ReadAllBytes(base).value_or(QByteArray());
        ASSERT_TRUE(real.contains("<Signature"));
        const QByteArray forjada = c.forja(real, d.elemento);
        ASSERT_NE(forjada, real);
        ASSERT_TRUE(text::WriteFileAtomic(c.sozinha ? base : d.monitor->BaseSefaz(chave + "_000.xml"), forjada));

        d.consulta();
        const QString guardado = nfe::EventoGuardadoExistente(chave, nome);
        if (c.sozinha) {
            EXPECT_TRUE(guardado.isEmpty());
        } else {
            ASSERT_FALSE(guardado.isEmpty());
            const QByteArray kept = text::ReadAllBytes(guardado).value_or(QByteArray());
            EXPECT_EQ(digesto(kept), digesto(real));
            EXPECT_FALSE(kept.contains("OUTRO MOTIVO"));
        }
        const EstradaDoCancelamento::Pacote m = d.pacote(n, nome);
        ASSERT_FALSE(m.erro) << m.erro->toStdString();
        EXPECT_FALSE(m.recusou);
        EXPECT_EQ(m.leva, !c.sozinha);
        EXPECT_EQ(m.nomeia, c.sozinha);
        if (!c.sozinha)
            continue;

        // A later query with the authority's real record keeps it.
        ASSERT_TRUE(text::WriteFileAtomic(base, real));
        d.consulta();
        const QString depois = nfe::EventoGuardadoExistente(chave, nome);
        ASSERT_FALSE(depois.isEmpty());
        EXPECT_EQ(digesto(text::ReadAllBytes(depois).value_or(QByteArray())), digesto(real));
        EXPECT_TRUE(xsdcheck::Valida({depois}));
        const EstradaDoCancelamento::Pacote m2 = d.pacote(n, nome);
        ASSERT_FALSE(m2.erro);
        EXPECT_TRUE(m2.leva);
        EXPECT_FALSE(m2.nomeia);
    }
}

}  // namespace

// The CT-e status query's answer lists, for the cancellation whose owner's copy is still the
// monitor's bare answer, an event that is not the authority's record of this program's request:
// none is kept, the package names the cancellation as lacking; the real one, listed after the
// crafted one or by a later query, is kept and carried, valid.
TEST_F(EsperasConhecimento, UmEventoForjadoNaConsultaNaoEGuardadoNemLevado)
{
    Monitor();
    const QString pastaMes = inst.pastas.autorizados + "052026/";
    NenhumEventoForjadoEGuardadoNemLevado(EstradaDoCancelamento{
        "eventoCTe", monitor.get(),
        [&](const QString& n) {
            Autoriza(n);
            Configura(eventos->cancelamento, Saida::Registrado);
            Solicita();
            relogio.Advance(100);
            monitor->Processa();
            EXPECT_FALSE(cte::AutorizadosDoMes(*inst.cte(), QDate(2026, 5, 1)).isEmpty());
            return Coluna("ok", n) == "C" ? chave : QString();
        },
        [](const QString& k) { return k + "_110111_01-procEventoCTe.xml"; }, [&] { Consulta(); },
        [&](const QString& n, const QString& nome) {
            const cte::Movimento m = cte::ReuneMovimento(pastaMes, cte::AutorizadosDoMes(*inst.cte(), QDate(2026, 5, 1)));
            EstradaDoCancelamento::Pacote p;
            if (!m.copiados)
                return EstradaDoCancelamento::Pacote{m.erro};
            p.leva = m.copiados->contains(nome, Qt::CaseInsensitive);
            p.nomeia = std::any_of(m.fora.cbegin(), m.fora.cend(),
                                   [&](const pacote::Autorizado& a) { return a.numero == n && a.cancelamento; });
            p.recusou = !m.recusados.isEmpty();
            return p;
        }});
}

// The same answers to the manifest's status query, for its cancellation: its own road (the
// cancellation and the query through the manifest's windows, "ENVIAR XML DO MÊS"'s gathering).
TEST_F(EsperasManifesto, UmEventoForjadoNaConsultaNaoEGuardadoNemLevado)
{
    NenhumEventoForjadoEGuardadoNemLevado(EstradaDoCancelamento{
        "eventoMDFe", monitor.get(),
        [&](const QString& n) {
            chave = inst.manifesto(n);
            inst.autorizaManifesto(n, chave);
            Var.NumeroDocumento = n;
            Configura(eventos->cancelamento, Saida::Registrado);
            Solicita(transporte::kPedidoCancelamento);
            relogio.Advance(100);
            monitor->Processa();
            EXPECT_FALSE(mdfe::AutorizadosDoMes(*inst.banco(), QDate(2026, 5, 1)).isEmpty());
            return Registrado(transporte::kPedidoCancelamento, n) ? chave : QString();
        },
        [](const QString& k) { return mdfe::ArquivoCancelamento(k); }, [&] { Consulta(); },
        [&](const QString& n, const QString& nome) {
            const mdfe::XmlDoMes x =
                mdfe::ReuneXmlDoMes(QDate(2026, 5, 1), mdfe::AutorizadosDoMes(*inst.banco(), QDate(2026, 5, 1)));
            EstradaDoCancelamento::Pacote p;
            p.leva = std::any_of(x.anexos.cbegin(), x.anexos.cend(),
                                 [&](const QString& a) { return QFileInfo(a).fileName() == nome; });
            p.nomeia = std::any_of(x.fora.cbegin(), x.fora.cend(), [&](const pacote::Autorizado& a) {
                return a.numero == n && a.evento == QStringLiteral("Cancelamento");
            });
            p.recusou = !x.recusados.isEmpty();
            return p;
        }});
}

// The manifest's closing taken by the monitor and lost (the status query ends its wait), asked
// again; the monitor writes an error report in two passes, read by the package's reading of
// outcomes (as the month's package and the list read them). Its first pass is read by no one: it
// stays, nothing ends. Once whole it is given to neither request, its whole text shown by the wait;
// the closing out stays out until the authority's registration, which the same reading records.
// Then the same closing asked while its own request still lies in the send folder: a refusal
// found then can only be an earlier request's, and is charged to it.
TEST_F(EsperasManifesto, APackagesReadingTakesATwoPassReportOnlyWholeAndGivesItToNeither)
{
    const QString enc = transporte::kPedidoEncerramento;
    chave = inst.manifesto("97");
    inst.autorizaManifesto("97", chave);
    Var.NumeroDocumento = "97";
    auto entrega = [&] {
        ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", "97", mdfe::Acao::Encerrar,
                                             transporte::EntregaDe(chave, enc), [] { return true; })
                        .permitida);
    };
    entrega();
    Consulta();
    entrega();
    const auto segundo = transporte::EntregaPendente(*inst.banco(), chave, enc);
    ASSERT_TRUE(segundo);
    ASSERT_EQ(segundo->anteriores, 1);

    const QString erro = inst.pastas.retorno + mdfe::ArquivoErroEvento(chave);
    const QByteArray inteiro = "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    monitor->GravaAosPoucos(erro, inteiro, 10);
    mdfe::RegistraEventosRespondidos(*inst.banco());
    EXPECT_TRUE(fs::FileExists(erro));
    auto fora = transporte::EntregaPendente(*inst.banco(), chave, enc);
    ASSERT_TRUE(fora);
    EXPECT_EQ(fora->id, segundo->id);
    EXPECT_EQ(fora->anteriores, 1);
    EXPECT_TRUE(transporte::MostraRespostasIncertas(*inst.banco(), chave, enc).isEmpty());

    relogio.Advance(1);
    monitor->Processa();
    ASSERT_TRUE(assentada::Assenta(erro));
    mdfe::RegistraEventosRespondidos(*inst.banco());
    EXPECT_FALSE(fs::FileExists(erro));
    const auto vistas = transporte::MostraRespostasIncertas(*inst.banco(), chave, enc);
    ASSERT_EQ(vistas.size(), 1);
    EXPECT_EQ(vistas[0].texto, inteiro);
    fora = transporte::EntregaPendente(*inst.banco(), chave, enc);
    ASSERT_TRUE(fora);
    EXPECT_EQ(fora->id, segundo->id);

    const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
    ASSERT_TRUE(monitor->Grava(resposta,
                               ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe versao=\"3.00\"><infEvento>"
                                "<tpAmb>2</tpAmb><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado"
                                "</xMotivo><chMDFe>" + chave + "</chMDFe><tpEvento>" + enc + "</tpEvento><nSeqEvento>1"
                                "</nSeqEvento><dhRegEvento>2026-05-12T10:05:00-03:00</dhRegEvento><nProt>"
                                "935260000099999</nProt></infEvento></retEventoMDFe>")
                                   .toUtf8()));
    mdfe::RegistraEventosRespondidos(*inst.banco());
    EXPECT_TRUE(Registrado(enc, "97"));
    EXPECT_FALSE(transporte::EntregaPendente(*inst.banco(), chave, enc));
}

// A cancellation of the manifest taken and lost, asked again and its request still in the send
// folder (the monitor not running): a refusal found under the key can only be the earlier one's,
// and is charged to it; the request's own refusal, read after, is its own (nothing owed any more).
TEST_F(EsperasManifesto, ARefusalFoundWhileTheRequestLiesInTheSendFolderIsTheEarliersOwn)
{
    const QString canc = transporte::kPedidoCancelamento;
    chave = inst.manifesto("98");
    inst.autorizaManifesto("98", chave);
    Var.NumeroDocumento = "98";
    ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", "98", mdfe::Acao::Cancelar,
                                         transporte::EntregaDe(chave, canc), [] { return true; })
                    .permitida);
    Consulta();
    const QString pedido = fs::Join(Var.PastaEnvio, mdfe::ArquivoPedidoCancelamento(chave));
    ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", "98", mdfe::Acao::Cancelar,
                                         transporte::EntregaDe(chave, canc),
                                         [&] { return monitor->Grava(pedido, "<eventoMDFe/>"); })
                    .permitida);
    ASSERT_EQ(transporte::EntregaPendente(*inst.banco(), chave, canc)->anteriores, 1);
    const QString erro = inst.pastas.retorno + mdfe::ArquivoErroEvento(chave);
    ASSERT_TRUE(monitor->Grava(erro, "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n"));
    ASSERT_TRUE(assentada::Assenta(erro));
    EXPECT_TRUE(mdfe::DescartaRespostaAnterior(*inst.banco(), chave, canc));
    EXPECT_FALSE(fs::FileExists(erro));
    // Its text kept with the request, charged to the earlier one: shown once as that one's answer.
    const auto guardadas = transporte::MostraRespostasIncertas(*inst.banco(), chave, canc);
    ASSERT_EQ(guardadas.size(), 1);
    EXPECT_TRUE(guardadas[0].cobrada);
    EXPECT_EQ(guardadas[0].texto, "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n");
    EXPECT_TRUE(transporte::MostraRespostasIncertas(*inst.banco(), chave, canc).isEmpty());
    EXPECT_EQ(transporte::EntregaPendente(*inst.banco(), chave, canc)->anteriores, 0);
}

// The closing and the cancellation asked, the wait given up; the authority's refusal (215) lands
// after it. The clerk's next step is the status query: before it asks, the manifest's owner reads
// the refusal and ends the request on it (its status recorded, the clerk told), rather than the
// query removing it unread.
TEST_F(EsperasManifesto, ConsultaLeAntesARecusaDeixadaDoEvento)
{
    const QString enc = transporte::kPedidoEncerramento, canc = transporte::kPedidoCancelamento;
    int numero = 70;
    for (const QString& tipo : {enc, canc}) {
        SCOPED_TRACE(tipo.toStdString());
        const QString n = QString::number(++numero);
        chave = inst.manifesto(n);
        inst.autorizaManifesto(n, chave);
        Var.NumeroDocumento = n;
        Configura(tipo == enc ? eventos->encerramento : eventos->cancelamento, Saida::RecusaLigada);
        Solicita(tipo);
        relogio.Advance(100);
        monitor->Processa();
        const QString recusa = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
        ASSERT_TRUE(fs::FileExists(recusa));
        frmMDF_Consulta w;
        ASSERT_TRUE(w.Load());
        w.txtchave->setText(chave);
        w.Command1_Click();
        QString lista;
        for (int i = 0; i < w.List1->count(); ++i)
            lista += w.List1->item(i)->text() + '|';
        EXPECT_TRUE(lista.contains("Retorno de evento do MDF-e deixado pelo monitor gravado")) << lista.toStdString();
        EXPECT_EQ(inst.banco()
                      ->Scalar("select desfecho from EntregasTransporte where Chave = ? and evento = ? order by rowid desc",
                               {chave, tipo})
                      .toString(),
                  "215");
        EXPECT_FALSE(Registrado(tipo, n));
    }
}

// The closing out, and the cancellation's refusal (no cancellation out, its wait ended) lying under
// the key: the closing's reading puts it aside as the other event's, and removes it only once its
// text is kept with the closing's record; the closing's wait shows it once, labelled as an earlier
// request's answer, and the closing still waits for its own.
TEST_F(EsperasManifesto, ARefusalOfTheOtherEventPutAsideIsKeptAndShownOnce)
{
    const QString enc = transporte::kPedidoEncerramento;
    chave = inst.manifesto("96");
    inst.autorizaManifesto("96", chave);
    ASSERT_TRUE(mdfe::EntregaSePermitida(inst.banco(), "1", "96", mdfe::Acao::Encerrar, transporte::EntregaDe(chave, enc),
                                         [] { return true; })
                    .permitida);
    const auto aberta = transporte::EntregaPendente(*inst.banco(), chave, enc);
    ASSERT_TRUE(aberta);
    const QString resposta = inst.pastas.retorno + mdfe::ArquivoRespostaEvento(chave);
    const QByteArray recusa = ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retEventoMDFe versao=\"3.00\"><infEvento>"
                               "<tpAmb>2</tpAmb><cOrgao>35</cOrgao><cStat>218</cStat><xMotivo>Rejeicao: MDF-e ja "
                               "encerrado</xMotivo><chMDFe>" + chave + "</chMDFe><tpEvento>" +
                               transporte::kPedidoCancelamento + "</tpEvento><nSeqEvento>1</nSeqEvento></infEvento>"
                               "</retEventoMDFe>")
                                  .toUtf8();
    ASSERT_TRUE(monitor->Grava(resposta, recusa));
    EXPECT_TRUE(mdfe::DescartaRespostaAnterior(*inst.banco(), chave, enc));
    EXPECT_FALSE(fs::FileExists(resposta));
    QListWidget lista;
    transporte::MostraRespostasIncertas(*inst.banco(), &lista, chave, enc);
    ASSERT_GE(lista.count(), 2);
    EXPECT_EQ(lista.item(0)->text(), anterior_mostrada::Rotulo(QFileInfo(resposta).fileName()));
    EXPECT_TRUE(lista.item(1)->text().contains("Rejeicao: MDF-e ja encerrado")) << lista.item(1)->text().toStdString();
    QListWidget denovo;
    transporte::MostraRespostasIncertas(*inst.banco(), &denovo, chave, enc);
    EXPECT_EQ(denovo.count(), 0);
    const auto depois = transporte::EntregaPendente(*inst.banco(), chave, enc);
    ASSERT_TRUE(depois);
    EXPECT_EQ(depois->id, aberta->id);
}
