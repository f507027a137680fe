// The zip wrapper shared by the invoicing program and the backup program: a window binds a
// text box to it once (IniciaZip), and every later packing writes its progress records into
// that box, one whole record per change, in the layout rotinas::CallbackAcao and friends read:
// the latest record a few times a second (the first at once), and the last one when the
// packing ends. Meanwhile the packing lets the event loop run, so its window answers.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class QLabel;
class QLineEdit;
class QWidget;

namespace modaddzip {

// Which program binds the wrapper: the backup program words its failure message shorter.
enum class Programa { Nordelix, Backup };

struct Resultado {
    bool ok = true;
    QString erro;  // for the user, in Portuguese; empty when ok
    explicit operator bool() const { return ok; }
};

// Binds the box that receives the progress records from now on (the last call wins). A box
// that is destroyed later simply receives nothing more. Shows the failure message when the
// zip layer cannot be prepared, and the calling window goes on loading.
void IniciaZip(QWidget* window, QLineEdit* textBox, Programa programa = Programa::Nordelix);

// The two controls of every packing window: the hidden box txtzip that receives the records
// and the progress line lblprogresso ("..." at opening; red, "Arial Narrow" 11.25 pt), which
// never widens its window: a line longer than its width is shown without the middle of the path.
QLineEdit* CriaCaixaZip(QWidget* window);
QLabel* CriaLinhaProgresso(QWidget* window);
// A window's progress line while it gathers a package on its own thread, before the packing
// window shows the zip's: "Aguarde...reunindo informações...", shown and painted at once (clicks
// meanwhile wait). Hidden again by the caller, or once the next modal window is up
// (Reunindo::AteAbrirJanela), so that the line does not stand behind it while the clerk works there.
void MostraReunindo(QLabel* linha);
// While it lives, the gathering's line follows the run: MostraReunindo's text (or the one given)
// with the documents and files gone through so far (fs::ProgressStep), a few times a second, the
// window repainted meanwhile (clicks wait until the gathering is over).
class Reunindo {
public:
    explicit Reunindo(QLabel* linha);
    Reunindo(QLabel* linha, const QString& texto);
    ~Reunindo();
    // The line goes on counting what the next window steps through as it loads (a list of the
    // month's files), and is hidden, counting no more, once a modal window is up.
    void AteAbrirJanela();
    Reunindo(const Reunindo&) = delete;
    Reunindo& operator=(const Reunindo&) = delete;

private:
    struct Estado;
    std::unique_ptr<Estado> estado_;
};

// "Erro inicializando bibliotecas ZIP" + " Código do erro:" + code + " " + description;
// the first part alone for the backup program.
QString MensagemErroInicializacao(int codigo, const QString& descricao, Programa programa);
// That message in a box with only OK, no icon and the program's title.
void MostraErroInicializacao(int codigo, const QString& descricao, Programa programa);

// Packs every file of folder and of its sub-folders at any depth into archive (level 3),
// each entry named by its path below folder (a name that is not UTF-8 by its bytes), and each
// folder with nothing in it as a folder entry. The archive is written whole or not at all: on
// any failure (source folder missing, destination folder missing or not writable, a folder or
// a file that cannot be read, a file written to while it is read, a name with '\') nothing is
// written, an archive already there is left as it was, and the result says why. An archive of the same name is replaced, never added to. The archive
// itself is kept out when it lies inside folder. Paths may use '\' and any case.
Resultado CompactaPasta(const QString& archive, const QString& folder);

// Packs the files that match pattern ("<folder>\\*.*", "<folder>/*.xml") and lie directly in
// its folder, sub-folders left out, into archive, as CompactaPasta packs a folder (level 3,
// written whole or not at all, replaced, itself kept out). The backup program's routine.
Resultado CompactaArquivo(const QString& archive, const QString& pattern);

// "<sub-folder>/*.*" for every sub-folder of folder at any depth, a folder's own sub-folders
// before it, siblings by name. Linked folders are not followed. Yields to the event loop at
// every sub-folder.
QStringList ListaSubPastas(const QString& folder);

}  // namespace modaddzip
