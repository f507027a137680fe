// The voiding of a number asks where the number stands before its request leaves and before it
// is recorded: a number the authority holds or may hold (authorised, denied, still waiting) is
// never asked for nor recorded voided; one already voided is refused as such; a begun number,
// also one whose items were saved before its header, gives its stock back once.
#include "estrada_janela.h"

#include "nfe/estado_nfe.h"
#include "nfe/estado_inutilizacao.h"
#include "nfe/frminutilizanfe.h"
#include "nfe/inutilizacao.h"
#include "nfe/monitor_pastas.h"

#include <QFile>
#include <QLineEdit>

namespace emissao {

namespace {

using nfe::inut::Acao;
using nfe::inut::Situacao;

// The identifier this company's voiding of number n of series 1 is filed under in June 2026.
QString Identificador(const QString& n)
{
    return "3526" "12345678000195" "55" "001" + n.rightJustified(9, u'0') + n.rightJustified(9, u'0');
}

// The authority's acceptance of that voiding, as the monitor files it.
QByteArray Aceitacao(const QString& n, const char* tpAmb = "2")
{
    return "<ProcInutNFe><inutNFe><infInut><tpAmb>" + QByteArray(tpAmb) + "</tpAmb><CNPJ>12345678000195</CNPJ>"
           "<serie>1</serie><nNFIni>" + n.toLatin1() + "</nNFIni><nNFFin>" + n.toLatin1() + "</nNFFin></infInut>"
           "</inutNFe><retInutNFe><infInut><tpAmb>" + QByteArray(tpAmb) + "</tpAmb><cStat>102</cStat>"
           "<CNPJ>12345678000195</CNPJ><serie>1</serie><nNFIni>" + n.toLatin1() + "</nNFIni><nNFFin>" +
           n.toLatin1() + "</nNFFin></infInut></retInutNFe></ProcInutNFe>";
}

struct Janela {
    frminutilizanfe v;
    explicit Janela(const QString& numero)
    {
        v.Load();
        v.txtSerie->setText("1");
        v.txtnfi->setText(numero);
    }
};

}  // namespace

// Every state of a number against every action of its voiding: only a number never received by
// the authority (free, or begun and never answered) may be voided.
TEST(EstadoInutilizacao, EveryStateAgainstEveryAction)
{
    struct Caso {
        Situacao s;
        int regra;  // 0: allowed
        const char* texto;
    } casos[] = {
        {Situacao::Livre, 0, ""},
        {Situacao::Iniciada, 0, ""},
        {Situacao::Aguardando, 241, "NF-e aguardando o retorno da SEFAZ"},
        {Situacao::Autorizada, 241, "NF-e autorizada"},
        {Situacao::Cancelada, 241, "NF-e cancelada"},
        {Situacao::Denegada, 241, "NF-e denegada"},
        {Situacao::Inutilizada, 256, "já inutilizado"},
    };
    for (const Caso& c : casos)
        for (const Acao a : {Acao::Solicitar, Acao::Registrar}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(c.s)) + "/" + std::to_string(static_cast<int>(a)));
            const QString r = nfe::inut::Permite(c.s, a, "1", "999999999");
            if (c.regra == 0) {
                EXPECT_TRUE(r.isEmpty()) << r.toStdString();
                continue;
            }
            EXPECT_TRUE(r.contains(QString::fromUtf8(c.texto))) << r.toStdString();
            EXPECT_TRUE(r.startsWith("NF 1/999999999: ")) << r.toStdString();
            EXPECT_TRUE(r.endsWith(QString("(recusado pelo sistema, nada foi enviado; na SEFAZ: rejeição %1)").arg(c.regra)))
                << r.toStdString();
        }
}

// A number the authority holds or may hold, made so on the clerk's road: "Solicitar" refuses it
// naming rule 241, nothing goes to the monitor; an accepted voiding filed for it all the same is
// not recorded at the next start, and the invoice keeps its state and the stock (a denied one
// gave its stock back once, at its denial).
TEST(EstadoInutilizacao, ANumberTheAuthorityHoldsOrMayHoldIsNeitherAskedForNorRecorded)
{
    enum Estado { Autorizada, Denegada, Aguardando };
    struct Caso {
        Estado estado;
        const char* texto;
        const char* gravado;  // ok, processada after all
        double estoque;
    } casos[] = {{Autorizada, "NF 1/1: NF-e autorizada", "SS", 98},
                 {Denegada, "NF 1/1: NF-e denegada", "DS", 100},
                 {Aguardando, "NF 1/1: NF-e aguardando o retorno da SEFAZ", "NN", 98}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EstradaJanela e;
        DialogScript d;
        {
            frmsaida w;
            const QString chave = e.digita(w);
            if (c.estado == Denegada) {
                standin::RespostaEmissao r;
                r.cStat = "301";
                r.atraso = 70;
                e.monitor->DefinePadrao(r);
            }
            e.enviaEDesiste(w, d);
            if (c.estado == Autorizada)
                ASSERT_TRUE(e.respondeDepois(nfe::ArquivoAutorizado("062026", chave)));
            else if (c.estado == Denegada)
                ASSERT_TRUE(e.respondeDepois(nfe::ArquivoDenegado("062026", chave)));
            else
                e.monitor->Para();  // the monitor keeps the request
        }
        {
            Janela j("1");
            d.expectMsg(QString::fromUtf8(c.texto));
            const auto antes = d.messages().size();
            j.v.Command1_Click();
            ASSERT_EQ(d.messages().size(), antes + 1);
            EXPECT_TRUE(d.messages().back().prompt.contains("rejeição 241")) << d.messages().back().prompt.toStdString();
            EXPECT_EQ(j.v.List1->count(), 0);
            EXPECT_FALSE(fs::FileExists(nfe::inut::ArquivoPedido(Identificador("1"))));
        }
        // An accepted voiding filed anyway (another workstation, an earlier version).
        const QString mes = Var.PastaAutorizados + "062026/";
        ASSERT_TRUE(fs::CreateFolder(mes, true));
        ASSERT_TRUE(e.monitor->Grava(mes + Identificador("1") + "-ProcInutNfe.xml", Aceitacao("1")));
        e.reinicia(d);
        EXPECT_EQ(e.nota("ok || processada"), c.gravado);
        EXPECT_EQ(e.inst.estoque("7891"), c.estoque);
        EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from nf_dados where ok = 'I'").toInt(), 0);
    }
}

// Older releases recorded a batch in processing as status 105 and nothing else: such a number,
// its request no longer in the monitor's folders, is still waiting for the authority's answer and
// is neither offered for voiding nor asked for.
TEST(EstadoInutilizacao, AnOlderReleasesBatchInProcessingIsStillWaiting)
{
    EstradaJanela e;
    DialogScript d;
    QString chave;
    {
        frmsaida w;
        chave = e.digita(w);
        e.enviaEDesiste(w, d);
        e.monitor->Para();
    }
    for (const QString& arquivo : {Var.PastaEnvio + chave + "-nfe.xml", Var.PastaEnviados + "emprocessamento/" + chave + "-nfe.xml",
                                   Var.PastaAutorizados + "emprocessamento/" + chave + "-nfe.xml"})
        QFile::remove(fs::Resolve(arquivo));
    // The row as those releases left it: not authorised, not processed, status 105.
    e.inst.banco()->Execute("update nf_dados set st = '105' where nfnr = '1'");
    EXPECT_EQ(nfe::estado::LeSituacao(e.inst.banco(), "1", "1").estado, nfe::estado::Estado::Aguardando);
    Janela j("1");
    d.expectMsg(QStringLiteral("NF 1/1: NF-e aguardando o retorno da SEFAZ"));
    const auto antes = d.messages().size();
    j.v.Command1_Click();
    ASSERT_EQ(d.messages().size(), antes + 1);
    EXPECT_TRUE(d.messages().back().prompt.contains("rejeição 241")) << d.messages().back().prompt.toStdString();
    EXPECT_EQ(j.v.List1->count(), 0);
    EXPECT_FALSE(fs::FileExists(nfe::inut::ArquivoPedido(Identificador("1"))));
    EXPECT_EQ(e.nota("ok || processada"), "NN");
}

// The authority refuses the voiding (241: its number used) and an empty file sits where the
// accepted voiding would be filed: "Confirmar" records nothing. A homologation acceptance in
// production records nothing either.
TEST(EstadoInutilizacao, ConfirmarRecordsOnlyTheAuthoritysAcceptance)
{
    EstradaJanela e;
    DialogScript d;
    {
        frmsaida w;
        e.digita(w);
    }
    ASSERT_EQ(e.inst.estoque("7891"), 98);
    e.respostas->inutilizacao.cStat = "241";
    Janela j("1");
    // The number is used, not voided: the status query of its NF-e is offered.
    d.expectMsg("já foi utilizado por uma NF-e (rejeição 241): o número não foi inutilizado", dlg::vbNo);
    j.v.Command1_Click();
    ASSERT_TRUE(esperaAte([&] { return j.v.List1->count() > 2; }));
    EXPECT_EQ(j.v.List1->item(2)->text(), "241");
    const QString arquivo = nfe::inut::ArquivoConfirmacao(clk::Date(), j.v.IdInutilizacao);
    ASSERT_TRUE(fs::CreateFolder(QFileInfo(fs::Resolve(arquivo)).path(), true));
    ASSERT_TRUE(e.monitor->Grava(arquivo, QByteArray()));
    d.expectMsg("Erro! O XML de confirmação não traz a inutilização da NF 1/1 aceita pela SEFAZ!");
    j.v.Command2_Click();
    ASSERT_TRUE(e.monitor->Grava(arquivo, Aceitacao("1", "2")));
    Var.Ambiente = "1";
    d.expectMsg("Erro! O XML de confirmação não traz a inutilização da NF 1/1 aceita pela SEFAZ!");
    j.v.Command2_Click();
    Var.Ambiente = "2";
    EXPECT_FALSE(j.v.isUnloaded());
    EXPECT_EQ(e.nota("ok"), "N");
    EXPECT_EQ(e.inst.estoque("7891"), 98);
    EXPECT_EQ(e.inst.banco()->Scalar("select ok from nf_controle where nfnr = '1'").toString(), "N");
}

// Items written into a number before its header was saved (an order billed with F8 right after
// "Iniciar"): the number is begun. Voided, it gives the stock back; voided again, it is refused
// as voided (256) and gives nothing more.
TEST(EstadoInutilizacao, ItemsSavedBeforeTheHeaderAreGivenBackOnce)
{
    EstradaJanela e;
    DialogScript d;
    {
        frmsaida w;
        w.Load();
        Var.LayoutNota = "00";
        IniciaNotaNova(w);
        ASSERT_TRUE(e.fatura(EstradaJanela::aberta(w), 2).ok());
    }
    ASSERT_EQ(e.inst.itens(), 1);
    ASSERT_EQ(e.inst.banco()->Scalar("select count(*) from nf_dados").toInt(), 0);
    ASSERT_EQ(e.inst.estoque("7891"), 98);
    {
        Janela j("1");
        j.v.Command1_Click();
        ASSERT_TRUE(esperaAte([&] { return j.v.List1->count() > 2; }));
        d.expectMsg("Inutilização Concluída Com Sucesso!");
        j.v.Command2_Click();
    }
    EXPECT_EQ(e.nota("ok || processada || motivo"), "IINF Inutilizada");
    EXPECT_EQ(e.inst.estoque("7891"), 100);
    {
        Janela j("1");
        d.expectMsg("já inutilizado");
        j.v.Command1_Click();
        EXPECT_TRUE(d.messages().back().prompt.contains("rejeição 256"));
    }
    e.reinicia(d);  // the filed acceptance met again
    EXPECT_EQ(e.inst.estoque("7891"), 100);
}

// The emission queue keeps several numbers of a series open. Number 1 is voided and the window's
// wait given up, the authority accepting it later; number 2 is voided, its numbering row then put
// back open as the releases before the voiding closed it left it; 3 is keyed, 4 sent and still
// waiting. The next start closes 1 and 2 and only them: 3 and 4 stay open, as they were.
TEST(EstadoInutilizacao, TheStartClosesOnlyTheVoidedNumbersOfTheirSeries)
{
    EstradaJanela e;
    DialogScript d;
    Var.FormaEmissao = "1";
    for (int i = 0; i < 2; ++i) {
        frmsaida w;
        e.digita(w);
    }
    {
        Janela j("2");
        j.v.Command1_Click();
        ASSERT_TRUE(esperaAte([&] { return j.v.List1->count() > 2; }));
        d.expectMsg("Inutilização Concluída Com Sucesso!");
        j.v.Command2_Click();
    }
    ASSERT_EQ(e.nota("ok || processada", "2"), "II");
    e.inst.banco()->Execute("update nf_controle set ok = 'N', nmcli = 'Iniciada...Emitindo...' where nfnr = '2'");
    e.respostas->inutilizacao.atraso = 600;
    {
        Janela j("1");
        d.expectMsg("Tempo limite esgotado! Aguardar?", dlg::vbNo);
        j.v.Command1_Click();
    }
    e.relogio.Advance(600);
    e.monitor->Processa();
    ASSERT_EQ(e.nota("ok", "1"), "N");
    {
        frmsaida w;
        e.digita(w);
    }
    {
        frmsaida w;
        e.digita(w);
        e.enviaEDesiste(w, d);
    }
    e.monitor->Para();
    ASSERT_EQ(nfe::estado::LeSituacao(e.inst.banco(), "1", "4").estado, nfe::estado::Estado::Aguardando);
    const auto controle = [&](const char* numero) {
        return e.inst.banco()
            ->Scalar("select ok || '|' || nmcli from nf_controle where serie = '1' and nfnr = ?", {numero})
            .toString();
    };
    const QString aberta3 = controle("3"), aberta4 = controle("4");
    ASSERT_TRUE(aberta3.startsWith("N|")) << aberta3.toStdString();
    ASSERT_TRUE(aberta4.startsWith("N|")) << aberta4.toStdString();

    e.reinicia(d);
    EXPECT_EQ(controle("1"), "S|NF Inutilizada");
    EXPECT_EQ(controle("2"), "S|NF Inutilizada");
    EXPECT_EQ(controle("3"), aberta3);
    EXPECT_EQ(controle("4"), aberta4);
    EXPECT_EQ(e.nota("ok || processada", "1"), "II");
    EXPECT_EQ(nfe::estado::LeSituacao(e.inst.banco(), "1", "3").estado, nfe::estado::Estado::EmDigitacao);
    EXPECT_EQ(nfe::estado::LeSituacao(e.inst.banco(), "1", "4").estado, nfe::estado::Estado::Aguardando);
}

}  // namespace emissao
