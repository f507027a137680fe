// The standard dialogs every window uses: message box, input box, file and folder pickers,
// modal windows. All of them go through one Handler when one is set, so that tests answer
// them without a screen (tests/support/dialog_script.h).
#pragma once

#include <QString>
#include <optional>
#include <vector>

class QDialog;

namespace dlg {

// MsgBox buttons, icons and default button, with the numbers the windows pass (add them up).
inline constexpr int vbOKOnly = 0;
inline constexpr int vbOKCancel = 1;
inline constexpr int vbAbortRetryIgnore = 2;
inline constexpr int vbYesNoCancel = 3;
inline constexpr int vbYesNo = 4;
inline constexpr int vbRetryCancel = 5;
inline constexpr int vbCritical = 16;
inline constexpr int vbQuestion = 32;
inline constexpr int vbExclamation = 48;
inline constexpr int vbInformation = 64;
inline constexpr int vbDefaultButton1 = 0;
inline constexpr int vbDefaultButton2 = 256;
inline constexpr int vbDefaultButton3 = 512;
// Added to a Yes/No box that only offers something the clerk may leave for later: Esc (or the
// close button) answers No. Other Yes/No boxes wait for a choice.
inline constexpr int kEscNao = 0x10000;

// Titles of the warning boxes, in the two spellings the windows have always shown.
inline const QString kAtencao = QStringLiteral("Atenção");
inline const QString kATENCAO = QStringLiteral("ATENÇÃO");

// MsgBox answers.
inline constexpr int vbOK = 1;
inline constexpr int vbCancel = 2;
inline constexpr int vbAbort = 3;
inline constexpr int vbRetry = 4;
inline constexpr int vbIgnore = 5;
inline constexpr int vbYes = 6;
inline constexpr int vbNo = 7;

// The answers a box with these buttons offers, in the order its buttons stand.
std::vector<int> Answers(int buttons);
// The answer of a box that is closed without a choice: Cancel where there is one, else No,
// Abort, or OK for a lone OK button.
int SafeAnswer(int buttons);
// The caption of an answer's button ("Sim", "Não", "Cancelar"...).
QString AnswerText(int answer);

// The title a message box or input box gets when the caller gives none.
void SetAppTitle(const QString& title);  // "Nordelix" until set
QString AppTitle();

// Line ends may be CR LF as the windows build them. Returns one of the answers above.
int MsgBox(const QString& prompt, int buttons = vbOKOnly, const QString& title = {});
// "" when the user cancels.
QString InputBox(const QString& prompt, const QString& title = {}, const QString& defaultText = {});
// std::nullopt when the user cancels, so that an empty answer can be told from Cancel.
std::optional<QString> InputBoxEx(const QString& prompt, const QString& title = {},
                                  const QString& defaultText = {});

// InputBox whose answer is typed hidden (a password); scripted tests answer it like InputBox.
QString InputBoxSenha(const QString& prompt, const QString& title = {});

// filter: either Qt's form ("Notas (*.xml);;Todos (*)") or the pairs description|pattern
// the windows write ("Arquivos XML|*.xml|Todos|*.*"; patterns separated by ';').
// Each returns the chosen path, or "" on cancel.
QString GetOpenFileName(const QString& title, const QString& dir = {}, const QString& filter = {});
// dir may name a folder or a proposed file; defaultExt (no dot) is added to a typed name
// without extension. Replacing an existing file is confirmed by the user.
QString GetSaveFileName(const QString& title, const QString& dir = {}, const QString& filter = {},
                        const QString& defaultExt = {});
// The chosen folder as the system gives it (no trailing '/', except the root), "" on cancel.
QString BrowseForFolder(const QString& title, const QString& startDir = {});

// Shows the window modally and returns its result. A Form is loaded first; one that unloads
// itself while loading is never shown.
int ShowModal(QDialog* w);
// ShowModal without asking the handler (the handler's own way to run a window for real).
int RunModal(QDialog* w);

void Beep();

// Converts the windows' "description|pattern" filter to Qt's form; Qt's form is kept.
QString QtFilter(const QString& filter);

// Answers the dialogs in place of the user. Set one with SetHandler; with none, the real
// dialogs are shown.
class Handler {
public:
    virtual ~Handler() = default;
    virtual int onMsgBox(const QString& prompt, int buttons, const QString& title) = 0;
    // std::nullopt = Cancel.
    virtual std::optional<QString> onInputBox(const QString& prompt, const QString& title,
                                              const QString& defaultText) = 0;
    virtual QString onOpenFile(const QString& title, const QString& dir, const QString& filter) = 0;
    virtual QString onSaveFile(const QString& title, const QString& dir, const QString& filter,
                               const QString& defaultExt) = 0;
    virtual QString onFolder(const QString& title, const QString& startDir) = 0;
    // The window's result, or -1 to show it for real.
    virtual int onModal(QDialog* w) { (void)w; return -1; }
    virtual void onBeep() {}
};

// Returns the handler that was set before, so that the caller can put it back.
Handler* SetHandler(Handler* handler);
Handler* CurrentHandler();

}  // namespace dlg
