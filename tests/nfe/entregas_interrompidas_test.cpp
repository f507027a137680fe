// A hand-over stopped between what it read under the request's name and the request's write (a
// workstation killed as its window writes the request, a send folder that cannot be written), or
// met by a report still being written: every answer it read is charged to the earlier request
// that earned it, the charge committed before the file goes, or left where it lay; and the next
// request is shown its own answer. The invoice's cancellation, its letter and the voiding.
#include "eventos_apoio.h"

#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/eventos_consultados.h"
#include "nfe/estado_inutilizacao.h"
#include "platform/text.h"
#include "support/resposta_assentada.h"

#include <QFile>
#include <functional>
#include <stdexcept>

namespace interrompidas {

namespace {

using eventos::kChave;
using eventos::kCnpj;
using nfe::estado::Pedido;

// How the hand-over of the second request meets what the first left.
enum class Parada {
    Morta,         // the workstation dies as the request is written
    FalhaAoGravar, // the send folder cannot be written
    SendoEscrito,  // the first request's report is still being written
};

// A workstation killed as it writes the request: nothing after the write runs.
struct Morta : std::runtime_error {
    Morta() : std::runtime_error("morta") {}
};

QString IdInutilizacao()
{
    return eventos::IdInutilizacao("31");
}

// The status query finding NF-e 1/123 authorised with no event: the wait of the cancellation or
// letter out ends unanswered.
void EncerraPelaConsulta(eventos::Ambiente& a)
{
    const QString sit = a.pastas.retorno + kChave + "-sit.xml";
    ASSERT_TRUE(a.monitor->Grava(sit, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\">"
                                      "<tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                                      "<chNFe>" + kChave.toLatin1() + "</chNFe></retConsSitNFe>"));
    nfe::estado::RegistraEventosConsultados(a.inst.banco(), kChave, sit);
    fs::DeleteFile(sit);
}

// One kind of request of NF-e 1/123, handed over as its window hands it over (escreve writes the
// request: it throws Morta for a kill, answers false for a failed write).
struct Estrada {
    const char* nome;
    Pedido tipo;
    int nSeq;
    std::function<void(eventos::Ambiente&)> prepara;
    std::function<void(eventos::Ambiente&, const std::function<bool()>& escreve)> entrega;
    std::function<void(eventos::Ambiente&)> encerra;  // ends the first request's wait unanswered
    std::function<QString()> relatorio;               // the monitor's error report under the name
    std::function<void(eventos::Ambiente&)> le;       // reads what lies, where the request's wait reads
};

// The window's hand-over of an event of the invoice: what an earlier request left put aside,
// then the request written under the number's lock and recorded once written.
void EntregaEvento(eventos::Ambiente& a, nfe::AcaoNota acao, Pedido tipo, int nSeq, const QString& pedido,
                   const std::function<nfe::estado::PostasDeLado()>& poe, const std::function<bool()>& escreve)
{
    const auto b = a.inst.banco();
    ASSERT_TRUE(poe().apagadas);
    ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", acao,
                                      [&] {
                                          const nfe::estado::NaEntrega na = nfe::estado::PastasNaEntrega(pedido, {});
                                          if (escreve())
                                              nfe::estado::RegistraPedidoEntregue(*b, tipo, "1", "123", kChave, nSeq, 0,
                                                                                  nullptr, na);
                                      }),
              "");
}

const Estrada kEstradas[] = {
    {"cancelamento", Pedido::Cancelamento, 0, [](eventos::Ambiente& a) { a.gravaNota(); },
     [](eventos::Ambiente& a, const std::function<bool()>& escreve) {
         EntregaEvento(a, nfe::AcaoNota::Cancelar, Pedido::Cancelamento, 0, nfe::cancelamento::ArquivoPedido(kChave),
                       [&] { return nfe::cancelamento::PoeDeLadoNaEntrega(a.inst.banco(), "1", "123", kChave); },
                       escreve);
     },
     EncerraPelaConsulta, [] { return nfe::cancelamento::ArquivoErroResposta(kChave); },
     [](eventos::Ambiente& a) { nfe::cancelamento::DescartaRespostasAnteriores(*a.inst.banco(), "1", "123", kChave); }},
    {"carta de correcao", Pedido::CartaCorrecao, 1, [](eventos::Ambiente& a) { a.gravaNota(); },
     [](eventos::Ambiente& a, const std::function<bool()>& escreve) {
         EntregaEvento(a, nfe::AcaoNota::CartaCorrecao, Pedido::CartaCorrecao, 1, nfe::cce::ArquivoPedido(kChave, 1),
                       [&] { return nfe::cce::PoeDeLadoNaEntrega(a.inst.banco(), "1", "123", kChave, 1); }, escreve);
     },
     EncerraPelaConsulta, [] { return Var.PastaRetorno + nfe::cce::NomeErro(kChave, 1); },
     [](eventos::Ambiente& a) { nfe::cce::DescartaRespostaAnterior(*a.inst.banco(), "1", "123", kChave, 1); }},
    {"inutilizacao", Pedido::Inutilizacao, 0,
     [](eventos::Ambiente& a) {
         a.inst.banco()->Execute("update empresa set cdUF = '31'");
         ASSERT_EQ(nfe::estado::RegistraDigitacao(a.inst.banco(), "1", "123"), "");
     },
     [](eventos::Ambiente& a, const std::function<bool()>& escreve) {
         bool gravado = false;
         const QString r = nfe::inut::Entrega(a.inst.banco(), "1", "123", IdInutilizacao(), [&] {
             gravado = escreve();
             return gravado ? QString() : QStringLiteral("Não foi possível gravar");
         });
         EXPECT_EQ(r.isEmpty(), gravado) << r.toStdString();
     },
     // Its only way out is asking again.
     [](eventos::Ambiente&) {}, [] { return nfe::inut::ArquivoErro(IdInutilizacao()); },
     [](eventos::Ambiente& a) { nfe::inut::RespostaDoPedido(a.inst.banco(), "1", "123", IdInutilizacao(), nullptr); }},
};

// A report the monitor wrote a while ago, whole.
void Relatorio(eventos::Ambiente& a, const QString& caminho, const QByteArray& texto)
{
    ASSERT_TRUE(a.monitor->Grava(caminho, texto));
    ASSERT_TRUE(assentada::Assenta(caminho));
}

}  // namespace

// The first request taken by the monitor and its wait ended unanswered; its report lands; the
// second request's hand-over is stopped at its write (killed, or the send folder refusing it) and
// then done again, or meets the first's report still being written. The first's report is charged
// to it (gone at the stopped hand-over, or read by the second's wait once whole), never to the
// second; and the second's own refusal, landing after, is the second's: its wait reads it as its
// own, owing nothing before it.
TEST(EntregasInterrompidas, EachAnswerIsChargedToTheRequestThatEarnedItWhateverStopsTheHandOver)
{
    const Parada paradas[] = {Parada::Morta, Parada::FalhaAoGravar, Parada::SendoEscrito};
    for (const Estrada& e : kEstradas) {
        for (const Parada p : paradas) {
            // The voiding's own state reading, which every action on the number asks first, still
            // reads an error report of a request out as soon as it lies there: a report still being
            // written is read there before any hand-over, which this case does not reach.
            if (p == Parada::SendoEscrito && e.tipo == Pedido::Inutilizacao)
                continue;
            SCOPED_TRACE(testing::Message() << e.nome << ": " << int(p));
            eventos::Ambiente a;
            a.monitor->Para();
            const auto b = a.inst.banco();
            e.prepara(a);
            // The first request, taken by the monitor (nothing of it left in its folders).
            e.entrega(a, [] { return true; });
            e.encerra(a);
            const QByteArray primeiro = "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
            const QByteArray segundo = "Rejeicao: Falha no Schema XML (PEDIDO DOIS)\r\n";
            if (p == Parada::SendoEscrito) {
                // The first pass of a monitor that writes its report in place, just now.
                QFile f(fs::Resolve(e.relatorio()));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                ASSERT_EQ(f.write(primeiro.left(12)), 12);
                f.close();
                e.entrega(a, [] { return true; });
                EXPECT_EQ(text::ReadAllBytes(fs::Resolve(e.relatorio())).value_or(QByteArray()), primeiro.left(12));
                // The whole lands while the second is out and the first owed: either could own it, so
                // it is charged to neither; the second's wait shows it, labelled so.
                Relatorio(a, e.relatorio(), primeiro);
                e.le(a);
                EXPECT_FALSE(fs::FileExists(e.relatorio()));
                const auto vistas = nfe::estado::MostraRespostasIncertas(*b, e.tipo, "1", "123", e.nSeq);
                ASSERT_EQ(vistas.size(), 1);
                EXPECT_EQ(vistas[0].texto, primeiro);
            } else {
                Relatorio(a, e.relatorio(), primeiro);
                if (p == Parada::Morta)
                    EXPECT_THROW(e.entrega(a, []() -> bool { throw Morta(); }), Morta);
                else
                    e.entrega(a, [] { return false; });
                // Nothing handed over: the first request is still the latest, its answer charged.
                EXPECT_FALSE(fs::FileExists(e.relatorio()));
                e.entrega(a, [] { return true; });
            }
            const auto fora = nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq);
            ASSERT_TRUE(fora);
            // The second's own refusal: with nothing else owed its wait reads it as its own; with the
            // first still owed (its report given to neither) it is shown as of either.
            Relatorio(a, e.relatorio(), segundo);
            e.le(a);
            if (p == Parada::SendoEscrito) {
                EXPECT_EQ(fora->anteriores, 1);
                const auto vistas = nfe::estado::MostraRespostasIncertas(*b, e.tipo, "1", "123", e.nSeq);
                ASSERT_EQ(vistas.size(), 1);
                EXPECT_EQ(vistas[0].texto, segundo);
            } else {
                EXPECT_EQ(fora->anteriores, 0);
                EXPECT_EQ(text::ReadAllBytes(fs::Resolve(e.relatorio())).value_or(QByteArray()), segundo);
            }
        }
    }
}

// A charge and the removal it pays for: the charge stopped before it was kept (the database
// failing, a workstation killed) leaves the answer where it lay; the charge kept and the removal
// never come (a workstation killed between them) leaves a file the next hand-over knows as charged
// already, removed without a second charge.
TEST(EntregasInterrompidas, AnAnswerGoesOnlyOnceItsChargeIsKept)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    const QString relatorio = a.pastas.retorno + "x-env-canc.err";
    Relatorio(a, relatorio, "Falha na conexao com a SEFAZ\r\n");
    auto le = [](const QString&) { return nfe::estado::Lida::PostaDeLado; };
    auto nenhum = [](db::Database&) { return false; };
    EXPECT_THROW(nfe::estado::PoeDeLadoNaEntrega(b, {relatorio}, le, nenhum,
                                                 [](db::Database&, bool cobra) {
                                                     if (cobra)
                                                         throw Morta();
                                                     return true;
                                                 }),
                 Morta);
    EXPECT_TRUE(fs::FileExists(relatorio));

    // Charged and kept, the file left as it was read: known again, and charged no second time.
    int cobradas = 0;
    auto conta = [&](db::Database&, bool cobra) {
        cobradas += cobra;
        return true;
    };
    const QString copia = a.pastas.retorno + "copia.err";
    ASSERT_TRUE(QFile::copy(fs::Resolve(relatorio), copia));
    {
        QFile f(copia);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QFileInfo(fs::Resolve(relatorio)).lastModified(), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(nfe::estado::PoeDeLadoNaEntrega(b, {relatorio}, le, nenhum, conta).postas, 1);
    EXPECT_FALSE(fs::FileExists(relatorio));
    ASSERT_TRUE(QFile::rename(copia, fs::Resolve(relatorio)));
    const auto denovo = nfe::estado::PoeDeLadoNaEntrega(b, {relatorio}, le, nenhum, conta);
    EXPECT_EQ(denovo.postas, 0);
    EXPECT_TRUE(denovo.apagadas);
    EXPECT_EQ(cobradas, 1);
    EXPECT_FALSE(fs::FileExists(relatorio));

    // A report written anew under the same name is another answer: read and charged.
    Relatorio(a, relatorio, "Rejeicao: Duplicidade de evento\r\n");
    EXPECT_EQ(nfe::estado::PoeDeLadoNaEntrega(b, {relatorio}, le, nenhum, conta).postas, 1);
    EXPECT_EQ(cobradas, 2);
}

// A cancellation (and a letter) the monitor lost: taken, never answered, its wait ended by the
// status query. However long after the clerk asks again (59 minutes, 61, a day), the lost request is
// still owed its answer: a report that names no request, read in the new request's wait, is given to
// neither (shown labelled, its text kept whole) and ends nothing. The status query ends the new
// request's wait, not the lost one's claim: the request asked after that owes both.
TEST(EntregasInterrompidas, ARequestTheMonitorLostKeepsItsClaimWhateverTheHour)
{
    for (const Estrada& e : {kEstradas[0], kEstradas[1]}) {
        for (const int minutos : {59, 61, 24 * 60}) {
            SCOPED_TRACE(std::string(e.nome) + ", " + std::to_string(minutos) + " min");
            eventos::Ambiente a;
            a.monitor->Para();
            const auto b = a.inst.banco();
            e.prepara(a);
            e.entrega(a, [] { return true; });
            e.encerra(a);
            ASSERT_FALSE(nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq));

            a.relogio.Set(clk::Now().addSecs(minutos * 60));
            e.entrega(a, [] { return true; });
            ASSERT_EQ(nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq)->anteriores, 1);
            const QByteArray falha = "Falha na conexao com a SEFAZ\r\n";
            Relatorio(a, e.relatorio(), falha);
            e.le(a);
            EXPECT_FALSE(fs::FileExists(e.relatorio()));
            const auto vistas = nfe::estado::MostraRespostasIncertas(*b, e.tipo, "1", "123", e.nSeq);
            ASSERT_EQ(vistas.size(), 1);
            EXPECT_EQ(vistas[0].texto, falha);
            const auto aberta = nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq);
            ASSERT_TRUE(aberta);
            EXPECT_EQ(aberta->anteriores, 1);
            EXPECT_EQ(b->Scalar("select count(*) from nf_entregas where desfecho like 'erro%'").toInt(), 0);

            e.encerra(a);
            ASSERT_FALSE(nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq));
            a.relogio.Set(clk::Now().addSecs(minutos * 60));
            e.entrega(a, [] { return true; });
            EXPECT_EQ(nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq)->anteriores, 2);
        }
    }
}

}  // namespace interrompidas

namespace interrompidas {

namespace {

// The reports given to neither request of the name, as the clerk is shown them: each text once.
QStringList Mostradas(eventos::Ambiente& a, const Estrada& e)
{
    QStringList textos;
    for (const auto& r : nfe::estado::MostraRespostasIncertas(*a.inst.banco(), e.tipo, "1", "123", e.nSeq))
        textos << nfe::estado::LinhasRespostaIncerta(r).join(u'\n');
    return textos;
}

}  // namespace

// A request the monitor lost, then two more each refused by the monitor with a report that names no
// request: while the lost one is owed its answer either could own each report, so neither is charged
// it by its arrival. Each refusal's text is shown to the clerk, once, labelled as this request's or
// an earlier one's, a copy kept with the record, the request left out for the status query (or, for
// the voiding, asking again: the request asked then owes nothing) to end; and no report is removed
// unread.
TEST(EntregasInterrompidas, AfterALostRequestEveryLaterRefusalIsShownAndNoneIsGuessedByItsArrival)
{
    for (const Estrada& e : kEstradas) {
        SCOPED_TRACE(e.nome);
        eventos::Ambiente a;
        a.monitor->Para();
        const auto b = a.inst.banco();
        e.prepara(a);
        e.entrega(a, [] { return true; });  // lost by the monitor
        e.encerra(a);
        for (const char* pedido : {"PEDIDO DOIS", "PEDIDO TRES"}) {
            SCOPED_TRACE(pedido);
            e.entrega(a, [] { return true; });
            const auto aberta = nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq);
            ASSERT_TRUE(aberta);
            // The voiding asked again after a report was kept with its request (which may have been
            // that request's own) owes nothing: its refusal is its own, shown as such and ending it.
            const bool propria = e.tipo == Pedido::Inutilizacao && QByteArray(pedido) == "PEDIDO TRES";
            Relatorio(a, e.relatorio(), QByteArray("Rejeicao: Prazo superior ao previsto (") + pedido + ")\r\n");
            if (propria) {
                EXPECT_EQ(aberta->anteriores, 0);
                EXPECT_EQ(nfe::inut::RespostaDoPedido(b, "1", "123", IdInutilizacao(), nullptr), e.relatorio());
                EXPECT_TRUE(Mostradas(a, e).isEmpty());
                continue;
            }
            ASSERT_GT(aberta->anteriores, 0);
            e.le(a);
            EXPECT_FALSE(fs::FileExists(e.relatorio()));
            const QStringList vistas = Mostradas(a, e);
            ASSERT_EQ(vistas.size(), 1);
            EXPECT_TRUE(vistas[0].contains(QString::fromLatin1(pedido)));
            EXPECT_TRUE(vistas[0].contains(QStringLiteral("deste pedido ou de um anterior")));
            EXPECT_TRUE(Mostradas(a, e).isEmpty());  // once
            // Nothing recorded refused or ended on it.
            const auto depois = nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq);
            ASSERT_TRUE(depois);
            EXPECT_EQ(depois->id, aberta->id);
            EXPECT_EQ(depois->anteriores, aberta->anteriores);
            e.encerra(a);
        }
        EXPECT_EQ(b->Scalar("select count(*) from respostas_incertas where registro = 'nf_entregas'").toInt(),
                  e.tipo == Pedido::Inutilizacao ? 1 : 2);
    }
}

// One rule of wholeness for a report the monitor writes in two passes: a wait looking at it turn
// after turn never takes the first pass, whatever the pause between the passes up to the monitor's
// (a second) and the margin, and takes the whole once it stood unchanged longer than the rule's
// time; a hand-over, which looks once, leaves a report written just now, and judges one the wait saw
// stand as the wait does.
TEST(EntregasInterrompidas, AReportWrittenInTwoPassesIsReadOnlyWhole)
{
    struct Caso {
        const char* nome;
        int pausa;  // seconds between the passes, on the program's clock
    };
    const int n = int(nfe::estado::kPausaDoMonitorMs / 1000);
    const Caso casos[] = {{"na mesma volta", 0}, {"um segundo", 1}, {"no limite", n}};
    for (const Caso& c : casos)
        for (const Estrada& e : kEstradas) {
            SCOPED_TRACE(std::string(c.nome) + " / " + e.nome);
            eventos::Ambiente a;
            a.monitor->Para();
            const QString r = e.relatorio();
            const QByteArray inteiro = "Rejeicao: Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
            a.monitor->GravaAosPoucos(r, inteiro, 10);
            nfe::estado::RespostaParada parada;
            EXPECT_FALSE(nfe::estado::RespostaAssentada(r));
            for (int s = 0; s < c.pausa; ++s) {
                EXPECT_FALSE(parada(r)) << s;
                a.relogio.Advance(1);
            }
            a.monitor->Processa();  // the second pass, as the monitor's clock comes to it
            if (c.pausa == 0) {
                QFile f(fs::Resolve(r));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(inteiro);
            }
            int voltas = 0;
            for (; !parada(r) && voltas < 10; ++voltas)
                a.relogio.Advance(1);
            EXPECT_GT(voltas, n);
            EXPECT_EQ(text::ReadAllBytes(fs::Resolve(r)).value_or(QByteArray()), inteiro);
            // What the wait saw counts for every reader of this copy: a hand-over now judges it as the
            // wait did (one first seen at a hand-over, written just now, is left to its wait).
            EXPECT_TRUE(nfe::estado::RespostaAssentada(r));
        }
}

}  // namespace interrompidas
