// The file-system object the windows use. Paths use '/'; a folder value ends in '/'.
// Every call that takes an existing path finds it without regard to case (Resolve): the
// windows spell one file several ways, and outside programs choose their own case.
#pragma once

#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace fs {

bool FileExists(const QString& path);
bool FolderExists(const QString& path);
// Creates one level: the parent must exist, unless parents is set. True when the folder
// exists afterwards (also when it was already there); false when a file holds the name.
bool CreateFolder(const QString& path, bool parents = false);
// A file only (a folder is refused). force also removes a read-only file; without it a file
// whose owner may not write it is kept. False when nothing was deleted.
bool DeleteFile(const QString& path, bool force = true);
// dst ending in '/' names a folder: the file keeps its name there. The copy lands under a
// temporary name and is renamed into place, so it is never seen half written. It keeps the
// source's permissions and modification time.
bool CopyFile(const QString& src, const QString& dst, bool overwrite = true);
// Many files copied as CopyFile copies each (an existing target is replaced), with the flush to
// disk paid once for the whole batch instead of once per file. A target is whole or as it was,
// whenever the machine stops; a file that could not be copied leaves no temporary behind, and
// the leftovers of a killed batch of this machine (RemoveLeftovers) are removed from each target
// folder before it is written. The answer says, in the order given, whether each was copied
// and reached the drive: where the drive fails a flush, a file is not renamed over its target
// until its own flush succeeded, and one whose folder could not be flushed after the renames is
// not reported copied.
struct FileCopy {
    QString source;
    QString target;
};
QList<bool> CopyFiles(const QList<FileCopy>& copies);

// The progress of a long run of file work on the window's thread, for the window that waits on
// it: while a scope lives, every step such a run takes on this thread (a file CopyFiles writes or
// renames, a document a package looks up) calls its function, which keeps what to show and shows
// it a few times a second (andamento::Periodico). Scopes nest: the innermost takes the steps.
class ProgressScope {
public:
    explicit ProgressScope(std::function<void()> step);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    friend void ProgressStep();
    std::function<void()> step_;
    ProgressScope* outer_;
};
// One step of such a run: nothing without a scope.
void ProgressStep();
// A single call of such a run that may keep the drive busy for seconds (a flush of a month's
// files, the copy of a year's archive, reading it back) with no step of its own: while a scope
// lives it runs on a thread of its own, the calling thread taking steps meanwhile, and errno is
// the work's when it returns; without a scope it runs here. The work touches no window nor
// anything the steps may change.
void RunStepping(const std::function<void()>& work);
// Refuses to replace an existing dst, as the file-system object does. Across file systems
// the file is copied (atomically at dst) and then the source removed.
bool MoveFile(const QString& src, const QString& dst);

// A stamp of what the folder holds, for a reader that keeps what it read there: two stamps of
// a folder are equal only when no name in it was made, removed or renamed between them, by
// this program or any other (a file written in place keeps its name: its end is the reader's
// to judge). Taken before the folder is read. On a drive of this machine the system tells every
// change of a watched folder; on a share, the folder's time tells, once no later change can
// leave it as it is (a clock's tick, two seconds on a drive of whole seconds): until then, and
// for a folder replaced by another, every stamp is new. "" for no folder.
QByteArray FolderStamp(const QString& folder);
// What was made or removed in the folder between two of its stamps (from taken first), in the
// order the system told a watch of a drive of this machine: each name (hidden ones and folders
// too), made (created, renamed or moved in) or removed (deleted, renamed or moved away). Nothing
// when that cannot be told: on a share (no watch tells another workstation's changes), for two
// stamps that are not of one watch of the folder (it was listed anew between them), or when
// more changes were made since from than are kept.
struct FolderChange {
    QString name;
    bool made = false;
    bool folder = false;
};
std::optional<QList<FolderChange>> FolderChanges(const QString& folder, const QByteArray& from, const QByteArray& to);

// Tests: how a folder's listing (kept for the lookups without regard to case) learns of
// changes. watch false keeps every folder by its time alone, as a share is kept, where the
// system tells nothing of another workstation's changes; wholeSeconds reads the folders' times
// as a drive keeping whole seconds (FAT's two) keeps them. Every listing kept is dropped.
void SetFolderCacheTestHook(bool watch, bool wholeSeconds);

// Tests: every flush to the drive this layer makes (a file's fsync, a folder's, a drive's
// syncfs) asks flush first, with its kind and the path flushed (for a drive, a folder of it):
// 0 has it made, an errno has it fail with that error, unmade. An empty function removes it.
enum class Flush { File, Folder, Drive };
void SetFlushTestHook(std::function<int(Flush, const QString&)> flush);

// The path as it exists on disk, each component matched without regard to case (an exact
// match wins). Components from the first that matches nothing on are kept as given, so a
// file about to be created lands in the existing folder; when the first component already
// matches nothing, the input comes back unchanged.
QString Resolve(const QString& path);
// The folder with exactly one trailing '/'; "" stays "" (never the root by accident).
QString Folder(const QString& folder);
// Folder(folder) + name, name's leading separators dropped; an empty folder gives name.
QString Join(const QString& folder, const QString& name);
// '\' becomes '/'; nothing else changes (a drive letter stays).
QString FromWindowsPath(QString path);
// Names (not paths) of the files in folder matching pattern: '*' any run, '?' one character,
// case ignored, "*.*" everything. Hidden files (a leading '.') are left out, which also hides
// the temporary files of atomic writes. Sorted without regard to case.
QStringList ListFiles(const QString& folder, const QString& pattern = QStringLiteral("*"));
bool WildcardMatch(const QString& pattern, const QString& name);

// Every temporary file or folder the program writes, whoever writes it, is named
//   "." + the target's name + ".~nordelix-" + machine + "-" + process + "-" + 6 letters + ".tmp"
// (the machine as 8 hex digits drawn from its identity, the process by its number), so that a
// run killed midway leaves nothing the next run could take for the user's file, or the user's
// file for its own. The leading dot hides it here, and its ending keeps programs that pick up
// files by their ending away from it.
// A name beside target (a path) that no file holds yet; the bytes of the path, or its text.
// Asking for one also has a write past this process's limit on file sizes fail with
// EFBIG, which the writers report naming the limit, instead of ending the process (SIGXFSZ).
QByteArray TempPath(const QByteArray& target);
QString TempPath(const QString& target);
// Whether a name (not a path) is such a temporary, of any machine or process: never a user's
// file, so never packed into a backup nor copied as one.
bool IsTempName(const QByteArray& name);
// Removes path (a folder with what it holds) when its name is a leftover: a temporary of this
// machine whose process has ended. Those of a process still running, or of another machine
// (several workstations share the data folder), stay. True when it was one. A folder (a set-aside
// package of tens of thousands of files) is claimed by a rename under this process's name and
// removed by the removal thread of RenewFolder, outside the caller's wait: it is gone from where
// it lay when this returns, its files a moment later.
bool RemoveLeftover(const QByteArray& path);
// The leftovers lying directly in folder (its text, or the bytes of its path).
void RemoveLeftovers(const QString& folder);
void RemoveLeftovers(const QByteArray& folder);

// Empties a work folder that a package is gathered in again and again, in one step however much
// the last package left: the folder is renamed beside itself under a temporary's name (hidden, on
// its drive, outside the folder, never packed nor copied) and made again, empty. What was set
// aside is removed by a thread of its own, outside the caller's wait; what such a removal left
// when its run ended (closed, killed, the machine stopped) is handed to that thread by the next
// call for the folder. A folder that cannot be renamed (a drive's mount point) is emptied in
// place. True when the folder exists and is empty; otherwise false, with why in error.
bool RenewFolder(const QString& folder, QString* error = nullptr);
// Tests and benches: waits until every removal RenewFolder handed over is done.
void WaitForSetAsideRemovals();

// A package's work folder of one click. Two copies of the program may share a program folder
// (the clerks of one remote-desktop server), and a package gathered in a folder both use takes
// the other's month, or loses its own: each click gathers in a folder of its own, made new
// (atomically, under a temporary's name with this process and a random part: hidden, never
// packed into a backup nor copied) inside folder, which is made when missing. Before it is made,
// this process's earlier click's folder there, what this machine's ended runs left there and
// whatever an older version gathered straight into folder are handed to the removal thread,
// outside the caller's wait. The new folder (ending in '/'), or "" with why in error (a file
// holds folder's name, the drive refuses).
QString NewWorkFolder(const QString& folder, QString* error = nullptr);
// The folder NewWorkFolder last made in folder for this process: its latest click's package,
// which stays until the next click or the end of the run (a mail program may still be reading
// it). "" before the first.
QString LastWorkFolder(const QString& folder);

// For platform code that writes a file that outside programs pick up: a new file under a
// temporary name (TempPath) in the target's folder, then CommitTemp renames it over the target
// (flushed to disk first; keepPermissions keeps those of a file it replaces). On failure the
// temporary file is removed. permissions: of the new file, before the creation mask (0666 as
// QFile makes a new file, unless given).
std::unique_ptr<QFile> OpenTempBeside(const QString& target, QString* error = nullptr,
                                      QFileDevice::Permissions permissions = QFileDevice::Permissions(0x6666));
bool CommitTemp(QFile& temp, const QString& target, QString* error = nullptr,
                bool keepPermissions = true);
// A file to write and read back within one run: made in the temporary folder and its name
// removed at once, so nothing of it outlives the process. nullptr when it cannot be made.
std::unique_ptr<QFile> OpenScratch();

// Files an outside program writes in place (answers, PDFs) can be seen half written: they are
// read only once complete.
// Whether the file exists and ends with `fim`; with ignoreBlanks, trailing blanks and line
// ends are left aside first (an XML answer by its closing root tag, a PDF by "%%EOF"; a text
// answer by "\n" without ignoreBlanks).
bool EndsWith(const QString& path, const QByteArray& fim, bool ignoreBlanks = true);

// Why a file of size bytes cannot be written into folder, said before a byte is written: it is
// larger than the folder's drive takes (4 GiB less a byte on FAT, or less when this process may
// write no larger file). Empty when nothing stops it.
QString TooLargeFor(const QString& folder, quint64 size);
// Why writing a file of size bytes into folder failed, as the user is to read it: the drive is
// full, or the file is larger than the drive takes; empty when neither explains it. error: the
// errno of the write that failed, 0 when it is not known.
QString WriteFailureReason(const QString& folder, int error, quint64 size);
// For a file whose last bytes say nothing: complete once it is not empty and its size and
// modification time are those the previous call saw for that path.
class SteadyFile {
public:
    bool operator()(const QString& path);

private:
    QHash<QString, QPair<qint64, qint64>> seen_;
};

}  // namespace fs
