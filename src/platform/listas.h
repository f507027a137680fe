// The file-system list boxes of the windows: the drive list, the folder list and the file
// list, each showing what is on disk at the moment it is refreshed.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <functional>

// A file list box: the files of Path() matching Pattern(), by name, refreshed on demand.
class ListaArquivos : public QListWidget {
    Q_OBJECT
public:
    explicit ListaArquivos(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    void setPath(const QString& pasta)
    {
        path_ = pasta;
        nomes_ = {};
    }
    // The names shown come from nomes (given the pattern) at each refresh, not from a folder of
    // the list's own: a folder whose files have one owner is listed by that owner, and the list
    // only shows its names (Path() stays empty: the list holds no way into the folder).
    void setNomes(std::function<QStringList(const QString& padrao)> nomes)
    {
        path_.clear();
        nomes_ = std::move(nomes);
    }
    QString Pattern() const { return pattern_; }
    void setPattern(const QString& padrao) { pattern_ = padrao; }
    void Refresh();
    int ListCount() const { return count(); }
    QString List(int i) const;
    // Full paths of the listed files.
    QStringList Caminhos() const;

private:
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
    std::function<QStringList(const QString&)> nomes_;
};

// A folder list: the way up ("..") and the sub-folders of Path(); a double-click (or Enter)
// on an entry opens it.
class ListaPastas : public QListWidget {
    Q_OBJECT
public:
    explicit ListaPastas(QWidget* parent = nullptr);
    QString Path() const { return path_; }
    // False, with the list left as it was, when the folder cannot be opened.
    bool setPath(const QString& pasta);
    // The sub-folders shown come from pastas (given where the list stands) at each refresh, not
    // from a folder of the list's own: a folder whose files have one owner is listed by that
    // owner. The list stands at a place named relative to the owner's folder ("" its top,
    // "052024/" one below), walks down and back up to the top, never above it; Path() stays
    // empty (the list holds no way into the folder) and Relativa() says where it stands.
    void setPastas(std::function<QStringList(const QString& relativa)> pastas);
    QString Relativa() const { return relativa_; }
    void Refresh();

signals:
    void Change();

private:
    void abre(const QString& nome);

    QString path_;
    QString relativa_;
    std::function<QStringList(const QString&)> pastas_;
};

// A drive list: the mounted volumes of the workstation, by the folder each is mounted on.
// Choosing one in the list emits Change; setDrive does not, so that the folder list keeps
// the folder its opener set.
class ListaDrives : public QComboBox {
    Q_OBJECT
public:
    explicit ListaDrives(QWidget* parent = nullptr);
    // The root of the chosen drive, ending in '/'.
    QString Drive() const;
    // Chooses the drive that holds path (a path on no volume is listed as its own).
    void setDrive(const QString& path);
    void Refresh();

signals:
    void Change();
};
