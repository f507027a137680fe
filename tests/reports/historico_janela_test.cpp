// The history window as a clerk uses it: opened from the main menu's entry, a filter chosen,
// "Processar", the variant prompts, the selection frame, the item view and "Imprimir" through
// the report wizard down to the PDF.
#include "historico_fixture.h"

#include "output/frmgerapdfp.h"
#include "platform/text.h"
#include "registers/frmBuscaCliDetal.h"
#include "registers/gradeproduto.h"
#include "reports/frmhistoriconfs.h"
#include "shell/janelas.h"
#include "support/outra_estacao.h"
#include "support/dialog_script.h"
#include "support/pdftestutil.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include "support/qt_env.h"

namespace {

class HistoricoJanela : public HistoricoFixture {
protected:
    void SetUp() override
    {
        HistoricoFixture::SetUp();
        janelas::Reinicia();
    }

    static void escolhe(frmhistoriconfs& w, const QString& codigo)
    {
        for (int i = 0; i < w.Combo1->count(); ++i)
            if (w.Combo1->itemText(i).startsWith(codigo)) {
                w.Combo1->setCurrentIndex(i);
                return;
            }
        FAIL() << codigo.toStdString();
    }

    static void periodo(frmhistoriconfs& w, const histnfs::Periodo& p = marco())
    {
        w.txtdti->setDate(p.inicio);
        w.txtdtf->setDate(p.fim);
    }

    static QStringList lista(QListWidget* l)
    {
        QStringList out;
        for (int i = 0; i < l->count(); ++i)
            out << l->item(i)->text();
        return out;
    }

    static void duploClique(frmhistoriconfs& w, int linha)
    {
        w.List1->setCurrentRow(linha);
        w.List1_DblClick();
    }
};

TEST_F(HistoricoJanela, MenuEntryOpensTheWindowWithTodayAndNoFilter)
{
    ASSERT_TRUE(janelas::Existe("frmhistoriconfs"));
    DialogScript dialogs;
    int abertas = 0;
    dialogs.onModal<frmhistoriconfs>([&](frmhistoriconfs& w) {
        ++abertas;
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Histórico de NF Emitidas"));
        EXPECT_EQ(w.txtdti->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.txtdtf->date(), QDate(2024, 4, 2));
        EXPECT_EQ(w.Combo1->currentIndex(), -1);
        EXPECT_EQ(w.Combo1->count(), 15);
        EXPECT_EQ(w.Combo1->itemText(6), "6 = Resumo por CFOP");
        EXPECT_FALSE(w.Command5->isVisible());
        EXPECT_FALSE(w.Frame1->isVisible());
        EXPECT_FALSE(w.DBGrid1->isVisible());
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmhistoriconfs"));
    EXPECT_EQ(abertas, 1);
}

TEST_F(HistoricoJanela, FilterPreparesTheContentBox)
{
    frmhistoriconfs w;
    w.show();
    escolhe(w, "3");
    EXPECT_EQ(w.Combo2->count(), 3);
    EXPECT_EQ(w.Combo2->itemText(0), "1202|DEVOLUCAO DE VENDA");
    EXPECT_EQ(w.Combo2->currentText(), "");
    EXPECT_FALSE(w.Command5->isVisible());

    escolhe(w, "4");
    ASSERT_EQ(w.Combo2->count(), 3);  // customers only
    EXPECT_EQ(w.Combo2->itemText(0), QString("ALFA COMERCIO LTDA").leftJustified(50) + "|11.111.111/0001-11");
    EXPECT_EQ(w.Combo2->itemText(2).mid(51), "33.333.333/0001-33");
    EXPECT_TRUE(w.Command5->isVisible());
    w.Combo2->setCurrentIndex(1);

    // Code 6 hides the picker button and keeps the chosen customer.
    escolhe(w, "6");
    EXPECT_FALSE(w.Command5->isVisible());
    EXPECT_EQ(w.Combo2->currentText().mid(51), "222.222.222-22");

    // F2 opens the picker only while the button shows.
    DialogScript dialogs;
    qtenv::keyClick(w.List1, Qt::Key_F2);
    EXPECT_TRUE(dialogs.modals().empty());
    escolhe(w, "5");
    dialogs.onModal<frmBuscaCliDetal>([](frmBuscaCliDetal& p) {
        p.DBGrid1->setCurrentCell(1, 0);
        EXPECT_TRUE(p.DBGrid1_DblClick());
        return 0;
    });
    qtenv::keyClick(w.List1, Qt::Key_F2);
    ASSERT_EQ(dialogs.modals().size(), 1u);
    EXPECT_EQ(w.Combo2->currentText(), QString("BETA MERCADO").leftJustified(50) + "|222.222.222-22");

    escolhe(w, "0");
    EXPECT_EQ(w.Combo2->count(), 0);
    EXPECT_EQ(w.Combo2->currentText(), "");
}

TEST_F(HistoricoJanela, CustomersOfTheSiblingDatabaseInExternalMode)
{
    const QString irma = inst.root() + "irma.mdb";
    db::Database::CreateFromSchema(irma, "CREATE TABLE clientes (codcli INTEGER, nomecli TEXT, cpf TEXT);"
                                         "INSERT INTO clientes VALUES (7, 'ZETA DA IRMA', '777.777.777-77');");
    inst.escrevePrograma("caminho.txt", {irma});
    Var.UsaBaseExterna = "S";
    // The sibling runs on its file: read all the same, its WAL mode left as it is.
    ProgramaIrmao irmao(irma);
    frmhistoriconfs w;
    w.show();
    escolhe(w, "4");
    ASSERT_EQ(w.Combo2->count(), 1);
    EXPECT_EQ(w.Combo2->itemText(0), QString("ZETA DA IRMA").leftJustified(50) + "|777.777.777-77");
    EXPECT_EQ(irmao.modoDiario(), "wal");
}

TEST_F(HistoricoJanela, ProcessarListsTheCodeAndEndsWithItsMessage)
{
    frmhistoriconfs w;
    w.show();
    periodo(w);
    {
        DialogScript dialogs;
        dialogs.expectMsg("Escolha o tipo do filtro.");
        w.Command1->click();
        EXPECT_EQ(w.List1->count(), 0);
    }
    const struct {
        QString codigo;
        QString mensagem;  // "" none
        QString titulo;
    } casos[] = {
        {"0", QString::fromUtf8("Concluído!"), QString::fromUtf8("ATENÇÃO")},
        {"2", QString::fromUtf8("Concluído!"), QString::fromUtf8("ATENÇÃO")},
        {"B", QString::fromUtf8("Concluído!"), QString::fromUtf8("ATENÇÃO")},
        {"6", "", ""},
        {"7", QString::fromUtf8("Concluído!\r\nIniciado:10:20:30 Terminado:10:20:30"), QString::fromUtf8("Atenção")},
        {"8", QString::fromUtf8("Concluído!\r\nIniciado:10:20:30 Terminado:10:20:30"), QString::fromUtf8("Atenção")},
        {"D", QString::fromUtf8("Concluído!"), QString::fromUtf8("Atenção")},
        {"E", "", ""},
    };
    for (const auto& c : casos) {
        escolhe(w, c.codigo);
        DialogScript dialogs;
        if (!c.mensagem.isEmpty())
            dialogs.expectMsg(c.mensagem);
        w.Command1->click();
        if (!c.mensagem.isEmpty()) {
            ASSERT_EQ(dialogs.messages().size(), 1u) << c.codigo.toStdString();
            EXPECT_EQ(dialogs.messages()[0].prompt, c.mensagem);
            EXPECT_EQ(dialogs.messages()[0].title, c.titulo);
            EXPECT_EQ(dialogs.messages()[0].buttons, dlg::vbInformation);
        }
        const QChar k = c.codigo.at(0);
        QStringList esperado;
        if (k == u'6')
            esperado = histnfs::ResumoPorCfop(*banco, marco(), u'T');
        else if (k == u'7' || k == u'8')
            esperado = histnfs::ListaNotasEntradaSaida(*banco, marco(), k);
        else if (k == u'D')
            esperado = histnfs::ResumoFaturadoPorMes(*banco, marco());
        else if (k == u'E')
            esperado = histnfs::ResumoMeioPagamento(*banco, marco());
        else
            esperado = histnfs::ListaPeriodo(*banco, k, marco(), "");
        EXPECT_EQ(lista(w.List1), esperado) << c.codigo.toStdString();
        EXPECT_EQ(w.SentidoNotas, k == u'7' ? "E" : k == u'8' || k == u'D' || k == u'E' ? "S" : "T")
            << c.codigo.toStdString();
    }
}

TEST_F(HistoricoJanela, VariantPromptsAskAgainUntilZeroOrOne)
{
    frmhistoriconfs w;
    w.show();
    periodo(w);
    escolhe(w, "5");
    {
        DialogScript dialogs;
        dialogs.queueInputCancel();
        w.List1->addItem("ANTERIOR");
        w.Command1->click();
        EXPECT_EQ(w.List1->count(), 0);
        ASSERT_EQ(dialogs.inputs().size(), 1u);
        EXPECT_EQ(dialogs.inputs()[0].title, QString::fromUtf8("ESCOLHA UMA OPÇÃO"));
        EXPECT_EQ(dialogs.inputs()[0].prompt, "0 - DETALHADO\r\n1 - SIMPLIFICADO");
    }
    {
        DialogScript dialogs;
        dialogs.queueInput("2").queueInput(" 1").queueInput("").queueInput("1");
        w.Command1->click();
        EXPECT_EQ(dialogs.inputs().size(), 4u);
        EXPECT_TRUE(dialogs.messages().empty());
        EXPECT_EQ(lista(w.List1), histnfs::ListaVendasPorDestinatario(*banco, marco(), true, ""));
    }
    escolhe(w, "3");
    w.Combo2->setCurrentIndex(2);  // 5933
    {
        DialogScript dialogs;
        dialogs.queueInput("0");
        dialogs.expectMsg(QString::fromUtf8("Concluído!"));
        w.Command1->click();
        EXPECT_EQ(dialogs.inputs()[0].title, "FILTRA POR CFOP");
        EXPECT_EQ(dialogs.inputs()[0].prompt,
                  QString::fromUtf8("ESCOLHA UMA OPÇÃO ABAIXO:\r\n0 - RESUMIDO\r\n1 - DETALHADO"));
        // The service's 12,3456 alone: its ISS rate of 0,62 is no money.
        EXPECT_EQ(lista(w.List1), QStringList({"Valor Total ............:R$ 12,35"}));
    }
}

TEST_F(HistoricoJanela, SelectionFrameListsTheChosenRecipients)
{
    frmhistoriconfs w;
    w.show();
    periodo(w);
    escolhe(w, "A");
    w.Command1->click();
    EXPECT_TRUE(w.Frame1->isVisible());
    ASSERT_EQ(w.List2->count(), 2);
    // The municipality with an apostrophe finds its customer.
    w.List2->item(1)->setSelected(true);
    w.Command3->click();
    EXPECT_FALSE(w.Frame1->isVisible());
    const QStringList l = lista(w.List1);
    ASSERT_GE(l.size(), 2);
    EXPECT_EQ(l[1], QString::fromUtf8("Cliente:1|ALFA COMERCIO LTDA|Cidade:SANTA BÁRBARA D'OESTE/SP"));
    EXPECT_EQ(l, histnfs::ListaNotasPorMunicipio(*banco, marco(), {w.List2->item(1)->text()}));

    // Nothing selected: only the closing summary.
    escolhe(w, "9");
    w.Command1->click();
    EXPECT_EQ(w.txtcfop->text(), "");
    ASSERT_EQ(w.List2->count(), 3);
    w.Command3->click();
    EXPECT_EQ(w.List1->count(), 8);

    // Cancelar closes the frame and leaves the list.
    w.Command1->click();
    EXPECT_TRUE(w.Frame1->isVisible());
    w.Command4->click();
    EXPECT_FALSE(w.Frame1->isVisible());
    EXPECT_EQ(w.List1->count(), 0);
}

TEST_F(HistoricoJanela, DoubleClickShowsTheItemsOfTheLine)
{
    frmhistoriconfs w;
    w.show();
    periodo(w);
    const struct {
        QString codigo;
        QString variante;  // answer to the prompt, "" none
        int linha;         // list line double-clicked
        int itens;
    } casos[] = {
        {"0", "", 2, 2},    // 101 first of the period
        {"1", "", 3, 3},    // 107
        {"5", "0", 4, 3},   // detailed by recipient, by series and number: 107
        {"3", "1", 2, 2},   // CFOP 5102 detailed: 101 (series, number in fields 2 and 3)
        {"0", "", 1, 0},    // the rule: no invoice
    };
    for (const auto& c : casos) {
        escolhe(w, c.codigo);
        if (c.codigo == "3")
            w.Combo2->setCurrentIndex(1);
        DialogScript dialogs;
        if (!c.variante.isEmpty())
            dialogs.queueInput(c.variante);
        if (c.codigo != "5")
            dialogs.expectMsg(QString::fromUtf8("Concluído!"));
        w.Command1->click();
        duploClique(w, c.linha);
        EXPECT_TRUE(w.DBGrid1->isVisible());
        EXPECT_EQ(w.DBGrid1->rowCount(), c.itens) << c.codigo.toStdString() << " " << c.linha;
        w.DBGrid1_DblClick();
        EXPECT_FALSE(w.DBGrid1->isVisible());
    }
    // Codes 9 and A: series and number from their own first two fields.
    escolhe(w, "9");
    w.Command1->click();
    w.List2->item(0)->setSelected(true);  // ALFA: 101 and 103
    w.Command3->click();
    duploClique(w, 5);
    EXPECT_EQ(w.List1->item(5)->text().left(17), "1     |101       ");
    EXPECT_EQ(w.DBGrid1->rowCount(), 2);
    EXPECT_EQ(w.DBGrid1->texto(0, "vrt"), "R$ 100.000,00");
}

// An invoice numbered past six digits is listed whole, and its items are the ones shown: never
// those of the invoice its first six digits name (another customer's sale).
TEST_F(HistoricoJanela, AnInvoiceOfSevenDigitsShowsItsOwnItems)
{
    Item outro{"5102", 70};
    outro.dspro = "VENDA AO BETA";
    nota("100000", "2024-03-05", 2, "S", {outro}, 0, 70, 70, 0, 0, {});
    Item proprio{"5102", 90};
    proprio.dspro = "VENDA AO ALFA";
    nota("1000001", "2024-03-06", 1, "S", {proprio}, 0, 90, 90, 0, 0, {});
    frmhistoriconfs w;
    w.show();
    periodo(w);
    escolhe(w, "0");
    DialogScript dialogs;
    dialogs.expectMsg(QString::fromUtf8("Concluído!"));
    w.Command1->click();
    const QStringList linhas = lista(w.List1);
    int linha = -1;
    for (int i = 0; i < linhas.size(); ++i)
        if (linhas[i].startsWith("1000001  |1  |06/03/2024"))
            linha = i;
    ASSERT_GE(linha, 0) << linhas.join('\n').toStdString();
    duploClique(w, linha);
    ASSERT_EQ(w.DBGrid1->rowCount(), 1);
    EXPECT_EQ(w.DBGrid1->texto(0, "dspro"), "VENDA AO ALFA");
}

TEST_F(HistoricoJanela, ImprimirHandsTheReportToTheWizardAndThePdfIsSound)
{
    frmhistoriconfs w;
    w.show();
    periodo(w);
    escolhe(w, "0");
    {
        DialogScript dialogs;
        dialogs.expectMsg(QString::fromUtf8("Concluído!"));
        w.Command1->click();
    }
    // 60 entries make two pages.
    for (int i = w.List1->count(); i < 60; ++i)
        w.List1->addItem(QString("ENTRADA %1").arg(i));
    DialogScript dialogs;
    int mostrado = 0;
    dialogs.onModal<frmgerapdfp>([&](frmgerapdfp& g) {
        ++mostrado;
        EXPECT_EQ(g.txtFilename->text(), inst.programa() + "relatorio.txt");
        EXPECT_EQ(g.txtOutputFile->text(), inst.programa() + "relatorio.pdf");
        EXPECT_EQ(g.cmbPageSize->currentIndex(), 2);
        g.btnConvert->click();
        return 0;
    });
    dialogs.expectMsg(QString::fromUtf8("Confima a impressão?"), dlg::vbNo);
    w.Command2->click();
    EXPECT_EQ(mostrado, 1);
    const QStringList l = text::ReadAllLines(inst.programa() + "relatorio.txt").value_or(QStringList());
    ASSERT_EQ(l.size(), 7 + 47 + 3 + 7 + 13);
    EXPECT_EQ(l[4], "FILTRO.:0 = Nenhum - CONTEUDO.:");
    EXPECT_EQ(l[7], w.List1->item(0)->text());
    const QString pdf = inst.programa() + "relatorio.pdf";
    ASSERT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(pdftest::QpdfRecusaRelatorio(pdf), QString());
    EXPECT_TRUE(pdftest::PdfToText(pdf).contains("HIST"));
}

TEST_F(HistoricoJanela, DatabaseFailureIsShownAndTheWindowStaysUsable)
{
    frmhistoriconfs w;
    w.show();
    periodo(w);
    escolhe(w, "7");
    banco->Execute("drop table nf_corpo");
    DialogScript dialogs;
    dialogs.expectMsg(QString::fromUtf8("Erro! Não foi possível ler as notas fiscais."));
    w.Command1->click();
    EXPECT_EQ(w.List1->count(), 0);
    EXPECT_TRUE(w.isVisible());
}

}  // namespace
