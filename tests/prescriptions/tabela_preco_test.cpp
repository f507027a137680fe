// The price table of the products with a prescription template: its lines, its pages and the
// window that prints it through the report wizard.
#include "output/frmgerapdfp.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "prescriptions/frmRA_TabPreco.h"
#include "prescriptions/receituario.h"
#include "prescriptions/tabela_preco.h"
#include "receituario_fixture.h"
#include "shell/variaveis.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <gtest/gtest.h>

class TabelaPrecoTeste : public ::testing::Test {
protected:
    ReceituarioInstall inst;
    db::DatabasePtr dados = inst.banco();

    void SetUp() override { receituario::CriaTabelaReceitas(*dados); }
    void modelo(const QString& codigo, const QString& cultur) const
    {
        receituario::GravaModelo(*dados, {codigo, cultur, QStringList(24, "")});
    }
    void produto(const QString& cdbarra, const QString& dspro, const QString& un, double venda, double custo) const
    {
        dados->Execute("insert into produtos (cdbarra, dspro, un, venda, custo) values (?, ?, ?, ?, ?)",
                       {cdbarra, dspro, un, venda, custo});
    }
};

TEST_F(TabelaPrecoTeste, UmaLinhaPorProdutoComModelo)
{
    modelo("789", "SOJA");
    modelo("789", "MILHO");
    modelo("SEMPRODUTO", "SOJA");
    produto("789", QString(40, 'D'), "LITRO", 1234567.891, 0.5);
    produto("111", "SEM MODELO", "UN", 1, 1);
    const QStringList l = receituario::LinhasTabelaPreco(*dados);
    ASSERT_EQ(l.size(), 1);
    // Long texts and a price of a million keep their first characters.
    EXPECT_EQ(l[0], QString(38, 'D') + "|LIT|1234567,8|          789|     0,50");
    EXPECT_EQ(l[0].size(), 76);
    EXPECT_EQ(receituario::TituloTabelaPreco(),
              "Produto                               |UN |Valor    |Código       |VRC.     ");
}

TEST_F(TabelaPrecoTeste, PaginasDeDezoitoLinhas)
{
    const QDateTime agora(QDate(2026, 12, 13), QTime(10, 5, 0));
    struct Caso {
        int produtos;
        int paginas;
    };
    for (const Caso& c : {Caso{0, 1}, Caso{1, 1}, Caso{18, 1}, Caso{19, 2}, Caso{36, 2}, Caso{37, 3}}) {
        QStringList linhas;
        for (int i = 1; i <= c.produtos; ++i)
            linhas << QString("P%1").arg(i);
        const QStringList r = receituario::RelatorioTabelaPreco(linhas, QString(90, 'T'), agora);
        SCOPED_TRACE(c.produtos);
        EXPECT_EQ(r.size(), c.paginas * 28 + (c.paginas - 1));  // 9 + 18 + rule, and a form feed between
        EXPECT_EQ(r.count(QString(QChar(12))), c.paginas - 1);
        EXPECT_EQ(r[1], QString(76, 'T'));
        EXPECT_EQ(r[3], "Data/Hora.:13/12/2026 10:05:00");
        EXPECT_EQ(r.last(), QString(76, '_'));
        if (c.produtos >= 19) {
            EXPECT_EQ(r[26], "P18");
            EXPECT_EQ(r[27], QString(76, '_'));
            EXPECT_EQ(r[29 + 9], "P19");
        }
    }
}

TEST_F(TabelaPrecoTeste, JanelaImprimeComOAssistente)
{
    modelo("789", "SOJA");
    produto("789", "FUNGICIDA", "L", 10, 8);
    clk::TestClock relogio(QDateTime(QDate(2026, 12, 13), QTime(10, 5, 7)));
    DialogScript s;
    int tamanho = -1, fonte = -1;
    s.onModal<frmgerapdfp>([&](frmgerapdfp& w) {
        tamanho = w.cmbPageSize->currentIndex();
        fonte = w.cmbFontSize->currentIndex();
        return 0;
    });
    frmRA_TabPreco w;
    ASSERT_TRUE(w.Load());
    ASSERT_EQ(w.List1->count(), 1);
    EXPECT_EQ(w.l_Tit->text(), receituario::TituloTabelaPreco());
    w.Command2_Click();
    EXPECT_EQ(tamanho, 2);
    EXPECT_EQ(fonte, 5);
    EXPECT_EQ(Var.CaminhoArquivo, inst.programa() + "TabelaRA_20261213100507.txt");
    EXPECT_EQ(Var.CaminhoArquivoSaida, inst.programa() + "TabelaRA_20261213100507.pdf");
    const auto lidas = text::ReadAllLines(Var.CaminhoArquivo);
    ASSERT_TRUE(lidas);
    EXPECT_EQ(lidas->at(5), "TABELA DE PREÇO - II");
    EXPECT_TRUE(lidas->at(9).startsWith("FUNGICIDA"));
}
