#include "platform/forms.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/vb.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QShowEvent>
#include <QTextEdit>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace {

// Registry, oldest first. Lookups of the key filter go through it rather than dynamic_cast,
// so that a window being destroyed is never cast.
std::vector<FormServices*>& registry()
{
    static std::vector<FormServices*> forms;
    return forms;
}

FormServices* formOf(QWidget* window)
{
    for (FormServices* f : registry())
        if (f->widget() == window)
            return f;
    return nullptr;
}

// A key replayed in capitals must not run the services a second time. Only that event is
// skipped: its handlers may open a window whose own keys need the services.
const QEvent* replayed = nullptr;

bool isMultiLine(QWidget* w)
{
    for (int i = 0; w && i < 2; ++i, w = w->parentWidget()) {
        if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            return !p->isReadOnly();
        if (auto* t = qobject_cast<QTextEdit*>(w))
            return !t->isReadOnly();
    }
    return false;
}

void setBackground(QWidget* field, const QColor& base, const QColor& button)
{
    QPalette p = field->palette();
    p.setColor(QPalette::Base, base);
    if (qobject_cast<QComboBox*>(field))
        p.setColor(QPalette::Button, button);
    field->setPalette(p);
}

// Per field: the focus colour and the GotFocus/LostFocus handlers, in that order.
class FieldHooks : public QObject {
public:
    explicit FieldHooks(QWidget* field) : QObject(field)
    {
        setObjectName(QStringLiteral("FieldHooks"));
        field->installEventFilter(this);
    }

    static FieldHooks* of(QWidget* field)
    {
        for (QObject* c : field->children())
            if (c->objectName() == QLatin1String("FieldHooks"))
                if (auto* h = dynamic_cast<FieldHooks*>(c))
                    return h;
        return new FieldHooks(field);
    }

    enum class Mark { None, EnterOnly, EnterAndLeave };
    Mark mark = Mark::None;
    std::vector<std::function<void()>> got, lost;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* field = static_cast<QWidget*>(o);
        if (e->type() == QEvent::FocusIn) {
            // The first focus a window gives on showing comes with the activation reason too.
            if (inside_)
                return false;
            inside_ = true;
            if (mark != Mark::None)
                SetFocusColour(field);
            for (const auto& h : std::vector(got))
                h();
        } else if (e->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(e)->reason();
            if (!inside_)
                return false;
            if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
                return false;
            inside_ = false;
            if (mark == Mark::EnterAndLeave)
                SetWindowColour(field);
            for (const auto& h : std::vector(lost))
                h();
        }
        return false;
    }

public:
    // The window closed: the field is left without LostFocus, and entered afresh when the
    // window shows again.
    void windowHidden(QWidget* field)
    {
        if (!inside_)
            return;
        inside_ = false;
        if (mark == Mark::EnterAndLeave)
            SetWindowColour(field);
    }

private:
    bool inside_ = false;
};

struct NamedKey {
    const char* name;
    Qt::Key key;
};

const NamedKey namedKeys[] = {
    {"TAB", Qt::Key_Tab},          {"ENTER", Qt::Key_Return},   {"ESC", Qt::Key_Escape},
    {"ESCAPE", Qt::Key_Escape},    {"BACKSPACE", Qt::Key_Backspace}, {"BS", Qt::Key_Backspace},
    {"BKSP", Qt::Key_Backspace},   {"DEL", Qt::Key_Delete},     {"DELETE", Qt::Key_Delete},
    {"INS", Qt::Key_Insert},       {"INSERT", Qt::Key_Insert},  {"HOME", Qt::Key_Home},
    {"END", Qt::Key_End},          {"LEFT", Qt::Key_Left},      {"RIGHT", Qt::Key_Right},
    {"UP", Qt::Key_Up},            {"DOWN", Qt::Key_Down},      {"PGUP", Qt::Key_PageUp},
    {"PGDN", Qt::Key_PageDown},
};

QString keyText(int key)
{
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Escape: return QString(QChar(27));
    case Qt::Key_Backspace: return QString(QChar(8));
    case Qt::Key_Tab: return QStringLiteral("\t");
    default: return {};
    }
}

// Qt's key codes of the Latin-1 characters are their capitals' code points.
int charKey(QChar c)
{
    const QChar u = c.toUpper();
    return u.unicode() >= 0x20 && u.unicode() <= 0xFF ? u.unicode() : 0;
}

void sendKey(QWidget* target, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    if (!target)
        return;
    if (key == Qt::Key_Tab && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
        // Tab goes to the window, which moves the focus along its tab order, so that a
        // multi-line edit with the focus is left rather than given a tab character.
        QWidget* window = target->window();
        const bool back = mods & Qt::ShiftModifier;
        QKeyEvent press(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, mods);
        QCoreApplication::sendEvent(window, &press);
        return;
    }
    QPointer<QWidget> guard(target);
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(target, &press);
    if (!guard)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(target, &release);
}

void sendKeys(QWidget* target, const QString& keys)
{
    Qt::KeyboardModifiers mods;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const QChar c = keys.at(i);
        if (c == u'+') { mods |= Qt::ShiftModifier; continue; }
        if (c == u'^') { mods |= Qt::ControlModifier; continue; }
        if (c == u'%') { mods |= Qt::AltModifier; continue; }
        if (c == u'~') {
            sendKey(target, Qt::Key_Return, mods, keyText(Qt::Key_Return));
            mods = {};
            continue;
        }
        if (c == u'{') {
            // "{}}" names the closing brace itself.
            qsizetype close = keys.indexOf(u'}', i + 2);
            if (close < 0)
                close = keys.size();
            QString inner = keys.mid(i + 1, close - i - 1);
            i = close;
            int repeat = 1;
            const qsizetype space = inner.lastIndexOf(u' ');
            if (space > 0) {
                bool ok = false;
                const int n = inner.mid(space + 1).toInt(&ok);
                if (ok && n >= 0) {
                    repeat = n;
                    inner = inner.left(space);
                }
            }
            int key = 0;
            QString text;
            const QString upper = inner.toUpper();
            for (const NamedKey& k : namedKeys)
                if (upper == QLatin1String(k.name))
                    key = k.key;
            if (!key && upper.size() >= 2 && upper.at(0) == u'F') {
                bool ok = false;
                const int n = upper.mid(1).toInt(&ok);
                if (ok && n >= 1 && n <= 24)
                    key = Qt::Key_F1 + n - 1;
            }
            if (key) {
                text = keyText(key);
            } else if (inner.size() == 1) {
                key = charKey(inner.at(0));
                text = inner;
            }
            for (int n = 0; n < repeat; ++n)
                sendKey(target, key, mods, text);
            mods = {};
            continue;
        }
        sendKey(target, charKey(c), mods, QString(c));
        mods = {};
    }
}

// A date box takes a typed digit only into a part of the date (day, month, year) that is
// selected or still has room. A click leaves the caret inside a full part ("14|/12/2026"),
// where every digit is refused and only the arrow keys change the date; Tab, by contrast,
// selects the first part. So a click picks a part too: the first click since the box got the
// focus (by a click, Tab, or as the window's first field) selects the day, so that the whole
// date can be typed as after Tab; a further click selects the part clicked, to retype it.
// Text selected by dragging stays selected.
const char* const kDataAindaSemClique = "nordelixDataAindaSemClique";

// Digits typed in a row into a date box, whatever part each one went to.
const char* const kDigitosDaData = "nordelixDigitosDaData";
// The same row as typed, separators included ("31/12/26").
const char* const kTextoDaData = "nordelixTextoDaData";
// The row began at the day: it is a whole date, not a part retyped alone.
const char* const kDataDesdeODia = "nordelixDataDesdeODia";
// The box's date when that row began, given back when the whole date typed is no date.
const char* const kDataAntesDosDigitos = "nordelixDataAntesDosDigitos";

void EsqueceDigitos(QDateTimeEdit* data)
{
    data->setProperty(kDigitosDaData, QString());
    data->setProperty(kTextoDaData, QString());
}

void DataFocada(QDateTimeEdit* data)
{
    data->setProperty(kDataAindaSemClique, true);
    EsqueceDigitos(data);
}

// The box's date parts without separators ("ddMMyyyy"), when it shows a date and nothing else.
QString FormatoSoDigitos(const QDateTimeEdit* data)
{
    if (data->displayedSections() & QDateTimeEdit::TimeSections_Mask)
        return {};
    QString formato = data->displayFormat();
    formato.removeIf([](QChar c) { return !c.isLetter(); });
    return formato.size() == 8 ? formato : QString();
}

// The date the row typed means, read as every date box reads a typed date; a date that is none,
// or outside the box's range, gives the date held before back and says so, naming the box.
bool PoeDataDigitada(QDateTimeEdit* data, const QString& digitado)
{
    const auto d = vb::DataDigitada(digitado, clk::Date());
    if (d && *d >= data->minimumDate() && *d <= data->maximumDate()) {
        data->setDate(*d);
        data->setSelectedSection(data->sectionAt(data->sectionCount() - 1));
        return true;
    }
    data->setDate(data->property(kDataAntesDosDigitos).toDate());
    data->setSelectedSection(data->sectionAt(0));
    campos::DataInvalida(data, digitado);
    return false;
}

// The row typed ends (the box is left, Enter or Tab): four or six digits, or a date with its
// separators, typed from the day on are the date a clerk means by them ("3112", "311226",
// "31/12/26"), which the box's own parts would take with the old year. One or two digits are
// the day retyped alone, and a row begun at another part is that part: the box keeps them.
// False when what was typed is no date (said, naming the box).
bool FimDaData(QDateTimeEdit* data)
{
    const QString texto = data->property(kTextoDaData).toString();
    const QString digitos = data->property(kDigitosDaData).toString();
    EsqueceDigitos(data);
    if (texto.isEmpty() || !data->property(kDataDesdeODia).toBool() || FormatoSoDigitos(data).isEmpty() ||
        data->isReadOnly())
        return true;
    if (texto == digitos && digitos.size() <= 2)
        return true;
    return PoeDataDigitada(data, texto);
}

// A whole date typed in a row is that date, wherever the caret stood when the row began: a
// part picked by a click and then typed over would otherwise take the digits of the other parts
// too (the year receiving "0312...") and Tab would put the old date back without a word. Each
// digit goes to the box as usual; the eighth sets the date typed, or says that it is none.
bool DigitoNaData(QDateTimeEdit* data, QKeyEvent* e)
{
    const QString formato = FormatoSoDigitos(data);
    if (formato.isEmpty() || data->isReadOnly())
        return false;
    const QString texto = e->text();
    const bool semModificador = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const bool digito = texto.size() == 1 && texto.at(0).isDigit() && semModificador;
    const bool separador = texto.size() == 1 && QStringLiteral("/.-").contains(texto.at(0)) && semModificador;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Tab ||
        e->key() == Qt::Key_Backtab) {
        FimDaData(data);
        return false;
    }
    QString digitos = data->property(kDigitosDaData).toString();
    QString linha = data->property(kTextoDaData).toString();
    if (separador && !linha.isEmpty()) {
        data->setProperty(kTextoDaData, linha + texto);
        return false;
    }
    if (!digito) {
        if (!texto.isEmpty() || e->key() == Qt::Key_Backspace || e->key() == Qt::Key_Delete ||
            (e->key() >= Qt::Key_Home && e->key() <= Qt::Key_PageDown))
            EsqueceDigitos(data);
        return false;
    }
    if (digitos.isEmpty()) {
        data->setProperty(kDataAntesDosDigitos, data->date());
        data->setProperty(kDataDesdeODia, data->currentSectionIndex() <= 0);
        linha.clear();
    }
    digitos += texto;
    linha += texto;
    if (digitos.size() < 8) {
        data->setProperty(kDigitosDaData, digitos);
        data->setProperty(kTextoDaData, linha);
        return false;
    }
    EsqueceDigitos(data);
    PoeDataDigitada(data, digitos);
    return true;
}

// A key that starts an action rather than typing into the box: a function key, Enter, Esc, or
// a key held with Ctrl or Alt (a shortcut, a menu's letter).
bool TeclaDeAcao(const QKeyEvent* e)
{
    const int k = e->key();
    return (k >= Qt::Key_F1 && k <= Qt::Key_F35) || k == Qt::Key_Return || k == Qt::Key_Enter ||
           k == Qt::Key_Escape || (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// What the clerk typed into a box that reads it on leaving (a date typed in a row, the text of a
// number or date box) is taken as leaving the box takes it, the focus staying where it is.
// False when it is refused (said, naming the box): the action it would start does not start.
bool TomaDigitacao(QWidget* caixa);

// A key whose shortcut was held back because the box refused what was typed: the key press that
// follows is held back too, so that the window's own handling of the key does not act either.
struct TeclaRecusada {
    QPointer<QWidget> caixa;
    int tecla = 0;
} teclaRecusada;

bool TomaDigitacao(QWidget* caixa)
{
    for (QWidget* w = caixa; w && !w->isWindow(); w = w->parentWidget()) {
        auto* numero = qobject_cast<QAbstractSpinBox*>(w);
        if (!numero)
            continue;
        auto* data = qobject_cast<QDateTimeEdit*>(numero);
        if (data && !FimDaData(data))
            return false;
        if (!numero->isReadOnly())
            numero->interpretText();
        return true;
    }
    return true;
}

// After the click on the box's text has been handled (the caret placed, a drag ended).
void DataClicada(QDateTimeEdit* data, QLineEdit* texto)
{
    QMetaObject::invokeMethod(
        data,
        [data, texto = QPointer<QLineEdit>(texto)] {
            const bool primeiro = data->property(kDataAindaSemClique).toBool();
            data->setProperty(kDataAindaSemClique, false);
            if (!texto || !data->hasFocus() || texto->hasSelectedText() || data->sectionCount() == 0)
                return;
            data->setSelectedSection(primeiro ? data->sectionAt(0) : data->currentSection());
        },
        Qt::QueuedConnection);
}

// A list or a number box (dates included) changes with the wheel only while it holds the
// focus: a pointer crossing it as the clerk scrolls the window must not change its value
// unnoticed. The wheel never gives it the focus either.
bool ControleDeRoda(const QObject* o)
{
    return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o);
}

// The wheel over such a box without the focus scrolls the area around it, as over any other
// control; true when the event was taken from the box.
bool RodaSemFoco(QWidget* w, QWheelEvent* e)
{
    QWidget* controle = w;
    while (controle && !controle->isWindow() && !ControleDeRoda(controle))
        controle = controle->parentWidget();
    if (!controle || !ControleDeRoda(controle) || controle->hasFocus())
        return false;
    for (QWidget* p = controle->parentWidget(); p; p = p->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(p);
        if (!area)
            continue;
        QWidget* vista = area->viewport();
        QWheelEvent rolagem(vista->mapFromGlobal(e->globalPosition()), e->globalPosition(), e->pixelDelta(),
                            e->angleDelta(), e->buttons(), e->modifiers(), e->phase(), e->inverted(), e->source(),
                            e->pointingDevice());
        QCoreApplication::sendEvent(vista, &rolagem);
        break;
    }
    return true;
}

}  // namespace

// A window of its own on the screen (a main window, a dialog), not a popup list or a tip.
static bool JanelaDeTela(const QWidget* w)
{
    return w->isWindow() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog);
}
static void MantemNaTelaDepois(QWidget* janela, bool soBarraDeTitulo);

// One application-wide filter gives each window the first look at its keys (VB's KeyPreview),
// keeps push buttons from becoming default on their own, lets every date box take the date
// typed after a click, keeps the wheel from changing lists and number boxes it crosses, and
// keeps every window whole on its screen.
class FormKeyFilter : public QObject {
public:
    explicit FormKeyFilter(QObject* parent) : QObject(parent) {}

    static void ensureInstalled()
    {
        static QPointer<FormKeyFilter> filter;
        if (filter && filter->parent() == qApp)
            return;
        if (!qApp)
            return;
        filter = new FormKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            if (e == replayed || !o->isWidgetType())
                return false;
            auto* w = static_cast<QWidget*>(o);
            QWidget* window = w->window();
            QWidget* focus = window->focusWidget();
            // Only the first receiver: the control with the focus, or the window without one.
            if (w != focus && !(focus == nullptr && w == window))
                return false;
            // Whatever the key starts reads what the box with the focus holds as typed.
            const bool recusada = teclaRecusada.caixa == w && teclaRecusada.tecla == static_cast<QKeyEvent*>(e)->key();
            teclaRecusada = {};
            if (recusada)
                return true;
            if (focus && TeclaDeAcao(static_cast<QKeyEvent*>(e)) && !TomaDigitacao(focus))
                return true;
            if (FormServices* f = formOf(window))
                if (f->previewKey(w, static_cast<QKeyEvent*>(e)))
                    return true;
            if (auto* data = qobject_cast<QDateTimeEdit*>(w))
                return DigitoNaData(data, static_cast<QKeyEvent*>(e));
        } else if (e->type() == QEvent::ShortcutOverride) {
            // A shortcut (a menu's, an action's) is matched before the key reaches the box.
            if (o->isWidgetType() && o == QApplication::focusWidget() && TeclaDeAcao(static_cast<QKeyEvent*>(e)) &&
                !TomaDigitacao(static_cast<QWidget*>(o))) {
                e->accept();  // the shortcut does not act; the key press that follows is held back
                teclaRecusada = {static_cast<QWidget*>(o), static_cast<QKeyEvent*>(e)->key()};
                return true;
            }
        } else if (e->type() == QEvent::FocusIn) {
            if (auto* pb = qobject_cast<QPushButton*>(o)) {
                if (pb->autoDefault() && formOf(pb->window()))
                    pb->setAutoDefault(false);
            } else if (auto* data = qobject_cast<QDateTimeEdit*>(o)) {
                DataFocada(data);
            }
        } else if (e->type() == QEvent::FocusOut) {
            // Leaving the box ends the row typed, and so does its calendar opening: a day picked
            // there must not be overwritten by the digits typed before.
            if (auto* data = qobject_cast<QDateTimeEdit*>(o))
                FimDaData(data);
        } else if (e->type() == QEvent::Polish) {
            if (ControleDeRoda(o) && static_cast<QWidget*>(o)->focusPolicy() == Qt::WheelFocus)
                static_cast<QWidget*>(o)->setFocusPolicy(Qt::StrongFocus);
        } else if (e->type() == QEvent::Wheel) {
            if (o->isWidgetType())
                return RodaSemFoco(static_cast<QWidget*>(o), static_cast<QWheelEvent*>(e));
        } else if (e->type() == QEvent::MouseButtonPress) {
            // A click elsewhere (a button, a menu, a tool that takes no focus) acts on what the
            // box with the focus holds as typed.
            QWidget* focus = QApplication::focusWidget();
            if (focus && o->isWidgetType() && o != focus && !focus->isAncestorOf(static_cast<QWidget*>(o)) &&
                !TomaDigitacao(focus))
                return true;
            // A click starts a new entry: the digits before it were a part typed alone.
            if (auto* texto = qobject_cast<QLineEdit*>(o))
                if (auto* data = qobject_cast<QDateTimeEdit*>(texto->parentWidget()))
                    EsqueceDigitos(data);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            if (auto* texto = qobject_cast<QLineEdit*>(o))
                if (auto* data = qobject_cast<QDateTimeEdit*>(texto->parentWidget()))
                    if (static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
                        DataClicada(data, texto);
        } else if (e->type() == QEvent::Show || e->type() == QEvent::Resize || e->type() == QEvent::Move) {
            // Any window, shown, grown by its contents or put somewhere by the program, comes
            // whole onto its screen; a window manager's move (also the clerk dragging it) is
            // only kept from putting the title bar above the screen.
            if (o->isWidgetType() && JanelaDeTela(static_cast<QWidget*>(o)))
                MantemNaTelaDepois(static_cast<QWidget*>(o), e->type() == QEvent::Move && e->spontaneous());
        }
        return false;
    }
};

// ---- free helpers

bool AnoAceito(int ano, int anoMinimo)
{
    return ano >= anoMinimo && ano <= clk::Date().year() + 1;
}

namespace campos {

QLineEdit* Caixa(QWidget* pai, const char* nome, int maximo)
{
    auto* c = new QLineEdit(pai);
    c->setObjectName(QString::fromLatin1(nome));
    if (maximo > 0)
        c->setMaxLength(maximo);
    return c;
}

QPushButton* Botao(QWidget* pai, const char* nome, const QString& titulo)
{
    auto* b = BotaoPadrao(pai, nome, titulo);
    b->setAutoDefault(false);
    return b;
}

QPushButton* BotaoPadrao(QWidget* pai, const char* nome, const QString& titulo)
{
    auto* b = new QPushButton(titulo, pai);
    b->setObjectName(QString::fromLatin1(nome));
    return b;
}

void Fone(QLineEdit* caixa)
{
    // Room for every mark around the digits; the digits themselves are counted by the validator.
    static const QRegularExpression fone(
        QStringLiteral("[ ()+./-]*(?:[0-9][ ()+./-]*){0,%1}").arg(kDigitosFone));
    caixa->setMaxLength(kDigitosFone + 10);
    caixa->setValidator(new QRegularExpressionValidator(fone, caixa));
}

namespace {

// Takes what is typed or pasted into a text box but its control characters, each of which
// becomes a blank (a pasted tab stays a gap between words).
class SemControleValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& texto, int&) const override
    {
        for (QChar& c : texto)
            if (c.unicode() < 0x20)
                c = u' ';
        return Acceptable;
    }
};

}  // namespace

void SemControle(QLineEdit* caixa)
{
    if (caixa && !caixa->validator())
        caixa->setValidator(new SemControleValidator(caixa));
}

void SemControleEmTodas(QWidget* janela)
{
    for (QLineEdit* c : janela->findChildren<QLineEdit*>()) {
        // A list's or a number box's own editor keeps the rule of its box.
        if (qobject_cast<QComboBox*>(c->parentWidget()) || qobject_cast<QAbstractSpinBox*>(c->parentWidget()))
            continue;
        if (c->inputMask().isEmpty())
            SemControle(c);
    }
}

QDateEdit* Data(QWidget* pai, const char* nome)
{
    FormKeyFilter::ensureInstalled();  // a whole date typed into it is taken in any window
    auto* d = new QDateEdit(pai);
    d->setObjectName(QString::fromLatin1(nome));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

void DataComBarras(QLineEdit* caixa)
{
    if (const auto d = vb::DataDigitada(caixa->text(), clk::Date()))
        caixa->setText(d->toString(QStringLiteral("dd/MM/yyyy")));
}

std::optional<QDate> LeData(QLineEdit* caixa)
{
    const auto d = vb::DataDigitada(caixa->text(), clk::Date());
    if (!d)
        DataInvalida(caixa, caixa->text().trimmed());
    return d;
}

QString TextoDataInvalida(const QString& caixa, const QString& digitado)
{
    return QStringLiteral("Erro! Data inválida!\r\n") + caixa + QStringLiteral(": ") + digitado.trimmed();
}

void DataInvalida(QWidget* caixa, const QString& digitado)
{
    dlg::MsgBox(TextoDataInvalida(NomeDaCaixa(caixa), digitado), dlg::vbExclamation, dlg::kAtencao);
}

QString TextoHoraInvalida(const QString& caixa, const QString& digitado)
{
    return QStringLiteral("Erro! Hora inválida!\r\n") + caixa + QStringLiteral(": ") + digitado.trimmed();
}

bool FechaEdicao(QAbstractItemView* grade)
{
    // A cell's editor is the widget with the focus inside the grid's viewport.
    QWidget* editor = QApplication::focusWidget();
    if (!grade || !editor || !grade->viewport()->isAncestorOf(editor))
        return false;
    // The view listens to its delegate's signals: they commit and close as the delegate does when
    // the editor is left.
    QAbstractItemDelegate* delegado = grade->itemDelegateForIndex(grade->currentIndex());
    if (!delegado)
        return false;
    emit delegado->commitData(editor);
    emit delegado->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

QString TextoNumeroRecusado(const QString& coluna, int linha, const QString& digitado)
{
    if (digitado.trimmed().isEmpty())
        return QStringLiteral("Informe um valor numérico na coluna \"%1\", linha %2.").arg(coluna).arg(linha);
    return QStringLiteral("Valor numérico inválido na coluna \"%1\", linha %2: %3")
        .arg(coluna)
        .arg(linha)
        .arg(digitado.trimmed());
}

std::optional<double> NumeroDaCelula(const QString& coluna, int linha, const QString& digitado)
{
    if (const auto v = vb::NumeroDigitado(digitado))
        return v;
    dlg::MsgBox(TextoNumeroRecusado(coluna, linha, digitado), dlg::vbExclamation, dlg::kAtencao);
    return std::nullopt;
}

void HoraComDoisPontos(QLineEdit* caixa)
{
    if (const auto h = vb::HoraDigitada(caixa->text()))
        caixa->setText(h->toString(QStringLiteral("HH:mm:ss")));
}

std::optional<QTime> LeHora(QLineEdit* caixa)
{
    const auto h = vb::HoraDigitada(caixa->text());
    if (!h)
        dlg::MsgBox(TextoHoraInvalida(NomeDaCaixa(caixa), caixa->text()), dlg::vbExclamation, dlg::kAtencao);
    return h;
}

QString PeriodoRecusado(const QDate& inicio, const QString& nomeInicio, const QDate& fim, const QString& nomeFim,
                        int anoMinimo)
{
    const int anoMaximo = clk::Date().year() + 1;
    const auto texto = [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    for (const auto& [d, nome] : {std::pair{inicio, nomeInicio}, std::pair{fim, nomeFim}})
        if (!d.isValid() || !AnoAceito(d.year(), anoMinimo))
            return QStringLiteral("Erro! Data fora dos anos aceitos (%1 a %2)!\r\n").arg(anoMinimo).arg(anoMaximo) + nome +
                   QStringLiteral(": ") + texto(d);
    if (fim < inicio)
        return QStringLiteral("Erro! A data final é anterior à inicial!\r\n") + nomeFim + QStringLiteral(": ") + texto(fim) +
               QStringLiteral(" antes de ") + nomeInicio + QStringLiteral(": ") + texto(inicio);
    return {};
}

bool PeriodoValido(QDateEdit* inicio, QDateEdit* fim, int anoMinimo)
{
    const QString recusa = PeriodoRecusado(inicio->date(), NomeDaCaixa(inicio), fim->date(), NomeDaCaixa(fim), anoMinimo);
    if (recusa.isEmpty())
        return true;
    dlg::MsgBox(recusa, dlg::vbExclamation, dlg::kAtencao);
    (AnoAceito(inicio->date().year(), anoMinimo) ? fim : inicio)->setFocus();
    return false;
}

QString NomeDaCaixa(const QWidget* caixa)
{
    for (const QLabel* l : caixa->window()->findChildren<QLabel*>())
        if (l->buddy() == caixa)
            return QString(l->text()).remove(QLatin1Char('&')).trimmed();
    if (!caixa->accessibleName().isEmpty())
        return caixa->accessibleName();
    return caixa->objectName();
}

QScrollArea* Rolavel(QWidget* pagina)
{
    auto* r = new QScrollArea;
    r->setWidgetResizable(true);
    r->setFrameShape(QFrame::NoFrame);
    r->setWidget(pagina);
    return r;
}

void Poe(QGridLayout* g, int linha, int coluna, QLabel* rotulo, QWidget* campo, int largura)
{
    if (!rotulo->buddy())
        rotulo->setBuddy(campo);
    g->addWidget(rotulo, linha * 2, coluna, 1, largura);
    g->addWidget(campo, linha * 2 + 1, coluna, 1, largura);
}

void Poe(QGridLayout* g, int linha, int coluna, const QString& rotulo, QWidget* campo, int largura)
{
    Poe(g, linha, coluna, new QLabel(rotulo), campo, largura);
}

}  // namespace campos

void SetFocusColour(QWidget* field)
{
    if (!field)
        return;
    const QColor c = QColor::fromRgb(FocusBackColour);
    setBackground(field, c, c);
}

void SetWindowColour(QWidget* field)
{
    if (!field)
        return;
    const QPalette system = QApplication::palette(field);
    setBackground(field, system.color(QPalette::Base), system.color(QPalette::Button));
}

void onChange(QLineEdit* field, std::function<void()> handler)
{
    QObject::connect(field, &QLineEdit::textChanged, field, [h = std::move(handler)] { h(); });
}

void onChange(QPlainTextEdit* field, std::function<void()> handler)
{
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [h = std::move(handler)] { h(); });
}

void onChange(QTextEdit* field, std::function<void()> handler)
{
    QObject::connect(field, &QTextEdit::textChanged, field, [h = std::move(handler)] { h(); });
}

void onGotFocus(QWidget* field, std::function<void()> handler)
{
    if (field)
        FieldHooks::of(field)->got.push_back(std::move(handler));
}

void onLostFocus(QWidget* field, std::function<void()> handler)
{
    if (field)
        FieldHooks::of(field)->lost.push_back(std::move(handler));
}

void SendKeysToFocus(const QString& keys, bool wait)
{
    (void)wait;
    QWidget* target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    if (target)
        sendKeys(target, keys);
}

// ---- FormServices

FormServices::FormServices(QWidget* self) : self_(self)
{
    registry().push_back(this);
    FormKeyFilter::ensureInstalled();
}

FormServices::~FormServices()
{
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

bool FormServices::Load()
{
    if (state_ == State::Loaded || loading_)
        return true;
    loading_ = true;
    unloadAfterLoad_ = false;
    activateQueued_ = activateStarted_ = activateDone_ = false;
    Form_Load();
    loading_ = false;
    state_ = State::Loaded;
    if (unloadAfterLoad_) {
        unloadAfterLoad_ = false;
        Unload();
    }
    return state_ == State::Loaded;
}

void FormServices::beforeShow()
{
    if (state_ != State::Loaded && !loading_)
        Load();
}

void FormServices::shown()
{
    if (activateQueued_ || activateStarted_)
        return;
    activateQueued_ = true;
    QTimer::singleShot(0, self_, [this] {
        activateQueued_ = false;
        if (state_ != State::Loaded || activateStarted_ || !self_->isVisible())
            return;
        activateStarted_ = true;
        Form_Activate();
        activateDone_ = true;
    });
}

void FormServices::hidden()
{
    for (QObject* o : self_->findChildren<QObject*>(QStringLiteral("FieldHooks")))
        if (auto* h = dynamic_cast<FieldHooks*>(o)) {
            auto* field = static_cast<QWidget*>(o->parent());  // hooks live on their field
            if (field->window() == self_)
                h->windowHidden(field);
        }
}

bool FormServices::runUnload()
{
    if (unloading_)
        return false;  // Unload from inside Form_Unload: the outer call decides
    if (state_ != State::Loaded) {
        state_ = State::Unloaded;
        return true;
    }
    // Closing acts on what the box with the focus holds as typed, as every other action does; a
    // grid's cell still open goes into its cell, for the window to keep.
    if (QWidget* focus = QApplication::focusWidget(); focus && self_->isAncestorOf(focus)) {
        for (QWidget* w = focus->parentWidget(); w && w != self_; w = w->parentWidget())
            if (auto* grade = qobject_cast<QAbstractItemView*>(w))
                campos::FechaEdicao(grade);
        TomaDigitacao(focus);
    }
    bool cancel = false;
    unloading_ = true;
    Form_Unload(cancel);
    unloading_ = false;
    if (cancel)
        return false;
    state_ = State::Unloaded;
    activateQueued_ = activateStarted_ = activateDone_ = false;
    return true;
}

void FormServices::setUpperCase(QWidget* field, bool on)
{
    std::erase_if(upperFields_, [field](const QPointer<QWidget>& p) { return !p || p == field; });
    if (on && field)
        upperFields_.emplace_back(field);
}

void FormServices::markFocus(QWidget* field, bool restoreOnLeave)
{
    if (!field)
        return;
    FieldHooks::of(field)->mark =
        restoreOnLeave ? FieldHooks::Mark::EnterAndLeave : FieldHooks::Mark::EnterOnly;
}

void FormServices::markFocusAll()
{
    for (QWidget* w : self_->findChildren<QWidget*>()) {
        const bool inner = qobject_cast<QLineEdit*>(w) &&
                           (qobject_cast<QComboBox*>(w->parentWidget()) ||
                            qobject_cast<QAbstractSpinBox*>(w->parentWidget()));
        if (inner)
            continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QTextEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w))
            markFocus(w);
    }
}

bool FormServices::previewKey(QWidget* receiver, QKeyEvent* e)
{
    e->ignore();
    Form_KeyDown(e);
    if (e->isAccepted())
        return true;
    e->accept();

    const int key = e->key();
    const auto mods = e->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (!escCloses_)
            return false;
        Unload();
        return true;
    }
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        if (auto* pb = qobject_cast<QPushButton*>(receiver)) {
            if (pb->isEnabled())
                pb->click();
            return true;
        }
        if (!enterAsTab_ || isMultiLine(receiver))
            return false;
        sendKeys(receiver, QStringLiteral("{TAB}"));
        return true;
    }

    if (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = e->text();
    const QString upper = text.toUpper();
    if (text.isEmpty() || upper == text)
        return false;
    bool wanted = upperAll_;
    for (QWidget* w = receiver; !wanted && w && w != self_; w = w->parentWidget())
        for (const auto& p : upperFields_)
            if (p == w)
                wanted = true;
    if (!wanted)
        return false;
    QKeyEvent capital(e->type(), key, e->modifiers(), upper, e->isAutoRepeat(), e->count());
    const QEvent* outer = replayed;
    replayed = &capital;
    QCoreApplication::sendEvent(receiver, &capital);
    replayed = outer;
    return true;
}

// ---- Form

// A window larger than its screen's free area (a laptop's 1366x768 with a title bar and a
// task bar) is shrunk to fit it when shown. The layout's minimum size still holds: a window
// with more than fits lets its tab pages scroll.
static void CabeNaTela(QWidget* janela)
{
    const QScreen* tela = janela->screen();
    if (!tela)
        return;
    // The available area leaves out the task bar. The frame is known once the window was
    // shown; before that a title bar's height is kept free.
    constexpr int kBarraDeTitulo = 32;
    const QSize moldura = janela->frameGeometry().size() - janela->size();
    const QRect livre = tela->availableGeometry();
    const int largura = std::min(janela->width(), livre.width() - moldura.width());
    const int altura = std::min(janela->height(), livre.height() - std::max(moldura.height(), kBarraDeTitulo));
    if (largura < janela->width() || altura < janela->height())
        janela->resize(largura, altura);
}

// QDialog centres a window on the one that opened it; one larger than its opener would then
// be pushed against the screen's edge, so it is centred on the screen instead.
static void CentraSeMaiorQueOPai(QWidget* janela)
{
    const QWidget* pai = janela->parentWidget() ? janela->parentWidget()->window() : nullptr;
    const QScreen* tela = janela->screen();
    if (!tela || (pai && janela->width() <= pai->width() && janela->height() <= pai->height()))
        return;
    const QRect livre = tela->availableGeometry();
    const QSize tamanho = janela->frameGeometry().size();  // with the title bar once it is known
    janela->move(livre.x() + std::max(0, (livre.width() - tamanho.width()) / 2),
                 livre.y() + std::max(0, (livre.height() - tamanho.height()) / 2));
}

namespace tela {

QRect Encaixa(const QRect& quadro, const QRect& livre)
{
    QRect r(quadro.topLeft(), quadro.size().boundedTo(livre.size()));
    if (r.right() > livre.right())
        r.moveRight(livre.right());
    if (r.bottom() > livre.bottom())
        r.moveBottom(livre.bottom());
    if (r.left() < livre.left())
        r.moveLeft(livre.left());
    if (r.top() < livre.top())
        r.moveTop(livre.top());
    return r;
}

}  // namespace tela

// The whole window, title bar first, inside its screen's free area: a window manager may place
// a new window, or draw a frame larger than was reckoned, so that its title bar (by which it is
// moved) lies above the screen or its foot below it; and a window whose contents grow after it
// was shown (a long message in a label) grows past the screen's edge. Larger than the area, it
// is made as small as the area (as far as its layout lets it); then it is moved inside.
// soBarraDeTitulo: only a title bar above the area is brought down.
static void MantemNaTela(QWidget* janela, bool soBarraDeTitulo = false)
{
    const QScreen* tela = janela->screen();
    if (!tela || !janela->isVisible() || !JanelaDeTela(janela) ||
        (janela->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    const QRect livre = tela->availableGeometry();
    QRect quadro = janela->frameGeometry();
    if (soBarraDeTitulo) {
        if (quadro.top() < livre.top())
            janela->move(quadro.left(), livre.top());
        return;
    }
    const QRect alvo = tela::Encaixa(quadro, livre);
    if (alvo.size() != quadro.size()) {
        janela->resize(alvo.size() - (quadro.size() - janela->size()));
        quadro = janela->frameGeometry();
    }
    const QPoint p = tela::Encaixa(quadro, livre).topLeft();
    if (p != quadro.topLeft())
        janela->move(p);
}

// The same once the event that called for it is over, once however many events call for it.
static void MantemNaTelaDepois(QWidget* janela, bool soBarraDeTitulo)
{
    const char* const pendente = soBarraDeTitulo ? "_telaBarraPendente" : "_telaPendente";
    if (janela->property(pendente).toBool())
        return;
    janela->setProperty(pendente, true);
    QTimer::singleShot(0, janela, [janela, pendente, soBarraDeTitulo] {
        janela->setProperty(pendente, false);
        MantemNaTela(janela, soBarraDeTitulo);
    });
}

// A window opened by a key or a menu belongs in front of the window it was opened from, with
// the keyboard: one without a parent widget is tied to that window (the window manager keeps it
// above it and does not lower it under it), and is raised and made active when it shows.
static void TrazParaAFrente(QWidget* janela, bool antesDeMostrar)
{
    if (antesDeMostrar) {
        QWidget* ativa = QApplication::activeWindow();
        if (!janela->parentWidget() && ativa && ativa != janela && janela->windowHandle() && ativa->windowHandle() &&
            !janela->windowHandle()->transientParent())
            janela->windowHandle()->setTransientParent(ativa->windowHandle());
        return;
    }
    janela->raise();
    janela->activateWindow();
}

Form::Form(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags), FormServices(this) {}

Form::~Form() = default;

void Form::Unload()
{
    done(result());
}

void Form::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        beforeShow();
        if (!isLoaded()) {
            // Unloaded while loading. exec() would wait for ever on a window that never
            // shows, so it is shown and closed at once.
            QDialog::setVisible(true);
            QTimer::singleShot(0, this, [this] { QDialog::setVisible(false); });
            return;
        }
    }
    QDialog::setVisible(visible);
}

void Form::done(int r)
{
    if (loading()) {
        setResult(r);
        requestUnloadAfterLoad();
        return;
    }
    if (!runUnload())
        return;
    QDialog::done(r);
}

void Form::showEvent(QShowEvent* e)
{
    // Enter in a field must not press whichever button came first (see forms.h).
    for (QPushButton* pb : findChildren<QPushButton*>())
        if (pb->window() == this)
            pb->setAutoDefault(false);
    // Placed as the opener left it when it moved the window itself.
    const bool posta = e->spontaneous() || testAttribute(Qt::WA_Moved);
    if (!e->spontaneous()) {
        CabeNaTela(this);
        TrazParaAFrente(this, true);
    }
    QDialog::showEvent(e);  // centres the window on its parent or its screen
    if (!posta)
        CentraSeMaiorQueOPai(this);
    MantemNaTela(this);
    // Once more when the window system has put its frame around it.
    QTimer::singleShot(0, this, [this] { MantemNaTela(this); });
    if (!e->spontaneous()) {
        TrazParaAFrente(this, false);
        shown();
    }
}

void Form::hideEvent(QHideEvent* e)
{
    QDialog::hideEvent(e);
    if (!e->spontaneous())
        hidden();
}

void Form::keyPressEvent(QKeyEvent* e)
{
    // Esc closes only through the service (escCloses); QDialog would reject.
    if (e->key() == Qt::Key_Escape && !(e->modifiers() & ~Qt::KeypadModifier)) {
        e->ignore();
        return;
    }
    QDialog::keyPressEvent(e);
}

// ---- MainForm

MainForm::MainForm(QWidget* parent) : QMainWindow(parent), FormServices(this) {}

MainForm::~MainForm() = default;

void MainForm::Unload()
{
    close();
}

void MainForm::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        beforeShow();
        if (!isLoaded())
            return;
    }
    QMainWindow::setVisible(visible);
}

void MainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!e->spontaneous())
        shown();
}

void MainForm::hideEvent(QHideEvent* e)
{
    QMainWindow::hideEvent(e);
    if (!e->spontaneous())
        hidden();
}

void MainForm::closeEvent(QCloseEvent* e)
{
    if (loading()) {
        requestUnloadAfterLoad();
        e->ignore();
        return;
    }
    if (!runUnload()) {
        e->ignore();
        return;
    }
    QMainWindow::closeEvent(e);
}

// ---- Forms

std::vector<FormServices*> Forms::open()
{
    std::vector<FormServices*> out;
    const auto& r = registry();
    for (auto it = r.rbegin(); it != r.rend(); ++it)
        if (!(*it)->isUnloaded())
            out.push_back(*it);
    return out;
}

std::vector<QWidget*> Forms::all()
{
    std::vector<QWidget*> out;
    for (FormServices* f : open())
        out.push_back(f->widget());
    return out;
}
