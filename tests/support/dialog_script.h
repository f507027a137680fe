// Answers the dialogs of src/platform/dialogs.h in tests. While a DialogScript lives it is the
// dialogs' handler (the one before it comes back when it goes):
//
//     DialogScript dialogs;
//     dialogs.expectMsg("Deseja encerrar?", dlg::vbYes).queueInput("123");
//     dialogs.onModal<frmPergunta>([](frmPergunta& w) { w.cmdSim->click(); return 0; });
//     ... drive the window ...
//     EXPECT_EQ(dialogs.messages().back().title, "ATENÇÃO");
//
// A dialog with nothing queued for it fails the test (ADD_FAILURE with its text) and gets a
// safe answer: Cancel, No or Abort for a message box (OK for a lone OK button), Cancel for
// an input box, "" for a picker, 0 for a modal window. A second one shows that the test has
// left its script (a window asking again until it gets an answer would ask for ever): it fails
// too and ends the test at once by throwing ForaDoRoteiro, which no std::exception handler of
// the code under test takes. Whatever was queued and never used fails the test when the script
// is destroyed (or at verify()).
#pragma once

#include "platform/dialogs.h"

#include <QString>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <functional>
#include <optional>
#include <vector>

class QDialog;

struct ShownMessage {
    QString prompt;
    int buttons = 0;
    QString title;  // the application's title when the caller gave none
    int answer = 0;
};

struct AskedInput {
    QString prompt;
    QString title;
    QString defaultText;
    std::optional<QString> answer;  // nullopt: cancelled
};

struct AskedPath {
    enum Kind { Open, Save, Folder } kind = Open;
    QString title;
    QString dir;
    QString filter;
    QString answer;
};

// What a script saw, in order. Taking an element that is not there (the last message when
// none was shown) fails the test that asked and gives an empty element, instead of reading
// past the end of the list and ending the whole test program.
template <class T>
class ShownList : public std::vector<T> {
public:
    const T& back() const { return this->empty() ? missing("back()") : std::vector<T>::back(); }
    const T& front() const { return this->empty() ? missing("front()") : std::vector<T>::front(); }
    const T& operator[](size_t i) const
    {
        return i < this->size() ? std::vector<T>::operator[](i) : missing("[" + std::to_string(i) + "]");
    }
    const T& at(size_t i) const { return (*this)[i]; }

private:
    static const T& missing(const std::string& what)
    {
        ADD_FAILURE() << "the dialog list has no element " << what;
        static const T empty{};
        return empty;
    }
};

class DialogScript : public dlg::Handler {
public:
    // Thrown at the second dialog the script did not expect: the test ends there.
    struct ForaDoRoteiro {};

    DialogScript();
    ~DialogScript() override;
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // The next message box must contain text (any text when empty) and is answered with
    // answer, which must be one of its buttons.
    DialogScript& expectMsg(const QString& containsText, int answer = dlg::vbOK);
    // The same, running meanwhile (while the box is up, before it is answered) what another
    // clerk or workstation does.
    DialogScript& expectMsg(const QString& containsText, int answer, std::function<void()> meanwhile);
    DialogScript& queueInput(const QString& text);
    DialogScript& queueInputCancel();
    // The next open or save picker returns path ("" = cancel).
    DialogScript& queueFile(const QString& path);
    // The next folder picker returns path ("" = cancel).
    DialogScript& queueFolder(const QString& path);

    // Drives every modal window of class T (or derived) shown with dlg::ShowModal. The window
    // runs modally for real: the handler is called once it is shown and its Form_Activate
    // has returned, so it can type, click buttons and open further modal windows. When the
    // handler returns with the window still open, the window is closed with done(result)
    // (Form_Unload runs); ShowModal returns the window's result either way. A window that
    // closes itself before that is never handed to the handler. Handlers stay registered;
    // the newest matching one wins.
    template <class T>
    DialogScript& onModal(std::function<int(T&)> handler)
    {
        addModal([](QDialog* w) { return dynamic_cast<T*>(w) != nullptr; },
                 [h = std::move(handler)](QDialog* w) { return h(*dynamic_cast<T*>(w)); });
        return *this;
    }

    const ShownList<ShownMessage>& messages() const { return messages_; }
    const ShownList<AskedInput>& inputs() const { return inputs_; }
    const ShownList<AskedPath>& paths() const { return paths_; }
    // Class names of the modal windows shown, in order.
    const ShownList<QString>& modals() const { return modals_; }
    int beeps() const { return beeps_; }

    // Fails now on everything queued and unused, and drops it.
    void verify();

    // dlg::Handler
    int onMsgBox(const QString& prompt, int buttons, const QString& title) override;
    std::optional<QString> onInputBox(const QString& prompt, const QString& title,
                                      const QString& defaultText) override;
    QString onOpenFile(const QString& title, const QString& dir, const QString& filter) override;
    QString onSaveFile(const QString& title, const QString& dir, const QString& filter,
                       const QString& defaultExt) override;
    QString onFolder(const QString& title, const QString& startDir) override;
    int onModal(QDialog* w) override;
    void onBeep() override { ++beeps_; }

private:
    struct Expected {
        QString text;
        int answer;
        std::function<void()> meanwhile;
    };
    struct Modal {
        std::function<bool(QDialog*)> matches;
        std::function<int(QDialog*)> run;
    };
    void addModal(std::function<bool(QDialog*)> matches, std::function<int(QDialog*)> run);
    // A dialog the script did not expect: a failure naming it, and the end of the test when
    // it is not the first.
    void inesperado(const std::string& falha);
    int inesperados_ = 0;
    QString takePath(AskedPath path);

    dlg::Handler* previous_;
    std::deque<Expected> expected_;
    std::deque<std::optional<QString>> inputQueue_;
    std::deque<QString> fileQueue_;
    std::deque<QString> folderQueue_;
    std::vector<Modal> modalHandlers_;
    ShownList<ShownMessage> messages_;
    ShownList<AskedInput> inputs_;
    ShownList<AskedPath> paths_;
    ShownList<QString> modals_;
    int beeps_ = 0;
};
