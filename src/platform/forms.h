// The base of every window: Form (a QDialog) and, for the two main windows, MainForm (a
// QMainWindow). Both give the same services:
//
// - Form_Load runs once before the window is first shown: when the window is shown (show(),
//   exec(), dlg::ShowModal) unless Load() was called before. A window that its opener fills
//   before showing it is loaded first, as the Load statement did:
//       frmitem w(this); w.Load(); w.txtCdPro->setText(code); dlg::ShowModal(&w);
//   Form_Load must not show the window itself. A window that unloads itself in Form_Load is
//   not shown (ShowModal returns at once).
// - Form_Activate runs once the window is visible, on its first activation (queued after the
//   show, so it runs inside exec()'s loop); hidden and shown again without unloading, the
//   window does not run it again.
// - Form_Unload runs when the window closes by any road (Unload(), accept/reject/done, Esc,
//   the close button); cancel = true keeps it open. After it the window counts as unloaded:
//   showing it again loads it again (Form_Load, then Form_Activate).
// - Form_KeyDown sees every key pressed in the window before the control with the focus does;
//   accept() the event to keep it from the control and from the services below.
// - Enter as Tab (setEnterAsTab): Enter moves the focus to the next field, as
//   SendKeysToFocus("{TAB}") does. Enter on a push button clicks it (with or without the
//   option) and in a multi-line edit starts a new line. Buttons are never "auto default":
//   Enter in a field presses only a button made default with setDefault(true).
// - Esc closes the window (Unload) only where the window asks for it (setEscCloses); elsewhere
//   Esc does nothing.
// - Typed letters become capitals in the fields a window names (setUpperCase) or in the whole
//   window (setUpperCaseAll); text written by code is left as it is.
// - Focus colours: a marked field gets the focus colour on entering it and the system window
//   colour on leaving it (markFocus, markFocusAll).
//
// _Change handlers: QLineEdit::textChanged fires on every change of the text, typed or written
// by setText (not when setText writes the text the field already holds), which is what the
// windows' xxx_Change handlers rely on. Connect them with onChange:
//     onChange(txtCdCli, [this] { txtCdCli_Change(); });
// Use textChanged, never textEdited (typed only).
//
// Windows write into each other: Forms::find<frmsaida>() gives the open window of that class.
#pragma once

#include <QColor>
#include <QDialog>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QDate>
#include <QString>
#include <QTime>
#include <functional>
#include <optional>
#include <vector>

class QGridLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
class QTextEdit;

// &HBEE4FA: red 250, green 228, blue 190.
inline constexpr QRgb FocusBackColour = 0xFFFAE4BE;

// Background of a field to the focus colour / back to the system window colour, for the
// windows whose GotFocus/LostFocus handlers set the colours themselves.
void SetFocusColour(QWidget* field);
void SetWindowColour(QWidget* field);

// Connects a _Change handler: runs on every change of the text, typed or by code.
void onChange(QLineEdit* field, std::function<void()> handler);
void onChange(QPlainTextEdit* field, std::function<void()> handler);
void onChange(QTextEdit* field, std::function<void()> handler);

// _GotFocus / _LostFocus handlers. They run when the focus moves between fields, not when the
// whole window loses or regains the focus (another window, a message box, a popup list). A
// window that closes leaves its field without LostFocus; shown again, GotFocus runs again.
void onGotFocus(QWidget* field, std::function<void()> handler);
void onLostFocus(QWidget* field, std::function<void()> handler);

// Sends keys to the control with the focus as if typed: literal characters, "~" (Enter),
// named keys in braces ("{TAB}", "{ENTER}", "{ESC}", "{BACKSPACE}", "{DEL}", "{HOME}",
// "{END}", "{LEFT}", "{RIGHT}", "{UP}", "{DOWN}", "{F1}".."{F12}", "{TAB 3}" repeats) and
// the prefixes "+" Shift, "^" Ctrl, "%" Alt; "{+}" and the like are the characters themselves.
// "{TAB}" moves the focus to the next field. Delivery is immediate, so wait changes nothing.
void SendKeysToFocus(const QString& keys, bool wait = false);

class QAbstractItemView;
class QDateEdit;
class QScrollArea;

// No period before this year is taken: every fiscal file the program writes has a layout of
// later years, and no document it keeps is older.
inline constexpr int kAnoMinimoPeriodo = 2000;
// A year a period or a month box may name: from anoMinimo to the clock's next year.
bool AnoAceito(int ano, int anoMinimo = kAnoMinimoPeriodo);

// Controls as the windows build them, named so that their code and the tests find them.
namespace campos {
// A text box; maximo 0 leaves its length free.
QLineEdit* Caixa(QWidget* pai, const char* nome, int maximo = 0);
// A button that Enter does not press: Enter stays with the field that has the focus.
QPushButton* Botao(QWidget* pai, const char* nome, const QString& titulo);
// A button with Qt's default: in a dialog, Enter presses it while it has the focus.
QPushButton* BotaoPadrao(QWidget* pai, const char* nome, const QString& titulo);
// A phone box takes what the NF-e's fone takes: up to 14 digits (DDD and a 9-digit mobile among
// them), with the marks a clerk types around them ("(11) 98765-4321", "+55 11 98765-4321").
inline constexpr int kDigitosFone = 14;
void Fone(QLineEdit* caixa);
// A text box that takes no control character (tab, line breaks, NUL, ESC...), which the fiscal
// files cannot carry: one typed or pasted becomes a blank. A box with a validator of its own
// keeps it.
void SemControle(QLineEdit* caixa);
// The same for every text box of a window (a list's or a number box's editor aside).
void SemControleEmTodas(QWidget* janela);
// A date box with its calendar, shown as the clerk types dates (dd/MM/yyyy).
QDateEdit* Data(QWidget* pai, const char* nome);
// A date typed into a text box as the date boxes take it ("151226", "15/12", "15122026"),
// written with its slashes and whole year ("15/12/2026"); a text that is no date stays as typed.
void DataComBarras(QLineEdit* caixa);
// The date typed into a text box, read as vb::DataDigitada reads it under the clock's year;
// when it is none, says so naming the box and gives nothing.
std::optional<QDate> LeData(QLineEdit* caixa);
// "Erro! Data inválida!" naming the box and what was typed: the text, and the message shown.
QString TextoDataInvalida(const QString& caixa, const QString& digitado);
void DataInvalida(QWidget* caixa, const QString& digitado);
// "Erro! Hora inválida!" naming the box and what was typed.
QString TextoHoraInvalida(const QString& caixa, const QString& digitado);
// A time typed into a text box ("830", "14:30"), written as the documents carry it ("08:30:00");
// a text that is no time stays as typed.
void HoraComDoisPontos(QLineEdit* caixa);
// The time typed into a text box (vb::HoraDigitada); when it is none, says so naming the box.
std::optional<QTime> LeHora(QLineEdit* caixa);
// A period the fiscal files and reports can hold: both dates in the years from anoMinimo to the
// clock's next year, and the end not before the start. Otherwise says why naming the box, gives
// it the focus and returns false.
bool PeriodoValido(QDateEdit* inicio, QDateEdit* fim, int anoMinimo = kAnoMinimoPeriodo);
// The same rule for dates asked otherwise: why the period cannot be taken, naming its boxes,
// or empty when it can.
QString PeriodoRecusado(const QDate& inicio, const QString& nomeInicio, const QDate& fim, const QString& nomeFim,
                        int anoMinimo = kAnoMinimoPeriodo);
// A grid's cell being edited: what was typed goes into the cell and the editor closes, as
// leaving the cell does. False when no cell of the grid was open.
bool FechaEdicao(QAbstractItemView* grade);
// A number typed into a grid cell, read as the boxes read numbers. A cell left empty or a text
// that is no number is refused naming the column and the row (counted from 1): the text, and the
// routine that shows it and gives nothing.
QString TextoNumeroRecusado(const QString& coluna, int linha, const QString& digitado);
std::optional<double> NumeroDaCelula(const QString& coluna, int linha, const QString& digitado);
// The caption a clerk reads over or beside a box (its label's buddy), or its accessible name.
QString NomeDaCaixa(const QWidget* caixa);
// A page that scrolls when its window is smaller than the page (a laptop's screen): the page
// is handed to the returned area.
QScrollArea* Rolavel(QWidget* pagina);
// A field under its caption: the caption in grid row 2 * linha, the field in the row below.
void Poe(QGridLayout* g, int linha, int coluna, QLabel* rotulo, QWidget* campo, int largura = 1);
void Poe(QGridLayout* g, int linha, int coluna, const QString& rotulo, QWidget* campo, int largura = 1);
}  // namespace campos

// Every window is kept whole on its screen: when it shows, when its contents make it grow and
// when it is put somewhere, by the program or by a window manager (the platform watches every
// window, not only Form and MainForm, once the first Form exists).
namespace tela {
// Where a window goes on a screen whose free area (without task bars) is livre: quadro is the
// window with its frame. Its size is cut to the area's, then it is moved inside the area; a
// window that still does not fit keeps its top-left corner, where its title bar is, inside.
QRect Encaixa(const QRect& quadro, const QRect& livre);
}  // namespace tela

// The services; Form and MainForm are the classes windows derive from.
class FormServices {
public:
    FormServices(const FormServices&) = delete;
    FormServices& operator=(const FormServices&) = delete;
    virtual ~FormServices();

    // Runs Form_Load unless the window is loaded. False when the window unloaded itself
    // while loading.
    bool Load();
    // Closes the window; Form_Unload may keep it open.
    virtual void Unload() = 0;

    bool isLoaded() const { return state_ == State::Loaded; }
    // Unloaded and not loaded again.
    bool isUnloaded() const { return state_ == State::Unloaded; }
    // Form_Activate has run and returned.
    bool isActivated() const { return activateDone_; }

    void setEnterAsTab(bool on = true) { enterAsTab_ = on; }
    bool enterAsTab() const { return enterAsTab_; }
    void setEscCloses(bool on = true) { escCloses_ = on; }
    bool escCloses() const { return escCloses_; }
    // field: a line edit, or any control whose typed text should be capitals.
    void setUpperCase(QWidget* field, bool on = true);
    void setUpperCaseAll(bool on = true) { upperAll_ = on; }

    // restoreOnLeave = false: the field keeps the focus colour after it is left.
    void markFocus(QWidget* field, bool restoreOnLeave = true);
    // Every line edit, text edit, combo box and spin box the window holds when called (call it
    // once the controls are built).
    void markFocusAll();

    QWidget* widget() const { return self_; }

protected:
    explicit FormServices(QWidget* self);

    virtual void Form_Load() {}
    virtual void Form_Activate() {}
    virtual void Form_Unload(bool& cancel) { (void)cancel; }
    // e arrives ignored; accept() it to consume the key.
    virtual void Form_KeyDown(QKeyEvent* e) { (void)e; }

    // For Form and MainForm.
    void beforeShow();       // from setVisible(true): loads
    void shown();            // from showEvent: queues the first activation
    void hidden();           // from hideEvent: the fields with the focus are left
    bool runUnload();        // Form_Unload; false when cancelled
    bool loading() const { return loading_; }
    void requestUnloadAfterLoad() { unloadAfterLoad_ = true; }

private:
    friend class FormKeyFilter;
    bool previewKey(QWidget* receiver, QKeyEvent* e);

    enum class State { Created, Loaded, Unloaded };
    QWidget* self_;
    State state_ = State::Created;
    bool loading_ = false;
    bool unloadAfterLoad_ = false;
    bool unloading_ = false;
    bool activateQueued_ = false;
    bool activateStarted_ = false;
    bool activateDone_ = false;
    bool enterAsTab_ = false;
    bool escCloses_ = false;
    bool upperAll_ = false;
    std::vector<QPointer<QWidget>> upperFields_;
};

class Form : public QDialog, public FormServices {
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr, Qt::WindowFlags flags = {});
    ~Form() override;

    // Closes the window with its current result().
    void Unload() override;

    void setVisible(bool visible) override;
    // Every way a dialog closes ends here: Form_Unload runs first and may cancel.
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

class MainForm : public QMainWindow, public FormServices {
    Q_OBJECT
public:
    explicit MainForm(QWidget* parent = nullptr);
    ~MainForm() override;

    void Unload() override;  // close()
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

// The registry of windows: every Form and MainForm from its constructor to its destructor.
class Forms {
public:
    // Windows constructed and not unloaded since, newest first.
    static std::vector<FormServices*> open();
    static std::vector<QWidget*> all();
    // The newest open window of class T (or of a class derived from it), or nullptr.
    template <class T>
    static T* find()
    {
        for (FormServices* f : open())
            if (T* t = dynamic_cast<T*>(f))
                return t;
        return nullptr;
    }
};
