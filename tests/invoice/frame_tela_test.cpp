// The invoice window on a laptop: it fits a 1366x768 screen with a title bar and a task bar,
// and on a smaller screen its tab pages scroll so that every button can still be reached.
#include "invoice/frmsaida.h"
#include "saida_fixture.h"
#include "support/qt_env.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>

namespace {

// What is left of a 1366x768 screen under a title bar and over a task bar.
constexpr int kLarguraNotebook = 1366, kAlturaNotebook = 700;

}  // namespace

TEST(FrameTela, CabeNumaTelaDeNotebook)
{
    SaidaInstall inst;
    frmsaida w;
    w.Load();
    const QSize minimo = w.minimumSizeHint();
    EXPECT_LE(minimo.width(), kLarguraNotebook);
    EXPECT_LE(minimo.height(), kAlturaNotebook);
    EXPECT_LE(w.width(), kLarguraNotebook);
    EXPECT_LE(w.height(), kAlturaNotebook);
}

TEST(FrameTela, NumaTelaMenorAsAbasRolamAteOsBotoes)
{
    SaidaInstall inst;
    DialogScript dialogs;
    frmsaida w;
    w.Load();
    w.show();
    const QRect livre = w.screen()->availableGeometry();
    qtenv::waitUntil([&] { return w.isVisible() && w.height() <= livre.height(); });
    EXPECT_LE(w.height(), livre.height());
    // Each tab's save button, and the final save, brought into view by its page's scrolling.
    const std::pair<int, QPushButton*> botoes[] = {{1, w.Command1}, {2, w.Command4}, {3, w.Command5}, {5, w.Command6}};
    for (const auto& [aba, botao] : botoes) {
        SCOPED_TRACE(botao->text().toStdString());
        w.SSTab1->setTabEnabled(aba, true);
        w.SSTab1->setCurrentIndex(aba);
        auto* pagina = qobject_cast<QScrollArea*>(w.SSTab1->currentWidget());
        ASSERT_NE(pagina, nullptr);
        pagina->ensureWidgetVisible(botao);
        QApplication::processEvents();
        const QRect noViewport(botao->mapTo(pagina->viewport(), QPoint(0, 0)), botao->size());
        EXPECT_TRUE(pagina->viewport()->rect().contains(noViewport))
            << "botão em " << noViewport.y() << "+" << noViewport.height() << ", área visível "
            << pagina->viewport()->height();
    }
    w.hide();
}
