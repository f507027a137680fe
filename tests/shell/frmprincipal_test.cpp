#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/process.h"
#include "registers/frmimpibt.h"
#include "registers/tabibge.h"
#include "shell/chavesuporte.h"
#include "shell/frmlogin.h"
#include "shell/frmpergunta.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "shell/menu_principal.h"
#include "shell/rotinas_sistema.h"
#include "shell/usuarios.h"
#include "support/dialog_script.h"
#include "support/inicio_programa.h"
#include "support/qt_env.h"
#include "support/temp_install.h"
#include "testpaths.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QApplication>
#include <QWindow>
#include <QVBoxLayout>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

// Fake windows for the subsystems the tests need: each records that it was opened.
class JanelasFalsas {
public:
    explicit JanelasFalsas(const QStringList& nomes)
    {
        for (const QString& n : nomes)
            janelas::Registra(n, [this, n] { abertas << n; });
    }
    ~JanelasFalsas() { janelas::Reinicia(); }
    QStringList abertas;
};

// An IBPT table imported today: the exit does not offer its update.
void tabelaIbptEmDia(const TempInstall& inst)
{
    inst.escreveDados("UpIBPT.txt", {clk::Date().toString("dd/MM/yyyy")});
    // This month's XML files already went to the accountant: the reminder stays quiet.
    inst.escreveDados("envxmldtb.txt", {"S|" + clk::Date().toString("MMyyyy")});
}


class Principal : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto d = inst.banco();
        ASSERT_TRUE(usuarios::CriaUsuario(*d, "ana", "segredo1", true));
        tabelaIbptEmDia(inst);
    }
    TempInstall inst;
};

TEST_F(Principal, InicioNormalComLogin)
{
    inst.banco()->Execute("update empresa set cpf = '11222333000181', nmfant = 'LOJA X', fone = '1133334444', Crt = '1'");
    inst.escreveDados("ambiente.ini", {"2 - Homologacao"});
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);
    ASSERT_TRUE(w.inicializado());
    EXPECT_EQ(w.etapas(), QStringList({"Aguarde... iniciando..", "Aguarde... testando conexão com a internet...",
                                       "Aguarde... testando componentes...", "Aguarde... solicitando login..",
                                       "Aguarde... concluindo inicialização...", "Aguarde... iniciando uninfe..",
                                       "Aguarde... iniciando acbr.."}));
    EXPECT_EQ(w.windowTitle(), "LOJA X 1133334444 Crt.:1");
    EXPECT_EQ(w.lblAmbiente->text(), "**** AMBIENTE DE HOMOLOGAÇÃO ****");
    EXPECT_EQ(Var.UsuarioLogado, "ana");
    EXPECT_EQ(Var.InternetOk, "N");
    EXPECT_EQ(w.formaostrev->text(), "0");
    EXPECT_FALSE(w.formaostrev->isVisible());
    // Items whose windows are not built are there, disabled; the configuration is built.
    // Which items are still unbuilt changes as windows are built: each of them is checked.
    for (const auto& i : menuprincipal::Itens())
        if (!i.janela.isEmpty() && !janelas::Existe(i.janela)) {
            ASSERT_NE(w.item(i.controle), nullptr) << i.controle.toStdString();
            EXPECT_FALSE(w.item(i.controle)->isEnabled()) << i.controle.toStdString();
        }
    ASSERT_NE(w.item("spedecf"), nullptr);
    EXPECT_TRUE(w.item("spedecf")->isEnabled());
    EXPECT_TRUE(w.item("histnfent")->isEnabled());
    EXPECT_TRUE(w.item("histnf")->isEnabled());
    EXPECT_TRUE(w.item("mnuconfig")->isEnabled());
    EXPECT_FALSE(w.menu("mnucte")->menuAction()->isVisible());
    EXPECT_FALSE(w.menu("MnuRA")->menuAction()->isVisible());
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}

// A municipality table an earlier release filled (without Boa Esperança do Norte, installed in
// 2025, and Itapajé under its old name) is brought up to IBGE's current list by the start.
TEST_F(Principal, InicioTrazTabelaDoIbgeAntiga)
{
    QString erro;
    const auto atual = tabibge::LeMunicipiosTsv(tabibge::MunicipiosEmbutidos(), &erro);
    ASSERT_TRUE(atual) << erro.toStdString();
    auto d = inst.banco();
    d->Execute("delete from tab_ibge");
    d->BeginTrans();
    for (const tabibge::Linha& l : *atual)
        if (l.cdUF + l.CDcid != "5101837")
            d->Execute("insert into tab_ibge (cdUF, nmuf, CDcid, cidade, cddist, distrito, pais) values (?,?,?,?,'05',?,'1058')",
                       {l.cdUF, l.nmuf, l.CDcid, l.cdUF + l.CDcid == "2306306" ? QString::fromUtf8("Itapagé") : l.cidade,
                        l.cidade});
    d->CommitTrans();
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);
    ASSERT_TRUE(w.inicializado());
    EXPECT_EQ(d->Scalar("select cidade from tab_ibge where cdUF = '51' and CDcid = '01837'").toString(),
              QString::fromUtf8("Boa Esperança do Norte"));
    EXPECT_EQ(d->Scalar("select cidade from tab_ibge where cdUF = '23' and CDcid = '06306'").toString(),
              QString::fromUtf8("Itapajé"));
    EXPECT_EQ(d->Scalar("select count(distinct cdUF || CDcid) from tab_ibge").toInt(), 5571);
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}

TEST_F(Principal, LoginRecusadoEncerra)
{
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) {
        EXPECT_EQ(EntraNoLogin(f, "ana", "errada"), 0);
        f.cmdSair_Click();
        return f.result();
    });
    s.expectMsg("Usuário ou senha inválidos", dlg::vbOK);
    frmprincipal w;
    IniciaPrincipal(w);
    EXPECT_FALSE(w.inicializado());
    EXPECT_FALSE(w.isVisible());
}

TEST(PrincipalPrimeiroAcesso, CriaOAdministrador)
{
    TempInstall inst;
    tabelaIbptEmDia(inst);
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) {
        EXPECT_TRUE(f.primeiroAcesso());
        return EntraNoLogin(f, "gerente", "abcd1234");
    });
    frmprincipal w;
    IniciaPrincipal(w);
    ASSERT_TRUE(w.inicializado());
    EXPECT_EQ(Var.UsuarioLogado, "gerente");
    auto u = usuarios::Autentica(*inst.banco(), "GERENTE", "abcd1234");
    ASSERT_TRUE(u.has_value());
    EXPECT_TRUE(u->administrador);
    // Only a salted hash is kept.
    const QString guardado = inst.banco()->Scalar("select SenhaHash from usuario").toString();
    EXPECT_FALSE(guardado.contains("abcd1234"));
    EXPECT_TRUE(guardado.startsWith("pbkdf2-sha256$"));
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}

// The login as the clerk types it: the name, Enter, the password (and its confirmation when
// the administrator is created), Enter: that Enter logs in, as "Entrar", the default button.
TEST(PrincipalLogin, EnterNaUltimaCaixaEntra)
{
    for (const bool primeiro : {true, false}) {
        SCOPED_TRACE(primeiro ? "criando o administrador" : "login");
        TempInstall inst;
        tabelaIbptEmDia(inst);
        if (!primeiro) {
            ASSERT_TRUE(usuarios::CriaUsuario(*inst.banco(), "ana", "segredo1", true));
        }
        DialogScript s;
        s.onModal<frmlogin>([primeiro](frmlogin& f) {
            EXPECT_TRUE(qtenv::showActive(&f));
            EXPECT_TRUE(f.cmdEntrar->isDefault());
            EXPECT_EQ(f.focusWidget(), f.txtUsuario);
            qtenv::typeOnScreen(&f, "ana\r");
            EXPECT_EQ(f.focusWidget(), f.txtSenha);
            qtenv::typeOnScreen(&f, "segredo1\r");
            if (primeiro) {
                EXPECT_EQ(f.focusWidget(), f.txtConfirma);
                qtenv::typeOnScreen(&f, "segredo1\r");
            }
            EXPECT_TRUE(f.isUnloaded());
            EXPECT_EQ(f.result(), QDialog::Accepted);
            return f.result();
        });
        frmprincipal w;
        IniciaPrincipal(w);
        ASSERT_TRUE(w.inicializado());
        EXPECT_EQ(Var.UsuarioLogado, "ana");
        s.expectMsg("Deseja encerrar?", dlg::vbYes);
        w.close();
    }
}

TEST_F(Principal, DireitosDoUsuarioComControleDeAcesso)
{
    JanelasFalsas falsas({"frmcadcliente", "frmnfcancela", "frmnfpendente"});
    auto d = inst.banco();
    const qint64 id = d->Scalar("select IdUsu from usuario where NmUsu = 'ana'").toLongLong();
    d->Execute("insert into UsuPermi (IdUsu, NmUsu, Campo, Valor) values (?, 'ana', 'cadcli', 1)", {id});
    d->Execute("insert into UsuPermi (IdUsu, NmUsu, Campo, Valor) values (?, 'ana', 'nfcancela', 1)", {id});
    d->Execute("insert into UsuPermi (IdUsu, NmUsu, Campo, Valor) values (?, 'ana', 'nfp', 0)", {id});

    for (const bool controle : {false, true}) {
        SCOPED_TRACE(controle ? "controle ligado" : "controle desligado");
        inst.escreveDados("AcessControl.Ini", {controle ? "1 - Ativado" : "0 - Desativado"});
        DialogScript s;
        s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
        frmprincipal w;
        IniciaPrincipal(w);
        ASSERT_TRUE(w.inicializado());
        EXPECT_EQ(w.item("cadcli")->isEnabled(), !controle);
        EXPECT_EQ(w.item("nfcancela")->isEnabled(), !controle);
        EXPECT_TRUE(w.item("nfp")->isEnabled());
        falsas.abertas.clear();
        if (controle)
            s.expectMsg("SEU PERFIL DE USUÁRIO NÃO TEM PERMISSÃO", dlg::vbOK);
        w.teclaF(6);  // F6 checks the same right as the menu item
        w.teclaF(5);
        EXPECT_EQ(falsas.abertas, controle ? QStringList{"frmnfpendente"}
                                           : QStringList({"frmnfcancela", "frmnfpendente"}));
        s.expectMsg("Deseja encerrar?", dlg::vbYes);
        w.close();
    }
}

TEST_F(Principal, TeclasDeFuncaoEFormaDeEmissao)
{
    JanelasFalsas falsas({"frmsaida", "frmsaidamultipla", "frmnfereimprime", "frmbackupendrive"});
    inst.escreveDados("nf.ini", {"20", "00 - NF-e"});
    for (const char* forma : {"0", "1"}) {
        SCOPED_TRACE(forma);
        inst.escreveDados("FormaOstrev.ini", {forma});
        DialogScript s;
        s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
        // The monthly reminder comes up once the manager window exists.
        QFile::remove(inst.dados() + "envxmldtb.txt");
        s.expectMsg("DESEJA EFETUAR O ENVIO DOS XMLs", dlg::vbNo);
        frmprincipal w;
        IniciaPrincipal(w);
        // The reminder may be put off with Esc (the box's Esc is tested with the dialogs).
        for (const ShownMessage& m : s.messages())
            if (m.prompt.startsWith("DESEJA EFETUAR O ENVIO DOS XMLs")) {
                EXPECT_TRUE(m.buttons & dlg::kEscNao);
            }
        falsas.abertas.clear();
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(&w, &f1);
        w.teclaF(2);
        QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
        QApplication::sendEvent(&w, &f4);
        EXPECT_EQ(falsas.abertas, QStringList({QString(forma) == "0" ? "frmsaida" : "frmsaidamultipla",
                                               "frmnfereimprime", "frmbackupendrive"}));
        s.expectMsg("Deseja encerrar?", dlg::vbYes);
        w.close();
    }
}

// A window opened by a function key comes up in front of the main window, active, with the
// focus in its first field, as a display delivers the key.
TEST_F(Principal, JanelaDaTeclaVemParaAFrenteAtiva)
{
    bool aberta = false;
    const auto abre = [&] {
        Form f;
        auto* campo = new QLineEdit(&f);
        auto* v = new QVBoxLayout(&f);
        v->addWidget(campo);
        v->addWidget(new QLineEdit(&f));
        DialogScript s;
        s.onModal<Form>([&](Form& janela) {
            aberta = true;
            EXPECT_EQ(QApplication::activeWindow(), &janela);
            EXPECT_EQ(QApplication::focusWidget(), campo);
            QWidget* principal = Forms::find<frmprincipal>();
            EXPECT_NE(principal, nullptr);
            if (principal && janela.windowHandle()) {
                EXPECT_EQ(janela.windowHandle()->transientParent(), principal->windowHandle());
            }
            return 0;
        });
        dlg::ShowModal(&f);
    };
    janelas::Registra("frmsaida", abre);
    janelas::Registra("frmsaidamultipla", abre);
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);
    ASSERT_TRUE(qtenv::showActive(&w));
    qtenv::keyClick(&w, Qt::Key_F1);
    EXPECT_TRUE(aberta);
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
    janelas::Reinicia();
}

TEST(PrincipalIntegracao, LinhaDeComandoAbreAFilaSemLogin)
{
    TempInstall inst;
    JanelasFalsas falsas({"frmsaidamultipla"});
    for (const char* acao : {"N", "T", "X"}) {
        SCOPED_TRACE(acao);
        falsas.abertas.clear();
        DialogScript s;  // no login window may appear
        frmprincipal w;
        IniciaPrincipal(w, QString("/123/1/456/%1/11144477735/MS/0/3000").arg(acao));
        EXPECT_FALSE(w.isVisible());  // the program ends whatever the action
        EXPECT_EQ(Var.ModoIntegracao, "I");
        EXPECT_EQ(Var.IdRequisicao, "123");
        EXPECT_DOUBLE_EQ(Var.VrDocOrigem, 30.0);
        EXPECT_EQ(Var.UsuarioLogado, "");
        EXPECT_EQ(falsas.abertas, QString(acao) == "X" ? QStringList{} : QStringList{"frmsaidamultipla"});
        EXPECT_FALSE(w.etapas().contains("Aguarde... solicitando login.."));
        EXPECT_TRUE(w.etapas().contains("Aguarde... iniciando acbr.."));
    }
}

TEST(PrincipalIntegracao, LinhaDeComandoMalformadaERecusada)
{
    TempInstall inst;
    JanelasFalsas falsas({"frmsaidamultipla"});
    DialogScript s;
    s.expectMsg("CPF/CNPJ inválido", dlg::vbOK);
    frmprincipal w;
    IniciaPrincipal(w, "/5/1/2/N/111.444.777-35/MS");
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(falsas.abertas.isEmpty());
}

TEST(PrincipalSemRede, FaltaDoRedeTvnEncerraComMensagem)
{
    TempInstall inst;
    QFile::remove(inst.programa() + "rede.tvn");
    DialogScript s;
    s.expectMsg("rede.tvn", dlg::vbOK);
    frmprincipal w;
    IniciaPrincipal(w);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(Principal, MonitoresIniciadosQuandoConfiguradosEParados)
{
    const QString uninfe = inst.programa() + "uninfe.exe";
    ASSERT_TRUE(text::WriteAllLines(uninfe, {"x"}));
    inst.escrevePrograma("ProcUniNfe.ini", {uninfe});
    inst.escrevePrograma("ProcAcbr.ini", {inst.programa() + "naoexiste.exe"});
    for (const bool rodando : {false, true}) {
        proc::Recorder rec;
        if (rodando)
            rec.setRunning({"UNINFE.EXE"});
        DialogScript s;
        s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
        frmprincipal w;
        IniciaPrincipal(w);
        ASSERT_EQ(rec.calls().size(), rodando ? 0u : 1u);
        if (!rodando) {
            EXPECT_EQ(rec.calls()[0].program, uninfe);
            EXPECT_TRUE(rec.calls()[0].args.isEmpty());
        }
        s.expectMsg("Deseja encerrar?", dlg::vbYes);
        w.close();
    }
}

TEST_F(Principal, SaidaOfereceIbptConformeIdadeDaTabela)
{
    JanelasFalsas falsas({"frmimpibt"});
    clk::TestClock relogio(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    struct Caso {
        const char* upibpt;  // nullptr: file missing
        bool pergunta;
    };
    const Caso casos[] = {{nullptr, true}, {"abc", true}, {"13/11/2026", false}, {"12/11/2026", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.upibpt ? c.upibpt : "(ausente)");
        QFile::remove(inst.dados() + "UpIBPT.txt");
        if (c.upibpt)
            inst.escreveDados("UpIBPT.txt", {c.upibpt});
        DialogScript s;
        s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
        bool perguntou = false;
        s.onModal<frmPergunta>([&](frmPergunta& p) {
            perguntou = true;
            EXPECT_TRUE(p.cmdTit->text().startsWith("UMA NOVA VERSÃO DA TABELA DO IBPT ESTÁ DISPONIVEL!"));
            p.cmdSim->click();
            return p.result();
        });
        frmprincipal w;
        IniciaPrincipal(w);
        falsas.abertas.clear();
        s.expectMsg("Deseja encerrar?", dlg::vbYes);
        w.close();
        EXPECT_EQ(perguntou, c.pergunta);
        EXPECT_EQ(falsas.abertas, c.pergunta ? QStringList{"frmimpibt"} : QStringList{});
    }
}

TEST_F(Principal, SaidaApagaNfeUsoEIniciaOProgramaDoPathMe)
{
    const QString prog = inst.programa() + "menu.exe";
    ASSERT_TRUE(text::WriteAllLines(prog, {"x"}));
    inst.escrevePrograma("nfe_uso.txt", {"1"});
    inst.escrevePrograma("PathME.txt", {"outro", prog});
    proc::Recorder rec;
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);
    s.expectMsg("Deseja encerrar?", dlg::vbNo);
    w.close();
    EXPECT_TRUE(w.isVisible());  // No keeps the program open
    s.expectMsg("Deseja encerrar?", dlg::vbNo);
    w.clicaItem("mnufim");
    EXPECT_TRUE(w.isVisible());
    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.clicaItem("mnufim");
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(QFile::exists(inst.programa() + "nfe_uso.txt"));
    EXPECT_FALSE(QFile::exists(inst.programa() + "PathME.txt"));
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].program, prog);
}

TEST_F(Principal, ItensComPerguntasERotinasProprias)
{
    JanelasFalsas falsas(
        {"frmImporta", "frmImportaCliXmlNFe", "frmconfigupdate", "frmlimpacache", "frmCADESP", "frmimpibt"});
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);

    s.queueInput("0").queueInput("1").queueInput("2").queueInputCancel();
    s.expectMsg("Opção inválida!").expectMsg("Opção inválida!");
    for (int i = 0; i < 4; ++i)
        w.clicaItem("Uti_Import");
    EXPECT_EQ(falsas.abertas, QStringList({"frmImporta", "frmImportaCliXmlNFe"}));

    // The support code is a setting kept as a hash; a wrong or missing code opens nothing.
    falsas.abertas.clear();
    s.queueInput("1234").expectMsg("Erro! Chave Incorreta!");
    w.clicaItem("configupdate");
    ASSERT_TRUE(chavesuporte::Define(inst.programa(), "4321"));
    s.queueInput("1234").expectMsg("Erro! Chave Incorreta!");
    w.clicaItem("configupdate");
    s.queueInput("4321");
    w.clicaItem("configupdate");
    EXPECT_EQ(falsas.abertas, QStringList{"frmconfigupdate"});

    // Cache cleaning asks first only when the emission queue is the emission form.
    falsas.abertas.clear();
    w.clicaItem("limpacache");
    w.formaostrev->setText("1");
    s.expectMsg("ANTES DE FAZER A LIMPEZA DO CACHE", dlg::vbNo);
    w.clicaItem("limpacache");
    s.expectMsg("ANTES DE FAZER A LIMPEZA DO CACHE", dlg::vbYes);
    w.clicaItem("limpacache");
    EXPECT_EQ(falsas.abertas, QStringList({"frmlimpacache", "frmlimpacache"}));

    // Without internet the IBPT window still opens: it imports the table of the program folder.
    falsas.abertas.clear();
    w.clicaItem("impibt");
    EXPECT_EQ(falsas.abertas, QStringList{"frmimpibt"});

    falsas.abertas.clear();
    w.clicaItem("consitcli");
    EXPECT_EQ(falsas.abertas, QStringList{"frmCADESP"});
    EXPECT_FALSE(Var.EnderecoWeb.isEmpty());

    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}

TEST_F(Principal, BackupIniciaOProgramaOuAvisa)
{
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);
    proc::Recorder rec;
    s.expectMsg("HABILITAR O NOVO MUDULO PARA BACKUP");
    w.clicaItem("mnbkp");
    EXPECT_TRUE(rec.calls().empty());
    EXPECT_TRUE(w.isVisible());
    ASSERT_TRUE(text::WriteAllLines(inst.programa() + "TarvonelBkp", {"x"}));
    w.clicaItem("mnbkp");
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_TRUE(rec.calls()[0].program.endsWith("TarvonelBkp"));
    EXPECT_FALSE(w.isVisible());  // ends at once, without the exit questions
}

}  // namespace

namespace {

// "Util > Atualizar Tabela IBPT" without internet: the window imports the table already saved
// in the program folder, as the start-up's offer does.
TEST_F(Principal, TabelaIbptLocalImportadaPeloMenuSemInternet)
{
    DialogScript s;
    s.onModal<frmlogin>([](frmlogin& f) { return EntraNoLogin(f, "ana", "segredo1"); });
    frmprincipal w;
    IniciaPrincipal(w);
    ASSERT_TRUE(fs::CopyFile(NORDELIX_SOURCE_DIR "/tests/registers/fixtures/fiscal2_tabelaibpt.csv",
                             inst.programa() + "TabelaIbpt.csv"));
    ASSERT_FALSE(rotinas::VerificarConexaoInternet()) << Var.PastaPrograma.toStdString();
    s.onModal<frmimpibt>([&](frmimpibt& j) {
        s.expectMsg("Confirma?", dlg::vbYes).expectMsg(QString::fromUtf8("Concluído!"));
        j.Command1_Click();
        return 0;
    });
    w.clicaItem("impibt");
    s.verify();
    EXPECT_EQ(inst.banco()->Scalar("select count(*) from indibt").toInt(), 6);  // the file's lines, a repeated code twice
    EXPECT_FALSE(QFileInfo::exists(inst.programa() + "TabelaIbpt.csv"));

    s.expectMsg("Deseja encerrar?", dlg::vbYes);
    w.close();
}

}  // namespace
