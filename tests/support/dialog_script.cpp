#include "support/dialog_script.h"

#include "platform/forms.h"
#include "support/qt_env.h"

#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

std::string s(const QString& text)
{
    return text.toStdString();
}

std::string buttonsText(int buttons)
{
    std::string out;
    for (int a : dlg::Answers(buttons))
        out += (out.empty() ? "" : "/") + s(dlg::AnswerText(a));
    return out;
}

// Calls the test's handler inside the window's own modal loop, once the window is up.
class ModalDriver : public QObject {
public:
    ModalDriver(QDialog* w, std::function<int(QDialog*)> run) : w_(w), run_(std::move(run))
    {
        w->installEventFilter(this);
    }
    ~ModalDriver() override
    {
        if (w_)
            w_->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == w_ && e->type() == QEvent::Show && !started_) {
            started_ = true;
            QTimer::singleShot(0, this, [this] { step(); });
        }
        return false;
    }

private:
    void step()
    {
        if (!w_ || !w_->isVisible())
            return;
        // Form_Activate is queued by the show and may itself run a modal window: wait for it
        // to return (a window that never activates is driven after a few rounds).
        auto* f = dynamic_cast<FormServices*>(w_.data());
        if (f && !f->isActivated() && waits_++ < 400) {
            QTimer::singleShot(waits_ < 10 ? 0 : 5, this, [this] { step(); });
            return;
        }
        qtenv::showActive(w_, 500);
        const QString name = QString::fromLatin1(w_->metaObject()->className());
        int r = 0;
        // Thrown through the window's event loop it would end the program: it is thrown again
        // once the loop has returned.
        try {
            r = run_(w_);
        } catch (const DialogScript::ForaDoRoteiro&) {
            foraDoRoteiro_ = true;
            if (w_)
                w_->hide();
            return;
        }
        if (w_ && w_->isVisible()) {
            w_->done(r);
            if (w_ && w_->isVisible()) {
                ADD_FAILURE() << "Modal window " << s(name)
                              << " refused to close after its test handler (Form_Unload "
                                 "cancelled); hidden by force";
                w_->hide();
            }
        }
    }

public:
    bool foraDoRoteiro() const { return foraDoRoteiro_; }

private:
    QPointer<QDialog> w_;
    std::function<int(QDialog*)> run_;
    bool foraDoRoteiro_ = false;
    bool started_ = false;
    int waits_ = 0;
};

}  // namespace

DialogScript::DialogScript() : previous_(dlg::SetHandler(this)) {}

DialogScript::~DialogScript()
{
    dlg::SetHandler(previous_);
    verify();
}

DialogScript& DialogScript::expectMsg(const QString& containsText, int answer)
{
    expected_.push_back({containsText, answer, {}});
    return *this;
}

DialogScript& DialogScript::expectMsg(const QString& containsText, int answer, std::function<void()> meanwhile)
{
    expected_.push_back({containsText, answer, std::move(meanwhile)});
    return *this;
}

DialogScript& DialogScript::queueInput(const QString& text)
{
    inputQueue_.emplace_back(text);
    return *this;
}

DialogScript& DialogScript::queueInputCancel()
{
    inputQueue_.emplace_back(std::nullopt);
    return *this;
}

DialogScript& DialogScript::queueFile(const QString& path)
{
    fileQueue_.push_back(path);
    return *this;
}

DialogScript& DialogScript::queueFolder(const QString& path)
{
    folderQueue_.push_back(path);
    return *this;
}

void DialogScript::addModal(std::function<bool(QDialog*)> matches, std::function<int(QDialog*)> run)
{
    modalHandlers_.push_back({std::move(matches), std::move(run)});
}

void DialogScript::verify()
{
    for (const Expected& e : expected_)
        ADD_FAILURE() << "Expected message box never shown: one containing \"" << s(e.text) << "\"";
    for (const auto& i : inputQueue_)
        ADD_FAILURE() << "Queued input box answer never used: "
                      << (i ? "\"" + s(*i) + "\"" : std::string("(cancel)"));
    for (const QString& f : fileQueue_)
        ADD_FAILURE() << "Queued file picker answer never used: \"" << s(f) << "\"";
    for (const QString& f : folderQueue_)
        ADD_FAILURE() << "Queued folder picker answer never used: \"" << s(f) << "\"";
    expected_.clear();
    inputQueue_.clear();
    fileQueue_.clear();
    folderQueue_.clear();
}

int DialogScript::onMsgBox(const QString& prompt, int buttons, const QString& title)
{
    const std::vector<int> offered = dlg::Answers(buttons);
    int answer = dlg::SafeAnswer(buttons);
    if (expected_.empty()) {
        messages_.push_back({prompt, buttons, title, answer});
        inesperado("Unexpected message box: \"" + s(prompt) + "\" (title \"" + s(title) + "\", buttons " +
                   buttonsText(buttons) + "); answered " + s(dlg::AnswerText(answer)));
        return answer;
    } else if (!prompt.contains(expected_.front().text)) {
        // The expectation stays queued: one stray message does not shift the rest.
        messages_.push_back({prompt, buttons, title, answer});
        inesperado("Unexpected message box: \"" + s(prompt) + "\" (title \"" + s(title) +
                   "\") where one containing \"" + s(expected_.front().text) + "\" was expected; answered " +
                   s(dlg::AnswerText(answer)));
        return answer;
    } else {
        const int wanted = expected_.front().answer;
        const std::function<void()> meanwhile = std::move(expected_.front().meanwhile);
        expected_.pop_front();
        if (meanwhile)
            meanwhile();
        if (std::find(offered.begin(), offered.end(), wanted) == offered.end())
            ADD_FAILURE() << "Message box \"" << s(prompt) << "\" offers " << buttonsText(buttons)
                          << ", not the scripted answer " << wanted << "; answered "
                          << s(dlg::AnswerText(answer));
        else
            answer = wanted;
    }
    messages_.push_back({prompt, buttons, title, answer});
    return answer;
}

std::optional<QString> DialogScript::onInputBox(const QString& prompt, const QString& title,
                                                const QString& defaultText)
{
    std::optional<QString> answer;
    if (inputQueue_.empty()) {
        inputs_.push_back({prompt, title, defaultText, answer});
        inesperado("Unexpected input box: \"" + s(prompt) + "\" (title \"" + s(title) + "\"); cancelled");
        return answer;
    } else {
        answer = inputQueue_.front();
        inputQueue_.pop_front();
    }
    inputs_.push_back({prompt, title, defaultText, answer});
    return answer;
}

QString DialogScript::takePath(AskedPath path)
{
    auto& queue = path.kind == AskedPath::Folder ? folderQueue_ : fileQueue_;
    static const char* const names[] = {"file open picker", "file save picker", "folder picker"};
    if (queue.empty()) {
        paths_.push_back(path);
        inesperado("Unexpected " + std::string(names[path.kind]) + ": \"" + s(path.title) + "\"; cancelled");
        return path.answer;
    } else {
        path.answer = queue.front();
        queue.pop_front();
    }
    paths_.push_back(path);
    return path.answer;
}

QString DialogScript::onOpenFile(const QString& title, const QString& dir, const QString& filter)
{
    return takePath({AskedPath::Open, title, dir, filter, {}});
}

QString DialogScript::onSaveFile(const QString& title, const QString& dir, const QString& filter,
                                 const QString& defaultExt)
{
    (void)defaultExt;
    return takePath({AskedPath::Save, title, dir, filter, {}});
}

QString DialogScript::onFolder(const QString& title, const QString& startDir)
{
    return takePath({AskedPath::Folder, title, startDir, {}, {}});
}

int DialogScript::onModal(QDialog* w)
{
    const QString name = QString::fromLatin1(w->metaObject()->className());
    modals_.push_back(name);
    std::function<int(QDialog*)> run;
    for (auto it = modalHandlers_.rbegin(); it != modalHandlers_.rend() && !run; ++it)
        if (it->matches(w))
            run = it->run;
    if (!run) {
        inesperado("Unexpected modal window " + s(name) + " (\"" + s(w->windowTitle()) + "\"); not shown, result 0");
        return 0;
    }
    ModalDriver driver(w, std::move(run));
    const int r = dlg::RunModal(w);
    // The test's handler left its script inside the window's loop: the test ends out here.
    if (driver.foraDoRoteiro())
        throw ForaDoRoteiro{};
    return r;
}

void DialogScript::inesperado(const std::string& falha)
{
    if (++inesperados_ == 1) {
        ADD_FAILURE() << falha;
        return;
    }
    ADD_FAILURE() << falha << "; a second dialog the script did not expect: the test ends here";
    throw ForaDoRoteiro{};
}
