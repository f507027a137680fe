#include "platform/dialogs.h"
#include "support/dialog_script.h"
#include "support/qt_env.h"

#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace dlg;

TEST(Dialogs, AnswersAndSafeAnswerFollowTheButtons)
{
    struct Case {
        int buttons;
        std::vector<int> answers;
        int safe;
    };
    const Case cases[] = {
        {vbOKOnly, {vbOK}, vbOK},
        {vbOKCancel, {vbOK, vbCancel}, vbCancel},
        {vbAbortRetryIgnore, {vbAbort, vbRetry, vbIgnore}, vbAbort},
        {vbYesNoCancel, {vbYes, vbNo, vbCancel}, vbCancel},
        {vbYesNo, {vbYes, vbNo}, vbNo},
        {vbRetryCancel, {vbRetry, vbCancel}, vbCancel},
        // Icons and the default button do not change the buttons.
        {vbYesNo + vbQuestion + vbDefaultButton2, {vbYes, vbNo}, vbNo},
        {vbCritical + vbOKOnly, {vbOK}, vbOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        EXPECT_EQ(Answers(c.buttons), c.answers);
        EXPECT_EQ(SafeAnswer(c.buttons), c.safe);
    }
}

TEST(DialogScript, AnswersMessagesInOrderAndLogsThem)
{
    DialogScript dialogs;
    dialogs.expectMsg("encerrar", vbYes).expectMsg("").expectMsg("Erro!", vbNo);
    EXPECT_EQ(MsgBox("Deseja encerrar?", vbYesNo + vbQuestion), vbYes);
    EXPECT_EQ(MsgBox("Qualquer texto", vbOKOnly, "ATENÇÃO"), vbOK);
    EXPECT_EQ(MsgBox("Erro! Nota já emitida." "\r\n" "Continuar?", vbYesNo, "Atenção"), vbNo);

    ASSERT_EQ(dialogs.messages().size(), 3u);
    const ShownMessage& first = dialogs.messages()[0];
    EXPECT_EQ(first.prompt, QStringLiteral("Deseja encerrar?"));
    EXPECT_EQ(first.buttons, vbYesNo + vbQuestion);
    EXPECT_EQ(first.title, QStringLiteral("Nordelix"));  // no title: the program's
    EXPECT_EQ(first.answer, vbYes);
    EXPECT_EQ(dialogs.messages()[1].title, QStringLiteral("ATENÇÃO"));
    EXPECT_EQ(dialogs.messages()[2].prompt, QStringLiteral("Erro! Nota já emitida.\r\nContinuar?"));
}

TEST(DialogScript, AnUnexpectedMessageFailsAndGetsTheSafeAnswer)
{
    for (int buttons : {vbOKOnly, vbOKCancel, vbAbortRetryIgnore, vbYesNoCancel, vbYesNo, vbRetryCancel}) {
        SCOPED_TRACE(buttons);
        DialogScript dialogs;
        int answer = 0;
        EXPECT_NONFATAL_FAILURE(answer = MsgBox("Arquivo não encontrado", buttons),
                                "Unexpected message box: \"Arquivo não encontrado\"");
        EXPECT_EQ(answer, SafeAnswer(buttons));
        ASSERT_EQ(dialogs.messages().size(), 1u);  // logged all the same
    }
}

// A window that asks again until it gets an answer it takes would ask a script without answers
// for ever: the second dialog the script did not expect fails and ends the test there, also
// from inside a modal window the script drives.
TEST(DialogScript, ASecondUnexpectedDialogEndsTheTestAtOnce)
{
    const struct {
        const char* nome;
        std::function<void()> pergunta;
    } casos[] = {
        {"mensagem", [] { MsgBox("Repetir a operação?", vbYesNo); }},
        {"mensagem diferente da esperada", [] { MsgBox("Outra pergunta", vbYesNo); }},
        {"caixa de entrada", [] { InputBox("Escolha 0, 1 ou 2", "Destino"); }},
        {"arquivo", [] { GetOpenFileName("Abrir"); }},
        {"pasta", [] { BrowseForFolder("Pasta"); }},
        {"janela", [] {
             QDialog janela;
             ShowModal(&janela);
         }},
        {"dentro de uma janela", [] {
             DialogScript interno;
             interno.onModal<QDialog>([](QDialog&) {
                 for (;;)
                     MsgBox("Repetir a operação?", vbYesNo);
                 return 0;
             });
             QDialog janela;
             ShowModal(&janela);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DialogScript dialogs;
        if (std::string(c.nome) == "mensagem diferente da esperada")
            dialogs.expectMsg("Confirma a gravação?");
        int perguntas = 0;
        ::testing::TestPartResultArray falhas;
        {
            ::testing::ScopedFakeTestPartResultReporter relator(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &falhas);
            try {
                for (; perguntas < 5; ++perguntas)
                    c.pergunta();
            } catch (const DialogScript::ForaDoRoteiro&) {
            }
        }
        EXPECT_EQ(perguntas, std::string(c.nome) == "dentro de uma janela" ? 0 : 1);
        ASSERT_EQ(falhas.size(), 2);
        EXPECT_THAT(falhas.GetTestPartResult(1).message(), ::testing::HasSubstr("the test ends here"));
        if (std::string(c.nome) == "mensagem diferente da esperada") {
            EXPECT_EQ(MsgBox("Confirma a gravação?", vbOKOnly), vbOK);  // the expectation stayed
        }
    }
}

TEST(DialogScript, AMessageOtherThanTheExpectedOneFailsAndKeepsTheExpectation)
{
    DialogScript dialogs;
    dialogs.expectMsg("Confirma a gravação?", vbYes);
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = MsgBox("Deseja excluir?", vbYesNo), "\"Confirma a gravação?\" was expected");
    EXPECT_EQ(answer, vbNo);
    EXPECT_EQ(MsgBox("Confirma a gravação?", vbYesNo), vbYes);
}

TEST(DialogScript, AnAnswerTheBoxDoesNotOfferFails)
{
    DialogScript dialogs;
    dialogs.expectMsg("Gravado", vbYes);
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = MsgBox("Gravado com sucesso", vbOKOnly), "offers OK, not the scripted answer 6");
    EXPECT_EQ(answer, vbOK);
}

TEST(DialogScript, WhatWasQueuedAndNeverUsedFails)
{
    EXPECT_NONFATAL_FAILURE({ DialogScript d; d.expectMsg("Nota autorizada"); },
                            "Expected message box never shown: one containing \"Nota autorizada\"");
    EXPECT_NONFATAL_FAILURE({ DialogScript d; d.queueInput("12"); }, "input box answer never used: \"12\"");
    EXPECT_NONFATAL_FAILURE({ DialogScript d; d.queueInputCancel(); }, "(cancel)");
    EXPECT_NONFATAL_FAILURE({ DialogScript d; d.queueFile("/tmp/a.xml"); }, "file picker answer never used");
    EXPECT_NONFATAL_FAILURE({ DialogScript d; d.queueFolder("/tmp"); }, "folder picker answer never used");
}

TEST(DialogScript, ScriptsNestAndTheOuterOneComesBack)
{
    DialogScript outer;
    outer.expectMsg("fora");
    {
        DialogScript inner;
        inner.expectMsg("dentro");
        MsgBox("dentro");
        EXPECT_EQ(CurrentHandler(), &inner);
    }
    EXPECT_EQ(CurrentHandler(), &outer);
    MsgBox("fora");
    EXPECT_EQ(outer.messages().size(), 1u);
}

TEST(DialogScript, InputBoxTellsAnEmptyAnswerFromCancel)
{
    DialogScript dialogs;
    dialogs.queueInput("SP").queueInput("").queueInputCancel().queueInputCancel();
    EXPECT_EQ(InputBox("UF DE EMBARQUE:", "NF DE EXPORTAÇÃO", "MG"), QStringLiteral("SP"));
    EXPECT_EQ(InputBoxEx("LOCAL DE EMBARQUE:"), std::optional<QString>(QString()));
    EXPECT_EQ(InputBoxEx("Senha:"), std::nullopt);
    EXPECT_EQ(InputBox("Senha:"), QString());

    ASSERT_EQ(dialogs.inputs().size(), 4u);
    EXPECT_EQ(dialogs.inputs()[0].title, QStringLiteral("NF DE EXPORTAÇÃO"));
    EXPECT_EQ(dialogs.inputs()[0].defaultText, QStringLiteral("MG"));
    EXPECT_EQ(dialogs.inputs()[1].title, QStringLiteral("Nordelix"));

    QString answer = QStringLiteral("x");
    EXPECT_NONFATAL_FAILURE(answer = InputBox("Número da nota:"), "Unexpected input box: \"Número da nota:\"");
    EXPECT_EQ(answer, QString());
}

TEST(DialogScript, PickersTakeTheirQueuedPaths)
{
    DialogScript dialogs;
    dialogs.queueFile("/dados/nota.xml").queueFile("").queueFile("/saida/rel.pdf");
    dialogs.queueFolder("/backup");
    EXPECT_EQ(GetOpenFileName("Abrir XML", "/dados", "Arquivos XML|*.xml"), QStringLiteral("/dados/nota.xml"));
    EXPECT_EQ(GetOpenFileName("Abrir XML"), QString());
    EXPECT_EQ(GetSaveFileName("Salvar", "/saida", "PDF|*.pdf", "pdf"), QStringLiteral("/saida/rel.pdf"));
    EXPECT_EQ(BrowseForFolder("Procura destino..."), QStringLiteral("/backup"));

    ASSERT_EQ(dialogs.paths().size(), 4u);
    EXPECT_EQ(dialogs.paths()[0].kind, AskedPath::Open);
    EXPECT_EQ(dialogs.paths()[0].filter, QStringLiteral("Arquivos XML|*.xml"));
    EXPECT_EQ(dialogs.paths()[2].kind, AskedPath::Save);
    EXPECT_EQ(dialogs.paths()[3].kind, AskedPath::Folder);
    EXPECT_EQ(dialogs.paths()[3].title, QStringLiteral("Procura destino..."));

    QString answer = QStringLiteral("x");
    EXPECT_NONFATAL_FAILURE(answer = BrowseForFolder("Procura destino..."), "Unexpected folder picker");
    EXPECT_EQ(answer, QString());
}

TEST(DialogScript, CountsBeeps)
{
    DialogScript dialogs;
    Beep();
    Beep();
    EXPECT_EQ(dialogs.beeps(), 2);
}

TEST(Dialogs, FiltersOfTheWindowsBecomeQtFilters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},
        {"Arquivos XML (*.xml)", "Arquivos XML (*.xml)"},
        {"XML (*.xml);;Todos (*)", "XML (*.xml);;Todos (*)"},
        {"Arquivos XML|*.xml", "Arquivos XML (*.xml *.XML)"},
        {"Arquivos XML (*.xml)|*.xml|Todos os arquivos (*.*)|*.*|", "Arquivos XML (*.xml *.XML);;Todos os arquivos (*)"},
        {"Imagens|*.jpg;*.bmp", "Imagens (*.jpg *.JPG *.bmp *.BMP)"},
        {"|*.TXT", "*.TXT"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(QtFilter(in), QString::fromUtf8(out)) << in;
}

// ---- the real boxes, driven through the widgets

namespace {

// Runs body on the next modal box shown while call runs, with no handler set.
template <class Box>
void withRealBox(const std::function<void()>& call, const std::function<void(Box*)>& body)
{
    Handler* saved = SetHandler(nullptr);
    bool ran = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<Box*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        ran = true;
        body(box);
    });
    call();
    SetHandler(saved);
    EXPECT_TRUE(ran);
}

std::vector<QString> buttonTexts(QMessageBox* box)
{
    std::vector<QString> out;
    for (QAbstractButton* b : box->buttons())
        out.push_back(b->text());
    return out;
}

QAbstractButton* buttonNamed(QMessageBox* box, const QString& text)
{
    for (QAbstractButton* b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

}  // namespace

TEST(Dialogs, RealMessageBoxShowsTheButtonsIconAndDefault)
{
    struct Case {
        int buttons;
        std::vector<QString> texts;
        QMessageBox::Icon icon;
        QString defaultText;
        QString click;
        int answer;
    };
    const Case cases[] = {
        {vbOKOnly, {"OK"}, QMessageBox::NoIcon, "OK", "OK", vbOK},
        {vbYesNo + vbQuestion + vbDefaultButton2, {"Sim", "Não"}, QMessageBox::Question, "Não", "Sim", vbYes},
        {vbYesNoCancel + vbExclamation, {"Sim", "Não", "Cancelar"}, QMessageBox::Warning, "Sim", "Não", vbNo},
        {vbAbortRetryIgnore + vbCritical + vbDefaultButton3, {"Anular", "Repetir", "Ignorar"},
         QMessageBox::Critical, "Ignorar", "Repetir", vbRetry},
        {vbRetryCancel + vbInformation, {"Repetir", "Cancelar"}, QMessageBox::Information, "Repetir", "Cancelar", vbCancel},
        {vbOKCancel + vbDefaultButton3, {"OK", "Cancelar"}, QMessageBox::NoIcon, "Cancelar", "OK", vbOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttons);
        int answer = 0;
        withRealBox<QMessageBox>([&] { answer = MsgBox("Linha 1\r\nLinha 2 <b>", c.buttons); },
                                 [&](QMessageBox* box) {
                                     EXPECT_EQ(box->windowTitle(), QStringLiteral("Nordelix"));
                                     EXPECT_EQ(box->text(), QStringLiteral("Linha 1\nLinha 2 <b>"));
                                     EXPECT_EQ(box->textFormat(), Qt::PlainText);
                                     EXPECT_EQ(buttonTexts(box), c.texts);
                                     EXPECT_EQ(box->icon(), c.icon);
                                     ASSERT_NE(box->defaultButton(), nullptr);
                                     EXPECT_EQ(box->defaultButton()->text(), c.defaultText);
                                     buttonNamed(box, c.click)->click();
                                 });
        EXPECT_EQ(answer, c.answer);
    }
}

TEST(Dialogs, RealMessageBoxEscAnswersCancelOnlyWhereThereIsOne)
{
    int answer = 0;
    withRealBox<QMessageBox>([&] { answer = MsgBox("Continuar?", vbOKCancel); }, [](QMessageBox* box) {
        qtenv::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(answer, vbCancel);

    withRealBox<QMessageBox>([&] { answer = MsgBox("Continuar?", vbYesNo, "Atenção"); }, [](QMessageBox* box) {
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Atenção"));
        qtenv::keyClick(box, Qt::Key_Escape);
        box->close();
        EXPECT_TRUE(box->isVisible());  // neither Esc nor the close button answers
        buttonNamed(box, QStringLiteral("Não"))->click();
    });
    EXPECT_EQ(answer, vbNo);

    // A question the clerk may leave for later: Esc is No.
    withRealBox<QMessageBox>([&] { answer = MsgBox("Enviar agora?", vbYesNo + vbQuestion + kEscNao); },
                             [](QMessageBox* box) {
                                 EXPECT_EQ(buttonTexts(box), std::vector<QString>({"Sim", "Não"}));
                                 qtenv::keyClick(box, Qt::Key_Escape);
                                 qtenv::processEvents();
                                 if (box->isVisible())  // Esc refused: Yes, for the answer to show it
                                     buttonNamed(box, QStringLiteral("Sim"))->click();
                             });
    EXPECT_EQ(answer, vbNo);
}

TEST(Dialogs, RealInputBoxReturnsTheTextOrCancel)
{
    std::optional<QString> answer;
    withRealBox<QInputDialog>([&] { answer = InputBoxEx("UF:", "NF DE EXPORTAÇÃO", "SP"); },
                              [](QInputDialog* box) {
                                  EXPECT_EQ(box->windowTitle(), QStringLiteral("NF DE EXPORTAÇÃO"));
                                  EXPECT_EQ(box->textValue(), QStringLiteral("SP"));
                                  box->setTextValue(QStringLiteral("RJ"));
                                  box->accept();
                              });
    EXPECT_EQ(answer, std::optional<QString>(QStringLiteral("RJ")));

    withRealBox<QInputDialog>([&] { answer = InputBoxEx("UF:"); }, [](QInputDialog* box) { box->reject(); });
    EXPECT_EQ(answer, std::nullopt);
}

TEST(DialogScript, TakingADialogThatWasNeverShownFailsTheTestWithoutEndingIt)
{
    DialogScript s;
    // Each list empty, and one element short of the one asked for.
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(s.messages().back().prompt.isEmpty()), "no element back()");
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(s.inputs().front().prompt.isEmpty()), "no element front()");
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(s.paths()[0].answer.isEmpty()), "no element [0]");
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(s.modals().at(0).isEmpty()), "no element [0]");
    s.queueInput("12,50");
    EXPECT_EQ(dlg::InputBox("Valor:", "NFe", "0"), "12,50");
    EXPECT_EQ(s.inputs().back().answer, QString("12,50"));
    EXPECT_EQ(s.inputs()[0].title, "NFe");
    EXPECT_NONFATAL_FAILURE(EXPECT_TRUE(s.inputs()[1].title.isEmpty()), "no element [1]");
    EXPECT_EQ(s.messages().size(), 0u);
}
