#include "shell/frmmsg.h"
#include "shell/frmpergunta.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QLabel>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(FrmPergunta, EveryWayOutSetsTheAnswer)
{
    const struct {
        const char* caso;
        std::function<void(frmPergunta&)> acao;
        const char* resposta;
    } casos[] = {
        {"F10", [](frmPergunta& w) { qtenv::keyClick(w.cmdNao, Qt::Key_F10); }, "S"},
        {"botão SIM", [](frmPergunta& w) { w.cmdSim->click(); }, "S"},
        {"Enter no SIM", [](frmPergunta& w) { qtenv::keyClick(w.cmdSim, Qt::Key_Return); }, "S"},
        {"Esc", [](frmPergunta& w) { qtenv::keyClick(w.cmdSim, Qt::Key_Escape); }, "N"},
        {"botão NÃO", [](frmPergunta& w) { w.cmdNao->click(); }, "N"},
        {"fechar", [](frmPergunta& w) { w.close(); }, "N"},
    };
    for (const auto& c : casos) {
        Var = Variaveis{};
        // Preset to the other answer, so that the window must write its own.
        Var.RespostaPergunta = QString(c.resposta) == "S" ? "N" : "S";
        DialogScript dialogs;
        bool fechou = false;
        dialogs.onModal<frmPergunta>([&](frmPergunta& w) {
            c.acao(w);
            fechou = !w.isVisible();
            return 0;
        });
        frmPergunta w;
        w.Load();
        w.cmdTit->setText("Confirma?");
        dlg::ShowModal(&w);
        EXPECT_TRUE(fechou) << c.caso;
        EXPECT_EQ(Var.RespostaPergunta, c.resposta) << c.caso;
    }
}

TEST(FrmPergunta, PerguntaShowsTheQuestionAndReturnsTheAnswer)
{
    Var = Variaveis{};
    DialogScript dialogs;
    QString mostrado;
    bool sim = true;
    dialogs.onModal<frmPergunta>([&](frmPergunta& w) {
        mostrado = w.cmdTit->text();
        EXPECT_EQ(w.cmdSim->text(), "F10 SIM");
        EXPECT_EQ(w.cmdNao->text(), QString::fromUtf8("<esc> NÃO"));
        (sim ? w.cmdSim : w.cmdNao)->click();
        return 0;
    });
    EXPECT_TRUE(Pergunta("Deseja imprimir?\r\nLinha 2 <b>"));
    EXPECT_EQ(mostrado, "Deseja imprimir?\nLinha 2 <b>");
    EXPECT_EQ(Var.RespostaPergunta, "S");
    sim = false;
    EXPECT_FALSE(Pergunta("Outra?"));
    EXPECT_EQ(Var.RespostaPergunta, "N");
}

TEST(FrmMsg, ShowsHeadingAndMessageAndClosesOnOkOrEsc)
{
    const struct {
        const char* caso;
        std::function<void(frmmsg&)> acao;
    } casos[] = {
        {"OK", [](frmmsg& w) { w.cmdOk->click(); }},
        {"Enter", [](frmmsg& w) { qtenv::keyClick(w.cmdOk, Qt::Key_Return); }},
        {"Esc", [](frmmsg& w) { qtenv::keyClick(w.cmdOk, Qt::Key_Escape); }},
    };
    for (const auto& c : casos) {
        DialogScript dialogs;
        QString titulo, texto;
        bool fechou = false;
        dialogs.onModal<frmmsg>([&](frmmsg& w) {
            titulo = w.Label1->text();
            texto = w.Label2->text();
            c.acao(w);
            fechou = !w.isVisible();
            return 0;
        });
        frmmsg w;
        w.Load();
        w.Label1->setText("Aviso");
        w.Label2->setText("Primeira linha\r\nSegunda linha");
        dlg::ShowModal(&w);
        EXPECT_TRUE(fechou) << c.caso;
        EXPECT_EQ(titulo, "Aviso") << c.caso;
        EXPECT_EQ(texto, "Primeira linha\nSegunda linha") << c.caso;
    }
}

}  // namespace
