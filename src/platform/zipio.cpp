#include "platform/zipio.h"

#include "platform/db.h"
#include "platform/fs.h"
#include "platform/text.h"
#include "platform/zipio_diario.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QHash>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QScopeGuard>
#include <QtCore/QThread>
#include <algorithm>
#include <chrono>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <dirent.h>
#include <future>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>
#include <linux/magic.h>

namespace zipio {

QString ActionText(int action)
{
    switch (action) {
    case ActionZipping: return QStringLiteral("Zipando");
    case ActionZipped: return QStringLiteral("Zipado");
    case ActionError: return QStringLiteral("Erro");
    default: return {};
    }
}

namespace {

QString LibzipText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

QString OpenErrorText(const QString& path, int code)
{
    switch (code) {
    case ZIP_ER_NOENT: return QStringLiteral("Arquivo %1 não encontrado.").arg(path);
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_MULTIDISK:
        return QStringLiteral("O arquivo %1 não é um arquivo zip válido ou está danificado.").arg(path);
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
        return QStringLiteral("Não foi possível abrir o arquivo %1.").arg(path);
    default:
        return QStringLiteral("Não foi possível abrir o arquivo zip %1: %2").arg(path, LibzipText(code));
    }
}

// '/' separators, relative; empty when the name is unsafe (absolute, drive letter or "..").
QByteArray SafeEntryName(QByteArray name)
{
    name.replace('\\', '/');
    if (name.isEmpty() || name.startsWith('/') || (name.size() >= 2 && name[1] == ':'))
        return {};
    for (qsizetype from = 0; from <= name.size();) {
        qsizetype slash = name.indexOf('/', from);
        if (slash < 0)
            slash = name.size();
        if (slash - from == 2 && name[from] == '.' && name[from + 1] == '.')
            return {};
        from = slash + 1;
    }
    return name;
}

bool IsUtf8(const QByteArray& bytes)
{
    return QUtf8StringView(bytes).isValidUtf8();
}

// A path as the user reads it: each part that is not UTF-8 was written by an older Windows
// program, in its code page.
QString Shown(const QByteArray& path)
{
    if (IsUtf8(path))
        return QString::fromUtf8(path);
    QStringList parts;
    for (const QByteArray& part : path.split('/'))
        parts << (IsUtf8(part) ? QString::fromUtf8(part) : text::DecodeCp1252(part));
    return parts.join(u'/');
}

// Why a name cannot go into the archive, as the user is to read it: error is the errno of the
// call that failed on it, 0 when it is there but is no file (st says what it is).
QString NotPackable(const QByteArray& path, const struct stat& st, int error)
{
    const QString shown = Shown(path);
    if (error == 0) {
        const QString what = S_ISFIFO(st.st_mode)                          ? QStringLiteral("um pipe (FIFO)")
                             : S_ISSOCK(st.st_mode)                        ? QStringLiteral("um socket")
                             : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? QStringLiteral("um dispositivo")
                                                                           : QStringLiteral("um item especial");
        return QStringLiteral("%1 não é um arquivo comum (é %2) e não pode entrar no backup.").arg(shown, what);
    }
    struct stat own {};
    if (error == ENOENT && ::lstat(path.constData(), &own) == 0 && S_ISLNK(own.st_mode)) {
        char target[4096];
        const ssize_t n = ::readlink(path.constData(), target, sizeof target);
        return QStringLiteral("O atalho (link) %1 aponta para %2, que não existe.")
            .arg(shown, n > 0 ? Shown(QByteArray(target, n)) : QStringLiteral("um lugar"));
    }
    switch (error) {
    case ENOENT: return QStringLiteral("Arquivo %1 não encontrado.").arg(shown);
    case EACCES:
    case EPERM: return QStringLiteral("Sem permissão de leitura do arquivo %1.").arg(shown);
    case ELOOP: return QStringLiteral("O atalho (link) %1 leva a um ciclo de atalhos.").arg(shown);
    default:
        return QStringLiteral("Não foi possível ler o arquivo %1: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(error)));
    }
}

bool SameState(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Opens path to read, and tells what it opened by the open file itself: the name may have been
// given to something else since it was listed. Opened without blocking, so that a pipe no
// program writes cannot hold the backup for ever. -1 with errno when it cannot be opened; -1
// with errno 0 when it is no plain file, st saying what it is.
int OpenPlainFile(const QByteArray& path, struct stat& st)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    int error = 0;
    if (::fstat(fd, &st) != 0)
        error = errno;
    else if (S_ISREG(st.st_mode) && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0)
        return fd;  // read as any file is read from here on
    else if (S_ISREG(st.st_mode))
        error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

// The names of a folder as the file system holds them, bytes and all (a name that is not
// UTF-8 is listed too), each with what lstat says of it, in byte order; errno when the folder
// or one of its names cannot be read.
struct Listed {
    QByteArray name;
    struct stat st {};
};
int ListFolder(const QByteArray& folder, std::vector<Listed>& items)
{
    items.clear();
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return errno;
    int error = 0;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(dir);
        if (!item) {
            error = errno;
            break;
        }
        if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
            continue;
        if ((items.size() & 1023) == 1023)
            fs::ProgressStep();  // a month's package is a folder of tens of thousands
        Listed l;
        l.name = QByteArray(item->d_name);
        if (::fstatat(::dirfd(dir), item->d_name, &l.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)  // removed since the listing: nothing to keep
                continue;
            error = errno;
            break;
        }
        items.push_back(std::move(l));
    }
    ::closedir(dir);
    std::sort(items.begin(), items.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
    return error;
}

// A run killed midway leaves its copies of the databases in the temporary folder: the next run
// removes them once their process is gone, and so the folders older versions named
// "nordelix-copias-" + process + "-" + six letters.
const QString kCopiesPrefix = QStringLiteral("nordelix-copias-");

void RemoveStaleCopies()
{
    fs::RemoveLeftovers(QDir::tempPath());
    // The copies of older versions, under a name of their own.
    const QDir temp(QDir::tempPath());
    const QStringList folders =
        temp.entryList({kCopiesPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : folders) {
        bool number = false;
        const pid_t pid = pid_t(name.mid(kCopiesPrefix.size()).section(u'-', 0, 0).toLongLong(&number));
        if (!number || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH)  // alive, or another user's
            continue;
        QDir(temp.filePath(name)).removeRecursively();
    }
}

// A file named as a half archive that holds a whole archive (its end record among its last
// bytes) or no archive at all is the user's ("notas.zip.antigo"): only an empty file or the
// start of an archive without its end is a killed run's. What is no plain file (a pipe, a link)
// is never one.
bool IsHalfArchive(const QByteArray& path)
{
    struct stat own {};
    if (::lstat(path.constData(), &own) != 0 || !S_ISREG(own.st_mode))
        return false;
    struct stat st {};
    const int fd = OpenPlainFile(path, st);
    if (fd < 0)
        return false;
    const auto closing = qScopeGuard([fd] { ::close(fd); });
    if (st.st_size == 0)
        return true;
    char head[4];
    if (::pread(fd, head, sizeof head, 0) != qint64(sizeof head) || std::memcmp(head, "PK\x03\x04", 4) != 0)
        return false;
    const qint64 tail = std::min<qint64>(st.st_size, 22 + 0xFFFF);  // the end record and its comment
    QByteArray bytes(tail, Qt::Uninitialized);
    return ::pread(fd, bytes.data(), size_t(tail), st.st_size - tail) == tail && !bytes.contains(QByteArray("PK\x05\x06", 4));
}

}  // namespace

void RemoveLeftovers(const QString& archive)
{
    const QFileInfo target(archive);
    const QString folder = target.absolutePath();
    fs::RemoveLeftovers(folder);
    // Older versions named their half archives after the target and six letters, and the
    // copies they made beside their targets "." + target + "." + up to six hex digits + ".tmp".
    // Such a name alone could be the user's: only one beside the file about to be written under
    // that very name, and only the start of an archive without its end, goes.
    const QString name = QRegularExpression::escape(target.fileName());
    const QRegularExpression older(QStringLiteral("^(%1\\.[A-Za-z0-9]{6}|\\.%1\\.[0-9a-fA-F]{1,6}\\.tmp)$").arg(name));
    const QByteArray dir = QFile::encodeName(folder) + '/';
    // The folder may be a month's package of tens of thousands of files: read by the names alone,
    // only those that begin as such a name looked at, a step taken now and then.
    const QByteArray alvo = QFile::encodeName(target.fileName());
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    std::vector<QByteArray> velhas;
    qint64 vistos = 0;
    while (const dirent* item = ::readdir(d)) {
        if ((++vistos & 1023) == 0)
            fs::ProgressStep();
        const QByteArray other(item->d_name);
        if ((other.startsWith(alvo) || (other.startsWith('.') && other.mid(1).startsWith(alvo))) &&
            older.match(QFile::decodeName(other)).hasMatch())
            velhas.push_back(dir + other);
    }
    ::closedir(d);
    for (const QByteArray& path : velhas) {
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && S_ISREG(st.st_mode) && IsHalfArchive(path))
            ::unlink(path.constData());
    }
}

namespace {

// An entry's name as the disk is to hold it. A name written on Unix without the UTF-8 flag is
// the bytes its disk held (a name that is not UTF-8, stored as it was); other programs write
// such names in the DOS code page, which libzip converts.
QByteArray NameOnDisk(zip_t* za, zip_uint64_t i)
{
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
    if (!raw)
        return {};
    const QByteArray bytes(raw);
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (IsUtf8(bytes)
        || (zip_file_get_external_attributes(za, i, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX))
        return bytes;
    return QByteArray(zip_get_name(za, i, 0));
}

// The journal or write-ahead log beside a database: the database is packed from a consistent
// copy, and a stale journal restored beside that copy would be rolled back into it.
bool DatabaseSidecar(const QByteArray& path)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (path.endsWith(suffix))
            return IsUtf8(path) && db::EhBancoSqlite(QString::fromUtf8(path.chopped(qstrlen(suffix))));
    return false;
}

// The databases this process holds connections to, known by device and inode: comparing those
// with what the listing gave costs nothing, where resolving each file's path would cost a call
// per folder above it.
struct HeldDatabase {
    dev_t device;
    ino_t inode;
    QString path;  // as the connection opened it
};
using HeldDatabases = std::vector<HeldDatabase>;

HeldDatabases FindHeldDatabases()
{
    HeldDatabases held;
    for (const QString& path : db::BancosEmUso()) {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) == 0)
            held.push_back({st.st_dev, st.st_ino, path});
    }
    return held;
}

const HeldDatabase* HeldAs(const HeldDatabases& held, const struct stat& st)
{
    for (const HeldDatabase& h : held)
        if (h.device == st.st_dev && h.inode == st.st_ino)
            return &h;
    return nullptr;
}

// How a file goes into the archive, told before any of it is read.
enum class SourceKind { Unreadable, Plain, Database };

// A database this process holds is never opened here: closing any descriptor of it would drop
// the locks its connection holds. Any other file is opened once, which tells whether it can be
// read, and its first bytes tell whether it is a database.
// error: the errno of a file that cannot be read, 0 when what stands under the name now is no
// file (st then says what it is).
SourceKind Classify(const QByteArray& path, struct stat& st, const HeldDatabases& held, int& error)
{
    if (HeldAs(held, st))
        return SourceKind::Database;
    struct stat opened {};
    const int fd = OpenPlainFile(path, opened);
    if (fd < 0) {
        error = errno;
        if (error == 0)
            st = opened;
        return SourceKind::Unreadable;
    }
    char head[16];
    ssize_t n = 0;
    do
        n = ::pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    const int readError = errno;
    ::close(fd);
    if (n < 0) {
        error = readError;
        return SourceKind::Unreadable;
    }
    return IsUtf8(path) && db::CabecalhoSqlite(QByteArray::fromRawData(head, qsizetype(n))) ? SourceKind::Database
                                                                                          : SourceKind::Plain;
}

// work(0) to work(count - 1), each once, on every core, the calling thread among them; on fewer
// threads when the system gives fewer, on the calling thread alone when it gives none.
void OnEveryCore(size_t count, const std::function<void(size_t)>& work)
{
    constexpr size_t kBatch = 32;
    std::atomic<size_t> next{0};
    auto run = [&] {
        for (size_t from; (from = next.fetch_add(kBatch)) < count;)
            for (size_t i = from; i < std::min(count, from + kBatch); ++i)
                work(i);
    };
    const size_t wanted = std::min<size_t>(size_t(std::max(1, QThread::idealThreadCount())), (count + kBatch - 1) / kBatch);
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < wanted; ++i) {
        try {
            helpers.emplace_back(run);
        } catch (const std::system_error&) {
            break;
        }
    }
    run();
    for (std::thread& t : helpers)
        t.join();
}

zip_uint32_t UnixAttributes(const struct stat& st, bool dir)
{
    return (zip_uint32_t(dir ? S_IFDIR : S_IFREG) | zip_uint32_t(st.st_mode & 0777)) << 16;
}

// From these on a size, an offset or the number of entries no longer fits the classic fields
// of the format and goes in its ZIP64 records.
quint64 zip64Bytes = 0xFFFFFFFFu;
quint64 zip64Entries = 0xFFFFu;

// A file is compressed in pieces of this size, each on whichever core is free: a data folder
// is often one big database beside many small files. Each piece starts from the last 32 KiB
// of the piece before, so the archive is hardly bigger than with one stream per file.
constexpr qint64 kPiece = qint64(1) << 20;
constexpr qint64 kWindow = 32 * 1024;

void Le16(QByteArray& b, quint64 v)
{
    b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void Le32(QByteArray& b, quint64 v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, (v >> 16) & 0xFFFF);
}

void Le64(QByteArray& b, quint64 v)
{
    Le32(b, v & 0xFFFFFFFFu);
    Le32(b, v >> 32);
}

// Date in the high half, time in the low, in local time as other zip programs read it. By the
// C library: a conversion through QDateTime for each of tens of thousands of files showed in
// the profile of the listing.
quint32 DosTime(time_t when)
{
    struct tm t {};
    if (!::localtime_r(&when, &t) || t.tm_year + 1900 < 1980)
        return (1u << 21 | 1u << 16);
    if (t.tm_year + 1900 > 1980 + 127)  // the last moment the format holds, 2107-12-31 23:59:58
        return 127u << 25 | 12u << 21 | 31u << 16 | 23u << 11 | 59u << 5 | 29u;
    return quint32(t.tm_year + 1900 - 1980) << 25 | quint32(t.tm_mon + 1) << 21 | quint32(t.tm_mday) << 16
           | quint32(t.tm_hour) << 11 | quint32(t.tm_min) << 5 | quint32(t.tm_sec / 2);
}

// Bit 11 says the name is UTF-8; a plain ASCII name goes without it, as other zip programs
// write it, and so does a name that is not UTF-8: its bytes are kept as the disk holds them.
quint16 NameFlags(const QByteArray& name)
{
    for (const char c : name)
        if (uchar(c) >= 0x80)
            return IsUtf8(name) ? 1u << 11 : 0;
    return 0;
}

// The extended timestamp field ("UT") other zip programs write and read: the modification time
// in UTC seconds, to the second, where the DOS time beside it is local time in two-second steps
// from 1980 to 2107. Its four bytes are read as unsigned by most readers, so it is written for
// 1970-01-01 to 2106-02-07 06:28:15 UTC; outside that the DOS time alone holds the time, clamped.
constexpr quint16 kUnixTimeField = 0x5455;

void UnixTimeField(QByteArray& extra, qint64 when)
{
    if (when < 0 || when > qint64(0xFFFFFFFFu))
        return;
    Le16(extra, kUnixTimeField);
    Le16(extra, 5);
    extra.append(char(1));  // the modification time alone
    Le32(extra, quint64(when));
}

// An entry's modification time: its "UT" field when it has one, else its DOS time (which
// libzip reads as local time). A value with the top bit set is a time before 1970 written as
// signed by some programs, unless the DOS time says it is past 2038 (as other readers take it).
time_t EntryTime(zip_t* za, zip_uint64_t index, const zip_stat_t& st)
{
    for (const zip_flags_t where : {zip_flags_t(ZIP_FL_CENTRAL), zip_flags_t(ZIP_FL_LOCAL)}) {
        zip_uint16_t length = 0;
        const zip_uint8_t* ut = zip_file_extra_field_get_by_id(za, index, kUnixTimeField, 0, &length, where);
        if (!ut || length < 5 || !(ut[0] & 1))
            continue;
        const qint64 when = qint64(ut[1]) | qint64(ut[2]) << 8 | qint64(ut[3]) << 16 | qint64(ut[4]) << 24;
        const bool before2038 = (st.valid & ZIP_STAT_MTIME) && st.mtime < time_t(2114380800);  // 2037-01-01
        return time_t(when >= qint64(0x80000000u) && before2038 ? when - (qint64(1) << 32) : when);
    }
    return st.mtime;
}

// A buffer taken once and filled again and again, never cleared: fresh or cleared memory for
// every file showed in the profile as much as the compression itself.
struct RawBytes {
    std::unique_ptr<char[]> data;
    qint64 size = 0, capacity = 0;

    void Reserve(qint64 n)  // the contents are lost
    {
        if (n > capacity) {
            data = std::make_unique_for_overwrite<char[]>(size_t(n));
            capacity = n;
        }
        size = 0;
    }
    void Grow(qint64 n)  // the contents are kept
    {
        if (n <= capacity)
            return;
        auto bigger = std::make_unique_for_overwrite<char[]>(size_t(n));
        if (size > 0)
            std::memcpy(bigger.get(), data.get(), size_t(size));
        data = std::move(bigger);
        capacity = n;
    }
};

// A stretch of one entry's data within a piece.
struct Part {
    int entry = -1;
    bool first = false, last = false;
    bool store = false;  // copied as it is: no compression, or an entry kept from the archive
    qint64 at = 0;       // in the piece's input: the window of the part before (dict bytes), then the data
    qint64 dict = 0;
    qint64 length = 0;   // of the data
    qint64 outAt = 0, outSize = 0;
    quint32 crc = 0;     // of the data
    // The file read in several pieces changed while it was read: what was written of its
    // entry is dropped, and its next part starts it again. Carries no data.
    bool retry = false;
};

// Up to a megabyte of input, read by the writing thread, compressed by a worker and written
// back in the entries' order: a piece of a big file, or many small files together, so that
// handing work over costs little beside the work.
struct Piece {
    std::vector<Part> parts;
    RawBytes in, out;
    bool ready = false, failed = false;
};

// Worker threads that compress pieces, each with one deflate state kept from piece to piece.
class Compressors {
public:
    // Fewer workers when the system refuses more threads; std::system_error when it refuses
    // every one.
    Compressors(int level, int threads) : level_(level)
    {
        for (int i = 0; i < threads; ++i) {
            try {
                threads_.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
                if (threads_.empty())
                    throw;
                break;
            }
        }
    }
    ~Compressors()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    Compressors(const Compressors&) = delete;
    Compressors& operator=(const Compressors&) = delete;

    void Submit(Piece* p)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(p);
        }
        work_.notify_one();
    }
    void Wait(const Piece* p)
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [p] { return p->ready; });
    }

private:
    void Run()
    {
        z_stream z{};
        const bool deflating = level_ > 0;
        const bool ok = !deflating || deflateInit2(&z, level_, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        for (;;) {
            Piece* p = nullptr;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_)
                    break;
                p = queue_.front();
                queue_.pop_front();
            }
            const bool done = ok && Compress(z, *p);
            {
                std::lock_guard lock(mutex_);
                p->failed = !done;
                p->ready = true;
            }
            done_.notify_all();
        }
        if (deflating && ok)
            deflateEnd(&z);
    }

    bool Compress(z_stream& z, Piece& p) const
    {
        p.out.size = 0;
        for (Part& part : p.parts) {
            auto* data = reinterpret_cast<Bytef*>(p.in.data.get() + part.at + part.dict);
            part.crc = quint32(crc32_z(0, data, size_t(part.length)));
            part.outAt = p.out.size;
            if (part.store) {
                p.out.Grow(p.out.size + part.length);
                std::memcpy(p.out.data.get() + p.out.size, data, size_t(part.length));
                p.out.size += part.length;
            } else if (!Deflate(z, p, part, data)) {
                return false;
            }
            part.outSize = p.out.size - part.outAt;
        }
        return true;
    }

    static bool Deflate(z_stream& z, Piece& p, const Part& part, Bytef* data)
    {
        if (deflateReset(&z) != Z_OK)
            return false;
        if (part.dict > 0
            && deflateSetDictionary(&z, reinterpret_cast<Bytef*>(p.in.data.get() + part.at), uInt(part.dict)) != Z_OK)
            return false;
        p.out.Grow(p.out.size + qint64(deflateBound(&z, uLong(part.length))) + 64);
        z.next_in = data;
        z.avail_in = uInt(part.length);
        // A part before an entry's last ends on a byte boundary without closing the stream, so
        // the next part's output follows it directly.
        const int flush = part.last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            if (p.out.size == p.out.capacity)
                p.out.Grow(p.out.capacity * 2);
            z.next_out = reinterpret_cast<Bytef*>(p.out.data.get() + p.out.size);
            z.avail_out = uInt(p.out.capacity - p.out.size);
            const int rc = deflate(&z, flush);
            p.out.size = p.out.capacity - z.avail_out;
            if (rc == Z_STREAM_END)
                return true;
            if (rc != Z_OK && rc != Z_BUF_ERROR)
                return false;
            if (!part.last && z.avail_in == 0 && z.avail_out > 0)
                return true;
        }
    }

    const int level_;
    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::deque<Piece*> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace

// The folder of a run's database copies, in the temporary folder, named as every temporary is
// (a killed run's is removed by the next one) and removed with what it holds when the run ends.
class CopiesFolder {
public:
    CopiesFolder() = default;
    CopiesFolder(const CopiesFolder&) = delete;
    CopiesFolder& operator=(const CopiesFolder&) = delete;
    ~CopiesFolder()
    {
        if (!path_.isEmpty())
            QDir(path_).removeRecursively();
    }
    // Made at the first call; empty when it cannot be made.
    const QString& Path()
    {
        for (int attempt = 0; path_.isEmpty() && attempt < 100; ++attempt) {
            const QString path = fs::TempPath(QDir::tempPath() + QStringLiteral("/nordelix-copias"));
            if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
                path_ = path;
            else if (errno != EEXIST)
                break;
        }
        return path_;
    }

private:
    QString path_;
};

// The copies of the databases, made on a few threads while the rest of the folder is gathered
// and compressed. A thread per database would, in a big data folder, ask for more threads than
// the system gives.
class CopyPool {
public:
    explicit CopyPool(int threads) : max_(std::max(1, threads)) {}
    ~CopyPool()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        work_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }
    CopyPool(const CopyPool&) = delete;
    CopyPool& operator=(const CopyPool&) = delete;

    // std::system_error when no thread could be started to make the copy.
    std::future<QString> Submit(std::function<QString()> job)
    {
        std::packaged_task<QString()> task(std::move(job));
        std::future<QString> result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(task));
        }
        if (int(threads_.size()) < max_) {
            try {
                threads_.emplace_back([this] { Run(); });
            } catch (const std::system_error&) {
                if (threads_.empty()) {
                    std::lock_guard lock(mutex_);
                    queue_.clear();
                    throw;
                }
            }
        }
        work_.notify_one();
        return result;
    }

private:
    void Run()
    {
        for (;;) {
            std::packaged_task<QString()> task;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (stop_)
                    return;
                task = std::move(queue_.front());
                queue_.pop_front();
            }
            task();
        }
    }

    const int max_;
    std::mutex mutex_;
    std::condition_variable work_;
    std::deque<std::packaged_task<QString()>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

namespace {

// A file is read again this many times when it changed while it was read, before the backup
// gives up on it.
constexpr int kReadTries = 5;
// A file written this recently may have been written in the same tick of the file system's
// clock as it was read: its size and time then stay as they were, and only its bytes tell.
constexpr qint64 kFreshNs = 2'000'000'000;
// What a second read waits for a writer that is half-way through the file.
constexpr int kSecondReadWaitMs = 10;

std::function<void(const QString&, int)>& AfterReadHook()
{
    static std::function<void(const QString&, int)> hook;
    return hook;
}

bool WrittenJustNow(const struct stat& st)
{
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const qint64 nowNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
    const qint64 mtimeNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return nowNs - mtimeNs < kFreshNs;
}

}  // namespace

bool MappedWritesMoveTime(int fd)
{
    // A program writing through a shared mapping moves the file's time only when it touches a
    // page the system has written back since (the page is then write-protected again). Pages
    // already dirty take writes silently until the flusher takes them: up to
    // vm.dirty_expire_centisecs plus vm.dirty_writeback_centisecs (35 s by default), with no
    // bound at all when the periodic writeback is off or under load. Writing the file's dirty
    // pages back here closes that window at the cost of a look at the page cache when none is
    // dirty, where reading every file written in the last 35 s twice would cost a second read
    // and still miss the other cases. Only file systems whose mapped writes go through the
    // page-writable fault that stamps the time are trusted; on the others (tmpfs never writes
    // back, FUSE and network file systems keep their own times) the bytes alone tell.
    struct statfs fsInfo {};
    if (::fstatfs(fd, &fsInfo) != 0)
        return false;
    switch (static_cast<unsigned long>(fsInfo.f_type)) {
    case EXT4_SUPER_MAGIC:  // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
        break;
    default:
        return false;
    }
    for (;;) {
        if (::sync_file_range(fd, 0, 0,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
            == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

namespace {

// Whether the file open at fd still holds exactly the n bytes at data, read again from its start.
bool SameBytesAgain(int fd, const char* data, qint64 n, std::vector<char>& scratch)
{
    scratch.resize(size_t(n) + 1);
    qint64 got = 0;
    while (got <= n) {
        const ssize_t r = ::pread(fd, scratch.data() + got, size_t(n + 1 - got), off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        got += r;
    }
    return got == n && std::memcmp(scratch.data(), data, size_t(n)) == 0;
}

// Whether the file open at fd, read again from its start a piece at a time, still holds n bytes
// whose CRC-32 is crc: a file too big to keep twice in memory is compared by its checksum.
bool SameChecksumAgain(int fd, qint64 n, quint32 crc, std::vector<char>& scratch)
{
    scratch.resize(size_t(kPiece));
    qint64 got = 0;
    uLong again = crc32_z(0, nullptr, 0);
    for (;;) {
        const ssize_t r = ::pread(fd, scratch.data(), scratch.size(), off_t(got));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        again = crc32_z(again, reinterpret_cast<const Bytef*>(scratch.data()), size_t(r));
        got += r;
        if (got > n)
            return false;
    }
    return got == n && quint32(again) == crc;
}

}  // namespace

void SetReadTestHook(std::function<void(const QString&, int)> afterRead)
{
    AfterReadHook() = std::move(afterRead);
}

void SetZip64Limits(quint64 bytes, quint64 entries)
{
    zip64Bytes = bytes ? std::min<quint64>(bytes, 0xFFFFFFFFu) : 0xFFFFFFFFu;
    zip64Entries = entries ? std::min<quint64>(entries, 0xFFFFu) : 0xFFFFu;
}

struct ZipWriter::Impl {
    struct Entry {
        QByteArray name;        // UTF-8, or the bytes of a name that is not; a folder's ends in '/'
        QString shown;          // the file the progress records name; empty for a folder
        QByteArray source;      // the file read: the file itself or its database's copy
        bool copied = false;    // the source is the database's copy
        std::future<QString> copy;  // the database's copy, while it is being made
        qint64 size = 0;        // when added, for the progress
        qint64 mtime = 0;       // seconds since 1970, UTC
        quint32 dosTime = 0;    // the same in local time, for readers that know no other
        void Stamp(qint64 when)
        {
            mtime = when;
            dosTime = DosTime(time_t(when));
        }
        quint32 attributes = 0;
        // An entry of the archive appended to, copied as it is stored there.
        zip_int64_t kept = -1;
        quint16 method = 0;
        quint32 crc = 0;
        qint64 packed = 0;
    };
    // What an entry became in the archive.
    struct Written {
        quint64 offset = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 size = 0, packed = 0;
        bool zip64 = false;  // the local header carries its sizes in a ZIP64 field
    };

    ZipWriter* owner = nullptr;
    bool open = false;
    zip_t* old = nullptr;  // the archive appended to
    QString archive;
    int level = 3;
    QString error;
    std::vector<Entry> entries;
    QHash<QByteArray, int> byName;
    qint64 totalBytes = 0, doneBytes = 0;
    int totalFiles = 0, doneFiles = 0;
    CopiesFolder copies;  // consistent copies of databases in use
    std::unique_ptr<CopyPool> copying;

    ~Impl() { Reset(); }

    void Reset()
    {
        if (old)
            zip_discard(old);
        old = nullptr;
        open = false;
        copying.reset();
        entries.clear();
        byName.clear();
        totalBytes = doneBytes = 0;
        totalFiles = doneFiles = 0;
    }

    // An entry of the archive appended to is replaced in its place by one of the same name. Two
    // files of this run under one name would lose one of them: that fails.
    bool Add(Entry e)
    {
        const auto at = byName.constFind(e.name);
        if (at == byName.cend()) {
            byName.insert(e.name, int(entries.size()));
            entries.push_back(std::move(e));
            return true;
        }
        Entry& before = entries[size_t(*at)];
        if (before.kept < 0) {
            if (before.shown.isEmpty() && e.shown.isEmpty())
                return true;  // the same folder twice
            Fail(QStringLiteral("Os arquivos %1 e %2 teriam o mesmo nome (%3) no zip.")
                     .arg(before.shown, e.shown, Shown(e.name)),
                 e.shown);
            return false;
        }
        before = std::move(e);
        return true;
    }

    // heldAs: the path of the connection this process holds to the database, when it holds one.
    bool AddSource(const QByteArray& path, const QByteArray& name, const struct stat& st, SourceKind kind,
                   const QString& heldAs);

    int Percent() const
    {
        if (totalBytes > 0)
            return int(doneBytes * 100 / totalBytes);
        return totalFiles > 0 ? doneFiles * 100 / totalFiles : 100;
    }

    void Report(int action, const QString& path)
    {
        if (owner->progress)
            owner->progress(ZipProgress{action, path, Percent()});
    }

    void Fail(const QString& text, const QString& path = {})
    {
        error = text;
        if (!path.isEmpty())
            Report(ActionError, path);
    }

    bool WriteArchive();
};

namespace {

QByteArray LocalHeader(const ZipWriter::Impl::Entry& e, const ZipWriter::Impl::Written& w)
{
    QByteArray extra;
    if (w.zip64) {
        Le16(extra, 0x0001);
        Le16(extra, 16);
        Le64(extra, w.size);
        Le64(extra, w.packed);
    }
    UnixTimeField(extra, e.mtime);
    QByteArray h;
    h.reserve(30 + e.name.size() + extra.size());
    Le32(h, 0x04034b50);
    Le16(h, w.zip64 ? 45 : 20);
    Le16(h, NameFlags(e.name));
    Le16(h, w.method);
    Le32(h, e.dosTime);
    Le32(h, w.crc);
    Le32(h, w.zip64 ? 0xFFFFFFFFu : w.packed);
    Le32(h, w.zip64 ? 0xFFFFFFFFu : w.size);
    Le16(h, quint64(e.name.size()));
    Le16(h, quint64(extra.size()));
    h += e.name;
    h += extra;
    return h;
}

void CentralRecord(QByteArray& c, const ZipWriter::Impl::Entry& e, const ZipWriter::Impl::Written& w)
{
    const bool farOffset = w.offset >= zip64Bytes;
    QByteArray zip64;
    if (w.zip64) {
        Le64(zip64, w.size);
        Le64(zip64, w.packed);
    }
    if (farOffset)
        Le64(zip64, w.offset);
    QByteArray extra;
    if (!zip64.isEmpty()) {
        Le16(extra, 0x0001);
        Le16(extra, quint64(zip64.size()));
        extra += zip64;
    }
    UnixTimeField(extra, e.mtime);
    Le32(c, 0x02014b50);
    Le16(c, 3 << 8 | 45);  // made on Unix, so that the attributes are read as its modes
    Le16(c, w.zip64 || farOffset ? 45 : 20);
    Le16(c, NameFlags(e.name));
    Le16(c, w.method);
    Le32(c, e.dosTime);
    Le32(c, w.crc);
    Le32(c, w.zip64 ? 0xFFFFFFFFu : w.packed);
    Le32(c, w.zip64 ? 0xFFFFFFFFu : w.size);
    Le16(c, quint64(e.name.size()));
    Le16(c, quint64(extra.size()));
    Le16(c, 0);  // comment
    Le16(c, 0);  // disk
    Le16(c, 0);  // internal attributes
    Le32(c, e.attributes);
    Le32(c, farOffset ? 0xFFFFFFFFu : w.offset);
    c += e.name;
    c += extra;
}

// Reads up to n bytes, fewer only at the end of the file; -1 on an error.
qint64 ReadFully(int fd, zip_file_t* kept, char* to, qint64 n)
{
    qint64 got = 0;
    while (got < n) {
        const qint64 r = kept ? qint64(zip_fread(kept, to + got, zip_uint64_t(n - got)))
                              : qint64(::read(fd, to + got, size_t(n - got)));
        if (r < 0 && !kept && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

}  // namespace

// The writing thread reads every file in order and hands it on in pieces; workers compress the
// pieces on the other cores; the writing thread writes them back in order as they are ready.
// The pieces in flight are bounded, so memory stays small whatever the size of the files.
bool ZipWriter::Impl::WriteArchive()
{
    const QString folder = QFileInfo(archive).absolutePath();
    int writeError = 0;  // errno of the write that failed
    quint64 failedAt = 0;  // the size the archive was to reach by it
    QFile* archiveFile = nullptr;
    // The drive says why, when it does: full, or unable to hold a file that large.
    auto failWrite = [&] {
        if (archiveFile && archiveFile->error() == QFileDevice::ResourceError)
            writeError = ENOSPC;
        const QString why = fs::WriteFailureReason(folder, writeError, failedAt);
        Fail(why.isEmpty() ? QStringLiteral("Não foi possível gravar o arquivo zip %1.").arg(archive)
                           : QStringLiteral("Não foi possível gravar o arquivo zip %1: %2.").arg(archive, why));
        return false;
    };
    // What will be written whatever the compression gives: an archive that cannot fit is
    // refused before a byte is written, not after an hour of writing.
    quint64 least = 22;
    for (const Entry& e : entries) {
        least += 76 + 2 * quint64(e.name.size());  // the local header and the central record
        if (e.kept >= 0)
            least += quint64(e.packed);
        else if (level == 0 && !e.name.endsWith('/'))
            least += quint64(e.size);
    }
    if (const QString why = fs::TooLargeFor(folder, least); !why.isEmpty()) {
        Fail(QStringLiteral("Não foi possível gravar o arquivo zip %1: ele terá ao menos %2 bytes, e %3.")
                 .arg(archive)
                 .arg(least)
                 .arg(why));
        return false;
    }
    RemoveLeftovers(archive);
    // Written under a temporary name beside the archive, which it takes only once whole.
    const std::unique_ptr<QFile> temp = fs::OpenTempBeside(archive);
    if (!temp) {
        writeError = errno;
        return failWrite();
    }
    QFile& file = *temp;
    archiveFile = &file;
    auto discard = qScopeGuard([&file] {
        file.close();
        file.remove();
    });
    quint64 pos = 0;
    auto put = [&](const char* data, qint64 n) {
        if (n > 0 && file.write(data, n) != n) {
            writeError = errno;
            failedAt = pos + quint64(n);
            return false;
        }
        pos += quint64(n);
        return true;
    };

    const int threads = std::max(1, QThread::idealThreadCount());
    // Enough pieces to keep every worker busy while the writing thread reads and writes;
    // their buffers are taken once and serve the whole archive.
    const size_t maxPieces = size_t(3 * threads + 2);
    std::deque<std::unique_ptr<Piece>> pending;
    std::vector<std::unique_ptr<Piece>> spare;
    std::optional<Compressors> pool;  // after the pieces: stopped before they are freed
    try {
        pool.emplace(level, threads);
    } catch (const std::system_error& x) {
        Fail(QStringLiteral("Não foi possível gravar o arquivo zip %1: o sistema não criou as tarefas de compactação (%2).")
                 .arg(archive, QString::fromLocal8Bit(x.what())));
        return false;
    }

    // Reading side. The databases copied on the pool's threads are read last: their copies are
    // made meanwhile, and no core waits for them while there is other work. The central
    // directory keeps the entries' own order.
    std::vector<size_t> order;
    order.reserve(entries.size());
    for (const bool copied : {false, true})
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].copy.valid() == copied)
                order.push_back(i);
    size_t next = 0;  // in order, the entry to read next
    int fd = -1;
    zip_file_t* keptFile = nullptr;
    qint64 left = 0;  // of the entry being read
    struct stat opened {};  // the file being read, as it was when opened
    int readTries = 0;      // of the file being read, those that found it changing
    // Written a moment before it was opened, the file is read a second time once read: its
    // size and time may not tell a writing in the same tick. One read in several pieces is
    // compared by the checksum of what the first read found.
    bool readTwice = false;
    uLong readCrc = 0;
    std::vector<char> secondRead;
    bool firstPart = true;
    RawBytes window;
    window.Reserve(kWindow);
    std::vector<qint64> readSize(entries.size(), 0);
    auto closeSource = [&] {
        if (fd >= 0)
            ::close(fd);
        if (keptFile)
            zip_fclose(keptFile);
        fd = -1;
        keptFile = nullptr;
    };

    // Writing side.
    std::vector<Written> written(entries.size());
    Written w;
    quint64 headerAt = 0;
    int readAgain = -1;  // the entry whose file is being written again, said once

    // Fills a piece with the next entries' data, up to its size.
    auto readPiece = [&]() -> bool {
        std::unique_ptr<Piece> p;
        if (!spare.empty()) {
            p = std::move(spare.back());
            spare.pop_back();
        } else {
            p = std::make_unique<Piece>();
            p->in.Reserve(kPiece + kWindow);
            p->out.Reserve(kPiece + kPiece / 8);
        }
        p->ready = p->failed = false;
        p->parts.clear();
        p->in.size = p->out.size = 0;
        while (next < entries.size() && p->in.size < kPiece) {
            Entry& e = entries[order[next]];
            const bool folder = e.name.endsWith('/') && e.kept < 0;
            if (firstPart && !folder) {
                // A piece holds a hundred small files, each opened and read, on a busy drive
                // for seconds: the window answers between them.
                fs::ProgressStep();
                if (e.kept >= 0) {
                    keptFile = zip_fopen_index(old, zip_uint64_t(e.kept), ZIP_FL_COMPRESSED);
                    if (!keptFile) {
                        Fail(QStringLiteral("O arquivo %1 está danificado em \"%2\": %3")
                                 .arg(archive, Shown(e.name), QString::fromUtf8(zip_strerror(old))));
                        return false;
                    }
                    left = e.packed;
                } else {
                    if (e.copy.valid()) {
                        try {
                            // A large database takes seconds to copy: its window answers meanwhile.
                            while (e.copy.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
                                fs::ProgressStep();
                            const QString copy = e.copy.get();
                            if (!copy.isEmpty()) {
                                e.source = QFile::encodeName(copy);
                                e.copied = true;
                            }
                        } catch (const db::DbError& x) {
                            Fail(QStringLiteral("Não foi possível copiar o banco de dados %1: %2").arg(e.shown, x.message()),
                                 e.shown);
                            return false;
                        } catch (const std::exception& x) {
                            Fail(QStringLiteral("Não foi possível copiar o banco de dados %1: %2")
                                     .arg(e.shown, QString::fromLocal8Bit(x.what())),
                                 e.shown);
                            return false;
                        }
                    }
                    // Also what took the file's name since it was listed: a pipe is refused,
                    // not waited on.
                    fd = OpenPlainFile(e.source, opened);
                    if (fd < 0) {
                        const int error = errno;
                        closeSource();
                        Fail(e.copied ? QStringLiteral("Não foi possível ler o arquivo %1.").arg(e.shown)
                                      : NotPackable(e.source, opened, error),
                             e.shown);
                        return false;
                    }
                    left = opened.st_size;
                    // A file that fits in a piece is read into one, whole: should it change
                    // while it is read, it is read again in the same place.
                    if (!e.copied && left <= kPiece && left > kPiece - p->in.size) {
                        closeSource();
                        break;
                    }
                    if (!e.copied)  // the time of what is read
                        e.Stamp(opened.st_mtim.tv_sec);
                    // The pages are written back after the time was taken: a mapped write
                    // between the two moves it, and is read again, as one after them.
                    readTwice = !e.copied && (WrittenJustNow(opened) || !MappedWritesMoveTime(fd));
                    readCrc = crc32_z(0, nullptr, 0);
                }
                readSize[order[next]] = left;
                fs::ProgressStep();  // a file opened: thousands of small ones fill a piece
            }
            Part part;
            part.entry = int(order[next]);
            part.first = firstPart;
            part.at = p->in.size;
            const bool deflating = e.kept < 0 && level > 0;
            if (!folder) {
                if (deflating && !firstPart) {
                    part.dict = window.size;
                    std::memcpy(p->in.data.get() + part.at, window.data.get(), size_t(window.size));
                }
                const qint64 want = std::min(left, kPiece - part.at);
                const qint64 got = ReadFully(fd, keptFile, p->in.data.get() + part.at + part.dict, want);
                if (got < 0 || (e.kept >= 0 && got < want)) {
                    closeSource();
                    if (e.kept >= 0)
                        Fail(QStringLiteral("O arquivo %1 está danificado em \"%2\".").arg(archive, Shown(e.name)));
                    else
                        Fail(QStringLiteral("Não foi possível ler o arquivo %1.").arg(e.shown), e.shown);
                    return false;
                }
                part.length = got;
                left -= got;
                part.last = got < want || left == 0;
                const char* read = p->in.data.get() + part.at + part.dict;
                if (e.kept < 0 && !e.copied) {
                    if (readTwice && !(part.first && part.last))
                        readCrc = crc32_z(readCrc, reinterpret_cast<const Bytef*>(read), size_t(got));
                    if (AfterReadHook())
                        AfterReadHook()(QFile::decodeName(e.source), readTries + 1);
                }
                // Written to while it was read, the file would be stored torn: neither what it
                // was nor what it became.
                struct stat now {};
                if (part.last && e.kept < 0) {
                    bool changed = got < want || ::fstat(fd, &now) != 0 || !SameState(opened, now);
                    // Written in the clock's tick it was read in, the file keeps its size and
                    // time: a second read, a moment later, tells.
                    if (!changed && readTwice) {
                        if (kSecondReadWaitMs > 0 && !AfterReadHook())
                            std::this_thread::sleep_for(std::chrono::milliseconds(kSecondReadWaitMs));
                        const bool same = part.first ? SameBytesAgain(fd, read, got, secondRead)
                                                     : SameChecksumAgain(fd, readSize[order[next]], quint32(readCrc),
                                                                         secondRead);
                        changed = !same || ::fstat(fd, &now) != 0 || !SameState(opened, now);
                    }
                    if (changed && !e.copied && ++readTries < kReadTries) {
                        closeSource();
                        if (part.first)
                            continue;  // read again from its start, in the same place
                        // Its first pieces are already on their way: the writer drops what it
                        // wrote of them when it meets this part, and the file is read again
                        // from its start right after it.
                        part.retry = true;
                        part.length = part.dict = 0;
                        part.last = false;
                        part.store = true;
                        p->in.size = part.at;
                        p->parts.push_back(part);
                        firstPart = true;
                        continue;
                    }
                    if (changed) {
                        closeSource();
                        Fail(!e.copied
                                 ? QStringLiteral("O arquivo %1 mudou a cada uma das %2 leituras do backup: outro "
                                                  "programa continua a gravá-lo. Feche o programa que o usa e faça o "
                                                  "backup de novo.")
                                       .arg(e.shown)
                                       .arg(kReadTries)
                                 : QStringLiteral("O arquivo %1 foi alterado enquanto era lido para o backup. Feche o "
                                                  "programa que o usa e faça o backup de novo.")
                                       .arg(e.shown),
                             e.shown);
                        return false;
                    }
                    readTries = 0;
                }
            } else {
                part.last = true;
            }
            part.store = !deflating || (part.first && part.last && part.length == 0);
            p->in.size = part.at + part.dict + part.length;
            if (deflating && !part.last) {
                window.size = std::min(kWindow, part.dict + part.length);
                std::memcpy(window.data.get(), p->in.data.get() + p->in.size - window.size, size_t(window.size));
            }
            if (part.last) {
                closeSource();
                ++next;
            }
            firstPart = part.last;
            p->parts.push_back(part);
            if (!part.last)
                break;  // the piece is full
        }
        Piece* raw = p.get();
        pending.push_back(std::move(p));
        pool->Submit(raw);
        return true;
    };

    auto writePart = [&](const Piece& p, const Part& part) -> bool {
        const Entry& e = entries[size_t(part.entry)];
        const bool isFile = e.kept < 0 && !e.name.endsWith('/');
        if (part.retry) {
            // What was written of the entry is dropped: the next part writes it again whole.
            if (!file.seek(qint64(w.offset)) || !file.resize(qint64(w.offset)))
                return failWrite();
            pos = w.offset;
            readAgain = part.entry;
            return true;
        }
        if (part.first) {
            w = Written{};
            w.offset = pos;
            if (e.kept >= 0) {
                w.method = e.method;
                w.crc = e.crc;
                w.size = quint64(e.size);
                w.packed = quint64(e.packed);
                w.zip64 = w.size >= zip64Bytes || w.packed >= zip64Bytes;
            } else if (isFile) {
                const qint64 n = readSize[size_t(part.entry)];
                // Room for what compression may add to data that does not compress.
                w.zip64 = quint64(n + n / 128 + 1024) >= zip64Bytes;
                w.method = part.store ? 0 : 8;
                if (part.entry != readAgain)
                    Report(ActionZipping, e.shown);
            }
            headerAt = pos;
        }
        if (isFile) {
            w.crc = part.first ? part.crc : quint32(crc32_combine(w.crc, part.crc, z_off_t(part.length)));
            w.size += quint64(part.length);
            w.packed += quint64(part.outSize);
        }
        if (part.first) {
            // An entry of one part is at hand whole and its header goes out right; a longer
            // one's header is written again once its last part is.
            const QByteArray h = LocalHeader(e, w);
            if (!put(h.constData(), h.size()))
                return failWrite();
        }
        if (!put(p.out.data.get() + part.outAt, part.outSize))
            return failWrite();
        if (part.last) {
            if (!w.zip64 && (w.size >= zip64Bytes || w.packed >= zip64Bytes)) {
                Fail(QStringLiteral("Não foi possível gravar o arquivo zip %1: o arquivo %2 mudou de tamanho durante a cópia.")
                         .arg(archive, e.shown),
                     e.shown);
                return false;
            }
            if (!part.first) {
                const QByteArray h = LocalHeader(e, w);
                if (!file.seek(qint64(headerAt)) || file.write(h) != h.size() || !file.seek(qint64(pos)))
                    return failWrite();
            }
            written[size_t(part.entry)] = w;
            if (isFile) {
                doneBytes += e.size;
                doneFiles++;
                Report(ActionZipped, e.shown);
            }
        }
        return true;
    };

    auto writePiece = [&]() -> bool {
        Piece& p = *pending.front();
        pool->Wait(&p);
        if (p.failed) {
            const QString& shown = entries[size_t(p.parts.front().entry)].shown;
            Fail(QStringLiteral("Não foi possível compactar o arquivo %1.").arg(shown), shown);
            return false;
        }
        for (const Part& part : p.parts)
            if (!writePart(p, part))
                return false;
        spare.push_back(std::move(pending.front()));
        pending.pop_front();
        // A database of hundreds of megabytes is one file: its window answers piece by piece.
        fs::ProgressStep();
        return true;
    };

    while (next < entries.size() || !pending.empty()) {
        bool ok = true;
        while (ok && next < entries.size() && pending.size() < maxPieces)
            ok = readPiece();
        if (ok && !pending.empty())
            ok = writePiece();
        if (!ok) {
            closeSource();
            return false;
        }
    }

    QByteArray central;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i % 256 == 0)
            fs::ProgressStep();  // the directory of five years of documents
        CentralRecord(central, entries[i], written[i]);
    }
    const quint64 count = entries.size();
    const quint64 centralAt = pos, centralSize = quint64(central.size());
    if (!put(central.constData(), central.size()))
        return failWrite();
    QByteArray end;
    const bool manyEntries = count >= zip64Entries;
    const bool farCentral = centralAt >= zip64Bytes, bigCentral = centralSize >= zip64Bytes;
    if (manyEntries || farCentral || bigCentral) {
        const quint64 at = pos;
        Le32(end, 0x06064b50);
        Le64(end, 44);
        Le16(end, 3 << 8 | 45);
        Le16(end, 45);
        Le32(end, 0);
        Le32(end, 0);
        Le64(end, count);
        Le64(end, count);
        Le64(end, centralSize);
        Le64(end, centralAt);
        Le32(end, 0x07064b50);
        Le32(end, 0);
        Le64(end, at);
        Le32(end, 1);
    }
    Le32(end, 0x06054b50);
    Le16(end, 0);
    Le16(end, 0);
    Le16(end, manyEntries ? 0xFFFF : count);
    Le16(end, manyEntries ? 0xFFFF : count);
    Le32(end, bigCentral ? 0xFFFFFFFFu : centralSize);
    Le32(end, farCentral ? 0xFFFFFFFFu : centralAt);
    Le16(end, 0);
    if (!put(end.constData(), end.size()))
        return failWrite();
    if (!fs::CommitTemp(file, archive)) {
        writeError = errno;
        failedAt = pos;
        return failWrite();
    }
    discard.dismiss();
    return true;
}

ZipWriter::ZipWriter() : d(std::make_unique<Impl>())
{
    d->owner = this;
}

ZipWriter::~ZipWriter() = default;

QString ZipWriter::errorText() const
{
    return d->error;
}

bool ZipWriter::Open(const QString& archive, bool append, int level)
{
    d->Reset();
    d->error.clear();
    d->archive = archive;
    // A restore cut midway is finished or undone before anything of it can be packed.
    diario::ConcluiInterrompidas();
    RemoveStaleCopies();
    d->level = std::clamp(level, 0, 9);
    if (append && QFileInfo::exists(archive)) {
        int code = 0;
        d->old = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &code);
        if (!d->old) {
            d->error = OpenErrorText(archive, code);
            return false;
        }
        const zip_int64_t count = zip_get_num_entries(d->old, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            zip_stat_t st;
            zip_uint8_t opsys = 0;
            zip_uint32_t attributes = 0;
            if (zip_stat_index(d->old, zip_uint64_t(i), 0, &st) != 0
                || zip_file_get_external_attributes(d->old, zip_uint64_t(i), 0, &opsys, &attributes) != 0) {
                d->error = OpenErrorText(archive, zip_error_code_zip(zip_get_error(d->old)));
                d->Reset();
                return false;
            }
            if (st.encryption_method != ZIP_EM_NONE) {
                d->error = OpenErrorText(archive, ZIP_ER_ENCRNOTSUPP);
                d->Reset();
                return false;
            }
            Impl::Entry e;
            e.name = NameOnDisk(d->old, zip_uint64_t(i));
            e.kept = i;
            e.method = quint16(st.comp_method);
            e.crc = st.crc;
            e.size = qint64(st.size);
            e.packed = qint64(st.comp_size);
            e.Stamp(EntryTime(d->old, zip_uint64_t(i), st));
            e.attributes = attributes;
            d->Add(std::move(e));
        }
    }
    d->open = true;
    return true;
}

bool ZipWriter::AddFile(const QString& filePath, const QString& entryName)
{
    if (!d->open) {
        d->Fail(QStringLiteral("Nenhum arquivo zip aberto."));
        return false;
    }
    const QByteArray name = SafeEntryName(entryName.toUtf8());
    if (name.isEmpty() || name.endsWith('/')) {
        d->Fail(QStringLiteral("Nome inválido para o arquivo dentro do zip: %1").arg(entryName), filePath);
        return false;
    }
    const QByteArray path = QFile::encodeName(filePath);
    struct stat st {};
    const HeldDatabases held = FindHeldDatabases();
    int error = 0;
    if (::stat(path.constData(), &st) != 0)
        error = errno;
    const SourceKind kind = error == 0 && S_ISREG(st.st_mode) ? Classify(path, st, held, error) : SourceKind::Unreadable;
    if (kind == SourceKind::Unreadable) {
        d->Fail(NotPackable(path, st, error), filePath);
        return false;
    }
    const HeldDatabase* h = HeldAs(held, st);
    return d->AddSource(path, name, st, kind, h ? h->path : QString());
}

bool ZipWriter::Impl::AddSource(const QByteArray& path, const QByteArray& name, const struct stat& st,
                                SourceKind kind, const QString& heldAs)
{
    const QString shown = Shown(path);
    // A database is packed from a copy SQLite makes: other workstations may be writing it, so
    // its bytes read in turn could mix pages of several states; and reading a file this process
    // holds would drop the process's locks on it and let another workstation corrupt it.
    // One this process holds is copied here, through its own connection; any other is copied
    // on a thread of the copying pool, through a connection of that thread, while the rest of
    // the folder is gathered and compressed.
    Entry e;
    e.source = path;
    if (kind == SourceKind::Database) {
        try {
            const QString folder = copies.Path();
            if (folder.isEmpty())
                throw db::DbError(db::ErrorKind::CantOpen, QStringLiteral("sem pasta temporária para a cópia"));
            const QString held = heldAs.isEmpty() ? QString() : db::CopiaSeEmUso(heldAs, folder);
            if (!held.isEmpty()) {
                e.source = QFile::encodeName(held);
                e.copied = true;
            } else {
                if (!copying)
                    copying = std::make_unique<CopyPool>(std::min(4, std::max(1, QThread::idealThreadCount())));
                e.copy = copying->Submit([shown, folder] { return db::CopiaSeBanco(shown, folder); });
            }
        } catch (const db::DbError& x) {
            Fail(QStringLiteral("Não foi possível copiar o banco de dados %1: %2").arg(shown, x.message()), shown);
            return false;
        } catch (const std::system_error& x) {
            Fail(QStringLiteral("Não foi possível iniciar a cópia do banco de dados %1: o sistema não criou uma "
                                "nova tarefa (%2).")
                     .arg(shown, QString::fromLocal8Bit(x.what())),
                 shown);
            return false;
        }
    }
    struct stat copy {};
    const qint64 size = e.source == path || ::stat(e.source.constData(), &copy) != 0 ? qint64(st.st_size)
                                                                                       : qint64(copy.st_size);
    e.name = name;
    e.shown = shown;
    e.size = size;
    e.Stamp(st.st_mtim.tv_sec);  // the database's own time, not its copy's
    e.attributes = UnixAttributes(st, false);
    if (!Add(std::move(e)))
        return false;
    totalBytes += size;
    totalFiles++;
    return true;
}

bool ZipWriter::AddFolder(const QString& folder, const QString& entryPrefix, bool recursive, const QString& pattern)
{
    if (!d->open) {
        d->Fail(QStringLiteral("Nenhum arquivo zip aberto."));
        return false;
    }
    if (!QFileInfo(folder).isDir()) {
        d->Fail(QStringLiteral("Pasta %1 não encontrada.").arg(folder), folder);
        return false;
    }
    // A restore into this folder cut midway is finished or undone before any of it is packed;
    // one this workstation cannot finish leaves the folder mixed, and a mixed folder is not
    // copied as if it were a day's data.
    QStringList mantidas;
    diario::ConcluiInterrompidas({folder}, &mantidas);
    if (!mantidas.isEmpty()) {
        d->Fail(mantidas.join(QStringLiteral("\r\n")) + QStringLiteral(" A pasta %1 não foi copiada.").arg(folder), folder);
        return false;
    }
    QString prefix = QString(entryPrefix).replace('\\', '/');
    if (!prefix.isEmpty() && !prefix.endsWith('/'))
        prefix += '/';
    const QByteArray prefixBytes = prefix.toUtf8();
    const QByteArray self = QFile::encodeName(QFileInfo(d->archive).absoluteFilePath());
    // Also when a link leads to the archive's folder.
    struct stat selfStat {};
    const bool selfThere = ::stat(self.constData(), &selfStat) == 0;

    // Listed by the bytes of the names, so that none is left out for not being UTF-8, and
    // stored under those bytes. Each folder below is an entry of its own, so that the restore
    // gives it back with its time, also when it holds nothing.
    // The listing gathers the entries in order; opening each file, to see that it can be read
    // and whether it is a database, is then shared among the cores.
    struct Found {
        QByteArray path, entry;  // a folder's entry ends in '/'
        struct stat st;
    };
    std::vector<Found> found;
    // The folders from the top down to the one being listed: a folder reached again below
    // itself (through a link, or a folder mounted inside itself) would be listed without end.
    struct Above {
        dev_t device;
        ino_t inode;
        QByteArray path;
    };
    std::vector<Above> above;
    std::function<bool(const QByteArray&, const QByteArray&)> walk = [&](const QByteArray& dir, const QByteArray& rel) {
        std::vector<Listed> items;
        if (const int error = ListFolder(dir, items)) {
            const QString shown = Shown(dir);
            d->Fail(QStringLiteral("Não foi possível ler a pasta %1: %2.").arg(shown, QString::fromLocal8Bit(std::strerror(error))),
                    shown);
            return false;
        }
        for (const Listed& item : items) {
            fs::ProgressStep();  // five years of documents take seconds to walk
            const QByteArray path = dir + '/' + item.name;
            // The program's own temporary is never the user's file: one a killed run left goes
            // (a folder by the removal thread), one being written stays out.
            if (fs::IsTempName(item.name)) {
                fs::RemoveLeftover(path);
                continue;
            }
            // In a zip '\' separates folders: such a name would be restored as another file,
            // or take the place of one.
            if (item.name.contains('\\')) {
                d->Fail(QStringLiteral("O nome %1 contém uma barra invertida (\\), que no zip separa pastas: "
                                       "renomeie-o para fazer o backup.")
                            .arg(Shown(path)),
                        Shown(path));
                return false;
            }
            // A link is packed as what it leads to, under its own name.
            struct stat st = item.st;
            if (S_ISLNK(st.st_mode) && ::stat(path.constData(), &st) != 0) {
                const int error = errno;
                d->Fail(NotPackable(path, st, error), Shown(path));
                return false;
            }
            const QByteArray name = prefixBytes + rel + item.name;
            if (S_ISDIR(st.st_mode)) {
                if (!recursive)
                    continue;
                for (const Above& a : above)
                    if (a.device == st.st_dev && a.inode == st.st_ino) {
                        d->Fail(QStringLiteral("A pasta %1 leva de volta à pasta %2, que a contém: o backup não pode "
                                               "segui-la. Remova o atalho (link) ou faça o backup da pasta para onde "
                                               "ele aponta.")
                                    .arg(Shown(path), Shown(a.path)),
                                Shown(path));
                        return false;
                    }
                // Every folder is an entry of its own, which carries its time.
                const QByteArray dirName = SafeEntryName(name + '/');
                if (dirName.isEmpty()) {
                    d->Fail(QStringLiteral("Não foi possível incluir a pasta %1 no zip.").arg(Shown(path)), Shown(path));
                    return false;
                }
                found.push_back({path, dirName, st});
                above.push_back({st.st_dev, st.st_ino, path});
                const bool ok = walk(path, rel + item.name + '/');
                above.pop_back();
                if (!ok)
                    return false;
                continue;
            }
            if (path == self || (selfThere && st.st_dev == selfStat.st_dev && st.st_ino == selfStat.st_ino)
                || !fs::WildcardMatch(pattern, Shown(item.name)) || DatabaseSidecar(path))
                continue;
            const QByteArray entry = SafeEntryName(name);
            if (entry.isEmpty()) {
                d->Fail(QStringLiteral("Nome inválido para o arquivo dentro do zip: %1").arg(Shown(name)), Shown(path));
                return false;
            }
            if (!S_ISREG(st.st_mode)) {
                d->Fail(NotPackable(path, st, 0), Shown(path));
                return false;
            }
            found.push_back({path, entry, st});
        }
        return true;
    };
    const QByteArray top = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    struct stat topStat {};
    if (::stat(top.constData(), &topStat) == 0)
        above.push_back({topStat.st_dev, topStat.st_ino, top});
    if (!walk(top, QByteArray()))
        return false;

    const HeldDatabases held = FindHeldDatabases();
    std::vector<SourceKind> kinds(found.size(), SourceKind::Plain);
    std::vector<int> errors(found.size(), 0);
    // Opening five years of documents takes a second even on every core: the window answers.
    fs::RunStepping([&] {
        OnEveryCore(found.size(), [&](size_t i) {
            if (!found[i].entry.endsWith('/'))
                kinds[i] = Classify(found[i].path, found[i].st, held, errors[i]);
        });
    });
    for (size_t i = 0; i < found.size(); ++i) {
        if (i % 256 == 0)
            fs::ProgressStep();
        const Found& f = found[i];
        if (f.entry.endsWith('/')) {
            Impl::Entry e;
            e.name = f.entry;
            e.Stamp(f.st.st_mtim.tv_sec);
            e.attributes = UnixAttributes(f.st, true);
            if (!d->Add(std::move(e)))
                return false;
            continue;
        }
        if (kinds[i] == SourceKind::Unreadable) {
            d->Fail(NotPackable(f.path, f.st, errors[i]), Shown(f.path));
            return false;
        }
        const HeldDatabase* h = HeldAs(held, f.st);
        if (!d->AddSource(f.path, f.entry, f.st, kinds[i], h ? h->path : QString()))
            return false;
    }
    return true;
}

bool ZipWriter::Close()
{
    if (!d->open) {
        d->Fail(QStringLiteral("Nenhum arquivo zip aberto."));
        return false;
    }
    d->error.clear();
    const bool ok = d->WriteArchive();
    d->Reset();
    return ok;
}


namespace {

using ZipHandle = std::unique_ptr<zip_t, void (*)(zip_t*)>;

// Opened with libzip's consistency checks (each local header against the central directory).
ZipHandle OpenChecked(const QString& path, QString& error)
{
    ZipHandle za(nullptr, [](zip_t* z) { zip_discard(z); });
    const QFileInfo info(path);
    if (!info.isFile())
        error = QStringLiteral("Arquivo %1 não encontrado.").arg(path);
    else if (info.size() == 0)  // libzip would take it for an empty archive
        error = QStringLiteral("O arquivo %1 está vazio.").arg(path);
    else {
        int code = 0;
        za.reset(zip_open(QFile::encodeName(path).constData(), ZIP_CHECKCONS | ZIP_RDONLY, &code));
        if (!za)
            error = OpenErrorText(path, code);
    }
    return za;
}

// Every entry read through: its CRC and its size checked against the directory's. Empty when
// the archive is whole, else what is wrong, naming the entry. heads, when given, receives the
// first bytes of each entry.
QString Damage(zip_t* za, const QString& path, std::vector<QByteArray>* heads = nullptr)
{
    const zip_int64_t count = zip_get_num_entries(za, 0);
    std::vector<char> buffer(64 * 1024);
    constexpr qsizetype kHead = 16;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = Shown(NameOnDisk(za, zip_uint64_t(i)));
        auto damaged = [&](const QString& why) {
            return QStringLiteral("O arquivo %1 está danificado em \"%2\": %3").arg(path, name, why);
        };
        zip_stat_t st;
        zip_stat_init(&st);
        zip_file_t* f = zip_stat_index(za, zip_uint64_t(i), 0, &st) == 0 ? zip_fopen_index(za, zip_uint64_t(i), 0) : nullptr;
        if (!f)
            return damaged(QString::fromUtf8(zip_strerror(za)));
        QByteArray head;
        quint64 size = 0;
        zip_int64_t n;
        while ((n = zip_fread(f, buffer.data(), buffer.size())) > 0) {
            if (heads && head.size() < kHead)
                head.append(buffer.data(), std::min<qsizetype>(qsizetype(n), kHead - head.size()));
            size += quint64(n);
        }
        const QString why = n < 0 ? QString::fromUtf8(zip_file_strerror(f)) : QString();
        zip_fclose(f);
        if (n < 0)
            return damaged(why);
        if ((st.valid & ZIP_STAT_SIZE) && size != st.size)
            return damaged(QStringLiteral("%1 bytes lidos, %2 registrados").arg(size).arg(st.size));
        if (heads)
            heads->push_back(head);
    }
    return {};
}

}  // namespace

bool TestArchive(const QString& path, QString* error)
{
    QString text;
    const ZipHandle za = OpenChecked(path, text);
    if (za)
        text = Damage(za.get(), path);
    if (error)
        *error = text;
    return text.isEmpty();
}

QStringList ListEntries(const QString& path)
{
    QStringList names;
    int code = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!za)
        return names;
    const zip_int64_t count = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << Shown(NameOnDisk(za, zip_uint64_t(i)));
    zip_discard(za);
    return names;
}

namespace {

// Each folder of path that is not there yet, those made added to made (the outermost first).
bool MakeFolders(const QByteArray& path, std::vector<QByteArray>& made)
{
    struct stat st {};
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    const qsizetype slash = path.lastIndexOf('/');
    if (slash > 0 && !MakeFolders(path.left(slash), made))
        return false;
    if (::mkdir(path.constData(), 0777) == 0) {
        made.push_back(path);
        return true;
    }
    return errno == EEXIST;
}

// The entry written under a temporary name beside its target (fs::TempPath), flushed to disk;
// it takes the target's name once every entry is written. Empty damage: the disk failed, not
// the entry, error saying why (the errno of the call that failed).
bool WriteTemp(zip_file_t* f, const QByteArray& target, QByteArray& temp, std::vector<char>& buffer, QString& damage,
               int& error, struct stat& written)
{
    error = 0;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = fs::TempPath(target);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        error = errno;
        temp.clear();
        return false;
    }
    bool ok = true;
    zip_int64_t n = 0;
    while (ok && (n = zip_fread(f, buffer.data(), buffer.size())) > 0) {
        for (zip_int64_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(fd, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            ok = w > 0;
            if (w < 0)
                error = errno;
            done += w > 0 ? w : 0;
        }
    }
    if (n < 0)
        damage = QString::fromUtf8(zip_file_strerror(f));
    if (ok && n == 0 && ::fsync(fd) != 0) {  // on disk before it takes the name
        error = errno;
        ok = false;
    }
    if (ok && ::fstat(fd, &written) != 0) {
        error = errno;
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        error = errno;
        ok = false;
    }
    ok = ok && n == 0;
    if (!ok) {
        ::unlink(temp.constData());
        temp.clear();
    }
    return ok;
}

bool exchangeRefused = false;

// Gives temp the target's name. What stood under that name waits under kept (empty when there
// was nothing), so that it can be put back: swapped with temp in one step where the file system
// can, else moved to aside first (a name chosen, and noted, before). False with errno when the
// name is refused; nothing changed then.
bool TakePlace(const QByteArray& temp, const QByteArray& target, const QByteArray& aside, QByteArray& kept)
{
    kept.clear();
    struct stat st {};
    if (::lstat(target.constData(), &st) != 0)
        return errno == ENOENT && ::rename(temp.constData(), target.constData()) == 0;
    if (S_ISDIR(st.st_mode)) {  // a folder and a file would swap names
        errno = EISDIR;
        return false;
    }
    if (exchangeRefused)
        errno = EINVAL;
    else if (::renameat2(AT_FDCWD, temp.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0) {
        kept = temp;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return false;
    // A file system that cannot swap two names (FAT, exFAT).
    if (::rename(target.constData(), aside.constData()) != 0)
        return false;
    diario::Passo();
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::rename(aside.constData(), target.constData());
        errno = error;
        return false;
    }
    kept = aside;
    return true;
}

void SetTime(const QByteArray& path, const zip_stat_t& st)
{
    if (!(st.valid & ZIP_STAT_MTIME))
        return;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {st.mtime, 0}};
    ::utimensat(AT_FDCWD, path.constData(), times, 0);
}

std::optional<bool> caseAnswer;

// Whether the folder (the nearest one above it while it is not there) holds two names that
// differ only in case as two files: a file made there is looked for under its name in capitals.
// FAT, exFAT and a share of a Windows machine do not; a folder nothing can be written in is
// taken to, and the restore fails there on its own.
bool TellsCaseApart(QByteArray folder)
{
    if (caseAnswer)
        return *caseAnswer;
    struct stat st {};
    while (::stat(folder.constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        const qsizetype slash = folder.lastIndexOf('/');
        if (slash <= 0)
            return true;
        folder.truncate(slash);
    }
    const QByteArray probe = fs::TempPath(folder + "/maiusculas");
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;
    ::close(fd);
    const qsizetype name = probe.lastIndexOf('/') + 1;
    struct stat made {}, upper {};
    const bool apart = ::stat(probe.constData(), &made) != 0
                       || ::stat((probe.left(name) + probe.mid(name).toUpper()).constData(), &upper) != 0
                       || made.st_ino != upper.st_ino || made.st_dev != upper.st_dev;
    ::unlink(probe.constData());
    return apart;
}

// The journal and the write-ahead log SQLite keeps beside a database.
constexpr const char* kSidecars[] = {"-journal", "-wal", "-shm"};

}  // namespace

void SetCaseAnswer(std::optional<bool> tellsApart)
{
    caseAnswer = tellsApart;
}

int FinishCutRestores(const QStringList& folders, QStringList* kept)
{
    return diario::ConcluiInterrompidas(folders, kept);
}

void SetRestoreTestHooks(const QString& notesFolder, std::function<void()> step, bool refuseExchange)
{
    diario::SetPasta(notesFolder);
    diario::passo = std::move(step);
    exchangeRefused = refuseExchange;
}

bool ExtractAll(const QString& archive, const QString& folder, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // One cut before, on this folder or one above it, is finished or undone before this begins.
    // One this workstation cannot finish is left alone, and so is the folder: written over, the
    // older restore's note would later be finished or undone on top of this one.
    QStringList mantidas;
    diario::ConcluiInterrompidas({folder}, &mantidas);
    if (!mantidas.isEmpty())
        return fail(mantidas.join(QStringLiteral("\r\n")) + QStringLiteral(" Nada foi restaurado."));
    QString why;
    const ZipHandle guard = OpenChecked(archive, why);
    zip_t* za = guard.get();
    if (!za)
        return fail(why);

    // By the bytes of the names: a name that is not UTF-8 comes back as it was.
    const QByteArray root = QFile::encodeName(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const zip_int64_t count = zip_get_num_entries(za, 0);
    struct Target {
        QByteArray name;  // in the archive, without a folder's trailing '/'
        QByteArray path;
        bool folder = false;
        bool database = false;
        bool skipped = false;  // a database's journal or log
        zip_stat_t st {};
        QByteArray temp;  // what the file is written to, until it takes its name
        QByteArray aside;  // where what stands under its name goes where two names cannot be swapped
        bool placed = false;  // it has taken its name
        QByteArray kept;  // where the file that stood under that name waits until the restore is through
    };
    std::vector<Target> targets;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QByteArray raw = NameOnDisk(za, zip_uint64_t(i));
        const QByteArray name = SafeEntryName(raw);
        if (name.isEmpty())
            return fail(QStringLiteral("O arquivo %1 contém um caminho inseguro (%2) e não foi extraído.")
                            .arg(archive, Shown(raw)));
        // A link already on the way (the target itself or a folder above it, inside folder)
        // would send the write elsewhere: the whole archive is refused.
        Target t;
        QByteArray caminho = root;
        for (const QByteArray& parte : name.split('/')) {
            if (parte.isEmpty() || parte == ".")
                continue;
            caminho += '/' + parte;
            t.name += (t.name.isEmpty() ? "" : "/") + parte;
            struct stat st {};
            if (::lstat(caminho.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                return fail(QStringLiteral("O arquivo %1 não foi extraído: %2 é um atalho (link) para outro lugar.")
                                .arg(archive, Shown(caminho)));
        }
        if (caminho == root)
            return fail(QStringLiteral("O arquivo %1 contém um caminho inseguro (%2) e não foi extraído.")
                            .arg(archive, Shown(raw)));
        t.path = caminho;
        t.folder = name.endsWith('/');
        // A note of a restore running when the backup was made is no data of the tree.
        t.skipped = t.name == diario::kNotas || t.name.startsWith(QByteArray(diario::kNotas) + '/');
        zip_stat_init(&t.st);
        zip_stat_index(za, zip_uint64_t(i), 0, &t.st);
        t.st.mtime = EntryTime(za, zip_uint64_t(i), t.st);
        targets.push_back(std::move(t));
    }

    // The whole archive is read through before anything is written: a damaged entry found
    // midway would leave part of the tree from the backup beside the rest as it is today.
    std::vector<QByteArray> heads;
    if (const QString damage = Damage(za, archive, &heads); !damage.isEmpty())
        return fail(damage + QStringLiteral(". Nada foi restaurado."));

    // A journal or log beside a restored database would be rolled into it at the next opening
    // and spoil it: an archived one is not restored (the backup packs a database from a
    // consistent copy and leaves them out), and one on disk goes when the database is restored.
    QSet<QByteArray> databases;
    for (size_t i = 0; i < targets.size(); ++i) {
        targets[i].database = !targets[i].folder && db::CabecalhoSqlite(heads[i]);
        if (targets[i].database)
            databases.insert(targets[i].path);
    }
    for (Target& t : targets)
        for (const char* suffix : kSidecars)
            if (!t.folder && t.path.endsWith(suffix) && databases.contains(t.path.chopped(qstrlen(suffix))))
                t.skipped = true;

    // Two names a folder that ignores case would hold as one: the restore would give back one
    // file for two, or one folder for two.
    {
        QHash<QString, QByteArray> seen;  // each name and folder on the way, case folded
        std::optional<bool> apart;        // looked at on the first such pair only
        for (const Target& t : targets) {
            if (t.skipped)
                continue;
            QByteArray prefix;
            for (const QByteArray& parte : t.name.split('/')) {
                prefix += (prefix.isEmpty() ? "" : "/") + parte;
                const QString key = Shown(prefix).toCaseFolded();
                const auto at = seen.constFind(key);
                if (at == seen.cend())
                    seen.insert(key, prefix);
                else if (*at != prefix && !(apart ? *apart : *(apart = TellsCaseApart(root))))
                    return fail(QStringLiteral("O arquivo %1 não foi extraído: \"%2\" e \"%3\" diferem só em maiúsculas e "
                                               "minúsculas, e a pasta %4 não distingue um nome do outro.")
                                    .arg(archive, Shown(*at), Shown(prefix), Shown(root)));
            }
        }
    }

    // Every file is written beside its target under a temporary name; only when all of them
    // are on disk do they take their names. A disk that fills up leaves the tree as it was.
    // Each step is noted before it is taken, so that a restore cut by a power failure or a kill
    // is finished or undone by whoever looks next, never left half done.
    // The note is kept in the folder restored into, which is made first when missing.
    std::vector<QByteArray> made;
    diario::Diario nota;
    if (!MakeFolders(root, made) || !nota.Abre(root)) {
        const int e = errno;
        for (auto f = made.rbegin(); f != made.rend(); ++f)
            ::rmdir(f->constData());
        return fail(QStringLiteral("Não foi possível anotar a restauração em %1: %2. Nada foi restaurado.")
                        .arg(Shown(root + '/' + diario::kNotas), QString::fromLocal8Bit(std::strerror(e))));
    }
    auto undo = [&] {
        for (Target& t : targets)
            if (!t.temp.isEmpty())
                ::unlink(t.temp.constData());
        nota.Remove();  // first: its folder lies in the folder restored into, which may go
        for (auto f = made.rbegin(); f != made.rend(); ++f)
            ::rmdir(f->constData());
    };
    QSet<QByteArray> cleaned;
    std::vector<char> buffer(64 * 1024);
    for (size_t i = 0; i < targets.size(); ++i) {
        Target& t = targets[i];
        if (t.skipped)
            continue;
        const QByteArray where = t.folder ? t.path : t.path.left(t.path.lastIndexOf('/'));
        const size_t madeBefore = made.size();
        const bool folderOk = MakeFolders(where, made);
        for (size_t k = madeBefore; k < made.size(); ++k)
            nota.Pasta(made[k]);
        if (!folderOk) {
            undo();
            return fail(QStringLiteral("Não foi possível criar a pasta %1.").arg(Shown(where)));
        }
        if (!cleaned.contains(where)) {  // what a killed restore left there
            fs::RemoveLeftovers(where);
            cleaned.insert(where);
        }
        if (t.folder)
            continue;
        struct stat st {};
        if (::lstat(t.path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            undo();
            return fail(QStringLiteral("Não foi possível gravar o arquivo %1: há uma pasta com esse nome.").arg(Shown(t.path)));
        }
        zip_file_t* f = zip_fopen_index(za, zip_uint64_t(i), 0);
        QString damage = f ? QString() : QString::fromUtf8(zip_strerror(za));
        int writeError = 0;
        struct stat written {};
        const bool ok = f && WriteTemp(f, t.path, t.temp, buffer, damage, writeError, written);
        if (f)
            zip_fclose(f);
        if (ok) {
            t.aside = fs::TempPath(t.path);
            nota.Arquivo(t.path, t.temp, t.aside, written.st_dev, written.st_ino,
                         (t.st.valid & ZIP_STAT_MTIME) ? qint64(t.st.mtime) : -1);
        }
        if (!ok) {
            undo();
            if (!damage.isEmpty())
                return fail(QStringLiteral("O arquivo %1 está danificado em \"%2\": %3. Nada foi restaurado.")
                                .arg(archive, Shown(t.name), damage));
            // A full drive, or a file larger than it (or this process) may write, is named.
            const QString why = fs::WriteFailureReason(QFile::decodeName(where), writeError, quint64(t.st.size));
            return fail(why.isEmpty()
                            ? QStringLiteral("Não foi possível gravar o arquivo %1. Nada foi restaurado.").arg(Shown(t.path))
                            : QStringLiteral("Não foi possível gravar o arquivo %1: %2. Nada foi restaurado.").arg(Shown(t.path), why));
        }
    }

    // Every file takes its name; what stood under it waits aside until all have taken theirs,
    // and a name refused (another user's file in a shared folder, an immutable file) puts back
    // what was renamed. Only then do the journals and logs beside the restored databases go,
    // moved aside first too: one that cannot go gives back today's tree whole, each database
    // with the committed rows its log holds.
    std::vector<std::pair<QByteArray, QByteArray>> sidecarsAside;  // the file, where it waits
    auto putBack = [&] {
        for (auto s = sidecarsAside.rbegin(); s != sidecarsAside.rend(); ++s) {
            diario::Passo();
            ::rename(s->second.constData(), s->first.constData());
        }
        for (auto t = targets.rbegin(); t != targets.rend(); ++t) {
            if (!t->placed)
                continue;
            diario::Passo();
            if (t->kept.isEmpty())
                ::unlink(t->path.constData());
            else
                ::rename(t->kept.constData(), t->path.constData());
            t->placed = false;
            t->kept.clear();
        }
        undo();
    };
    if (!nota.Grava()) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        undo();
        return fail(QStringLiteral("Não foi possível anotar a restauração: %1. Nada foi restaurado.").arg(why));
    }
    for (Target& t : targets) {
        if (t.temp.isEmpty())
            continue;
        diario::Passo();
        if (!TakePlace(t.temp, t.path, t.aside, t.kept)) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            putBack();
            return fail(QStringLiteral("Não foi possível gravar o arquivo %1: %2. Nada foi restaurado.").arg(Shown(t.path), why));
        }
        t.temp.clear();
        t.placed = true;
    }
    for (const Target& t : targets) {
        if (!t.database || !t.placed)
            continue;
        for (const char* suffix : kSidecars) {
            const QByteArray sidecar = t.path + suffix;
            struct stat st {};
            if (::lstat(sidecar.constData(), &st) != 0 && errno == ENOENT)
                continue;
            const QByteArray aside = fs::TempPath(sidecar);
            nota.Lado(sidecar, aside);
            nota.Grava();
            diario::Passo();
            if (::rename(sidecar.constData(), aside.constData()) != 0) {
                const QString why = QString::fromLocal8Bit(std::strerror(errno));
                putBack();
                return fail(QStringLiteral("Não foi possível apagar %1, que estragaria o banco de dados restaurado: %2. "
                                           "Nada foi restaurado.")
                                .arg(Shown(sidecar), why));
            }
            sidecarsAside.emplace_back(sidecar, aside);
        }
    }
    // Every file has its name: from here a cut restore is finished, never undone.
    diario::Passo();
    if (!nota.Conclui()) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        putBack();
        return fail(QStringLiteral("Não foi possível anotar a restauração: %1. Nada foi restaurado.").arg(why));
    }
    // Through: what waited aside goes.
    for (const auto& s : sidecarsAside) {
        diario::Passo();
        ::unlink(s.second.constData());
    }
    for (const Target& t : targets) {
        if (!t.kept.isEmpty()) {
            diario::Passo();
            ::unlink(t.kept.constData());
        }
        if (t.placed)
            SetTime(t.path, t.st);
    }
    // A folder's time last: writing its files moved it.
    for (const Target& t : targets)
        if (t.folder)
            SetTime(t.path, t.st);
    diario::Passo();
    nota.Remove();
    if (error)
        error->clear();
    return true;
}

}  // namespace zipio
