// The product history window as a clerk uses it: opened from Relatórios, a product typed or
// picked, a filter chosen, "Gerar", then F5 through the report wizard and F6 to a spreadsheet
// handed to the e-mail window.
#include "historico_produto_fixture.h"

#include "output/frmenviaemail.h"
#include "output/frmgerapdfp.h"
#include "platform/listas.h"
#include "registers/frmbuscaproduto.h"
#include "registers/gradeproduto.h"
#include "shell/janelas.h"
#include "shell/menu_principal.h"
#include "stock/frmhistprod.h"
#include "stock/historico_produto.h"
#include "support/dialog_script.h"
#include "support/planilha_teste.h"
#include "support/qt_env.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

class HistoricoProdutoJanela : public HistoricoProdutoFixture {
protected:
    void SetUp() override
    {
        HistoricoProdutoFixture::SetUp();
        janelas::Reinicia();
    }
    static QStringList lista(const QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }
};

TEST_F(HistoricoProdutoJanela, RelatoriosMenuOpensItWithTodayAndTheFirstFilter)
{
    const auto* item = menuprincipal::Procura("histprod");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->legenda, QString::fromUtf8("Histórico do Produto"));
    DialogScript dialogs;
    int abertas = 0;
    dialogs.onModal<frmhistprod>([&](frmhistprod& w) {
        ++abertas;
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Histórico do Produto | F5 = Imprimir Tela | F6 = Exporta Excel"));
        EXPECT_EQ(w.txtdti->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.txtdtf->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.txtfiltro->currentText(), "0 - Entradas(MOD 1)");
        EXPECT_EQ(w.txtfiltro->count(), 5);
        EXPECT_TRUE(w.txtCdPro->isEnabled());
        EXPECT_EQ(w.List1->count(), 0);
        EXPECT_EQ(w.List1->font().family(), "Courier New");
        return 0;
    });
    EXPECT_TRUE(janelas::Abre(item->janela));
    EXPECT_EQ(abertas, 1);
}

TEST_F(HistoricoProdutoJanela, ProductTypedOrPickedAndTheRankingFilter)
{
    frmhistprod w;
    w.show();
    // Each keystroke looks the code up: a partial code shows nothing.
    qtenv::keyClicks(w.txtCdPro, "789");
    EXPECT_EQ(w.txtDsPro->text(), "");
    qtenv::keyClicks(w.txtCdPro, "2");
    EXPECT_EQ(w.txtDsPro->text(), "PORCA");

    // "2 - Resumo TL.Vendido" disables the box, which keeps its text; another filter enables it.
    w.txtfiltro->setCurrentIndex(2);
    EXPECT_FALSE(w.txtCdPro->isEnabled());
    EXPECT_EQ(w.txtCdPro->text(), "7892");
    w.txtfiltro->setCurrentIndex(4);
    EXPECT_TRUE(w.txtCdPro->isEnabled());

    // F10 opens the picker; its choice fills the code and the description, an abandoned pick
    // empties both.
    DialogScript dialogs;
    dialogs.onModal<frmbuscaproduto>([](frmbuscaproduto& p) {
        for (int i = 0; i < p.DBGrid1->rowCount(); ++i)
            if (p.DBGrid1->valor(i, "cdbarra").toString() == "7891")
                p.DBGrid1->setCurrentCell(i, 0);
        p.DBGrid1_DblClick();
        return 0;
    });
    qtenv::keyClick(w.List1, Qt::Key_F10);
    EXPECT_EQ(w.txtCdPro->text(), "7891");
    EXPECT_EQ(w.txtDsPro->text(), "PARAFUSO SEXTAVADO");
    dialogs.onModal<frmbuscaproduto>([](frmbuscaproduto&) { return 0; });
    w.Command2->click();
    EXPECT_EQ(w.txtCdPro->text(), "");
    EXPECT_EQ(w.txtDsPro->text(), "");
    EXPECT_EQ(dialogs.modals().size(), 2u);
}

TEST_F(HistoricoProdutoJanela, GerarRunsTheChosenListingOnly)
{
    frmhistprod w;
    w.show();
    w.List1->addItems({"restos", "de antes"});
    // A filter typed with another first character runs nothing and leaves the list empty.
    w.txtfiltro->setEditText("9 - Nada");
    DialogScript dialogs;
    w.Command1->click();
    EXPECT_EQ(w.List1->count(), 0);
    EXPECT_TRUE(dialogs.messages().empty());

    w.txtfiltro->setCurrentIndex(2);
    w.txtdti->setDate(QDate(2024, 3, 1));
    // The ranking of a period without sales: heading, two rules and the totals line.
    dialogs.expectMsg(QString::fromUtf8("Concluído!"));
    w.Command1->click();
    EXPECT_EQ(w.List1->count(), 4);
    EXPECT_TRUE(w.isEnabled());
    dialogs.verify();
}

TEST_F(HistoricoProdutoJanela, F5PrintsTheListOnTheWidePage)
{
    frmhistprod w;
    w.show();
    w.txtfiltro->setCurrentIndex(2);
    w.txtCdPro->setText("7891");
    w.txtdti->setDate(QDate(2024, 3, 1));
    w.txtdtf->setDate(QDate(2024, 3, 31));
    w.List1->addItems(ranking());
    DialogScript dialogs;
    int assistentes = 0;
    dialogs.onModal<frmgerapdfp>([&](frmgerapdfp& g) {
        ++assistentes;
        EXPECT_EQ(g.cmbPageSize->currentIndex(), 2);
        EXPECT_EQ(g.txtFilename->text(), Var.PastaPrograma + "relatorio.txt");
        EXPECT_EQ(g.txtOutputFile->text(), Var.PastaPrograma + "relatorio.pdf");
        return 0;
    });
    qtenv::keyClick(w.txtCdPro, Qt::Key_F5);
    ASSERT_EQ(assistentes, 1);
    const QStringList r = text::ReadAllLines(inst.programa() + "relatorio.txt").value_or(QStringList{});
    ASSERT_EQ(r.size(), 7 + 6);
    EXPECT_EQ(r[3], QString::fromUtf8("HISTÓRIDO DO PRODUTO"));
    EXPECT_EQ(r[4], QString::fromUtf8("FILTRO.:2 - Resumo TL.Vendido - PERÍODO.:01/03/2024 31/03/2024"));
    EXPECT_EQ(r[5], "PRODUTO.:7891 PARAFUSO SEXTAVADO");
    EXPECT_EQ(r.mid(7), ranking());
}

TEST_F(HistoricoProdutoJanela, F6ExportsAndHandsTheWorkbookToTheMail)
{
    frmhistprod w;
    w.show();
    w.txtfiltro->setCurrentIndex(2);
    w.List1->addItems(ranking());
    const QString planilha = inst.programa() + "vendidos.xlsx";
    DialogScript dialogs;
    // A cancelled save dialog exports nothing.
    dialogs.queueFile("");
    qtenv::keyClick(w.List1, Qt::Key_F6);
    EXPECT_FALSE(QFile::exists(planilha));

    inst.escreveDados("email.ini", {"loja@x.com|0", "", "127.0.0.1", "25", "usuario"});
    dialogs.queueFile(planilha);
    dialogs.expectMsg("ARQUIVO EXPORTADO COM SUCESSO!", dlg::vbYes);
    QStringList anexos;
    dialogs.onModal<frmenviaemail>([&](frmenviaemail& e) {
        anexos = lista(e.List1);
        EXPECT_EQ(e.File1->ListCount(), 1);
        return 0;
    });
    qtenv::keyClick(w.List1, Qt::Key_F6);
    EXPECT_EQ(anexos, QStringList{planilha});
    const auto c = LePlanilha(planilha);
    EXPECT_EQ(c.value("A1").texto, QString::fromUtf8("PLANILHA DE 2 - Resumo TL.Vendido  POR PERÍODO"));
    EXPECT_EQ(c.value("B6").texto, "PARAFUSO SEXTAVADO");
    EXPECT_EQ(c.value("B6").formato, "49");
    EXPECT_EQ(c.value("A9").texto, "SubTotal..........:6,5 Valor Total.:R$ 60,50");
    const auto& m = dialogs.messages().back();
    EXPECT_EQ(m.buttons, dlg::vbYesNo | dlg::vbQuestion | dlg::vbDefaultButton2);
    EXPECT_EQ(m.title, QString::fromUtf8("Atenção"));

    // Exported before any "Gerar": the three title rows only; No sends nothing.
    frmhistprod vazia;
    vazia.show();
    const QString outra = inst.programa() + "vazia.xlsx";
    dialogs.queueFile(outra);
    dialogs.expectMsg("Deseja enviar por email?", dlg::vbNo);
    qtenv::keyClick(vazia.List1, Qt::Key_F6);
    const auto v = LePlanilha(outra);
    EXPECT_EQ(v.size(), 3);
    EXPECT_EQ(v.value("A3").texto, "PRODUTO.: ");
    EXPECT_EQ(dialogs.modals().size(), 1u);
    dialogs.verify();
}

// The period typed and generated at once is the period typed; a date out of the years taken is
// refused naming the box by its caption, never by the control's inner name.
TEST_F(HistoricoProdutoJanela, ThePeriodTypedIsReadAndARefusalNamesTheBox)
{
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
    frmhistprod w;
    ASSERT_TRUE(qtenv::showActive(&w));
    w.txtfiltro->setCurrentIndex(2);
    DialogScript dialogs;
    dialogs.expectMsg(QString::fromUtf8("Erro! Data fora dos anos aceitos (2000 a 2028)!\r\nPeríodo (fim): 31/12/2099"));
    w.txtdtf->setFocus(Qt::TabFocusReason);
    qtenv::typeOnScreen(w.txtdtf, QStringLiteral("311299"));
    qtenv::clickOnScreen(w.Command1);
    dialogs.verify();
    EXPECT_EQ(w.List1->count(), 0);
}
