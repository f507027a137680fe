// Every window the system opens by name, opened on a prepared demo as a clerk would open it:
// each fits a laptop's 1366x768 screen (what is left under a title bar and over a task bar),
// and each date box it shows takes a date typed digit by digit.
#include "platform/clock.h"
#include "platform/process.h"
#include "registers/demonstracao.h"
#include "shell/janelas.h"
#include "shell/settings.h"
#include "shell/variaveis.h"
#include "support/demo_iniciada.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QApplication>
#include <QDateEdit>
#include <QLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kLarguraLivre = 1366, kAlturaLivre = 700;

// A clerk who answers every question with its safe button, cancels every input and picker,
// and lets each window show: the test looks at what is on screen, not at the dialogs.
class ClerkQualquer : public DialogScript {
public:
    using Exame = std::function<void(QDialog&)>;
    explicit ClerkQualquer(Exame exame)
    {
        exame_ = exame ? std::move(exame) : [](QDialog&) {};
        DialogScript::onModal<QDialog>([this](QDialog& w) {
            exame_(w);
            return 0;
        });
    }
    int onMsgBox(const QString&, int buttons, const QString&) override { return dlg::SafeAnswer(buttons); }
    // An input offers its default; without one the first is cancelled, and a question asked
    // again (a menu that takes no cancel) gets its options in turn.
    std::optional<QString> onInputBox(const QString& pergunta, const QString&, const QString& padrao) override
    {
        if (!padrao.isEmpty())
            return padrao;
        vezes_ = pergunta == ultima_ ? vezes_ + 1 : 0;
        ultima_ = pergunta;
        static const char* const opcoes[] = {"0", "1", "2", "3", "S", "N"};
        if (vezes_ == 0)
            return std::nullopt;
        return QString::fromLatin1(opcoes[std::min<size_t>(size_t(vezes_ - 1), std::size(opcoes) - 1)]);
    }
    QString onOpenFile(const QString&, const QString&, const QString&) override { return {}; }
    QString onSaveFile(const QString&, const QString&, const QString&, const QString&) override { return {}; }
    QString onFolder(const QString&, const QString&) override { return {}; }
    int onModal(QDialog* w) override
    {
        // The size a window needs is known before it shows, also for one that closes itself.
        antes_(*w);
        return DialogScript::onModal(w);
    }
    void antesDeMostrar(Exame antes) { antes_ = std::move(antes); }

private:
    Exame exame_;
    Exame antes_ = [](QDialog&) {};
    QString ultima_;
    int vezes_ = 0;
};

QString Nome(const QWidget& w) { return QString::fromLatin1(w.metaObject()->className()); }

class JanelasNaDemo : public testing::Test {
protected:
    void SetUp() override
    {
        instalacao::Resultado demo;
        IniciaDemo(dir.path(), demo);
        janelas::Reinicia();
    }
    void TearDown() override
    {
        janelas::Reinicia();
        Var = Variaveis{};
    }

    // Opens every registered window (and whatever it opens) with the exam.
    void AbreTodas(const ClerkQualquer::Exame& exame, const ClerkQualquer::Exame& antes = {})
    {
        ClerkQualquer clerk(exame);
        if (antes)
            clerk.antesDeMostrar(antes);
        for (const QString& nome : janelas::Nomes()) {
            SCOPED_TRACE(nome.toStdString());
            janelas::Abre(nome);
            QApplication::processEvents();
        }
    }

    QTemporaryDir dir;
    clk::TestClock relogio{QDateTime(QDate(2026, 6, 15), QTime(9, 30, 0))};
    proc::Recorder programas;
};

TEST_F(JanelasNaDemo, CadaJanelaCabeNumaTelaDeNotebook)
{
    std::map<QString, QSize> grandes;
    int vistas = 0;
    AbreTodas({}, [&](QDialog& w) {
        ++vistas;
        // What the layout cannot give up: a window that needs more is cut on that screen.
        const QSize minimo = w.minimumSizeHint().expandedTo(w.minimumSize());
        if (minimo.width() > kLarguraLivre || minimo.height() > kAlturaLivre)
            grandes[Nome(w)] = minimo;
    });
    EXPECT_GT(vistas, 100);
    for (const auto& [nome, minimo] : grandes)
        ADD_FAILURE() << nome.toStdString() << " precisa de " << minimo.width() << "x" << minimo.height();
}

// The clerk clicks into the box, where the caret lands in the middle of the date already
// there, and types the date; mouse and keys reach the window as a display delivers them.
TEST_F(JanelasNaDemo, CadaCaixaDeDataAceitaADataDigitada)
{
    std::map<QString, int> digitadas;
    AbreTodas([&](QDialog& w) {
        for (QDateEdit* d : w.findChildren<QDateEdit*>()) {
            if (!d->isVisible() || !d->isEnabled() || d->isReadOnly() || d->window() != &w)
                continue;
            SCOPED_TRACE((Nome(w) + "." + d->objectName()).toStdString());
            auto* texto = d->findChild<QLineEdit*>();
            ASSERT_NE(texto, nullptr);
            qtenv::clickOnScreen(texto);
            if (QApplication::focusWidget() != d)
                continue;  // a window that keeps the focus elsewhere (a modal question)
            // Typed as the clerk types it; the box moves to the next part of the date itself.
            qtenv::typeOnScreen(d, "20032026");
            EXPECT_EQ(d->date(), QDate(2026, 3, 20)) << d->text().toStdString();
            ++digitadas[Nome(w)];
        }
    });
    // The windows the clerk met this in are among them.
    for (const char* nome : {"frmspedpis", "frmhistoriconfs"})
        EXPECT_EQ(digitadas[QString::fromLatin1(nome)], 2) << nome;
}

}  // namespace
