#include "platform/listas.h"

#include "platform/fs.h"

#include <QDir>
#include <QSignalBlocker>
#include <QStorageInfo>

ListaArquivos::ListaArquivos(QWidget* parent) : QListWidget(parent)
{
    // One line of one font per file: the list is laid out from the first, not file by file (a
    // month's folder lists tens of thousands).
    setUniformItemSizes(true);
}

void ListaArquivos::Refresh()
{
    clear();
    const QString padrao = pattern_.isEmpty() ? QStringLiteral("*.*") : pattern_;
    if (!nomes_ && (path_.isEmpty() || !fs::FolderExists(path_)))
        return;
    const QStringList nomes = nomes_ ? nomes_(padrao) : fs::ListFiles(fs::Resolve(path_), padrao);
    // Filled a few thousand at a time, a step of a run that follows it taken between.
    constexpr qsizetype kLote = 4096;
    for (qsizetype i = 0; i < nomes.size(); i += kLote) {
        if (i > 0)
            fs::ProgressStep();
        addItems(nomes.mid(i, kLote));
    }
}

QString ListaArquivos::List(int i) const
{
    const QListWidgetItem* it = item(i);
    return it ? it->text() : QString();
}

QStringList ListaArquivos::Caminhos() const
{
    QStringList out;
    if (path_.isEmpty())
        return out;
    const QString pasta = fs::Folder(fs::Resolve(path_));
    for (int i = 0; i < count(); ++i)
        out << pasta + item(i)->text();
    return out;
}

ListaPastas::ListaPastas(QWidget* parent) : QListWidget(parent)
{
    connect(this, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item)
            abre(item->text());
    });
}

void ListaPastas::abre(const QString& nome)
{
    if (pastas_) {
        if (nome == QLatin1String("..")) {
            if (relativa_.isEmpty())
                return;
            QString acima = relativa_;
            acima.chop(1);
            relativa_ = acima.left(acima.lastIndexOf(u'/') + 1);
        } else if (!nome.isEmpty() && !nome.contains(u'/') && !nome.contains(u'\\') && nome != QLatin1String(".")) {
            relativa_ += nome + u'/';
        } else {
            return;
        }
        Refresh();
        emit Change();
        return;
    }
    if (nome == QLatin1String("..")) {
        QDir d(path_);
        if (!d.cdUp())
            return;
        setPath(d.absolutePath());
    } else {
        setPath(path_ + nome);
    }
}

bool ListaPastas::setPath(const QString& pasta)
{
    const QString resolvida = fs::Resolve(fs::FromWindowsPath(pasta));
    if (pasta.trimmed().isEmpty() || !fs::FolderExists(resolvida))
        return false;
    pastas_ = {};
    relativa_.clear();
    path_ = fs::Folder(resolvida);
    Refresh();
    emit Change();
    return true;
}

void ListaPastas::setPastas(std::function<QStringList(const QString& relativa)> pastas)
{
    path_.clear();
    relativa_.clear();
    pastas_ = std::move(pastas);
    Refresh();
    emit Change();
}

void ListaPastas::Refresh()
{
    clear();
    if (pastas_) {
        if (!relativa_.isEmpty())
            addItem(QStringLiteral(".."));
        addItems(pastas_(relativa_));
        return;
    }
    if (path_.isEmpty() || !fs::FolderExists(path_))
        return;
    if (QDir(path_).absolutePath() != QDir::rootPath())
        addItem(QStringLiteral(".."));
    QDir d(path_);
    addItems(d.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase));
}

ListaDrives::ListaDrives(QWidget* parent) : QComboBox(parent)
{
    Refresh();
    connect(this, &QComboBox::activated, this, [this] { emit Change(); });
}

QString ListaDrives::Drive() const
{
    return currentText().isEmpty() ? QString() : fs::Folder(currentText());
}

void ListaDrives::Refresh()
{
    const QString atual = currentText();
    QSignalBlocker bloqueio(this);
    clear();
    QStringList raizes;
    for (const QStorageInfo& v : QStorageInfo::mountedVolumes())
        if (v.isValid() && v.isReady())
            raizes << v.rootPath();
    raizes.removeDuplicates();
    raizes.sort();
    addItems(raizes);
    if (!atual.isEmpty())
        setCurrentIndex(findText(atual));
}

void ListaDrives::setDrive(const QString& path)
{
    const QString p = fs::FromWindowsPath(path);
    const QStorageInfo volume(p);
    QString raiz = volume.isValid() ? volume.rootPath() : p;  // a path of no volume stands for itself
    if (raiz.size() > 1 && raiz.endsWith('/'))
        raiz.chop(1);
    int i = findText(raiz);
    if (i < 0) {
        addItem(raiz);
        i = count() - 1;
    }
    setCurrentIndex(i);
}
