// The list grids: a column's share of the width never cuts its heading or what it shows; the
// list scrolls sideways instead.
#include "platform/db.h"
#include "registers/gradeproduto.h"
#include "support/temp_install.h"

#include <QApplication>
#include <QHeaderView>
#include <gtest/gtest.h>

namespace {

// What a column needs to show its values, as the grid measures it.
struct GradeMedida : produtos::GradeLista {
    using produtos::GradeLista::sizeHintForColumn;
};

}  // namespace

TEST(GradeLista, ColunaNuncaCortaTituloNemConteudo)
{
    TempInstall inst;
    auto banco = inst.banco();
    banco->Execute("create table t_grade (a TEXT, b TEXT, c TEXT)");
    // A short value under a long heading, a long value under a short heading, and a column
    // whose share is wide enough for both.
    banco->Execute("insert into t_grade values ('1', 'CLIENTE DEMONSTRACAO LTDA - FILIAL CAMPINAS', 'X')");
    GradeMedida g;
    g.defineColunas({{"a", QStringLiteral("Situação do Documento"), {}, 2},
                     {"b", QStringLiteral("DFe"), {}, 3},
                     {"c", QStringLiteral("Obs"), {}, 90}});
    g.resize(600, 200);
    g.show();
    QApplication::processEvents();
    auto rs = banco->OpenRecordset("select * from t_grade");
    g.Preenche(rs);
    for (int c = 0; c < g.columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_GE(g.columnWidth(c), g.horizontalHeader()->sectionSizeHint(c));
        EXPECT_GE(g.columnWidth(c), g.sizeHintForColumn(c));
    }
    // The wide share keeps its part of the width.
    EXPECT_GE(g.columnWidth(2), g.viewport()->width() * 90 / 100);
    // Resized, the rule holds.
    g.resize(300, 200);
    QApplication::processEvents();
    EXPECT_GE(g.columnWidth(1), g.sizeHintForColumn(1));
}

// Each cell shows its value through its column's mask, whenever its text is first asked for (the
// view, a sort, a reader); a text the user types in replaces the shown one and leaves the value,
// and a value set later is the one read; a sort by a column orders by the texts shown.
TEST(GradeLista, CelulaMostraOValorPelaMascaraEGuardaOQueSeDigita)
{
    TempInstall inst;
    auto banco = inst.banco();
    banco->Execute("create table t_celulas (n INTEGER, dte TEXT, valor REAL, nome TEXT)");
    banco->Execute("insert into t_celulas values (7, '2026-05-01', 1234.5, 'BETA'), (12, '2025-12-31', 0.1, NULL), "
                   "(3, NULL, NULL, 'ALFA')");
    produtos::GradeLista g;
    g.defineColunas({{"n", QStringLiteral("No"), QStringLiteral("0000")},
                     {"dte", QStringLiteral("Emissão"), QStringLiteral("dd/mm/yyyy")},
                     {"valor", QStringLiteral("Valor"), QStringLiteral("Currency")},
                     {"nome", QStringLiteral("Nome")}});
    auto rs = banco->OpenRecordset("select * from t_celulas order by n");
    g.Preenche(rs, {"nome"});
    ASSERT_EQ(g.rowCount(), 3);
    EXPECT_EQ(g.texto(0, "n") + '|' + g.texto(0, "dte") + '|' + g.texto(0, "valor") + '|' + g.texto(0, "nome"),
              "0003|||ALFA");
    EXPECT_EQ(g.texto(1, "n"), "0007");
    EXPECT_EQ(g.texto(1, "dte"), "01/05/2026");
    EXPECT_EQ(g.texto(1, "valor"), produtos::TextoValor(1234.5, "Currency"));
    EXPECT_EQ(g.texto(2, "nome"), "");
    EXPECT_EQ(g.valor(1, "valor").toDouble(), 1234.5);
    EXPECT_FALSE(g.valor(2, "nome").isValid() && !g.valor(2, "nome").isNull());
    EXPECT_EQ(g.item(2, 0)->data(Qt::EditRole).toString(), "0012");

    // Typed by the user (an editable column) and given another value by the program.
    EXPECT_TRUE(g.item(1, 3)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(g.item(1, 0)->flags() & Qt::ItemIsEditable);
    g.item(1, 3)->setData(Qt::EditRole, "GAMA");
    EXPECT_EQ(g.texto(1, "nome"), "GAMA");
    EXPECT_EQ(g.valor(1, "nome").toString(), "BETA");
    g.item(1, 2)->setData(Qt::UserRole, 99.0);
    EXPECT_EQ(g.valor(1, "valor").toDouble(), 99.0);
    EXPECT_EQ(g.texto(1, "valor"), produtos::TextoValor(1234.5, "Currency"));

    // Sorted by the names shown: "", "ALFA", "GAMA".
    g.sortItems(3);
    EXPECT_EQ(g.texto(0, "n") + g.texto(1, "n") + g.texto(2, "n"), "001200030007");
}
