// The product window on a laptop: it fits a 1366x768 screen with a title bar and a task bar.
#include "produtos_fixture.h"
#include "registers/frmcadproduto.h"
#include "support/dialog_script.h"

#include <QPushButton>
#include <gtest/gtest.h>

TEST(ProdutosTela, CabeNumaTelaDeNotebookComOSalvarAVista)
{
    ProdutosInstall inst;
    DialogScript dialogs;
    frmcadproduto w;
    w.Load();
    const QSize minimo = w.minimumSizeHint();
    EXPECT_LE(minimo.width(), 1366);
    EXPECT_LE(minimo.height(), 700);
    EXPECT_LE(w.width(), 1366);
    EXPECT_LE(w.height(), 700);
    // At its own size the save button lies inside the window.
    w.show();
    EXPECT_TRUE(w.rect().contains(QRect(w.Command1->mapTo(&w, QPoint(0, 0)), w.Command1->size())));
    w.hide();
}
