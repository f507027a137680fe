// What a hand-over removes of what earlier requests left under the request's name: only what it
// read and charged, the charge committed first, and only as it read it. A charged answer that
// cannot be removed refuses the hand-over on every owner's road ("... nada foi enviado."), so that
// the next request never reads it as its own. An answer written under the name after it was read
// is another answer, and stays. A request signed in contingency owes nothing in the return folder.
#include "cancelamento_apoio.h"
#include "eventos_apoio.h"

#include "nfe/cartacorrecao.h"
#include "nfe/entregas_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/estado_nfe.h"
#include "nfe/eventos_consultados.h"
#include "nfe/acoes_nfe.h"
#include "nfe/frmcartacorr.h"
#include "nfe/frmnfcancela.h"
#include "nfe/monitor_pastas.h"
#include "platform/text.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/resposta_assentada.h"
#include "support/resposta_inapagavel.h"

#include <QFile>
#include <QPlainTextEdit>
#include <stdexcept>

namespace retiradas {

namespace {

using nfe::estado::Pedido;

const QString kNaoApagada = QString::fromUtf8("Não foi possível apagar a resposta de um pedido anterior");

struct Falhou : std::runtime_error {
    Falhou() : std::runtime_error("falhou") {}
};

// A report the monitor wrote segundos ago, whole.
void Relatorio(standin::StandInUniNfe& monitor, const QString& caminho, const QByteArray& texto, int segundos = 60)
{
    ASSERT_TRUE(monitor.Grava(caminho, texto));
    ASSERT_TRUE(assentada::Assenta(caminho, segundos));
}

QByteArray Conteudo(const QString& caminho)
{
    return text::ReadAllBytes(fs::Resolve(caminho)).value_or(QByteArray());
}

// How many requests of that kind the owner's record holds, however they ended.
int Pedidos(db::Database& banco, const char* tipo)
{
    nfe::estado::GaranteTabelaEntregas(banco);
    return banco.Scalar("select count(*) from nf_entregas where tipo = ?", {QString::fromLatin1(tipo)}).toInt();
}

}  // namespace

// A refusal an earlier request left under the NF-e's name, that the hand-over charges and cannot
// remove: the clerk's SOLICITAR in the cancellation and letter windows, and the voiding's
// hand-over, are refused with "Não foi possível apagar ...: nada foi enviado."; no request is
// written or recorded, and the refusal still lies as it was.
TEST(RespostaCobradaInapagavel, NadaEEnviadoEmCadaEstradaDaNfe)
{
    const QByteArray recusa = "Rejeicao: Prazo de cancelamento superior ao previsto na Legislacao (PEDIDO UM)\r\n";
    {
        SCOPED_TRACE("cancelamento na janela");
        cancela::Base b;
        b.notaAutorizada();
        const QString resposta = Var.PastaRetorno + cancela::kChave + "-ret-env-canc.txt";
        Relatorio(*b.e.monitor, resposta, "2;SVRS;501;" + recusa);
        const inapagavel::Inapagavel preso(resposta);
        DialogScript d;
        d.onModal<frmnfcancela>([&](frmnfcancela& w) {
            cancela::abreNota(w);
            w.txtMotivo->setText(cancela::kJustificativa);
            d.expectMsg("Confirma Cancelamento da NFe ?", dlg::vbYes).expectMsg(kNaoApagada);
            w.Command9->click();
            return 0;
        });
        ASSERT_TRUE(janelas::Abre("frmnfcancela"));
        d.verify();
        EXPECT_EQ(Pedidos(*b.e.inst.banco(), "CANC"), 0);
        EXPECT_FALSE(fs::FileExists(nfe::cancelamento::ArquivoPedido(cancela::kChave)));
        EXPECT_EQ(Conteudo(resposta), "2;SVRS;501;" + recusa);
    }
    {
        SCOPED_TRACE("carta de correcao na janela");
        eventos::Ambiente a;
        a.gravaNota();
        const QString relatorio = Var.PastaRetorno + nfe::cce::NomeErro(eventos::kChave, 1);
        Relatorio(*a.monitor, relatorio, recusa);
        const inapagavel::Inapagavel preso(relatorio);
        DialogScript d;
        frmcartacorr w;
        w.Load();
        w.txtSerie->setText("1");
        w.txtNF->setText("123");
        w.txtNF_LostFocus();
        w.txtexto->setPlainText(QString::fromUtf8("onde se lê peso 10 kg leia-se 12 kg"));
        w.txtexto_LostFocus();
        d.expectMsg("Confirma a emissão da carta de correção?", dlg::vbYes).expectMsg(kNaoApagada);
        w.Command1_Click();
        d.verify();
        EXPECT_EQ(Pedidos(*a.inst.banco(), "CCE"), 0);
        EXPECT_FALSE(fs::FileExists(nfe::cce::ArquivoPedido(eventos::kChave, 1)));
        EXPECT_EQ(Conteudo(relatorio), recusa);
    }
    {
        SCOPED_TRACE("inutilizacao");
        eventos::Ambiente a;
        a.monitor->Para();
        const auto b = a.inst.banco();
        b->Execute("update empresa set cdUF = '31'");
        ASSERT_EQ(nfe::estado::RegistraDigitacao(b, "1", "123"), "");
        const QString id = eventos::IdInutilizacao("31");
        const QString relatorio = nfe::inut::ArquivoErro(id);
        Relatorio(*a.monitor, relatorio, recusa);
        const inapagavel::Inapagavel preso(relatorio);
        bool escrito = false;
        const QString r = nfe::inut::Entrega(b, "1", "123", id, [&] {
            escrito = true;
            return QString();
        });
        EXPECT_TRUE(r.contains(kNaoApagada)) << r.toStdString();
        EXPECT_FALSE(escrito);
        EXPECT_EQ(Pedidos(*b, "INUT"), 0);
        EXPECT_EQ(Conteudo(relatorio), recusa);
    }
}

// Two earlier answers lie under the name, and the second's charge fails: nothing was removed,
// the first's charge rolled back with it, and both lie as they were, to be charged by the next
// hand-over. Then an answer written anew under the name between the read and the removal: the
// one read is charged, and the new one stays, for the request it answers.
TEST(PoeDeLadoNaEntrega, SoSaiOQueFoiLidoECobradoComACobrancaGuardada)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    const QString primeiro = a.pastas.retorno + "x-env-canc.err", segundo = a.pastas.retorno + "y-env-canc.err";
    Relatorio(*a.monitor, primeiro, "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n", 120);
    Relatorio(*a.monitor, segundo, "Rejeicao: Duplicidade de evento (PEDIDO DOIS)\r\n", 60);
    auto le = [](const QString&) { return nfe::estado::Lida::PostaDeLado; };
    auto ninguem = [](db::Database&) { return false; };
    int cobradas = 0;
    EXPECT_THROW(nfe::estado::PoeDeLadoNaEntrega(b, {primeiro, segundo}, le, ninguem,
                                                 [&](db::Database&, bool cobra) {
                                                     if (cobra && ++cobradas == 2)
                                                         throw Falhou();
                                                     return true;
                                                 }),
                 Falhou);
    EXPECT_EQ(cobradas, 2);
    EXPECT_TRUE(fs::FileExists(primeiro));
    EXPECT_TRUE(fs::FileExists(segundo));
    cobradas = 0;
    auto conta = [&](db::Database&, bool cobra) {
        cobradas += cobra;
        return true;
    };
    EXPECT_EQ(nfe::estado::PoeDeLadoNaEntrega(b, {primeiro, segundo}, le, ninguem, conta).postas, 2);
    EXPECT_EQ(cobradas, 2);
    EXPECT_FALSE(fs::FileExists(primeiro));
    EXPECT_FALSE(fs::FileExists(segundo));

    // Read, then written anew by the monitor before the removal.
    Relatorio(*a.monitor, primeiro, "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n");
    const QByteArray novo = "Rejeicao: Prazo de cancelamento superior (PEDIDO DOIS)\r\n";
    const auto p = nfe::estado::PoeDeLadoNaEntrega(b, {primeiro}, le, ninguem, [&](db::Database&, bool cobra) {
        if (cobra) {
            EXPECT_TRUE(text::WriteFileAtomic(fs::Resolve(primeiro), novo));
        }
        return true;
    });
    EXPECT_EQ(p.postas, 1);
    EXPECT_TRUE(p.apagadas);
    EXPECT_EQ(Conteudo(primeiro), novo);
}

// The NF-e emission's hand-over reads what lies under the key, and removes it once the request is
// written: a report the monitor writes under the key in between (this request's own) is another
// answer, and stays for the wait.
TEST(RetiraRespostasLidas, UmRelatorioEscritoDepoisDaLeituraFica)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    a.gravaNota("123", eventos::kChave, "N", "");
    const QString erro = nfe::ArquivoErroNfe(eventos::kChave);
    Relatorio(*a.monitor, erro, "Rejeicao: Falha no Schema XML da NF-e (PEDIDO UM)\r\n");
    const auto m = nfe::estado::RegistraEntrega(b, "1", "123", 1, eventos::kChave);
    ASSERT_TRUE(m);
    ASSERT_FALSE(m->lidas.isEmpty());
    const QByteArray proprio = "Rejeicao: Duplicidade de NF-e (PEDIDO DOIS)\r\n";
    ASSERT_TRUE(text::WriteFileAtomic(fs::Resolve(erro), proprio));
    EXPECT_TRUE(nfe::estado::RetiraRespostasLidas(b, *m).isEmpty());
    EXPECT_EQ(Conteudo(erro), proprio);
}

// NF-e 1/123 handed over and lost by the monitor (the status query finds the key not held), then
// sent again while the lost request's report lies under the key, in a return folder whose files
// the clerk's user cannot delete. The hand-over reads it and charges it to the lost request; the
// request written, the report cannot be removed: its charge is given back, so that the resent
// invoice's wait reads it as the earlier request's (or either's), never as its own.
TEST(RetiraRespostasLidas, UmRelatorioQueNaoSaiDevolveACobranca)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    a.gravaNota("123", eventos::kChave, "N", "N");
    nfe::estado::EncerraEntregasDaChave(*b, eventos::kChave, QStringLiteral("SEFAZ: não consta"));
    const QString erro = nfe::ArquivoErroNfe(eventos::kChave);
    const QByteArray relatorio = "Rejeicao: Falha no Schema XML da NF-e (PEDIDO UM)\r\n";
    Relatorio(*a.monitor, erro, relatorio);
    const inapagavel::Inapagavel preso(erro);
    QString recusa;
    const auto m = nfe::estado::RegistraEntrega(b, "1", "123", 1, eventos::kChave, &recusa);
    ASSERT_TRUE(m) << recusa.toStdString();
    ASSERT_EQ(m->lidas.size(), 1);
    EXPECT_EQ(m->cobradas, 1);
    EXPECT_EQ(nfe::estado::RetiraRespostasLidas(b, *m), QStringList{m->lidas[0].caminho});
    EXPECT_EQ(Conteudo(erro), relatorio);
    const auto e = nfe::estado::EntregaAbertaDaChave(*b, eventos::kChave);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->anteriores, 1);
    // The wait's reading of it: not this request's.
    EXPECT_NE(nfe::estado::RelatorioDaEmissao(*b, *e, relatorio, nfe::ArquivoPedidoNfe(eventos::kChave)).dono,
              nfe::estado::DonoRelatorio::Este);
}

// A request signed in contingency is answered in the monitor's validated folder: the transmission
// that follows it owes nothing before its own answer in the return folder, where a request sent
// normally would owe the one before it.
TEST(RegistraPedidoEntregue, ContingenciaNaoDeveRespostaNoRetorno)
{
    const struct {
        const char* nome;
        int modo;
        int devidas;
    } casos[] = {{"normal", 1, 1}, {"contingencia", 2, 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        eventos::Ambiente a;
        a.monitor->Para();
        const auto b = a.inst.banco();
        nfe::estado::NaEntrega na;
        na.lida = true;
        nfe::estado::RegistraPedidoEntregue(*b, Pedido::Nfe, "1", "123", eventos::kChave, 0, c.modo, nullptr, na);
        nfe::estado::RegistraPedidoEntregue(*b, Pedido::Nfe, "1", "123", eventos::kChave, 0, 1, nullptr, na);
        const auto e = nfe::estado::EntregaAbertaDaChave(*b, eventos::kChave);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->anteriores, c.devidas);
    }
}

// The state read every action asks first, run inside another transaction (as a check inside a
// hand-over's write runs it): the report an earlier cancellation request is owed, lying under the
// name, is neither charged nor removed there, so that a roll-back loses nothing; read outside,
// it is kept to be shown, as of either request, and goes.
TEST(LeituraNaTransacao, OEstadoLidoDentroDeOutraTransacaoNaoRetiraNada)
{
    eventos::Ambiente a;
    a.monitor->Para();
    const auto b = a.inst.banco();
    a.gravaNota();
    auto entrega = [&] {
        const QString pedido = nfe::cancelamento::ArquivoPedido(eventos::kChave);
        ASSERT_TRUE(nfe::cancelamento::PoeDeLadoNaEntrega(b, "1", "123", eventos::kChave).apagadas);
        ASSERT_EQ(nfe::EntregaSePermitida(b, "1", "123", nfe::AcaoNota::Cancelar,
                                          [&] {
                                              const auto na = nfe::estado::PastasNaEntrega(pedido, {});
                                              nfe::estado::RegistraPedidoEntregue(*b, Pedido::Cancelamento, "1", "123",
                                                                                  eventos::kChave, 0, 0, nullptr, na);
                                          }),
                  "");
    };
    // The first request taken and never answered; the status query finds the NF-e with no event.
    entrega();
    const QString sit = a.pastas.retorno + eventos::kChave + "-sit.xml";
    ASSERT_TRUE(a.monitor->Grava(sit, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><retConsSitNFe versao=\"4.00\">"
                                      "<tpAmb>2</tpAmb><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
                                      "<chNFe>" + eventos::kChave.toLatin1() + "</chNFe></retConsSitNFe>"));
    nfe::estado::RegistraEventosConsultados(b, eventos::kChave, sit);
    fs::DeleteFile(sit);
    entrega();
    ASSERT_EQ(nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123")->anteriores, 1);
    const QString relatorio = nfe::cancelamento::ArquivoErroResposta(eventos::kChave);
    const QByteArray primeiro = "Falha na conexao com a SEFAZ (PEDIDO UM)\r\n";
    Relatorio(*a.monitor, relatorio, primeiro);
    {
        db::Transaction t(b);
        nfe::estado::SituacaoAtual(b, "1", "123");
    }
    EXPECT_EQ(Conteudo(relatorio), primeiro);
    EXPECT_EQ(nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123")->anteriores, 1);
    // Read outside, it names neither of the two requests that could own it: given to neither, its
    // text kept to be shown, and only then removed.
    nfe::estado::SituacaoAtual(b, "1", "123");
    EXPECT_FALSE(fs::FileExists(relatorio));
    EXPECT_EQ(nfe::estado::EntregaAberta(*b, Pedido::Cancelamento, "1", "123")->anteriores, 1);
    const auto incertas = nfe::estado::MostraRespostasIncertas(*b, Pedido::Cancelamento, "1", "123", 0);
    ASSERT_EQ(incertas.size(), 1);
    EXPECT_EQ(incertas[0].texto, primeiro);
}

}  // namespace retiradas
