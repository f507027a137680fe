// The month's packages (the NF-e manager's "ENVIA MOVIMENTAÇÃO DO MÊS POR EMAIL" and "EXPORTA
// MOVIMENTAÇÃO DO MÊS") after a cancellation the authority registered once the clerk had given up
// its wait, the monitor answering ten minutes later in its return folder with its status line and
// filing no archive, and no window opened since: the package records it before it gathers. The
// status line holds no event the schema takes: the package names the cancellation as lacking its
// file until the status query brings the authority's record of the event, which it then carries.
#include "cancelamento_apoio.h"

#include "nfe/estado_nfe.h"
#include "nfe/frmconsitnfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/porta_pacote.h"
#include "platform/fs.h"
#include "standin_uninfe_eventos.h"
#include "reports/gerenciador_nfe.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/estacao_filha.h"
#include "support/resposta_assentada.h"
#include "support/texto.h"
#include "support/xsd_check.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QRegularExpression>
#include <QListWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace cancela {
namespace {

// The clerk asks the cancellation of invoice 123 through its window and gives up the wait; the
// stand-in registers it (135) and answers after the window closed, filing no archive.
void CancelaSemEsperar(Base& b)
{
    standin::RespostaCancelamento r;
    r.atraso = 600;  // ten minutes after the request
    r.arquiva = false;
    standin::RegistraCancelamento(*b.e.monitor, r);
    b.e.monitor->Inicia();
    DialogScript d;
    d.onModal<frmnfcancela>([&](frmnfcancela& w) {
        abreNota(w);
        w.txtMotivo->setText(kJustificativa);
        d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes)
            .expectMsg("Tempo limite esgotado! Deseja Aguardar....", dlg::vbNo);
        w.Command9->click();
        EXPECT_TRUE(emissao::temLinha(w.List1, "SEM RESPOSTA DO MONITOR DE NFe!"));
        return 0;
    });
    ASSERT_TRUE(janelas::Abre("frmnfcancela"));
    d.verify();
    b.e.monitor->Para();
    const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
    for (int i = 0; i < 10 && !fs::FileExists(resposta); ++i) {
        b.e.relogio.Advance(100);
        b.e.monitor->Processa();
    }
    ASSERT_TRUE(fs::FileExists(resposta));
    ASSERT_EQ(b.e.campo("nf_dados", "ok"), "S");
}

// The status query of the invoice's key through its window, the stand-in answering with every
// event the authority holds for it.
void Consulta(Base& b)
{
    const auto consultas = standin::AtendeEventos(*b.e.monitor);
    b.e.monitor->Inicia();
    frmconsitnfe w;
    w.Load();
    w.txtchave->setText(kChave);
    w.Command1_Click();
    b.e.monitor->Para();
    ASSERT_TRUE(w.List1->findItems("Termino da Consulta.", Qt::MatchExactly).size() == 1);
}

// One package as it stood once gathered (the next click's work folder replaces the e-mail's): what
// it left out, the names it holds, its event archives and what the schemas say of them.
struct Pacote {
    histnfe::PacoteDoMes r;
    QStringList nomes;
    QStringList eventos;
    QString esquema;  // "" when every event archive validates
};
Pacote Observa(const histnfe::PacoteDoMes& r, const QString& pasta)
{
    Pacote p{r, fs::ListFiles(pasta), {}, {}};
    for (const QString& nome : fs::ListFiles(pasta, "*procEvento*.xml"))
        p.eventos << nome;
    QStringList caminhos;
    for (const QString& nome : std::as_const(p.eventos))
        caminhos << fs::Join(pasta, nome);
    p.esquema = caminhos.isEmpty() ? QString() : xsdcheck::Problemas(caminhos);
    return p;
}

// The three packages of the month (the e-mail's, of every type and of the exits alone, and the
// copy to a drive).
QList<std::pair<const char*, Pacote>> ReunePacotes(Base& b, const QList<pacote::Autorizado>& lista)
{
    const QString pastaMes = nfe::PastaMesAutorizados("052024");
    static int copias = 0;
    const QString pen = b.e.inst.root() + "pen" + QString::number(++copias) + "/";
    EXPECT_TRUE(fs::CreateFolder(pen, true));
    QList<std::pair<const char*, Pacote>> out;
    const auto email = histnfe::ReunePacoteDoMes(pastaMes, "2", lista);
    EXPECT_TRUE(email.preparado);
    out.append({"email", Observa(email, histnfe::PastaPacote())});
    const auto saidas = histnfe::ReunePacoteDoMes(pastaMes, "1", lista);
    EXPECT_TRUE(saidas.preparado);
    out.append({"saidas", Observa(saidas, histnfe::PastaPacote())});
    out.append({"copia", Observa(histnfe::CopiaMesPara(pastaMes, pen, lista), pen)});
    return out;
}

struct CasoPacote {
    const char* nome;
    bool assentada;  // the answer settled (false: the monitor still writing it)
};

}  // namespace

TEST(PacoteCancelamentoTardio, TheStatusLineIsNamedAsLackingAndTheStatusQueryBringsTheEvent)
{
    for (const CasoPacote c : {CasoPacote{"answer settled", true}, CasoPacote{"answer still being written", false}}) {
        SCOPED_TRACE(c.nome);
        Base b;
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        b.notaAutorizada();
        CancelaSemEsperar(b);
        const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
        if (c.assentada) {
            ASSERT_TRUE(assentada::Assenta(resposta));
        } else {
            ASSERT_TRUE(assentada::Fresca(resposta));
        }
        const QByteArray linha = text::ReadAllBytes(resposta).value_or(QByteArray());
        const QString evento = kChave + "_110111_01-procEventoNFe.xml";
        const QString pastaMes = nfe::PastaMesAutorizados("052024");
        ASSERT_FALSE(fs::FileExists(pastaMes + evento));

        // The recording takes its steps (a waiting window answers at each) outside any transaction:
        // what the window runs meanwhile never writes into an answer's record.
        int passos = 0, emTransacao = 0;
        QList<pacote::Autorizado> lista;
        {
            const fs::ProgressScope escopo([&] {
                ++passos;
                emTransacao += b.e.inst.banco()->InTransaction();
            });
            lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
        }
        EXPECT_GE(passos, 1);
        EXPECT_EQ(emTransacao, 0);
        // Recorded from the answer before the package says what the month holds, and never removed.
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), c.assentada ? "C" : "S");
        EXPECT_EQ(b.canceladas(), c.assentada ? 1 : 0);
        EXPECT_TRUE(fs::FileExists(resposta));
        ASSERT_EQ(lista.size(), c.assentada ? 2 : 1);
        EXPECT_FALSE(lista[0].cancelamento);
        if (c.assentada) {
            EXPECT_TRUE(lista[1].cancelamento);
            EXPECT_TRUE(lista[1].arquivo.isEmpty()) << lista[1].arquivo.toStdString();
        }
        // The status line is kept as the answer it is, never as the event's archive.
        EXPECT_FALSE(fs::FileExists(nfe::EventoRegistradoGuardado(kChave, evento)));
        EXPECT_TRUE(nfe::cancelamento::EventoGuardado(kChave).isEmpty());
        const QString guardada = nfe::RespostaDoEventoGuardada(kChave, evento, true);
        EXPECT_EQ(fs::FileExists(guardada), c.assentada);
        if (c.assentada) {
            EXPECT_EQ(text::ReadAllBytes(guardada).value_or(QByteArray()), linha);
        }

        for (const auto& [nome, p] : ReunePacotes(b, lista)) {
            SCOPED_TRACE(nome);
            EXPECT_TRUE(p.r.resultado.falhas.isEmpty());
            // The copy is a sale's (tpNF 1): every package takes it, and the cancellation goes all the same.
            EXPECT_TRUE(p.nomes.contains(kChave + "-procNFe.xml"));
            EXPECT_TRUE(p.eventos.isEmpty()) << p.eventos.join(' ').toStdString();
            // Named before the package goes, as an authorised XML the monitor never filed is.
            ASSERT_EQ(p.r.fora.size(), c.assentada ? 1 : 0);
            if (c.assentada) {
                EXPECT_TRUE(p.r.fora[0].cancelamento);
                EXPECT_TRUE(pacote::AvisoForaDoPacote("NF-e", "052024", p.r.fora)
                                .contains(Q("Cancelamento do NF-e Nº 123 Série 1 - Chave ") + kChave));
            }
        }
        if (!c.assentada)
            continue;

        // The status query lists the event the authority holds: kept whole, it is carried.
        Consulta(b);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        const QString guardado = nfe::cancelamento::EventoGuardado(kChave);
        ASSERT_FALSE(guardado.isEmpty());
        EXPECT_TRUE(xsdcheck::Valida({guardado}));
        const QList<pacote::Autorizado> depois = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
        ASSERT_EQ(depois.size(), 2);
        EXPECT_EQ(depois[1].arquivo, guardado);
        for (const auto& [nome, p] : ReunePacotes(b, depois)) {
            SCOPED_TRACE(nome);
            EXPECT_TRUE(p.r.resultado.falhas.isEmpty());
            EXPECT_TRUE(p.r.fora.isEmpty());
            // The copy is a sale's (tpNF 1): every package takes it, and the cancellation goes all the same.
            EXPECT_TRUE(p.nomes.contains(kChave + "-procNFe.xml"));
            EXPECT_EQ(p.eventos, QStringList{evento});
            EXPECT_EQ(p.esquema, "");
        }
        const auto lido = nfe::cancelamento::LeEventoArquivado(guardado);
        ASSERT_TRUE(lido);
        EXPECT_EQ(lido->tpAmb, "2");
    }
}

// An installation where an earlier version kept the cancellation's status line in the event
// archive's form (a retEvento alone, which the schema refuses): that copy is never carried, the
// cancellation is named as lacking, and the status query's event replaces it.
TEST(PacoteCancelamentoTardio, TheStatusQueryEventReplacesABareCopyKeptBefore)
{
    Base b;
    b.e.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    b.notaAutorizada();
    CancelaSemEsperar(b);
    ASSERT_TRUE(assentada::Assenta(nfe::cancelamento::ArquivoResposta(kChave)));
    const QString evento = kChave + "_110111_01-procEventoNFe.xml";
    // What the earlier version wrote from the status line.
    const QString nua = nfe::EventoRegistradoGuardado(kChave, evento);
    ASSERT_TRUE(fs::CreateFolder(QFileInfo(nua).path(), true));
    const QByteArray retEvento =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe versao=\"1.00\" "
        "xmlns=\"http://www.portalfiscal.inf.br/nfe\"><retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>"
        "<verAplic>STANDIN-1.0</verAplic><cOrgao>35</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e "
        "vinculado a NF-e</xMotivo><chNFe>" + kChave.toLatin1() + "</chNFe><tpEvento>110111</tpEvento><nSeqEvento>1"
        "</nSeqEvento><dhRegEvento>2024-05-06T10:10:00-03:00</dhRegEvento><nProt>135240000000001</nProt></infEvento>"
        "</retEvento></procEventoNFe>";
    ASSERT_TRUE(text::WriteFileAtomic(nua, retEvento));
    EXPECT_FALSE(xsdcheck::Valida({nua}));

    const QList<pacote::Autorizado> lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
    ASSERT_EQ(lista.size(), 2);
    EXPECT_TRUE(lista[1].arquivo.isEmpty());
    for (const auto& [nome, p] : ReunePacotes(b, lista)) {
        SCOPED_TRACE(nome);
        EXPECT_EQ(p.r.fora.size(), 1);
        EXPECT_TRUE(p.eventos.isEmpty());
    }

    Consulta(b);
    EXPECT_NE(text::ReadAllBytes(nua).value_or(QByteArray()), retEvento);
    EXPECT_TRUE(xsdcheck::Valida({nua}));
    const QList<pacote::Autorizado> depois = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
    ASSERT_EQ(depois.size(), 2);
    EXPECT_EQ(depois[1].arquivo, fs::Resolve(nua));
    for (const auto& [nome, p] : ReunePacotes(b, depois)) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(p.r.fora.isEmpty());
        EXPECT_EQ(p.eventos, QStringList{evento});
        EXPECT_EQ(p.esquema, "");
    }
}


namespace {

// The clerk's notice of what a month's package leaves out: documents and events are counted and
// told apart (an event's remedy is the status query), and the list stops at twenty.
TEST(PacoteCancelamentoTardio, TheNoticeCountsDocumentsAndEventsApart)
{
    auto entrada = [](int n, const QString& evento, bool cancelamento) {
        pacote::Autorizado a;
        a.serie = "1";
        a.numero = QString::number(n);
        a.chave = QString(44, QChar('0' + n % 10));
        a.evento = evento;
        a.cancelamento = cancelamento;
        return a;
    };
    struct Caso {
        const char* nome;
        int documentos, cancelamentos, encerramentos;
    } casos[] = {{"um documento", 1, 0, 0}, {"um cancelamento", 0, 1, 0}, {"um encerramento", 0, 0, 1},
                 {"os dois, vinte ao todo", 7, 13, 0}, {"vinte e um", 20, 1, 0}, {"muitos", 0, 2000, 2000}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QList<pacote::Autorizado> fora;
        int n = 0;
        for (int i = 0; i < c.cancelamentos; ++i)
            fora << entrada(++n, {}, true);  // the events first: the documents are still listed first
        for (int i = 0; i < c.encerramentos; ++i)
            fora << entrada(++n, "Encerramento", false);
        for (int i = 0; i < c.documentos; ++i)
            fora << entrada(++n, {}, false);
        const QString aviso = pacote::AvisoForaDoPacote("NF-e", "052026", fora);
        const int eventos = c.cancelamentos + c.encerramentos, todos = c.documentos + eventos;
        EXPECT_EQ(aviso.contains(Q("%1 documento(s) NF-e autorizado(s) em 052026 fora do pacote").arg(c.documentos)),
                  c.documentos > 0)
            << aviso.toStdString();
        EXPECT_EQ(aviso.contains(Q("%1 evento(s) de NF-e registrado(s) pela SEFAZ em 052026 fora do pacote").arg(eventos)),
                  eventos > 0);
        EXPECT_EQ(aviso.contains(Q("(CONSULTAR)")), eventos > 0);
        const QStringList linhas = aviso.split(Q("\r\n"));
        const int cabecalhos = (c.documentos > 0) + (eventos > 0);
        EXPECT_EQ(linhas.size(), cabecalhos + std::min(todos, 20) + (todos > 20));
        if (c.documentos > 0) {
            EXPECT_TRUE(linhas.value(cabecalhos).startsWith(Q("NF-e Nº "))) << linhas.value(cabecalhos).toStdString();
        }
        EXPECT_EQ(aviso.contains(Q("... e mais %1.").arg(todos - 20)), todos > 20);
    }
}

}  // namespace

// A run of late answers lists the month folders once and looks at them again at each batch: an
// archive the monitor files after the listing is found by the next batch, never taken as absent
// for the rest of the run (its record then takes the archive's reason and day).
TEST(PacoteCancelamentoTardio, ABatchFindsAnArchiveFiledAfterTheRunListedTheMonthFolders)
{
    Base b;
    b.e.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    b.notaAutorizada();
    const QString arquivo = nfe::PastaMesAutorizados("052024") + kChave + "_110111_01-procEventoNFe.xml";
    ASSERT_FALSE(fs::FileExists(arquivo));
    nfe::cancelamento::RespostasEmLote lote;
    lote.NovoLote();
    EXPECT_EQ(lote.EventoArquivado(kChave, QDate(2024, 5, 6)), "");
    ASSERT_TRUE(text::WriteFileAtomic(arquivo, "<procEventoNFe/>"));
    // Within the batch the listing stands; the next batch sees the folder as it is now.
    lote.NovoLote();
    const QString achado = lote.EventoArquivado(kChave, QDate(2024, 5, 6));
    ASSERT_FALSE(achado.isEmpty());
    EXPECT_EQ(QFileInfo(achado).canonicalFilePath(), QFileInfo(arquivo).canonicalFilePath());
}

// The first package click after cancellations the authority registered late (their answers in the
// return folder, filed nowhere) records them in batches: each on the day the authority's answer
// registered it, never the day the batch runs, whatever the clock says at the click (the next
// day, past midnight, in the next month) or the answer file's time (this machine's, another year);
// and a copy the owner kept already of such an answer (here by a run whose records then rolled
// back, the monitor having written the answer anew since) stays as it was kept. An answer that
// states no day (its registration's field empty, or the line ending before it) is never dated by
// the clock: nothing is recorded nor kept from it, the invoice is named to the clerk once however
// many clicks read it again, the answer stays where it lies, and the status query records the
// cancellation on the day of the authority's record of the event.
TEST(PacoteCancelamentoTardio, TheLateAnswersBatchDatesEachByItsAnswerAndKeepsAKeptCopy)
{
    enum class SemDia { Nao, CampoVazio, LinhaCurta };
    const struct {
        const char* nome;
        QDateTime pedido;   // the clerk asks the cancellation (the answer lands ten minutes later)
        QDateTime clique;   // the first package click
        bool guardada;      // the owner's copy of the answer kept before the click
        QDate dia;          // the day the authority registered it
        SemDia semDia = SemDia::Nao;  // the answer as the monitor wrote it, or without its day
    } casos[] = {
        {"no mesmo dia", {QDate(2024, 5, 6), QTime(10, 0)}, {QDate(2024, 5, 6), QTime(11, 0)}, false, QDate(2024, 5, 6)},
        {"respondido as 23:50, clique a 00:05", {QDate(2024, 5, 6), QTime(23, 40)}, {QDate(2024, 5, 7), QTime(0, 5)},
         false, QDate(2024, 5, 6)},
        {"clique no mes seguinte", {QDate(2024, 5, 6), QTime(23, 40)}, {QDate(2024, 6, 3), QTime(8, 0)}, false,
         QDate(2024, 5, 6)},
        {"copia ja guardada, clique no dia seguinte", {QDate(2024, 5, 6), QTime(10, 0)}, {QDate(2024, 5, 7), QTime(8, 0)},
         true, QDate(2024, 5, 6)},
        {"sem o dia (campo vazio), clique no mesmo dia", {QDate(2024, 5, 6), QTime(10, 0)},
         {QDate(2024, 5, 6), QTime(11, 0)}, false, QDate(2024, 5, 6), SemDia::CampoVazio},
        {"sem o dia (linha sem o campo), clique no mes seguinte", {QDate(2024, 5, 6), QTime(23, 40)},
         {QDate(2024, 6, 3), QTime(8, 0)}, false, QDate(2024, 5, 6), SemDia::LinhaCurta},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Base b;
        b.e.relogio.Set(c.pedido);
        b.notaAutorizada();
        CancelaSemEsperar(b);
        const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
        ASSERT_TRUE(assentada::Assenta(resposta));
        QByteArray linha = text::ReadAllBytes(resposta).value_or(QByteArray());
        ASSERT_TRUE(linha.contains(";" + c.dia.toString(Qt::ISODate).toLatin1() + "T")) << linha.toStdString();
        if (c.semDia != SemDia::Nao) {
            // The registration's day is the line's last field: emptied, or the line cut before it.
            const qsizetype ultimo = linha.lastIndexOf(';');
            linha = linha.left(c.semDia == SemDia::CampoVazio ? ultimo + 1 : ultimo) + "\r\n";
            ASSERT_TRUE(b.e.monitor->Grava(resposta, linha));
            ASSERT_TRUE(assentada::Assenta(resposta));
            const QString guardada =
                nfe::RespostaDoEventoGuardada(kChave, nfe::cancelamento::NomeEventoGuardado(kChave), true);
            for (int clique = 0; clique < 2; ++clique) {
                b.e.relogio.Set(c.clique.addSecs(clique * 3600));
                nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
                EXPECT_EQ(b.e.campo("nf_dados", "ok"), "S");
                EXPECT_EQ(b.canceladas(), 0);
                EXPECT_FALSE(fs::FileExists(guardada));
                EXPECT_EQ(text::ReadAllBytes(resposta).value_or(QByteArray()), linha);
            }
            // Named once, labelled, with the answer's name.
            const QStringList avisos = nfe::estado::AvisosNaoMostrados(b.e.inst.banco());
            ASSERT_EQ(avisos.size(), 1) << avisos.join('|').toStdString();
            EXPECT_TRUE(avisos[0].startsWith(Q("NF-e 123 série 1 (chave %1): a resposta da SEFAZ que registra o "
                                               "cancelamento (%2) não traz o dia do registro.")
                                                 .arg(kChave, QFileInfo(resposta).fileName())))
                << avisos[0].toStdString();
            // The status query records it by the authority's record of the event.
            Consulta(b);
            EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
            ASSERT_EQ(b.canceladas(), 1);
            EXPECT_EQ(b.e.inst.banco()->Scalar("select dtc from nf_cancelada").toString().left(10),
                      c.dia.toString(Qt::ISODate));
            continue;
        }
        const QString guardada = nfe::RespostaDoEventoGuardada(kChave, nfe::cancelamento::NomeEventoGuardado(kChave), true);
        QByteArray antes;
        if (c.guardada) {
            nfe::cancelamento::GuardaResposta(kChave, resposta);
            antes = text::ReadAllBytes(guardada).value_or(QByteArray());
            ASSERT_EQ(antes, linha);
            // The monitor writes its answer anew under the name: the same registration.
            QByteArray nova = linha;
            nova.replace(";STANDIN-1.0;", ";STANDIN-1.1;");
            ASSERT_TRUE(b.e.monitor->Grava(resposta, nova));
            ASSERT_TRUE(assentada::Assenta(resposta));
        }
        ASSERT_EQ(b.e.campo("nf_dados", "ok"), "S");

        b.e.relogio.Set(c.clique);
        nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        ASSERT_EQ(b.canceladas(), 1);
        EXPECT_EQ(b.e.inst.banco()->Scalar("select dtc from nf_cancelada").toString().left(10),
                  c.dia.toString(Qt::ISODate));
        const QByteArray depois = text::ReadAllBytes(guardada).value_or(QByteArray());
        EXPECT_EQ(depois, c.guardada ? antes : linha);
    }
}


namespace {

// The authority's record of the cancellation as the stand-in registered it (signed by the
// monitor), which the status query lists.
QString BaseDoEvento(Base& b, const QString& sufixo = QStringLiteral("_110111_01.xml"))
{
    return b.e.monitor->BaseSefaz(kChave + sufixo);
}

// The event of a procEventoNFe changed by muda, then signed again as a signer would sign it: the
// signature agrees with what it signs.
QByteArray Reassina(const QByteArray& proc, const std::function<void(QByteArray&)>& muda)
{
    const qsizetype ini = proc.indexOf("<evento "), fim = proc.indexOf("</evento>") + 9;
    QByteArray evento = proc.mid(ini, fim - ini);
    evento.remove(evento.indexOf("<Signature"), evento.indexOf("</Signature>") + 12 - evento.indexOf("<Signature"));
    muda(evento);
    return proc.left(ini) + standin::EventoAssinadoStandIn(evento, "evento") + proc.mid(fim);
}

QString Campo(const QByteArray& xml, const char* tag)
{
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(QLatin1String(tag)));
    return re.match(QString::fromUtf8(xml)).captured(1);
}

struct Forjada {
    const char* nome;
    // The answer's list as the authority's base holds it: the real event replaced (sozinha) or a
    // crafted one listed before it.
    bool sozinha;
    std::function<QByteArray(const QByteArray& real)> forja;
};

}  // namespace

// The status query's answer lists, for the cancellation whose owner's copy is still the bare status
// line, an event that is not the authority's record of this program's request: none is kept, the
// package names the event as lacking and carries nothing of it; the real event, listed after the
// crafted one or by a later query, is kept and carried, valid.
TEST(PacoteCancelamentoTardio, ACraftedEventListedByTheStatusQueryIsNeitherKeptNorCarried)
{
    const Forjada casos[] = {
        {"(a) sem a assinatura", true,
         [](const QByteArray& real) {
             QByteArray x = real;
             x.remove(x.indexOf("<Signature"), x.indexOf("</Signature>") + 12 - x.indexOf("<Signature"));
             return x;
         }},
        {"(b) de outro CNPJ para esta chave", true,
         [](const QByteArray& real) {
             return Reassina(real, [](QByteArray& e) { e.replace("<CNPJ>12345678000195</CNPJ>", "<CNPJ>99888777000166</CNPJ>"); });
         }},
        {"(c) xJust trocado depois do digesto", true,
         [](const QByteArray& real) {
             QByteArray x = real;
             x.replace("<xJust>", "<xJust>OUTRO MOTIVO ");
             return x;
         }},
        {"(d) de producao listado antes", false,
         [](const QByteArray& real) {
             QByteArray x = Reassina(real, [](QByteArray& e) { e.replace("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"); });
             x.replace("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb>",
                       "<retEvento versao=\"1.00\"><infEvento><tpAmb>1</tpAmb>");
             return x;
         }},
        {"(e) num comentario antes", false,
         [](const QByteArray& real) {
             QByteArray x = real.mid(real.indexOf("?>") + 2);
             x.replace("<xJust>", "<xJust>OUTRO MOTIVO ");
             return "<!-- " + x + " -->";
         }},
    };
    const QString evento = kChave + "_110111_01-procEventoNFe.xml";
    for (const Forjada& c : casos) {
        SCOPED_TRACE(c.nome);
        Base b;
        b.e.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
        b.notaAutorizada();
        CancelaSemEsperar(b);
        ASSERT_TRUE(assentada::Assenta(nfe::cancelamento::ArquivoResposta(kChave)));
        // Recorded from the status line, which is kept as the bare copy.
        ASSERT_EQ(nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1)).size(), 2);
        ASSERT_TRUE(nfe::cancelamento::EventoGuardado(kChave).isEmpty());
        const QString base = BaseDoEvento(b);
        const QByteArray real = text::ReadAllBytes(base).value_or(QByteArray());
        ASSERT_TRUE(real.contains("<Signature"));
        const QByteArray forjada = c.forja(real);
        ASSERT_NE(forjada, real);
        ASSERT_TRUE(text::WriteFileAtomic(c.sozinha ? base : BaseDoEvento(b, "_000.xml"), forjada));

        Consulta(b);
        EXPECT_EQ(b.e.campo("nf_dados", "ok"), "C");
        const QString guardado = nfe::cancelamento::EventoGuardado(kChave);
        if (c.sozinha) {
            EXPECT_TRUE(guardado.isEmpty()) << text::ReadAllBytes(guardado).value_or(QByteArray()).toStdString();
        } else {
            // The real event the answer lists after it is the one kept.
            ASSERT_FALSE(guardado.isEmpty());
            const QByteArray kept = text::ReadAllBytes(guardado).value_or(QByteArray());
            EXPECT_EQ(Campo(kept, "DigestValue"), Campo(real, "DigestValue"));
            EXPECT_EQ(Campo(kept, "xJust"), Campo(real, "xJust"));
            EXPECT_EQ(Campo(kept, "tpAmb"), "2");
        }
        const QList<pacote::Autorizado> lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
        ASSERT_EQ(lista.size(), 2);
        for (const auto& [nome, p] : ReunePacotes(b, lista)) {
            SCOPED_TRACE(nome);
            EXPECT_TRUE(p.r.resultado.recusados.isEmpty());
            EXPECT_EQ(p.r.fora.size(), c.sozinha ? 1 : 0);
            EXPECT_EQ(p.eventos, c.sozinha ? QStringList() : QStringList{evento});
            EXPECT_EQ(p.esquema, "");
        }
        if (!c.sozinha)
            continue;

        // A later query with the authority's real record keeps it.
        ASSERT_TRUE(text::WriteFileAtomic(base, real));
        Consulta(b);
        const QString real2 = nfe::cancelamento::EventoGuardado(kChave);
        ASSERT_FALSE(real2.isEmpty());
        EXPECT_EQ(Campo(text::ReadAllBytes(real2).value_or(QByteArray()), "DigestValue"), Campo(real, "DigestValue"));
        EXPECT_TRUE(xsdcheck::Valida({real2}));
        for (const auto& [nome, p] : ReunePacotes(b, nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1)))) {
            SCOPED_TRACE(nome);
            EXPECT_TRUE(p.r.fora.isEmpty());
            EXPECT_EQ(p.eventos, QStringList{evento});
            EXPECT_EQ(p.esquema, "");
        }
    }
}

// A copy an earlier version kept of whatever a status query listed (here, another environment's
// event): the package's exit names it with why and never carries it, and the next status query
// with the authority's real record replaces it.
TEST(PacoteCancelamentoTardio, ACraftedCopyKeptBeforeIsNamedAtTheExitAndReplaced)
{
    Base b;
    b.e.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    b.notaAutorizada();
    CancelaSemEsperar(b);
    ASSERT_TRUE(assentada::Assenta(nfe::cancelamento::ArquivoResposta(kChave)));
    const QByteArray real = text::ReadAllBytes(BaseDoEvento(b)).value_or(QByteArray());
    QByteArray forjada = Reassina(real, [](QByteArray& e) { e.replace("<tpAmb>2</tpAmb>", "<tpAmb>1</tpAmb>"); });
    forjada.replace("<infEvento><tpAmb>2</tpAmb>", "<infEvento><tpAmb>1</tpAmb>");
    const QString evento = kChave + "_110111_01-procEventoNFe.xml";
    const QString copia = nfe::EventoRegistradoGuardado(kChave, evento);
    ASSERT_TRUE(fs::CreateFolder(QFileInfo(copia).path(), true));
    ASSERT_TRUE(text::WriteFileAtomic(copia, forjada));
    ASSERT_TRUE(xsdcheck::Valida({copia}));  // the schema alone takes it

    const QList<pacote::Autorizado> lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
    ASSERT_EQ(lista.size(), 2);
    for (const auto& [nome, p] : ReunePacotes(b, lista)) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(p.eventos.isEmpty());
        // Named once, with why: not again as an event the monitor never filed.
        EXPECT_TRUE(p.r.fora.isEmpty());
        ASSERT_EQ(p.r.resultado.recusados.size(), 1);
        EXPECT_EQ(QFileInfo(p.r.resultado.recusados[0].arquivo).fileName(), evento);
        const QString aviso = pacote::AvisoDoPacote("NF-e", "052024", p.r.fora, p.r.resultado.recusados, p.r.resultado.alterados);
        EXPECT_TRUE(aviso.contains(Q("1 arquivo(s) XML de NF-e de 052024 recusado(s)"))) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(evento + Q(": é do ambiente de produção e a empresa emite em homologação")))
            << aviso.toStdString();
    }

    Consulta(b);
    const QString guardado = nfe::cancelamento::EventoGuardado(kChave);
    ASSERT_FALSE(guardado.isEmpty());
    EXPECT_EQ(Campo(text::ReadAllBytes(guardado).value_or(QByteArray()), "DigestValue"), Campo(real, "DigestValue"));
    for (const auto& [nome, p] : ReunePacotes(b, nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1)))) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(p.r.resultado.recusados.isEmpty());
        EXPECT_EQ(p.eventos, QStringList{evento});
        EXPECT_EQ(p.esquema, "");
    }
}

// The invoice authorised in May 2024, its cancellation answered after the wait and brought whole
// by the status query: the owner's copy of that event, as the exit's cases plant theirs from it.
void CancelamentoConsultado(Base& b, QByteArray& evento)
{
    b.e.relogio.Set(QDateTime(QDate(2024, 5, 6), QTime(10, 0)));
    b.notaAutorizada();
    CancelaSemEsperar(b);
    ASSERT_TRUE(assentada::Assenta(nfe::cancelamento::ArquivoResposta(kChave)));
    Consulta(b);
    ASSERT_FALSE(nfe::cancelamento::EventoGuardado(kChave).isEmpty());
    evento = text::ReadAllBytes(nfe::cancelamento::EventoGuardado(kChave)).value_or(QByteArray());
}

// Files someone put in the month folder beside the company's: each one of another company, of
// another environment, under another key's name, or that its schema refuses, is named with why and
// never carried, by every package of the month; the company's own still go.
TEST(PacoteCancelamentoTardio, TheExitNamesEachFileOfAnotherCompanyOrEnvironmentAndCarriesNone)
{
    Base b;
    QByteArray evento;
    ASSERT_NO_FATAL_FAILURE(CancelamentoConsultado(b, evento));

    // Keys of invoice 124 of this company and of another.
    const QString nossa = Q("35240512345678000195550010000001241052024065");
    const QString outra = Q("35240599888777000166550010000001241052024065");
    auto eventoDe = [&](const QString& chave, const QString& tpAmb) {
        QByteArray x = Reassina(evento, [&](QByteArray& e) {
            e.replace(kChave.toLatin1(), chave.toLatin1());
            e.replace("<CNPJ>12345678000195</CNPJ>", "<CNPJ>" + chave.mid(6, 14).toLatin1() + "</CNPJ>");
            e.replace("<tpAmb>2</tpAmb>", "<tpAmb>" + tpAmb.toLatin1() + "</tpAmb>");
        });
        x.replace(kChave.toLatin1(), chave.toLatin1());
        x.replace("<infEvento><tpAmb>2</tpAmb>", "<infEvento><tpAmb>" + tpAmb.toLatin1() + "</tpAmb>");
        return x;
    };
    struct Plantado {
        QString nome;
        QByteArray xml;
        const char* motivo;
    };
    const Plantado plantados[] = {
        {outra + "-procNFe.xml", documento_valido::ProcNFe(outra, "2"), "é de outro emitente"},
        {nossa + "-procNFe.xml", documento_valido::ProcNFe(nossa, "1"), "é do ambiente de produção"},
        {Q("35240512345678000195550010000001251052024060-procNFe.xml"), documento_valido::ProcNFe(nossa, "2"),
         "traz a chave"},
        {Q("35240512345678000195550010000001261052024066-procNFe.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc><NFe><infNFe Id=\"NFe35240512345678000195550010000001261052024066\">"
         "<ide><tpAmb>2</tpAmb></ide><emit><CNPJ>12345678000195</CNPJ></emit></infNFe></NFe><protNFe><infProt><tpAmb>2"
         "</tpAmb><chNFe>35240512345678000195550010000001261052024066</chNFe><cStat>100</cStat></infProt></protNFe>"
         "</nfeProc>",
         "não passa no esquema"},
        {outra + "_110111_01-procEventoNFe.xml", eventoDe(outra, "2"), "é de outro emitente"},
        {nossa + "_110111_01-procEventoNFe.xml", eventoDe(nossa, "1"), "é do ambiente de produção"},
    };
    const QString pastaMes = nfe::PastaMesAutorizados("052024");
    for (const Plantado& p : plantados)
        ASSERT_TRUE(text::WriteFileAtomic(pastaMes + p.nome, p.xml));
    // The company's own event of the other key, as a check that the planted ones were refused for
    // what they are: it goes.
    ASSERT_TRUE(text::WriteFileAtomic(pastaMes + Q("35240512345678000195550010000001271052024061_110111_01-procEventoNFe.xml"),
                                      eventoDe(Q("35240512345678000195550010000001271052024061"), "2")));

    const QList<pacote::Autorizado> lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
    for (const auto& [nome, p] : ReunePacotes(b, lista)) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(p.r.resultado.falhas.isEmpty());
        EXPECT_TRUE(p.r.fora.isEmpty());
        const QString aviso = pacote::AvisoDoPacote("NF-e", "052024", p.r.fora, p.r.resultado.recusados, p.r.resultado.alterados);
        QStringList recusados;
        for (const pacote::Recusado& r : p.r.resultado.recusados)
            recusados << QFileInfo(r.arquivo).fileName();
        for (const Plantado& pl : plantados) {
            SCOPED_TRACE(pl.nome.toStdString());
            EXPECT_FALSE(p.nomes.contains(pl.nome));
            // The exits alone leave out the documents of another type before the exit; every
            // event is checked.
            if (QByteArray(nome) == "saidas" && pl.nome.endsWith("-procNFe.xml") && !pl.xml.contains("<tpNF>"))
                continue;
            EXPECT_TRUE(recusados.contains(pl.nome));
            EXPECT_TRUE(aviso.contains(pl.nome + Q(": ") + Q(pl.motivo))) << aviso.toStdString();
        }
        EXPECT_TRUE(p.nomes.contains(Q("35240512345678000195550010000001271052024061_110111_01-procEventoNFe.xml")));
        EXPECT_TRUE(p.nomes.contains(kChave + "_110111_01-procEventoNFe.xml"));
        EXPECT_EQ(p.esquema, "");
    }
}

// The exit keeps its verdict of a file it checked, so a package clicked again does not check the
// month again; a file changed after a first package is checked again at the next, whether it was
// written anew under its name or changed in place to the same size and write time.
TEST(PacoteCancelamentoTardio, AFileChangedAfterAPackageIsCheckedAgainAtTheNext)
{
    Base b;
    QByteArray evento;
    ASSERT_NO_FATAL_FAILURE(CancelamentoConsultado(b, evento));

    const QString nossa = Q("35240512345678000195550010000001241052024065");
    auto eventoDe = [&](const QString& tpAmb) {
        QByteArray x = Reassina(evento, [&](QByteArray& e) {
            e.replace(kChave.toLatin1(), nossa.toLatin1());
            e.replace("<tpAmb>2</tpAmb>", "<tpAmb>" + tpAmb.toLatin1() + "</tpAmb>");
        });
        x.replace(kChave.toLatin1(), nossa.toLatin1());
        x.replace("<infEvento><tpAmb>2</tpAmb>", "<infEvento><tpAmb>" + tpAmb.toLatin1() + "</tpAmb>");
        return x;
    };
    const QByteArray bom = eventoDe("2");
    const QByteArray outroAmbiente = eventoDe("1");
    ASSERT_EQ(bom.size(), outroAmbiente.size());
    const QString nome = nossa + "_110111_01-procEventoNFe.xml";
    const QString arquivo = nfe::PastaMesAutorizados("052024") + nome;
    const QList<pacote::Autorizado> lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));

    struct Caso {
        const char* nome;
        bool mesmaHora;  // changed in place, its size and write time left as they were
    };
    for (const Caso& caso : {Caso{"written anew", false}, Caso{"same size and time", true}}) {
        SCOPED_TRACE(caso.nome);
        ASSERT_TRUE(text::WriteFileAtomic(arquivo, bom));
        // A time of whole seconds, as a share's drive keeps it: one the file can be given again.
        const QDateTime hora(QDate(2024, 5, 6), QTime(9, 59, 58));
        const auto daHora = [&] {
            QFile f(arquivo);
            return f.open(QIODevice::ReadWrite) && f.setFileTime(hora, QFileDevice::FileModificationTime);
        };
        ASSERT_TRUE(daHora());
        for (const auto& [tipo, p] : ReunePacotes(b, lista)) {
            SCOPED_TRACE(tipo);
            EXPECT_TRUE(p.r.resultado.recusados.isEmpty());
            EXPECT_TRUE(p.nomes.contains(nome));
        }
        if (caso.mesmaHora) {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_EQ(f.write(outroAmbiente), outroAmbiente.size());
            f.close();
            ASSERT_TRUE(daHora());
            ASSERT_EQ(QFileInfo(arquivo).fileTime(QFileDevice::FileModificationTime), hora);
        } else {
            ASSERT_TRUE(text::WriteFileAtomic(arquivo, outroAmbiente));
        }
        for (const auto& [tipo, p] : ReunePacotes(b, lista)) {
            SCOPED_TRACE(tipo);
            EXPECT_FALSE(p.nomes.contains(nome));
            ASSERT_EQ(p.r.resultado.recusados.size(), 1);
            EXPECT_EQ(QFileInfo(p.r.resultado.recusados[0].arquivo).fileName(), nome);
            EXPECT_EQ(p.r.resultado.recusados[0].motivo,
                      Q("é do ambiente de produção e a empresa emite em homologação"));
        }
        // Put right, it goes again.
        ASSERT_TRUE(text::WriteFileAtomic(arquivo, bom));
        for (const auto& [tipo, p] : ReunePacotes(b, lista)) {
            SCOPED_TRACE(tipo);
            EXPECT_TRUE(p.r.resultado.recusados.isEmpty());
            EXPECT_TRUE(p.nomes.contains(nome));
        }
    }
}

namespace {

const char* const kPastaSaidaFilha = "NX_SAIDA_NOVA_PARTIDA_DADOS";
const char* const kArquivosSaidaFilha = "NX_SAIDA_NOVA_PARTIDA_ARQUIVOS";

}  // namespace

// A new start of the program on the same data folder: the package's exit over the files given,
// for the company of the register in homologation; prints how it answered and what it refused.
TEST(PacoteSaidaNovaPartida, DISABLED_ConfereOsArquivos)
{
    const QString pasta = qEnvironmentVariable(kPastaSaidaFilha);
    ASSERT_FALSE(pasta.isEmpty());
    Var.PastaDados = pasta;
    Var.Ambiente = QStringLiteral("2");
    const QStringList arquivos = qEnvironmentVariable(kArquivosSaidaFilha).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(arquivos.isEmpty());
    pacote::Contagem c;
    const QList<pacote::Recusado> recusados = pacote::ConfereNaSaida(arquivos, pacote::EmitenteAtual(), &c);
    std::printf("conferidos=%lld tabela=%lld memoria=%lld\n", qlonglong(c.conferidos), qlonglong(c.daTabela),
                qlonglong(c.daMemoria));
    for (const pacote::Recusado& r : recusados)
        std::printf("RECUSADO %s: %s\n", qPrintable(QFileInfo(r.arquivo).fileName()), qPrintable(r.motivo));
    std::printf("PRONTO\n");
    std::fflush(stdout);
}

// The exit's verdicts outlive the program: after a package, a new start checks only the files
// changed since, whether written anew to another size or changed in place to the same size and
// write time, and refuses them; every other file is answered by its verdict kept in the data
// folder's database, refusals included, at that start and the next.
TEST(PacoteCancelamentoTardio, TheVerdictsKeptAnswerANewStartForTheSameFilesOnly)
{
    Base b;
    QByteArray evento;
    ASSERT_NO_FATAL_FAILURE(CancelamentoConsultado(b, evento));

    auto eventoDe = [&](const QString& chave, const QString& tpAmb) {
        QByteArray x = Reassina(evento, [&](QByteArray& e) {
            e.replace(kChave.toLatin1(), chave.toLatin1());
            e.replace("<tpAmb>2</tpAmb>", "<tpAmb>" + tpAmb.toLatin1() + "</tpAmb>");
        });
        x.replace(kChave.toLatin1(), chave.toLatin1());
        x.replace("<infEvento><tpAmb>2</tpAmb>", "<infEvento><tpAmb>" + tpAmb.toLatin1() + "</tpAmb>");
        return x;
    };
    const QString pastaMes = nfe::PastaMesAutorizados("052024");
    const QString noLugar = Q("35240512345678000195550010000001241052024065");
    const QString outroTamanho = Q("35240512345678000195550010000001271052024061");
    const QString arquivoNoLugar = pastaMes + noLugar + "_110111_01-procEventoNFe.xml";
    const QString arquivoOutroTamanho = pastaMes + outroTamanho + "_110111_01-procEventoNFe.xml";
    const QByteArray bomNoLugar = eventoDe(noLugar, "2");
    const QByteArray producaoNoLugar = eventoDe(noLugar, "1");
    ASSERT_EQ(bomNoLugar.size(), producaoNoLugar.size());
    ASSERT_TRUE(text::WriteFileAtomic(arquivoNoLugar, bomNoLugar));
    ASSERT_TRUE(text::WriteFileAtomic(arquivoOutroTamanho, eventoDe(outroTamanho, "2")));
    // A time of whole seconds, as a share's drive keeps it: one the file can be given again.
    const QDateTime hora(QDate(2024, 5, 6), QTime(9, 59, 58));
    const auto daHora = [&] {
        QFile f(arquivoNoLugar);
        return f.open(QIODevice::ReadWrite) && f.setFileTime(hora, QFileDevice::FileModificationTime);
    };
    ASSERT_TRUE(daHora());

    // The month's packages, as the clerk clicks them: every file goes, its verdict kept.
    const QList<pacote::Autorizado> lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));
    for (const auto& [tipo, p] : ReunePacotes(b, lista)) {
        SCOPED_TRACE(tipo);
        EXPECT_TRUE(p.r.resultado.recusados.isEmpty());
        EXPECT_TRUE(p.nomes.contains(QFileInfo(arquivoNoLugar).fileName()));
    }

    // Then, the program closed: one changed in place to the same size, write time and inode; the
    // other written anew, larger.
    {
        QFile f(arquivoNoLugar);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(producaoNoLugar), producaoNoLugar.size());
    }
    ASSERT_TRUE(daHora());
    ASSERT_EQ(QFileInfo(arquivoNoLugar).fileTime(QFileDevice::FileModificationTime), hora);
    ASSERT_TRUE(text::WriteFileAtomic(arquivoOutroTamanho, eventoDe(outroTamanho, "1") + "\r\n"));

    QStringList arquivos;
    for (const QString& nome : fs::ListFiles(pastaMes))
        if (nome.endsWith(Q("-procNFe.xml")) || nome.endsWith(Q("-procEventoNFe.xml")))
            arquivos << pastaMes + nome;
    // And the owner's copy of the cancellation the packages carried.
    arquivos << nfe::cancelamento::EventoGuardado(kChave);
    ASSERT_EQ(arquivos.size(), 4);
    const QString esperado = QStringLiteral("conferidos=%1 tabela=%2 memoria=0\n");
    const QString motivo = Q(": é do ambiente de produção e a empresa emite em homologação\n");
    const QMap<QString, QString> variaveis = {{kPastaSaidaFilha, b.e.inst.dados()},
                                              {kArquivosSaidaFilha, arquivos.join(u'\n')}};
    for (const int partida : {1, 2}) {
        SCOPED_TRACE(partida);
        const QString saida = QString::fromUtf8(
            RodaEstacaoFilha("PacoteSaidaNovaPartida.DISABLED_ConfereOsArquivos", variaveis, "PRONTO"));
        // The first start checks the two changed files; the next finds their refusals kept.
        const int conferidos = partida == 1 ? 2 : 0;
        EXPECT_TRUE(saida.contains(esperado.arg(conferidos).arg(arquivos.size() - conferidos))) << saida.toStdString();
        EXPECT_EQ(saida.count(Q("RECUSADO ")), 2) << saida.toStdString();
        for (const QString& arquivo : {arquivoNoLugar, arquivoOutroTamanho})
            EXPECT_TRUE(saida.contains(Q("RECUSADO ") + QFileInfo(arquivo).fileName() + motivo)) << saida.toStdString();
    }
}

}  // namespace cancela

namespace cancela {

// Each file of a call is judged by its own bytes, whatever the thread that checks it read and
// checked before: a small file after a large one, a file read again after a refusal, the same
// document (the same identifiers) under another folder, an empty file and a pipe under a
// document's name (refused, never waited on). In one call (one thread, each file after the other)
// and in a call of many folders (the exit's threads sharing them out).
TEST(PacoteCancelamentoTardio, EachFileIsJudgedByItsOwnBytesWhateverItsThreadReadBefore)
{
    Base b;
    const QString nossa = Q("35240512345678000195550010000001241052024065");
    const QString outra = Q("35240512345678000195550010000001271052024061");
    const QByteArray nota = documento_valido::ProcNFe(nossa, "2");
    const QByteArray evento = documento_valido::ProcEventoCancNFe(nossa, "2");
    ASSERT_GT(nota.size(), 2 * evento.size());
    struct Caso {
        const char* quem;
        QString nome;
        QByteArray xml;  // empty with fila: a pipe
        bool fila;
        const char* motivo;  // how the refusal starts; "" when it goes
    };
    const std::vector<Caso> casos = {
        {"a large document", nossa + "-procNFe.xml", nota, false, ""},
        {"a small event after it", nossa + "_110111_01-procEventoNFe.xml", evento, false, ""},
        {"an empty file", outra + "_110111_01-procEventoNFe.xml", "", false, "não é um XML legível"},
        {"a pipe", outra + "-procNFe.xml", "", true, "não pôde ser lido"},
        {"a document cut in half", Q("35240512345678000195550010000001281052024067-procNFe.xml"),
         nota.left(nota.size() / 2), false, "não é um XML legível"},
        {"another document after the refusals", Q("35240512345678000195550010000001291052024062-procNFe.xml"),
         documento_valido::ProcNFe(Q("35240512345678000195550010000001291052024062"), "2"), false, ""},
        {"a document of production", Q("35240512345678000195550010000001301052024065-procNFe.xml"),
         documento_valido::ProcNFe(Q("35240512345678000195550010000001301052024065"), "1"), false,
         "é do ambiente de produção e a empresa emite em homologação"},
        {"the small event once more", Q("35240512345678000195550010000001311052024060_110111_01-procEventoNFe.xml"),
         documento_valido::ProcEventoCancNFe(Q("35240512345678000195550010000001311052024060"), "2"), false, ""},
    };
    const QString raiz = b.e.inst.root() + "saida/";
    // The folders of a round, each with every case.
    const auto planta = [&](const QString& rodada, int pastas) {
        QStringList arquivos;
        for (int p = 0; p < pastas; ++p) {
            const QString pasta = raiz + rodada + QString::number(p) + "/";
            EXPECT_TRUE(fs::CreateFolder(pasta, true));
            for (const Caso& c : casos) {
                if (c.fila) {
                    EXPECT_EQ(::mkfifo(QFile::encodeName(pasta + c.nome).constData(), 0644), 0);
                } else if (c.xml.isEmpty()) {
                    QFile f(pasta + c.nome);
                    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                } else {
                    EXPECT_TRUE(text::WriteFileAtomic(pasta + c.nome, c.xml));
                }
                arquivos << pasta + c.nome;
            }
        }
        return arquivos;
    };
    struct Rodada {
        const char* nome;
        int pastas;
    };
    for (const Rodada& r : {Rodada{"one thread", 1}, Rodada{"the exit's threads", 40}}) {
        SCOPED_TRACE(r.nome);
        const QStringList arquivos = planta(QString::fromLatin1(r.nome).replace(u' ', u'_'), r.pastas);
        pacote::Contagem contagem;
        const QList<pacote::Recusado> recusados = pacote::ConfereNaSaida(arquivos, pacote::EmitenteAtual(), &contagem);
        EXPECT_EQ(contagem.conferidos, arquivos.size());
        QHash<QString, QString> motivo;
        for (const pacote::Recusado& x : recusados)
            motivo.insert(x.arquivo, x.motivo);
        for (qsizetype i = 0; i < arquivos.size(); ++i) {
            const Caso& c = casos[size_t(i) % casos.size()];
            SCOPED_TRACE(c.quem);
            SCOPED_TRACE(arquivos[i].toStdString());
            if (*c.motivo == '\0') {
                EXPECT_FALSE(motivo.contains(arquivos[i])) << motivo.value(arquivos[i]).toStdString();
            } else {
                EXPECT_TRUE(motivo.value(arquivos[i]).startsWith(Q(c.motivo))) << motivo.value(arquivos[i]).toStdString();
            }
        }
    }
}

// A package carries the very bytes its exit checked: a file rewritten between the check and its
// copy (in place to the same size, or anew to another size, here to a content the exit would
// refuse) is not carried by any package of the month, its copy removed, and is named to the clerk
// as changed after it was checked, apart from the refused; an untouched file goes byte for byte.
TEST(PacoteCancelamentoTardio, AFileRewrittenBetweenTheCheckAndTheCopyIsNotCarriedAndIsNamed)
{
    Base b;
    const QString nossa = Q("35240512345678000195550010000001241052024065");
    const QString intocada = Q("35240512345678000195550010000001271052024061");
    const QString nome = nossa + "_110111_01-procEventoNFe.xml";
    const QString nomeIntocado = intocada + "_110111_01-procEventoNFe.xml";
    const QByteArray bom = documento_valido::ProcEventoCancNFe(nossa, "2");
    const QByteArray producao = documento_valido::ProcEventoCancNFe(nossa, "1");
    ASSERT_EQ(bom.size(), producao.size());
    const QByteArray bomIntocado = documento_valido::ProcEventoCancNFe(intocada, "2");
    const QString pastaMes = nfe::PastaMesAutorizados("052024");
    ASSERT_TRUE(fs::CreateFolder(pastaMes, true));
    const QString arquivo = pastaMes + nome;
    ASSERT_TRUE(text::WriteFileAtomic(pastaMes + nomeIntocado, bomIntocado));
    const QList<pacote::Autorizado> lista = nfe::estado::AutorizadasDoMes(b.e.inst.banco(), QDate(2024, 5, 1));

    struct Caso {
        const char* nome;
        bool noLugar;  // rewritten in place (same inode and size); else written anew
        QByteArray mudado;
    };
    const Caso casos[] = {
        {"same size, in place", true, producao},
        {"another size, written anew", false, producao + "\n"},
        {"one byte shorter, written anew", false, bom.left(bom.size() - 1)},
    };
    const auto semGancho = qScopeGuard([] { pacote::SetAposConferirTestHook({}); });
    int pens = 0;
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        struct Saida {
            const char* nome;
            std::function<histnfe::PacoteDoMes()> reune;
            std::function<QString()> pasta;
        };
        const QString pen = b.e.inst.root() + "pen_reescrita" + QString::number(++pens) + "/";
        ASSERT_TRUE(fs::CreateFolder(pen, true));
        const Saida saidas[] = {
            {"email", [&] { return histnfe::ReunePacoteDoMes(pastaMes, "2", lista); }, [] { return histnfe::PastaPacote(); }},
            {"saidas", [&] { return histnfe::ReunePacoteDoMes(pastaMes, "1", lista); }, [] { return histnfe::PastaPacote(); }},
            {"copia", [&] { return histnfe::CopiaMesPara(pastaMes, pen, lista); }, [&] { return pen; }},
        };
        for (const Saida& saida : saidas) {
            SCOPED_TRACE(saida.nome);
            ASSERT_TRUE(text::WriteFileAtomic(arquivo, bom));
            int reescritas = 0;
            pacote::SetAposConferirTestHook([&](const QStringList& arquivos) {
                if (reescritas > 0 || !arquivos.contains(arquivo))
                    return;
                ++reescritas;
                if (caso.noLugar) {
                    QFile f(arquivo);
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    ASSERT_EQ(f.write(caso.mudado), caso.mudado.size());
                } else {
                    ASSERT_TRUE(text::WriteFileAtomic(arquivo, caso.mudado));
                }
            });
            const histnfe::PacoteDoMes r = saida.reune();
            pacote::SetAposConferirTestHook({});
            ASSERT_EQ(reescritas, 1);
            const QString pasta = saida.pasta();
            const QStringList nomes = fs::ListFiles(pasta);
            EXPECT_FALSE(nomes.contains(nome)) << nomes.join(", ").toStdString();
            EXPECT_TRUE(r.resultado.recusados.isEmpty());
            EXPECT_TRUE(r.resultado.falhas.isEmpty());
            EXPECT_TRUE(r.fora.isEmpty());
            ASSERT_EQ(r.resultado.alterados.size(), 1);
            EXPECT_EQ(QFileInfo(r.resultado.alterados[0].arquivo).fileName(), nome);
            EXPECT_EQ(r.resultado.alterados[0].motivo, Q("alterado depois de conferido"));
            const QString aviso =
                pacote::AvisoDoPacote("NF-e", "052024", r.fora, r.resultado.recusados, r.resultado.alterados);
            EXPECT_TRUE(aviso.contains(Q("1 arquivo(s) XML de NF-e de 052024 alterado(s) depois de conferido(s)")))
                << aviso.toStdString();
            EXPECT_TRUE(aviso.contains(nome + Q(": alterado depois de conferido"))) << aviso.toStdString();
            EXPECT_FALSE(aviso.contains(Q("recusado(s)"))) << aviso.toStdString();
            ASSERT_TRUE(nomes.contains(nomeIntocado));
            EXPECT_EQ(text::ReadAllBytes(fs::Join(pasta, nomeIntocado)).value_or(QByteArray()), bomIntocado);
        }
    }
    // Untouched, the same file goes whole at every package.
    ASSERT_TRUE(text::WriteFileAtomic(arquivo, bom));
    const QString pen = b.e.inst.root() + "pen_intocada/";
    ASSERT_TRUE(fs::CreateFolder(pen, true));
    const histnfe::PacoteDoMes r = histnfe::CopiaMesPara(pastaMes, pen, lista);
    EXPECT_TRUE(r.resultado.alterados.isEmpty());
    EXPECT_EQ(text::ReadAllBytes(pen + nome).value_or(QByteArray()), bom);
}

}  // namespace cancela
