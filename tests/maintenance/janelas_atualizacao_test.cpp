#include "maintenance/atualizaversao.h"
#include "maintenance/frmatual.h"
#include "maintenance/frmconfigupdate.h"
#include "maintenance/frmostratualizacao.h"
#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/net.h"
#include "platform/process.h"
#include "platform/text.h"
#include "registers/frmimpibt.h"
#include "shell/chavesuporte.h"
#include "shell/frmlogin.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/usuarios.h"
#include "support/arquivos_teste.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"
#include "support/servidor_http_teste.h"
#include "support/temp_install.h"
#include "support/texto.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <gtest/gtest.h>

// An installation whose update server is a server of the test.
class AtualizacaoJanelas : public ::testing::Test {
protected:
    void SetUp() override
    {
        inst.escrevePrograma("internet.ini", {servidor.endereco() + "/"});
        ServidorHttpTeste::Resposta raiz;
        raiz.corpo = "<html>ok</html>";
        servidor.define("/", raiz);
        // The check runs through every step on its first activation and closes itself.
        dialogos.onModal<AtualizaVersao>([](AtualizaVersao&) {
            ADD_FAILURE() << "the version check stayed open";
            return 0;
        });
    }
    void versaoInstalada(const QString& numero, const QString& data, const QString& hora)
    {
        inst.escrevePrograma("versao.ini", {"Versao: " + numero, "Data  : " + data, "Hora  : " + hora});
    }
    // The release the server publishes; the account is the one the installation keeps.
    void versaoPublicada(const QByteArray& texto, bool semContentLength = false)
    {
        ServidorHttpTeste::Resposta r;
        r.corpo = texto;
        r.usuario = "usuario";
        r.senha = "brulo";
        r.semContentLength = semContentLength;
        servidor.define("/down/dor4/ver.txt", r);
    }
    // A program and, unless told otherwise, its digest beside it.
    void programa(const QByteArray& caminho, const QByteArray& conteudo, const QByteArray& digesto,
                  const QString& usuario = {}, qint64 cortaApos = -1)
    {
        ServidorHttpTeste::Resposta r;
        r.corpo = conteudo;
        r.usuario = usuario;
        r.senha = usuario.isEmpty() ? QString() : QStringLiteral("brulo");
        r.cortaApos = cortaApos;
        servidor.define(caminho, r);
        if (digesto.isEmpty()) {
            servidor.retira(caminho + ".sha256");
            return;
        }
        ServidorHttpTeste::Resposta d = r;
        d.corpo = digesto + "  programa\n";
        d.cortaApos = -1;
        servidor.define(caminho + ".sha256", d);
    }
    static QByteArray Sha(const QByteArray& b)
    {
        return QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex();
    }
    // Runs the check as the start-up does.
    void verifica()
    {
        AtualizaVersao w;
        dlg::ShowModal(&w);
        status = w.lblstatus->text();
    }
    QString prog(const char* nome) const { return inst.programa() + nome; }

    TempInstall inst;
    // The update server speaks https, as programs are only ever downloaded over it.
    net::TrustForTests confia{ServidorHttpTeste::certificado()};
    ServidorHttpTeste servidor{true};
    DialogScript dialogos;
    proc::Recorder gravador;
    QString status;
};

TEST_F(AtualizacaoJanelas, RegisteredUnderTheNamesTheirCallersUse)
{
    janelas::Reinicia();
    for (const char* nome : {"AtualizaVersao", "frmatual", "frmostratualizacao", "frmconfigupdate"})
        EXPECT_TRUE(janelas::Existe(nome)) << nome;
    // Without versao.ini the check ends the program before asking the server anything.
    dialogos.expectMsg(Q("Erro! Não foi possivel localizar o arquivo de controle de versão!"));
    Var.RespostaSN = "";
    ASSERT_TRUE(janelas::Abre("AtualizaVersao"));
    EXPECT_EQ(Var.RespostaSN, "N");
    EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbCritical);
    EXPECT_TRUE(servidor.pedidos().empty());
}

TEST_F(AtualizacaoJanelas, NewerReleaseDownloadedCheckedAndStarted)
{
    versaoInstalada("4.05", "09/03/2026", "10:30");
    versaoPublicada("4.06\r\n10/03/2026\r\n11:00\r\n");
    const QByteArray atualizador(300000, 'u');
    programa("/down/dor4/ndx_atu.exe", atualizador, Sha(atualizador), "usuario");
    inst.escrevePrograma("atualizacao.ini", {"atualizador=/opt/nordelix/atualiza --silencioso"});
    // Left by the last update: deleted before anything else.
    ASSERT_TRUE(arquivosteste::Escreve(prog("ndx_atu.exe"), "velho"));

    dialogos.expectMsg(Q("Existe uma versão mais recente disponivel - V!\rVersão.:4.06 Data.:10/03/2026 Hora.:11:00"),
                       dlg::vbYes);
    Var.RespostaSN = "";
    verifica();
    EXPECT_EQ(dialogos.messages()[0].buttons, dlg::vbYesNo + dlg::vbQuestion);
    EXPECT_EQ(dialogos.messages()[0].title, Q("ATENÇÃO"));
    EXPECT_EQ(Var.RespostaSN, "N");
    EXPECT_EQ(arquivosteste::Le(prog("ndx_atu.exe")), atualizador);
    EXPECT_TRUE(fs::FileExists(prog("ver.txt")));
    ASSERT_EQ(gravador.calls().size(), 1u);
    EXPECT_EQ(gravador.calls()[0].program, "/opt/nordelix/atualiza");
    EXPECT_EQ(gravador.calls()[0].args, QStringList({"--silencioso", prog("ndx_atu.exe")}));
    // The root page first, then the release and the updater with the installation's account.
    const auto pedidos = servidor.pedidos();
    ASSERT_EQ(pedidos.size(), 4u);
    EXPECT_EQ(pedidos[0].caminho, "/");
    EXPECT_EQ(pedidos[1].caminho, "/down/dor4/ver.txt");
    EXPECT_EQ(pedidos[2].caminho, "/down/dor4/ndx_atu.exe");
    EXPECT_EQ(pedidos[3].caminho, "/down/dor4/ndx_atu.exe.sha256");
    EXPECT_EQ(pedidos[2].cabecalhos.value("authorization"), "Basic " + QByteArray("usuario:brulo").toBase64());
}

TEST_F(AtualizacaoJanelas, UpdaterNotStartedUnlessWholeAndMatching)
{
    versaoInstalada("4.06", "10/03/2026", "10:30");
    versaoPublicada("4.06\r\n10/03/2026\r\n10:31\r\n");
    inst.escrevePrograma("atualizacao.ini", {"atualizador=/opt/nordelix/atualiza"});
    const QByteArray atualizador(40000, 'u');
    struct Caso {
        const char* nome;
        QByteArray digesto;
        qint64 cortaApos;
        QStringList mensagens;
    };
    const Caso casos[] = {
        {"wrong file", Sha("outro"), -1, {Q("O arquivo baixado não confere com o publicado pelo servidor.")}},
        {"no digest", {}, -1, {Q("O servidor não publicou a conferência do arquivo baixado")}},
        {"broken", Sha(atualizador), 10000, {Q("Conexão não Estabelecida."), Q("Não foi possível baixar a nova versão.")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        programa("/down/dor4/ndx_atu.exe", atualizador, c.digesto, "usuario", c.cortaApos);
        dialogos.expectMsg(Q("Existe uma versão mais recente disponivel - H!"), dlg::vbYes);
        for (const QString& m : c.mensagens)
            dialogos.expectMsg(m);
        Var.RespostaSN = "";
        verifica();
        dialogos.verify();
        EXPECT_TRUE(dialogos.messages().back().prompt.startsWith(Q("--- ERRO --- A ATUALIZAÇÃO NÃO FOI INICIADA!")));
        EXPECT_EQ(Var.RespostaSN, "");  // the start-up goes on
        EXPECT_FALSE(fs::FileExists(prog("ndx_atu.exe")));
        EXPECT_TRUE(gravador.calls().empty());
    }
    // Matching, but this installation names no command to run it: said, and not run.
    programa("/down/dor4/ndx_atu.exe", atualizador, Sha(atualizador), "usuario");
    inst.escrevePrograma("atualizacao.ini", {"usuario=usuario"});
    dialogos.expectMsg(Q("mais recente"), dlg::vbYes).expectMsg(Q("Nenhum comando \"atualizador=\""));
    verifica();
    EXPECT_EQ(Var.RespostaSN, "");
    EXPECT_TRUE(gravador.calls().empty());
}

// An http address in internet.ini: the version file and the tables still come, but neither
// program is asked for, and the clerk is told why.
TEST_F(AtualizacaoJanelas, ProgramsAreNeverDownloadedOverPlainHttp)
{
    ServidorHttpTeste claro;
    inst.escrevePrograma("internet.ini", {claro.endereco() + "/"});
    ServidorHttpTeste::Resposta r;
    r.corpo = "<html>ok</html>";
    claro.define("/", r);
    r.corpo = "4.06\r\n10/03/2026\r\n11:00\r\n";
    r.usuario = "usuario";
    r.senha = "brulo";
    claro.define("/down/dor4/ver.txt", r);
    const QByteArray atualizador(1000, 'u');
    r.corpo = atualizador;
    claro.define("/down/dor4/ndx_atu.exe", r);
    r.corpo = Sha(atualizador) + "  ndx_atu.exe\n";
    claro.define("/down/dor4/ndx_atu.exe.sha256", r);
    versaoInstalada("4.05", "09/03/2026", "10:30");
    inst.escrevePrograma("atualizacao.ini", {"atualizador=/opt/nordelix/atualiza", "instalador=/usr/bin/wine"});

    dialogos.expectMsg(Q("mais recente"), dlg::vbYes).expectMsg(Q("--- ERRO --- A ATUALIZAÇÃO NÃO FOI INICIADA!"));
    Var.RespostaSN = "";
    verifica();
    dialogos.verify();
    EXPECT_TRUE(dialogos.messages().back().prompt.contains("https")) << dialogos.messages().back().prompt.toStdString();
    EXPECT_EQ(Var.RespostaSN, "");
    EXPECT_EQ(claro.pedidosDe("/down/dor4/ver.txt").size(), 1u);
    EXPECT_TRUE(claro.pedidosDe("/down/dor4/ndx_atu.exe").empty());
    EXPECT_FALSE(fs::FileExists(prog("ndx_atu.exe")));

    // The PDF generator's installer: refused before the download; the NCM table still comes.
    r = {};
    r.corpo = QByteArray(1000, 'i');
    claro.define("/down/ACBRPlus1.exe", r);
    Var.RetornoBusca = "ACBR";
    {
        frmatual w;
        w.Load();
        dialogos.expectMsg(Q("--- ERRO --- O INSTALADOR NÃO SERÁ INICIADO!"));
        w.Command1_Click();
        dialogos.verify();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_TRUE(dialogos.messages().back().prompt.contains("https"));
    }
    EXPECT_TRUE(claro.pedidosDe("/down/ACBRPlus1.exe").empty());
    EXPECT_FALSE(fs::FileExists(prog("ACBRPlus1.exe")));
    r.corpo = "01012100\r\n";
    claro.define("/down/dor4/ncmvalidos.txt", r);
    Var.RetornoBusca = "NCM";
    frmatual w;
    w.Load();
    dialogos.expectMsg(Q("Download Concluído!"));
    w.Command1_Click();
    EXPECT_EQ(arquivosteste::Le(inst.dados() + "NcmValidos.TXT"), r.corpo);
    EXPECT_TRUE(gravador.calls().empty());
}

TEST_F(AtualizacaoJanelas, NoOfferForOlderOrEqualReleasesOrWhenSwitchedOff)
{
    struct Caso {
        const char* nome;
        QStringList chave;  // nfe_update.txt, none when empty
        QByteArray publicada;
        bool semContentLength;
        bool pedeVersao;
        const char* oferta;  // "" none
        const char* status;
    };
    const Caso casos[] = {
        {"older", {}, "4.04\r\n01/04/2026\r\n23:00\r\n", false, true, "", ""},
        {"same", {}, "4.05\r\n09/03/2026\r\n10:30\r\n", false, true, "", ""},
        {"4.1 and 4.10", {}, "4.1\r\n09/03/2026\r\n10:30\r\n", false, true, "", ""},
        {"switched off", {Q("1 - Não")}, "4.06\r\n09/03/2026\r\n10:30\r\n", false, false, "", ""},
        {"last line on", {Q("1 - Não"), "0 - Sim"}, "4.06\r\n09/03/2026\r\n10:30\r\n", false, true, "- V!", ""},
        {"no length", {}, "4.05\r\n08/03/2026\r\n10:30\r\n", true, true, "- D!", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        versaoInstalada(QString(c.nome) == QLatin1String("4.1 and 4.10") ? "4.10" : "4.05", "09/03/2026", "10:30");
        fs::DeleteFile(prog("nfe_update.txt"));
        if (!c.chave.isEmpty())
            inst.escrevePrograma("nfe_update.txt", c.chave);
        versaoPublicada(c.publicada, c.semContentLength);
        if (*c.oferta)
            dialogos.expectMsg(c.oferta, dlg::vbNo);
        const size_t antes = servidor.pedidosDe("/down/dor4/ver.txt").size();
        Var.RespostaSN = "";
        verifica();
        dialogos.verify();
        EXPECT_EQ(servidor.pedidosDe("/down/dor4/ver.txt").size(), antes + (c.pedeVersao ? 1 : 0));
        EXPECT_EQ(Var.RespostaSN, "");
        EXPECT_TRUE(gravador.calls().empty());
    }
    EXPECT_TRUE(servidor.pedidosDe("/down/dor4/ndx_atu.exe").empty());
}

TEST_F(AtualizacaoJanelas, RefusedOrSlowServerLetsTheStartUpGoOn)
{
    versaoInstalada("4.05", "09/03/2026", "10:30");
    // No release file on the server.
    verifica();
    EXPECT_EQ(status, Q("Arquivo não encontrado !!!"));
    EXPECT_FALSE(fs::FileExists(prog("ver.txt")));
    EXPECT_EQ(Var.RespostaSN, "");

    // Another account on the server.
    versaoPublicada("4.06\r\n10/03/2026\r\n11:00\r\n");
    ASSERT_TRUE(atualizacao::DefineSenhaServidor("antiga"));
    verifica();
    EXPECT_EQ(status, Q("Autenticação Falho !!!"));
    ASSERT_TRUE(atualizacao::DefineSenhaServidor("brulo"));

    // A server that answers after the watchdog ran out: abandoned, the start-up goes on.
    ServidorHttpTeste::Resposta lento;
    lento.corpo = "4.06\r\n10/03/2026\r\n11:00\r\n";
    lento.atrasoMs = 5000;
    servidor.define("/down/dor4/ver.txt", lento);
    {
        // The watchdog's ticks come as fast as the waits let the window handle them: here
        // several at a time, so that its minute passes in a moment.
        AtualizaVersao w;
        QTimer depressa;
        depressa.setInterval(1);
        QObject::connect(&depressa, &QTimer::timeout, &w, [&w] {
            for (int i = 0; i < 5; ++i)
                w.Timer1_Timer();
        });
        depressa.start();
        // Given up by the watchdog: the answer that comes after 5 s is never written.
        const size_t antes = servidor.pedidosDe("/down/dor4/ver.txt").size();
        dlg::ShowModal(&w);
        EXPECT_EQ(servidor.pedidosDe("/down/dor4/ver.txt").size(), antes + 1);
        EXPECT_LT(w.contagem(), 0);
    }
    EXPECT_EQ(Var.RespostaSN, "S");
    EXPECT_FALSE(fs::FileExists(prog("ver.txt")));

    // No connection (an empty root page): no check at all.
    ServidorHttpTeste::Resposta vazia;
    servidor.define("/", vazia);
    const size_t antes = servidor.pedidosDe("/down/dor4/ver.txt").size();
    Var.RespostaSN = "";
    verifica();
    EXPECT_EQ(servidor.pedidosDe("/down/dor4/ver.txt").size(), antes);
    EXPECT_EQ(Var.RespostaSN, "");
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(AtualizacaoJanelas, CancelAbandonsTheCheck)
{
    versaoInstalada("4.05", "09/03/2026", "10:30");
    ServidorHttpTeste::Resposta lento;
    lento.corpo = "4.06\r\n10/03/2026\r\n11:00\r\n";
    lento.atrasoMs = 3000;
    servidor.define("/down/dor4/ver.txt", lento);
    AtualizaVersao w;
    // Cancelled while the slow answer is awaited, once the countdown has shown it runs (on a
    // loaded machine its first tick may come after any fixed delay).
    QTimer cancela;
    cancela.setInterval(50);
    QObject::connect(&cancela, &QTimer::timeout, &w, [&w, &cancela] {
        if (w.contagem() < 60) {
            cancela.stop();
            w.Command1->click();
        }
    });
    cancela.start();
    dlg::ShowModal(&w);
    EXPECT_EQ(Var.RespostaSN, "S");
    EXPECT_LT(w.contagem(), 60);
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(AtualizacaoJanelas, StartUpRunsTheCheckAndEndsForTheUpdater)
{
    auto d = inst.banco();
    ASSERT_TRUE(usuarios::CriaUsuario(*d, "ana", "segredo1", true));
    inst.escreveDados("UpIBPT.txt", {clk::Date().toString("dd/MM/yyyy")});
    inst.escreveDados("envxmldtb.txt", {"S|" + clk::Date().toString("MMyyyy")});
    versaoInstalada("4.05", "09/03/2026", "10:30");
    versaoPublicada("4.06\r\n10/03/2026\r\n11:00\r\n");
    const QByteArray atualizador = "novo";
    programa("/down/dor4/ndx_atu.exe", atualizador, Sha(atualizador), "usuario");
    inst.escrevePrograma("atualizacao.ini", {"atualizador=/opt/nordelix/atualiza"});
    dialogos.expectMsg(Q("mais recente"), dlg::vbYes);
    dialogos.onModal<frmlogin>([](frmlogin&) {
        ADD_FAILURE() << "login after the updater started";
        return 0;
    });
    frmprincipal w;
    w.show();
    for (int i = 0; i < 400 && w.isVisible(); ++i)
        qtenv::processEvents(5);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.inicializado());
    ASSERT_FALSE(gravador.calls().empty());
    EXPECT_EQ(gravador.calls().back().args, QStringList{prog("ndx_atu.exe")});
}

TEST_F(AtualizacaoJanelas, SwitchWindowSavesOneLine)
{
    for (int opcao : {1, 0}) {
        frmconfigupdate w;
        w.Load();
        EXPECT_EQ(w.windowTitle(), Q("Atualização Automática"));
        EXPECT_EQ(w.Combo6->currentIndex(), 1 - opcao);
        w.Combo6->setCurrentIndex(opcao);
        w.Command1_Click();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(*text::ReadAllLines(prog("nfe_update.txt")), QStringList{atualizacao::OpcoesChave[opcao]});
    }
    // Escape leaves the file as it was.
    frmconfigupdate w;
    w.show();
    w.Combo6->setCurrentIndex(1);
    qtenv::keyClick(w.Combo6, Qt::Key_Escape);
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_EQ(*text::ReadAllLines(prog("nfe_update.txt")), QStringList{"0 - Sim"});
}

TEST_F(AtualizacaoJanelas, ToolDownloadsByMode)
{
    ServidorHttpTeste::Resposta ncm;
    ncm.corpo = "01012100\r\n22030000\r\n";
    servidor.define("/down/dor4/ncmvalidos.txt", ncm);
    ServidorHttpTeste::Resposta ibpt;
    ibpt.corpo = "codigo;ex;tipo;descricao\r\n22030000;;0;Cerveja\r\n";
    servidor.define("/down/dor4/tabelaibpt.csv", ibpt);
    ASSERT_TRUE(arquivosteste::Escreve(prog("TabelaIbpt.csv"), QByteArray(500, 'v')));

    // No mode, or a word that is none: the button does nothing.
    for (const char* modo : {"", "acbr", "XML"}) {
        Var.RetornoBusca = modo;
        frmatual w;
        w.Load();
        EXPECT_EQ(w.Command1->text(), Q("Atualização Automática"));
        w.Command1_Click();
        EXPECT_FALSE(w.isUnloaded());
        EXPECT_TRUE(w.Frame1->isHidden());
    }
    EXPECT_TRUE(servidor.pedidos().empty());

    struct Caso {
        const char* modo;
        QString arquivo;
        QByteArray corpo;
    };
    const Caso casos[] = {
        {"NCM", inst.dados() + "NcmValidos.TXT", ncm.corpo},
        {"IBPT", prog("TabelaIbpt.csv"), ibpt.corpo},  // the old, longer table leaves nothing behind
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        Var.RetornoBusca = c.modo;
        frmatual w;
        w.Load();
        dialogos.expectMsg(Q("Download Concluído!"));
        w.Command1_Click();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(arquivosteste::Le(c.arquivo), c.corpo);
        EXPECT_EQ(dialogos.messages().back().buttons, dlg::vbInformation);
        EXPECT_EQ(w.lblpercentual->text(), "100%");
    }
    EXPECT_FALSE(fs::FileExists(prog("NcmValidos.TXT")));
    for (const auto& p : servidor.pedidos())
        EXPECT_FALSE(p.cabecalhos.contains("authorization"));

    // A refused file: said, nothing written, and no "Download Concluído!".
    servidor.retira("/down/dor4/ncmvalidos.txt");
    fs::DeleteFile(inst.dados() + "NcmValidos.TXT");
    Var.RetornoBusca = "NCM";
    frmatual w;
    w.Load();
    dialogos.expectMsg(Q("Arquivo não encontrado !!!"));
    w.Command1_Click();
    dialogos.verify();
    EXPECT_EQ(dialogos.messages().size(), 3u);
    EXPECT_FALSE(fs::FileExists(inst.dados() + "NcmValidos.TXT"));
}

TEST_F(AtualizacaoJanelas, LeavingTheDownloadWindowGivesTheDownloadUp)
{
    ServidorHttpTeste::Resposta lento;
    lento.corpo = "01012100\r\n";
    lento.atrasoMs = 3000;
    servidor.define("/down/dor4/ncmvalidos.txt", lento);
    Var.RetornoBusca = "NCM";
    frmatual w;
    w.show();
    QTimer::singleShot(200, &w, [&w] { w.Command2->click(); });
    // Given up when the window is left: the file that comes after 3 s is never written.
    w.Command1_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_FALSE(fs::FileExists(inst.dados() + "NcmValidos.TXT"));
    EXPECT_TRUE(dialogos.messages().empty());
}

TEST_F(AtualizacaoJanelas, PdfGeneratorInstallerStartedOnlyWhenItMatches)
{
    const QByteArray instalador(100000, 'i');
    inst.escrevePrograma("atualizacao.ini", {"instalador=/usr/bin/wine"});
    Var.RetornoBusca = "ACBR";
    struct Caso {
        const char* nome;
        QByteArray digesto;
        const char* mensagem;
        bool inicia;
    };
    const Caso casos[] = {
        {"wrong file", Sha("outro"), "O arquivo baixado não confere", false},
        {"no digest", {}, "O servidor não publicou a conferência", false},
        {"matching", Sha(instalador), "Download Concluído! Agora será iniciado o software de atualização!", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        programa("/down/ACBRPlus1.exe", instalador, c.digesto);
        gravador.clear();
        frmatual w;
        bool fechadaAoIniciar = false;
        gravador.setHandler([&](const proc::Recorder::Call&) {
            fechadaAoIniciar = w.isUnloaded();
            return true;
        });
        w.Load();
        dialogos.expectMsg(Q(c.mensagem));
        w.Command1_Click();
        dialogos.verify();
        EXPECT_TRUE(w.isUnloaded());
        EXPECT_EQ(fs::FileExists(prog("ACBRPlus1.exe")), c.inicia);
        ASSERT_EQ(gravador.calls().size(), c.inicia ? 1u : 0u);
        if (c.inicia) {
            EXPECT_TRUE(fechadaAoIniciar);
            EXPECT_EQ(gravador.calls()[0].program, "/usr/bin/wine");
            EXPECT_EQ(gravador.calls()[0].args, QStringList{prog("ACBRPlus1.exe")});
        }
    }
}

TEST_F(AtualizacaoJanelas, StartUpAndMenusOpenTheUpdateWindows)
{
    auto d = inst.banco();
    ASSERT_TRUE(usuarios::CriaUsuario(*d, "ana", "segredo1", true));
    inst.escreveDados("UpIBPT.txt", {clk::Date().toString("dd/MM/yyyy")});
    inst.escreveDados("envxmldtb.txt", {"S|" + clk::Date().toString("MMyyyy")});
    versaoInstalada("4.05", "09/03/2026", "10:30");
    inst.escrevePrograma("nfe_update.txt", {Q("1 - Não")});
    inst.escrevePrograma("leiame.txt", {Q("Versão 4.05: novidades")});
    ServidorHttpTeste::Resposta ncm;
    ncm.corpo = "01012100\r\n";
    servidor.define("/down/dor4/ncmvalidos.txt", ncm);
    dialogos.onModal<frmlogin>([](frmlogin& f) {
        f.txtUsuario->setText("ana");
        f.txtSenha->setText("segredo1");
        f.cmdEntrar_Click();
        return f.result();
    });
    QStringList notas;
    dialogos.onModal<frmostratualizacao>([&](frmostratualizacao& n) {
        notas << n.List1->item(0)->text();
        n.Command1->click();
        return 0;
    });
    frmprincipal w;
    w.show();
    for (int i = 0; i < 400 && !w.inicializado(); ++i)
        qtenv::processEvents(5);
    ASSERT_TRUE(w.inicializado());
    EXPECT_EQ(notas, QStringList{Q("Versão 4.05: novidades")});
    EXPECT_FALSE(fs::FileExists(prog("leiame.txt")));

    QStringList legendas, modos;
    dialogos.onModal<frmatual>([&](frmatual& a) {
        legendas << a.Command1->text();
        modos << Var.RetornoBusca.toString();
        if (Var.RetornoBusca.toString() == "NCM")
            a.Command1->click();
        return 0;
    });
    dialogos.expectMsg(Q("Download Concluído!"));
    w.clicaItem("utincmval");
    w.clicaItem("utiatu");
    EXPECT_EQ(legendas, QStringList({"INICIAR DOWNLOAD DOS NCM VALIDOS", Q("Atualização Automática")}));
    EXPECT_EQ(modos, QStringList({"NCM", "ACBR"}));
    EXPECT_EQ(Var.RetornoBusca.toString(), "");
    EXPECT_EQ(arquivosteste::Le(inst.dados() + "NcmValidos.TXT"), ncm.corpo);

    // The switch, behind the support code.
    ASSERT_TRUE(chavesuporte::Define(inst.programa(), "4321"));
    dialogos.onModal<frmconfigupdate>([](frmconfigupdate& c) {
        EXPECT_EQ(c.Combo6->currentIndex(), 1);
        c.Combo6->setCurrentIndex(0);
        c.Command1->click();
        return 0;
    });
    dialogos.queueInput("4321");
    w.clicaItem("configupdate");
    EXPECT_EQ(*text::ReadAllLines(prog("nfe_update.txt")), QStringList{"0 - Sim"});

    dialogos.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}

TEST_F(AtualizacaoJanelas, IbptWindowImportsTheDownloadedTable)
{
    ServidorHttpTeste::Resposta ibpt;
    ibpt.corpo = "codigo;ex;tipo;descricao;nacionalfederal;importadosfederal;estadual;municipal;vigenciainicio;"
                 "vigenciafim;chave;versao;fonte\r\n"
                 "22030000;;0;Cerveja;7.50;9.00;12.50;0.00;01/01/2024;30/06/2024;A1B2C3;24.1.A;IBPT\r\n"
                 "01012100;;0;Cavalos;4.20;5.10;18.00;0.00;01/01/2024;30/06/2024;A1B2C3;24.1.A;IBPT\r\n";
    ibpt.semContentLength = true;
    servidor.define("/down/dor4/tabelaibpt.csv", ibpt);
    QString legenda;
    dialogos.onModal<frmatual>([&](frmatual& a) {
        legenda = a.Command1->text();
        a.Command1->click();
        return 0;
    });
    dialogos.expectMsg(Q("Download Concluído!")).expectMsg("Confirma?", dlg::vbYes).expectMsg(Q("Concluído!"));
    frmimpibt w;
    w.Load();
    w.Command3_Click();
    EXPECT_EQ(legenda, "INICIAR DOWNLOAD DA TABELA DO IBPT");
    EXPECT_EQ(Var.RetornoBusca.toString(), "");
    auto rs = inst.banco()->OpenRecordset("select ncm from indibt order by ncm");
    QStringList ncms;
    for (; !rs.Eof(); rs.MoveNext())
        ncms << rs["ncm"].toString();
    EXPECT_EQ(ncms, QStringList({"01012100", "22030000"}));
}

TEST(AtualizacaoNovidades, PagesOf49EntriesUnderTheHeader)
{
    TempInstall inst;
    const QDateTime agora(QDate(2026, 3, 9), QTime(14, 5, 30));
    const QString titulo = QString(90, u'T');
    const QString regua(80, u'=');
    const QStringList cabecalho{QString(80, u'T'), regua, Q("Data e Hora da Impressão.:09/03/2026 14:05"),
                                Q("Novidades da última atualização"), regua};
    struct Caso {
        int entradas;
        int paginas;
    };
    for (const Caso c : {Caso{0, 1}, Caso{1, 1}, Caso{49, 1}, Caso{50, 2}, Caso{98, 2}, Caso{99, 3}}) {
        SCOPED_TRACE(c.entradas);
        QStringList notas;
        for (int i = 1; i <= c.entradas; ++i)
            notas << QStringLiteral("nota %1").arg(i);
        const QString arquivo = inst.programa() + "relatorio.txt";
        ASSERT_TRUE(atualizacao::EscreveNovidades(arquivo, notas, titulo, agora));
        const QStringList linhas = *text::ReadAllLines(arquivo);
        QStringList esperado;
        for (int p = 0; p < c.paginas; ++p) {
            if (p > 0)
                esperado << regua << QString(QChar(12));
            esperado += cabecalho;
            esperado += notas.mid(p * 49, 49);
        }
        EXPECT_EQ(linhas, esperado);
    }
}

TEST(AtualizacaoNovidades, NotesListedPrintedAndDeletedOnSair)
{
    TempInstall inst;
    const QString leiame = inst.programa() + "leiame.txt";
    inst.escrevePrograma("leiame.txt", {Q("Versão 4.06"), "", "- MDF-e: novo campo"});
    DialogScript dialogos;
    int assistente = 0;
    dialogos.onModal<frmgerapdfp>([&](frmgerapdfp& g) {
        ++assistente;
        EXPECT_EQ(g.cmbPageSize->currentIndex(), 0);
        EXPECT_EQ(Var.CaminhoArquivo, inst.programa() + "relatorio.txt");
        EXPECT_EQ(Var.CaminhoArquivoSaida, inst.programa() + "relatorio.pdf");
        return 0;
    });
    {
        frmostratualizacao w;
        w.show();
        EXPECT_EQ(w.windowTitle(), Q("Novidades da última atualização"));
        ASSERT_EQ(w.List1->count(), 3);
        EXPECT_EQ(w.List1->item(0)->text(), Q("Versão 4.06"));
        w.Command2_Click();
        w.Command2_Click();  // the second report replaces the first
        EXPECT_EQ(assistente, 2);
        const QStringList rel = *text::ReadAllLines(inst.programa() + "relatorio.txt");
        ASSERT_EQ(rel.size(), 8);
        EXPECT_EQ(rel.mid(5), QStringList({Q("Versão 4.06"), "", "- MDF-e: novo campo"}));
        EXPECT_FALSE(w.isUnloaded());
        // The close button keeps the notes for the next start.
        w.close();
        EXPECT_TRUE(fs::FileExists(leiame));
    }
    frmostratualizacao w;
    w.show();
    w.Command1_Click();
    EXPECT_TRUE(w.isUnloaded());
    EXPECT_FALSE(fs::FileExists(leiame));
}
