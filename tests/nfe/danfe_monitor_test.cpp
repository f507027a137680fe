// The emission monitor's tools: the log viewer of the return folder (F10), "LIMPAR CACHE" and
// "SUPORTE REMOTO", and the print and e-mail buttons reaching the DANFE actions.
#include "maintenance/frmlimpacache.h"
#include "danfe_apoio.h"

#include "shell/janelas.h"
#include "support/dialog_script.h"

#include <QApplication>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace copias {
using Call = proc::Recorder::Call;

namespace {

void tecla(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST(DanfeMonitor, F10ListsTheReturnFolderToOpenOrDeleteAnswers)
{
    Copias c;
    frmnfe& w = c.abreMonitor();
    const QString resposta = Var.PastaRetorno + kChave + "-nfe.err";
    ASSERT_TRUE(text::WriteAllLines(resposta, {"Falha de schema"}));
    ASSERT_TRUE(text::WriteAllLines(Var.PastaRetorno + "000000000000001-rec.xml", {"<nRec>"}));
    FerramentasMonitor& f = danfe::Ferramentas(w);
    EXPECT_EQ(w.windowTitle(), "Modulo de NF-e | F10 Mostra Logs");
    EXPECT_FALSE(f.frmlog->isVisibleTo(&w));

    tecla(&w, Qt::Key_F10);
    EXPECT_TRUE(f.frmlog->isVisibleTo(&w));
    EXPECT_EQ(f.frmlog->pos(), QPoint(56, 160));
    ASSERT_EQ(f.File2->count(), 2);

    {  // Nothing selected: a message, nothing started or deleted.
        DialogScript d;
        d.expectMsg("Selecione um arquivo na lista!").expectMsg("Selecione um arquivo na lista!");
        f.File2->setCurrentRow(-1);
        f.cmdAbrirLog->click();
        f.cmdExcluirLog->click();
        EXPECT_TRUE(c.programas.calls().empty());
        EXPECT_EQ(f.File2->count(), 2);
    }
    {
        DialogScript d;
        f.File2->setCurrentRow(1);
        ASSERT_EQ(f.File2->currentItem()->text(), kChave + "-nfe.err");
        f.cmdAbrirLog->click();
        ASSERT_EQ(c.programas.calls().size(), 1u);
        EXPECT_EQ(c.programas.calls()[0].program, "notepad.exe");
        EXPECT_EQ(c.programas.calls()[0].args, QStringList{resposta});
        EXPECT_TRUE(c.programas.calls()[0].options.maximized);
        EXPECT_FALSE(c.programas.calls()[0].options.wait);
    }
    {
        DialogScript d;
        d.expectMsg("Confirma?", dlg::vbNo).expectMsg("Confirma?", dlg::vbYes);
        f.cmdExcluirLog->click();
        EXPECT_TRUE(fs::FileExists(resposta));
        f.File2->setCurrentRow(1);
        f.cmdExcluirLog->click();
        EXPECT_EQ(d.messages().at(0).buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
        EXPECT_EQ(d.messages().at(0).title, "Atenção");
        EXPECT_FALSE(fs::FileExists(resposta));
        EXPECT_EQ(f.File2->count(), 1);
    }
    f.cmdFecharLog->click();
    EXPECT_FALSE(f.frmlog->isVisibleTo(&w));
}

// "Excluir" in the log window keeps a file of a request still waiting for the authority, as the cache
// cleaning keeps it, and says whose it is: without it the owner would lose that request's answer
// unread. Any other file goes on the clerk's confirmation.
TEST(DanfeMonitor, TheLogWindowKeepsTheFilesOfARequestStillWaiting)
{
    Copias c;
    c.gravaNota();
    frmnfe& w = c.abreMonitor();
    const QString lote = Var.PastaRetorno + kChave + "-num-lot.txt";
    const QString outro = Var.PastaRetorno + "1-ret.xml";
    ASSERT_TRUE(text::WriteAllLines(lote, {"000000000000077"}));
    ASSERT_TRUE(text::WriteAllLines(outro, {"<retorno/>"}));
    FerramentasMonitor& f = danfe::Ferramentas(w);
    tecla(&w, Qt::Key_F10);
    ASSERT_EQ(f.File2->count(), 2);
    auto escolhe = [&](const QString& caminho) {
        for (int i = 0; i < f.File2->count(); ++i)
            if (f.File2->item(i)->text() == QFileInfo(caminho).fileName())
                f.File2->setCurrentRow(i);
    };
    {
        DialogScript d;
        d.expectMsg("Confirma?", dlg::vbYes).expectMsg(QString::fromUtf8("O arquivo foi mantido"));
        escolhe(lote);
        f.cmdExcluirLog->click();
        d.verify();
        EXPECT_TRUE(fs::FileExists(lote));
        EXPECT_TRUE(d.messages().back().prompt.contains(QString::fromUtf8("aguarda a resposta da SEFAZ")))
            << d.messages().back().prompt.toStdString();
    }
    {
        DialogScript d;
        d.expectMsg("Confirma?", dlg::vbYes);
        escolhe(outro);
        f.cmdExcluirLog->click();
        EXPECT_FALSE(fs::FileExists(outro));
        EXPECT_TRUE(fs::FileExists(lote));
    }
}

TEST(DanfeMonitor, CacheCleaningWarnsOnlyWhenTheQueueEmits)
{
    Copias c;
    frmnfe& w = c.abreMonitor();
    FerramentasMonitor& f = danfe::Ferramentas(w);
    const QString aviso = "ANTES DE FAZER A LIMPEZA DO CACHE VERIFIQUE SE TEM ALGUM USUÁRIO EMITINDO NFe!\r"
                          "SÓ PROSSIGA SE TIVER CERTEZA!\rDESEJA PROSSEGUIR?";
    int aberturas = 0;
    janelas::Registra("frmlimpacache", [&] { ++aberturas; });

    Var.FormaEmissao = "1";
    {
        DialogScript d;
        d.expectMsg(aviso, dlg::vbNo);
        f.cmdLimpaCache->click();
        EXPECT_EQ(d.messages().at(0).prompt, aviso);
        EXPECT_EQ(d.messages().at(0).buttons, dlg::vbYesNo + dlg::vbQuestion + dlg::vbDefaultButton2);
        EXPECT_EQ(aberturas, 0);
        EXPECT_EQ(w.IniciaAoAtivar, "S");
    }
    {
        DialogScript d;
        d.expectMsg(aviso, dlg::vbYes);
        f.cmdLimpaCache->click();
        EXPECT_EQ(aberturas, 1);
        EXPECT_EQ(w.IniciaAoAtivar, "N");
    }
    Var.FormaEmissao = "0";
    {
        DialogScript d;  // no warning at all
        f.cmdLimpaCache->click();
        EXPECT_EQ(aberturas, 2);
    }
    {
        // The cleaning window itself answers the button.
        janelas::Reinicia();
        DialogScript d;
        bool aberta = false;
        d.onModal<frmlimpacache>([&](frmlimpacache&) {
            aberta = true;
            return 0;
        });
        f.cmdLimpaCache->click();
        EXPECT_TRUE(aberta);
    }
    janelas::Reinicia();
    nfe::Ganchos() = {};
}

TEST(DanfeMonitor, RemoteSupportStartsTheProgramOrShowsWhereToGetIt)
{
    Copias c;
    frmnfe& w = c.abreMonitor();
    FerramentasMonitor& f = danfe::Ferramentas(w);
    {
        DialogScript d;
        d.expectMsg("Erro! Arquivo não encontrado!");
        f.Command10->click();
        EXPECT_EQ(d.messages().at(0).prompt, "Erro! Arquivo não encontrado!\r\nAcesse o link abaixo:\r\n"
                                             "https://www.nordelix.com.br/download/suporte.exe");
        EXPECT_EQ(d.messages().at(0).buttons, dlg::vbInformation);
        EXPECT_TRUE(c.programas.calls().empty());
    }
    ASSERT_TRUE(text::WriteAllLines(c.inst.programa() + "Suporte.exe", {"MZ"}));
    DialogScript d;
    f.Command10->click();
    ASSERT_EQ(c.programas.calls().size(), 1u);
    EXPECT_EQ(c.programas.calls()[0].kind, Call::Start);
    EXPECT_EQ(c.programas.calls()[0].program, c.inst.programa() + "Suporte.exe");
    EXPECT_FALSE(c.programas.calls()[0].options.wait);
}

TEST(DanfeMonitor, ButtonsReachTheActionsOnceRegisteredAndDoubleClickClearsTheWatch)
{
    Copias c;
    frmnfe& w = c.pronto();
    janelas::Reinicia();  // the system's registration connects the monitor's buttons
    DialogScript d;
    w.Command3->setEnabled(true);
    w.Command3->click();
    EXPECT_EQ(c.chamadas(Call::Start).size(), 1u);
    EXPECT_EQ(c.campo("nf_dados", "ok"), "S");

    w.File1->setCurrentRow(0);
    ASSERT_TRUE(w.File1->item(0)->isSelected());
    emit w.File1->itemDoubleClicked(w.File1->item(0));
    EXPECT_FALSE(w.File1->item(0)->isSelected());
    janelas::Reinicia();
    nfe::Ganchos() = {};
}

}  // namespace

}  // namespace copias
