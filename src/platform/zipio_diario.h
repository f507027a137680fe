// The note a restore keeps of what it changes on disk, so that a restore cut midway (the
// machine lost power, the process was killed) is finished or undone by whoever looks next: the
// next start of either program, the next backup and the next restore. Internal to zipio.
#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <sys/types.h>

namespace zipio::diario {

// Called before every change the restore makes to the tree once its files are written; tests
// kill the process there, one step after another.
extern std::function<void()> passo;
inline void Passo()
{
    if (passo)
        passo();
}

// One restore's note: a file of its own in the folder kNotas of the folder restored into, beside
// the data it describes, so that a start of either program on that folder finds it, whichever
// user or workstation starts it; locked for as long as the restore runs. What it holds, line by
// line, is written before the change it describes.
class Diario {
public:
    Diario() = default;
    Diario(const Diario&) = delete;
    Diario& operator=(const Diario&) = delete;
    ~Diario();  // a note not removed stays for whoever looks next

    // The note in raiz's folder of notes. False with errno when it cannot be written: the
    // restore must not begin.
    bool Abre(const QByteArray& raiz);
    // A folder the restore made.
    void Pasta(const QByteArray& made);
    // A file written under temp (device and inode tell it from any other) that is to take
    // target's name; what stands there goes to temp (swapped) or to aside.
    void Arquivo(const QByteArray& target, const QByteArray& temp, const QByteArray& aside, dev_t dev, ino_t ino,
                 qint64 mtime);
    // A database's journal or log moved aside once every file has its name.
    void Lado(const QByteArray& sidecar, const QByteArray& aside);
    // On disk before the first name changes. False with errno.
    bool Grava();
    // Every file has its name: from here a cut restore is finished, never undone. False with errno.
    bool Conclui();
    // Through, or undone: the note goes.
    void Remove();

private:
    bool escreve(const QByteArray& linha);
    int fd_ = -1;
    QByteArray raiz_;  // the files are named from here
    QByteArray path_;
    bool ok_ = true;
};

// The folder of notes inside a folder restored into.
inline constexpr char kNotas[] = ".nordelix-restauracao";

// Finishes or undoes every restore whose note is left and whose process is gone, among the
// notes kept in each of pastas or a folder above it (a restore into a folder above it wrote
// there too), and in the user's state folder, where releases before kept them; how many. A note
// that cannot be applied from this workstation stays where it is, and what it is comes in
// *mantidas, to be told.
int ConcluiInterrompidas(const QStringList& pastas = {}, QStringList* mantidas = nullptr);

// Where the notes of older releases were kept; tests give a folder of their own ("" gives back
// the user's state folder).
void SetPasta(const QString& folder);

}  // namespace zipio::diario
