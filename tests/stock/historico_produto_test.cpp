// The product history's routines: the look-up of a code, the choice of listing, the paged report
// against its golden files and the spreadsheet's cells.
#include "historico_produto_fixture.h"

#include "output/frmgerapdfp.h"
#include "stock/historico_produto.h"
#include "support/planilha_teste.h"

// Runs histprod's functions on fixed lines under one shared heading and checks what they return or
// write. cabecalho() builds the heading data, and escreve() hands it with the lines to
// EscreveRelatorio and returns the path, so that a test can read the file back as bytes or as
// lines. The spreadsheet goes through two stages, LinhasPlanilha for the splitting and
// GravaPlanilha for the file, and each stage is checked apart. The tests work in the installation
// inst, and the look-up test also switches the global Var to another database.
class HistoricoProdutoRotinas : public HistoricoProdutoFixture {
protected:
    histprod::Cabecalho cabecalho() const
    {
        histprod::Cabecalho cab;
        // At 99 characters the title is longer than the 80 it speaks of, so the golden files also
        // fix how an overlong title is laid out.
        cab.titulo = "NORDELIX - EMPRESA DE TESTE LTDA - UM TITULO BEM MAIS LONGO QUE OITENTA CARACTERES PARA SER CORTADO";
        cab.filtro = "2 - Resumo TL.Vendido";
        cab.produto = "7891";
        cab.descricao = "PARAFUSO SEXTAVADO";
        cab.periodo = {QDate(2024, 3, 1), QDate(2024, 3, 31)};
        // The time comes through clk. The byte comparison with the golden files holds only while
        // whatever the report prints from it is the same on each run.
        cab.impresso = clk::Now();
        return cab;
    }
    QString escreve(const QStringList& linhas) const
    {
        // The name is the same on each call, so a test has to read the file before it calls
        // escreve() again.
        const QString caminho = inst.programa() + "relatorio.txt";
        QString erro;
        EXPECT_TRUE(histprod::EscreveRelatorio(linhas, cabecalho(), caminho, &erro)) << erro.toStdString();
        return caminho;
    }
};

TEST_F(HistoricoProdutoRotinas, LooksTheCodeUpInTheRegisterOfTheMode)
{
    auto d = inst.banco();
    EXPECT_EQ(histprod::DescricaoDoProduto(*d, "7891"), "PARAFUSO SEXTAVADO");
    // The match is on the whole code: a shorter one, one with a trailing blank and one with a
    // quote inside give an empty text, and the quote must not break the query.
    EXPECT_EQ(histprod::DescricaoDoProduto(*d, "789"), "");
    EXPECT_EQ(histprod::DescricaoDoProduto(*d, "7891 "), "");
    EXPECT_EQ(histprod::DescricaoDoProduto(*d, "78'91"), "");
    EXPECT_EQ(histprod::DescricaoDoProduto(*d, ""), "");

    // The sibling system's register, named by caminho.txt, in the external database mode.
    const QString irma = inst.root() + "irma.mdb";
    db::Database::CreateFromSchema(irma, "CREATE TABLE produtos (cdbarra TEXT, dspro TEXT, un TEXT);"
                                         "INSERT INTO produtos VALUES ('7891', 'PARAFUSO DA IRMA', 'PC');");
    EXPECT_EQ(histprod::DescricaoDoProduto(*histprod::BancoProdutos(), "7891"), "PARAFUSO SEXTAVADO");
    // BancoProdutos() is called again after the switch, because the mode decides which database it
    // hands out.
    Var.UsaBaseExterna = "S";
    Var.CaminhoBaseExterna = irma;
    EXPECT_EQ(histprod::DescricaoDoProduto(*histprod::BancoProdutos(), "7891"), "PARAFUSO DA IRMA");
    // The look-up goes by the code's index.
    auto plano = inst.banco()->OpenRecordset("explain query plan select dspro from produtos where cdbarra = ? limit 1",
                                             {"7891"});
    EXPECT_TRUE(plano["detail"].value().toString().contains("produtos_cdbarra")) << plano["detail"].value().toString().toStdString();
}

TEST_F(HistoricoProdutoRotinas, TheFilterChoosesByItsFirstCharacter)
{
    using L = histprod::Listagem;
    const struct {
        const char* filtro;
        std::optional<L> listagem;
    } casos[] = {
        {"0 - Entradas(MOD 1)", L::Compras},
        {"1 - Saídas (NF-e)", L::SaidasNfe},
        {"2 - Resumo TL.Vendido", L::ResumoVendido},
        {"3 - Entrada(NF-e)%", L::EntradasNfe},
        {"4 - NF-e (Tds) CFOP,CST,NCM Detalhado", L::NfeDetalhada},
        {"4", L::NfeDetalhada},
        {"5 - Outro", std::nullopt},
        {" 1 - Saídas", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : casos)
        EXPECT_EQ(histprod::ListagemDoFiltro(QString::fromUtf8(c.filtro)), c.listagem) << c.filtro;
}

TEST_F(HistoricoProdutoRotinas, ReportPagesOfFortySevenLinesUnderTheHeadingBlock)
{
    // 47 lines: one page; the 48th opens a second page; an empty list gives the heading alone.
    EXPECT_EQ(bytes(escreve(linhasNumeradas(47))), bytes(golden("relatorio_47.txt")));
    EXPECT_EQ(bytes(escreve(linhasNumeradas(48))), bytes(golden("relatorio_48.txt")));
    EXPECT_EQ(bytes(escreve({})), bytes(golden("relatorio_vazio.txt")));
    EXPECT_EQ(bytes(escreve(ranking())), bytes(golden("relatorio_ranking.txt")));

    // 95 is 47 + 47 + 1, the smallest count that reaches a third page. A failed read becomes an
    // empty list and stops at the size check, before the indexing below.
    const QStringList duas = text::ReadAllLines(escreve(linhasNumeradas(95))).value_or(QStringList{});
    // 7 + 47, rule and form feed, 7 + 47, rule and form feed, 7 + 1.
    ASSERT_EQ(duas.size(), 7 + 47 + 2 + 7 + 47 + 2 + 7 + 1);
    // Indices 0 to 6 are the heading and 7 to 53 the 47 lines, so the rule falls on 54, the form
    // feed on 55 and the second heading on 56.
    EXPECT_EQ(duas[54], QString(113, u'_'));
    EXPECT_EQ(duas[55], QString(QChar(12)));
    EXPECT_EQ(duas[56], duas[0]);
    EXPECT_EQ(duas.last(), linhasNumeradas(95).last());
}

TEST_F(HistoricoProdutoRotinas, SpreadsheetSplitsTheLinesIntoTextCells)
{
    const QList<QStringList> linhas = histprod::LinhasPlanilha(ranking() + QStringList{""}, cabecalho());
    ASSERT_EQ(linhas.size(), 3 + 7);
    EXPECT_EQ(linhas[0], QStringList{QString::fromUtf8("PLANILHA DE 2 - Resumo TL.Vendido  POR PERÍODO")});
    EXPECT_EQ(linhas[1], QStringList{QString::fromUtf8("PERÍODO:01/03/2024 31/03/2024")});
    EXPECT_EQ(linhas[2], QStringList{"PRODUTO.:7891 PARAFUSO SEXTAVADO"});
    EXPECT_EQ(linhas[3], QStringList({QString::fromUtf8("Código"), "Produto", "Un", "Qtde", "VrTotal"}));
    EXPECT_EQ(linhas[5], QStringList({"7891", "PARAFUSO SEXTAVADO", "UN", "5", "57,50"}));
    // A product without description or unit keeps its empty cells, otherwise the quantity would
    // slide out of its column.
    EXPECT_EQ(linhas[6], QStringList({"7893", "", "", "1,5", "3,00"}));
    EXPECT_EQ(linhas[9], QStringList{});

    const QString planilha = inst.programa() + "ranking.xlsx";
    QString erro;
    ASSERT_TRUE(gerapdf::GravaPlanilha(linhas, planilha, &erro)) << erro.toStdString();
    const auto c = LePlanilha(planilha);
    EXPECT_EQ(c.value("A1").texto, QString::fromUtf8("PLANILHA DE 2 - Resumo TL.Vendido  POR PERÍODO"));
    EXPECT_EQ(c.value("A3").texto, "PRODUTO.:7891 PARAFUSO SEXTAVADO");
    // Quantities and amounts must carry the same format as the descriptions, so that "57,50" stays
    // the text it was.
    for (const char* k : {"A4", "B4", "C4", "D4", "E4", "A6", "B6", "C6", "D6", "E6", "A9"})
        EXPECT_EQ(c.value(k).formato, "49") << k;
    EXPECT_EQ(c.value("E4").texto, "VrTotal");
    EXPECT_EQ(c.value("D6").texto, "5");
    EXPECT_EQ(c.value("E6").texto, "57,50");
    EXPECT_EQ(c.value("D7").texto, "1,5");
    // The rules and the empty line leave empty rows; the totals line stays whole in column A.
    EXPECT_EQ(c.value("A5").texto, "");
    EXPECT_EQ(c.value("A8").texto, "");
    EXPECT_FALSE(c.contains("B9"));
    EXPECT_EQ(c.value("A9").texto, "SubTotal..........:6,5 Valor Total.:R$ 60,50");
    EXPECT_FALSE(c.contains("A10"));
}

TEST_F(HistoricoProdutoRotinas, AFailedSpreadsheetLeavesNoFile)
{
    const QString planilha = inst.programa() + "nao/existe/lista.xlsx";
    QString erro;
    EXPECT_FALSE(gerapdf::GravaPlanilha(histprod::LinhasPlanilha({}, cabecalho()), planilha, &erro));
    EXPECT_TRUE(erro.contains("lista.xlsx")) << erro.toStdString();
    EXPECT_FALSE(QFile::exists(planilha));
}
