#include "platform/fs.h"
#include "platform/trava_pasta.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ctime>
#include <limits>
#include <mutex>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <thread>
#include <atomic>
#include <linux/magic.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs {

namespace {

bool existsOrLink(const QString& p)
{
    const QFileInfo fi(p);
    return fi.exists() || fi.isSymLink();
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

QString baseName(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    return p.mid(p.lastIndexOf(u'/') + 1);
}

QString sysError() { return QString::fromLocal8Bit(std::strerror(errno)); }

void setError(QString* error, const QString& text)
{
    if (error) *error = text;
}

// Defined below with the temporaries and the flushes.
void CatchFileSizeSignal();
QByteArray CopiaParaTemporario(int in, const struct stat& st, const QByteArray& target, qint64 pid);
int flushFile(const QByteArray& path);

// Copies src into a temporary beside dst, flushes it to the drive and renames it into place, as
// a batch copies each file. noReplace makes the final step refuse an existing dst.
bool copyAtomic(const QString& src, const QString& dst, bool noReplace)
{
    const int in = ::open(QFile::encodeName(src).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    QByteArray temp;
    if (::fstat(in, &st) == 0 && S_ISREG(st.st_mode)) {
        CatchFileSizeSignal();
        temp = CopiaParaTemporario(in, st, QFile::encodeName(dst), qint64(::getpid()));
    }
    ::close(in);
    if (temp.isEmpty()) return false;
    const bool ok = !(noReplace && existsOrLink(dst)) && flushFile(temp) == 0 &&
                    ::rename(temp.constData(), QFile::encodeName(dst).constData()) == 0;
    if (!ok) ::unlink(temp.constData());
    return ok;
}

// A year's archive copied to a pen drive takes seconds: the window waiting on it keeps
// answering (RunStepping).
bool copyAtomicStepping(const QString& src, const QString& dst, bool noReplace)
{
    CatchFileSizeSignal();
    bool ok = false;
    RunStepping([&] { ok = copyAtomic(src, dst, noReplace); });
    return ok;
}

// dst naming a folder (trailing '/') receives the file under its own name.
QString targetFor(const QString& src, const QString& dst)
{
    if (dst.endsWith(u'/')) return Join(Resolve(dst), baseName(src));
    return Resolve(dst);
}

// A folder's names by their spelling without case, as listed once: looking up a name that is
// not there costs a lookup, not a walk of the folder (a month of authorised files holds tens of
// thousands). A listing answers only for what it saw. On a drive of this machine the system
// tells every change of a watched folder's names as it is made, whoever makes it (inotify):
// each is written into the listing before the next lookup answers, so a loop writing file after
// file into a folder never lists it again, and another program's file is found at once. On a
// share, where another workstation's changes are not told, the folder's time is all there is:
// a listing is used again only while the folder keeps the time it had, and only if it was taken
// so long after that time was first seen that no later change could leave the time as it was
// (a drive of whole seconds, a clock ticking coarsely). There every change, the program's own
// too, has the folder listed again: nothing is written into a listing on anyone's word.
struct ListagemPasta {
    dev_t dispositivo = 0;  // the folder listed: a path may come to name another one
    ino_t inode = 0;
    int vigia = -1;          // the watch telling its changes; -1: kept by the folder's time
    qint64 alterada = 0;     // the folder's time when listed, in ns
    qint64 vista = 0;        // when this process first saw the folder with that time (steady clock, ns)
    bool assentada = false;  // no later change can leave the folder's time as it was
    quint64 versao = 0;      // moved at every change a watch told: the folder's stamp (FolderStamp)
    // The changes the watch told, each with the version it gave the listing, complete from the
    // version desde on (FolderChanges): a reader of the folder learns what its own writes made
    // without listing the folder again.
    struct Mudanca {
        quint64 versao = 0;
        QByteArray nome;
        bool feita = false;  // made (created, moved in), else removed (deleted, moved away)
        bool pasta = false;
    };
    std::vector<Mudanca> diario;
    quint64 desde = 0;
    // The case-folded name -> the first spelling on disk in name order, both as the file system's
    // bytes: a month's folder may hold a hundred thousand names.
    QHash<QByteArray, QByteArray> nomes;
    // The folded names more than one spelling may hold: removing the one kept leaves another.
    QSet<QByteArray> varias;
};

constexpr qint64 kNsSegundo = 1000000000LL;

// Test settings: folders kept by their time alone, as on a share; times read as a drive
// keeping whole seconds (FAT's two) keeps them.
std::atomic<bool> semAvisos {false};
std::atomic<bool> segundosInteiros {false};

struct EstadoPasta {
    dev_t dispositivo = 0;
    ino_t inode = 0;
    qint64 alterada = 0;
};

// The folder at path (relative to dir; "" with dir: dir itself). Asked of the server itself on
// a share: a time the client kept from an earlier look says nothing of a change since.
bool LePasta(int dir, const char* caminho, EstadoPasta* e)
{
    struct statx st {};
    const int modo = AT_STATX_FORCE_SYNC | (*caminho ? 0 : AT_EMPTY_PATH);
    if (::statx(dir, caminho, modo, STATX_TYPE | STATX_MTIME | STATX_INO, &st) != 0 || !S_ISDIR(st.stx_mode))
        return false;
    e->dispositivo = makedev(st.stx_dev_major, st.stx_dev_minor);
    e->inode = st.stx_ino;
    e->alterada = qint64(st.stx_mtime.tv_sec) * kNsSegundo + st.stx_mtime.tv_nsec;
    if (segundosInteiros) e->alterada -= e->alterada % (2 * kNsSegundo);
    return true;
}

qint64 AgoraNs(clockid_t relogio)
{
    timespec t {};
    clock_gettime(relogio, &t);
    return qint64(t.tv_sec) * kNsSegundo + t.tv_nsec;
}

// How long after a change another change may leave the folder's time as it was: a file system
// that keeps whole seconds (FAT keeps two) may; one that keeps finer times stamps each change
// with its clock's tick (a few milliseconds at most).
qint64 PassoDoRelogio(qint64 alterada)
{
    return alterada % kNsSegundo == 0 ? 2 * kNsSegundo : 50 * (kNsSegundo / 1000);
}

// The file systems whose every change of a folder's names, by any process, this machine makes
// itself and so tells a watch of: its disks, pen drives and memory. A share (NFS, SMB) or a
// file system served by a program (FUSE) is changed by others unseen.
bool DiscoDaMaquina(quint32 tipo)
{
    switch (tipo) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case RAMFS_MAGIC:
    case MSDOS_SUPER_MAGIC:
    case EXFAT_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case 0x5346544eU:  // NTFS, the kernel's own driver
        return true;
    default:
        return false;
    }
}

// A name's case-folded form as bytes: an ASCII name (every name the system and the monitor
// write) folds byte by byte; any other goes through Unicode's folding.
QByteArray Dobrado(const char* nome, size_t n)
{
    QByteArray out(nome, qsizetype(n));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QFile::encodeName(QFile::decodeName(QByteArray(nome, qsizetype(n))).toCaseFolded());
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    }
    return out;
}

// Whether spelling a comes before b in name order: by UTF-16 code unit, as the earlier listing
// of decoded names did (the same as the bytes' for ASCII names).
bool AntesNaOrdem(const QByteArray& a, const QByteArray& b)
{
    return QFile::decodeName(a) < QFile::decodeName(b);
}

// The name is in the folder (told again of one the listing holds, nothing changes).
void IncluiNome(ListagemPasta& l, const QByteArray& nome)
{
    const QByteArray chave = Dobrado(nome.constData(), size_t(nome.size()));
    QByteArray& primeiro = l.nomes[chave];
    if (primeiro.isEmpty()) {
        primeiro = nome;
    } else if (primeiro != nome) {
        l.varias.insert(chave);
        if (AntesNaOrdem(nome, primeiro)) primeiro = nome;
    }
}

// The name is no longer in the folder (told of one the listing does not hold, nothing changes).
// False when the listing can no longer tell what the folder holds: the spelling kept went, and
// another one may stay.
bool TiraNome(ListagemPasta& l, const QByteArray& nome)
{
    const QByteArray chave = Dobrado(nome.constData(), size_t(nome.size()));
    const auto it = l.nomes.find(chave);
    if (it == l.nomes.end() || *it != nome) return true;
    if (l.varias.contains(chave)) return false;
    l.nomes.erase(it);
    return true;
}

// The names of the folder open as dir (closed here), without the stat of each entry that a
// walk through QDir makes.
bool ListaPasta(int dir, ListagemPasta* l)
{
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return false;
    }
    while (const dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0))) continue;
        IncluiNome(*l, QByteArray(e->d_name));
    }
    ::closedir(d);
    return true;
}

// Everything below is guarded by TravaListagens().
std::mutex& TravaListagens()
{
    static std::mutex trava;
    return trava;
}

// The last number given to a listing's version or to a stamp that matches none: each is given
// once in the process, so that no two contents of a folder ever share a stamp.
quint64 UltimaVersao = 0;

// By the folder as Resolve walks it ("/a/b/", "a/", "/" or ".").
QHash<QString, ListagemPasta>& Listagens()
{
    static QHash<QString, ListagemPasta> listagens;
    return listagens;
}

// The process's watches: one descriptor, and for each watch the listings it keeps current
// (two paths may name one folder).
struct Avisos {
    int fd = -1;
    pid_t dono = 0;
    QHash<int, QStringList> pastas;
};

Avisos& AvisosDoProcesso()
{
    static Avisos avisos;
    // A child forked from the process shares its descriptor: what the child read there the
    // parent would never be told. The child takes its own, and lists its folders anew.
    if (avisos.dono != ::getpid()) {
        if (avisos.fd >= 0) ::close(avisos.fd);
        avisos = Avisos {};
        avisos.dono = ::getpid();
        Listagens().clear();
    }
    return avisos;
}

// Every listing and watch dropped: the next lookup of each folder lists it again.
void Esquece()
{
    Avisos& a = AvisosDoProcesso();
    if (a.fd >= 0) ::close(a.fd);
    a.fd = -1;
    a.pastas.clear();
    Listagens().clear();
}

void Descarta(QHash<QString, ListagemPasta>::iterator it)
{
    if (it->vigia >= 0) {
        Avisos& a = AvisosDoProcesso();
        const auto w = a.pastas.find(it->vigia);
        if (w != a.pastas.end()) {
            w->removeAll(it.key());
            if (w->isEmpty()) {
                ::inotify_rm_watch(a.fd, it->vigia);
                a.pastas.erase(w);
            }
        }
    }
    Listagens().erase(it);
}

// The change a watch told, in the listing's record of them: the oldest half is dropped once it
// is full, a reader asking from before then lists the folder again.
void Anota(ListagemPasta& l, const QByteArray& nome, quint32 mascara)
{
    constexpr size_t kDiario = 4096;
    if (l.diario.size() >= kDiario) {
        l.desde = l.diario[kDiario / 2 - 1].versao;
        l.diario.erase(l.diario.begin(), l.diario.begin() + kDiario / 2);
    }
    l.diario.push_back({l.versao, nome, (mascara & (IN_CREATE | IN_MOVED_TO)) != 0, (mascara & IN_ISDIR) != 0});
}

// A listing's stamp up to its version: the folder it lists on its drive.
QByteArray MarcaDaPasta(dev_t dispositivo, ino_t inode)
{
    return QByteArray::number(quint64(dispositivo)) + ':' + QByteArray::number(quint64(inode)) + ':';
}

// Writes into the listings every change the watches told since the last call. A queue that
// overflowed has lost changes: every listing goes.
void Drena()
{
    Avisos& a = AvisosDoProcesso();
    if (a.fd < 0) return;
    alignas(inotify_event) char buf[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(a.fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        if (n <= 0) {
            Esquece();
            return;
        }
        for (ssize_t p = 0; p < n;) {
            const auto* ev = reinterpret_cast<const inotify_event*>(buf + p);
            p += ssize_t(sizeof(inotify_event)) + ev->len;
            if (ev->mask & IN_Q_OVERFLOW) {
                Esquece();
                return;
            }
            const auto w = a.pastas.find(ev->wd);
            if (w == a.pastas.end()) continue;
            const QStringList chaves = *w;
            if (ev->mask & IN_IGNORED) {  // the folder went, or its drive
                a.pastas.erase(w);
                for (const QString& chave : chaves) Listagens().remove(chave);
                continue;
            }
            if (ev->len == 0) continue;
            const QByteArray nome(ev->name);
            for (const QString& chave : chaves) {
                const auto it = Listagens().find(chave);
                if (it == Listagens().end()) continue;
                it->versao = ++UltimaVersao;
                Anota(*it, nome, ev->mask);
                if (ev->mask & (IN_CREATE | IN_MOVED_TO))
                    IncluiNome(*it, nome);
                else if ((ev->mask & (IN_DELETE | IN_MOVED_FROM)) && !TiraNome(*it, nome))
                    Descarta(it);
            }
        }
    }
}

// Whether a watch of a folder on that drive tells every change of its names.
bool Vigiavel(const struct statfs& drive)
{
    return !semAvisos && DiscoDaMaquina(quint32(drive.f_type));
}

// A watch of the folder open as dir, on a drive of this machine; -1 where none can tell every
// change.
int Vigia(int dir)
{
    struct statfs drive {};
    if (::fstatfs(dir, &drive) != 0 || !Vigiavel(drive)) return -1;
    Avisos& a = AvisosDoProcesso();
    if (a.fd < 0) a.fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (a.fd < 0) return -1;
    // Through the descriptor: the folder listed is the one watched, whatever its path names.
    char proprio[40];
    std::snprintf(proprio, sizeof proprio, "/proc/self/fd/%d", dir);
    return ::inotify_add_watch(a.fd, proprio, IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR);
}

// The key of the folder holding path (a file or a folder, with or without a trailing '/'), as
// Resolve names the folders it walks.
QString ChavePasta(const QString& caminho)
{
    const QStringList partes = caminho.split(u'/', Qt::SkipEmptyParts);
    QString chave = caminho.startsWith(u'/') ? QStringLiteral("/") : QString();
    for (qsizetype i = 0; i + 1 < partes.size(); ++i) chave += partes[i] + u'/';
    return chave.isEmpty() ? QStringLiteral(".") : chave;
}

// The folder's listing, current: the one kept while it can tell (see ListagemPasta), otherwise
// the folder is listed now, and the listing kept when it can be (else it is left in avulsa).
// nullptr when the folder cannot be read. Lookups of one process take their turns: a watch's
// changes are written into its listing in the order made.
const ListagemPasta* ListagemAtual(const QString& pasta, ListagemPasta* avulsa)
{
    const QByteArray caminho = QFile::encodeName(pasta);
    Drena();
    EstadoPasta agora;
    if (!LePasta(AT_FDCWD, caminho.constData(), &agora)) return nullptr;
    qint64 vista = AgoraNs(CLOCK_MONOTONIC);
    if (const auto it = Listagens().find(pasta); it != Listagens().end()) {
        if (it->dispositivo == agora.dispositivo && it->inode == agora.inode) {
            if (it->vigia >= 0 || (it->alterada == agora.alterada && it->assentada))
                return &*it;
            if (it->alterada == agora.alterada) vista = it->vista;
        }
        Descarta(it);
    }
    if (Listagens().size() >= 64) Esquece();
    const int dir = ::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ListagemPasta& l = *avulsa;
    EstadoPasta aberta;
    if (dir < 0 || !LePasta(dir, "", &aberta)) {
        if (dir >= 0) ::close(dir);
        return nullptr;
    }
    const bool mesma = aberta.dispositivo == agora.dispositivo && aberta.inode == agora.inode;
    l.dispositivo = aberta.dispositivo;
    l.inode = aberta.inode;
    l.alterada = aberta.alterada;
    l.vista = mesma && aberta.alterada == agora.alterada ? vista : AgoraNs(CLOCK_MONOTONIC);
    // The folder's clock has gone a tick past the time since it was first seen: any change
    // made from now on leaves another time.
    l.assentada = AgoraNs(CLOCK_MONOTONIC) - l.vista >= PassoDoRelogio(l.alterada);
    l.vigia = mesma ? Vigia(dir) : -1;
    l.versao = ++UltimaVersao;
    l.desde = l.versao;
    ListaPasta(dir, &l);
    // Kept when watched, or when the folder did not change while it was listed (then, if not
    // settled, for the moment it was first seen at).
    EstadoPasta depois;
    if (l.vigia >= 0) {
        QStringList& chaves = AvisosDoProcesso().pastas[l.vigia];
        if (!chaves.contains(pasta)) chaves << pasta;
    } else if (!mesma || !LePasta(AT_FDCWD, caminho.constData(), &depois) || depois.dispositivo != l.dispositivo ||
               depois.inode != l.inode || depois.alterada != l.alterada) {
        return avulsa;
    }
    return &*Listagens().insert(pasta, std::move(l));
}

// The name in the folder spelled as nome without regard to case ("" when none), the first in
// name order when several are, so the choice is stable.
QString NomeSemCaixa(const QString& pasta, const QString& nome)
{
    const QByteArray chave = QFile::encodeName(nome.toCaseFolded());
    std::lock_guard lock(TravaListagens());
    ListagemPasta avulsa;
    const ListagemPasta* l = ListagemAtual(pasta, &avulsa);
    return l ? QFile::decodeName(l->nomes.value(chave)) : QString();
}

// For the folders the cache keeps no watch of: when this process first saw each with its
// time, as a kept listing remembers it.
struct VistaPasta {
    EstadoPasta estado;
    qint64 vista = 0;
};
QHash<QString, VistaPasta>& VistasPorTempo()
{
    static QHash<QString, VistaPasta> vistas;
    return vistas;
}

}  // namespace

void SetFolderCacheTestHook(bool watch, bool wholeSeconds)
{
    std::lock_guard lock(TravaListagens());
    semAvisos = !watch;
    segundosInteiros = wholeSeconds;
    Esquece();
    VistasPorTempo().clear();
}

QByteArray FolderStamp(const QString& folder)
{
    QString pasta = Folder(Resolve(folder.isEmpty() ? QStringLiteral(".") : folder));
    if (pasta == u"./") pasta = QStringLiteral(".");
    const QByteArray caminho = QFile::encodeName(pasta);
    auto marca = [](const auto& p) { return MarcaDaPasta(p.dispositivo, p.inode); };
    std::lock_guard lock(TravaListagens());
    // On a drive of this machine, by the watch of its listing: its version moves at each change.
    struct statfs drive {};
    if (::statfs(caminho.constData(), &drive) != 0) return {};
    if (Vigiavel(drive)) {
        ListagemPasta avulsa;
        const ListagemPasta* l = ListagemAtual(pasta, &avulsa);
        if (!l) return {};
        if (l->vigia >= 0) return 'w' + marca(*l) + QByteArray::number(l->versao);
    }
    // Elsewhere, by the folder's time, once no later change can leave it as it is: until then
    // each stamp is new.
    EstadoPasta agora;
    if (!LePasta(AT_FDCWD, caminho.constData(), &agora)) return {};
    QHash<QString, VistaPasta>& vistas = VistasPorTempo();
    if (vistas.size() >= 1024) vistas.clear();
    VistaPasta& v = vistas[pasta];
    if (v.estado.dispositivo != agora.dispositivo || v.estado.inode != agora.inode ||
        v.estado.alterada != agora.alterada || v.vista == 0)
        v = {agora, AgoraNs(CLOCK_MONOTONIC)};
    if (AgoraNs(CLOCK_MONOTONIC) - v.vista >= PassoDoRelogio(agora.alterada))
        return 't' + marca(agora) + QByteArray::number(agora.alterada);
    return 'u' + QByteArray::number(++UltimaVersao);
}

std::optional<QList<FolderChange>> FolderChanges(const QString& folder, const QByteArray& from, const QByteArray& to)
{
    // A watch's stamp: 'w', the folder on its drive, the listing's version.
    struct Selo {
        QByteArray marca;
        quint64 versao = 0;
    };
    const auto le = [](const QByteArray& s) -> std::optional<Selo> {
        const qsizetype dois = s.lastIndexOf(':');
        bool ok = false;
        const quint64 v = dois > 0 ? s.mid(dois + 1).toULongLong(&ok) : 0;
        if (!s.startsWith('w') || !ok) return std::nullopt;
        return Selo {s.mid(1, dois), v};
    };
    const auto de = le(from), ate = le(to);
    if (!de || !ate || de->marca != ate->marca || de->versao > ate->versao) return std::nullopt;
    QString pasta = Folder(Resolve(folder.isEmpty() ? QStringLiteral(".") : folder));
    if (pasta == u"./") pasta = QStringLiteral(".");
    std::lock_guard lock(TravaListagens());
    Drena();
    const auto it = Listagens().constFind(pasta);
    // Both stamps of the listing kept now, its record whole since the first.
    if (it == Listagens().cend() || it->vigia < 0 || MarcaDaPasta(it->dispositivo, it->inode) != de->marca ||
        de->versao < it->desde || ate->versao > it->versao)
        return std::nullopt;
    QList<FolderChange> out;
    for (const ListagemPasta::Mudanca& m : it->diario)
        if (m.versao > de->versao && m.versao <= ate->versao)
            out.append({QFile::decodeName(m.nome), m.feita, m.pasta});
    return out;
}

bool FileExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(Resolve(path)).isFile();
}

bool FolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(Resolve(path)).isDir();
}

bool CreateFolder(const QString& path, bool parents)
{
    if (path.isEmpty()) return false;
    const QString real = Resolve(path);
    const QFileInfo fi(real);
    if (fi.isDir()) return true;
    if (fi.exists()) return false;
    if (parents && !QFileInfo(parentOf(real)).isDir()) return QDir().mkpath(real);
    return ::mkdir(QFile::encodeName(real).constData(), 0777) == 0 || QFileInfo(real).isDir();
}

bool DeleteFile(const QString& path, bool force)
{
    if (path.isEmpty()) return false;
    const QString real = Resolve(path);
    const QFileInfo fi(real);
    if (!fi.isFile() && !fi.isSymLink()) return false;
    if (fi.isDir()) return false;
    if (!force && !(fi.permissions() & QFileDevice::WriteOwner)) return false;
    return ::unlink(QFile::encodeName(real).constData()) == 0;
}

namespace {

// The source and target paths on disk of a copy CopyFile may make; false when it may not.
bool copyPaths(const QString& src, const QString& dst, bool overwrite, QString* from, QString* to)
{
    *from = Resolve(src);
    if (!QFileInfo(*from).isFile() || dst.isEmpty()) return false;
    *to = targetFor(*from, dst);
    struct stat alvo {}, origem {};
    if (::stat(QFile::encodeName(*to).constData(), &alvo) == 0) {
        if (S_ISDIR(alvo.st_mode)) return false;
        // The same file under another path (a link) must not be emptied by copying it onto itself.
        if (::stat(QFile::encodeName(*from).constData(), &origem) == 0 && origem.st_dev == alvo.st_dev &&
            origem.st_ino == alvo.st_ino && QFileInfo(*from).canonicalFilePath() == QFileInfo(*to).canonicalFilePath())
            return false;
    }
    return overwrite || !existsOrLink(*to);
}

}  // namespace

bool CopyFile(const QString& src, const QString& dst, bool overwrite)
{
    QString from, to;
    if (!copyPaths(src, dst, overwrite, &from, &to)) return false;
    return copyAtomicStepping(from, to, !overwrite);
}

bool MoveFile(const QString& src, const QString& dst)
{
    const QString from = Resolve(src);
    if (!QFileInfo(from).isFile() || dst.isEmpty()) return false;
    const QString to = targetFor(from, dst);
    if (existsOrLink(to)) return false;
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS) {
        // The file system cannot refuse for us; the check above has to do.
        if (::rename(f.constData(), t.constData()) == 0) return true;
    }
    if (errno != EXDEV) return false;
    return copyAtomicStepping(from, to, true) && ::unlink(f.constData()) == 0;
}

QString Resolve(const QString& path)
{
    if (path.isEmpty() || existsOrLink(path)) return path;
    const bool absolute = path.startsWith(u'/');
    const bool trailing = path.endsWith(u'/') && path.size() > 1;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    // Most paths asked for differ from the disk in their last name only (a file about to be
    // written, one another program spelled in its own case): their folder, found as spelled,
    // spares a look at each folder above it.
    if (parts.size() >= 2 && parts.back() != u"." && parts.back() != u"..") {
        const QString pasta = ChavePasta(path);
        if (existsOrLink(pasta)) {
            const QString hit = NomeSemCaixa(pasta, parts.back());
            return pasta + (hit.isEmpty() ? parts.back() : hit) + (trailing ? QStringLiteral("/") : QString());
        }
    }
    QString base = absolute ? QStringLiteral("/") : QString();
    bool matchedAny = false;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString candidate = base + part;
        if (part != u"." && part != u".." && !existsOrLink(candidate)) {
            // Several spellings on disk: the first in name order, so the choice is stable.
            const QString hit = NomeSemCaixa(base.isEmpty() ? QStringLiteral(".") : base, part);
            if (hit.isEmpty()) {
                if (!matchedAny) return path;
                QString rest = parts.mid(i).join(u'/');
                return base + rest + (trailing ? QStringLiteral("/") : QString());
            }
            candidate = base + hit;
        }
        matchedAny = true;
        base = candidate + u'/';
    }
    if (!trailing && base.size() > 1) base.chop(1);
    return base;
}

QString Folder(const QString& folder)
{
    if (folder.isEmpty()) return folder;
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/')) f.chop(1);
    return f == u"/" ? f : f + u'/';
}

QString Join(const QString& folder, const QString& name)
{
    qsizetype skip = 0;
    while (skip < name.size() && (name[skip] == u'/' || name[skip] == u'\\')) ++skip;
    return Folder(folder) + name.mid(skip);
}

QString FromWindowsPath(QString path)
{
    path.replace(u'\\', u'/');
    return path;
}

bool WildcardMatch(const QString& pattern, const QString& name)
{
    if (pattern == u"*.*" || pattern == u"*") return true;
    // "*-procMDFe.xml": an ending, the pattern of every month's listing. Matched by the loop
    // below, each name of a month of 80,000 costs hundreds of compares.
    if (pattern.startsWith(u'*') && pattern.indexOf(u'*', 1) < 0 && !pattern.contains(u'?'))
        return name.endsWith(QStringView(pattern).mid(1), Qt::CaseInsensitive);
    // Iterative match with one backtrack point for the last '*'.
    qsizetype p = 0, n = 0, star = -1, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' ||
                    QStringView(pattern).mid(p, 1).compare(QStringView(name).mid(n, 1),
                                                           Qt::CaseInsensitive) == 0)) {
            ++p;
            ++n;
        } else if (star >= 0) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

QStringList ListFiles(const QString& folder, const QString& pattern)
{
    QStringList out;
    const QString real = Resolve(folder.isEmpty() ? QStringLiteral(".") : folder);
    // Read straight from the folder: a month's folder holds thousands of names, and a walk
    // through QDir asks the system about each. Only a link (or a drive that does not tell the
    // kind) is asked whether it leads to a file.
    const int dir = ::open(QFile::encodeName(real).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = dir >= 0 ? ::fdopendir(dir) : nullptr;
    if (!d) {
        if (dir >= 0) ::close(dir);
        return out;
    }
    const bool todos = pattern == u"*.*" || pattern == u"*";
    qint64 vistos = 0;
    while (const dirent* e = ::readdir(d)) {
        if ((++vistos & 1023) == 0) ProgressStep();  // a month's folder is tens of thousands of names
        if (e->d_name[0] == '.') continue;
        if (e->d_type != DT_REG) {
            struct stat st {};
            if ((e->d_type != DT_LNK && e->d_type != DT_UNKNOWN) || ::fstatat(dir, e->d_name, &st, 0) != 0 ||
                !S_ISREG(st.st_mode))
                continue;
        }
        const QString n = QFile::decodeName(e->d_name);
        if (todos || WildcardMatch(pattern, n)) out << n;
    }
    ::closedir(d);
    // Each name folded once: a compare without regard to case folds both names every time, and
    // sorting a month of 80,000 names that way kept the window silent.
    std::vector<std::pair<QString, qsizetype>> chaves;
    chaves.reserve(size_t(out.size()));
    for (qsizetype i = 0; i < out.size(); ++i) chaves.emplace_back(out[i].toCaseFolded(), i);
    std::sort(chaves.begin(), chaves.end(), [&out](const auto& a, const auto& b) {
        if (const int c = a.first.compare(b.first); c != 0) return c < 0;
        return out[a.second] < out[b.second];
    });
    QStringList ordenados;
    ordenados.reserve(out.size());
    for (const auto& c : chaves) ordenados << out[c.second];
    return ordenados;
}

namespace {

// The machine's part of a temporary name: the same in every run on it, different on the other
// workstations that share a folder with it.
const QByteArray& MachineMark()
{
    static const QByteArray mark = [] {
        QByteArray id = QSysInfo::machineUniqueId();
        if (id.isEmpty()) id = QSysInfo::machineHostName().toUtf8();
        return QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(8);
    }();
    return mark;
}

const QRegularExpression& TempPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\..+\\.~nordelix-([0-9a-f]{8})-([0-9]{1,10})-[0-9a-z]{6}\\.tmp$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// A write past this process's limit on file sizes (RLIMIT_FSIZE) sends SIGXFSZ, which ends the
// process and leaves its temporary behind. Caught, the write fails with EFBIG instead and the
// writer says the limit (TooLargeFor, WriteFailureReason). A handler that does nothing rather
// than ignoring the signal: an ignored signal stays ignored in the programs this one starts.
void IgnoreFileSizeSignal(int) {}

void CatchFileSizeSignal()
{
    struct sigaction now {};
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || now.sa_handler != SIG_DFL)
        return;  // caught already, or the program's own choice
    struct sigaction catching {};
    catching.sa_handler = IgnoreFileSizeSignal;
    ::sigemptyset(&catching.sa_mask);
    catching.sa_flags = SA_RESTART;
    ::sigaction(SIGXFSZ, &catching, nullptr);
}

}  // namespace

namespace {

// The temporary's name beside target for the process pid (asked once by a batch of copies).
QByteArray TempPathFor(const QByteArray& target, qint64 pid)
{
    QByteArray path = target;
    while (path.size() > 1 && path.endsWith('/')) path.chop(1);
    const qsizetype slash = path.lastIndexOf('/');
    QByteArray name = path.mid(slash + 1);
    // Room for the marks within the 255 bytes a name may have, cut between two characters.
    constexpr qsizetype kKept = 200;
    if (name.size() > kKept) {
        qsizetype cut = kKept;
        while (cut > 0 && (uchar(name[cut]) & 0xC0) == 0x80) --cut;
        name.truncate(cut);
    }
    static const char letters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QByteArray random(6, '0');
    for (char& c : random) c = letters[QRandomGenerator::global()->bounded(36)];
    return path.left(slash + 1) + '.' + name + ".~nordelix-" + MachineMark() + '-' + QByteArray::number(pid) + '-'
           + random + ".tmp";
}

}  // namespace

QByteArray TempPath(const QByteArray& target)
{
    CatchFileSizeSignal();  // every file the programs write goes through a temporary
    return TempPathFor(target, qint64(::getpid()));
}

QString TempPath(const QString& target)
{
    return QFile::decodeName(TempPath(QFile::encodeName(target)));
}

bool IsTempName(const QByteArray& name)
{
    // Asked of every name a backup walks: the pattern only for the few hidden ".tmp" names.
    if (name.size() < 5 || name[0] != '.' || qstrnicmp(name.constData() + name.size() - 4, ".tmp", 4) != 0)
        return false;
    return TempPattern().match(QString::fromLatin1(name)).hasMatch();
}

namespace {

// Whether the name (not a path) is a temporary of this machine whose process has ended.
bool LeftoverName(const QByteArray& name)
{
    const QRegularExpressionMatch m = TempPattern().match(QString::fromLatin1(name));
    if (!m.hasMatch() || m.captured(1).compare(QLatin1String(MachineMark()), Qt::CaseInsensitive) != 0)
        return false;
    bool number = false;
    const qint64 pid = m.captured(2).toLongLong(&number);
    if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == ::getpid()) return false;
    // Alive, or another user's (EPERM): left alone.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

namespace {
void EntregaParaRemover(const QByteArray& caminho);
bool RenomeiaSemSubstituir(const QByteArray& de, const QByteArray& para);

// The name a temporary stands for: ".X.~nordelix-...tmp" gives "X".
QByteArray NomeDoTemporario(const QByteArray& nome)
{
    const qsizetype marca = nome.lastIndexOf(".~nordelix-");
    return marca > 1 ? nome.mid(1, marca - 1) : nome;
}
}  // namespace

bool RemoveLeftover(const QByteArray& path)
{
    const QByteArray nome = path.mid(path.lastIndexOf('/') + 1);
    if (!LeftoverName(nome)) return false;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A set-aside package holds a month of documents: removing it here froze the backup's
        // window for a minute. Claimed under this process's name (no other run takes it too, and
        // every walk leaves it out as a live run's), then removed by the removal thread.
        const QByteArray nosso = TempPath(path.left(path.lastIndexOf('/') + 1) + NomeDoTemporario(nome));
        if (RenomeiaSemSubstituir(path, nosso)) EntregaParaRemover(nosso);
    } else {
        ::unlink(path.constData());
    }
    return true;
}

void RemoveLeftovers(const QString& folder)
{
    RemoveLeftovers(QFile::encodeName(folder));
}

void RemoveLeftovers(const QByteArray& folder)
{
    // By the bytes of the names: a temporary of a name that is not UTF-8 is one too.
    if (folder.isEmpty()) return;
    const QByteArray dir = folder.endsWith('/') ? folder : folder + '/';
    DIR* d = ::opendir(dir.constData());
    if (!d) return;
    std::vector<QByteArray> found;
    qint64 seen = 0;
    while (const dirent* item = ::readdir(d)) {
        if ((++seen & 1023) == 0) ProgressStep();  // a month's package folder is tens of thousands
        if (IsTempName(QByteArray(item->d_name))) found.emplace_back(dir + item->d_name);
    }
    ::closedir(d);
    for (const QByteArray& path : found) RemoveLeftover(path);
}

namespace {

// Removes what the folder open as dir holds (dir stays open); false when something stays.
// Names are read a folder's worth at a time and then removed: removing while reading may have
// the reading skip some.
bool ApagaConteudo(int dir)
{
    for (bool mudou = true; mudou;) {
        mudou = false;
        const int leitura = ::dup(dir);
        DIR* d = leitura >= 0 ? ::fdopendir(leitura) : nullptr;
        if (!d) {
            if (leitura >= 0) ::close(leitura);
            return false;
        }
        ::rewinddir(d);
        std::vector<std::pair<QByteArray, bool>> itens;  // name, a folder
        while (const dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            itens.emplace_back(QByteArray(n), e->d_type == DT_DIR);
        }
        ::closedir(d);
        if (itens.empty()) return true;
        bool liberada = false;  // write permission given to a read-only folder
        for (const auto& [nome, pasta] : itens) {
            int r = ::unlinkat(dir, nome.constData(), pasta ? AT_REMOVEDIR : 0);
            if (r != 0 && (errno == EISDIR || errno == ENOTEMPTY || errno == EEXIST || (!pasta && errno == EPERM))) {
                constexpr int kAbre = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
                int sub = ::openat(dir, nome.constData(), kAbre);
                if (sub < 0 && errno == EACCES && ::fchmodat(dir, nome.constData(), 0700, 0) == 0)
                    sub = ::openat(dir, nome.constData(), kAbre);
                if (sub >= 0) {
                    ApagaConteudo(sub);
                    ::close(sub);
                    r = ::unlinkat(dir, nome.constData(), AT_REMOVEDIR);
                } else if (pasta && errno == ENOTDIR) {
                    r = ::unlinkat(dir, nome.constData(), 0);
                }
            }
            if (r != 0 && errno == EACCES && !liberada) {
                liberada = true;
                ::fchmod(dir, 0700);
                r = ::unlinkat(dir, nome.constData(), pasta ? AT_REMOVEDIR : 0);
            }
            if (r == 0 || errno == ENOENT) mudou = true;
        }
    }
    return false;
}

// Removes the folder (or file) at path with what it holds.
void ApagaArvore(const QByteArray& caminho)
{
    if (::unlink(caminho.constData()) == 0 || errno == ENOENT) return;
    const int dir = ::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    ApagaConteudo(dir);
    ::close(dir);
    ::rmdir(caminho.constData());
}

// The folders set aside, removed one after another by a thread of the process's own. It touches
// nothing but its queue and the disk (no listing of the folder cache), and is never waited for at
// the end: a removal cut short stays under its temporary name, and a later run finishes it.
struct Remocoes {
    std::mutex trava;
    std::condition_variable mudou;
    std::deque<QByteArray> fila;
    bool removendo = false;
    bool iniciada = false;
};

Remocoes& RemocoesDoProcesso()
{
    static Remocoes* r = new Remocoes;  // never destroyed: its thread may outlive main
    return *r;
}

void Removedor(Remocoes& r)
{
    std::unique_lock lock(r.trava);
    for (;;) {
        r.mudou.wait(lock, [&] { return !r.fila.empty(); });
        const QByteArray caminho = r.fila.front();
        r.fila.pop_front();
        r.removendo = true;
        lock.unlock();
        ApagaArvore(caminho);
        lock.lock();
        r.removendo = false;
        r.mudou.notify_all();
    }
}

void EntregaParaRemover(const QByteArray& caminho)
{
    Remocoes& r = RemocoesDoProcesso();
    std::lock_guard lock(r.trava);
    // A child forked from the process has no thread of its parent: it starts its own.
    static pid_t dono = 0;
    if (!r.iniciada || dono != ::getpid()) {
        r.removendo = false;
        std::thread([&r] { Removedor(r); }).detach();
        r.iniciada = true;
        dono = ::getpid();
    }
    r.fila.push_back(caminho);
    r.mudou.notify_all();
}

// The listings the folder cache keeps of the folder and of those under it: the folder set aside
// is watched under its old name, and the removal of its files would fill the watches' queue.
void EsqueceArvore(const QString& pasta)
{
    const QString chave = Folder(pasta);
    std::lock_guard lock(TravaListagens());
    Drena();
    QStringList chaves;
    for (auto it = Listagens().begin(); it != Listagens().end(); ++it)
        if (it.key() == chave || it.key().startsWith(chave)) chaves << it.key();
    for (const QString& c : chaves)
        if (const auto it = Listagens().find(c); it != Listagens().end()) Descarta(it);
}

// Renames without replacing what holds the new name, where the file system can refuse for us.
bool RenomeiaSemSubstituir(const QByteArray& de, const QByteArray& para)
{
    if (::renameat2(AT_FDCWD, de.constData(), AT_FDCWD, para.constData(), RENAME_NOREPLACE) == 0) return true;
    // A temporary's name, drawn at random, holds nothing yet.
    return (errno == EINVAL || errno == ENOSYS) && !existsOrLink(QFile::decodeName(para)) &&
           ::rename(de.constData(), para.constData()) == 0;
}

}  // namespace

namespace {

// What an earlier run set aside beside caminho (a folder named nome in pai) and did not finish
// removing: claimed by a rename under this process's name (two runs of one machine never remove
// one together), then removed by the removal thread.
void EntregaSobrasAoLado(const QByteArray& pai, const QString& nome, const QByteArray& caminho)
{
    const QByteArray inicio = '.' + QFile::encodeName(nome) + ".~nordelix-";
    DIR* d = ::opendir(pai.constData());
    if (!d) return;
    std::vector<QByteArray> sobras;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n.startsWith(inicio) && LeftoverName(n)) sobras.push_back(pai + '/' + n);
    }
    ::closedir(d);
    for (const QByteArray& s : sobras) {
        const QByteArray nosso = TempPath(caminho);
        if (RenomeiaSemSubstituir(s, nosso)) EntregaParaRemover(nosso);
    }
}

// The path without its trailing separators and its name, or false with error set.
bool PastaDeTrabalho(const QString& folder, QString& real, QString& nome, QString* error)
{
    real = Resolve(folder);
    while (real.size() > 1 && real.endsWith(u'/')) real.chop(1);
    nome = baseName(real);
    if (nome.isEmpty() || nome == u"." || nome == u".." || nome == u"/") {
        setError(error, QStringLiteral("pasta inválida: ") + folder);
        return false;
    }
    return true;
}

}  // namespace

bool RenewFolder(const QString& folder, QString* error)
{
    QString real, nome;
    if (!PastaDeTrabalho(folder, real, nome, error)) return false;
    const QByteArray caminho = QFile::encodeName(real);
    const QByteArray pai = QFile::encodeName(parentOf(real));
    EntregaSobrasAoLado(pai, nome, caminho);
    struct stat st {};
    if (::lstat(caminho.constData(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            setError(error, real + QStringLiteral(" não é uma pasta"));
            return false;
        }
        const QByteArray posta = TempPath(caminho);
        if (RenomeiaSemSubstituir(caminho, posta)) {
            EsqueceArvore(real);
            EntregaParaRemover(posta);
        } else {
            // Not to be renamed (a mount point, a folder in use elsewhere): emptied here.
            const int dir = ::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            const bool vazia = dir >= 0 && ApagaConteudo(dir);
            if (dir >= 0) ::close(dir);
            if (!vazia) {
                setError(error, QStringLiteral("não foi possível esvaziar a pasta ") + real);
                return false;
            }
        }
    }
    if (!CreateFolder(real, true)) {
        setError(error, QStringLiteral("não foi possível criar a pasta ") + real + QStringLiteral(": ") + sysError());
        return false;
    }
    // Another program may have written into it meanwhile: a package takes nothing it did not gather.
    const int dir = ::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* d = dir >= 0 ? ::fdopendir(dir) : nullptr;
    if (!d) {
        if (dir >= 0) ::close(dir);
        setError(error, QStringLiteral("não foi possível ler a pasta ") + real + QStringLiteral(": ") + sysError());
        return false;
    }
    bool vazia = true;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) vazia = false;
    }
    ::closedir(d);
    if (!vazia) setError(error, QStringLiteral("a pasta ") + real + QStringLiteral(" não ficou vazia"));
    return vazia;
}

void WaitForSetAsideRemovals()
{
    Remocoes& r = RemocoesDoProcesso();
    std::unique_lock lock(r.trava);
    r.mudou.wait(lock, [&] { return r.fila.empty() && !r.removendo; });
}

namespace {

// The folder each work folder's latest click of this process gathered in.
std::mutex& TravaCliques()
{
    static std::mutex m;
    return m;
}
QHash<QString, QString>& UltimosCliques()
{
    static QHash<QString, QString> h;
    return h;
}

}  // namespace

QString NewWorkFolder(const QString& folder, QString* error)
{
    QString real, nome;
    if (!PastaDeTrabalho(folder, real, nome, error)) return {};
    const QByteArray caminho = QFile::encodeName(real);
    struct stat st {};
    if (::lstat(caminho.constData(), &st) == 0 && !S_ISDIR(st.st_mode)) {
        setError(error, real + QStringLiteral(" não é uma pasta"));
        return {};
    }
    if (!CreateFolder(real, true)) {
        setError(error, QStringLiteral("não foi possível criar a pasta ") + real + QStringLiteral(": ") + sysError());
        return {};
    }
    std::lock_guard lock(TravaCliques());
    QString& ultimo = UltimosCliques()[Folder(real)];
    if (!ultimo.isEmpty()) {
        EsqueceArvore(ultimo);
        EntregaParaRemover(QFile::encodeName(QDir::cleanPath(ultimo)));
        ultimo.clear();
    }
    // What lies in the folder: the clicks' folders of runs still going (left alone), of this
    // machine's ended runs, and the package an older version gathered straight into it. Few
    // names but once after an upgrade; their removal is the removal thread's.
    if (DIR* d = ::opendir(caminho.constData())) {
        std::vector<QByteArray> sobras;
        while (const dirent* e = ::readdir(d)) {
            const char* n = e->d_name;
            if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
            const QByteArray item(n);
            if (!IsTempName(item) || LeftoverName(item)) sobras.push_back(item);
        }
        ::closedir(d);
        if (!sobras.empty()) EsqueceArvore(real);
        for (const QByteArray& item : sobras) {
            const QByteArray de = caminho + '/' + item;
            if (!IsTempName(item)) {
                EntregaParaRemover(de);
                continue;
            }
            const QByteArray nosso = TempPath(caminho + '/' + NomeDoTemporario(item));
            if (RenomeiaSemSubstituir(de, nosso)) EntregaParaRemover(nosso);
        }
    }
    // Made with the name no other click holds: mkdir refuses a name that exists.
    for (int tentativa = 0; tentativa < 100; ++tentativa) {
        const QByteArray novo = TempPath(caminho + '/' + QFile::encodeName(nome));
        if (::mkdir(novo.constData(), 0777) == 0) {
            ultimo = Folder(QFile::decodeName(novo));
            return ultimo;
        }
        if (errno != EEXIST) break;
    }
    setError(error, QStringLiteral("não foi possível criar uma pasta em ") + real + QStringLiteral(": ") + sysError());
    return {};
}

QString LastWorkFolder(const QString& folder)
{
    QString real, nome;
    if (!PastaDeTrabalho(folder, real, nome, nullptr)) return {};
    std::lock_guard lock(TravaCliques());
    return UltimosCliques().value(Folder(real));
}

std::unique_ptr<QFile> OpenTempBeside(const QString& target, QString* error,
                                      QFileDevice::Permissions permissions)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto file = std::make_unique<QFile>(TempPath(target));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly, permissions)) return file;
        if (existsOrLink(file->fileName())) continue;
        setError(error, file->errorString());
        return nullptr;
    }
    setError(error, QStringLiteral("não foi possível criar um arquivo temporário em ") + parentOf(target));
    return nullptr;
}

namespace {

// Renames a closed temporary, already on disk, over target.
bool placeTemp(const QString& temp, const QString& target, QString* error)
{
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) != 0) {
        setError(error, sysError());
        return false;
    }
    return true;
}

// Opens a folder (or a file, read only) for a sync; -1 when it cannot.
int openForSync(const QString& path, bool folder)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
}

std::function<int(Flush, const QString&)>& FlushHook()
{
    static std::function<int(Flush, const QString&)> hook;
    return hook;
}

bool EmProgresso();

// The flush of fd (path open) to the drive: 0, or -1 with errno. A drive's flush after a month's
// copy takes seconds: under a window that follows the run (a progress scope) it is made on a
// thread of its own while this thread goes on taking steps, so that the window answers.
int flushToDrive(Flush kind, int fd, const QString& path)
{
    if (const auto& hook = FlushHook()) {
        if (const int error = hook(kind, path)) {
            errno = error;
            return -1;
        }
    }
    const auto flush = [kind, fd] { return kind == Flush::Drive ? ::syncfs(fd) : ::fsync(fd); };
    if (!EmProgresso()) return flush();
    int r = 0;
    RunStepping([&] { r = flush(); });
    return r;
}

// A closed file's flush to the drive: 0, or -1 with errno.
int flushFile(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int r = flushToDrive(Flush::File, fd, QFile::decodeName(path));
    const int error = errno;
    ::close(fd);
    errno = error;
    return r;
}

}  // namespace

void SetFlushTestHook(std::function<int(Flush, const QString&)> flush)
{
    FlushHook() = std::move(flush);
}

bool CommitTemp(QFile& temp, const QString& target, QString* error, bool keepPermissions)
{
    bool ok = temp.flush();
    if (!ok) setError(error, temp.errorString());
    // An archive of years of documents takes seconds to reach the drive.
    int flushed = 0;
    if (ok) {
        const int fd = temp.handle();
        const QString nome = temp.fileName();
        RunStepping([&] { flushed = flushToDrive(Flush::File, fd, nome); });
    }
    if (ok && flushed != 0) {
        setError(error, sysError());
        ok = false;
    }
    const QFileInfo old(target);
    if (ok && keepPermissions && old.isFile()) temp.setPermissions(old.permissions());
    temp.close();
    ok = ok && placeTemp(temp.fileName(), target, error);
    if (!ok) temp.remove();
    return ok;
}

namespace {

// A target folder of a batch of copies, read once at its first use: a month's package copies
// tens of thousands of files into one folder, and asking the system about each target's name
// (and the folder cache about each spelling) cost several times the copy itself.
struct PastaDoLote {
    QByteArray caminho;  // as on disk, without the trailing '/'
    dev_t dispositivo = 0;
    bool vista = false;  // opened and read
    // The case-folded name -> the first spelling on disk in name order.
    QHash<QByteArray, QByteArray> nomes;
    // The folded names more than one spelling holds: there a spelling found as given wins.
    QSet<QByteArray> varias;
};

// Reads the folder's names, and removes the temporaries this machine's dead runs left there
// (a batch killed midway into it: a pen drive taken to the accountant).
void LePastaDoLote(PastaDoLote& p)
{
    // A folder a watch keeps current is not read again: a run writing a batch a tenth of a second
    // into a folder of tens of thousands of copies would read it whole at every batch.
    {
        std::vector<QByteArray> sobras;
        std::unique_lock lock(TravaListagens());
        ListagemPasta avulsa;
        const ListagemPasta* l =
            ListagemAtual(p.caminho.isEmpty() ? QStringLiteral("/") : QFile::decodeName(p.caminho) + u'/', &avulsa);
        if (l && l->vigia >= 0) {
            p.vista = true;
            p.dispositivo = l->dispositivo;
            p.nomes = l->nomes;
            p.varias = l->varias;
            for (const QByteArray& nome : l->nomes)
                if (IsTempName(nome)) sobras.push_back(p.caminho + '/' + nome);
            lock.unlock();
            for (const QByteArray& sobra : sobras) RemoveLeftover(sobra);
            return;
        }
    }
    const int dir = ::open(p.caminho.isEmpty() ? "/" : p.caminho.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    struct stat st {};
    if (::fstat(dir, &st) != 0) {
        ::close(dir);
        return;
    }
    DIR* d = ::fdopendir(dir);
    if (!d) {
        ::close(dir);
        return;
    }
    p.vista = true;
    p.dispositivo = st.st_dev;
    std::vector<QByteArray> sobras;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        const QByteArray nome(n);
        if (IsTempName(nome)) {
            sobras.push_back(p.caminho + '/' + nome);
            continue;
        }
        const QByteArray chave = QFile::encodeName(QFile::decodeName(nome).toCaseFolded());
        if (const auto it = p.nomes.constFind(chave); it == p.nomes.constEnd()) {
            p.nomes.insert(chave, nome);
        } else {
            p.varias.insert(chave);
            if (AntesNaOrdem(nome, *it)) p.nomes.insert(chave, nome);
        }
    }
    ::closedir(d);
    for (const QByteArray& s : sobras) RemoveLeftover(s);
}

// Writes the open source (st its status) into a new temporary beside target, with the source's
// permissions and modification time, closed, not yet synced nor renamed: its path, or "" (and
// no temporary left) when it fails.
QByteArray CopiaParaTemporario(int in, const struct stat& st, const QByteArray& target, qint64 pid)
{
    int out = -1;
    QByteArray temp;
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
        temp = TempPathFor(target, pid);
        out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0 && errno != EEXIST) return {};
    }
    if (out < 0) return {};
    // One buffer for every copy of the thread: a loop copying thousands of small files would
    // otherwise ask the system for a fresh megabyte, and have it zeroed, at each one.
    thread_local std::vector<char> chunk(1 << 20);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t feito = 0; ok && feito < got;) {
            const ssize_t w = ::write(out, chunk.data() + feito, size_t(got - feito));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) feito += w;
        }
        if (!ok) break;
        // A large file (a month's archive) is a run of its own.
        if (st.st_size > qint64(chunk.size())) ProgressStep();
    }
    if (ok) {
        // The mode's bits as they are; a drive that keeps no modes (FAT) refuses: no matter.
        ::fchmod(out, st.st_mode & 07777);
        // Last: a later write would move the modification time again.
        const struct timespec tempos[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::futimens(out, tempos);
    }
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::unlink(temp.constData());
        return {};
    }
    return temp;
}

}  // namespace

namespace {
thread_local ProgressScope* progressoAtual = nullptr;
}  // namespace

ProgressScope::ProgressScope(std::function<void()> step) : step_(std::move(step)), outer_(progressoAtual)
{
    progressoAtual = this;
}

ProgressScope::~ProgressScope() { progressoAtual = outer_; }

void ProgressStep()
{
    if (ProgressScope* p = progressoAtual; p && p->step_) p->step_();
}

void RunStepping(const std::function<void()>& work)
{
    if (!progressoAtual) {
        work();
        return;
    }
    std::mutex m;
    std::condition_variable fim;
    bool feito = false;
    int erro = 0;
    std::thread t([&] {
        work();
        const int e = errno;
        std::lock_guard lock(m);
        erro = e;
        feito = true;
        fim.notify_one();
    });
    for (;;) {
        {
            std::unique_lock lock(m);
            if (fim.wait_for(lock, std::chrono::milliseconds(20), [&] { return feito; })) break;
        }
        ProgressStep();
    }
    t.join();
    errno = erro;
}

namespace {
bool EmProgresso() { return progressoAtual != nullptr; }
}  // namespace

QList<bool> CopyFiles(const QList<FileCopy>& copies)
{
    QList<bool> copied(copies.size(), false);
    CatchFileSizeSignal();
    const qint64 pid = qint64(::getpid());
    struct Written {
        qsizetype index;
        QByteArray temp, target;
        qsizetype folder;
    };
    std::vector<Written> written;
    // The batch's target folders, each read once; by the folder as given and as on disk.
    std::vector<PastaDoLote> pastas;
    QHash<QString, qsizetype> pastaDado;
    QHash<QByteArray, qsizetype> pastaNoDisco;
    // Two spellings of one target in the batch land on one file, as they would copied one after
    // the other: the second then finds the first on disk.
    QHash<QByteArray, QByteArray> targets;
    // One folder of each drive, opened before the first file is written there: syncfs reports
    // a failed write of the drive only when it happened after the folder was opened.
    struct Drive {
        int fd;
        QByteArray folder;
    };
    QHash<dev_t, Drive> drives;
    for (qsizetype i = 0; i < copies.size(); ++i) {
        ProgressStep();
        const FileCopy& c = copies[i];
        if (c.source.isEmpty() || c.target.isEmpty()) continue;
        // The source, as spelled (the callers name what they listed), or as found without regard
        // to case. Opened without waiting: only a plain file is copied.
        QByteArray from = QFile::encodeName(c.source);
        int in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (in < 0 && (errno == ENOENT || errno == ENOTDIR)) {
            if (const QString achado = Resolve(c.source); achado != c.source) {
                from = QFile::encodeName(achado);
                in = ::open(from.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            }
        }
        if (in < 0) continue;
        struct stat origem {};
        if (::fstat(in, &origem) != 0 || !S_ISREG(origem.st_mode)) {
            ::close(in);
            continue;
        }
        // The target's folder and name: a folder ending in '/' receives the source's name.
        const bool paraPasta = c.target.endsWith(u'/');
        const QString pastaAlvo = paraPasta ? c.target : ChavePasta(c.target);
        const QString nome = paraPasta ? baseName(QFile::decodeName(from)) : baseName(c.target);
        if (nome.isEmpty() || nome == u"." || nome == u".." || nome.contains(u'/')) {
            ::close(in);
            continue;
        }
        qsizetype pasta = pastaDado.value(pastaAlvo, -1);
        if (pasta < 0) {
            QByteArray real = QFile::encodeName(Resolve(pastaAlvo));
            while (real.size() > 1 && real.endsWith('/')) real.chop(1);
            pasta = pastaNoDisco.value(real, -1);
            if (pasta < 0) {
                pasta = qsizetype(pastas.size());
                pastas.push_back({});
                pastas.back().caminho = real == "/" ? QByteArray() : real;
                LePastaDoLote(pastas.back());
                const PastaDoLote& p = pastas.back();
                if (p.vista && !drives.contains(p.dispositivo))
                    drives.insert(p.dispositivo, {openForSync(QFile::decodeName(real), true), real});
                pastaNoDisco.insert(real, pasta);
            }
            pastaDado.insert(pastaAlvo, pasta);
        }
        const PastaDoLote& p = pastas[size_t(pasta)];
        const QByteArray chave = QFile::encodeName(nome.toCaseFolded());
        QByteArray naPasta = p.nomes.value(chave);
        const QByteArray pastaBytes = p.caminho + '/';
        if (struct stat st {}; p.varias.contains(chave) && ::lstat((pastaBytes + QFile::encodeName(nome)).constData(), &st) == 0)
            naPasta = QFile::encodeName(nome);
        QByteArray to = pastaBytes + (naPasta.isEmpty() ? QFile::encodeName(nome) : naPasta);
        const QByteArray dobrado = pastaBytes + chave;
        if (const auto first = targets.constFind(dobrado); first != targets.constEnd())
            to = *first;
        else
            targets.insert(dobrado, to);
        if (!naPasta.isEmpty()) {
            struct stat alvo {};
            if (::stat(to.constData(), &alvo) == 0) {
                // Never over a folder; and the same file under another path (a link) must not be
                // emptied by copying it onto itself.
                bool recusa = S_ISDIR(alvo.st_mode);
                if (!recusa && alvo.st_dev == origem.st_dev && alvo.st_ino == origem.st_ino)
                    recusa = QFileInfo(QFile::decodeName(from)).canonicalFilePath()
                             == QFileInfo(QFile::decodeName(to)).canonicalFilePath();
                if (recusa) {
                    ::close(in);
                    continue;
                }
            }
        }
        const QByteArray temp = CopiaParaTemporario(in, origem, to, pid);
        ::close(in);
        if (temp.isEmpty()) continue;
        written.push_back({i, temp, to, pasta});
    }
    // Every temporary reaches the disk before any is renamed over its target, so a target is
    // whole (the old file or the new one) whatever moment the machine stops at. One syncfs per
    // drive flushes them all in one journal commit; an fsync per file waits for a commit each,
    // which made a month's copy many times a plain copy. syncfs reports a failed write of the
    // drive without saying whose: then each file is synced on its own, and only those that fail
    // are given up.
    QSet<dev_t> synced;
    for (auto it = drives.cbegin(); it != drives.cend(); ++it) {
        if (it->fd < 0) continue;
        // A month's files take seconds to reach the drive: the window waiting keeps answering.
        int r = -1;
        if (!written.empty()) {
            const int fd = it->fd;
            const QString pasta = QFile::decodeName(it->folder);
            RunStepping([&] { r = flushToDrive(Flush::Drive, fd, pasta); });
        }
        if (r == 0) synced.insert(it.key());
        ::close(it->fd);
    }
    for (const Written& w : written) {
        ProgressStep();
        const PastaDoLote& p = pastas[size_t(w.folder)];
        bool ok = p.vista && synced.contains(p.dispositivo);
        if (!ok) ok = flushFile(w.temp) == 0;
        copied[w.index] = ok && ::rename(w.temp.constData(), w.target.constData()) == 0;
        if (!copied[w.index]) ::unlink(w.temp.constData());
    }
    // The renames themselves made lasting, once per folder. Should that fail, each target is
    // still whole (after a crash it may be the file it replaced, or absent when new), but may
    // not be on the drive: its files are not reported copied. A folder this user may write but
    // not open says nothing either way.
    std::vector<bool> unflushed(pastas.size(), false);
    QSet<qsizetype> escritas;
    for (const Written& w : written) escritas.insert(w.folder);
    for (const qsizetype f : escritas) {
        const QString caminho = QFile::decodeName(pastas[size_t(f)].caminho.isEmpty() ? QByteArray("/")
                                                                                    : pastas[size_t(f)].caminho);
        if (const int fd = openForSync(caminho, true); fd >= 0) {
            if (flushToDrive(Flush::Folder, fd, caminho) != 0) unflushed[size_t(f)] = true;
            ::close(fd);
        }
    }
    for (const Written& w : written)
        if (unflushed[size_t(w.folder)]) copied[w.index] = false;
    return copied;
}

std::unique_ptr<QFile> OpenScratch()
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto file = std::make_unique<QFile>(TempPath(QDir::tempPath() + QStringLiteral("/nordelix")));
        if (file->open(QIODevice::ReadWrite | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            ::unlink(QFile::encodeName(file->fileName()).constData());
            return file;
        }
        if (!existsOrLink(file->fileName())) return nullptr;
    }
    return nullptr;
}

bool EndsWith(const QString& path, const QByteArray& fim, bool ignoreBlanks)
{
    QFile f(Resolve(path));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // A PDF may carry a few line ends and blanks after its marker.
    const qint64 n = qMin<qint64>(f.size(), fim.size() + 64);
    if (n <= 0 || !f.seek(f.size() - n))
        return false;
    QByteArray tail = f.read(n);
    if (ignoreBlanks)
        tail = tail.trimmed();
    return tail.endsWith(fim);
}

bool SteadyFile::operator()(const QString& path)
{
    const QFileInfo fi(Resolve(path));
    if (!fi.isFile() || fi.size() <= 0) {
        seen_.remove(path);
        return false;
    }
    const QPair<qint64, qint64> now{fi.size(), fi.lastModified().toMSecsSinceEpoch()};
    const auto it = seen_.constFind(path);
    const bool steady = it != seen_.constEnd() && *it == now;
    seen_.insert(path, now);
    return steady;
}

namespace {

// The largest file the folder's drive takes; 0 when there is no such limit.
quint64 LargestFileIn(const QString& folder, bool& fat)
{
    quint64 limit = 0;
    struct statfs drive {};
    fat = ::statfs(QFile::encodeName(folder).constData(), &drive) == 0 && drive.f_type == MSDOS_SUPER_MAGIC;
    if (fat)
        limit = 0xFFFFFFFFu;
    struct rlimit own {};
    if (::getrlimit(RLIMIT_FSIZE, &own) == 0 && own.rlim_cur != RLIM_INFINITY && (limit == 0 || quint64(own.rlim_cur) < limit)) {
        limit = quint64(own.rlim_cur);
        fat = false;
    }
    return limit;
}

}  // namespace

QString TooLargeFor(const QString& folder, quint64 size)
{
    bool fat = false;
    const quint64 limit = LargestFileIn(folder, fat);
    if (limit == 0 || size <= limit)
        return {};
    return fat ? QStringLiteral("o sistema de arquivos do disco de destino (FAT) não guarda arquivos de 4 GB ou mais")
               : QStringLiteral("o disco de destino não aceita arquivos de mais de %1 bytes").arg(limit);
}

QString WriteFailureReason(const QString& folder, int error, quint64 size)
{
    struct statfs drive {};
    const bool noRoom = error == ENOSPC || error == EDQUOT
                        || (error == 0 && ::statfs(QFile::encodeName(folder).constData(), &drive) == 0
                            && quint64(drive.f_bavail) * quint64(drive.f_bsize) < size);
    if (noRoom)
        return QStringLiteral("o disco de destino está cheio");
    if (error == EFBIG) {
        const QString why = TooLargeFor(folder, size);
        return why.isEmpty() ? QStringLiteral("o disco de destino não aceita um arquivo desse tamanho") : why;
    }
    return TooLargeFor(folder, size);
}

FolderHold::FolderHold(const QString& folder)
{
    const QByteArray caminho = QFile::encodeName(Resolve(folder));
    const int fd = ::open(caminho.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        state_ = errno == EWOULDBLOCK ? State::InUse : State::Error;
        ::close(fd);
        return;
    }
    fd_ = fd;
    state_ = State::Held;
}

FolderHold::~FolderHold()
{
    if (fd_ >= 0)
        ::close(fd_);
}

}  // namespace fs
