#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using Log = std::vector<std::string>;

// Named, not anonymous: moc writes code for these classes.
namespace formstest {

class TestForm : public Form {
    Q_OBJECT
public:
    QLineEdit* txtA = new QLineEdit(this);
    QLineEdit* txtB = new QLineEdit(this);
    QPlainTextEdit* memo = new QPlainTextEdit(this);
    QPushButton* cmdOk = new QPushButton(QStringLiteral("OK"), this);
    QPushButton* cmdOther = new QPushButton(QStringLiteral("Outro"), this);
    Log log;
    bool cancelUnload = false;
    bool visibleAtActivate = false;
    // Reads the window's boxes as the windows' own Form_Unload does.
    std::function<void()> onUnload;
    int okClicks = 0, otherClicks = 0;

    TestForm()
    {
        auto* l = new QVBoxLayout(this);
        for (QWidget* w : std::initializer_list<QWidget*>{txtA, txtB, memo, cmdOk, cmdOther})
            l->addWidget(w);
        connect(cmdOk, &QPushButton::clicked, this, [this] { ++okClicks; });
        connect(cmdOther, &QPushButton::clicked, this, [this] { ++otherClicks; });
    }

protected:
    void Form_Load() override { log.push_back("Load"); }
    void Form_Activate() override
    {
        log.push_back("Activate");
        visibleAtActivate = isVisible();
    }
    void Form_Unload(bool& cancel) override
    {
        log.push_back("Unload");
        cancel = cancelUnload;
        if (onUnload)
            onUnload();
    }
};

class OtherForm : public Form {
    Q_OBJECT
};

QColor base(QWidget* w)
{
    return w->palette().color(QPalette::Base);
}

QColor systemBase(QWidget* w)
{
    return QApplication::palette(w).color(QPalette::Base);
}

}  // namespace formstest

using namespace formstest;

TEST(Forms, LoadRunsOnceBeforeShowingAndActivateOnceWhenVisible)
{
    TestForm f;
    EXPECT_TRUE(f.log.empty());
    f.show();
    EXPECT_EQ(f.log, Log({"Load"}));  // activation is queued behind the show
    qtenv::waitUntil([&] { return f.log.size() >= 2; });
    EXPECT_EQ(f.log, Log({"Load", "Activate"}));
    EXPECT_TRUE(f.visibleAtActivate);

    // Hidden and shown again without unloading: neither runs again.
    f.hide();
    f.show();
    qtenv::processEvents();
    EXPECT_EQ(f.log, Log({"Load", "Activate"}));
}

TEST(Forms, ExplicitLoadBeforeShowingIsNotRepeated)
{
    TestForm f;
    EXPECT_TRUE(f.Load());
    f.txtA->setText(QStringLiteral("preenchido pelo chamador"));
    f.show();
    qtenv::waitUntil([&] { return f.log.size() >= 2; });
    EXPECT_EQ(f.log, Log({"Load", "Activate"}));
    EXPECT_EQ(f.txtA->text(), QStringLiteral("preenchido pelo chamador"));
}

TEST(Forms, EveryWayOfClosingRunsUnloadWhichCanCancel)
{
    struct Case {
        const char* name;
        std::function<void(TestForm&)> close;
    };
    const Case cases[] = {
        {"Unload", [](TestForm& f) { f.Unload(); }},
        {"close button", [](TestForm& f) { f.close(); }},
        {"reject", [](TestForm& f) { f.reject(); }},
        {"accept", [](TestForm& f) { f.accept(); }},
        {"Esc", [](TestForm& f) { qtenv::keyClick(f.txtA, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestForm f;
        f.setEscCloses(true);
        ASSERT_TRUE(qtenv::showActive(&f));
        f.cancelUnload = true;
        c.close(f);
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.isLoaded());
        EXPECT_EQ(f.log, Log({"Load", "Activate", "Unload"}));

        f.cancelUnload = false;
        c.close(f);
        EXPECT_FALSE(f.isVisible());
        EXPECT_TRUE(f.isUnloaded());
        EXPECT_EQ(f.log, Log({"Load", "Activate", "Unload", "Unload"}));

        // Shown again after unloading: loaded and activated again.
        f.show();
        qtenv::waitUntil([&] { return f.log.size() >= 6; });
        EXPECT_EQ(f.log, Log({"Load", "Activate", "Unload", "Unload", "Load", "Activate"}));
    }
}

TEST(Forms, EscClosesOnlyWhereTheWindowAsks)
{
    TestForm f;
    ASSERT_TRUE(qtenv::showActive(&f));
    qtenv::keyClick(f.txtA, Qt::Key_Escape);
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.log, Log({"Load", "Activate"}));

    f.setEscCloses(true);
    qtenv::keyClick(f.txtA, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.log, Log({"Load", "Activate", "Unload"}));
}

TEST(Forms, EnterMovesToTheNextFieldWhereTheWindowAsks)
{
    TestForm f;
    f.setEnterAsTab(true);
    ASSERT_TRUE(qtenv::showActive(&f));
    f.txtA->setFocus();
    qtenv::keyClick(f.txtA, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.txtB);
    qtenv::keyClick(f.txtB, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(QApplication::focusWidget(), f.memo);

    // In a multi-line edit Enter starts a new line and stays.
    qtenv::keyClicks(f.memo, QStringLiteral("a"));
    qtenv::keyClick(f.memo, Qt::Key_Return);
    qtenv::keyClicks(f.memo, QStringLiteral("b"));
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("a\nb"));
    EXPECT_EQ(QApplication::focusWidget(), f.memo);

    // On a button Enter presses it.
    qtenv::keyClick(f.cmdOther, Qt::Key_Return);
    EXPECT_EQ(f.otherClicks, 1);
    EXPECT_EQ(f.okClicks, 0);
    EXPECT_TRUE(f.isVisible());
}

TEST(Forms, WithoutEnterAsTabEnterPressesOnlyAnExplicitDefaultButton)
{
    TestForm f;
    ASSERT_TRUE(qtenv::showActive(&f));
    // Having passed through a button must not make it the default either.
    f.cmdOk->setFocus();
    f.txtA->setFocus();
    qtenv::keyClick(f.txtA, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), f.txtA);
    EXPECT_EQ(f.okClicks + f.otherClicks, 0);
    EXPECT_TRUE(f.isVisible());

    qtenv::keyClick(f.cmdOther, Qt::Key_Return);
    EXPECT_EQ(f.otherClicks, 1);

    f.cmdOk->setDefault(true);
    qtenv::keyClick(f.txtA, Qt::Key_Return);
    EXPECT_EQ(f.okClicks, 1);
}

namespace formstest {

// The middle of the character at index i of a date box's text, where a click puts the caret
// inside that part of the date.
QPoint MeioDoCaractere(QLineEdit* texto, int i)
{
    const QFontMetrics fm(texto->font());
    texto->setCursorPosition(i);
    const QRect caret = texto->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int x = caret.center().x() + fm.horizontalAdvance(texto->text().at(i)) / 2;
    return {x, texto->height() / 2};
}

// A window whose last field is a date box holding 14/12/2026.
struct JanelaComData {
    TestForm f;
    QDateEdit* data = campos::Data(&f, "txtdata");
    QLineEdit* texto = data->findChild<QLineEdit*>();
    JanelaComData()
    {
        f.layout()->addWidget(data);
        data->setDate(QDate(2026, 12, 14));
    }
};

struct CasoDeData {
    const char* onde;
    int caractere;  // where the click falls; -1: past the end of the text
    const char* digitado;
    QDate esperada;
};

}  // namespace formstest

// A click leaves the caret inside a full part of the date, where Qt refuses every digit; the
// date box must take the date typed after the click as it does after Tab. Mouse and keys reach
// the window as a display delivers them.
TEST(Forms, ADateBoxClickedIntoTakesTheWholeDateTyped)
{
    const CasoDeData casos[] = {
        {"no dia", 0, "20032026", QDate(2026, 3, 20)},
        {"no mês", 4, "14091752", QDate(1752, 9, 14)},  // the smallest date the box takes
        {"no ano", 8, "31129999", QDate(9999, 12, 31)},  // the largest
        {"depois do texto", -1, "05112026", QDate(2026, 11, 5)},
    };
    for (const CasoDeData& c : casos) {
        SCOPED_TRACE(c.onde);
        JanelaComData j;
        ASSERT_TRUE(qtenv::showActive(&j.f));
        j.f.txtA->setFocus();
        const QPoint ponto = c.caractere < 0 ? QPoint(j.texto->width() - 4, j.texto->height() / 2)
                                             : MeioDoCaractere(j.texto, c.caractere);
        qtenv::clickOnScreen(j.texto, ponto);
        ASSERT_EQ(QApplication::focusWidget(), j.data);
        qtenv::typeOnScreen(j.data, QString::fromLatin1(c.digitado));
        EXPECT_EQ(j.data->date(), c.esperada) << j.data->text().toStdString();
    }
}

// The first click in a box that has the focus (as the window's first field, or after Tab)
// starts the date over at the day; a further click picks the part clicked, to retype only it.
TEST(Forms, AFurtherClickInADateBoxRetypesThePartClicked)
{
    const CasoDeData casos[] = {
        {"dia", 1, "01", QDate(2026, 12, 1)},
        {"mês", 3, "02", QDate(2026, 2, 14)},
        {"ano", 9, "2031", QDate(2031, 12, 14)},
    };
    for (const CasoDeData& c : casos) {
        SCOPED_TRACE(c.onde);
        JanelaComData j;
        ASSERT_TRUE(qtenv::showActive(&j.f));
        j.data->setFocus(Qt::TabFocusReason);
        qtenv::clickOnScreen(j.texto, MeioDoCaractere(j.texto, 8));
        ASSERT_EQ(QApplication::focusWidget(), j.data);
        EXPECT_EQ(j.data->currentSection(), QDateTimeEdit::DaySection);
        qtenv::clickOnScreen(j.texto, MeioDoCaractere(j.texto, c.caractere));
        qtenv::typeOnScreen(j.data, QString::fromLatin1(c.digitado));
        EXPECT_EQ(j.data->date(), c.esperada) << j.data->text().toStdString();
    }
}

// A whole date typed after a second click is that date, whichever part was clicked: the part
// clicked does not swallow the digits of the others, and Tab keeps what was typed. Eight digits
// that are no date are said to be none, and the date held before stays.
TEST(Forms, EightDigitsTypedAfterAClickOnAnyPartAreThatDate)
{
    const CasoDeData casos[] = {
        {"dia", 1, "03122026", QDate(2026, 12, 3)},
        {"mês", 3, "14091752", QDate(1752, 9, 14)},  // the smallest date the box takes
        {"ano", 9, "31129999", QDate(9999, 12, 31)},  // the largest
        {"ano, no começo", 6, "29022028", QDate(2028, 2, 29)},
    };
    for (const CasoDeData& c : casos) {
        SCOPED_TRACE(c.onde);
        JanelaComData j;
        ASSERT_TRUE(qtenv::showActive(&j.f));
        j.f.txtA->setFocus();
        qtenv::clickOnScreen(j.texto, MeioDoCaractere(j.texto, 4));  // the first click
        ASSERT_EQ(QApplication::focusWidget(), j.data);
        qtenv::clickOnScreen(j.texto, MeioDoCaractere(j.texto, c.caractere));
        qtenv::typeOnScreen(j.data, QString::fromLatin1(c.digitado));
        EXPECT_EQ(j.data->date(), c.esperada) << j.data->text().toStdString();
        j.f.txtA->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(j.data->date(), c.esperada) << j.data->text().toStdString();
    }

    for (const char* naoEData : {"31022026", "00122026", "14130000"}) {
        SCOPED_TRACE(naoEData);
        DialogScript dialogs;
        dialogs.expectMsg(QString::fromUtf8("Erro! Data inválida!"));
        JanelaComData j;
        ASSERT_TRUE(qtenv::showActive(&j.f));
        j.f.txtA->setFocus();
        qtenv::clickOnScreen(j.texto, MeioDoCaractere(j.texto, 4));
        qtenv::clickOnScreen(j.texto, MeioDoCaractere(j.texto, 9));
        qtenv::typeOnScreen(j.data, QString::fromLatin1(naoEData));
        dialogs.verify();
        EXPECT_EQ(j.data->date(), QDate(2026, 12, 14)) << j.data->text().toStdString();
    }
}

// A date typed short is the date a clerk means by it, never the box's old year: under a January
// clock, "311226" is last December, "3112" this year's. What is no date is refused naming the
// box, and the date held before stays. One or two digits retype the day alone.
TEST(Forms, ADateBoxTakesTheShortDatesAClerkTypes)
{
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
    const struct {
        const char* digitado;
        QDate esperada;  // null: refused, the box keeps 14/12/2026
    } casos[] = {
        {"311226", QDate(2026, 12, 31)}, {"31/12/26", QDate(2026, 12, 31)}, {"3112", QDate(2027, 12, 31)},
        {"31/12", QDate(2027, 12, 31)},  {"31122026", QDate(2026, 12, 31)}, {"31/12/2026", QDate(2026, 12, 31)},
        {"1/2/26", QDate(2026, 2, 1)},   {"010100", QDate(2000, 1, 1)},     {"311299", QDate(2099, 12, 31)},
        {"05", QDate(2027, 1, 5)},
        {"310226", {}}, {"32/12/26", {}}, {"311", {}}, {"31122", {}}, {"1313", {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        DialogScript dialogs;
        if (!c.esperada.isValid())
            dialogs.expectMsg(QString::fromUtf8("Erro! Data inválida!\r\nDt.Inicial: ") + QString::fromLatin1(c.digitado));
        JanelaComData j;
        j.data->setDate(clk::Date());  // as the windows open their date boxes
        auto* rotulo = new QLabel(QStringLiteral("Dt.Inicial"), &j.f);
        rotulo->setBuddy(j.data);
        ASSERT_TRUE(qtenv::showActive(&j.f));
        j.data->setFocus(Qt::TabFocusReason);
        qtenv::typeOnScreen(j.data, QString::fromLatin1(c.digitado) + QStringLiteral("\t"));
        dialogs.verify();
        EXPECT_EQ(j.data->date().toString("dd/MM/yyyy"),
                  (c.esperada.isValid() ? c.esperada : QDate(2027, 1, 15)).toString("dd/MM/yyyy"));
    }

    // Leaving the box by a click ends what was typed as Tab does.
    JanelaComData j;
    j.data->setDate(clk::Date());
    ASSERT_TRUE(qtenv::showActive(&j.f));
    j.data->setFocus(Qt::TabFocusReason);
    qtenv::typeOnScreen(j.data, QStringLiteral("311226"));
    qtenv::clickOnScreen(j.f.txtA);
    EXPECT_EQ(j.data->date().toString("dd/MM/yyyy"), "31/12/2026");
}

// Whatever starts an action reads the date as typed, the focus never leaving the box: a shortcut,
// a click on a button that takes no focus, Enter on the default button, closing the window. A
// date that is none is refused naming the box, and the action does not start.
TEST(Forms, EveryActionReadsTheDateTypedWithoutLeavingTheBox)
{
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 4), QTime(9, 0)));
    enum class Via { Atalho, BotaoSemFoco, EnterNoPadrao, Fechar };
    const struct {
        const char* nome;
        Via via;
        const char* digitado;
        QDate esperada;  // null: refused, nothing read
    } casos[] = {
        {"atalho", Via::Atalho, "311226", QDate(2026, 12, 31)},
        {"atalho, recusada", Via::Atalho, "310226", {}},
        {"botão sem foco", Via::BotaoSemFoco, "31/12/26", QDate(2026, 12, 31)},
        {"botão sem foco, recusada", Via::BotaoSemFoco, "32/12/26", {}},
        {"Enter no botão padrão", Via::EnterNoPadrao, "15/03/27", QDate(2027, 3, 15)},
        {"fechando a janela", Via::Fechar, "311299", QDate(2099, 12, 31)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DialogScript dialogs;
        if (!c.esperada.isValid())
            dialogs.expectMsg(QString::fromUtf8("Erro! Data inválida!\r\nData da Saída: ") + QString::fromLatin1(c.digitado));
        JanelaComData j;
        j.data->setDate(clk::Date());
        j.data->setAccessibleName(QStringLiteral("Data da Saída"));
        std::vector<QDate> lidas;
        const auto le = [&] { lidas.push_back(j.data->date()); };
        // Closing: the window's Form_Unload reads the box, while the focus is still in it.
        if (c.via == Via::Fechar)
            j.f.onUnload = [&] {
                EXPECT_EQ(QApplication::focusWidget(), j.data);
                le();
            };
        auto* salvar = new QAction(&j.f);
        salvar->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
        j.f.addAction(salvar);
        QObject::connect(salvar, &QAction::triggered, &j.f, le);
        j.f.cmdOther->setFocusPolicy(Qt::NoFocus);
        QObject::connect(j.f.cmdOther, &QPushButton::clicked, &j.f, le);
        j.f.cmdOk->setDefault(true);
        QObject::connect(j.f.cmdOk, &QPushButton::clicked, &j.f, le);
        ASSERT_TRUE(qtenv::showActive(&j.f));
        j.data->setFocus(Qt::TabFocusReason);
        qtenv::typeOnScreen(j.data, QString::fromLatin1(c.digitado));
        switch (c.via) {
        case Via::Atalho: qtenv::keyOnScreen(j.data, Qt::Key_S, Qt::ControlModifier); break;
        case Via::BotaoSemFoco: qtenv::clickOnScreen(j.f.cmdOther); break;
        case Via::EnterNoPadrao: qtenv::typeOnScreen(j.data, QStringLiteral("\r")); break;
        case Via::Fechar: j.f.close(); break;
        }
        dialogs.verify();
        if (c.via == Via::Fechar) {
            EXPECT_TRUE(j.f.isUnloaded());
            ASSERT_EQ(lidas.size(), 1u);
            EXPECT_EQ(lidas.front().toString("dd/MM/yyyy"), c.esperada.toString("dd/MM/yyyy"));
            continue;
        }
        EXPECT_EQ(QApplication::focusWidget(), j.data);
        if (c.esperada.isValid()) {
            ASSERT_EQ(lidas.size(), 1u);
            EXPECT_EQ(lidas.front().toString("dd/MM/yyyy"), c.esperada.toString("dd/MM/yyyy"));
        } else {
            EXPECT_TRUE(lidas.empty());
            EXPECT_EQ(j.data->date().toString("dd/MM/yyyy"), "04/01/2027");
        }
    }
}

// A grid's cell still open when the window closes, by any road, is in its cell when the window's
// Form_Unload reads the grid to keep it; the editor had the focus until then.
TEST(Forms, ClosingPutsTheCellBeingTypedIntoTheGridBeforeUnload)
{
    const struct {
        const char* nome;
        std::function<void(TestForm&)> fecha;
    } casos[] = {
        {"Unload", [](TestForm& f) { f.Unload(); }},
        {"botão de fechar", [](TestForm& f) { f.close(); }},
        {"Esc", [](TestForm& f) {
             f.setEscCloses();
             qtenv::keyOnScreen(QApplication::focusWidget(), Qt::Key_Escape);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        TestForm f;
        auto* grade = new QTableWidget(2, 2, &f);
        f.layout()->addWidget(grade);
        ASSERT_TRUE(qtenv::showActive(&f));
        grade->setItem(1, 1, new QTableWidgetItem(QStringLiteral("1,00")));
        grade->setFocus();
        grade->setCurrentCell(1, 1);
        grade->editItem(grade->item(1, 1));
        ASSERT_TRUE(grade->viewport()->isAncestorOf(QApplication::focusWidget()));
        qtenv::typeOnScreen(QApplication::focusWidget(), QStringLiteral("9,99"));
        QString lido;
        f.onUnload = [&] { lido = grade->item(1, 1)->text(); };
        c.fecha(f);
        EXPECT_TRUE(f.isUnloaded());
        EXPECT_EQ(lido, "9,99");
    }
}

// A period the fiscal files and reports can hold: the years from 2000 to the clock's next one,
// the end not before the start; otherwise the box is named and given the focus.
TEST(Forms, APeriodOutsideTheYearsOrBackwardsIsRefusedNamingTheBox)
{
    clk::TestClock relogio(QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
    const struct {
        QDate inicio, fim;
        const char* mensagem;  // "" accepted
    } casos[] = {
        {QDate(2000, 1, 1), QDate(2028, 12, 31), ""},
        {QDate(2027, 1, 1), QDate(2027, 1, 1), ""},
        {QDate(2026, 12, 1), QDate(2026, 12, 31), ""},
        {QDate(2027, 12, 31), QDate(2027, 1, 1), "Erro! A data final é anterior à inicial!\r\nDt.Final: 01/01/2027 antes de Dt.Inicial: 31/12/2027"},
        {QDate(1999, 12, 31), QDate(2026, 1, 31), "Erro! Data fora dos anos aceitos (2000 a 2028)!\r\nDt.Inicial: 31/12/1999"},
        {QDate(2027, 1, 1), QDate(2029, 1, 1), "Erro! Data fora dos anos aceitos (2000 a 2028)!\r\nDt.Final: 01/01/2029"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        DialogScript dialogs;
        if (*c.mensagem)
            dialogs.expectMsg(QString::fromUtf8(c.mensagem));
        TestForm f;
        QDateEdit* inicio = campos::Data(&f, "txtdti");
        QDateEdit* fim = campos::Data(&f, "txtdtf");
        auto* g = new QGridLayout;
        campos::Poe(g, 0, 0, QStringLiteral("Dt.Inicial"), inicio);
        campos::Poe(g, 0, 1, QStringLiteral("Dt.Final"), fim);
        static_cast<QVBoxLayout*>(f.layout())->addLayout(g);
        inicio->setDate(c.inicio);
        fim->setDate(c.fim);
        ASSERT_TRUE(qtenv::showActive(&f));
        EXPECT_EQ(campos::PeriodoValido(inicio, fim), !*c.mensagem);
        dialogs.verify();
        if (*c.mensagem) {
            EXPECT_EQ(QApplication::focusWidget(), QString::fromUtf8(c.mensagem).contains("Dt.Final:") ? fim : inicio);
        }
    }
}

TEST(Forms, TypedLettersBecomeCapitalsInTheFieldsAsked)
{
    TestForm f;
    f.setUpperCase(f.txtA);
    ASSERT_TRUE(qtenv::showActive(&f));

    qtenv::keyClicks(f.txtA, QStringLiteral("ação 1x"));
    EXPECT_EQ(f.txtA->text(), QStringLiteral("AÇÃO 1X"));
    qtenv::keyClicks(f.txtB, QStringLiteral("ação"));
    EXPECT_EQ(f.txtB->text(), QStringLiteral("ação"));

    // Typing in the middle keeps the caret where it was.
    f.txtA->setText(QStringLiteral("AC"));
    f.txtA->setCursorPosition(1);
    qtenv::keyClicks(f.txtA, QStringLiteral("b"));
    EXPECT_EQ(f.txtA->text(), QStringLiteral("ABC"));
    EXPECT_EQ(f.txtA->cursorPosition(), 2);

    // Text written by code is left as it is.
    f.txtA->setText(QStringLiteral("minúsculas"));
    EXPECT_EQ(f.txtA->text(), QStringLiteral("minúsculas"));

    f.setUpperCaseAll(true);
    f.memo->setFocus();
    qtenv::keyClicks(f.memo, QStringLiteral("obs"));
    qtenv::keyClicks(f.txtB, QStringLiteral("é"));
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("OBS"));
    EXPECT_EQ(f.txtB->text(), QStringLiteral("açãoÉ"));
}

TEST(Forms, MarkedFieldsTakeTheFocusColourWhileTheyHaveTheFocus)
{
    TestForm f;
    f.markFocus(f.txtA);
    f.markFocus(f.txtB, false);  // keeps the colour when left
    ASSERT_TRUE(qtenv::showActive(&f));
    const QColor focus(250, 228, 190);

    f.txtA->setFocus();
    EXPECT_EQ(base(f.txtA), focus);
    f.txtB->setFocus();
    EXPECT_EQ(base(f.txtA), systemBase(f.txtA));
    EXPECT_EQ(base(f.txtB), focus);
    f.memo->setFocus();
    EXPECT_EQ(base(f.txtB), focus);
    EXPECT_EQ(base(f.memo), systemBase(f.memo));  // not marked

    // Another window taking the focus is not leaving the field.
    f.txtA->setFocus();
    QWidget other;
    ASSERT_TRUE(qtenv::showActive(&other));
    EXPECT_EQ(base(f.txtA), focus);
}

TEST(Forms, MarkFocusAllMarksTheEntryFields)
{
    TestForm f;
    f.markFocusAll();
    ASSERT_TRUE(qtenv::showActive(&f));
    const QColor focus(250, 228, 190);
    f.memo->setFocus();
    EXPECT_EQ(base(f.memo), focus);
    f.cmdOk->setFocus();
    EXPECT_EQ(base(f.memo), systemBase(f.memo));
    EXPECT_EQ(base(f.cmdOk), systemBase(f.cmdOk));
}

TEST(Forms, GotAndLostFocusRunBetweenFieldsOnly)
{
    TestForm f;
    Log events;
    onGotFocus(f.txtA, [&] { events.push_back("A got"); });
    onLostFocus(f.txtA, [&] { events.push_back("A lost"); });
    onGotFocus(f.txtB, [&] { events.push_back("B got"); });
    f.txtA->setFocus();
    ASSERT_TRUE(qtenv::showActive(&f));
    EXPECT_EQ(events, Log({"A got"}));

    // A message box or another window over this one: no LostFocus, and no GotFocus back.
    {
        QWidget other;
        ASSERT_TRUE(qtenv::showActive(&other));
    }
    ASSERT_TRUE(qtenv::showActive(&f));
    EXPECT_EQ(events, Log({"A got"}));

    f.txtB->setFocus();
    EXPECT_EQ(events, Log({"A got", "A lost", "B got"}));

    // Closed and shown again: the field is entered afresh.
    f.txtA->setFocus();
    f.Unload();
    events.clear();
    ASSERT_TRUE(qtenv::showActive(&f));
    EXPECT_EQ(QApplication::focusWidget(), f.txtA);
    EXPECT_EQ(events, Log({"A got"}));
}

TEST(Forms, ChangeHandlersRunForTypedTextAndTextWrittenByCode)
{
    TestForm f;
    int changes = 0;
    onChange(f.txtA, [&] { ++changes; });
    ASSERT_TRUE(qtenv::showActive(&f));
    qtenv::keyClicks(f.txtA, QStringLiteral("12"));
    EXPECT_EQ(changes, 2);
    f.txtA->setText(QStringLiteral("99"));
    EXPECT_EQ(changes, 3);
    f.txtA->clear();
    EXPECT_EQ(changes, 4);
    f.txtA->setText(QString());  // the same text: no change
    EXPECT_EQ(changes, 4);
}

TEST(Forms, FormKeyDownSeesKeysBeforeTheField)
{
    struct KeyForm : TestForm {
        Log keys;
        void Form_KeyDown(QKeyEvent* e) override
        {
            keys.push_back(e->text().toStdString());
            if (e->key() == Qt::Key_F10 || e->text() == QLatin1String("x"))
                e->accept();  // handled here; the field never sees it
        }
    } f;
    f.setUpperCase(f.txtA);
    ASSERT_TRUE(qtenv::showActive(&f));
    qtenv::keyClicks(f.txtA, QStringLiteral("axb"));
    qtenv::keyClick(f.txtA, Qt::Key_F10);
    EXPECT_EQ(f.txtA->text(), QStringLiteral("AB"));
    // Once per key, before the capital is made.
    EXPECT_EQ(f.keys, Log({"a", "x", "b", ""}));
}

TEST(Forms, SendKeysToFocusTypesAndTabs)
{
    TestForm f;
    ASSERT_TRUE(qtenv::showActive(&f));
    f.txtA->setFocus();
    SendKeysToFocus(QStringLiteral("ab{+}1"));
    SendKeysToFocus(QStringLiteral("{TAB}"));
    EXPECT_EQ(f.txtA->text(), QStringLiteral("ab+1"));
    EXPECT_EQ(QApplication::focusWidget(), f.txtB);
    SendKeysToFocus(QStringLiteral("{TAB}"));
    SendKeysToFocus(QStringLiteral("{TAB}"), true);  // a multi-line edit is left, not tabbed
    EXPECT_EQ(QApplication::focusWidget(), f.cmdOk);
    EXPECT_TRUE(f.memo->toPlainText().isEmpty());
    SendKeysToFocus(QStringLiteral("+{TAB 2}"));
    EXPECT_EQ(QApplication::focusWidget(), f.txtB);
    SendKeysToFocus(QStringLiteral("xy{BACKSPACE}"));
    EXPECT_EQ(f.txtB->text(), QStringLiteral("x"));
}

TEST(Forms, RegistryFindsOpenWindowsByClass)
{
    EXPECT_EQ(Forms::find<TestForm>(), nullptr);
    {
        TestForm first;
        auto second = std::make_unique<TestForm>();
        OtherForm other;
        EXPECT_EQ(Forms::find<TestForm>(), second.get());  // the newest
        EXPECT_EQ(Forms::find<OtherForm>(), &other);
        EXPECT_EQ(Forms::find<Form>(), &other);
        const auto all = Forms::all();
        EXPECT_EQ(std::count(all.begin(), all.end(), &first), 1);

        second.reset();
        EXPECT_EQ(Forms::find<TestForm>(), &first);

        first.show();
        first.Unload();
        EXPECT_EQ(Forms::find<TestForm>(), nullptr);  // unloaded, though not destroyed
        first.show();
        EXPECT_EQ(Forms::find<TestForm>(), &first);
    }
    EXPECT_EQ(Forms::find<TestForm>(), nullptr);
    EXPECT_EQ(Forms::find<OtherForm>(), nullptr);
}

TEST(Forms, MainFormHasTheSameLoadActivateAndUnload)
{
    struct Main : MainForm {
        Log log;
        bool cancel = true;
        void Form_Load() override { log.push_back("Load"); }
        void Form_Activate() override { log.push_back("Activate"); }
        void Form_Unload(bool& c) override
        {
            log.push_back("Unload");
            c = cancel;
        }
    } m;
    ASSERT_TRUE(qtenv::showActive(&m));
    EXPECT_EQ(m.log, Log({"Load", "Activate"}));
    EXPECT_EQ(Forms::find<Main>(), &m);
    m.close();
    EXPECT_TRUE(m.isVisible());
    m.cancel = false;
    m.Unload();
    EXPECT_FALSE(m.isVisible());
    EXPECT_EQ(m.log, Log({"Load", "Activate", "Unload", "Unload"}));
    EXPECT_EQ(Forms::find<Main>(), nullptr);
}

// ---- modal windows driven by the dialog script

namespace formstest {

class InnerForm : public Form {
    Q_OBJECT
public:
    QLineEdit* txtValor = new QLineEdit(this);
    QPushButton* cmdOk = new QPushButton(QStringLiteral("OK"), this);
    InnerForm()
    {
        connect(cmdOk, &QPushButton::clicked, this, [this] {
            setResult(7);
            Unload();
        });
    }
};

class OuterForm : public TestForm {
    Q_OBJECT
public:
    QPushButton* cmdAbrir = new QPushButton(QStringLiteral("Abrir"), this);
    int innerResult = -1;
    bool openInActivate = false;
    OuterForm()
    {
        connect(cmdAbrir, &QPushButton::clicked, this, [this] { openInner(); });
    }
    void openInner()
    {
        InnerForm inner;
        innerResult = dlg::ShowModal(&inner);
    }

protected:
    void Form_Activate() override
    {
        TestForm::Form_Activate();
        if (openInActivate)
            openInner();
    }
};

}  // namespace formstest

TEST(FormsModal, HandlerDrivesALoadedActiveWindowAndANestedOne)
{
    DialogScript dialogs;
    Log seen;
    dialogs.onModal<OuterForm>([&](OuterForm& w) {
        seen.push_back("outer");
        EXPECT_EQ(w.log, Log({"Load", "Activate"}));
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &w);
        w.cmdAbrir->click();
        EXPECT_EQ(w.innerResult, 7);
        return 5;
    });
    dialogs.onModal<InnerForm>([&](InnerForm& w) {
        seen.push_back("inner");
        // The inner window writes into the open outer one, as windows do.
        OuterForm* outer = Forms::find<OuterForm>();
        EXPECT_NE(outer, nullptr);
        if (outer)
            outer->txtA->setText(QStringLiteral("do interno"));
        w.cmdOk->click();  // closes it with 7; the handler's result is not used
        return 0;
    });

    OuterForm outer;
    EXPECT_EQ(dlg::ShowModal(&outer), 5);
    EXPECT_EQ(seen, Log({"outer", "inner"}));
    EXPECT_EQ(outer.txtA->text(), QStringLiteral("do interno"));
    EXPECT_EQ(outer.log, Log({"Load", "Activate", "Unload"}));  // closed with the handler's 5
    EXPECT_FALSE(outer.isVisible());
    EXPECT_EQ(dialogs.modals(), std::vector<QString>({"formstest::OuterForm", "formstest::InnerForm"}));
}

TEST(FormsModal, HandlerRunsAfterFormActivateHasReturned)
{
    DialogScript dialogs;
    Log seen;
    dialogs.onModal<InnerForm>([&](InnerForm&) {
        seen.push_back("inner");
        return 0;
    });
    dialogs.onModal<OuterForm>([&](OuterForm& w) {
        seen.push_back("outer");
        EXPECT_EQ(w.innerResult, 0);
        return 0;
    });
    OuterForm outer;
    outer.openInActivate = true;
    dlg::ShowModal(&outer);
    EXPECT_EQ(seen, Log({"inner", "outer"}));
}

TEST(FormsModal, AWindowOpenedWhileATypedCapitalIsDeliveredKeepsItsServices)
{
    DialogScript dialogs;
    bool moved = false;
    dialogs.onModal<InnerForm>([&](InnerForm& w) {
        w.setEnterAsTab(true);
        qtenv::keyClick(w.txtValor, Qt::Key_Return);
        moved = QApplication::focusWidget() == w.cmdOk;
        return 0;
    });
    TestForm f;
    f.setUpperCase(f.txtA);
    onChange(f.txtA, [&] {
        InnerForm picker;
        dlg::ShowModal(&picker);
    });
    ASSERT_TRUE(qtenv::showActive(&f));
    qtenv::keyClicks(f.txtA, QStringLiteral("a"));
    EXPECT_EQ(f.txtA->text(), QStringLiteral("A"));
    EXPECT_TRUE(moved);
}

TEST(FormsModal, AWindowWithoutHandlerFailsAndIsNotShown)
{
    DialogScript dialogs;
    TestForm f;
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = dlg::ShowModal(&f), "Unexpected modal window");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(f.log.empty());
}

TEST(FormsModal, AWindowThatRefusesToCloseFailsAndIsHidden)
{
    DialogScript dialogs;
    dialogs.onModal<TestForm>([](TestForm& w) {
        w.cancelUnload = true;
        return 1;
    });
    TestForm f;
    EXPECT_NONFATAL_FAILURE(dlg::ShowModal(&f), "refused to close");
    EXPECT_FALSE(f.isVisible());
}

TEST(FormsModal, AWindowThatUnloadsWhileLoadingNeverBlocks)
{
    struct Quitter : TestForm {
        void Form_Load() override
        {
            TestForm::Form_Load();
            setResult(3);
            Unload();
        }
    };
    {
        Quitter q;
        EXPECT_EQ(dlg::RunModal(&q), 3);
        EXPECT_FALSE(q.isVisible());
        EXPECT_EQ(q.log, Log({"Load", "Unload"}));
    }
    {
        Quitter q;  // exec() called directly
        q.exec();
        EXPECT_FALSE(q.isVisible());
        EXPECT_EQ(q.log, Log({"Load", "Unload"}));
    }
    {
        DialogScript dialogs;
        bool driven = false;
        dialogs.onModal<Quitter>([&](Quitter&) {
            driven = true;
            return 0;
        });
        Quitter q;
        EXPECT_EQ(dlg::ShowModal(&q), 3);
        EXPECT_FALSE(driven);
    }
}

TEST(Forms, AWindowLargerThanTheScreenIsShrunkToItAndCentred)
{
    TestForm f;
    const QRect livre = f.screen()->availableGeometry();
    f.resize(livre.width() + 400, livre.height() + 300);
    f.show();
    qtenv::waitUntil([&] {
        return livre.contains(f.frameGeometry()) && f.height() <= livre.height() - 32 &&
               (f.frameGeometry().center() - livre.center()).manhattanLength() <= 2;
    });
    EXPECT_TRUE(livre.contains(f.frameGeometry())) << f.frameGeometry().width() << "x" << f.frameGeometry().height();
    EXPECT_LE(f.height(), livre.height() - 32);  // room for a title bar
    EXPECT_GE(f.width(), livre.width() - 10);     // shrunk only as far as needed
    EXPECT_LE((f.frameGeometry().center() - livre.center()).manhattanLength(), 2);
    f.hide();
}

TEST(Forms, AWindowCentredOnItsOpenerUnlessLargerThanIt)
{
    OtherForm abre;
    const QRect livre = abre.screen()->availableGeometry();
    abre.setGeometry(livre.x() + 10, livre.y() + 10, 300, 200);
    abre.show();
    ASSERT_TRUE(qtenv::waitUntil([&] { return abre.isVisible() && livre.contains(abre.frameGeometry()); }));
    struct Caso {
        QSize tamanho;
        QPoint centro;
    };
    const Caso casos[] = {{QSize(300, 200), abre.frameGeometry().center()},  // as large as its opener
                          {QSize(100, 80), abre.frameGeometry().center()},
                          {QSize(301, 100), livre.center()},
                          {QSize(120, 201), livre.center()}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tamanho.width());
        OtherForm f;
        f.setParent(&abre, Qt::Dialog);
        f.resize(c.tamanho);
        f.show();
        qtenv::waitUntil([&] { return (f.frameGeometry().center() - c.centro).manhattanLength() <= 2; });
        EXPECT_LE((f.frameGeometry().center() - c.centro).manhattanLength(), 2);
        f.hide();
    }
    // Placed by its opener: left where it was put.
    OtherForm posta;
    posta.setParent(&abre, Qt::Dialog);
    posta.setGeometry(livre.x() + 5, livre.y() + 7, 500, 300);
    posta.show();
    qtenv::processEvents();
    EXPECT_EQ(posta.geometry().topLeft(), QPoint(livre.x() + 5, livre.y() + 7));
}

// Put where its title bar or its foot lies off the screen (by its opener, or by a window
// manager's placing and frame), a window comes back inside the free area, title bar first; one
// inside stays where it is.
TEST(Forms, AWindowIsKeptInsideTheScreenTitleBarFirst)
{
    TestForm medida;
    const QRect livre = medida.screen()->availableGeometry();
    const QSize tamanho(300, 200);
    const std::pair<const char*, QPoint> casos[] = {
        {"acima", {livre.x() + 40, livre.y() - 50}},
        {"abaixo", {livre.x() + 40, livre.bottom() - 100}},
        {"à esquerda", {livre.x() - 8, livre.y() + 30}},
        {"à direita", {livre.right() - 100, livre.y() + 30}},
        {"dentro", {livre.x() + 20, livre.y() + 20}},
    };
    for (const auto& [onde, posta] : casos) {
        SCOPED_TRACE(onde);
        TestForm f;
        f.setGeometry(QRect(posta, tamanho));
        f.show();
        qtenv::waitUntil([&] { return livre.contains(f.frameGeometry()); });
        EXPECT_TRUE(livre.contains(f.frameGeometry()))
            << f.frameGeometry().x() << "," << f.frameGeometry().y() << " " << f.frameGeometry().width() << "x"
            << f.frameGeometry().height();
        if (QLatin1String(onde) == QLatin1String("dentro")) {
            EXPECT_EQ(f.geometry().topLeft(), posta);
        }
        f.hide();
    }
}

// Where a window goes on a laptop's 1366x768 screen, its task bar (40 pixels) below or above:
// cut to the free area and moved inside it, title bar first; one that fits stays where it is.
TEST(Forms, EncaixaNumaTelaDeNotebook)
{
    const QRect embaixo(0, 0, 1366, 728), emCima(0, 40, 1366, 728);
    struct Caso {
        const char* nome;
        QRect livre, quadro, esperado;
    };
    const Caso casos[] = {
        {"dentro", embaixo, {100, 50, 620, 460}, {100, 50, 620, 460}},
        {"do tamanho da área", embaixo, {0, 0, 1366, 728}, {0, 0, 1366, 728}},
        {"barra de título acima", embaixo, {373, -30, 620, 460}, {373, 0, 620, 460}},
        {"além da borda direita", embaixo, {1000, 100, 620, 460}, {746, 100, 620, 460}},
        {"um pixel além da direita", embaixo, {747, 100, 620, 460}, {746, 100, 620, 460}},
        {"pé abaixo da área", embaixo, {100, 600, 620, 460}, {100, 268, 620, 460}},
        {"à esquerda", embaixo, {-50, 100, 620, 460}, {0, 100, 620, 460}},
        {"mais larga que a tela", embaixo, {-10, 20, 1500, 460}, {0, 20, 1366, 460}},
        {"mais alta que a área", embaixo, {100, -40, 620, 800}, {100, 0, 620, 728}},
        {"maior que a área", embaixo, {200, 200, 1600, 900}, {0, 0, 1366, 728}},
        {"sob a barra de cima", emCima, {373, 10, 620, 460}, {373, 40, 620, 460}},
        {"pé sob a tela com a barra em cima", emCima, {100, 500, 620, 460}, {100, 308, 620, 460}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QRect r = tela::Encaixa(c.quadro, c.livre);
        EXPECT_EQ(r, c.esperado) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_TRUE(c.livre.contains(r));
    }
}

namespace {
// A window whose message grows it once it is on screen (a label that does not wrap).
template <class Janela>
struct ComMensagem : Janela {
    QLabel* msg = new QLabel(this);
    ComMensagem() { (new QVBoxLayout(this))->addWidget(msg); }
};
}  // namespace

// A window whose contents grow it past the screen's edge once shown, and one a window manager
// puts with its title bar above the screen, come back whole into the free area: the system's
// windows and any other (a plain dialog such as a message box).
TEST(Forms, UmaJanelaQueCresceOuEPostaAcimaDaTelaVoltaInteira)
{
    ComMensagem<Form> form;
    ComMensagem<QDialog> dialogo;
    for (QDialog* w : std::initializer_list<QDialog*>{&form, &dialogo}) {
        SCOPED_TRACE(w->metaObject()->className());
        QLabel* msg = w->findChild<QLabel*>();
        const QRect livre = w->screen()->availableGeometry();
        w->setGeometry(livre.right() - 320, livre.y() + 40, 300, 120);
        w->show();
        ASSERT_TRUE(qtenv::waitUntil([&] { return w->isVisible() && livre.contains(w->frameGeometry()); }));
        // The message needs nine tenths of the screen's width.
        QString texto = QStringLiteral("Erro");
        while (msg->fontMetrics().horizontalAdvance(texto) < livre.width() * 9 / 10)
            texto += QStringLiteral(" erro");
        msg->setText(texto);
        qtenv::waitUntil([&] { return w->width() >= livre.width() * 9 / 10 && livre.contains(w->frameGeometry()); });
        EXPECT_GE(w->width(), livre.width() * 9 / 10);
        EXPECT_TRUE(livre.contains(w->frameGeometry()))
            << w->frameGeometry().x() << "," << w->frameGeometry().y() << " " << w->frameGeometry().width();
        // Placed by a window manager with its title bar above the screen.
        w->windowHandle()->setFramePosition(QPoint(livre.x() + 10, livre.y() - 40));
        qtenv::waitUntil([&] { return w->frameGeometry().top() >= livre.top() && livre.contains(w->frameGeometry()); });
        EXPECT_GE(w->frameGeometry().top(), livre.top());
        EXPECT_TRUE(livre.contains(w->frameGeometry()));
        w->hide();
    }
}

#include "forms_test.moc"

// In any window, a number box or a list (one the clerk may type into included) crossed by the
// wheel while the window scrolls keeps its value; with the focus it takes the wheel.
TEST(Forms, TheWheelChangesOnlyTheBoxThatHasTheFocus)
{
    Form w;
    auto* pagina = new QWidget;
    auto* l = new QVBoxLayout(pagina);
    auto* numero = new QSpinBox;
    numero->setValue(5);
    auto* lista = new QComboBox;
    lista->setEditable(true);
    lista->addItems({QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03")});
    lista->setCurrentIndex(1);
    auto* outro = new QLineEdit;
    l->addWidget(outro);
    for (QWidget* c : std::initializer_list<QWidget*>{numero, lista}) {
        l->addSpacing(300);
        l->addWidget(c);
    }
    l->addSpacing(600);
    auto* area = campos::Rolavel(pagina);
    (new QVBoxLayout(&w))->addWidget(area);
    w.resize(300, 200);
    ASSERT_TRUE(qtenv::showActive(&w));
    const std::pair<QWidget*, std::function<QString()>> casos[] = {
        {numero, [numero] { return numero->text(); }}, {lista, [lista] { return lista->currentText(); }}};
    for (const auto& [caixa, valor] : casos) {
        SCOPED_TRACE(caixa->metaObject()->className());
        const QString antes = valor();
        outro->setFocus();
        area->ensureWidgetVisible(caixa, 0, 0);
        const int rolagem = area->verticalScrollBar()->value();
        qtenv::wheelOnScreen(caixa, -1);
        EXPECT_EQ(valor(), antes);
        EXPECT_GT(area->verticalScrollBar()->value(), rolagem);
        EXPECT_FALSE(caixa->hasFocus());
        area->ensureWidgetVisible(caixa, 0, 0);
        caixa->setFocus(Qt::TabFocusReason);
        qtenv::wheelOnScreen(caixa, -1);
        EXPECT_NE(valor(), antes);
    }
}
