// The search of issued invoices by a word of their items: the keys found, the items of the
// key under the cursor, and the DANFE PDFs made one by one through the command-file monitor.
#include "gerenciador_fixture.h"

#include "nfe/danfe.h"
#include "registers/gradeproduto.h"
#include "reports/frmHistoricoNfeDsPro.h"
#include "reports/historico_diversos.h"
#include "shell/janelas.h"
#include "support/dialog_script.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

class HistoricoDsProFixture : public GerenciadorNfeFixture {
protected:
    void SetUp() override
    {
        GerenciadorNfeFixture::SetUp();
        janelas::Reinicia();
        item("45", 1, "PARAFUSO 10MM");
        item("45", 2, "PORCA");
        item("46", 1, "Parafuso sextavado");
        item("47", 1, "ARRUELA 50%");
        item("49", 1, "PARAFUSO*ESPECIAL");
        item("50", 1, "PARAFUSO SEM CHAVE");
    }
    void item(const QString& nfnr, int n, const QString& dspro)
    {
        inst.banco()->Execute("insert into nf_corpo (serie, nfnr, nritemnf, dspro, dte) values ('1', ?, ?, ?, '2024-12-01')",
                              {nfnr, n, dspro});
    }
    static histnfs::Periodo dezembro() { return {QDate(2024, 12, 1), QDate(2024, 12, 31)}; }
    QStringList busca(const QString& cliente, const QString& palavra, const histnfs::Periodo& p = dezembro())
    {
        return histdiv::BuscaPorDescricao(*inst.banco(), cliente, p, palavra);
    }
};

TEST_F(HistoricoDsProFixture, KeysOfInvoicesWithTheWord)
{
    const QString k45 = chave(1, 45), k46 = chave(1, 46), k47 = chave(1, 47), k49 = chave(1, 49);
    // Any case; the invoice typed without a key falls into one row with an empty key.
    EXPECT_EQ(busca("", "parafuso"), QStringList({"", k45, k46, k49}));
    EXPECT_EQ(busca("  ", "PARAFUSO"), QStringList({"", k45, k46, k49}));
    EXPECT_EQ(busca("2", "parafuso"), QStringList({k45}));
    EXPECT_EQ(busca("", ""), QStringList({"", k45, k46, k47, k49}));
    // The user's characters are taken as they are: no wildcards, no statement.
    EXPECT_EQ(busca("", "O*E"), QStringList({k49}));
    EXPECT_EQ(busca("", "50%"), QStringList({k47}));
    EXPECT_EQ(busca("", "x' or '1'='1"), QStringList());
    EXPECT_EQ(busca("1 or 1=1", "PARAFUSO"), QStringList());
    EXPECT_EQ(busca("", "PARAFUSO", {QDate(2024, 12, 31), QDate(2024, 12, 1)}), QStringList());
    EXPECT_EQ(busca("", "PARAFUSO", {QDate(2024, 12, 3), QDate(2024, 12, 10)}), QStringList({k45, k46}));

    // The series digits 001 find the items kept under series 1.
    db::Recordset rs = histdiv::ItensDaChave(*inst.banco(), k45);
    int n = 0;
    for (; !rs.Eof(); rs.MoveNext())
        ++n;
    EXPECT_EQ(n, 2);
}

TEST_F(HistoricoDsProFixture, ClerkMakesThePdfsFromTheCursorOn)
{
    const QString k45 = chave(1, 45), k46 = chave(1, 46), k49 = chave(1, 49);
    monitor();
    ASSERT_TRUE(fs::CreateFolder(acbr::PastaPdf(), true));
    for (const QString& k : {k45, k46})
        ASSERT_TRUE(arquivosteste::Escreve(mes("122024") + k + "-nfe.pdf", "guardado %%EOF"));
    // 46 is cancelled: its cancellation's PDF kept beside the event is what goes, never its DANFE.
    ASSERT_TRUE(arquivosteste::Escreve(mes("122024") + k46 + "_110111_01-procEventoNfe.pdf", "cancelada %%EOF"));
    DialogScript dialogs;
    dialogs.onModal<frmHistoricoNfeDsPro>([&](frmHistoricoNfeDsPro& w) {
        EXPECT_EQ(w.txtdti->date(), QDate(2025, 1, 15));
        EXPECT_FALSE(w.cmdST->isVisible());
        // Before a search, neither print does anything.
        w.Command2_Click();
        w.DBGrid2_DblClick();
        EXPECT_TRUE(dialogs.messages().empty());

        w.txtdti->setDate(QDate(2024, 12, 3));
        w.txtdtf->setDate(QDate(2024, 12, 30));
        w.txtCh1->setText("parafuso");
        dialogs.expectMsg(QString::fromUtf8("Concluído!"));
        w.Command1->click();
        EXPECT_EQ(w.DBGrid2->rowCount(), 3);
        EXPECT_EQ(w.DBGrid1->rowCount(), 2);  // the items of the first key
        w.DBGrid2->setCurrentCell(1, 0);
        EXPECT_EQ(w.DBGrid1->rowCount(), 1);

        // From the second key: its PDF is made, the third times out and the loop stops there.
        acbr->setMudo(true);
        relogio.SetFastTimers(true);
        dialogs.expectMsg("Erro! Tente novamente!");
        w.Command2->click();
        EXPECT_EQ(arquivosteste::Le(danfe::PdfDanfeMonitor(k46)), "cancelada %%EOF");
        EXPECT_FALSE(fs::FileExists(danfe::PdfDanfeMonitor(k45)));
        EXPECT_EQ(w.Posicao(), 2);
        EXPECT_FALSE(w.cmdST->isVisible());

        w.DBGrid2->setCurrentCell(0, 0);
        dialogs.expectMsg("Sucesso!");
        w.DBGrid2_DblClick();
        EXPECT_TRUE(fs::FileExists(danfe::PdfDanfeMonitor(k45)));

        EXPECT_TRUE(arquivosteste::Escreve(mes("122024") + k49 + "-nfe.pdf", "guardado %%EOF"));
        dialogs.expectMsg("Sucesso!");
        w.Command2->click();
        EXPECT_EQ(w.Posicao(), 3);
        EXPECT_TRUE(fs::FileExists(danfe::PdfDanfeMonitor(k49)));
        // Past the end a second run reports at once.
        dialogs.expectMsg("Sucesso!");
        w.Command2->click();
        return 0;
    });
    EXPECT_TRUE(janelas::Abre("frmHistoricoNfeDsPro"));
}
