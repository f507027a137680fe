// The transmission window against the monitor stand-in: authorised, refused, error report,
// no answer; the preview and the missing manifest.
#include "support/unidanfe_padrao.h"
#include "mdfe_transmissao_apoio.h"

#include "invoice/chave_acesso.h"
#include "nfe/acoes_nfe.h"
#include "nfe/estado_nfe.h"
#include "nfe/frmnfcancela.h"
#include "output/monitor_acbr.h"
#include "registers/gradeproduto.h"
#include "standin_comandos.h"
#include "support/qt_env.h"
#include "support/texto.h"
#include "support/xsd_check.h"
#include "transport/frmMDF_EMS.h"
#include "transport/frmMDF_Consulta.h"
#include "transport/frmMDF_EMSS.h"
#include "transport/frmMDF_Reimp.h"

#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

class MdfeTransmissao : public ::testing::Test {
protected:
    // Opens the window as its openers do and hands it, once its wait is over, to janela.
    void transmite(const QString& modo, const std::function<void(frmMDF_XML&)>& janela = {},
                   const QString& numero = "1")
    {
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = numero;
        Var.ModoGeracaoXml = modo;
        Var.ProcessoConcluido = "N";
        e.dialogs.onModal<frmMDF_XML>([&](frmMDF_XML& w) {
            ++mostradas;
            if (janela)
                janela(w);
            return 0;
        });
        janelas::Abre("frmMDF_XML");
    }

    // The company's NF-e numero of series 1, handed over and recorded authorised as the follow-up
    // records the authority's answer; its key.
    QString nfeAutorizada(const QString& numero)
    {
        saida::DadosChave d;
        d.cUF = "35";
        d.data = QDate(2026, 5, 12);
        d.cnpj = MdfeInstall::kCnpjEmitente;
        d.serie = "1";
        d.numero = numero;
        const QString nf = *saida::MontaChaveAcesso(d);
        auto banco = e.inst.banco();
        e.inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", numero}, {"Chave", nf}, {"ok", "N"}, {"dte", "2026-05-12"},
                                  {"vrnf", 10.0}});
        EXPECT_TRUE(nfe::estado::RegistraEntrega(banco, "1", numero, 1, nf));
        const QString arquivo = e.inst.pastas.autorizados + "052026/" + nf + "-procNFe.xml";
        EXPECT_TRUE(e.monitor->Grava(arquivo, e.monitor->NfeProcessada({}, nf, "100", {})));
        EXPECT_TRUE(nfe::estado::RegistraProtocolo(banco, "1", numero, arquivo).gravado);
        Var.LayoutNota = "00";
        return nf;
    }

    // Manifest 1 carrying the NF-e of key nf sent from its window w; the monitor lets the request
    // out of processing as it takes it, and answers 1000 s later; the clerk gives the wait up. Its key.
    QString transmiteLiberadoEDesiste(frmMDF_EMSS& w, const QString& nf)
    {
        const QString chave = e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
        e.inst.documento("1", nf, "41PR", "06902CURITIBA", 10, 1);
        e.resposta->atraso = 1000;
        e.resposta->liberaApos = 0;
        e.TransmiteEDesiste(w);
        return chave;
    }

    MdfeTransmissaoEstrada e;
    int mostradas = 0;
};

TEST_F(MdfeTransmissao, AutorizadoGravaEImprimeACopia)
{
    const QString chave = e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
    e.inst.documento("1", MdfeInstall::Chave("1", "20"), "41PR", "06902CURITIBA", 10, 1);
    const QString copia = e.inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml";
    e.resposta->atraso = 5;  // the monitor holds the request signed while it waits for the answer
    transmite("N", [&](frmMDF_XML& w) {
        EXPECT_EQ(w.windowTitle(), "MDF-e");
        EXPECT_EQ(w.Label1->text(), "Serie.:1 MDF-e Numero.:1");
        EXPECT_EQ(w.Label2->text(), "Chave:" + chave);
        EXPECT_EQ(w.Label3->text(), "Arq.:" + e.inst.pastas.envio + chave + "-mdfe.xml");
        EXPECT_EQ(MdfeTransmissaoEstrada::Linhas(w.List1),
                  (QStringList{"Gerando XML....", "Validando e Assinando XML....", "100", "Autorizado o uso do MDF-e",
                               "Retorno deste envio (recibo " + chave.left(2) + "0000000000001)"}));
        EXPECT_EQ(w.txtMotivo->text(), "Autorizado o uso do MDF-e");
        EXPECT_FALSE(w.Label4->isVisible());
        EXPECT_TRUE(MdfeTransmissaoEstrada::EsperaAte([&] { return w.Command2->isEnabled(); }));
        EXPECT_EQ(Var.ProcessoConcluido, "S");
        // Printed once on its own, again by "Imprimir".
        w.Command2->click();
    });
    EXPECT_EQ(mostradas, 1);
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "S");
    const QString impressao = kUniDanfePadrao + "|a=" + copia;
    EXPECT_EQ(e.iniciados(), (QStringList{impressao, impressao}));
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.retorno + chave + "-pro-rec.xml"));  // read and deleted
}

TEST_F(MdfeTransmissao, RecusadoNaoMudaNada)
{
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    e.resposta->cStat = "611";
    e.resposta->xMotivo = "Rejeicao: Existe MDF-e nao encerrado";
    transmite("N", [&](frmMDF_XML& w) {
        // Answered at once, out of processing before it was looked at: told as this request's by
        // the digest kept with the hand-over.
        EXPECT_EQ(MdfeTransmissaoEstrada::Linhas(w.List1).mid(2),
                  (QStringList{"611", "Retorno deste envio (recibo " + chave.left(2) + "0000000000001)"}));
        EXPECT_EQ(w.txtMotivo->text(), "Rejeicao: Existe MDF-e nao encerrado");
        EXPECT_FALSE(w.Command2->isEnabled());
    });
    EXPECT_EQ(Var.ProcessoConcluido, "N");
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
    EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "N");
    EXPECT_TRUE(e.iniciados().isEmpty());
}

TEST_F(MdfeTransmissao, ErroDoMonitorLinhaALinha)
{
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    e.resposta->erro = true;
    transmite("N", [&](frmMDF_XML& w) {
        EXPECT_EQ(MdfeTransmissaoEstrada::Linhas(w.List1).mid(2),
                  (QStringList{"Rejeicao: Falha no Schema XML do MDF-e", "Elemento nao esperado"}));
    });
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.retorno + chave + "-pro-rec.err"));
    EXPECT_EQ(Var.ProcessoConcluido, "N");
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
}

// A report of any size: the list shows a bounded part of it, saying it was cut, the wait ended
// (recorded before the report goes) and the report gone once read.
TEST_F(MdfeTransmissao, UmRelatorioLongoEMostradoEmParte)
{
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    QStringList longo{"Rejeicao: Falha no Schema XML do MDF-e"};
    for (int i = 0; i < 60; ++i)
        longo << QStringLiteral("Linha %1 ").arg(i + 1) + QString(300, u'x');
    e.resposta->erro = true;
    e.resposta->textoErro = longo.join(u';');
    transmite("N", [&](frmMDF_XML& w) {
        const QStringList l = MdfeTransmissaoEstrada::Linhas(w.List1);
        EXPECT_EQ(l.filter(QRegularExpression("^Linha ")).size(), nfe::estado::kLinhasMostradas - 1);
        EXPECT_TRUE(l.last().startsWith("[... resposta cortada na tela (")) << l.last().toStdString();
        for (const QString& linha : l)
            EXPECT_LE(linha.size(), nfe::estado::kCaracteresMostrados + 60);
    });
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.retorno + chave + "-pro-rec.err"));
    EXPECT_EQ(mdfe::EstadoDoManifesto(*e.inst.banco(), "1", "1"), mdfe::Estado::Digitacao);
}

// What the manifest's wait read goes only once the owner recorded the request's end: the
// authority's refusal or the monitor's error report, the record failing (the disk full). The clerk
// is shown why; the answer still lies where the monitor wrote it and the manifest still waits, for
// the owner's next reading.
TEST_F(MdfeTransmissao, OQueAEsperaLeuSoSaiDepoisDeGravado)
{
    const struct {
        const char* nome;
        QString numero;  // a manifest of its own
        bool erro;
        QString sufixo;
    } casos[] = {
        {"recusa 611", "1", false, "-pro-rec.xml"},
        {"relatorio de erro", "2", true, "-pro-rec.err"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString chave = e.inst.manifesto(c.numero);
        e.inst.documento(c.numero, MdfeInstall::Chave(c.numero, "20", "55"), "41PR", "06902CURITIBA", 10, 1);
        e.resposta->cStat = "611";
        e.resposta->xMotivo = "Rejeicao: Existe MDF-e nao encerrado";
        e.resposta->erro = c.erro;
        transporte::GaranteTabelaEntregas(*e.inst.banco(), "dados.mdb");
        e.inst.banco()->Execute("create trigger trava_desfecho before update of desfecho on EntregasTransporte "
                                "begin select raise(abort, 'disco cheio'); end");
        e.dialogs.expectMsg("disco cheio");
        transmite("N", {}, c.numero);
        e.dialogs.verify();
        e.inst.banco()->Execute("drop trigger trava_desfecho");
        EXPECT_TRUE(fs::FileExists(e.inst.pastas.retorno + chave + c.sufixo));
        EXPECT_TRUE(mdfe::PedidoPendente(*e.inst.banco(), chave));
    }
}

// A transport document's wait reads its report by the one rule: the wait's end recorded before the
// report goes, and the report gone only as it was read. One the monitor writes anew under the name
// while the record is made stays for its reader; so does the one read when the record fails.
TEST_F(MdfeTransmissao, ORelatorioDaEsperaSaiSoGravadoEComoFoiLido)
{
    const QString caminho = e.inst.pastas.retorno + "relatorio-pro-rec.err";
    const QByteArray lido = "Rejeicao: Falha no Schema XML do MDF-e\r\n";
    const QByteArray novo = "Rejeicao: Falha na conexao com a SEFAZ (ESCRITO DE NOVO)\r\n";
    const struct {
        const char* nome;
        bool reescreve;  // the monitor writes the name anew while the record is made
        bool falha;      // the record fails
    } casos[] = {
        {"gravado", false, false},
        {"escrito de novo ao gravar", true, false},
        {"gravacao que falha", false, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(text::WriteFileAtomic(caminho, lido));
        if (c.falha)
            e.dialogs.expectMsg("o registro falhou");
        const QStringList linhas = transporte::RelatorioDaEspera(caminho, [&] {
            if (c.reescreve) {
                ASSERT_TRUE(text::WriteFileAtomic(caminho, novo));
            }
            if (c.falha)
                throw db::DbError(db::ErrorKind::Other, "o registro falhou");
        });
        EXPECT_EQ(linhas, QStringList{"Rejeicao: Falha no Schema XML do MDF-e"});
        const auto resta = text::ReadAllBytes(fs::Resolve(caminho));
        if (c.reescreve)
            EXPECT_EQ(resta.value_or(QByteArray()), novo);
        else if (c.falha)
            EXPECT_EQ(resta.value_or(QByteArray()), lido);
        else
            EXPECT_FALSE(resta);
        fs::DeleteFile(caminho);
    }
    e.dialogs.verify();
}

TEST_F(MdfeTransmissao, ErroTemPrecedenciaSobreORetorno)
{
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    // The monitor answers the request with both its answers (answers left before the request
    // was written are cleared by it).
    e.monitor->Registra("-mdfe.xml", [](standin::StandInUniNfe& s, const standin::Pedido& p) {
        s.Grava(s.Retorno(p.id + "-pro-rec.xml"),
                "<retConsReciMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><cStat>100</cStat></retConsReciMDFe>");
        s.Grava(s.Retorno(p.id + "-pro-rec.err"), "Falha de conexao\r\n");
    });
    transmite("N", [&](frmMDF_XML& w) {
        EXPECT_EQ(MdfeTransmissaoEstrada::Linhas(w.List1).mid(2), QStringList{"Falha de conexao"});
    });
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
}

TEST_F(MdfeTransmissao, SemRespostaPerguntaEInterrompe)
{
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    e.resposta->responde = false;
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbYes);
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    const QDateTime inicio = clk::Now();
    transmite("N", [&](frmMDF_XML& w) {
        EXPECT_EQ(MdfeTransmissaoEstrada::Linhas(w.List1).last(), QString::fromUtf8("Interrompido pelo usuário..."));
        EXPECT_FALSE(w.Label4->isVisible());
        EXPECT_EQ(w.Label4->text(), "Aguarde... 0 Segundos....");
        // The authorised copy arriving afterwards still counts while the window is open.
        const QByteArray pedido = "<MDFe><dhEmi>2026-05-12T10:00:00-03:00</dhEmi></MDFe>";
        // The monitor makes the month folder with the month's first authorisation.
        ASSERT_TRUE(fs::CreateFolder(e.inst.pastas.autorizados + "052026", true));
        ASSERT_TRUE(text::WriteFileAtomic(e.inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml",
                                          standin::MdfeProcessado(pedido, chave, "100", "Autorizado", "1")));
    });
    EXPECT_GE(inicio.secsTo(clk::Now()), 120);
    const auto& m = e.dialogs.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    EXPECT_EQ(m[0].title, QString::fromUtf8("Atenção"));
}

TEST_F(MdfeTransmissao, CopiaQueChegaDepoisAindaConta)
{
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    e.resposta->responde = false;
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    transmite("N", [&](frmMDF_XML& w) {
        EXPECT_FALSE(w.Command2->isEnabled());
        const QByteArray pedido = "<MDFe><dhEmi>2026-05-12T10:00:00-03:00</dhEmi></MDFe>";
        // The monitor makes the month folder with the month's first authorisation.
        ASSERT_TRUE(fs::CreateFolder(e.inst.pastas.autorizados + "052026", true));
        ASSERT_TRUE(text::WriteFileAtomic(e.inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml",
                                          standin::MdfeProcessado(pedido, chave, "100", "Autorizado", "1")));
        EXPECT_TRUE(MdfeTransmissaoEstrada::EsperaAte([&] { return w.Command2->isEnabled(); }));
    });
    EXPECT_EQ(Var.ProcessoConcluido, "S");
    EXPECT_EQ(e.iniciados().size(), 1);
}

// The authority authorises the manifest after the clerk gave the wait up and left: the window
// the clerk opens next, the queue of open numbers or the history, records it authorised.
TEST_F(MdfeTransmissao, AutorizadoDepoisDaEsperaGravadoNaFilaENoHistorico)
{
    e.resposta->atraso = 600;  // long after the first "Tempo esgotado!"
    // Each round its own manifest (the second of another vehicle: the first stays open): the
    // history lists the first, the queue of open numbers the second.
    for (const bool fila : {false, true}) {
        SCOPED_TRACE(fila ? "fila" : "historico");
        const QString numero = fila ? "2" : "1";
        const QString chave = e.inst.manifesto(numero, {{"placa", fila ? "DEF4G56" : "ABC1D23"}});
        e.inst.documento(numero, MdfeInstall::Chave("1", fila ? "21" : "20", "55"), "41PR", "06902CURITIBA", 10, 1);
        const QString copia = e.inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml";
        e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
        transmite("N", {}, numero);
        for (int etapa = 0; etapa < 3 && !fs::FileExists(copia); ++etapa) {
            e.relogio.Advance(600);
            e.monitor->Processa();
        }
        ASSERT_TRUE(fs::FileExists(copia));
        ASSERT_EQ(e.ok("mdf", "mdfnr", numero), "N");
        if (fila) {
            frmMDF_EMS w;
            ASSERT_TRUE(w.Load());
            EXPECT_EQ(w.DBGrid1->rowCount(), 0);
        } else {
            frmMDF_Reimp w;
            ASSERT_TRUE(w.Load());
            ASSERT_EQ(w.DBGrid1->rowCount(), 1);
        }
        EXPECT_EQ(e.ok("mdf", "mdfnr", numero), "S");
        EXPECT_EQ(e.ok("MdfCtrl", "ctenr", numero), "S");
    }
}

// The manifest sent from its window, the wait given up and the window left standing: while the
// request waits for the monitor, and once the queue of open numbers recorded the late
// authorisation, its save, its lists and its send are refused naming the state; the row keeps it
// and nothing is sent again.
TEST_F(MdfeTransmissao, JanelaDeixadaAbertaNaoGravaSobreODesfechoTardio)
{
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    const QString copia = e.inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml";
    e.monitor->Para();  // the monitor is slow to take the request up
    e.resposta->atraso = 600;  // and answers long after the first "Tempo esgotado!"
    Var.NovoManifesto = "N";
    Var.SerieDocumento = "1";
    Var.NumeroDocumento = "1";
    frmMDF_EMSS w;
    ASSERT_TRUE(w.Load());
    e.dialogs.onModal<frmMDF_XML>([&](frmMDF_XML&) {
        ++mostradas;
        return 0;
    });
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo).expectMsg(QString::fromUtf8("MDF-e não autorizado!"));
    w.Command4_Click();  // "Transmitir"
    EXPECT_TRUE(fs::FileExists(e.inst.pastas.envio + chave + "-mdfe.xml"));
    e.dialogs.expectMsg(QString::fromUtf8("MDF-e aguardando o retorno da SEFAZ! Não pode alterar nem transmitir novamente!"));
    w.Command1_Click();  // "Salvar"
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");

    for (int etapa = 0; etapa < 3 && !fs::FileExists(copia); ++etapa) {
        e.relogio.Advance(600);
        e.monitor->Processa();
    }
    ASSERT_TRUE(fs::FileExists(copia));
    {
        frmMDF_EMS fila;
        ASSERT_TRUE(fila.Load());
    }
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    const QString ja = QString::fromUtf8("MDF-e Já Autorizado Pela SEFAZ! Não pode alterar nem transmitir novamente!");
    e.dialogs.expectMsg(ja);
    w.Command1_Click();
    w.txtUfPerc->setCurrentIndex(w.txtUfPerc->findText("PR", Qt::MatchStartsWith));
    e.dialogs.expectMsg(ja);
    w.Command2_Click();  // "Incluir" a state of the route
    e.dialogs.expectMsg(ja);
    w.Command4_Click();
    e.dialogs.verify();
    EXPECT_EQ(mostradas, 1);
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "S");
}

// A refusal arrives after the clerk gave the wait up; the manifest is sent again: the window
// follows the new request's answer, never the refusal the first one left in the return folder,
// which the hand-over put aside as the first's and the window shows as such.
TEST_F(MdfeTransmissao, ReenviadoSegueASuaPropriaResposta)
{
    const QString chave = e.inst.manifesto("1");
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    const QString velha = e.inst.pastas.retorno + chave + "-pro-rec.xml";
    e.resposta->cStat = "611";
    e.resposta->xMotivo = "Rejeicao: Existe MDF-e nao encerrado";
    e.resposta->atraso = 600;  // long after the first "Tempo esgotado!"
    e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo);
    transmite("N");
    for (int etapa = 0; etapa < 3 && !fs::FileExists(velha); ++etapa) {
        e.relogio.Advance(600);
        e.monitor->Processa();
    }
    ASSERT_TRUE(fs::FileExists(velha));
    e.resposta->cStat = "100";
    e.resposta->xMotivo.clear();
    e.resposta->atraso = 5;  // the new answer takes a moment: the window must not read the old one meanwhile
    transmite("N", [&](frmMDF_XML& w) {
        const QStringList l = MdfeTransmissaoEstrada::Linhas(w.List1);
        const qsizetype anterior = l.indexOf(QRegularExpression("^Resposta de um envio anterior desta chave.*"));
        ASSERT_GE(anterior, 0) << l.join('|').toStdString();
        EXPECT_GT(l.indexOf("100"), anterior) << l.join('|').toStdString();
    });
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
}

TEST_F(MdfeTransmissao, VisualizacaoVaiParaOImpressor)
{
    const QString chave = e.inst.manifesto("1");
    transmite("S");
    EXPECT_EQ(mostradas, 0);  // closes itself
    const QString arquivo = e.inst.programa() + "Temp/" + chave + "-mdfe.xml";
    EXPECT_TRUE(fs::FileExists(arquivo));
    EXPECT_EQ(e.iniciados(), QStringList{kUniDanfePadrao + "|a=" + arquivo});
    EXPECT_TRUE(xsdcheck::Problemas({fs::Resolve(arquivo)}).contains("infDoc"));  // no documents yet

    // Recover, its documents given by now: into the in-processing folder, nothing printed,
    // nothing awaited.
    e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
    e.gravador.clear();
    transmite("R");
    EXPECT_TRUE(fs::FileExists(e.inst.pastas.enviados + "emprocessamento/" + chave + "-mdfe.xml"));
    EXPECT_TRUE(e.iniciados().isEmpty());
    EXPECT_EQ(Var.ProcessoConcluido, "N");
}

// The transmission window is whole on the screen as it waits for the monitor, also when a
// window manager has put its title bar above the screen.
TEST_F(MdfeTransmissao, JanelaInteiraNaTela)
{
    e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
    e.inst.documento("1", MdfeInstall::Chave("1", "20"), "41PR", "06902CURITIBA", 10, 1);
    transmite("N", [&](frmMDF_XML& w) {
        const QRect livre = w.screen()->availableGeometry();
        EXPECT_TRUE(livre.contains(w.frameGeometry()));
        w.windowHandle()->setFramePosition(QPoint(livre.x() + 20, livre.y() - 60));
        qtenv::waitUntil([&] { return livre.contains(w.frameGeometry()); });
        EXPECT_TRUE(livre.contains(w.frameGeometry()))
            << w.frameGeometry().x() << "," << w.frameGeometry().y() << " " << w.frameGeometry().width() << "x"
            << w.frameGeometry().height();
    });
    EXPECT_EQ(mostradas, 1);
}

TEST_F(MdfeTransmissao, ManifestoInexistente)
{
    for (const char* modo : {"N", "S"}) {
        SCOPED_TRACE(modo);
        e.dialogs.expectMsg("Erro! CTe inexistente!");
        transmite(modo);
        EXPECT_EQ(e.dialogs.messages().back().buttons, dlg::vbCritical);
        EXPECT_EQ(Var.ProcessoConcluido, "N");
    }
    EXPECT_EQ(mostradas, 1);  // the issue window stays for the clerk to read
    EXPECT_TRUE(e.iniciados().isEmpty());
    EXPECT_TRUE(fs::ListFiles(e.inst.pastas.envio).isEmpty());
}

// With the DANFE printer set to the command-file monitor, the manifest's copies go the same
// way: the monitor makes the DAMDFE PDF and the desktop opens it; the DANFE printer is never
// started. The preview and the authorised copy alike.
TEST_F(MdfeTransmissao, ComOMonitorDeArquivosDeComandoACopiaViraPdf)
{
    Var.ImpressorDanfe = "1";
    ASSERT_TRUE(fs::CreateFolder(acbr::Pasta(), true));
    StandInComandos monitor(acbr::Pasta(), acbr::PastaPdf());
    monitor.start(5);
    const QString chave = e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
    e.inst.documento("1", MdfeInstall::Chave("1", "20"), "41PR", "06902CURITIBA", 10, 1);
    const QString pdf = fs::Resolve(acbr::PastaPdf() + chave + "-mdfe.pdf");

    transmite("S");
    ASSERT_EQ(monitor.linhas().size(), 1) << monitor.linhas().join("\n").toStdString();
    EXPECT_TRUE(monitor.linhas().first().startsWith("MDFe.ImprimirDAMDFePDF(")) << monitor.linhas().first().toStdString();
    EXPECT_TRUE(monitor.linhas().first().contains(chave + "-mdfe.xml"));
    ASSERT_EQ(e.gravador.calls().size(), 1u);
    EXPECT_EQ(e.gravador.calls().front().kind, proc::Recorder::Call::OpenDocument);
    EXPECT_EQ(fs::Resolve(e.gravador.calls().front().program), pdf);
    EXPECT_TRUE(lerArquivo(pdf).startsWith("%PDF"));

    ASSERT_TRUE(fs::DeleteFile(pdf));
    e.gravador.clear();
    monitor.Limpa();
    transmite("N", [&](frmMDF_XML& w) {
        EXPECT_TRUE(MdfeTransmissaoEstrada::EsperaAte([&] { return w.Command2->isEnabled(); }));
    });
    ASSERT_EQ(monitor.linhas().size(), 1) << monitor.linhas().join("\n").toStdString();
    EXPECT_TRUE(monitor.linhas().first().contains(chave + "-procMDFe.xml"));
    ASSERT_FALSE(e.gravador.calls().empty());
    for (const auto& c : e.gravador.calls())
        EXPECT_EQ(c.kind, proc::Recorder::Call::OpenDocument) << c.program.toStdString();
    EXPECT_TRUE(lerArquivo(pdf).startsWith("%PDF"));
    Var.ImpressorDanfe.clear();
}

// What the authority refuses in the manifest's documents and drivers is told at "Transmitir",
// naming it, and nothing reaches the monitor: a shop's own cargo manifest carrying a CT-e, a
// document or a driver listed twice (as an older window let them be).
TEST_F(MdfeTransmissao, DocumentosECondutoresRecusadosAntesDoMonitor)
{
    const QString nf = MdfeInstall::Chave("1", "20"), cte = MdfeInstall::Chave("1", "21", "57");
    struct Caso {
        const char* nome;
        QStringList chaves;
        const char* condutor;  // a second driver row
        QString recusa;
    };
    const Caso casos[] = {
        {"carga própria com um CT-e", {nf, cte}, nullptr, "Tp.Emitente 2"},
        {"a mesma NF-e duas vezes", {nf, nf}, nullptr, "Regra 669"},
        {"o mesmo condutor duas vezes", {nf}, "12345678909", "Regra 577"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        e.inst.banco()->Execute("delete from mdf");
        e.inst.banco()->Execute("delete from MDFNF");
        e.inst.banco()->Execute("delete from MDFmot");
        e.inst.banco()->Execute("delete from MdfCtrl");
        e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 20.0}, {"peso", 2.0}});
        for (const QString& k : c.chaves)
            e.inst.documento("1", k, "41PR", "06902CURITIBA", 10, 1);
        if (c.condutor)
            e.inst.linha("MDFmot", {{"serie", "1"}, {"mdfnr", "1"}, {"cpf", c.condutor}, {"nmmot", "JOSE"}});
        e.dialogs.expectMsg(c.recusa);
        transmite("N");
        e.dialogs.verify();
        EXPECT_EQ(Var.ProcessoConcluido, "N");
        EXPECT_TRUE(fs::ListFiles(e.inst.pastas.envio).isEmpty());
    }
    EXPECT_TRUE(e.iniciados().isEmpty());
}

// An NF-e of the company carried by its own manifest, once the manifest is authorised and while
// it is not closed: the cancellation window refuses it (rule 690) before anything is asked or
// sent, naming the manifest.
TEST_F(MdfeTransmissao, AnNfeTheCompanysOpenManifestCarriesIsNotCancelled)
{
    saida::DadosChave d;
    d.cUF = "35";
    d.data = QDate(2026, 5, 12);
    d.cnpj = MdfeInstall::kCnpjEmitente;
    d.serie = "1";
    d.numero = "20";
    const QString nf = *saida::MontaChaveAcesso(d);
    // The invoice saved, handed over and authorised, recorded by its owner from the protocol.
    auto banco = e.inst.banco();
    e.inst.linha("nf_dados", {{"serie", "1"}, {"nfnr", "20"}, {"Chave", nf}, {"ok", "N"}, {"dte", "2026-05-12"},
                              {"vrnf", 10.0}});
    ASSERT_TRUE(nfe::estado::RegistraEntrega(banco, "1", "20", 1, nf));
    const QString arquivo = e.inst.pastas.autorizados + "052026/" + nf + "-procNFe.xml";
    ASSERT_TRUE(e.monitor->Grava(arquivo, e.monitor->NfeProcessada({}, nf, "100", {})));
    ASSERT_TRUE(nfe::estado::RegistraProtocolo(banco, "1", "20", arquivo).gravado);
    Var.LayoutNota = "00";
    EXPECT_EQ(nfe::RecusaAcao(banco, "1", "20", nfe::AcaoNota::Cancelar), "");

    e.inst.manifesto("1", {{"tpemit", "2"}, {"vrcarga", 10.0}, {"peso", 1.0}});
    e.inst.documento("1", nf, "41PR", "06902CURITIBA", 10, 1);
    EXPECT_EQ(nfe::RecusaAcao(banco, "1", "20", nfe::AcaoNota::Cancelar), "");  // saved, not authorised
    transmite("N");
    ASSERT_EQ(e.ok("mdf", "mdfnr"), "S");

    frmnfcancela w;
    w.Load();
    w.txtSerie->setText("1");
    w.txtnfnr->setText("20");
    w.txtMotivo->setText(QString::fromUtf8("ERRO NA DIGITAÇÃO DO CLIENTE"));
    e.dialogs.expectMsg("MDF-e 1/1");
    w.Command9_Click();
    EXPECT_TRUE(e.dialogs.messages().back().prompt.contains(QString::fromUtf8("rejeição 690")));
    EXPECT_FALSE(fs::FileExists(Var.PastaEnvio + nf + "-env-canc.xml"));
    EXPECT_EQ(banco->Scalar("select ok from nf_dados where nfnr = '20'").toString(), "S");
}

// Manifest 1 carrying the company's NF-e 20 is sent; the monitor lets the request out of
// processing before the authority answers and the clerk gives the wait up. The manifest is still
// out: NF-e 20's cancellation is refused naming the manifest, and the manifest is not changed;
// its late authorisation is then recorded and the NF-e stays held (690).
TEST_F(MdfeTransmissao, AManifestLetOutOfProcessingStillHoldsItsNfeAndRefusesChanges)
{
    auto banco = e.inst.banco();
    const QString nf = nfeAutorizada("20");

    frmMDF_EMSS w;
    const QString chave = transmiteLiberadoEDesiste(w, nf);
    EXPECT_FALSE(fs::FileExists(e.inst.pastas.enviados + "EmProcessamento/" + chave + "-mdfe.xml"));
    EXPECT_TRUE(fs::ListFiles(e.inst.pastas.envio).isEmpty());
    ASSERT_EQ(mdfe::EstadoDoManifesto(*banco, "1", "1"), mdfe::Estado::Aguardando);

    // NF-e 20's cancellation: refused before anything is asked or sent.
    {
        frmnfcancela c;
        c.Load();
        c.txtSerie->setText("1");
        c.txtnfnr->setText("20");
        c.txtMotivo->setText(QString::fromUtf8("ERRO NA DIGITAÇÃO DO CLIENTE"));
        e.dialogs.expectMsg(QString::fromUtf8("A NF-e está no MDF-e 1/1, que aguarda o retorno da SEFAZ"));
        c.Command9_Click();
    }
    EXPECT_FALSE(fs::FileExists(Var.PastaEnvio + nf + "-env-canc.xml"));
    // The manifest: neither its header nor its documents change.
    e.dialogs.expectMsg(QString::fromUtf8("MDF-e aguardando o retorno da SEFAZ!"));
    w.txtObs->setPlainText("CARGA FRAGIL");
    w.Command1_Click();  // "Salvar"
    EXPECT_TRUE(banco->Scalar("select obs from mdf where mdfnr = '1'").toString().isEmpty());
    const auto alterar = mdfe::GravaCabecalho(banco, "1", "1", {{"obs", "OUTRA"}});
    EXPECT_FALSE(alterar.permitida);
    EXPECT_EQ(alterar.regra, "204");
    e.dialogs.verify();

    // The late authorisation is recorded from its protocol, and the NF-e is held as authorised.
    e.relogio.Advance(1000);
    e.monitor->Processa();
    EXPECT_EQ(mdfe::EstadoDoManifesto(*banco, "1", "1"), mdfe::Estado::Autorizado);
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_FALSE(mdfe::PedidoPendente(*banco, chave).has_value());
    EXPECT_TRUE(nfe::RecusaAcao(banco, "1", "20", nfe::AcaoNota::Cancelar).contains("690"));
    EXPECT_EQ(banco->Scalar("select ok from nf_dados where nfnr = '20'").toString(), "S");
}

// Manifest 1 with the company's NF-e 20, "Transmitir"; the monitor lets the request out of its
// processing folder as it takes it, and the clerk gives the wait up. "CONSULTAR" answers 217: the
// wait ends, and the clerk adds the note "CARGA FRAGIL" and takes NF-e 20 out. Then the authority
// authorises the request that had been handed over. The manifest goes back to what was
// authorised (NF-e 20 in it, no note), the clerk is told once what was undone, and NF-e 20 is
// held by the authorised manifest again: its cancellation is refused.
TEST_F(MdfeTransmissao, AuthorisedAfterA217TheManifestIsPutBackToWhatWasSent)
{
    auto banco = e.inst.banco();
    const QString nf = nfeAutorizada("20");

    frmMDF_EMSS w;
    const QString chave = transmiteLiberadoEDesiste(w, nf);
    ASSERT_FALSE(fs::FileExists(e.inst.pastas.enviados + "EmProcessamento/" + chave + "-mdfe.xml"));
    ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
    ASSERT_EQ(mdfe::EstadoDoManifesto(*banco, "1", "1"), mdfe::Estado::Digitacao);

    // The clerk's changes, made through the window.
    w.txtObs->setPlainText("CARGA FRAGIL");
    w.Command1_Click();  // "Salvar"
    ASSERT_EQ(w.DBGrid2->rowCount(), 1);
    w.DBGrid2->setCurrentCell(0, 0);
    w.DBGrid2_DblClick();
    e.dialogs.verify();
    ASSERT_EQ(banco->Scalar("select obs from mdf where mdfnr = '1'").toString(), "CARGA FRAGIL");
    ASSERT_EQ(banco->Scalar("select count(*) from MDFNF where mdfnr = '1'").toInt(), 0);

    // The authorisation of the request handed over lands; the clerk's next "Salvar" reads it.
    e.relogio.Advance(1000);
    e.monitor->Processa();
    e.dialogs.expectMsg(QString::fromUtf8("MDF-e 1 série 1 (chave %1): a SEFAZ autorizou o envio").arg(chave))
        .expectMsg(QString::fromUtf8("MDF-e Já Autorizado Pela SEFAZ!"));
    w.txtObs->setPlainText("OUTRA NOTA");
    w.Command1_Click();
    e.dialogs.verify();
    const QString aviso = e.dialogs.messages()[e.dialogs.messages().size() - 2].prompt;
    EXPECT_TRUE(aviso.contains("NF-e 20 voltou ao manifesto")) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QString::fromUtf8("observação CARGA FRAGIL → (vazio)"))) << aviso.toStdString();
    EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
    EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "S");
    EXPECT_TRUE(banco->Scalar("select obs from mdf where mdfnr = '1'").toString().isEmpty());
    EXPECT_EQ(banco->Scalar("select Chave from MDFNF where mdfnr = '1'").toString(), nf);
    EXPECT_EQ(banco->Scalar("select count(*) from EntregasTransporteCopia").toInt(), 0);
    EXPECT_EQ(banco->Scalar("select desfecho from EntregasTransporte where evento = ''").toString(),
              "autorizado (antes: 217)");
    // Shown once.
    EXPECT_TRUE(nfe::estado::AvisosNaoMostrados(banco).isEmpty());

    // NF-e 20 is held by the manifest the authority authorised.
    EXPECT_TRUE(nfe::RecusaAcao(banco, "1", "20", nfe::AcaoNota::Cancelar).contains("690"));
}

class MdfeReenvio : public MdfeTransmissao {
protected:
    void reenvia(int liberaNovo)
    {
        const QString chave = e.inst.manifesto("1");
        e.inst.documento("1", MdfeInstall::Chave("1", "20", "55"), "41PR", "06902CURITIBA", 10, 1);
        const QString emProcessamento = e.inst.pastas.enviados + "EmProcessamento/" + chave + "-mdfe.xml";
        const QString retorno = e.inst.pastas.retorno + chave + "-pro-rec.xml";
        e.monitor->Para();  // the monitor is slow to take the first request up
        e.resposta->cStat = "539";
        e.resposta->xMotivo = "Rejeicao: Duplicidade de MDF-e";
        e.resposta->atraso = 25;
        e.resposta->liberaApos = 0;
        Var.NovoManifesto = "N";
        Var.SerieDocumento = "1";
        Var.NumeroDocumento = "1";
        frmMDF_EMSS w;
        ASSERT_TRUE(w.Load());
        e.dialogs.onModal<frmMDF_XML>([&](frmMDF_XML&) { return 0; });
        e.dialogs.expectMsg("Tempo esgotado! Deseja Aguardar?", dlg::vbNo).expectMsg(QString::fromUtf8("MDF-e não autorizado!"));
        w.Command4_Click();  // "Transmitir"
        e.monitor->Processa();  // taken up, signed, and let out of processing at once
        EXPECT_FALSE(fs::FileExists(emProcessamento));
        EXPECT_FALSE(fs::FileExists(retorno));
        EXPECT_EQ(e.ok("mdf", "mdfnr"), "N");
        // Out of the monitor's folders, the request is still out: the manifest is not changed.
        e.dialogs.expectMsg(QString::fromUtf8("MDF-e aguardando o retorno da SEFAZ!"));
        w.txtObs->setPlainText("CARGA FRAGIL");
        w.Command1_Click();  // "Salvar"
        EXPECT_TRUE(e.inst.banco()->Scalar("select obs from mdf where mdfnr = '1'").toString().isEmpty());

        // The status query finds the manifest not at the authority: its wait ends there.
        e.monitor->Inicia();
        ConsultaSituacao<frmMDF_Consulta>(*e.monitor, chave, "217");
        e.dialogs.verify();

        // The clerk corrects the manifest and sends it again; the monitor lets the new request out
        // of processing as it took it up when liberaNovo is 0.
        e.resposta->cStat = "100";
        e.resposta->xMotivo.clear();
        e.resposta->atraso = 50;
        e.resposta->liberaApos = liberaNovo;
        w.txtObs->setPlainText("CARGA FRAGIL");
        w.Command1_Click();  // "Salvar"
        QStringList linhas;
        e.dialogs.onModal<frmMDF_XML>([&](frmMDF_XML& m) {
            linhas = MdfeTransmissaoEstrada::Linhas(m.List1);
            return 0;
        });
        w.Command4_Click();
        const QString todas = linhas.join('|');
        EXPECT_TRUE(linhas.contains("Retorno de um envio anterior ignorado (recibo " + chave.left(2) +
                                    "0000000000001, status 539)"))
            << todas.toStdString();
        EXPECT_TRUE(linhas.contains("Retorno deste envio (recibo " + chave.left(2) + "0000000000001)")) << todas.toStdString();
        EXPECT_TRUE(linhas.contains("100"));
        EXPECT_FALSE(linhas.contains("539"));
        EXPECT_EQ(e.ok("mdf", "mdfnr"), "S");
        EXPECT_EQ(e.ok("MdfCtrl", "ctenr"), "S");
        // The copy filed is the new request's, as the clerk corrected it.
        const QString copia = MdfeXmlInstall::Le(e.inst.pastas.autorizados + "052026/" + chave + "-procMDFe.xml");
        EXPECT_TRUE(copia.contains("CARGA FRAGIL"));
    }
};

// The manifest is sent from its window and the wait given up before the monitor took it; the
// monitor takes it and lets it out of processing before the authority answers. The manifest
// still waits, and is not changed, until a status query finds it not at the authority; the clerk
// then corrects it and sends it again under the same key. The first request's 539 comes
// after the new one left, under the same name its answer will take: the window tells it from the
// new request's by the digest the authority echoes, says so, waits on, and shows and records the
// new request's own authorisation.
TEST_F(MdfeReenvio, AnEarlierRequestsLateAnswerUnderTheSameNameIsNotTakenForTheNewOnes)
{
    reenvia(-1);
}

// The same when the monitor lets the new request out of processing too: the digest the owner
// kept with the hand-over tells the earlier request's refusal from the new one's authorisation,
// and the window never shows the authorised manifest as refused.
TEST_F(MdfeReenvio, TheNewRequestLetOutTooIsStillToldByTheDigestKeptAtTheHandOver)
{
    reenvia(0);
}

// The company register's "I.E." blank: the manifest leaves without the issuer's state
// registration whatever the issuer type (a carrier, the shop's own cargo), and the authority
// refuses it (rule 229) though the schema lets the element out. The transmission refuses it
// first, naming the box, and nothing reaches the monitor.
TEST_F(MdfeTransmissao, EmitenteSemInscricaoEstadualRecusadoAntesDoMonitor)
{
    const struct {
        const char* nome;
        const char* tpemit;
        const char* ie;
    } casos[] = {
        {"prestador de serviço, I.E. em branco", "1", ""},
        {"carga própria, I.E. em branco", "2", ""},
        {"carga própria, I.E. de espaços", "2", "   "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        e.inst.banco()->Execute("delete from mdf");
        e.inst.banco()->Execute("delete from MDFNF");
        e.inst.banco()->Execute("delete from MDFmot");
        e.inst.banco()->Execute("delete from MdfCtrl");
        e.inst.banco()->Execute("update empresa set RG = ?", {c.ie});
        QVariantMap m{{"tpemit", c.tpemit}, {"vrcarga", 10.0}, {"peso", 1.0}};
        if (QString(c.tpemit) == "1") {
            m.insert({{"rntrc", "12345678"}, {"NCM", "12019000"}});
            m.insert(MdfeXmlInstall::Seguro());
        }
        e.inst.manifesto("1", m);
        e.inst.documento("1", QString(c.tpemit) == "1" ? MdfeInstall::Chave("1", "70", "57") : MdfeInstall::Chave("1", "20"),
                         "41PR", "06902CURITIBA", 10, 1);
        if (QString(c.tpemit) == "1")
            e.inst.pagamento("1");
        e.dialogs.expectMsg("\"I.E.\" no cadastro da empresa");
        transmite("N");
        e.dialogs.verify();
        ASSERT_FALSE(e.dialogs.messages().empty());
        EXPECT_TRUE(e.dialogs.messages().back().prompt.contains("Regra 229")) << e.dialogs.messages().back().prompt.toStdString();
        EXPECT_EQ(Var.ProcessoConcluido, "N");
        EXPECT_TRUE(fs::ListFiles(e.inst.pastas.envio).isEmpty());
    }
    EXPECT_TRUE(e.iniciados().isEmpty());
}
