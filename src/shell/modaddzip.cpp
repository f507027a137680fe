#include "shell/modaddzip.h"

#include "platform/andamento.h"
#include "platform/dialogs.h"
#include "platform/fs.h"
#include "platform/zipio.h"
#include "shell/zipwrapper_records.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <functional>

namespace modaddzip {

namespace {

QPointer<QLineEdit> caixaProgresso;

// One change of the box per record: the box fires no change of its own when the record is
// the text it already holds, so it is fired here.
void Entrega(const QString& registro)
{
    QLineEdit* caixa = caixaProgresso.data();
    if (!caixa)
        return;
    if (caixa->text() == registro)
        emit caixa->textChanged(registro);
    else
        caixa->setText(registro);
}

QString Normaliza(const QString& caminho)
{
    return fs::Resolve(fs::FromWindowsPath(caminho));
}

void Percorre(const QString& pasta, QStringList& lista)
{
    const QFileInfoList subpastas =
        QDir(pasta).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                  QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& sub : subpastas) {
        if (sub.isSymLink())  // a linked folder could loop back
            continue;
        QCoreApplication::processEvents();
        const QString caminho = fs::Join(pasta, sub.fileName());
        Percorre(caminho, lista);
        lista << caminho + QStringLiteral("/*.*");
    }
}

Resultado Falha(const QString& erro)
{
    return Resultado{false, erro};
}

// A progress line names whole paths: laid out at its length it would widen the window past
// the screen. It takes the width the window gives and drops the middle of the path, keeping
// the action in front and the percentage at the end; its text stays the whole line.
class LinhaProgresso : public QLabel {
public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override
    {
        return {fontMetrics().horizontalAdvance(QStringLiteral("...")), QLabel::minimumSizeHint().height()};
    }
    QSize sizeHint() const override { return minimumSizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        drawFrame(&p);
        const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
        const QString texto = fontMetrics().elidedText(text(), Qt::ElideMiddle, area.width());
        style()->drawItemText(&p, area, int(QStyle::visualAlignment(layoutDirection(), alignment())), palette(),
                              isEnabled(), texto, foregroundRole());
    }
};

}  // namespace

void IniciaZip(QWidget* window, QLineEdit* textBox, Programa programa)
{
    // libzip is linked in and shows no windows of its own: there is no library to load and
    // no parent window to hand over, so only the box is kept. The failure message stays in
    // MostraErroInicializacao for a zip layer that has to be loaded.
    (void)window;
    (void)programa;
    caixaProgresso = textBox;
}

QLineEdit* CriaCaixaZip(QWidget* window)
{
    auto* caixa = new QLineEdit(window);
    caixa->setObjectName(QStringLiteral("txtzip"));
    caixa->setVisible(false);
    return caixa;
}

QLabel* CriaLinhaProgresso(QWidget* window)
{
    auto* rotulo = new LinhaProgresso(QStringLiteral("..."), window);
    rotulo->setObjectName(QStringLiteral("lblprogresso"));
    QFont fonte(QStringLiteral("Arial Narrow"));
    fonte.setPointSizeF(11.25);
    rotulo->setFont(fonte);
    rotulo->setStyleSheet(QStringLiteral("color: red;"));
    return rotulo;
}

void MostraReunindo(QLabel* linha)
{
    linha->setText(QStringLiteral("Aguarde...reunindo informações..."));
    linha->setVisible(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

struct Reunindo::Estado {
    QPointer<QLabel> linha;
    QString texto;
    qint64 passos = 0;
    bool contando = true;
    andamento::Periodico periodico;
    fs::ProgressScope escopo;
    Estado(QLabel* l, const QString& t)
        : linha(l),
          texto(t),
          periodico(
              [this] {
                  if (linha)
                      linha->setText(texto + u' ' + QString::number(passos));
              },
              nullptr, QEventLoop::ExcludeUserInputEvents),
          escopo([this] {
              if (!contando)
                  return;
              ++passos;
              periodico.Passo();
          })
    {
    }
    // Looked at by the loop's turns, the steps' ones included: the window loading is not up yet.
    // The line's own window may be a modal one itself.
    void esperaJanela()
    {
        const QWidget* m = QApplication::activeModalWidget();
        if (!linha || (m && m->isVisible() && m != linha->window())) {
            contando = false;
            if (linha)
                linha->setVisible(false);
            return;
        }
        QTimer::singleShot(kEsperaJanelaMs, &periodico, [this] { esperaJanela(); });
    }
    static constexpr int kEsperaJanelaMs = 20;
};

Reunindo::Reunindo(QLabel* linha) : Reunindo(linha, QStringLiteral("Aguarde...reunindo informações...")) {}

Reunindo::Reunindo(QLabel* linha, const QString& texto) : estado_(std::make_unique<Estado>(linha, texto))
{
    linha->setText(texto);
    linha->setVisible(true);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

Reunindo::~Reunindo() = default;

void Reunindo::AteAbrirJanela()
{
    estado_->esperaJanela();
}

QString MensagemErroInicializacao(int codigo, const QString& descricao, Programa programa)
{
    const QString texto = QStringLiteral("Erro inicializando bibliotecas ZIP");
    if (programa == Programa::Backup)
        return texto;
    return texto + QStringLiteral(" Código do erro:") + QString::number(codigo) + u' ' + descricao;
}

void MostraErroInicializacao(int codigo, const QString& descricao, Programa programa)
{
    dlg::MsgBox(MensagemErroInicializacao(codigo, descricao, programa), dlg::vbOKOnly);
}

namespace {

// One packing: the checks before the work, which may take long, rather than after it; then
// the archive opened anew (replaced, not added to: an old archive of the same name would keep
// files that are gone), filled by inclui and written whole.
Resultado Empacota(const QString& archive, const QString& pasta,
                   const std::function<bool(zipio::ZipWriter&, const QString&)>& inclui)
{
    if (archive.trimmed().isEmpty())
        return Falha(QStringLiteral("O nome do arquivo zip não foi informado."));
    if (pasta.trimmed().isEmpty())
        return Falha(QStringLiteral("A pasta a compactar não foi informada."));
    const QString origem = fs::Folder(Normaliza(pasta));
    const QString destino = Normaliza(archive);
    if (!QFileInfo(origem).isDir())
        return Falha(QStringLiteral("Pasta %1 não encontrada.").arg(origem));
    const QFileInfo pastaDestino(QFileInfo(destino).absolutePath());
    if (!pastaDestino.isDir())
        return Falha(QStringLiteral("Pasta de destino %1 não encontrada.").arg(pastaDestino.filePath()));
    if (!pastaDestino.isWritable())
        return Falha(QStringLiteral("Sem permissão para gravar na pasta de destino %1.").arg(pastaDestino.filePath()));
    if (QFileInfo(destino).isDir())
        return Falha(QStringLiteral("Já existe uma pasta com o nome do arquivo zip %1.").arg(destino));

    // The box lays its text out at every change and its window repaints the line: for thousands
    // of small files that cost more than the packing. A record is only kept; the box gets the
    // latest a few times a second, the window answering meanwhile, and the last one at the end.
    zipio::ZipProgress ultimo;
    andamento::Periodico entrega(
        [&ultimo] { Entrega(rotinas::MontaRegistroZip(ultimo.action, ultimo.filePath, ultimo.percent)); });
    zipio::ZipWriter zip;
    bool registrou = false;
    zip.progress = [&](const zipio::ZipProgress& p) {
        registrou = true;
        ultimo = p;
        entrega.Passo();
    };
    // Walking years of documents takes seconds before the first file is packed: the window
    // answers meanwhile, its line naming the folder being packed.
    fs::ProgressScope percorrendo([&] {
        if (!registrou)
            ultimo = zipio::ZipProgress{zipio::ActionZipping, origem, 0};
        entrega.Passo();
    });
    const bool feito = zip.Open(destino, false, 3) && inclui(zip, origem) && zip.Close();
    entrega.Mostra();
    if (!feito)
        return Falha(zip.errorText());
    return {};
}

}  // namespace

Resultado CompactaPasta(const QString& archive, const QString& folder)
{
    // The writer walks the tree itself: it lists names that are not UTF-8 and keeps the empty
    // folders, which a listing by folder names would lose.
    return Empacota(archive, folder, [](zipio::ZipWriter& zip, const QString& origem) {
        return zip.AddFolder(origem, QString(), true);
    });
}

Resultado CompactaArquivo(const QString& archive, const QString& pattern)
{
    const QString caminho = fs::FromWindowsPath(pattern.trimmed());
    const qsizetype barra = caminho.lastIndexOf(u'/');
    const QString mascara = caminho.mid(barra + 1);
    // "\*.*" alone (an entry without its folder) names no folder, never the root.
    const QString pasta = barra > 0 && !mascara.isEmpty() ? caminho.left(barra) : QString();
    return Empacota(archive, pasta, [&mascara](zipio::ZipWriter& zip, const QString& origem) {
        return zip.AddFolder(origem, QString(), false, mascara);
    });
}

QStringList ListaSubPastas(const QString& folder)
{
    QStringList lista;
    if (folder.trimmed().isEmpty())
        return lista;
    const QString pasta = fs::Folder(Normaliza(folder));
    if (QFileInfo(pasta).isDir())
        Percorre(pasta, lista);
    return lista;
}

}  // namespace modaddzip
