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

// The authority's acceptance of that voiding, as the monitor files it once answered (now): with the
// day of its protocol.
QByteArray Aceitacao(const QString& n, const char* tpAmb = "2")
{
    return "<ProcInutNFe><inutNFe><infInut><tpAmb>" + QByteArray(tpAmb) + "</tpAmb><CNPJ>12345678000195</CNPJ>"
           "<serie>1</serie><nNFIni>" + n.toLatin1() + "</nNFIni><nNFFin>" + n.toLatin1() + "</nNFFin></infInut>"
           "</inutNFe><retInutNFe><infInut><tpAmb>" + QByteArray(tpAmb) + "</tpAmb><cStat>102</cStat>"
           "<CNPJ>12345678000195</CNPJ><serie>1</serie><nNFIni>" + n.toLatin1() + "</nNFIni><nNFFin>" +
           n.toLatin1() + "</nNFFin><dhRecbto>" + clk::Now().toString(Qt::ISODate).toLatin1() +
           "-03:00</dhRecbto><nProt>135260000000001</nProt></infInut></retInutNFe></ProcInutNFe>";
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

namespace emissao {

namespace {

// This company's voiding of number n of series 1 when the company is of state cUF and the clock
// in December 2026.
QString IdentificadorDezembro(const QString& cUF, const QString& n)
{
    return cUF + "26" "12345678000195" "55" "001" + n.rightJustified(9, u'0') + n.rightJustified(9, u'0');
}

qint64 ProximoNumero(const db::DatabasePtr& b)
{
    saida::NovoNumero n;
    n.serie = "1";
    n.dte = clk::Date();
    n.hora = QTime(10, 0);
    n.nmcli = "Iniciada...Emitindo...";
    n.operador = "MARIA";
    n.tipo = "NOTA FISCAL ELETRONICA";
    return nfe::estado::AbreNumero(b, n);
}

QString Controle(const db::DatabasePtr& b, const char* numero)
{
    return b->Scalar("select ok || '|' || nmcli from nf_controle where serie = '1' and nfnr = ?", {numero}).toString();
}

}  // namespace

// A company of Minas Gerais, December 2026. Number 1 of series 1, no invoice: its voiding handed
// over and its answer (none yet; the authority's refusal 241; the monitor's error report; the
// accepted voiding filed), read before the numbering reaches it or after. The numbering passes
// over the number while its voiding is out and once it is voided, and takes it once the voiding
// ended without voiding it; only a voided number's row says "NF Inutilizada", also when a
// refusal comes after the numbering passed it.
TEST(EstadoInutilizacao, TheNumberingPassesOverAVoidingOutAndClosesOnlyAVoidedNumberAsVoided)
{
    struct Caso {
        const char* resposta;  // "": none
        bool depois;           // read once the numbering reached the number
        qint64 proximo;        // what the next two invoices take
        qint64 seguinte;
        const char* linha;     // number 1's numbering row in the end
        // An invoice begun on number 1 before its voiding (its number taken, its header saved):
        // it waits with its voiding, its numbering row no longer open, and is open again once
        // the voiding ended without voiding the number.
        bool iniciada = false;
    } casos[] = {
        {"", false, 2, 3, "S|Inutilização Solicitada"},
        {"241", false, 1, 2, "N|Iniciada...Emitindo..."},
        {"erro", false, 1, 2, "N|Iniciada...Emitindo..."},
        {"102", false, 2, 3, "S|NF Inutilizada"},
        {"241", true, 2, 3, "S|Inutilização Solicitada"},
        {"erro", true, 2, 3, "S|Inutilização Solicitada"},
        {"102", true, 2, 3, "S|NF Inutilizada"},
        {"", false, 2, 3, "S|Inutilização Solicitada", true},
        {"erro", false, 2, 3, "N|Iniciada...Emitindo...", true},
        {"erro", true, 2, 3, "N|Iniciada...Emitindo...", true},
        {"102", true, 2, 3, "S|NF Inutilizada", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.resposta) + (c.depois ? " depois" : " antes") + (c.iniciada ? " iniciada" : ""));
        EstradaJanela e;
        e.relogio.Set(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        e.inst.banco()->Execute("update empresa set cdUF = '31'");
        const auto b = e.inst.banco();
        const QString id = IdentificadorDezembro("31", "1");
        if (c.iniciada) {
            ASSERT_EQ(ProximoNumero(b), 1);
            ASSERT_EQ(nfe::estado::RegistraDigitacao(b, "1", "1"), "");
        }
        ASSERT_EQ(nfe::inut::Entrega(b, "1", "1", id, [] { return QString(); }), "");
        if (c.iniciada) {
            EXPECT_EQ(Controle(b, "1"), QStringLiteral("S|Inutilização Solicitada"));
            EXPECT_EQ(nfe::inut::SituacaoDoNumero(b, "1", "1"), Situacao::Solicitada);
        }
        const auto responde = [&] {
            const QString r = QString::fromLatin1(c.resposta);
            if (r == "241") {
                ASSERT_TRUE(e.monitor->Grava(nfe::inut::ArquivoResposta(id),
                                            "Inutilizacao processada\r\n241;Rejeicao: Um numero da faixa ja foi "
                                            "utilizado;;2026-12-16T10:00:00\r\n"));
            } else if (r == "erro") {
                ASSERT_TRUE(e.monitor->Grava(nfe::inut::ArquivoErro(id), "Falha na conexao com a SEFAZ\r\n"));
            } else if (r == "102") {
                ASSERT_TRUE(e.monitor->Grava(nfe::inut::ArquivoConfirmacao(clk::Date(), id), Aceitacao("1")));
            }
            nfe::inut::RegistraRespostas(b, clk::Date());
        };
        if (!c.depois)
            responde();
        EXPECT_EQ(ProximoNumero(b), c.proximo);
        if (c.depois)
            responde();
        EXPECT_EQ(ProximoNumero(b), c.seguinte);
        EXPECT_EQ(Controle(b, "1"), QString::fromUtf8(c.linha));
        EXPECT_EQ(b->Scalar("select count(*) from nf_dados where serie = '1' and nfnr = '1' and ok = 'I'").toInt(),
                  QByteArray(c.resposta) == "102" ? 1 : 0);
    }
}

// The voiding of numbers ended, by state, day and environment: each state of the shipped list
// (AC, BA, SP) from 11/11/2026 in production and in homologation, not the day before; a state
// outside it (MG) never. A row whose homologation day comes first ends it there only.
TEST(EstadoInutilizacao, TheVoidingEndsInEachListedStateFromItsDayInEachEnvironment)
{
    const QDate dia(2026, 11, 11);
    struct Caso {
        const char* cUF;
        QDate data;
        const char* tpAmb;
        bool encerrada;
    } casos[] = {
        {"12", dia.addDays(-1), "1", false}, {"12", dia, "1", true}, {"12", dia.addDays(-1), "2", false}, {"12", dia, "2", true},
        {"29", dia.addDays(-1), "1", false}, {"29", dia, "1", true}, {"29", dia.addDays(-1), "2", false}, {"29", dia, "2", true},
        {"35", dia.addDays(-1), "1", false}, {"35", dia, "1", true}, {"35", dia.addDays(-1), "2", false}, {"35", dia, "2", true},
        {"35", QDate(9999, 12, 31), "1", true},
        {"31", dia, "1", false}, {"31", dia, "2", false}, {"31", QDate(9999, 12, 31), "2", false},
        {"", dia, "1", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.cUF) + " " + c.data.toString(Qt::ISODate).toStdString() + " " + c.tpAmb);
        const auto fim = nfe::inut::InutilizacaoEncerrada(c.cUF, c.data, c.tpAmb);
        ASSERT_EQ(fim.has_value(), c.encerrada);
        if (fim) {
            EXPECT_EQ(fim->cUF, c.cUF);
            EXPECT_TRUE(fim->fonte.contains("NT 2023.002 v1.02")) << fim->fonte.toStdString();
            EXPECT_TRUE(nfe::inut::AvisoInutilizacaoEncerrada(*fim, c.tpAmb).contains("em 11/11/2026"));
        }
    }
    EXPECT_EQ(nfe::inut::ServicosEncerrados().size(), 3);
    // Its own homologation day, a month before production.
    const auto tabela = nfe::inut::LeServicosEncerrados(
        "numero\traiz\tregra\tuf\tproducao\thomologacao\tfim\tfonte\r\n"
        "998\tinutNFe\tinutilizacao\tRJ\t01/02/2027\t01/01/2027\t\tATO DE TESTE\r\n"
        "679\tNFe\tBA02-35\tRJ\t01/01/2020\t01/01/2020\t\tOUTRA REGRA\r\n"
        "998\tinutNFe\tinutilizacao\tES\tsem data\t01/01/2027\t\tLINHA SEM DATA\r\n");
    ASSERT_EQ(tabela.size(), 1);
    EXPECT_FALSE(nfe::inut::InutilizacaoEncerrada("33", QDate(2026, 12, 31), "2", &tabela));
    EXPECT_TRUE(nfe::inut::InutilizacaoEncerrada("33", QDate(2027, 1, 1), "2", &tabela));
    EXPECT_FALSE(nfe::inut::InutilizacaoEncerrada("33", QDate(2027, 1, 31), "1", &tabela));
    EXPECT_TRUE(nfe::inut::InutilizacaoEncerrada("33", QDate(2027, 2, 1), "1", &tabela));
    EXPECT_FALSE(nfe::inut::InutilizacaoEncerrada("32", QDate(2027, 6, 1), "2", &tabela));
}

// Number 1 voided (CONFIRMAR records it) while number 2, the next of the numbering, holds an
// invoice keyed on it (its header saved, by hand or by the mirror import) that is not voided:
// begun, or handed over and waiting. The numbering closes 1 as voided and leaves 2 alone: no row
// of it is written, its invoice keeps its state.
TEST(EstadoInutilizacao, TheNumberingClosesNoNextInvoiceThatIsNotVoided)
{
    for (const bool entregue : {false, true}) {
        SCOPED_TRACE(entregue ? "entregue" : "iniciada");
        EstradaJanela e;
        e.relogio.Set(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
        const auto b = e.inst.banco();
        ASSERT_EQ(nfe::estado::RegistraDigitacao(b, "1", "2"), "");
        if (entregue) {
            ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "2", 1, {}));
        }
        const auto antes = nfe::estado::LeSituacao(b, "1", "2").estado;
        ASSERT_EQ(nfe::inut::Registra(b, "1", "1", clk::Date()), "");
        EXPECT_EQ(Controle(b, "1"), QStringLiteral("S|NF Inutilizada"));
        EXPECT_EQ(Controle(b, "2"), QString());
        EXPECT_EQ(nfe::estado::LeSituacao(b, "1", "2").estado, antes);
        EXPECT_EQ(b->Scalar("select count(*) from nf_dados where serie = '1' and nfnr = '2' and ok = 'I'").toInt(), 0);
    }
}

// A company of São Paulo, whose authority ended the voiding on 11/11/2026. Number 1 voided on
// 10/11 (with nothing on it, or with an invoice begun), never answered. On 12/11 the way out of
// that wait: the number recorded as not used, naming the request (or, for the begun invoice, the
// invoice open again); the request's answer landing on 13/11 recorded as the authority gave it,
// with the clerk's notice: accepted (the archive; 563 the range already voided) the number is
// voided; refused (252) or reported by the monitor it stays as the clerk left it; nothing at all
// changes nothing. Before the service ended nothing is given up.
TEST(EstadoInutilizacao, AVoidingTheStateNoLongerAnswersIsGivenUpAndItsLateAnswerRecorded)
{
    struct Caso {
        const char* resposta;   // "": none; "arquivo": the acceptance filed; "563", "252", "erro"
        bool iniciada;
        Situacao depois;        // the number once the answer is read
        const char* aviso;      // the notice ("": none)
    } casos[] = {
        {"", false, Situacao::NaoUtilizado, ""},
        {"arquivo", false, Situacao::Inutilizada, "a SEFAZ inutilizou o número"},
        {"563", false, Situacao::Inutilizada, "deixou de ser um número não utilizado"},
        {"252", false, Situacao::NaoUtilizado, "foi recusado pela SEFAZ (rejeição 252)"},
        {"erro", false, Situacao::NaoUtilizado, "continua registrado como não utilizado"},
        {"", true, Situacao::Iniciada, ""},
        {"arquivo", true, Situacao::Inutilizada, "a NF-e iniciada nele foi descartada"},
        {"erro", true, Situacao::Iniciada, "voltou com erro do monitor"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.resposta) + (c.iniciada ? " iniciada" : ""));
        EstradaJanela e;
        e.relogio.Set(QDateTime(QDate(2026, 11, 10), QTime(10, 0)));
        const auto b = e.inst.banco();
        const QString id = Identificador("1");
        if (c.iniciada) {
            ASSERT_EQ(ProximoNumero(b), 1);
            ASSERT_EQ(nfe::estado::RegistraDigitacao(b, "1", "1"), "");
        }
        ASSERT_EQ(nfe::inut::Entrega(b, "1", "1", id, [] { return QString(); }), "");
        // Before the end the voiding is still answered: nothing is given up.
        EXPECT_FALSE(nfe::inut::RegistraNaoUtilizado(b, "1", "1", clk::Date(), "MARIA").isEmpty());
        e.relogio.Set(QDateTime(QDate(2026, 11, 12), QTime(10, 0)));
        const auto espera = nfe::inut::EsperaSemRetorno(*b, "1", "1");
        ASSERT_TRUE(espera);
        EXPECT_EQ(espera->iniciada, c.iniciada);
        bool retomada = false;
        ASSERT_EQ(nfe::inut::RegistraNaoUtilizado(b, "1", "1", clk::Date(), "MARIA", &retomada), "");
        EXPECT_EQ(retomada, c.iniciada);
        EXPECT_EQ(nfe::inut::SituacaoDoNumero(b, "1", "1"), c.iniciada ? Situacao::Iniciada : Situacao::NaoUtilizado);
        EXPECT_EQ(b->Scalar("select count(*) from nf_entregas where desfecho is null").toInt(), 0);
        EXPECT_EQ(b->Scalar("select count(*) from nf_nao_utilizados n join nf_entregas e on e.copia = n.pedido "
                            "where n.nfnr = '1' and n.motivo like ?",
                            {"%" + id + "%"})
                      .toInt(),
                  c.iniciada ? 0 : 1);
        if (c.iniciada) {
            EXPECT_EQ(Controle(b, "1"), QStringLiteral("N|Iniciada...Emitindo..."));
        }
        // The number is passed over by the numbering (given up), or is the begun invoice's.
        EXPECT_EQ(ProximoNumero(b), 2);

        e.relogio.Set(QDateTime(QDate(2026, 11, 13), QTime(10, 0)));
        const QString r = QString::fromLatin1(c.resposta);
        QString arquivo;
        QByteArray conteudo;
        if (r == "arquivo") {
            arquivo = nfe::inut::ArquivoConfirmacao(QDate(2026, 11, 10), id);
            conteudo = Aceitacao("1");
        } else if (r == "erro") {
            arquivo = nfe::inut::ArquivoErro(id);
            conteudo = "Falha na conexao com a SEFAZ\r\n";
        } else if (!r.isEmpty()) {
            arquivo = nfe::inut::ArquivoResposta(id);
            conteudo = "Inutilizacao processada\r\n" + r.toLatin1() + ";Rejeicao;;2026-11-13T10:00:00\r\n";
        }
        if (!arquivo.isEmpty()) {
            ASSERT_TRUE(e.monitor->Grava(arquivo, conteudo));
        }
        nfe::inut::RegistraRespostas(b, clk::Date());
        EXPECT_EQ(nfe::inut::SituacaoDoNumero(b, "1", "1"), c.depois);
        const QStringList avisos = nfe::estado::AvisosNaoMostrados(b);
        if (!*c.aviso) {
            EXPECT_TRUE(avisos.isEmpty()) << avisos.join(" / ").toStdString();
        } else {
            ASSERT_EQ(avisos.size(), 1);
            EXPECT_TRUE(avisos.at(0).contains(QString::fromUtf8(c.aviso))) << avisos.at(0).toStdString();
        }
        EXPECT_EQ(b->Scalar("select count(*) from nf_nao_utilizados").toInt(), c.depois == Situacao::NaoUtilizado ? 1 : 0);
        if (c.depois == Situacao::Inutilizada) {
            EXPECT_EQ(Controle(b, "1"), QStringLiteral("S|NF Inutilizada"));
        }
        // Read once: read again, nothing more is recorded nor told.
        nfe::inut::RegistraRespostas(b, clk::Date());
        EXPECT_TRUE(nfe::estado::AvisosNaoMostrados(b).isEmpty());
    }
}

// Only a number nothing was written on, or one whose voiding is out, is given up; one given up is
// neither voided nor given up again.
TEST(EstadoInutilizacao, OnlyAFreeNumberIsGivenUp)
{
    struct Caso {
        Situacao s;
        Acao a;
        const char* texto;  // "": allowed
    } casos[] = {
        {Situacao::Livre, Acao::Abandonar, ""},
        {Situacao::Iniciada, Acao::Abandonar, "há uma NF-e iniciada neste número"},
        // Asked only where the state ended the service: the way out of a voiding it answers no more.
        {Situacao::Solicitada, Acao::Abandonar, ""},
        {Situacao::Aguardando, Acao::Abandonar, "rejeição 241"},
        {Situacao::Autorizada, Acao::Abandonar, "rejeição 241"},
        {Situacao::Inutilizada, Acao::Abandonar, "rejeição 256"},
        {Situacao::NaoUtilizado, Acao::Abandonar, "registrado como não utilizado"},
        {Situacao::NaoUtilizado, Acao::Solicitar, "registrado como não utilizado"},
        {Situacao::NaoUtilizado, Acao::Registrar, "registrado como não utilizado"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.s)) + "/" + std::to_string(static_cast<int>(c.a)));
        const QString r = nfe::inut::Permite(c.s, c.a, "1", "5");
        if (!*c.texto) {
            EXPECT_TRUE(r.isEmpty()) << r.toStdString();
            continue;
        }
        EXPECT_TRUE(r.startsWith("NF 1/5: ")) << r.toStdString();
        EXPECT_TRUE(r.contains(QString::fromUtf8(c.texto))) << r.toStdString();
    }
}

}  // namespace emissao
