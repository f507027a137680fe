#include "platform/dialogs.h"

#include "platform/forms.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace dlg {

namespace {

Handler* currentHandler = nullptr;

QString& appTitle()
{
    static QString title = QStringLiteral("Nordelix");
    return title;
}

QString titleOr(const QString& title)
{
    return title.isEmpty() ? appTitle() : title;
}

QWidget* owner()
{
    return QApplication::activeWindow();
}

// Boxes without a Cancel button (Yes/No, Abort/Retry/Ignore) cannot be closed without a
// choice: Esc and the close button do nothing there.
class NoEscape : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        (void)o;
        if (e->type() == QEvent::Close) {
            e->ignore();
            return true;
        }
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape)
            return true;
        return false;
    }
};

}  // namespace

std::vector<int> Answers(int buttons)
{
    switch (buttons & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
    }
}

int SafeAnswer(int buttons)
{
    const std::vector<int> a = Answers(buttons);
    for (int preferred : {vbCancel, vbNo, vbAbort})
        if (std::find(a.begin(), a.end(), preferred) != a.end())
            return preferred;
    return vbOK;
}

QString AnswerText(int answer)
{
    switch (answer) {
    case vbOK: return QStringLiteral("OK");
    case vbCancel: return QStringLiteral("Cancelar");
    case vbAbort: return QStringLiteral("Anular");
    case vbRetry: return QStringLiteral("Repetir");
    case vbIgnore: return QStringLiteral("Ignorar");
    case vbYes: return QStringLiteral("Sim");
    case vbNo: return QStringLiteral("Não");
    default: return {};
    }
}

void SetAppTitle(const QString& title)
{
    appTitle() = title;
}

QString AppTitle()
{
    return appTitle();
}

Handler* SetHandler(Handler* handler)
{
    Handler* previous = currentHandler;
    currentHandler = handler;
    return previous;
}

Handler* CurrentHandler()
{
    return currentHandler;
}

int MsgBox(const QString& prompt, int buttons, const QString& title)
{
    const QString caption = titleOr(title);
    if (currentHandler)
        return currentHandler->onMsgBox(prompt, buttons, caption);

    QMessageBox box(owner());
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    QString text = prompt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    box.setText(text);
    switch (buttons & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    // One role for all, so that the buttons keep their order on every desktop.
    const std::vector<int> answers = Answers(buttons);
    std::vector<QPushButton*> pushButtons;
    for (int a : answers)
        pushButtons.push_back(box.addButton(AnswerText(a), QMessageBox::ActionRole));
    const size_t def = std::min<size_t>((buttons & 0x300) >> 8, pushButtons.size() - 1);
    box.setDefaultButton(pushButtons[def]);
    NoEscape noEscape;
    const auto cancel = std::find(answers.begin(), answers.end(), vbCancel);
    const auto no = std::find(answers.begin(), answers.end(), vbNo);
    if (cancel != answers.end())
        box.setEscapeButton(pushButtons[size_t(cancel - answers.begin())]);
    else if ((buttons & kEscNao) && no != answers.end())
        box.setEscapeButton(pushButtons[size_t(no - answers.begin())]);
    else if (answers.size() == 1)
        box.setEscapeButton(pushButtons[0]);
    else
        box.installEventFilter(&noEscape);
    box.exec();
    for (size_t i = 0; i < pushButtons.size(); ++i)
        if (box.clickedButton() == pushButtons[i])
            return answers[i];
    return SafeAnswer(buttons);
}

std::optional<QString> InputBoxEx(const QString& prompt, const QString& title,
                                  const QString& defaultText)
{
    const QString caption = titleOr(title);
    if (currentHandler)
        return currentHandler->onInputBox(prompt, caption, defaultText);

    QInputDialog box(owner());
    box.setWindowTitle(caption);
    QString text = prompt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    box.setLabelText(text);
    box.setTextValue(defaultText);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    if (box.exec() != QDialog::Accepted)
        return std::nullopt;
    return box.textValue();
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return InputBoxEx(prompt, title, defaultText).value_or(QString());
}

QString InputBoxSenha(const QString& prompt, const QString& title)
{
    const QString caption = titleOr(title);
    if (currentHandler)
        return currentHandler->onInputBox(prompt, caption, QString()).value_or(QString());

    QInputDialog box(owner());
    box.setWindowTitle(caption);
    QString text = prompt;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    box.setLabelText(text);
    box.setTextEchoMode(QLineEdit::Password);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Cancelar"));
    return box.exec() == QDialog::Accepted ? box.textValue() : QString();
}

QString QtFilter(const QString& filter)
{
    if (filter.isEmpty() || filter.contains(QLatin1String(";;")) || !filter.contains(u'|'))
        return filter;
    QStringList parts = filter.split(u'|');
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        QStringList patterns;
        for (QString p : parts[i + 1].split(u';', Qt::SkipEmptyParts)) {
            p = p.trimmed();
            if (p == QLatin1String("*.*"))
                p = QStringLiteral("*");
            patterns << p;
            // The windows' patterns matched any case; files come from systems that write
            // "NOTA.XML" as well as "nota.xml".
            if (p.toUpper() != p)
                patterns << p.toUpper();
        }
        if (patterns.isEmpty())
            continue;
        if (desc.endsWith(u')') && desc.lastIndexOf(u'(') > 0)
            desc = desc.left(desc.lastIndexOf(u'(')).trimmed();
        const QString joined = patterns.join(u' ');
        out << (desc.isEmpty() ? joined : desc + QStringLiteral(" (") + joined + u')');
    }
    return out.join(QLatin1String(";;"));
}

QString GetOpenFileName(const QString& title, const QString& dir, const QString& filter)
{
    if (currentHandler)
        return currentHandler->onOpenFile(title, dir, filter);
    return QFileDialog::getOpenFileName(owner(), title, dir, QtFilter(filter));
}

QString GetSaveFileName(const QString& title, const QString& dir, const QString& filter,
                        const QString& defaultExt)
{
    if (currentHandler)
        return currentHandler->onSaveFile(title, dir, filter, defaultExt);
    QFileDialog box(owner(), title, dir, QtFilter(filter));
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    if (!defaultExt.isEmpty())
        box.setDefaultSuffix(defaultExt);
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty())
        return {};
    return box.selectedFiles().first();
}

QString BrowseForFolder(const QString& title, const QString& startDir)
{
    if (currentHandler)
        return currentHandler->onFolder(title, startDir);
    return QFileDialog::getExistingDirectory(owner(), title, startDir, QFileDialog::ShowDirsOnly);
}

int RunModal(QDialog* w)
{
    if (!w)
        return 0;
    if (auto* f = dynamic_cast<FormServices*>(w))
        if (!f->Load())
            return w->result();
    return w->exec();
}

int ShowModal(QDialog* w)
{
    if (!w)
        return 0;
    if (currentHandler) {
        const int r = currentHandler->onModal(w);
        if (r != -1)
            return r;
    }
    return RunModal(w);
}

void Beep()
{
    if (currentHandler) {
        currentHandler->onBeep();
        return;
    }
    QApplication::beep();
}

}  // namespace dlg
