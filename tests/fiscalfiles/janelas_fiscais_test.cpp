// The CAT-52, batch cancellation and fixed-width export windows driven as a clerk would: from
// the menu, the period or month keyed, the questions answered, the file and the list checked.
#include "cat52_fixture.h"
#include "fiscalfiles/conferencia_arquivo.h"
#include "fiscalfiles/confere_sintegra_cat52.h"
#include "fiscalfiles/frmarqdigitalmod1.h"
#include "fiscalfiles/frmcancelaredf.h"
#include "fiscalfiles/frmefdlumo.h"
#include "golden_fiscal.h"
#include "lumo_fixture.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "shell/frmprincipal.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

inline QStringList ItensDaLista(const QListWidget* l)
{
    QStringList r;
    for (int i = 0; i < l->count(); ++i)
        r << l->item(i)->text();
    return r;
}

class JanelasCat52 : public ::testing::Test {
protected:
    Cat52Install inst;
    DialogScript s;
    clk::TestClock relogio{QDateTime(QDate(2024, 4, 2), QTime(9, 0))};

    void SetUp() override { ASSERT_TRUE(fs::CreateFolder(inst.nfp())); }
    static void marco(JanelaCat52& w)
    {
        w.txtdti->setDate({2024, 3, 1});
        w.txtdtf->setDate({2024, 3, 31});
    }
};

TEST_F(JanelasCat52, MenuAbreAsTresJanelas)
{
    const struct {
        const char* item;
        const char* legenda;
        const char* janela;
    } casos[] = {
        {"arqcat", "Gerar Arquivo CAT-52 NFP", "frmarqdigitalmod1"},
        {"cancredf", "Cancelamento de Lote REDF-NFP", "frmcancelaredf"},
        {"efdlumo", "EFD - PADRÃO LUMO BRISAL - SP", "frmefdlumo"},
    };
    s.onModal<frmarqdigitalmod1>([](frmarqdigitalmod1& w) {
        EXPECT_EQ(w.windowTitle(), "Gerador do Arquivo TD-REDEF Portaria CAT-52 NFp");
        EXPECT_EQ(w.txtdti->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.txtdtf->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.cnpj(), "12.345.678/0001-95");
        return 0;
    });
    s.onModal<frmcancelaredf>([](frmcancelaredf& w) {
        EXPECT_EQ(w.windowTitle(), "NFP - REDF - Cancelamento de Lote");
        EXPECT_EQ(w.txtdtf->date(), QDate(2024, 4, 2));
        return 0;
    });
    s.onModal<frmefdlumo>([](frmefdlumo& w) {
        EXPECT_EQ(w.windowTitle(), "EFD - Lumo Brisal/SP");
        EXPECT_EQ(w.txtdtbase->maxLength(), 7);  // "MM/AAAA"
        EXPECT_EQ(ItensDaLista(w.List1), QStringList{"12.345.678/0001-95"});
        return 0;
    });
    frmprincipal p;
    for (const auto& c : casos) {
        EXPECT_TRUE(janelas::Existe(c.janela)) << c.janela;
        ASSERT_NE(p.item(c.item), nullptr) << c.item;
        EXPECT_EQ(p.item(c.item)->text(), Q(c.legenda));
        EXPECT_TRUE(p.item(c.item)->isEnabled());
        p.clicaItem(c.item);
    }
    EXPECT_EQ(s.modals(), (std::vector<QString>{"frmarqdigitalmod1", "frmcancelaredf", "frmefdlumo"}));
}

TEST_F(JanelasCat52, GerarEscreveOArquivoEMostraSuasLinhas)
{
    inst.mes();
    frmarqdigitalmod1 w;
    w.show();
    marco(w);
    s.expectMsg("Gerado com sucesso!");
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().back().title, Q("ATENÇÃO"));
    EXPECT_EQ(s.messages().back().buttons, dlg::vbInformation);
    ConfereComGolden(inst.arquivoMarco(), "cat52_mes.txt");
    EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(inst.arquivoMarco()), QStringList());
    EXPECT_EQ(ItensDaLista(w.List1), LinhasGolden("cat52_mes.txt"));
    EXPECT_EQ(w.List1->font().family(), "Courier New");

    // Esc closes the window.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.txtdti, &esc);
    EXPECT_TRUE(w.isUnloaded());
}

// The window opens on a one-day period, today to today: a period of the layout, whose file is
// generated and passes the check, the program's own included.
TEST_F(JanelasCat52, PeriodoDeUmDiaOPadraoDaJanelaEGerado)
{
    frmarqdigitalmod1 w;
    w.show();
    EXPECT_EQ(w.txtdti->date(), QDate(2024, 4, 2));
    EXPECT_EQ(w.txtdtf->date(), QDate(2024, 4, 2));
    s.expectMsg("Gerado com sucesso!");
    w.Command1->click();
    s.verify();
    ASSERT_EQ(w.List1->count(), 2);
    EXPECT_EQ(w.List1->item(0)->text(), "10|1,00|12345678000195|02/04/2024|02/04/2024");
    EXPECT_EQ(conferencia::ConfereLinhas(conferencia::Tipo::Cat52, ItensDaLista(w.List1)), QStringList());
}

// An invoice of the month without its exit date: the file fails its layout's check, the
// window names the record and the invoice, shows no line and never "Gerado com sucesso!".
TEST_F(JanelasCat52, NotaSemDataDeSaidaNaoEGeradaComSucesso)
{
    inst.modelo1({{"nfnr", "140"}, {"dte", "2024-03-05"}, {"dts", QVariant()}, {"cfop1", "5102"}});
    inst.item("140", {});
    frmarqdigitalmod1 w;
    w.show();
    marco(w);
    s.expectMsg(Q("Erro! O arquivo ") + inst.arquivoMarco() + Q(" não foi gerado.\r\nO arquivo não passou na "
                                                              "conferência do leiaute:\r\nlinha 2, registro 20: "
                                                              "data de saída \"\" vazia ou inválida na nota 140"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().size(), 1u);
    EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);
    EXPECT_EQ(w.List1->count(), 0);
    EXPECT_FALSE(fs::FileExists(inst.arquivoMarco()));
}

TEST_F(JanelasCat52, SemPastaNfpAvisaENaoGravaNada)
{
    inst.mes();
    ASSERT_TRUE(QDir(inst.nfp()).removeRecursively());
    frmarqdigitalmod1 w;
    w.show();
    marco(w);
    s.expectMsg(Q("não existe"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbCritical);
    EXPECT_FALSE(fs::FolderExists(inst.nfp()));
    EXPECT_EQ(w.List1->count(), 0);
}

TEST_F(JanelasCat52, LotePerguntaJustificativaSerieEConfirmacao)
{
    inst.mes();
    frmcancelaredf w;
    w.show();
    marco(w);
    // Cancel and an empty answer ask again; blanks pass; an empty series is taken.
    s.queueInputCancel().queueInput("").queueInput("   ").queueInput("");
    s.expectMsg("Confirma o cancelamento do lote:01/03/2024 31/03/2024 de serie no ", dlg::vbYes);
    s.expectMsg("Gerado com sucesso!");
    w.Command1->click();
    s.verify();
    ASSERT_EQ(s.inputs().size(), 4u);
    EXPECT_EQ(s.inputs()[0].prompt, "Justificativa do cancelamento:");
    EXPECT_EQ(s.inputs()[0].title, "Cancelamento de lote");
    EXPECT_EQ(s.inputs()[3].prompt, Q("Qual q o nr de série da(s) n.f.(s)?"));
    const auto& pergunta = s.messages()[0];
    EXPECT_EQ(pergunta.prompt, "Confirma o cancelamento do lote:01/03/2024 31/03/2024 de serie no ");
    EXPECT_EQ(pergunta.title, Q("ATENÇÃO"));
    EXPECT_EQ(pergunta.buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
    ConfereComGolden(inst.arquivoMarco(), "cat52_lote.txt");
    EXPECT_EQ(conferefiscal::ConfereCat52Arquivo(inst.arquivoMarco()), QStringList());
    EXPECT_EQ(ItensDaLista(w.List1), LinhasGolden("cat52_lote.txt"));

    // Answering No leaves the file and the list as they were.
    const QByteArray antes = lerArquivo(inst.arquivoMarco());
    s.queueInput("Outro motivo").queueInput("7");
    s.expectMsg("de serie no 7", dlg::vbNo);
    w.Command1->click();
    s.verify();
    EXPECT_EQ(lerArquivo(inst.arquivoMarco()), antes);
    EXPECT_EQ(ItensDaLista(w.List1), LinhasGolden("cat52_lote.txt"));
    EXPECT_EQ(w.serie(), "7");
}

class JanelaLumo : public ::testing::Test {
protected:
    LumoInstall inst;
    DialogScript s;
};

TEST_F(JanelaLumo, MesDigitadoGeraOArquivoEMostraSuasLinhas)
{
    inst.mes();
    frmefdlumo w;
    w.show();
    // Typed key by key, as the clerk types: the box's length never turns a date into a month.
    const struct {
        const char* digitado;
        const char* mensagem;
        int icone;
    } recusas[] = {
        {"", "Erro! Data base inválida!", dlg::vbCritical},
        {"03-24", "Erro! Data base inválida!", dlg::vbCritical},
        {"32024", "Erro! Data base incorreta!", dlg::vbExclamation},
        {"31122026", "Erro! Data base incorreta!", dlg::vbExclamation},
        {"13/2026", "O mês de \"Data Base\" vai de 01 a 12", dlg::vbExclamation},
        {"00/2026", "O mês de \"Data Base\" vai de 01 a 12", dlg::vbExclamation},
    };
    for (const auto& r : recusas) {
        w.txtdtbase->clear();
        qtenv::keyClicks(w.txtdtbase, r.digitado);
        s.expectMsg(Q(r.mensagem));
        w.Command1->click();
        s.verify();
        EXPECT_EQ(s.messages().back().buttons, r.icone) << r.digitado;
        EXPECT_EQ(s.messages().back().title, Q("Atenção"));
        EXPECT_EQ(w.List1->count(), 0);
    }
    EXPECT_TRUE(QDir(inst.dados()).entryList({"SAIDAS_*"}).isEmpty());

    // A month typed with its bar names the same file.
    w.txtdtbase->clear();
    qtenv::keyClicks(w.txtdtbase, "03/2024");
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    ConfereComGolden(inst.arquivoMarco(), "lumo_mes.txt");
    ASSERT_TRUE(fs::DeleteFile(inst.arquivoMarco()));

    w.txtdtbase->setText("032024");
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    s.verify();
    EXPECT_EQ(s.messages().back().buttons, dlg::vbInformation);
    ConfereComGolden(inst.arquivoMarco(), "lumo_mes.txt");
    EXPECT_EQ(ItensDaLista(w.List1), LinhasGolden("lumo_mes.txt"));

    // A month without authorised invoices: the header alone, in the file and in the list.
    w.txtdtbase->setText("022024");
    s.expectMsg(Q("Concluído!"));
    w.Command1->click();
    EXPECT_EQ(ItensDaLista(w.List1), QStringList{"VERSAO LAYOUT:2011-A.2"});

    w.Command2->click();
    EXPECT_TRUE(w.isUnloaded());
}

TEST_F(JanelaLumo, EmitenteSemDocumentoValidoNaoGera)
{
    inst.banco()->Execute("update empresa set cpf = '12.345.678/0001-00'");
    frmefdlumo w;
    w.show();
    EXPECT_EQ(ItensDaLista(w.List1), QStringList{""});
    w.txtdtbase->setText("032024");
    s.expectMsg(Q("CNPJ da empresa emitente não cadastrado ou inválido"));
    w.Command1->click();
    s.verify();
    EXPECT_FALSE(fs::FileExists(inst.arquivoMarco()));
}
