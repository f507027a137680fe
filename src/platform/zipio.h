// Zip archives over libzip. (The namespace is zipio because libzip owns the name `zip`.)
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace zipio {

enum ZipAction {
    ActionZipping = 12,  // "Zipando": a file is being compressed
    ActionZipped = 13,   // "Zipado": that file is in the archive
    ActionError = 22,    // "Erro": that file could not be read
};

struct ZipProgress {
    int action = 0;
    QString filePath;  // the file on disk
    int percent = 0;   // of the whole job, by bytes
};

// "Zipando", "Zipado", "Erro".
QString ActionText(int action);

// Every entry carries its modification time twice: in UTC seconds (the extended timestamp field,
// from 1970 to 2106) and as the DOS time other readers know (local, two-second steps, 1980-2107).
// A drive that is full, or that cannot take a file the archive's size, is named as the reason;
// one that cannot take what the archive will hold whatever the compression gives, before writing.
// Nothing is written until Close(): it then writes the whole archive to a temporary file
// beside it (fs::TempPath) and renames it into place, so an interrupted run never leaves half
// a zip (and an appended archive keeps its old contents until the new one is complete); what a
// killed run left beside it (RemoveLeftovers) is removed first, and so are the database
// copies a killed run left in the temporary folder. A file that changes while it is
// read is read again (its size, its time, and for one written a moment before, a second read
// of its bytes tell; a file larger than a piece of the archive's work, 1 MiB, is compared by
// the checksum of its first read, and what was written of it is dropped), up to five times;
// one that keeps changing fails the archive, naming it. The compression itself happens inside
// Close(), on every core, which is where the progress records come from; they are given on the
// calling thread, file after file as their data is written: in archive order, save that the
// databases copied on other threads come last, once their copies are ready.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();  // an archive not closed is discarded
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    std::function<void(const ZipProgress&)> progress;

    // append: add to the archive already there (an entry with the same name is replaced).
    // level: 1 (fast) to 9 (small); 0 stores without compression.
    bool Open(const QString& archive, bool append, int level = 3);
    // A database file (SQLite) is packed from a consistent copy made through SQLite, also
    // while other workstations write it.
    bool AddFile(const QString& filePath, const QString& entryName);
    // Entries are entryPrefix + the path below folder, with '/' separators; a name that is not
    // UTF-8 is stored by its bytes, without the UTF-8 flag. Each folder below is an entry of its
    // own, with its time; a link is stored as what it leads to, under its own name. A folder that
    // cannot be read, a link that leads nowhere or back to a folder holding it, what is no file
    // (a pipe, a socket, a device; also one that took a file's name after the listing: it is
    // never waited on), a name with '\' and two files under one entry name fail, naming them.
    // The archive itself is skipped when it lies inside folder, also reached through a link,
    // and so are the journal and log files of the databases it packs, and the program's
    // temporaries (fs::IsTempName), those a killed run left being removed. pattern chooses the
    // files by name ('*' any run, '?' one character, case ignored, "*.*" all).
    bool AddFolder(const QString& folder, const QString& entryPrefix, bool recursive,
                   const QString& pattern = QStringLiteral("*"));
    bool Close();
    QString errorText() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// Whether the time of the regular file open at fd now moves at the next write through a shared
// mapping of it: its dirty pages are written back for that. False where the file system does not
// tell such writes by the time, or the pages could not be written: only its bytes tell then.
bool MappedWritesMoveTime(int fd);

// Tests: called after each read of a file (its path, 1 for the first read, 2 for the next...),
// before the backup checks whether it changed meanwhile; a file larger than a piece is read
// in several, and the function is called after each of them. The sleep before a second read
// is left out while it is set. An empty function removes it.
void SetReadTestHook(std::function<void(const QString&, int)> afterRead);

// Sizes and offsets from which the archive uses ZIP64 records (4 GiB, and 65535 entries, by
// the format): tests lower them to see those records without writing gigabytes. 0 restores.
void SetZip64Limits(quint64 bytes, quint64 entries);

// Removes what killed runs of the program left beside archive (a path), before a file is
// written under that name: the program's temporaries in its folder whose process is gone
// (fs::RemoveLeftovers), and the half archive and half copy older versions left under that
// archive's own name (the name + "." + six letters, "." + the name + "." + up to six hex
// digits + ".tmp") when they hold the start of an archive without its end. A file under
// another name is the user's and stays whatever it holds: older versions' names alone could be
// anyone's. Archive writing calls it for its archive; a copy to a drive for each copy.
void RemoveLeftovers(const QString& archive);

// Whether the restore's target tells names apart by case is found by trying it there; tests,
// which have no FAT drive, give the answer instead. nullopt: tried again.
void SetCaseAnswer(std::optional<bool> tellsApart);

// Opens with consistency checks and reads every entry through, which checks each CRC and
// size; the message names a damaged entry.
bool TestArchive(const QString& path, QString* error = nullptr);
// Entry names in archive order (a name that is not UTF-8 read as Windows-1252); empty when the
// archive cannot be opened.
QStringList ListEntries(const QString& path);
// The restore. Refuses the whole archive, writing nothing, when any entry would land outside
// folder (".." or an absolute path), when a link already stands at an entry's target or at a
// folder between folder and it (the write would land where the link points), when an entry is
// damaged (every entry is read through first, its CRC and size checked), and when two names
// differ only in case where folder does not tell them apart (FAT, exFAT: it is tried there),
// naming the entries; also when a folder stands where a file is to go. Each file is written
// under a temporary name beside its target, and only once all are on disk do they take their
// names, what stood there waiting aside until every one has: a name refused midway (another
// user's file in a shared folder, an immutable file) puts back what was renamed, so a failure
// leaves the tree as it was. Beside a restored database, the journal and write-ahead log
// ("-journal", "-wal", "-shm") already on disk are removed once every file has its name, and
// those in the archive are not restored: rolled into the database at its next opening, they
// would spoil it. A full drive, or a file larger than the drive or this process takes, is
// named. Entries are written as plain files, never as links, with the modification times the
// archive holds; names stored by their bytes come back as those bytes.
// Each step of the restore is noted, before it is taken, in a file that the restore holds locked
// while it runs, kept in the folder ".nordelix-restauracao" of folder: one cut midway (a power
// failure, a kill) is finished, when every file already had its name, or else undone, by
// whoever looks next on that folder (the next start of either program, by any user or
// workstation, the next backup, the next restore), so that it leaves today's tree or the
// backup's, never a mix.
bool ExtractAll(const QString& archive, const QString& folder, QString* error = nullptr);

// Finishes or undoes the restores cut midway whose process is gone, among those into folders
// (or a folder above one of them) and those older releases noted in the user's state folder;
// how many there were. A note this workstation cannot apply (it sees the folder as another,
// or the files it names are not here) is never removed: a start that can apply it still
// will; kept says each one, in the clerk's words.
int FinishCutRestores(const QStringList& folders = {}, QStringList* kept = nullptr);

// Tests: where older releases kept the restores' notes ("" the user's state folder), a step called before
// every change a restore makes once its files are written, and a file system that refuses to
// swap two names (as FAT and exFAT do).
void SetRestoreTestHooks(const QString& notesFolder, std::function<void()> step, bool refuseExchange);

}  // namespace zipio
