// Answers owed to an earlier request of the same name: with two answers in the return folder at
// once, the one written first is the earlier request's and goes, the other is read as the request's
// own; and only a request of the same name (the voiding's identifier, which carries the year) is
// owed anything.
#include "eventos_apoio.h"

#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/eventos_consultados.h"
#include "support/resposta_assentada.h"
#include "support/respostas_devidas.h"

#include <functional>

namespace devidas {

namespace {

using eventos::kChave;
using eventos::kCnpj;
using nfe::estado::Pedido;

// The cancellation of NF-e 1/123 handed over as its window hands it over.
void EntregaCancelamento(eventos::Ambiente& a)
{
    const auto b = a.inst.banco();
    const nfe::estado::NaEntrega tomada = nfe::estado::PastasNaEntrega(
        nfe::cancelamento::ArquivoPedido(kChave),
        {nfe::cancelamento::ArquivoResposta(kChave), nfe::cancelamento::ArquivoErroResposta(kChave)});
    ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", nfe::AcaoNota::Cancelar,
                                      [&] {
                                          nfe::estado::RegistraPedidoEntregue(*b, Pedido::Cancelamento, "1", "123",
                                                                              kChave, 0, 0, nullptr, tomada);
                                      }),
              "");
}

// A file the monitor wrote segundos before now.
void Escreve(eventos::Ambiente& a, const QString& caminho, const QByteArray& texto, int segundos)
{
    ASSERT_TRUE(a.monitor->Grava(caminho, texto));
    ASSERT_TRUE(assentada::Assenta(caminho, segundos));
}

// A report the monitor finished writing a while ago.
void Assenta(const QString& caminho)
{
    ASSERT_TRUE(assentada::Assenta(caminho));
}

// The reports kept with request entrega's record, given to neither of two requests that could own them.
int Incertas(db::Database& b, qint64 entrega)
{
    return b.Scalar("select count(*) from respostas_incertas where registro = 'nf_entregas' and entrega = ?", {entrega})
        .toInt();
}

QString IdInutilizacao()
{
    return eventos::IdInutilizacao("31");
}

void EncerraPelaConsulta(eventos::Ambiente& a);

}  // namespace

// NF-e 1/123's cancellation taken by the monitor and never answered, ended by the status query that
// lists no cancellation, then asked again: both answers land before any is read, the first's error
// report written first, the second's refusal after it. Neither names its request, and either
// request could own either: none is charged by when it was written. Each is kept with the second
// request's record, shown once, and ends nothing; the status query ends the second request.
TEST(EntregasDevidas, TwoAnswersAtOnceAreGivenToNeitherOfTheTwoRequests)
{
    eventos::Ambiente a;
    a.gravaNota();
    const auto b = a.inst.banco();
    EntregaCancelamento(a);
    EncerraPelaConsulta(a);
    ASSERT_FALSE(nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123"));
    EntregaCancelamento(a);
    const auto segundo = nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123");
    ASSERT_TRUE(segundo);
    ASSERT_EQ(segundo->anteriores, 1);

    const QString erro = nfe::cancelamento::ArquivoErroResposta(kChave);
    const QString resposta = nfe::cancelamento::ArquivoResposta(kChave);
    Escreve(a, erro, "Falha na conexao com a SEFAZ\r\n", 60);
    Escreve(a, resposta, "2;STANDIN-1.0;501;Rejeicao: Prazo de cancelamento superior;" + kChave.toLatin1() +
                             ";110111;1;;2024-05-06T10:00:00\r\n", 5);
    const auto r = nfe::cancelamento::LeResposta(resposta);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, "501");

    // Read where the owner reads the state, as every window and list asks it: one a turn.
    for (int vez = 0; vez < 2; ++vez) {
        const nfe::estado::Situacao s = nfe::estado::SituacaoAtual(b, "1", "123");
        EXPECT_TRUE(s.cancelamentoFora);
    }
    EXPECT_FALSE(fs::FileExists(erro));
    EXPECT_FALSE(fs::FileExists(resposta));
    EXPECT_EQ(b->Scalar("select descontadas from nf_entregas where tipo = 'CANC' order by rowid desc limit 1").toInt(), 0);
    const auto vistas = nfe::estado::MostraRespostasIncertas(*b, Pedido::Cancelamento, "1", "123");
    ASSERT_EQ(vistas.size(), 2);
    EXPECT_TRUE(vistas[0].texto.startsWith("Falha na conexao"));
    EXPECT_TRUE(vistas[1].texto.contains(";501;Rejeicao: Prazo de cancelamento superior;"));
    EXPECT_TRUE(nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123"));
    EncerraPelaConsulta(a);
    EXPECT_FALSE(nfe::estado::SituacaoAtual(b, "1", "123").cancelamentoFora);
}

// Number 123 voided: asked, taken by the monitor and never answered, then asked again. Within the
// year the same identifier goes again, and the first answer found under it is the first request's;
// in the next year the identifier is another (it carries the year), nothing is owed under it, and
// its own answer (the monitor's error report) ends the voiding's wait, the number free again.
TEST(EntregasDevidas, OnlyARequestOfTheSameNameIsOwedAnAnswer)
{
    struct Caso {
        const char* nome;
        QDate segundo;
        int anteriores;
        bool fora;  // the voiding still out once the answer under the new identifier is read
    } casos[] = {
        {"mesmo ano", QDate(2026, 12, 30), 1, true},
        {"ano seguinte", QDate(2027, 1, 5), 0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        eventos::Ambiente a;
        a.relogio.Set(QDateTime(QDate(2026, 12, 28), QTime(10, 0)));
        const auto b = a.inst.banco();
        b->Execute("update empresa set cdUF = '31'");
        ASSERT_EQ(nfe::estado::RegistraDigitacao(b, "1", "123"), "");
        ASSERT_EQ(nfe::inut::Entrega(b, "1", "123", IdInutilizacao(), [] { return QString(); }), "");
        a.relogio.Set(QDateTime(c.segundo, QTime(10, 0)));
        const QString id = IdInutilizacao();
        ASSERT_EQ(nfe::inut::Entrega(b, "1", "123", id, [] { return QString(); }), "");
        const auto aberta = nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123");
        ASSERT_TRUE(aberta);
        EXPECT_EQ(aberta->chave, id);
        EXPECT_EQ(aberta->anteriores, c.anteriores);

        ASSERT_TRUE(a.monitor->Grava(nfe::inut::ArquivoErro(id), "Falha na conexao com a SEFAZ\r\n"));
        nfe::inut::RegistraRespostas(b, clk::Date());
        EXPECT_EQ(nfe::estado::EntregaAberta(*b, Pedido::Inutilizacao, "1", "123").has_value(), c.fora);
        EXPECT_EQ(nfe::inut::SituacaoDoNumero(b, "1", "123") == nfe::inut::Situacao::Solicitada, c.fora);
    }
}


namespace {

// One kind of request of NF-e 1/123, as its road hands it over and reads its answers.
struct Estrada {
    const char* nome;
    Pedido tipo;
    int nSeq;
    std::function<void(eventos::Ambiente&)> entrega;   // hands a request over, deleting what lies under the name
    std::function<void(eventos::Ambiente&)> le;        // reads its answers where its wait reads them
    std::function<void(eventos::Ambiente&)> encerra;   // ends its wait unanswered (the status query)
    std::function<QString()> erro;                     // the monitor's error report's file
    std::function<void(eventos::Ambiente&)> propria;   // its own refusal
    std::function<QString()> propriaArquivo;           // the file of its own refusal
    std::function<bool(eventos::Ambiente&)> outraPermitida;  // whether another request of the name may go
};

void EncerraPelaConsulta(eventos::Ambiente& a)
{
    const auto b = a.inst.banco();
    const QString sit = a.pastas.retorno + kChave + "-sit.xml";
    ASSERT_TRUE(a.monitor->Grava(sit, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\">"
                                      "<tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                                      "<chNFe>" + kChave.toLatin1() + "</chNFe></retConsSitNFe>"));
    nfe::estado::RegistraEventosConsultados(b, kChave, sit);
    fs::DeleteFile(sit);
}

}  // namespace

// Owed answers at any depth, on the invoice's side: its cancellation and its letter asked again
// after the status query. (The voiding, which has no status query, is asked again instead: its
// own rule is OnlyARequestOfTheSameNameIsOwedAnAnswer's and SaidasEspera's.) Every earlier request of the
// name the monitor took and that had no answer of its own is owed one, however many came after
// it and whatever lay in the return folder at the hand-over. The reports name no request: each is
// given to neither request that could own it, kept with the request that read it and shown once,
// and ends nothing of the last, which meanwhile lets no other request of the name go; nor does its
// own refusal, which names no request either. The status query ends it.
TEST(EntregasDevidas, OwedAnswersAtAnyDepth)
{
    const Estrada estradas[] = {
        {"cancelamento", Pedido::Cancelamento, 0,
         [](eventos::Ambiente& a) {
             const auto b = a.inst.banco();
             ASSERT_TRUE(nfe::cancelamento::PoeDeLadoNaEntrega(b, "1", "123", kChave).apagadas);
             ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", nfe::AcaoNota::Cancelar,
                                               [&] {
                                                   const nfe::estado::NaEntrega na = nfe::estado::PastasNaEntrega(
                                                       nfe::cancelamento::ArquivoPedido(kChave), {});
                                                   nfe::estado::RegistraPedidoEntregue(*b, Pedido::Cancelamento, "1", "123",
                                                                                       kChave, 0, 0, nullptr, na);
                                               }),
                       "");
         },
         [](eventos::Ambiente& a) { nfe::estado::SituacaoAtual(a.inst.banco(), "1", "123"); }, EncerraPelaConsulta,
         [] { return nfe::cancelamento::ArquivoErroResposta(kChave); },
         [](eventos::Ambiente& a) {
             ASSERT_TRUE(a.monitor->Grava(nfe::cancelamento::ArquivoResposta(kChave),
                                          "2;STANDIN-1.0;501;Rejeicao: Prazo de cancelamento superior;" +
                                              kChave.toLatin1() + ";110111;1;;2024-05-06T10:00:00\r\n"));
         },
         [] { return nfe::cancelamento::ArquivoResposta(kChave); },
         [](eventos::Ambiente& a) {
             return nfe::estado::PermiteNota(a.inst.banco(), "1", "123", nfe::estado::Acao::Cancelar).permitida;
         }},
        {"carta de correcao", Pedido::CartaCorrecao, 1,
         [](eventos::Ambiente& a) {
             const auto b = a.inst.banco();
             ASSERT_TRUE(nfe::cce::PoeDeLadoNaEntrega(b, "1", "123", kChave, 1).apagadas);
             ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", nfe::AcaoNota::CartaCorrecao,
                                               [&] {
                                                   const nfe::estado::NaEntrega na =
                                                       nfe::estado::PastasNaEntrega(nfe::cce::ArquivoPedido(kChave, 1), {});
                                                   nfe::estado::RegistraPedidoEntregue(*b, Pedido::CartaCorrecao, "1", "123",
                                                                                       kChave, 1, 0, nullptr, na);
                                               }),
                       "");
         },
         [](eventos::Ambiente& a) { nfe::cce::DescartaRespostaAnterior(*a.inst.banco(), "1", "123", kChave, 1); },
         EncerraPelaConsulta, [] { return Var.PastaRetorno + nfe::cce::NomeErro(kChave, 1); },
         [](eventos::Ambiente& a) {
             ASSERT_TRUE(a.monitor->Grava(Var.PastaRetorno + nfe::cce::NomeErro(kChave, 1), "Falha na conexao com a SEFAZ\r\n"));
         },
         [] { return Var.PastaRetorno + nfe::cce::NomeErro(kChave, 1); },
         [](eventos::Ambiente& a) { return !nfe::cce::SequenciaFora(*a.inst.banco(), "1", "123", kChave, 1); }},
    };
    for (const Estrada& e : estradas) {
        for (const CasoFundo& c : kFundos) {
            SCOPED_TRACE(testing::Message() << e.nome << ": " << c.nome);
            eventos::Ambiente a;
            const auto b = a.inst.banco();
            a.gravaNota();
            // Each written whole a while before it is read, as a hand-over finds a report that settled.
            auto relatorio = [&] { Escreve(a, e.erro(), "Falha na conexao com a SEFAZ\r\n", 60); };
            int semRelatorio = 0;
            for (int i = 1; i <= c.anteriores + 1; ++i) {
                const bool ultima = i == c.anteriores + 1;
                e.entrega(a);
                const int naEspera = NaEspera(c, i, semRelatorio);
                // Each read before the next lands: the monitor writes one answer at a time.
                for (int k = 0; k < naEspera; ++k) {
                    relatorio();
                    e.le(a);
                    EXPECT_FALSE(fs::FileExists(e.erro()));
                }
                semRelatorio -= naEspera;
                if (ultima)
                    break;
                e.encerra(a);
                if (DepoisDaEspera(c, semRelatorio)) {
                    relatorio();
                    --semRelatorio;
                }
                ++semRelatorio;
            }
            const auto ultimo = nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq);
            ASSERT_TRUE(ultimo);
            // No report named its request: none was charged, each kept with the request that read it.
            EXPECT_EQ(ultimo->anteriores, c.anteriores);
            EXPECT_EQ(ultimo->descontadas, 0);
            EXPECT_EQ(Incertas(*b, ultimo->id), c.naUltima);
            EXPECT_FALSE(e.outraPermitida(a));
            // Its own refusal names no request either: kept and shown, and it ends nothing.
            e.propria(a);
            Assenta(e.propriaArquivo());
            e.le(a);
            EXPECT_FALSE(fs::FileExists(e.propriaArquivo()));
            EXPECT_EQ(Incertas(*b, ultimo->id), c.naUltima + 1);
            EXPECT_TRUE(nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq).has_value());
            EXPECT_FALSE(e.outraPermitida(a));
            // Each shown to the clerk once, labelled as of this request or an earlier one.
            const auto vistas = nfe::estado::MostraRespostasIncertas(*b, e.tipo, "1", "123", e.nSeq);
            EXPECT_EQ(vistas.size(), c.anteriores + 1);
            for (const auto& v : vistas)
                EXPECT_TRUE(nfe::estado::LinhasRespostaIncerta(v).join('|').contains("pode ser deste pedido ou de um "
                                                                                    "anterior"));
            EXPECT_TRUE(nfe::estado::MostraRespostasIncertas(*b, e.tipo, "1", "123", e.nSeq).isEmpty());
            // The status query is the way out.
            e.encerra(a);
            EXPECT_FALSE(nfe::estado::EntregaAberta(*b, e.tipo, "1", "123", e.nSeq).has_value());
            EXPECT_TRUE(e.outraPermitida(a));
        }
    }
}

}  // namespace devidas
