// The owners of the manifest's and the CT-e's state: every state against every action, and the
// roads that ask them (the transmission, closing, cancellation and letter windows, the
// manifest's documents, the history list and the start), with the state built by the windows
// and the monitor stand-in.
#include "cte_fixture.h"
#include "cte_xml_apoio.h"
#include "mdfe_eventos_apoio.h"
#include "mdfe_transmissao_apoio.h"
#include "segunda_estacao_apoio.h"

#include "nfe/acoes_nfe.h"
#include "nfe/cancelamento.h"
#include "nfe/entregas_nfe.h"
#include "nfe/monitor_pastas.h"
#include "nfe/registro_emissao.h"
#include "platform/text.h"
#include "standin_uninfe_mdfe.h"
#include "transport/cte_entrada.h"

#include "standin_uninfe_demo.h"
#include "support/planos_consulta.h"
#include "support/qt_env.h"
#include "transport/estado_cte.h"
#include "transport/frmCTE_GeraXML.h"
#include "standin_uninfe_cte.h"
#include "transport/frmCTe_Cancela.h"
#include "transport/frmMDF_Cancela.h"
#include "transport/frmMDF_EMSS.h"
#include "standin_uninfe_cte_eventos.h"
#include "transport/frmMDF_Encerra.h"
#include "transport/frmMDF_Reimp.h"
#include "transport/manifesto.h"
#include "registers/gradeproduto.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using transporte::Acao;

struct Esperado {
    bool permitida;
    const char* regra;
};

// One row per state, one column per action in the order of Acoes.
const std::vector<Acao> kAcoes{Acao::Alterar, Acao::Transmitir, Acao::Reenviar,  Acao::Imprimir,
                               Acao::Cancelar, Acao::Corrigir,  Acao::Encerrar, Acao::IncluirNfe};
constexpr Esperado S{true, ""};

TEST(EstadoManifesto, CadaEstadoCadaAcao)
{
    const std::vector<std::pair<mdfe::Estado, std::vector<Esperado>>> tabela{
        {mdfe::Estado::Digitacao, {S, S, S, {false, ""}, {false, "217"}, {false, ""}, {false, "217"}, S}},
        {mdfe::Estado::Aguardando,
         {{false, "204"}, {false, "204"}, S, {false, ""}, {false, "217"}, {false, ""}, {false, "217"}, {false, "204"}}},
        {mdfe::Estado::Autorizado, {{false, "204"}, {false, "204"}, S, S, S, {false, ""}, S, {false, "204"}}},
        {mdfe::Estado::Encerrado,
         {{false, "609"}, {false, "609"}, S, S, {false, "609"}, {false, ""}, {false, "609"}, {false, "609"}}},
        {mdfe::Estado::Cancelado,
         {{false, "218"}, {false, "218"}, {false, "218"}, S, {false, "218"}, {false, ""}, {false, "218"},
          {false, "218"}}},
    };
    for (const auto& [estado, linha] : tabela) {
        for (size_t i = 0; i < kAcoes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "estado " << int(estado) << " acao " << i);
            const auto p = mdfe::Permite(estado, kAcoes[i]);
            EXPECT_EQ(p.permitida, linha[i].permitida);
            EXPECT_EQ(p.regra, QString::fromLatin1(linha[i].regra));
            // A refusal says why in the clerk's words, and names the rule when there is one.
            EXPECT_EQ(p.mensagem.isEmpty(), p.permitida);
            if (!p.regra.isEmpty()) {
                EXPECT_TRUE(p.Texto().contains("Rejeição " + p.regra)) << p.Texto().toStdString();
            }
        }
    }
}

TEST(EstadoConhecimento, CadaEstadoCadaAcao)
{
    const std::vector<std::pair<cte::Estado, std::vector<Esperado>>> tabela{
        {cte::Estado::Digitacao, {S, S, S, {false, ""}, {false, "217"}, {false, "217"}, {false, ""}, S}},
        {cte::Estado::Aguardando,
         {{false, "204"}, {false, "204"}, S, {false, ""}, {false, "217"}, {false, "217"}, {false, ""}, {false, "204"}}},
        {cte::Estado::Autorizado, {{false, "204"}, {false, "204"}, S, S, S, S, {false, ""}, {false, "204"}}},
        {cte::Estado::Cancelado,
         {{false, "218"}, {false, "218"}, {false, "218"}, S, {false, "218"}, {false, "218"}, {false, ""},
          {false, "218"}}},
    };
    for (const auto& [estado, linha] : tabela) {
        for (size_t i = 0; i < kAcoes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "estado " << int(estado) << " acao " << i);
            const auto p = cte::Permite(estado, kAcoes[i]);
            EXPECT_EQ(p.permitida, linha[i].permitida);
            EXPECT_EQ(p.regra, QString::fromLatin1(linha[i].regra));
            EXPECT_EQ(p.mensagem.isEmpty(), p.permitida);
        }
    }
}

// An event handed over and not answered is a state of its own: while it is out, the same event
// is refused as the authority's duplicate (631) and any other event of the document as well; the
// other actions answer as the document's state does. Rows: the document's state and the event out.
TEST(EstadoTransporte, EventoEntregueSemRespostaCadaAcao)
{
    const std::vector<Acao> acoes{Acao::Cancelar, Acao::Encerrar, Acao::Corrigir, Acao::Imprimir, Acao::Reenviar};
    // The program's own refusals: nothing was sent, so no rule of the authority's is named.
    const Esperado nDup{false, ""}, nOutro{false, ""};
    struct Linha {
        const char* nome;
        std::function<transporte::Permissao(Acao)> permite;
        std::vector<Esperado> esperado;  // in the order of acoes
    };
    const QString canc = transporte::kPedidoCancelamento, enc = transporte::kPedidoEncerramento,
                  carta = transporte::kPedidoCarta;
    const std::vector<Linha> tabela{
        {"MDF-e autorizado, nada fora", [](Acao a) { return mdfe::Permite(mdfe::Estado::Autorizado, a, {}); },
         {S, S, {false, ""}, S, S}},
        {"MDF-e autorizado, cancelamento fora",
         [&](Acao a) { return mdfe::Permite(mdfe::Estado::Autorizado, a, canc); }, {nDup, nOutro, {false, ""}, S, S}},
        {"MDF-e autorizado, encerramento fora",
         [&](Acao a) { return mdfe::Permite(mdfe::Estado::Autorizado, a, enc); }, {nOutro, nDup, {false, ""}, S, S}},
        // Closed meanwhile: the state's own refusal comes first.
        {"MDF-e encerrado, cancelamento fora",
         [&](Acao a) { return mdfe::Permite(mdfe::Estado::Encerrado, a, canc); },
         {{false, "609"}, {false, "609"}, {false, ""}, S, S}},
        {"CT-e autorizado, nada fora", [](Acao a) { return cte::Permite(cte::Estado::Autorizado, a, {}); },
         {S, {false, ""}, S, S, S}},
        {"CT-e autorizado, cancelamento fora", [&](Acao a) { return cte::Permite(cte::Estado::Autorizado, a, canc); },
         {nDup, {false, ""}, nOutro, S, S}},
        {"CT-e autorizado, carta fora", [&](Acao a) { return cte::Permite(cte::Estado::Autorizado, a, carta); },
         {nOutro, {false, ""}, nDup, S, S}},
        {"CT-e cancelado, carta fora", [&](Acao a) { return cte::Permite(cte::Estado::Cancelado, a, carta); },
         {{false, "218"}, {false, ""}, {false, "218"}, S, {false, "218"}}},
    };
    for (const Linha& l : tabela) {
        for (size_t i = 0; i < acoes.size(); ++i) {
            SCOPED_TRACE(testing::Message() << l.nome << " acao " << i);
            const auto p = l.permite(acoes[i]);
            EXPECT_EQ(p.permitida, l.esperado[i].permitida) << p.Texto().toStdString();
            EXPECT_EQ(p.regra, QString::fromLatin1(l.esperado[i].regra));
            EXPECT_EQ(p.mensagem.isEmpty(), p.permitida);
        }
    }
    // The refusal names the event out and the way on.
    const auto p = mdfe::Permite(mdfe::Estado::Autorizado, Acao::Encerrar, canc);
    EXPECT_TRUE(p.mensagem.startsWith(QString::fromUtf8("O cancelamento do MDF-e foi enviado e aguarda o retorno da SEFAZ!")))
        << p.mensagem.toStdString();
    EXPECT_TRUE(p.mensagem.contains(QString::fromUtf8("Consulte a situação do MDF-e")));
}

// A filed copy records an authorisation only when it is this key's protocol, of this company
// and its environment, accepting.
TEST(EstadoManifesto, ProtocoloDestaChaveEmpresaEAmbiente)
{
    MdfeXmlInstall inst;
    const QString chave = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "7");
    const QString outra = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "8");
    const QString deOutroCnpj = *mdfe::ChaveMdf("35", "24681357000140", QDate(2026, 5, 12), "1", "7");
    const QString arquivo = inst.root() + "copia.xml";
    auto copia = [&](const QString& ch, const QString& cStat, const QString& tpAmb) {
        const QByteArray texto = "<MDFe><infMDFe><ide><tpAmb>" + tpAmb.toLatin1() + "</tpAmb></ide></infMDFe></MDFe>";
        ASSERT_TRUE(text::WriteFileAtomic(arquivo, standin::MdfeProcessado(texto, ch, cStat, "x", "935260000012345")));
    };
    const QString cnpj = MdfeInstall::kCnpjEmitente;
    copia(chave, "100", "2");
    EXPECT_TRUE(transporte::ProtocoloAutoriza(arquivo, "chMDFe", chave, cnpj));
    EXPECT_FALSE(transporte::ProtocoloAutoriza(arquivo, "chMDFe", outra, cnpj));  // another key's copy
    copia(chave, "539", "2");
    EXPECT_FALSE(transporte::ProtocoloAutoriza(arquivo, "chMDFe", chave, cnpj));
    copia(chave, "100", "1");  // production copy under a homologation company
    EXPECT_FALSE(transporte::ProtocoloAutoriza(arquivo, "chMDFe", chave, cnpj));
    copia(deOutroCnpj, "100", "2");
    EXPECT_FALSE(transporte::ProtocoloAutoriza(arquivo, "chMDFe", deOutroCnpj, cnpj));
    ASSERT_TRUE(text::WriteFileAtomic(arquivo, ""));
    EXPECT_FALSE(transporte::ProtocoloAutoriza(arquivo, "chMDFe", chave, cnpj));
}

class EstadoManifestoJanelas : public ::testing::Test {
protected:
    EstadoManifestoJanelas()
    {
        janelas::Registra("frmMDF_Encerra", janelas::Modal<frmMDF_Encerra>());
        eventos = standin::RegistraEventosMdfe(*e.monitor);
    }
    ~EstadoManifestoJanelas() override
    {
        Var.SerieDocumento.clear();
        Var.NumeroDocumento.clear();
    }
    // Manifest 1 saved by the entry window's tables and issued through the transmission window.
    QString autoriza()
    {
        const QString chave = e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
        e.inst.documento("1", MdfeInstall::Chave("1", "20"), "41PR", "06902CURITIBA", 10, 1);
        abreTransmissao();
        EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
        return chave;
    }
    void abreTransmissao()
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        Var.ModoGeracaoXml = "N";
        Var.ProcessoConcluido = "N";
        e.dialogs.onModal<frmMDF_XML>([](frmMDF_XML&) { return 0; });
        janelas::Abre("frmMDF_XML");
    }
    QString coluna(const QString& c) const
    {
        return e.inst.banco()->Scalar("select " + c + " from mdf where serie = '1' and mdfnr = '1'").toString();
    }
    // The closing window's request, answered by the stand-in.
    // The messages after SOLICITAR with their answers; none: "Confirma?" answered Yes.
    void encerra(const std::vector<std::pair<QString, int>>& mensagens = {{"Confirma?", dlg::vbYes}})
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        frmMDF_Encerra w;
        ASSERT_TRUE(w.Load());
        w.txtnProt->setText(mdfe::ProtocoloAutorizado(QDate(2026, 5, 12), chaveDe("1")));
        for (const auto& [m, r] : mensagens)
            e.dialogs.expectMsg(m, r);
        w.Command1_Click();
    }
    void cancela(const QStringList& mensagens = {})
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        w.txtnProt->setText(mdfe::ProtocoloAutorizado(QDate(2026, 5, 12), chaveDe("1")));
        w.txtMotivo->setText("CARGA DEVOLVIDA PELO CLIENTE ANTES DA SAIDA");
        if (mensagens.isEmpty())
            e.dialogs.expectMsg("Confirma?", dlg::vbYes);
        for (const QString& m : mensagens)
            e.dialogs.expectMsg(m);
        w.Command1_Click();
    }
    static QString chaveDe(const QString& n)
    {
        return *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", n);
    }

    MdfeTransmissaoEstrada e;
    std::shared_ptr<standin::RespostasEventosMdfe> eventos;
};

// The manifest's cancellation is handed over; the monitor lets it out of processing before the
// authority answers and the clerk gives the wait up. While it is out a second cancellation and a
// closing are refused, and nothing more is handed over; its late registration is then recorded.
TEST_F(EstadoManifestoJanelas, ASecondEventWhileTheCancellationIsOutIsRefused)
{
    const QString chave = autoriza();
    eventos->cancelamento.atraso = 1000;
    eventos->cancelamento.liberaApos = 0;
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        w.txtnProt->setText(mdfe::ProtocoloAutorizado(QDate(2026, 5, 12), chave));
        w.txtMotivo->setText("CARGA DEVOLVIDA PELO CLIENTE ANTES DA SAIDA");
        e.dialogs.expectMsg("Confirma?", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
        w.Command1_Click();
    }
    e.dialogs.verify();
    EXPECT_TRUE(fs::ListFiles(e.inst.pastas.envio).isEmpty());
    EXPECT_TRUE(fs::ListFiles(e.inst.pastas.enviados + "EmProcessamento/").isEmpty());
    const QString fora = QString::fromUtf8("O cancelamento do MDF-e foi enviado e aguarda o retorno da SEFAZ!");
    {
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        EXPECT_FALSE(w.Command1->isEnabled());  // not offered
        w.txtnProt->setText(mdfe::ProtocoloAutorizado(QDate(2026, 5, 12), chave));
        w.txtMotivo->setText("CARGA DEVOLVIDA PELO CLIENTE ANTES DA SAIDA");
        e.dialogs.expectMsg(fora);
        w.Command1_Click();
        EXPECT_FALSE(e.dialogs.messages().back().prompt.contains(QString::fromUtf8("Rejeição 631")));
        EXPECT_TRUE(e.dialogs.messages().back().prompt.contains(QString::fromUtf8("Recusa do sistema")));
    }
    encerra({{fora, dlg::vbOK}});
    e.dialogs.verify();
    EXPECT_TRUE(fs::ListFiles(e.inst.pastas.envio).isEmpty());
    EXPECT_EQ(coluna("ok"), "S");

    // The authority registers it late: recorded from its archive, the manifest is cancelled.
    e.relogio.Advance(1000);
    e.monitor->Processa();
    EXPECT_EQ(mdfe::EstadoDoManifesto(*e.inst.banco(), "1", "1"), mdfe::Estado::Cancelado);
    EXPECT_EQ(transporte::EventoPendente(*e.inst.banco(), chave), "");
}

// An empty copy under the authorised name is no authorisation: the manifest stays open, for
// the transmission window and for the list that records copies filed after the wait.
TEST_F(EstadoManifestoJanelas, CopiaVaziaNaoAutoriza)
{
    const QString chave = e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
    e.inst.documento("1", MdfeInstall::Chave("1", "20"), "41PR", "06902CURITIBA", 10, 1);
    e.resposta->responde = false;
    fs::CreateFolder(e.inst.pastas.autorizados + "052026", true);
    ASSERT_TRUE(text::WriteFileAtomic(e.inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml", ""));
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    abreTransmissao();
    EXPECT_EQ(Var.ProcessoConcluido, "N");
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
    EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "N");
    EXPECT_EQ(mdfe::RegistraManifestosAutorizados(*e.inst.banco()), 0);
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
}

// Closed once through the window: a second closing and a cancellation are refused before any
// request leaves, naming the rule; the manifest stays authorised and closed.
TEST_F(EstadoManifestoJanelas, EncerradoNaoEncerraNemCancelaDeNovo)
{
    const QString chave = autoriza();
    encerra();
    EXPECT_EQ(coluna("openc"), "S");
    ASSERT_EQ(mdfe::EstadoDoManifesto(*e.inst.banco(), "1", "1"), mdfe::Estado::Encerrado);
    const int pedidos = e.monitor->atendidos().size();
    encerra({{"MDF-e já encerrado! O encerramento não pode ser pedido de novo.", dlg::vbOK}});
    cancela({"MDF-e encerrado! Não pode ser cancelado."});
    EXPECT_EQ(e.monitor->atendidos().size(), pedidos);  // nothing reached the monitor
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + mdfe::ArquivoPedidoCancelamento(chave)));
    EXPECT_EQ(coluna("ok") + coluna("openc"), "SS");
    EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("Rejeição 609"));
}

TEST_F(EstadoManifestoJanelas, CanceladoNaoEncerra)
{
    autoriza();
    cancela();
    ASSERT_EQ(coluna("ok"), "C");
    const int pedidos = e.monitor->atendidos().size();
    encerra({{"MDF-e cancelado! Não pode ser encerrado.", dlg::vbOK}});
    EXPECT_EQ(e.monitor->atendidos().size(), pedidos);
    EXPECT_EQ(coluna("ok") + "|" + coluna("openc"), "C|");
    EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("Rejeição 218"));
}

// The history's recovery asks the owner: a cancelled manifest is not asked for again.
TEST_F(EstadoManifestoJanelas, CanceladoNaoERecuperado)
{
    autoriza();
    cancela();
    ASSERT_EQ(coluna("ok"), "C");
    int aberturas = 0;
    janelas::Registra("frmMDF_XML", [&aberturas] { ++aberturas; });
    frmMDF_Reimp w;
    ASSERT_TRUE(w.Load());
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    w.DBGrid1->setCurrentCell(0, 0);
    e.dialogs.expectMsg(Q("MDF-e Cancelado! Não há o que recuperar."));
    w.Command6_Click();
    EXPECT_EQ(aberturas, 0);
    EXPECT_EQ(coluna("ok"), "C");
}

// A manifest begins where its number is taken: the number box and then the header's first save
// are opened by the owner, in typing; once its request waits in the monitor's folder, a save of
// its header is refused by the owner (204), writing nothing, whatever window was left open.
TEST_F(EstadoManifestoJanelas, NumeroTomadoComecaEmDigitacaoEEsperandoNaoSeReescreve)
{
    auto banco = e.inst.banco();
    ASSERT_EQ(mdfe::TomaNumeroMdf(banco, "1", "ANA", QDateTime(QDate(2026, 5, 12), QTime(9, 0))), 1);
    EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "N");
    EXPECT_FALSE(mdfe::EstadoDoManifesto(*banco, "1", "1"));
    EXPECT_TRUE(mdfe::PermiteManifesto(*banco, "1", "1", mdfe::Acao::Transmitir).permitida);

    const QVariantMap cabecalho = MdfeXmlInstall::Cabecalho("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
    ASSERT_TRUE(mdfe::GravaCabecalho(banco, "1", "1", cabecalho).permitida);
    EXPECT_EQ(coluna("ok"), "N");
    EXPECT_EQ(mdfe::EstadoDoManifesto(*banco, "1", "1"), mdfe::Estado::Digitacao);
    e.inst.linha("mdfufper", {{"serie", "1"}, {"mdfnr", "1"}, {"ufper", "PR"}});
    e.inst.linha("MDFmot", {{"serie", "1"}, {"mdfnr", "1"}, {"cpf", "123.456.789-09"}, {"nmmot", "JOSE DA SILVA"}});
    e.inst.documento("1", MdfeInstall::Chave("1", "20"), "41PR", "06902CURITIBA", 10, 1);

    e.monitor->Para();  // the monitor is slow to take the request up
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    abreTransmissao();
    ASSERT_EQ(mdfe::EstadoDoManifesto(*banco, "1", "1"), mdfe::Estado::Aguardando);
    const auto p = mdfe::GravaCabecalho(banco, "1", "1", {{"placa", "XYZ9E87"}});
    EXPECT_FALSE(p.permitida);
    EXPECT_EQ(p.regra, "204");
    EXPECT_TRUE(p.mensagem.contains("aguardando o retorno da SEFAZ")) << p.mensagem.toStdString();
    EXPECT_EQ(coluna("placa"), "ABC1D23");
    EXPECT_EQ(coluna("ok"), "N");
}

// The history offers a cancellation or a closing only where the owner allows it, and asks it
// again when pressed; the closing window opened on a cancelled or closed manifest shows why and
// offers no SOLICITAR; the pending-closing list leaves both out.
TEST_F(EstadoManifestoJanelas, EncerramentoECancelamentoSoOferecidosAoAutorizadoAberto)
{
    int aberturas = 0;
    autoriza();
    struct Caso {
        const char* nome;
        std::function<void()> leva;  // to the state, through the windows
        bool cancelar, encerrar;
        const char* recusaEncerrar;  // the closing window's reason, nullptr when offered
    };
    const Caso casos[] = {
        {"autorizado e aberto", [] {}, true, true, nullptr},
        {"cancelado", [&] { cancela(); }, false, false, "MDF-e cancelado! Não pode ser encerrado."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.leva();
        {
            Var.SerieDocumento = "1";
            Var.NumeroDocumento = "1";
            frmMDF_Encerra w;
            ASSERT_TRUE(w.Load());
            EXPECT_EQ(w.Command1->isEnabled(), c.recusaEncerrar == nullptr);
            const QStringList linhas = MdfeTransmissaoEstrada::Linhas(w.List1);
            if (c.recusaEncerrar) {
                EXPECT_TRUE(linhas.contains(Q(c.recusaEncerrar))) << linhas.join("|").toStdString();
                EXPECT_TRUE(linhas.contains(Q("(Rejeição 218 da SEFAZ)")));
            }
        }
        janelas::Registra("frmMDF_Encerra", [&aberturas] { ++aberturas; });
        janelas::Registra("frmMDF_Cancela", [&aberturas] { ++aberturas; });
        frmMDF_Reimp h;
        ASSERT_TRUE(h.Load());
        ASSERT_EQ(h.DBGrid1->rowCount(), 1);
        h.DBGrid1->setCurrentCell(0, 0);
        EXPECT_TRUE(h.Command1->isEnabled());
        EXPECT_EQ(h.Command4->isEnabled(), c.cancelar);
        EXPECT_EQ(h.Command8->isEnabled(), c.encerrar);
        e.dialogs.queueInput("3");
        h.Command7_Click();
        EXPECT_EQ(h.DBGrid1->rowCount(), c.encerrar ? 1 : 0);
        janelas::Registra("frmMDF_Encerra", janelas::Modal<frmMDF_Encerra>());
        janelas::Registra("frmMDF_Cancela", janelas::Modal<frmMDF_Cancela>());
    }
    // Pressed on the cancelled manifest all the same: asked, refused, nothing opened.
    frmMDF_Reimp h;
    ASSERT_TRUE(h.Load());
    janelas::Registra("frmMDF_Encerra", [&aberturas] { ++aberturas; });
    janelas::Registra("frmMDF_Cancela", [&aberturas] { ++aberturas; });
    h.DBGrid1->setCurrentCell(0, 0);
    e.dialogs.expectMsg(Q("MDF-e cancelado! Não pode ser encerrado."));
    h.Command8_Click();
    e.dialogs.expectMsg(Q("MDF-e já cancelado! O cancelamento não pode ser pedido de novo."));
    h.Command4_Click();
    EXPECT_EQ(aberturas, 0);
    EXPECT_EQ(coluna("ok"), "C");
}

// The cancellation's and the closing's protocol is the authorisation's: both windows fill it
// from the authorised copy, and one typed over it is refused before the monitor's folder, naming
// the box (222); the manifest stays authorised and open.
TEST_F(EstadoManifestoJanelas, ProtocoloDigitadoSobreODaCopiaRecusado)
{
    const QString chave = autoriza();
    const QString doCopia = mdfe::ProtocoloAutorizado(QDate(2026, 5, 12), chave);
    ASSERT_EQ(doCopia.size(), 15);
    const QString digitado = doCopia.left(10) + (doCopia.right(5) == "99999" ? "11111" : "99999");
    const int pedidos = e.monitor->atendidos().size();
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "1";
    {
        frmMDF_Cancela w;
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(w.txtnProt->text(), doCopia);
        w.txtnProt->setText(digitado);
        w.txtMotivo->setText("CARGA DEVOLVIDA PELO CLIENTE ANTES DA SAIDA");
        e.dialogs.expectMsg("Confirma?", dlg::vbYes);
        e.dialogs.expectMsg("\"Protocolo No\" " + digitado);
        w.Command1_Click();
        EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("222"));
    }
    {
        frmMDF_Encerra w;
        ASSERT_TRUE(w.Load());
        EXPECT_EQ(w.txtnProt->text(), doCopia);
        w.txtnProt->setText(digitado);
        e.dialogs.expectMsg("Confirma?", dlg::vbYes);
        e.dialogs.expectMsg("\"Protocolo No\" " + digitado);
        w.Command1_Click();
        EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("222"));
    }
    EXPECT_EQ(e.monitor->atendidos().size(), pedidos);
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + mdfe::ArquivoPedidoCancelamento(chave)));
    EXPECT_EQ(coluna("ok") + "|" + coluna("openc"), "S|");
}

// An empty file under the closing archive's name is no closing: the window does not record it,
// nor does the history list nor the start.
TEST_F(EstadoManifestoJanelas, ArquivoDeEncerramentoVazioNaoEncerra)
{
    const QString chave = autoriza();
    ASSERT_TRUE(text::WriteFileAtomic(e.inst.pastas.autorizados + "052026/" + mdfe::ArquivoEncerramento(chave), ""));
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        frmMDF_Encerra w;
        ASSERT_TRUE(w.Load());
        EXPECT_TRUE(w.Command1->isEnabled());
    }
    EXPECT_EQ(mdfe::RegistraEncerramentosArquivados(*e.inst.banco(), clk::Date()), 0);
    EXPECT_EQ(coluna("openc"), "");
    EXPECT_EQ(mdfe::EstadoDoManifesto(*e.inst.banco(), "1", "1"), mdfe::Estado::Autorizado);
}

// The company's own NF-e 20, authorised, carried by manifest 1: the authority holds it while a
// manifest not cancelled carries it, closed too, and one authorised after its wait carries it
// before anyone records it.
class ManifestoLevaNfe : public EstadoManifestoJanelas {
protected:
    ManifestoLevaNfe()
    {
        nf = MdfeInstall::ChaveDaEmpresa("20");
        auto banco = e.inst.banco();
        e.inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "20"}, {"Chave", nf}, {"ok", "N"}, {"dte", "2026-05-12"},
                                  {"vrnf", 10.0}});
        e.inst.autorizada("20", nf);
        e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
        e.inst.documento("1", nf, "41PR", "06902CURITIBA", 10, 1);
        Var.LayoutNota = "00";
    }
    QString recusa() const { return nfe::RecusaAcao(e.inst.banco(), "1", "20", nfe::AcaoNota::Cancelar); }
    QString nf;
};

TEST_F(ManifestoLevaNfe, ClosedManifestStillHoldsTheNfe)
{
    EXPECT_EQ(recusa(), "");
    abreTransmissao();
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "S");
    encerra();
    ASSERT_EQ(coluna("openc"), "S");
    const QString r = recusa();
    EXPECT_TRUE(r.contains("690") && r.contains("encerrado")) << r.toStdString();
}

TEST_F(ManifestoLevaNfe, ManifestAuthorisedAfterItsWaitIsRecordedBeforeTheAnswer)
{
    e.resposta->atraso = 600;
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    abreTransmissao();
    const QString copia = e.inst.pastas.autorizados + "052026/" + chaveDe("1") + "-procMDFe.xml";
    for (int etapa = 0; etapa < 3 && !fs::FileExists(copia); ++etapa) {
        e.relogio.Advance(600);
        e.monitor->Processa();
    }
    ASSERT_TRUE(fs::FileExists(copia));
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "N");
    const QString r = recusa();
    EXPECT_TRUE(r.contains("690") && r.contains("MDF-e 1/1")) << r.toStdString();
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
}

TEST_F(ManifestoLevaNfe, CancelledManifestLetsTheNfeGo)
{
    abreTransmissao();
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "S");
    cancela();
    ASSERT_EQ(coluna("ok"), "C");
    EXPECT_EQ(recusa(), "");
}

// The NF-e cancelled after its "Incluir": the transmission asks its owner again and nothing leaves.
TEST_F(ManifestoLevaNfe, NfeCancelledAfterIncluirDoesNotLeave)
{
    nfe::cancelamento::CopiaNota c;
    c.serie = "1";
    c.nfnr = "20";
    c.motivo = "ERRO NA DIGITACAO DO CLIENTE";
    c.dte = QDate(2026, 5, 12);
    ASSERT_EQ(nfe::cancelamento::Grava(*e.inst.banco(), saida::CadastroProdutos::Atual(), c, QDate(2026, 5, 12)).registro,
              nfe::cancelamento::Registro::Gravado);
    e.dialogs.expectMsg("NF-e 20 cancelada!");
    abreTransmissao();
    EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("677"));
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chaveDe("1") + "-mdfe.xml"));
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
}

// The NF-e's cancellation handed over by its owner and not answered: the NF-e goes into no
// manifest while it is out; "Incluir" and "Transmitir" say which cancellation is out.
TEST_F(ManifestoLevaNfe, AnNfeWhoseCancellationIsOutGoesIntoNoManifest)
{
    auto banco = e.inst.banco();
    ASSERT_EQ(nfe::EntregaSePermitida(banco, "1", "20", nfe::AcaoNota::Cancelar,
                                      [&] {
                                          nfe::estado::RegistraPedidoEntregue(*banco, nfe::estado::Pedido::Cancelamento,
                                                                              "1", "20", nf, 0);
                                      }),
              "");
    const QString fora = "NF-e 20: o cancelamento da NF-e foi enviado e aguarda o retorno da SEFAZ!";
    const auto p = mdfe::PermiteNfeNoManifesto(*banco, nf);
    EXPECT_FALSE(p.permitida);
    EXPECT_TRUE(p.mensagem.startsWith(fora)) << p.mensagem.toStdString();
    e.dialogs.expectMsg(fora);
    abreTransmissao();
    e.dialogs.verify();
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chaveDe("1") + "-mdfe.xml"));
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
}

// The company's CT-e, begun by "Novo CTe" and authorised from the copy the monitor filed, carried
// by manifest 1 of the same carrier: the authority ties the CT-e to the manifest from the
// manifest's authorisation until its cancellation, so the CT-e is cancelled only once the
// manifest is cancelled (or was never sent).
class ManifestoLevaCte : public EstadoManifestoJanelas {
protected:
    ManifestoLevaCte()
    {
        eventosCte = standin::RegistraEventosCte(*e.monitor);
        auto ctes = cte::BancoCte();
        numeroCte = QString::number(cte::TomaNumeroCte(ctes, "1", QDate(2026, 5, 12)));
        chaveCte = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", numeroCte);
        ctes->Execute("update cte set Chave = ?, NmToma = 'TOMADORA LTDA', VrCte = 1500 where serie = '1' and ctenr = ?",
                      {chaveCte, numeroCte});
        const QString copia = cte::XmlAutorizado(QDate(2026, 5, 12), chaveCte);
        QDir().mkpath(QFileInfo(copia).path());
        EXPECT_TRUE(text::WriteFileAtomic(
            copia, standin::CteProcessado("<CTe><tpAmb>2</tpAmb></CTe>", chaveCte, "100", "Autorizado o uso do CT-e",
                                          "135260000054321")));
        EXPECT_EQ(cte::EstadoDoConhecimento(*ctes, "1", numeroCte), cte::Estado::Autorizado);
        QVariantMap m{{"tpemit", "1"}, {"rntrc", "12345678"}, {"vrcarga", 10.0}, {"peso", 1.0}, {"NCM", "12019000"}};
        m.insert(MdfeXmlInstall::Seguro());
        e.inst.manifesto("1", m);
        e.inst.documento("1", chaveCte, "41PR", "06902CURITIBA", 10, 1);
        e.inst.pagamento("1");
    }
    QString okCte() const
    {
        return cte::BancoCte()->Scalar("select ok from cte where serie = '1' and ctenr = ?", {numeroCte}).toString();
    }
    QString recusa() const
    {
        return cte::PermiteConhecimento(*cte::BancoCte(), "1", numeroCte, cte::Acao::Cancelar).Texto();
    }
    bool pedidoCancelamento() const { return fs::FileExists(e.inst.pastas.envio + mdfe::ArquivoPedidoCancelamento(chaveCte)); }
    // Manifest 2 begun in the entry window, where "Incluir" adds documents.
    static void abreManifesto2(frmMDF_EMSS& w) { AbreManifestoNaJanela(w, "2"); }
    // "Incluir" of the CT-e in manifest 2: the message it is refused with.
    void incluiNoManifesto2(const QString& recusa)
    {
        frmMDF_EMSS w;
        abreManifesto2(w);
        w.txtchavecte->setText(chaveCte);
        e.dialogs.expectMsg(recusa);
        w.Command6->click();  // "Incluir"
    }
    // The CT-e's cancellation window opened from the list on it.
    std::unique_ptr<frmCTe_Cancela> janelaCancelamento()
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = numeroCte;
        auto w = std::make_unique<frmCTe_Cancela>();
        EXPECT_TRUE(w->Load());
        w->txtMotivo->setText("TOMADOR ERRADO NO CONHECIMENTO");
        return w;
    }
    static QStringList linhas(const QListWidget* l) { return MdfeTransmissaoEstrada::Linhas(l); }

    std::shared_ptr<standin::RespostasEventosCte> eventosCte;
    QString numeroCte, chaveCte;
};

// A window opened while the manifest was still being keyed asks again at SOLICITAR: once the
// manifest is authorised nothing leaves and the CT-e stays authorised.
TEST_F(ManifestoLevaCte, OpenManifestHoldsTheCteAtSolicitar)
{
    auto w = janelaCancelamento();
    ASSERT_TRUE(w->Command1->isEnabled());
    abreTransmissao();
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "S");
    e.dialogs.expectMsg("O CT-e é transportado pelo MDF-e 1/1, autorizado e não encerrado");
    w->Command1_Click();
    EXPECT_FALSE(pedidoCancelamento());
    EXPECT_EQ(okCte(), "A");
    // Reopened, the window offers no cancellation and says why.
    w = janelaCancelamento();
    EXPECT_FALSE(w->Command1->isEnabled());
    EXPECT_TRUE(linhas(w->List1).join('|').contains("MDF-e 1/1")) << linhas(w->List1).join('|').toStdString();
}

// Closing the manifest does not untie the CT-e, and a closed manifest is cancelled no more.
TEST_F(ManifestoLevaCte, ClosedManifestStillHoldsTheCte)
{
    abreTransmissao();
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "S");
    encerra();
    ASSERT_EQ(coluna("openc"), "S");
    const QString r = recusa();
    EXPECT_TRUE(r.contains("MDF-e 1/1") && r.contains("encerrado")) << r.toStdString();
    auto w = janelaCancelamento();
    EXPECT_FALSE(w->Command1->isEnabled());
    EXPECT_FALSE(pedidoCancelamento());
    EXPECT_EQ(okCte(), "A");
}

// A manifest waiting for the authority holds the CT-e; authorised after the wait was given up,
// its filed copy is recorded before the owner answers.
TEST_F(ManifestoLevaCte, ManifestWaitingOrAuthorisedAfterItsWaitHoldsTheCte)
{
    e.monitor->Para();
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    abreTransmissao();
    ASSERT_TRUE(fs::FileExists(e.inst.pastas.envio + chaveDe("1") + "-mdfe.xml"));
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "N");
    QString r = recusa();
    EXPECT_TRUE(r.contains("MDF-e 1/1") && r.contains("aguarda o retorno")) << r.toStdString();
    const QString copia = e.inst.pastas.autorizados + "052026/" + chaveDe("1") + "-procMDFe.xml";
    for (int etapa = 0; etapa < 3 && !fs::FileExists(copia); ++etapa) {
        e.monitor->Processa();
        e.relogio.Advance(60);
    }
    ASSERT_TRUE(fs::FileExists(copia));
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "N");
    r = recusa();
    EXPECT_TRUE(r.contains("MDF-e 1/1") && r.contains("autorizado e não encerrado")) << r.toStdString();
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_EQ(okCte(), "A");
}

// Once the manifest is cancelled the CT-e is cancelled through its window and recorded.
TEST_F(ManifestoLevaCte, CancelledManifestLetsTheCteGo)
{
    abreTransmissao();
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "S");
    cancela();
    ASSERT_EQ(coluna("ok"), "C");
    EXPECT_EQ(recusa(), "");
    auto w = janelaCancelamento();
    ASSERT_TRUE(w->Command1->isEnabled());
    e.dialogs.expectMsg("Confirma?", dlg::vbYes);
    w->Command1_Click();
    EXPECT_EQ(Var.CaminhoArquivo, e.inst.pastas.envio + mdfe::ArquivoPedidoCancelamento(chaveCte));
    EXPECT_TRUE(linhas(w->List1).contains("CANCELAMENTO GRAVADO.")) << linhas(w->List1).join('|').toStdString();
    EXPECT_EQ(okCte(), "C");
}

// The CT-e cancelled while its manifest was still being keyed: the manifest's transmission asks
// the CT-e's owner again and nothing leaves (673), and "Incluir" of another manifest refuses it.
TEST_F(ManifestoLevaCte, CancelledCteLeavesWithNoManifest)
{
    {
        auto w = janelaCancelamento();
        e.dialogs.expectMsg("Confirma?", dlg::vbYes);
        w->Command1_Click();
        ASSERT_EQ(okCte(), "C");
    }
    e.dialogs.expectMsg(QStringLiteral("CT-e %1 cancelado!").arg(numeroCte));
    abreTransmissao();
    EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("673"));
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chaveDe("1") + "-mdfe.xml"));
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");

    incluiNoManifesto2(QStringLiteral("CT-e %1 cancelado! Um CT-e cancelado não pode ser transportado.").arg(numeroCte));
    EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("673"));
    EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from MDFNF where serie = '1' and mdfnr = '2'").toInt(), 0);
}

// While "Confirma?" stands open another workstation (another process on the data folder) records
// the authorisation of the manifest that carries the CT-e. Yes then hands nothing over: the
// refusal is told and no request reaches the monitor.
class CteCanceladoDuranteAPergunta : public ManifestoLevaCte {
protected:
    void solicitaEnquanto(const std::function<void()>& outraEstacao, const QString& recusa)
    {
        auto w = janelaCancelamento();
        ASSERT_TRUE(w->Command1->isEnabled());
        Var.CaminhoArquivo.clear();
        e.dialogs.expectMsg("Confirma?", dlg::vbYes, outraEstacao).expectMsg(recusa);
        w->Command1_Click();
        e.dialogs.verify();
        EXPECT_FALSE(pedidoCancelamento());
        EXPECT_TRUE(Var.CaminhoArquivo.isEmpty()) << Var.CaminhoArquivo.toStdString();
        EXPECT_FALSE(e.monitor->atendidos().join('|').contains(mdfe::ArquivoPedidoCancelamento(chaveCte)));
        EXPECT_TRUE(linhas(w->List1).join('|').contains(recusa)) << linhas(w->List1).join('|').toStdString();
        EXPECT_TRUE(w->Command2->isEnabled());
    }
};

TEST_F(CteCanceladoDuranteAPergunta, ManifestAuthorisedByAnotherWorkstation)
{
    solicitaEnquanto(
        [&] {
            // The monitor files the manifest's authorised copy; the other workstation records it.
            const QString copia = e.inst.pastas.autorizados + "052026/" + chaveDe("1") + "-procMDFe.xml";
            QDir().mkpath(QFileInfo(copia).path());
            ASSERT_TRUE(text::WriteFileAtomic(copia, standin::MdfeProcessado("<MDFe><tpAmb>2</tpAmb></MDFe>", chaveDe("1"),
                                                                             "100", "Autorizado o uso do MDF-e",
                                                                             "935260000054321")));
            ASSERT_EQ(SegundaEstacaoRegistraEstacoes(e.inst, "mdfe-autorizados"), 1);
        },
        "O CT-e é transportado pelo MDF-e 1/1, autorizado e não encerrado");
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_EQ(okCte(), "A");
}

// "Incluir" asks the CT-e's owner: only an authorised CT-e of the company travels (the CT-e has
// no contingency); one being keyed, or handed over and waiting for the authority's answer, is
// refused, and nothing is added to the manifest.
TEST_F(ManifestoLevaCte, IncluirRefusesACteNotYetAuthorised)
{
    auto ctes = cte::BancoCte();
    const QString digitado = QString::number(cte::TomaNumeroCte(ctes, "1", QDate(2026, 5, 12)));
    const QString aguardando = QString::number(cte::TomaNumeroCte(ctes, "1", QDate(2026, 5, 12)));
    const struct {
        QString numero;
        const char* recusa;
    } casos[] = {
        {digitado, "em digitação, não autorizado pela SEFAZ!"},
        {aguardando, "aguardando o retorno da SEFAZ!"},
    };
    for (const auto& c : casos) {
        const QString chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", c.numero);
        ctes->Execute("update cte set Chave = ? where serie = '1' and ctenr = ?", {chave, c.numero});
    }
    // Handed over by its owner, and let out of the monitor's folders before any answer.
    const QString chaveAguardando = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", aguardando);
    const QString pedido = e.inst.pastas.envio + cte::ArquivoPedidoCte(chaveAguardando);
    ASSERT_TRUE(cte::EntregaSePermitida("1", aguardando, Acao::Transmitir,
                                        transporte::EntregaDe(chaveAguardando, transporte::kPedidoDocumento),
                                        [&] { return text::WriteFileAtomic(pedido, "<CTe/>"); })
                    .permitida);
    ASSERT_TRUE(QFile::remove(pedido));

    frmMDF_EMSS w;
    abreManifesto2(w);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.numero.toStdString());
        w.txtchavecte->setText(*cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", c.numero));
        e.dialogs.expectMsg(QStringLiteral("CT-e %1 ").arg(c.numero) + QString::fromUtf8(c.recusa));
        w.Command6->click();
        e.dialogs.verify();
    }
    EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from MDFNF where serie = '1' and mdfnr = '2'").toInt(), 0);
    // The authorised CT-e may go in.
    EXPECT_TRUE(cte::PermiteCteNoManifesto(*ctes, chaveCte).permitida);
}

// The CT-e's cancellation handed over from its window and the wait given up: while it is out, the
// CT-e goes into no manifest: "Incluir" in a new one, "Salvar" and "Transmitir" of the one that
// already carries it are refused, naming the cancellation that is out, and nothing is sent.
TEST_F(ManifestoLevaCte, ACteWhoseCancellationIsOutGoesIntoNoManifest)
{
    eventosCte->cancelamento.atraso = 1000;
    {
        auto w = janelaCancelamento();
        e.dialogs.expectMsg("Confirma?", dlg::vbYes).expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
        w->Command1_Click();
        e.dialogs.verify();
    }
    ASSERT_EQ(transporte::EventoPendente(*cte::BancoCte(), chaveCte), transporte::kPedidoCancelamento);
    const QString fora = QStringLiteral("CT-e %1: o cancelamento do CT-e foi enviado e aguarda o retorno da SEFAZ!")
                             .arg(numeroCte);

    incluiNoManifesto2(fora);
    e.dialogs.verify();
    EXPECT_EQ(e.inst.banco()->Scalar("select count(*) from MDFNF where serie = '1' and mdfnr = '2'").toInt(), 0);

    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "1";
    {
        frmMDF_EMSS w;
        ASSERT_TRUE(w.Load());
        e.dialogs.expectMsg(fora);
        w.Command1_Click();  // "Salvar"
        e.dialogs.verify();
    }
    e.dialogs.expectMsg(fora);
    abreTransmissao();  // "Transmitir"
    e.dialogs.verify();
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chaveDe("1") + "-mdfe.xml"));
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
}

// A CT-e of the company taken and keyed, its key stored as given (blanks around it or not), and
// handed over by its owner, the monitor letting the request out before any answer: its number.
QString CteAguardandoComChave(const QString& comoGuardada)
{
    auto ctes = cte::BancoCte();
    const QString numero = QString::number(cte::TomaNumeroCte(ctes, "1", QDate(2026, 5, 12)));
    const QString chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", numero);
    ctes->Execute("update cte set Chave = ? where serie = '1' and ctenr = ?", {QString(comoGuardada).replace("{}", chave), numero});
    const QString pedido = Var.PastaEnvio + cte::ArquivoPedidoCte(chave);
    EXPECT_TRUE(cte::EntregaSePermitida("1", numero, Acao::Transmitir, transporte::EntregaDe(chave, transporte::kPedidoDocumento),
                                        [&] { return text::WriteFileAtomic(pedido, "<CTe/>"); })
                    .permitida);
    EXPECT_TRUE(QFile::remove(pedido));
    return numero;
}

// A key stored with blanks around it (typed so, or left so by an older version) is still its
// document's: the pending list names the CT-e and the manifest waiting by their number, and a
// manifest asks the owner of the CT-e it found.
TEST_F(ManifestoLevaCte, KeysStoredWithBlanksStillNameTheirDocuments)
{
    for (const char* comoGuardada : {"{}", "  {} ", "{}   "}) {
        SCOPED_TRACE(comoGuardada);
        const QString numero = CteAguardandoComChave(QString::fromLatin1(comoGuardada));
        const QString chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", numero);
        QStringList descritos;
        for (const auto& p : cte::PedidosAguardando(*cte::BancoCte()))
            descritos << p.descricao;
        EXPECT_TRUE(descritos.contains("CT-e série 1 nº " + numero)) << descritos.join('|').toStdString();
        const auto p = cte::PermiteCteNoManifesto(*cte::BancoCte(), chave);
        EXPECT_FALSE(p.permitida);
        EXPECT_TRUE(p.mensagem.contains("aguardando o retorno da SEFAZ!")) << p.mensagem.toStdString();
    }
    // The manifest handed over and given up waiting, its key then stored with blanks.
    e.monitor->Para();
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    abreTransmissao();
    e.dialogs.verify();
    e.inst.banco()->Execute("update mdf set Chave = ' ' || Chave || '  ' where serie = '1' and mdfnr = '1'");
    QStringList descritos;
    for (const auto& p : mdfe::PedidosAguardando(*e.inst.banco()))
        descritos << p.descricao;
    EXPECT_TRUE(descritos.contains("MDF-e série 1 nº 1")) << descritos.join('|').toStdString();
}

// What a manifest's question, its hand-over, "Incluir", a CT-e's cancellation check, the pending
// lists and the start's recordings read, each document found by its key, number, state or date
// through an index: none of them reads a table of documents or requests whole, which would grow
// with every year kept.
TEST_F(ManifestoLevaCte, TheQuestionsFindEachDocumentByAnIndex)
{
    const QString numero = CteAguardandoComChave(" {} ");
    const QString chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", numero);
    auto ctes = cte::BancoCte();
    auto dados = e.inst.banco();
    planos::ConsultasGravadas consultas({ctes, dados});
    EXPECT_TRUE(mdfe::PermiteManifesto(*dados, "1", "1", mdfe::Acao::Transmitir).permitida);
    EXPECT_TRUE(mdfe::PermiteDocumentosDoManifesto(*dados, "1", "1").permitida);
    EXPECT_TRUE(cte::PermiteCteNoManifesto(*ctes, chaveCte).permitida);
    EXPECT_FALSE(cte::PermiteCteNoManifesto(*ctes, chave).permitida);
    cte::PermiteConhecimento(*ctes, "1", numeroCte, cte::Acao::Cancelar);
    EXPECT_EQ(cte::PedidosAguardando(*ctes).size(), 1);
    mdfe::PedidosAguardando(*dados);
    // The start's recordings of the transport's answers filed after their wait.
    mdfe::RegistraCancelamentosArquivados(*dados, QDate(2026, 5, 20));
    mdfe::RegistraEncerramentosArquivados(*dados, QDate(2026, 5, 20));
    cte::RegistraCancelamentosArquivados(*ctes, QDate(2026, 5, 20));
    // The hand-over asked whole, its request not written.
    mdfe::EntregaSePermitida(dados, "1", "1", mdfe::Acao::Transmitir, transporte::EntregaDe(chaveDe("1"), {}, 0, "d"),
                             [] { return false; });
    // The look-ups by key did run.
    EXPECT_TRUE(consultas.Rodou("from cte where trim(Chave) = ?"));
    EXPECT_TRUE(consultas.Rodou("from MDFNF"));
    const QStringList varreduras = consultas.Varreduras({"cte", "CteNfs", "CteCompl", "mdf", "MDFNF", "MdfCtrl",
                                                         "EntregasTransporte", "EntregasTransporteCopia", "nf_dados",
                                                         "nf_chaves", "nf_controle", "nf_entregas"});
    EXPECT_TRUE(varreduras.isEmpty()) << varreduras.join("\n").toStdString();
}

// The authority's registered closing read by the closing window after another workstation recorded
// the manifest's cancellation: the window says the manifest was cancelled, and offers no
// CONFIRMAR, which could never record the closing; pressed anyway, it says the same.
TEST_F(EstadoManifestoJanelas, ClosingAnsweredForAManifestCancelledMeanwhileSaysSo)
{
    const QString chave = autoriza();
    ArquivaEventoEstacoes(mdfe::ArquivoEncerramento(chave));
    ArquivaEventoEstacoes(mdfe::ArquivoCancelamento(chave));
    ASSERT_EQ(SegundaEstacaoRegistraEstacoes(e.inst, "mdfe"), 1);
    ASSERT_EQ(coluna("ok"), "C");

    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "1";
    frmMDF_Encerra w;
    ASSERT_TRUE(w.Load());
    const QString mostradas = MdfeTransmissaoEstrada::Linhas(w.List1).join('|');
    EXPECT_TRUE(mostradas.contains("MDF-e CANCELADO! O ENCERRAMENTO NÃO PODE SER GRAVADO.")) << mostradas.toStdString();
    EXPECT_FALSE(mostradas.contains("FALHA AO GRAVAR")) << mostradas.toStdString();
    EXPECT_FALSE(mostradas.contains("CONFIRMAR")) << mostradas.toStdString();
    EXPECT_FALSE(w.Command3->isEnabled());
    EXPECT_TRUE(w.Command2->isEnabled());
    e.dialogs.expectMsg("MDF-e CANCELADO! O ENCERRAMENTO NÃO PODE SER GRAVADO.");
    w.Command3_Click();
    e.dialogs.verify();
    EXPECT_FALSE(w.isUnloaded());
    EXPECT_EQ(coluna("ok") + "|" + coluna("openc"), "C|");
}

// A closing the authority registered after the wait was given up is recorded at the start, and
// by the history's "MDFe PENDENTE DE ENCERRAMENTO" before it lists: then it is not listed (nor
// is a cancelled manifest ever).
class EncerramentoTardio : public EstadoManifestoJanelas {
protected:
    // Manifest 1 authorised, its closing answered after the clerk gave the wait up.
    void encerradoDepoisDaEspera()
    {
        autoriza();
        eventos->encerramento.atraso = 600;
        encerra({{"Confirma?", dlg::vbYes}, {"Tempo esgotado! Deseja Aguardar?", dlg::vbNo}});
        ASSERT_EQ(coluna("openc"), "");
        EXPECT_EQ(pendentes(), 1);
        e.relogio.Advance(600);
        ASSERT_TRUE(MdfeTransmissaoEstrada::EsperaAte([&] {
            return fs::FileExists(e.inst.pastas.autorizados + "052026/" + mdfe::ArquivoEncerramento(chaveDe("1")));
        }));
    }
    int pendentes() const
    {
        return e.inst.banco()->Scalar("select count(*) from mdf where " + mdfe::CondicaoPendenteEncerramento()).toInt();
    }
};

TEST_F(EncerramentoTardio, GravadoNaPartida)
{
    encerradoDepoisDaEspera();
    EXPECT_EQ(mdfe::RegistraEncerramentosArquivados(*e.inst.banco(), clk::Date()), 1);
    EXPECT_EQ(coluna("openc"), "S");
    EXPECT_EQ(pendentes(), 0);
}

TEST_F(EncerramentoTardio, ForaDaListaDePendentes)
{
    encerradoDepoisDaEspera();
    frmMDF_Reimp w;
    ASSERT_TRUE(w.Load());
    e.dialogs.queueInput("3");
    w.Command7_Click();
    EXPECT_EQ(w.DBGrid1->rowCount(), 0);
    EXPECT_EQ(coluna("openc"), "S");
}

// A second manifest of the plate of one authorised and still open, of the same issuer type and
// unloading state, is refused before its request leaves (611).
TEST_F(EstadoManifestoJanelas, ManifestoAbertoDaPlacaRecusado)
{
    const QString primeiro = autoriza();
    const QString chave2 = e.inst.manifesto("2", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
    e.inst.documento("2", MdfeInstall::Chave("1", "21"), "41PR", "06902CURITIBA", 10, 1);
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "2";
    Var.ModoGeracaoXml = "N";
    e.dialogs.expectMsg("Erro! O MDF-e 1 da placa ABC1D23");
    e.dialogs.onModal<frmMDF_XML>([](frmMDF_XML&) { return 0; });
    janelas::Abre("frmMDF_XML");
    EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("611"));
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chave2 + "-mdfe.xml"));
    EXPECT_EQ(e.ok("mdf", "mdfnr", "2"), "N");

    Q_UNUSED(primeiro);
}

// A manifest of the company left open for more than 30 days stops every new one (686), whatever
// its plate.
TEST_F(EstadoManifestoJanelas, ManifestoAbertoHaMaisDe30DiasRecusado)
{
    autoriza();
    e.relogio.Advance(31 * 24 * 3600);
    const QDate hoje = e.relogio.Now().date();
    const QString chave2 = *mdfe::ChaveMdf("35", MdfeInstall::kCnpjEmitente, hoje, "1", "2");
    e.inst.manifesto("2", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}, {"placa", "XYZ9E87"},
                           {"dte", db::DateIso(hoje)}, {"dtv", db::DateIso(hoje.addDays(1))}, {"Chave", chave2}});
    e.inst.documento("2", MdfeInstall::Chave("1", "21"), "41PR", "06902CURITIBA", 10, 1);
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "2";
    Var.ModoGeracaoXml = "N";
    e.dialogs.expectMsg("Erro! O MDF-e 1, emitido em 12/05/2026");
    e.dialogs.onModal<frmMDF_XML>([](frmMDF_XML&) { return 0; });
    janelas::Abre("frmMDF_XML");
    EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("686"));
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.envio + chave2 + "-mdfe.xml"));
}

// The company's own NF-e denied (as the follow-up records the authority's denial) carries no
// cargo; another issuer's is the authority's to judge.
TEST(EstadoManifesto, NfePropriaDenegadaRecusada)
{
    MdfeXmlInstall inst;
    const QString propria = MdfeInstall::ChaveDaEmpresa("77");
    inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "77"}, {"Chave", propria}, {"CDCIDADE", "06902"},
                            {"cidade", "CURITIBA"}, {"cdUF", "41"}, {"uf", "PR"}, {"pl", "10.5"}, {"vrnf", 100}});
    auto banco = inst.banco();
    inst.desfecho("77", propria, "110");  // denied, as the follow-up records the authority's answer
    const auto p = mdfe::PermiteNfeNoManifesto(*banco, propria);
    EXPECT_FALSE(p.permitida);
    EXPECT_EQ(p.regra, "677");
    EXPECT_TRUE(p.mensagem.contains("NF-e 77 denegada")) << p.mensagem.toStdString();
    // Another issuer's NF-e, whatever a copy of its row says here.
    EXPECT_TRUE(mdfe::PermiteNfeNoManifesto(*banco, MdfeInstall::Chave("1", "20")).permitida);
}

// "Incluir" asks the NF-e's owner, which finds the company's NF-e under any key its number was
// written under: only an NF-e authorised, or signed in contingency (transmitted or not yet), goes
// into a manifest.
TEST(EstadoManifesto, IncluirAsksTheNfeOwnerUnderEveryKeyOfTheNumber)
{
    const QString chave = MdfeInstall::ChaveDaEmpresa("77");
    const QString nova = desfecho_nfe::Chave(MdfeInstall::kCnpjEmitente, "1", "77", QDate(2026, 5, 13));
    auto naMaoDoMonitor = [](const QString& k) {
        ASSERT_TRUE(text::WriteFileAtomic(Var.PastaEnvio + k + "-nfe.xml", "<NFe/>"));
    };
    struct Caso {
        const char* nome;
        std::function<void(MdfeXmlInstall&, const db::DatabasePtr&)> prepara;
        bool aceita;
        const char* regra;
    };
    const Caso casos[] = {
        {"em digitacao", [](MdfeXmlInstall&, const db::DatabasePtr&) {}, false, ""},
        {"aguardando o retorno",
         [&](MdfeXmlInstall&, const db::DatabasePtr& b) {
             ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "77", 1, chave));
             naMaoDoMonitor(chave);
         },
         false, ""},
        {"contingencia nao transmitida",
         [&](MdfeXmlInstall&, const db::DatabasePtr& b) { ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "77", 2, chave)); },
         true, ""},
        {"contingencia em transmissao",
         [&](MdfeXmlInstall&, const db::DatabasePtr& b) {
             ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "77", 2, chave));
             naMaoDoMonitor(chave);
         },
         true, ""},
        {"autorizada", [&](MdfeXmlInstall& i, const db::DatabasePtr&) { i.autorizada("77", chave); }, true, ""},
        // Handed over under the key typed, never answered, then authorised under the next key:
        // the key typed is none the authority authorised.
        {"autorizada sob a chave seguinte",
         [&](MdfeXmlInstall& i, const db::DatabasePtr& b) {
             ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "77", 1, chave));
             desfecho_nfe::NaoConsta(b, chave);  // never reached the authority
             i.autorizada("77", nova);
         },
         false, ""},
        {"cancelada sob a chave seguinte",
         [&](MdfeXmlInstall& i, const db::DatabasePtr& b) {
             ASSERT_TRUE(nfe::estado::RegistraEntrega(b, "1", "77", 1, chave));  // the first key, kept
             desfecho_nfe::NaoConsta(b, chave);  // never reached the authority
             i.autorizada("77", nova);
             nfe::cancelamento::CopiaNota c;
             c.serie = "1";
             c.nfnr = "77";
             c.motivo = "ERRO NA DIGITACAO DO CLIENTE";
             c.dte = QDate(2026, 5, 13);
             ASSERT_EQ(nfe::cancelamento::Grava(*b, saida::CadastroProdutos::Atual(), c, QDate(2026, 5, 13)).registro,
                       nfe::cancelamento::Registro::Gravado);
         },
         false, "677"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        MdfeXmlInstall inst;
        inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "77"}, {"Chave", chave}, {"CDCIDADE", "06902"},
                                {"cidade", "CURITIBA"}, {"cdUF", "41"}, {"uf", "PR"}, {"pl", "10.5"}, {"vrnf", 100},
                                {"dte", "2026-05-12"}});
        auto banco = inst.banco();
        c.prepara(inst, banco);
        const auto p = mdfe::PermiteNfeNoManifesto(*banco, chave);
        EXPECT_EQ(p.permitida, c.aceita) << p.Texto().toStdString();
        EXPECT_EQ(p.regra, QString::fromLatin1(c.regra));
        if (!c.aceita) {
            EXPECT_TRUE(p.mensagem.contains("NF-e 77")) << p.mensagem.toStdString();
        }
        if (QString::fromLatin1(c.nome).contains("seguinte") && !c.regra[0]) {
            EXPECT_TRUE(p.mensagem.contains(nova)) << p.mensagem.toStdString();  // the key to carry, named
        }
        // Under the key it was authorised with, it goes.
        if (QString::fromLatin1(c.nome) == "autorizada sob a chave seguinte") {
            EXPECT_TRUE(mdfe::PermiteNfeNoManifesto(*banco, nova).permitida);
        }
    }
}

}  // namespace

namespace {

// A CT-e takes at most ten authorised complements: the eleventh is refused before its request
// leaves (520), the ten before it issued through the transmission window.
TEST(EstadoConhecimento, OnzeComplementosRecusados)
{
    CteXmlInstall inst;
    DialogScript dialogs;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0))};
    relogio.SetFastTimers(true);
    janelas::Registra("frmCTE_GeraXML", janelas::Modal<frmCTE_GeraXML>());
    Var.PastaAcbrCte = inst.monitor();
    standin::StandInUniNfe monitor(inst.pastas);
    standin::RegistraCte(monitor);
    monitor.Inicia();
    auto transmite = [&](const QString& n) {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = n;
        Var.ModoGeracaoXml = "N";
        Var.ProcessoConcluido = "N";
        dialogs.onModal<frmCTE_GeraXML>([](frmCTE_GeraXML&) { return 0; });
        janelas::Abre("frmCTE_GeraXML");
        return inst.cte()->Scalar("select ok from cte where serie = '1' and ctenr = ?", {n}).toString();
    };
    const QString complementado = inst.conhecimentoCompleto("1");
    ASSERT_EQ(transmite("1"), "A");
    auto complemento = [&](int n) {
        const QString nr = QString::number(n);
        inst.conhecimentoCompleto(nr, {{"finems", "1 - CTe Compl.Valores"}});
        inst.linhaCte("CteCompl", {{"serie", "1"}, {"ctenr", nr}, {"Chave", complementado}});
        return nr;
    };
    for (int n = 2; n <= 11; ++n)
        ASSERT_EQ(transmite(complemento(n)), "A") << n;
    const QString decimoPrimeiro = complemento(12);
    dialogs.expectMsg("(\"Chave do CT-e complementado\") já tem 10 complementos autorizados");
    EXPECT_EQ(transmite(decimoPrimeiro), "P");
    EXPECT_TRUE(dialogs.messages().back().prompt.contains("520"));
    EXPECT_FALSE(fs::FileExists(inst.pastas.envio + CteXmlInstall::ChaveCte("12") + "-cte.xml"));
    Var.SerieDocumento.clear();
    Var.NumeroDocumento.clear();
}

// The demo's monitor holds a CT-e's cancellation for its delay, as every other answer; its
// command line takes the delay's value as the delay, wherever the option stands.
TEST(EstadoStandIn, CancelamentoDoCteEsperaOAtrasoDaDemo)
{
    MdfeXmlInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0))};
    standin::StandInUniNfe monitor(inst.pastas);
    standin::RespostaEmissao r;
    r.atraso = 90;
    standin::AtendeComoNaDemo(monitor, r);
    const QString chave = *cte::ChaveCte("35", MdfeInstall::kCnpjEmitente, QDate(2026, 5, 12), "1", "15");
    ASSERT_TRUE(text::WriteFileAtomic(
        inst.pastas.envio + chave + "-env-canc.xml",
        "<eventoCTe xmlns=\"http://www.portalfiscal.inf.br/cte\"><infEvento><cOrgao>35</cOrgao><tpAmb>2</tpAmb><chCTe>" +
            chave.toLatin1() + "</chCTe><dhEvento>2026-05-12T10:00:00-03:00</dhEvento><tpEvento>110111</tpEvento>"
                               "<nSeqEvento>1</nSeqEvento></infEvento></eventoCTe>"));
    monitor.Processa();
    relogio.Advance(89);
    monitor.Processa();
    EXPECT_FALSE(fs::FileExists(inst.pastas.retorno + chave + "-eve.xml"));
    EXPECT_FALSE(fs::FileExists(inst.pastas.autorizados + "052026/" + chave + "_110111_01-procEventoCTe.xml"));
    relogio.Advance(1);
    monitor.Processa();
    EXPECT_TRUE(fs::FileExists(inst.pastas.retorno + chave + "-eve.xml"));
    EXPECT_TRUE(fs::FileExists(inst.pastas.autorizados + "052026/" + chave + "_110111_01-procEventoCTe.xml"));
}

// On the demo without the archive, a manifest's event is answered in the return folder alone,
// after the events' own delay; and the authority registers no cancellation of a manifest it holds
// closed, whatever answer was chosen.
TEST(EstadoStandIn, EventosDoManifestoNaDemoSemArquivoComAtrasoProprio)
{
    MdfeXmlInstall inst;
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 12), QTime(10, 0))};
    standin::StandInUniNfe monitor(inst.pastas);
    standin::RespostaEmissao r;
    r.atraso = 0;
    r.arquiva = false;
    standin::AtendeComoNaDemo(monitor, r, {}, 120);
    const QString chave = inst.manifesto("5");
    auto pede = [&](const QString& nome, const QByteArray& tipo) {
        ASSERT_TRUE(text::WriteFileAtomic(
            inst.pastas.envio + chave + nome,
            "<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infEvento><cOrgao>35</cOrgao><tpAmb>2</tpAmb>"
            "<chMDFe>" + chave.toLatin1() + "</chMDFe><dhEvento>2026-05-12T10:00:00-03:00</dhEvento><tpEvento>" + tipo +
                "</tpEvento><nSeqEvento>1</nSeqEvento></infEvento></eventoMDFe>"));
        monitor.Processa();
    };
    const QString resposta = inst.pastas.retorno + chave + "-eve.xml";
    pede("-ped-eve.xml", "110112");
    relogio.Advance(60);
    pede("-env-canc.xml", "110111");  // taken before the closing is registered
    relogio.Advance(59);
    monitor.Processa();
    EXPECT_FALSE(fs::FileExists(resposta));
    relogio.Advance(1);
    monitor.Processa();
    ASSERT_TRUE(fs::FileExists(resposta));
    EXPECT_TRUE(text::ReadAllBytes(resposta)->contains("<cStat>135</cStat><xMotivo>Evento registrado"));
    EXPECT_FALSE(fs::FileExists(inst.pastas.autorizados + "052026/" + chave + "_110112_01-procEventoMDFe.xml"));
    fs::DeleteFile(resposta);
    relogio.Advance(60);
    monitor.Processa();
    ASSERT_TRUE(fs::FileExists(resposta));
    EXPECT_TRUE(text::ReadAllBytes(resposta)->contains("<cStat>609</cStat>"));
    EXPECT_FALSE(fs::FileExists(inst.pastas.autorizados + "052026/" + chave + "_110111_01-procEventoMDFe.xml"));
}

TEST(EstadoStandIn, LinhaDeComandoDaDemo)
{
    QString erro;
    auto a = standin::LeArgumentosDemo({"--atraso", "90", "C:/Nordelix"}, &erro);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->atraso, 90);
    EXPECT_EQ(a->pasta, "C:/Nordelix");
    EXPECT_EQ(a->status, "100");
    a = standin::LeArgumentosDemo({"C:/Nordelix", "110", "--atraso", "0"}, &erro);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->atraso, 0);
    EXPECT_EQ(a->pasta, "C:/Nordelix");
    EXPECT_EQ(a->status, "110");
    EXPECT_FALSE(standin::LeArgumentosDemo({"--atraso", "90"}, &erro));  // no folder
    EXPECT_FALSE(standin::LeArgumentosDemo({"--atraso", "-1", "C:/Nordelix"}, &erro));
    EXPECT_FALSE(standin::LeArgumentosDemo({"--atraso", "C:/Nordelix"}, &erro));
    // The transport events' status, anywhere on the line; three digits or nothing.
    a = standin::LeArgumentosDemo({"C:/Nordelix", "--eventos", "215", "--atraso", "90"}, &erro);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->eventos, "215");
    EXPECT_EQ(a->pasta, "C:/Nordelix");
    EXPECT_EQ(a->status, "100");
    EXPECT_EQ(a->atraso, 90);
    EXPECT_TRUE(standin::LeArgumentosDemo({"C:/Nordelix"}, &erro)->eventos.isEmpty());
    // The transport events' own delay, anywhere on the line, beside the others' or alone.
    a = standin::LeArgumentosDemo({"--atraso-eventos", "120", "C:/Nordelix", "--atraso", "0"}, &erro);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->atrasoEventos, 120);
    EXPECT_EQ(a->atraso, 0);
    EXPECT_EQ(a->pasta, "C:/Nordelix");
    a = standin::LeArgumentosDemo({"C:/Nordelix", "--atraso-eventos", "0"}, &erro);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->atrasoEventos, 0);
    EXPECT_EQ(a->atraso, 0);
    EXPECT_EQ(standin::LeArgumentosDemo({"C:/Nordelix"}, &erro)->atrasoEventos, -1);
    for (const QStringList& errado : {QStringList{"--atraso-eventos", "-1", "C:/Nordelix"},
                                      QStringList{"--atraso-eventos", "C:/Nordelix"}, QStringList{"C:/Nordelix", "--atraso-eventos"}})
        EXPECT_FALSE(standin::LeArgumentosDemo(errado, &erro)) << errado.join(' ').toStdString();
    for (const QStringList& errado : {QStringList{"--eventos", "C:/Nordelix"}, QStringList{"--eventos", "21", "C:/Nordelix"},
                                      QStringList{"C:/Nordelix", "--eventos"}})
        EXPECT_FALSE(standin::LeArgumentosDemo(errado, &erro)) << errado.join(' ').toStdString();
}

// "F12 Encerrar" takes instalments only when they add up to the CT-e's total, to the cent.
TEST(EstadoConhecimento, ParcelasSomamOTotalAoCentavo)
{
    CteInstall inst;
    auto b = inst.cte();
    const QDate emissao(2026, 5, 12);
    cte::SubstituiParcelas(b, "1", "7", *cte::GeraParcelas("30/60/90", 100, emissao, "7"));
    EXPECT_EQ(cte::RecusaParcelasForaDoTotal(*b, "1", "7", 100.00), "");
    EXPECT_NE(cte::RecusaParcelasForaDoTotal(*b, "1", "7", 100.01), "");
    cte::SubstituiParcelas(b, "1", "7", {{"000000007-0102", emissao.addDays(30), 33.33}, {"000000007-0202", emissao.addDays(60), 66.66}});
    EXPECT_NE(cte::RecusaParcelasForaDoTotal(*b, "1", "7", 100.00), "");  // one cent short
    EXPECT_EQ(cte::RecusaParcelasForaDoTotal(*b, "1", "7", 99.99), "");
}

}  // namespace

namespace {

// An authorised copy of one of two requests of the key (the stand-in's signed request wrapped with
// the protocol that echoes its digest), and what the transmission knew of the request it handed
// over. The owner records the authorisation of this request, and of a copy or a transmission
// that cannot tell (a protocol without digVal, as older monitors file; no signed request found),
// never the one another request of the key got.
struct CasoPedidoTransporte {
    const char* nome;
    bool doOutroPedido;  // the copy authorises the earlier request
    bool comDigVal;      // the protocol echoes the digest
    bool digestoConhecido;
    bool gravado;
};
const CasoPedidoTransporte kCasosPedidoTransporte[] = {
    {"this request's", false, true, true, true},
    {"an earlier request's", true, true, true, false},
    {"an earlier request's without digVal", true, false, true, true},
    {"no signed request found", true, true, false, true},
};

// The copy for the case, written at arquivo; the digest of the request handed over.
QString CopiaDoPedidoTransporte(const CasoPedidoTransporte& c, const QString& arquivo, const QByteArray& raiz,
                                const QByteArray& elemento, const QString& prefixo, const QString& chave,
                                const std::function<QByteArray(const QByteArray&)>& processa)
{
    auto pedido = [&](const char* obs) {
        return standin::AssinaStandIn("<" + raiz + "><" + elemento + " Id=\"" + prefixo.toLatin1() + chave.toLatin1() +
                                          "\" versao=\"3.00\"><ide><tpAmb>2</tpAmb></ide><infAdic><infCpl>" + obs +
                                          "</infCpl></infAdic></" + elemento + "></" + raiz + ">",
                                      elemento, raiz);
    };
    const QByteArray deste = pedido("CARGA FRAGIL"), anterior = pedido("CARGA");
    QByteArray copia = processa(c.doOutroPedido ? anterior : deste);
    const QByteArray digVal = standin::DigestoStandIn(c.doOutroPedido ? anterior : deste, elemento);
    EXPECT_TRUE(copia.contains("<digVal>" + digVal + "</digVal>"));
    if (!c.comDigVal)
        copia.replace("<digVal>" + digVal + "</digVal>", "");
    EXPECT_TRUE(text::WriteFileAtomic(arquivo, copia));
    const QString digesto = nfe::DigestoAssinatura(deste, chave, prefixo);
    EXPECT_EQ(digesto, QString::fromLatin1(standin::DigestoStandIn(deste, elemento)));
    return c.digestoConhecido ? digesto : QString();
}

}  // namespace

TEST(EstadoManifesto, AnAuthorisationAnotherRequestOfTheKeyGotIsNotRecorded)
{
    for (const CasoPedidoTransporte& c : kCasosPedidoTransporte) {
        SCOPED_TRACE(c.nome);
        MdfeXmlInstall inst;
        const QString chave = inst.manifesto("1");
        const QString arquivo = inst.root() + chave + "-procMDFe.xml";
        const QString digesto =
            CopiaDoPedidoTransporte(c, arquivo, "MDFe", "infMDFe", "MDFe", chave, [&](const QByteArray& pedido) {
                return standin::MdfeProcessado(pedido, chave, "100", "Autorizado o uso do MDF-e", "935260000012345");
            });
        EXPECT_EQ(mdfe::RegistraAutorizacao(*inst.banco(), "1", "1", chave, arquivo, digesto), c.gravado);
        const QString ok = inst.banco()->Scalar("select ok from mdf where serie = '1' and mdfnr = '1'").toString() +
                           inst.banco()->Scalar("select ok from MdfCtrl where serie = '1' and ctenr = '1'").toString();
        EXPECT_EQ(ok, c.gravado ? "SS" : "NN");
    }
}

TEST(EstadoConhecimento, AnAuthorisationAnotherRequestOfTheKeyGotIsNotRecorded)
{
    for (const CasoPedidoTransporte& c : kCasosPedidoTransporte) {
        SCOPED_TRACE(c.nome);
        CteXmlInstall inst;
        const QString chave = inst.conhecimentoCompleto("1");
        const QString arquivo = inst.root() + chave + "-procCTe.xml";
        const QString digesto =
            CopiaDoPedidoTransporte(c, arquivo, "CTe", "infCte", "CTe", chave, [&](const QByteArray& pedido) {
                return standin::CteProcessado(pedido, chave, "100", "Autorizado o uso do CT-e", "235260000012345");
            });
        EXPECT_EQ(cte::RegistraAutorizacao(*inst.cte(), "1", "1", chave, arquivo, digesto), c.gravado);
        EXPECT_EQ(inst.cte()->Scalar("select ok from cte where serie = '1' and ctenr = '1'").toString(),
                  c.gravado ? "A" : "P");
    }
}
