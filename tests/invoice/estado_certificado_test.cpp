#include "invoice/frmsaida.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "saida_fixture.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

const QString Titulo = "Saída - Nota Fiscal Mod. 1/1a |F11 = Nova Nota | F12 = Reimprimir | Seu certificado expira em ";

struct Certificado : SaidaInstall {
    clk::TestClock relogio{QDateTime(QDate(2026, 5, 10), QTime(9, 0, 0))};
    Certificado()
    {
        fs::CreateFolder(root() + "envio");
        fs::CreateFolder(root() + "retorno");
        Var.PastaEnvio = root() + "envio/";
        Var.PastaRetorno = root() + "retorno/";
    }
    // The monitor's answer to the window's own request.
    static void resposta(const frmsaida& w, const QStringList& linhas)
    {
        ASSERT_TRUE(w.ArquivoRespostaCertificado().startsWith(Var.PastaRetorno));
        ASSERT_TRUE(text::WriteAllLines(w.ArquivoRespostaCertificado(), linhas));
    }
    static QString vence(int dias)
    {
        return "dValFin|" + QDate(2026, 5, 10).addDays(dias).toString("dd/MM/yyyy") + " 10:15:00";
    }
};

}  // namespace

TEST(VerificaCertificado, PrazosDoVencimento)
{
    struct Caso {
        int dias;
        QString mensagem;  // "" none
        int botoes;
        QString titulo;
    };
    const Caso casos[] = {
        {31, "", 0, ""},
        {30,
         "*** ATENÇÃO ***\rFALTAM 30 DIA(S) PARA O VENCIMENTO DO SEU CERTIFICADO.\rDATA E HORA DO VENCIMENTO.:09/06/2026 "
         "10:15:00",
         dlg::vbExclamation, "ATENÇÃO"},
        {0,
         "*** ATENÇÃO ***\rFALTAM 0 DIA(S) PARA O VENCIMENTO DO SEU CERTIFICADO.\rDATA E HORA DO VENCIMENTO.:10/05/2026 "
         "10:15:00",
         dlg::vbExclamation, "ATENÇÃO"},
        {-1, "ERRO! SEU CERTIFICADO VENCEU DIA:09/05/2026\r\nNÃO SERÁ POSSIVEL EMITIR NOTA.!", dlg::vbCritical,
         "Atenção"},
    };
    for (const auto& c : casos) {
        Certificado inst;
        DialogScript dialogs;
        if (!c.mensagem.isEmpty())
            dialogs.expectMsg(c.mensagem);
        frmsaida w;
        w.Load();
        Certificado::resposta(w, {"xServ|CONS-INF", Certificado::vence(c.dias)});
        w.VerificaCertificado();
        SCOPED_TRACE(c.dias);
        if (c.mensagem.isEmpty()) {
            EXPECT_TRUE(dialogs.messages().empty());
        } else {
            ASSERT_EQ(dialogs.messages().size(), 1u);
            EXPECT_EQ(dialogs.messages()[0].prompt, c.mensagem);
            EXPECT_EQ(dialogs.messages()[0].buttons, c.botoes);
            EXPECT_EQ(dialogs.messages()[0].title, c.titulo);
        }
        EXPECT_EQ(w.windowTitle(), Titulo + Certificado::vence(c.dias).mid(8, 22));
        EXPECT_EQ(w.Command21->isEnabled(), c.dias >= 0);
        EXPECT_EQ(w.txtSerie->isReadOnly(), c.dias < 0);
        EXPECT_EQ(w.txtnfnr->isReadOnly(), c.dias < 0);
        EXPECT_FALSE(w.Timer1->isActive());
        // The request went to the monitor, and the wait took the clock's time, not real time.
        EXPECT_EQ(text::ReadAllLines(w.ArquivoPedidoCertificado()), QStringList{"xServ|CONS-INF"});
        EXPECT_EQ(clk::Now(), QDateTime(QDate(2026, 5, 10), QTime(9, 0, 2)));
    }
}

TEST(VerificaCertificado, SemRespostaOuRespostaSemData)
{
    struct Caso {
        const char* nome;
        std::optional<QStringList> resposta;
    };
    const Caso casos[] = {
        {"sem resposta", std::nullopt},
        {"data que nao e data", QStringList{"dValFin|99/99/2026 10:00:00", Certificado::vence(-5)}},
        {"sem linha dValFin", QStringList{"xServ|CONS-INF", "dValIni|01/01/2020"}},
    };
    for (const auto& c : casos) {
        Certificado inst;
        DialogScript dialogs;
        frmsaida w;
        w.Load();
        if (c.resposta)
            Certificado::resposta(w, *c.resposta);
        w.VerificaCertificado();
        EXPECT_TRUE(dialogs.messages().empty()) << c.nome;
        EXPECT_EQ(w.windowTitle(), Titulo + "sem registro") << c.nome;
        EXPECT_TRUE(w.Command21->isEnabled()) << c.nome;
        EXPECT_FALSE(w.txtnfnr->isReadOnly()) << c.nome;
    }
}

TEST(VerificaCertificado, SemPastaDeEnvioNaoPedeNada)
{
    Certificado inst;
    Var.PastaEnvio = inst.root() + "naoexiste/";
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    Certificado::resposta(w, {Certificado::vence(-1)});
    w.Command21->setEnabled(true);
    w.VerificaCertificado();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_FALSE(w.Command21->isEnabled());
    EXPECT_TRUE(fs::ListFiles(inst.root() + "envio/").isEmpty());
    EXPECT_EQ(w.windowTitle(), Titulo + "sem registro");
    EXPECT_FALSE(w.Timer1->isActive());
}

TEST(VerificaCertificado, CadaJanelaPedeEmNomeProprio)
{
    // Two invoice windows (here, or on two workstations sharing the monitor's folders): each
    // reads the answer to its own request, and closing one leaves the other's answer.
    Certificado inst;
    DialogScript dialogs;
    frmsaida a;
    frmsaida b;
    a.Load();
    b.Load();
    EXPECT_NE(a.ArquivoPedidoCertificado(), b.ArquivoPedidoCertificado());
    EXPECT_TRUE(a.ArquivoPedidoCertificado().endsWith("-cons-inf.txt"));
    EXPECT_TRUE(a.ArquivoRespostaCertificado().endsWith("-ret-cons-inf.txt"));
    Certificado::resposta(b, {Certificado::vence(-1)});
    a.VerificaCertificado();
    EXPECT_TRUE(dialogs.messages().empty());
    EXPECT_EQ(a.windowTitle(), Titulo + "sem registro");
    a.Unload();
    EXPECT_TRUE(fs::FileExists(b.ArquivoRespostaCertificado()));
    EXPECT_FALSE(fs::FileExists(a.ArquivoPedidoCertificado()));
    b.Unload();
    EXPECT_FALSE(fs::FileExists(b.ArquivoRespostaCertificado()));
}

// The clerk sees what the window waits for: the frame shows the certificate caption also after
// an import left its own text in it.
TEST(VerificaCertificado, AvisoDeEsperaNoQuadro)
{
    Certificado inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    EXPECT_EQ(w.Label11->text(), "Aguarde... Verificando o certificado digital...");
    w.Label11->setText("Aguarde... importando cupom...");
    w.Label10->setVisible(false);
    bool mostrado = false;
    QString legenda;
    // The monitor answers while the window waits: it sees what the window shows then.
    clk::TestClock::active()->OnAdvance([&] {
        mostrado = !w.Frame3->isHidden() && !w.Label10->isHidden();
        legenda = w.Label11->text();
    });
    w.VerificaCertificado();
    EXPECT_TRUE(mostrado);
    EXPECT_EQ(legenda, "Aguarde... Verificando o certificado digital...");
    EXPECT_TRUE(w.Frame3->isHidden());
}
