// The log of issued prescriptions as the clerk lists it from the issue window, and the reopening
// of the PDF copy the printer left.
#include "platform/process.h"
#include "prescriptions/frmRA_ImpReceita.h"
#include "prescriptions/frmRA_RecImpressa.h"
#include "prescriptions/receituario.h"
#include "receituario_fixture.h"
#include "shell/janelas.h"
#include "shell/menu_principal.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

class ReceitasImpressasTeste : public ::testing::Test {
protected:
    ReceituarioInstall inst;
    db::DatabasePtr dados = inst.banco();

    void SetUp() override
    {
        receituario::CriaTabelaHistImpRec(*dados);
        receituario::CriaTabelaArtigos(*dados);
        for (const char* v : {"('50', '10', 'A', '2026-12-02', 'P1')", "('50', '9', 'A', '2026-12-01', 'P2')",
                              "('40', '11', 'A', '2026-12-02', 'P3')"})
            dados->Execute(QString("insert into histimprec (nfnr, nrrec, nrart, dtimp, codmat) values %1").arg(v));
    }
    static QStringList coluna(const QTableWidget* g, int c)
    {
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << g->item(r, c)->text();
        return out;
    }
};

TEST_F(ReceitasImpressasTeste, ListaEReabreACopia)
{
    DialogScript s;
    proc::Recorder rec;
    s.onModal<frmRA_RecImpressa>([&](frmRA_RecImpressa& w) {
        EXPECT_FALSE(w.Command2->isEnabled());
        w.Command1->click();
        EXPECT_EQ(coluna(w.DBGrid1, 1), QStringList({"9", "11", "10"}));  // date, invoice, number
        w.txtNF->setText("50");
        w.Command1->click();
        EXPECT_EQ(coluna(w.DBGrid1, 1), QStringList({"9", "10"}));
        EXPECT_EQ(coluna(w.DBGrid1, 3), QStringList({"01/12/2026", "02/12/2026"}));
        w.DBGrid1_DblClick();
        EXPECT_TRUE(w.Command2->isEnabled());
        // No copy left by the printer yet: said, nothing opened.
        s.expectMsg("não foi encontrada");
        w.Command2->click();
        EXPECT_TRUE(rec.calls().empty());
        QDir().mkpath(inst.dados() + "Receitas");
        QFile f(inst.dados() + "Receitas/Rec_50.pdf");
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        w.Command2->click();
        return 0;
    });
    dados->Execute("insert into artigos (nra, qtde, usado, nrec, saldo) values ('A', 1, 0, '1', 1)");
    frmRA_ImpReceita emissao;
    ASSERT_TRUE(emissao.Load());
    emissao.Command2->click();
    s.verify();
    ASSERT_EQ(rec.calls().size(), 1u);
    EXPECT_EQ(rec.calls()[0].kind, proc::Recorder::Call::OpenDocument);
    EXPECT_EQ(rec.calls()[0].program, inst.dados() + "Receitas/Rec_50.pdf");
}

TEST_F(ReceitasImpressasTeste, MenuAbreEmissaoArquivoCreaETabela)
{
    janelas::Reinicia();
    struct Caso {
        const char* controle;
        const char* janela;
        const char* titulo;
    };
    const Caso casos[] = {{"RA_IMP", "frmRA_ImpReceita", "Impressão Receita"},
                          {"RA_REL", "frmRA_ArquivoCrea", "Arquivo Digital CREA-SP"},
                          {"RA_TabPre", "frmRA_TabPreco", "Tabela de Preço de Produtos Com Receita"}};
    DialogScript s;
    QStringList titulos;
    s.onModal<Form>([&](Form& w) { titulos << w.windowTitle(); return 0; });
    s.expectMsg("Não há Artigos Disponiveis!");  // the log holds no booklet with a balance
    for (const Caso& c : casos) {
        const auto* item = menuprincipal::Procura(c.controle);
        ASSERT_NE(item, nullptr) << c.controle;
        EXPECT_EQ(item->janela, c.janela);
        EXPECT_TRUE(janelas::Abre(item->janela));
        EXPECT_EQ(titulos.last(), c.titulo);
    }
}
