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
